/*
 * Drives an animated entity through loading, idling and one attack, and checks the state and the
 * event list after each stage. The entity stores every animation event it is told of, and the two
 * scenario functions compare that list with the exact sequence they expect. waitForIdle has to run
 * first, because runAttackScenario takes whatever animation is then playing as the idle one. The
 * ASSERT macros return only from the function they stand in, so a caller goes on after a fatal
 * failure unless it checks for one.
 */
#include "shared/EntityScenario.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/resources/ModelResource.h"
#include "engine/resources/ResourceSystem.h"
#include "gamedata/EnumNames.h"

std::ostream& operator<<(std::ostream& out, const RecordedEvent& event) {
    static const char* const kKinds[] = {"Frame", "Started", "Ended"};
    // The kind is used as an index into the names, so it is range-checked first; a kind of 3
    // prints "?" instead of reading past the array.
    const bool known = event.kind >= 0 && event.kind < 3;
    return out << "{" << event.animation << " " << (known ? kKinds[event.kind] : "?") << " " << event.frame << "}";
}

void RecordingEntity::loadModelResource(const std::string& path, ResourceHandle& handle) {
    gResourceSystem->request(path, handle);
}

int32_t RecordingEntity::getStat(int32_t stat) const {
    if (stat == CharacterStat::AttackSpeed) return attackSpeed;
    if (stat == CharacterStat::SkillSpeed) return skillSpeed;
    return 0;
}

void RecordingEntity::onAnimationEvent(int32_t animationIndex, int32_t kind, int32_t frame) {
    events.push_back({animationIndex, kind, frame});
}

void waitForIdle(RecordingEntity& entity, const std::string& modelName) {
    entity.setModel(modelName);
    ASSERT_TRUE(entity.model().isSet()) << modelName;
    for (int attempt = 0; attempt < 20000 && entity.animation() == -1; ++attempt) {
        // Sampled before update, because the loader thread may finish while update runs. Only a
        // slot already loaded at this point obliges that update to start idle.
        const bool loadedBefore = gResourceSystem->isSlotLoaded(entity.model().index);
        entity.update(0.0f);
        if (loadedBefore) {
            ASSERT_NE(entity.animation(), -1) << "no idle on the first update after loading";
        }
        if (entity.animation() == -1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(entity.isPlayingAnimation("idle")) << modelName;
    EXPECT_EQ(entity.animationLoopMode(), AnimationLoopMode::Loop);
    EXPECT_EQ(entity.animationPriority(), AnimationPriority::Idle);
    // Holds only for an entity whose event list was empty before the call; an earlier event would
    // make the vectors differ.
    EXPECT_EQ(entity.events, (std::vector<RecordedEvent>{{entity.animation(), AnimationEventKind::Started, -1}}));
}

void runAttackScenario(RecordingEntity& entity, const AttackTiming& timing) {
    const int32_t idle = entity.animation();
    entity.attackSpeed = 500;
    entity.events.clear();
    ASSERT_TRUE(entity.playAnimation("attack", AnimationPriority::Attak, AnimationLoopMode::Once, false));
    const int32_t attack = entity.animation();
    const ModelAnimation* record = entity.getAnimation(attack);
    ASSERT_NE(record, nullptr);
    ASSERT_TRUE(record->matchAttackSpeed);
    const int32_t frames = record->frameCount();
    ASSERT_GT(frames, 0);
    EXPECT_EQ(entity.animationFrames(), frames);
    // AttackSpeed 500 stands for half a second, so an attack of 15 frames has to run at 15 / 0.5 =
    // 30 frames per second.
    EXPECT_FLOAT_EQ(entity.animationSpeed(), float(frames) / 0.5f);

    int32_t updates = 0;
    // The cap ends the loop one update past the allowed range. With 10 updates and slack 0 it
    // stops at 11, so an attack that never ends fails the upper bound below instead of hanging.
    while (entity.animation() == attack && updates < timing.updates + timing.slack + 1) {
        entity.update(timing.updateSeconds);
        ++updates;
    }
    EXPECT_GE(updates, timing.updates - timing.slack);
    EXPECT_LE(updates, timing.updates + timing.slack);
    EXPECT_TRUE(entity.isPlayingAnimation("idle"));
    EXPECT_EQ(entity.animationPriority(), AnimationPriority::Idle);
    EXPECT_EQ(entity.animationLoopMode(), AnimationLoopMode::Loop);

    std::vector<RecordedEvent> expected{{idle, AnimationEventKind::Ended, -1},
                                        {attack, AnimationEventKind::Started, -1}};
    for (int32_t frame = 0; frame < frames; ++frame) expected.push_back({attack, AnimationEventKind::Frame, frame});
    expected.push_back({attack, AnimationEventKind::Ended, -1});
    expected.push_back({entity.animation(), AnimationEventKind::Started, -1});
    ASSERT_GE(entity.events.size(), expected.size());
    // Only the front of the list is compared, since the resumed idle may already have added events
    // of its own. The size assertion before it keeps the end iterator inside the vector.
    EXPECT_EQ(std::vector<RecordedEvent>(entity.events.begin(), entity.events.begin() + ptrdiff_t(expected.size())),
              expected);
}
