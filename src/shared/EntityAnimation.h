#pragma once
// The enumerations of the entity's animation player (EntityBase). Priorities
// are the game data's AnimationPriority (gamedata/EnumNames.h).
#include <cstdint>

namespace AnimationLoopMode {
enum Value : int32_t {
    Once = 0,  // at the end the animation stops and the idle animation is chosen
    Loop = 1,
    Hold = 2,  // stays on its last frame
};
}  // namespace AnimationLoopMode

// What EntityBase::onAnimationEvent reports.
namespace AnimationEventKind {
enum Value : int32_t { Frame = 0, Started = 1, Ended = 2 };
}  // namespace AnimationEventKind
