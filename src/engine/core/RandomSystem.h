#pragma once
// Six independent 32-bit linear-congruential random streams. Stream 0 serves
// everything by default; the others are seeded by code that must replay a
// sequence from a stored seed (world layout 1, level blocks 2, quests and
// message scrambling 3, names 4, attachments 5).
#include <cstddef>
#include <cstdint>
#include <vector>

enum RandomStream : int32_t {
    RandomGeneral = 0,
    RandomWorld = 1,
    RandomBlocks = 2,
    RandomSeeded = 3,
    RandomNames = 4,
    RandomAttachments = 5,
    RandomStreamCount = 6
};

class RandomSystem {
public:
    // Every stream starts from the calendar time in seconds, stepped three
    // times, so all six start equal.
    RandomSystem();
    explicit RandomSystem(uint32_t seed);

    // Frees the singleton and clears its global pointer.
    static void destroy();

    // state = state x 569813 + 9116991 (mod 2^32); returns the new state.
    uint32_t step(int32_t stream) {
        uint32_t& s = states[index(stream)];
        s = s * 569813u + 9116991u;
        return s;
    }
    // One of the 32768 values k/32768, from bits 16..30 of the next state.
    float randomFloat(int32_t stream) { return float((step(stream) >> 16) & 0x7FFFu) / 32768.0f; }

    // Writing a state seeds the stream; the next draw steps from it.
    void seed(int32_t stream, uint32_t value) { states[index(stream)] = value; }
    uint32_t state(int32_t stream) const { return states[index(stream)]; }

    // The one generator step, for code that must key a sequence without
    // touching the shared streams.
    static uint32_t stepValue(uint32_t state) { return state * 569813u + 9116991u; }

private:
    // Stream numbers are ours, never outside input; a stray one uses stream 0.
    static size_t index(int32_t stream) {
        return stream >= 0 && stream < RandomStreamCount ? size_t(stream) : size_t(0);
    }

    std::vector<uint32_t> states;
};

extern RandomSystem* gRandomSystem;

// Derived draws. Without a stream argument they draw from stream 0; products
// are single-precision floats, so results match across builds.
bool randomChance(float p);
int32_t randomInt(int32_t stream, int32_t n);
int32_t randomInt(int32_t n);
int32_t randomIntRange(int32_t stream, int32_t low, int32_t high);
int32_t randomIntRange(int32_t low, int32_t high);
float randomScaled(int32_t stream, float x);
float randomScaled(float x);
float randomFloatRange(int32_t stream, float low, float high);
float randomFloatRange(float low, float high);
int32_t randomRound(float x);
float randomVary(float value, float fraction);
int32_t randomVaryInt(int32_t n, float fraction);
int32_t randomFirstSuccess(int32_t start, int32_t limit, float p);
// k distinct indices of 0..n-1 (k cut to n); out is left as it was for k < 1.
void randomSample(int32_t n, int32_t k, std::vector<int32_t>& out);
// An index with probability proportional to its weight; -1 when none is.
int32_t randomWeightedIndex(const std::vector<float>& weights);
int32_t randomDirection8();
// Unit vectors from uniform components in [-1, 1), x drawn before y before z;
// the zero vector stays zero.
void randomDirection2(float& x, float& y);
void randomDirection3(float& x, float& y, float& z);
// x and then y, each uniform in [-r, r).
void randomOffset2(float r, float& x, float& y);
