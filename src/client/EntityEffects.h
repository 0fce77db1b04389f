#pragma once
// What a mirror's animation asks of particle effects, beams and swipes. No
// effect system draws them yet: each call is kept (the newest kEntityEffectCalls)
// so that what the model asked for can be seen, and nothing is drawn.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

struct EntityEffectCall {
    // The event's name ("startEffect", "stopSwipe", ...).
    std::string what;
    int32_t entity = -1;
    std::vector<std::string> arguments;
};

constexpr size_t kEntityEffectCalls = 64;

class EntityEffectRecorder {
public:
    void record(const std::string& what, int32_t entity, std::vector<std::string> arguments);
    void clear() { calls.clear(); }
    std::deque<EntityEffectCall> calls;
};

extern EntityEffectRecorder gEntityEffects;
