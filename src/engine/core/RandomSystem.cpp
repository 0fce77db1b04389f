/*
 * Builds the game's random choices on the streams of gRandomSystem. Draws go through draw(), which
 * steps one stream once and follows the global pointer unchecked, so the object must exist first.
 * How many draws a helper makes, and in what order, decides what later calls on that stream get,
 * so changing either changes replayed sequences.
 */
#include "engine/core/RandomSystem.h"

#include <cmath>
#include <ctime>
#include <utility>

RandomSystem* gRandomSystem = nullptr;

RandomSystem::RandomSystem() : RandomSystem(uint32_t(std::time(nullptr))) {}

// The three steps make this differ from seed(), which stores its value unstepped: the same number
// gives another sequence there.
RandomSystem::RandomSystem(uint32_t seed) : states(RandomStreamCount, seed) {
    for (int32_t s = 0; s < RandomStreamCount; ++s)
        for (int i = 0; i < 3; ++i) step(s);
}

void RandomSystem::destroy() {
    delete gRandomSystem;
    gRandomSystem = nullptr;
}

namespace {
float draw(int32_t stream) { return gRandomSystem->randomFloat(stream); }

// Float to int by truncation without the undefined cases (NaN, out of range).
int64_t truncToInt64(float x) {
    // Only NaN differs from itself. The bounds lie just inside the int64_t range, so the cast
    // stays defined.
    if (!(x == x)) return 0;
    if (x >= 9.2e18f) return INT64_MAX;
    if (x <= -9.2e18f) return INT64_MIN;
    return int64_t(x);
}

int32_t clampToInt32(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return int32_t(v);
}

float fraction(float v) { return v - std::trunc(v); }
}  // namespace

bool randomChance(float p) {
    // Returns without a draw, leaving the stream where it was; a p of 1 or more does draw and
    // succeeds, as draws stay below 1.
    if (p <= 0.0f) return false;
    return draw(0) < p;
}

// Gives 0..n-1: n = 10 and a draw of 0.75 give 7. An n of 0 gives -1. One draw has 32768 values,
// so a larger n leaves some results unreachable.
int32_t randomInt(int32_t stream, int32_t n) {
    float d = draw(stream);
    int64_t g = truncToInt64(d * float(n));
    if (g >= n) return n - 1;
    return int32_t(g);
}

int32_t randomInt(int32_t n) { return randomInt(0, n); }

int32_t randomIntRange(int32_t stream, int32_t low, int32_t high) {
    float d = draw(stream);
    // Both ends are included, and 64 bits hold the count even for the full int32_t range. For 3..6
    // the count is 4, and a draw of 0.75 gives 3 + 3 = 6.
    int64_t count = int64_t(high) - int64_t(low) + 1;
    int64_t g = truncToInt64(d * float(count));
    int64_t result = int64_t(low) + g;
    if (result >= int64_t(high) + 1) return high;
    return clampToInt32(result);
}

int32_t randomIntRange(int32_t low, int32_t high) { return randomIntRange(0, low, high); }

float randomScaled(int32_t stream, float x) { return draw(stream) * x; }
float randomScaled(float x) { return randomScaled(0, x); }

float randomFloatRange(int32_t stream, float low, float high) {
    float d = draw(stream);
    return low + (high - low) * d;
}

float randomFloatRange(float low, float high) { return randomFloatRange(0, low, high); }

// Rounds at random so that the average stays near x: 2.3 becomes 3 about three times in ten,
// otherwise 2, and -2.3 mirrors that. Whole numbers also use up a draw.
int32_t randomRound(float x) {
    float d = draw(0);
    if (x >= 0.0f) {
        int64_t base = truncToInt64(std::floor(x));
        if (d < fraction(x)) ++base;
        return clampToInt32(base);
    }
    int64_t base = truncToInt64(std::ceil(x));
    if (d < fraction(-x)) --base;
    return clampToInt32(base);
}

float randomVary(float value, float fraction) {
    float f = value * fraction;
    float d = draw(0);
    return value + (-f + (f - (-f)) * d);
}

int32_t randomVaryInt(int32_t n, float fraction) {
    float f = float(n) * fraction;
    float d = draw(0);
    // Adding 0.5 before floor rounds to the nearest whole: n = 10 and fraction = 0.25 give offsets
    // -2..2, so 8..12.
    float offset = std::floor(-f + 2.0f * f * d + 0.5f);
    return clampToInt32(int64_t(n) + truncToInt64(offset));
}

// Makes one draw per try even when p is 0, unlike randomChance.
int32_t randomFirstSuccess(int32_t start, int32_t limit, float p) {
    for (int32_t count = start; count < limit; ++count)
        if (draw(0) < p) return count;
    return limit;
}

void randomSample(int32_t n, int32_t k, std::vector<int32_t>& out) {
    if (k > n) k = n;
    if (k < 1) return;
    std::vector<int32_t> pool(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) pool[size_t(i)] = i;
    out.assign(size_t(k), 0);
    int32_t remaining = n;
    for (int32_t i = 0; i < k; ++i) {
        float d = draw(0);
        int64_t j = truncToInt64(float(remaining) * d);
        if (j >= remaining) j = remaining - 1;
        out[size_t(i)] = pool[size_t(j)];
        // The last unused entry fills the gap, so no index is picked twice: taking 1 from 0 1 2 3
        // 4 leaves 0 4 2 3.
        std::swap(pool[size_t(j)], pool[size_t(remaining - 1)]);
        --remaining;
    }
}

int32_t randomWeightedIndex(const std::vector<float>& weights) {
    float total = 0.0f;
    for (float w : weights) total += w;
    float target = total * draw(0);
    float running = 0.0f;
    for (size_t i = 0; i < weights.size(); ++i) {
        running += weights[i];
        // The strict comparison keeps an entry of weight 0 from being picked, even when the target
        // is 0.
        if (running > target) return int32_t(i);
    }
    return -1;
}

int32_t randomDirection8() {
    // Each result covers 4096 of the 32768 draw values.
    int64_t d = truncToInt64(draw(0) * 8.0f);
    return d >= 8 ? 7 : int32_t(d);
}

void randomDirection2(float& x, float& y) {
    x = 2.0f * draw(0) - 1.0f;
    y = 2.0f * draw(0) - 1.0f;
    float length = std::sqrt(x * x + y * y);
    // Draws of exactly 0.5 give length 0, which must not be divided by.
    if (length == 0.0f) return;
    x /= length;
    y /= length;
}

void randomDirection3(float& x, float& y, float& z) {
    x = 2.0f * draw(0) - 1.0f;
    y = 2.0f * draw(0) - 1.0f;
    z = 2.0f * draw(0) - 1.0f;
    float length = std::sqrt(x * x + y * y + z * z);
    if (length == 0.0f) return;
    x /= length;
    y /= length;
    z /= length;
}

void randomOffset2(float r, float& x, float& y) {
    // Separate statements fix the order of the two draws.
    x = -r + (r - (-r)) * draw(0);
    y = -r + (r - (-r)) * draw(0);
}
