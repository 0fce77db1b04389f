#pragma once
// A test entity and the attack scenario that the fixture test and the driver
// run on content/ share. The entity requests its model from the resource
// manager (slot 11), answers AttackSpeed and SkillSpeed (slot 18) and records
// every animation event (slot 25).
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "shared/EntityBase.h"

struct RecordedEvent {
    int32_t animation;
    int32_t kind;
    int32_t frame;
    bool operator==(const RecordedEvent&) const = default;
};
std::ostream& operator<<(std::ostream& out, const RecordedEvent& event);

class RecordingEntity : public EntityBase {
public:
    void loadModelResource(const std::string& path, ResourceHandle& handle) override;
    int32_t getStat(int32_t stat) const override;
    float getMovementSpeed() const override { return movementSpeed; }
    bool canAnimate() const override { return animate; }
    void onAnimationEvent(int32_t animationIndex, int32_t kind, int32_t frame) override;

    int32_t attackSpeed = 0;
    int32_t skillSpeed = 0;
    float movementSpeed = 0.0f;
    bool animate = true;
    std::vector<RecordedEvent> events;
};

// How the attack is timed: updates of updateSeconds until it ends, expected
// after `updates` of them, give or take `slack` (float steps that are not
// whole frames may need one more).
struct AttackTiming {
    float updateSeconds = 0.05f;
    int32_t updates = 10;
    int32_t slack = 0;
};

// Sets the model and updates until it has loaded (on the loader thread):
// "idle" must play, in Loop, on the first update after the model has loaded,
// and announce only its start. Fails the test when it does not.
void waitForIdle(RecordingEntity& entity, const std::string& modelName);

// With AttackSpeed 500 the model's "attack" plays at its frame count per half
// second; it ends after the timed updates, and idle resumes. The attack's
// events are its start, each frame once in order, and its end.
void runAttackScenario(RecordingEntity& entity, const AttackTiming& timing);
