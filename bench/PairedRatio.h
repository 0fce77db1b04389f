#pragma once
// Our code against a reference in the same process. What is paired: one
// round of our code (`measured`) and one round of a reference doing the
// same work on the same input (`reference`), run alternately round after
// round so that a busy machine slows both alike. The result is the median
// time of each and the median of the per-round ratios measured / reference
// (below 1: ours is faster). reportPaired names the pair and the target in
// the benchmark's label, beside the figures.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <type_traits>
#include <vector>

struct PairedResult {
    double referenceSeconds = 0;
    double measuredSeconds = 0;
    double ratio = 0;  // measured / reference
    int rounds = 0;    // timed pairs behind the medians
};

inline double medianOf(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// For a round that times only part of its work: start() and stop() around
// it (several spans add up).
class Stopwatch {
public:
    void start() { begun_ = std::chrono::steady_clock::now(); }
    void stop() { seconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - begun_).count(); }
    double seconds() const { return seconds_; }

private:
    std::chrono::steady_clock::time_point begun_{};
    double seconds_ = 0;
};

// A round's seconds: a function taking a Stopwatch times what it chooses,
// any other function is timed whole.
template <typename Function>
double secondsOf(Function&& function) {
    Stopwatch watch;
    if constexpr (std::is_invocable_v<Function&, Stopwatch&>) {
        function(watch);
    } else {
        watch.start();
        function();
        watch.stop();
    }
    return watch.seconds();
}

// One warm-up round of each, then `rounds` timed pairs.
template <typename Reference, typename Measured>
PairedResult runPaired(int rounds, Reference&& reference, Measured&& measured) {
    secondsOf(reference);
    secondsOf(measured);
    std::vector<double> ref, ours, ratios;
    for (int i = 0; i < rounds; ++i) {
        // Alternating which goes first cancels a bias of the order.
        double r, m;
        if (i % 2) {
            r = secondsOf(reference);
            m = secondsOf(measured);
        } else {
            m = secondsOf(measured);
            r = secondsOf(reference);
        }
        ref.push_back(r);
        ours.push_back(m);
        ratios.push_back(r > 0 ? m / r : 0);
    }
    return {medianOf(ref), medianOf(ours), medianOf(ratios), rounds};
}

// Reports the measured time as the benchmark's time and the reference's time
// and the ratio as counters (milliseconds or microseconds as the unit says).
inline void reportPaired(benchmark::State& state, const PairedResult& result, double unitsPerSecond) {
    state.SetIterationTime(result.measuredSeconds);
    state.counters["reference"] = result.referenceSeconds * unitsPerSecond;
    state.counters["measured"] = result.measuredSeconds * unitsPerSecond;
    state.counters["ratio"] = result.ratio;
}

// The same, with the pair named and the ratio's target beside it: the label
// reads "<ours> / <reference>: ratio R (target <= T), median of N rounds".
inline void reportPaired(benchmark::State& state, const PairedResult& result, double unitsPerSecond, const char* pair,
                         double target) {
    reportPaired(state, result, unitsPerSecond);
    state.counters["target"] = target;
    char label[256];
    std::snprintf(label, sizeof label, "%s: ratio %.3f (target <= %.2f), median of %d rounds", pair, result.ratio,
                  target, result.rounds);
    state.SetLabel(label);
}

// A figure that has no reference, with its target beside it in the label.
inline void reportTarget(benchmark::State& state, const char* what, double value, const char* unit, double target) {
    char label[256];
    std::snprintf(label, sizeof label, "%s: %.3f %s (target <= %.3g)", what, value, unit, target);
    state.SetLabel(label);
}
