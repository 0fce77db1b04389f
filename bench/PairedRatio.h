#pragma once
// Our code against a reference in the same process: the two run alternately,
// round after round, so that a busy machine slows both alike; the result is
// the median time of each and the median of the per-round ratios.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <type_traits>
#include <vector>

struct PairedResult {
    double referenceSeconds = 0;
    double measuredSeconds = 0;
    double ratio = 0;  // measured / reference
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
    return {medianOf(ref), medianOf(ours), medianOf(ratios)};
}

// Reports the measured time as the benchmark's time and the reference's time
// and the ratio as counters (milliseconds or microseconds as the unit says).
inline void reportPaired(benchmark::State& state, const PairedResult& result, double unitsPerSecond) {
    state.SetIterationTime(result.measuredSeconds);
    state.counters["reference"] = result.referenceSeconds * unitsPerSecond;
    state.counters["measured"] = result.measuredSeconds * unitsPerSecond;
    state.counters["ratio"] = result.ratio;
}
