// The effect calls of the mirrors, kept until an effect system takes them.
#include "client/EntityEffects.h"

#include <utility>

EntityEffectRecorder gEntityEffects;

void EntityEffectRecorder::record(const std::string& what, int32_t entity, std::vector<std::string> arguments) {
    if (calls.size() >= kEntityEffectCalls) calls.pop_front();
    calls.push_back(EntityEffectCall{what, entity, std::move(arguments)});
}
