#include <gtest/gtest.h>

#include <memory>

#include "engine/resources/ModelResource.h"
#include "engine/resources/ResourceSystem.h"
#include "gamedata/EnumNames.h"
#include "shared/EntityScenario.h"
#include "support/TestSupport.h"

namespace {
using Kind = AnimationEventKind::Value;
using Priority = AnimationPriority::Value;

// The stick fixture of tests/fixtures/shared, loaded by the real loader
// thread. Its idle has 8 frames at 20 a second, its attack 10 (15 a second of
// its own), its cast 6, its raise 5 and its walk 8, moving 4 units a frame.
class EntityAnimation : public ::testing::Test {
protected:
    void SetUp() override {
        systems_ = std::make_unique<SystemsEnvironment>(
            SystemsSetup{.base = fixturePath("shared"), .random = true, .rows = {"resources"}, .steps = {"resources"}});
    }
    void TearDown() override {
        entity.reset();
        systems_.reset();
    }

    // A stick whose idle plays.
    RecordingEntity& stick() {
        entity = std::make_unique<RecordingEntity>();
        waitForIdle(*entity, "Test/stick.mdl");
        return *entity;
    }
    int32_t index(const char* name) const { return entity->findAnimation(name); }
    // Starts an animation, forced, and forgets its events.
    void start(const char* name, int32_t priority, int32_t loopMode) {
        ASSERT_TRUE(entity->playAnimation(name, priority, loopMode, true)) << name;
        entity->update(0.0f);
        entity->events.clear();
    }

    std::unique_ptr<RecordingEntity> entity;

private:
    std::unique_ptr<SystemsEnvironment> systems_;
};
}  // namespace

TEST_F(EntityAnimation, TheAttackScenarioOnTheTenFrameFixture) {
    RecordingEntity& e = stick();
    // Ten frames in AttackSpeed 500 ms: 20 frames a second, one per 50 ms.
    runAttackScenario(e, AttackTiming{0.05f, 10, 0});
    EXPECT_EQ(e.events.back(), (RecordedEvent{index("idle"), Kind::Frame, 0}));

    // Without an attack speed the attack keeps the record's own rate.
    e.attackSpeed = 0;
    ASSERT_TRUE(e.playAnimation("attack", Priority::Attak, AnimationLoopMode::Once, false));
    EXPECT_FLOAT_EQ(e.animationSpeed(), 15.0f);
    // A cast lasts the skill speed: 6 frames in 300 ms.
    e.skillSpeed = 300;
    ASSERT_TRUE(e.playAnimation("cast", Priority::SpecialAttack, AnimationLoopMode::Once, false));
    EXPECT_FLOAT_EQ(e.animationSpeed(), 20.0f);
    // The attack never showed, so idle stays the previous animation.
    EXPECT_EQ(e.previousAnimation(), index("idle"));
}

TEST_F(EntityAnimation, LoopsWrapHoldsStayAndWalksFollowTheMovementSpeed) {
    RecordingEntity& e = stick();
    const int32_t idle = index("idle");
    e.update(0.25f);  // 5 frames on
    EXPECT_FLOAT_EQ(e.animationTime(), 5.0f);
    e.events.clear();
    // Two and a half cycles in one update: the old cycle's tail, then the new
    // one's head, each frame once.
    e.update(1.0f);
    EXPECT_FLOAT_EQ(e.animationTime(), 1.0f);
    EXPECT_TRUE(e.animationFinished());
    EXPECT_EQ(e.previousAnimation(), idle);
    EXPECT_FLOAT_EQ(e.previousAnimationTime(), 7.99f);
    EXPECT_EQ(e.events,
              (std::vector<RecordedEvent>{
                  {idle, Kind::Frame, 6}, {idle, Kind::Frame, 7}, {idle, Kind::Frame, 0}, {idle, Kind::Frame, 1}}));
    e.update(0.0f);
    EXPECT_FALSE(e.animationFinished());

    // A Hold stays on its last frame.
    start("raise", Priority::SpecialAttack, AnimationLoopMode::Hold);
    e.update(0.2f);
    EXPECT_FALSE(e.animationHolding());
    e.update(0.2f);
    EXPECT_FLOAT_EQ(e.animationTime(), 4.99f);
    EXPECT_TRUE(e.animationHolding());
    EXPECT_TRUE(e.animationFinished());
    EXPECT_TRUE(e.isPlayingAnimation("RAISE"));
    e.update(1.0f);
    EXPECT_FLOAT_EQ(e.animationTime(), 4.99f);
    EXPECT_EQ(e.events.back(), (RecordedEvent{index("raise"), Kind::Frame, 4}));

    // The walk plays at its own rate at 80 units a second (8 frames of 4
    // units, 20 frames a second) and twice as fast at 160.
    start("walk", Priority::Movement, AnimationLoopMode::Loop);
    EXPECT_TRUE(e.animationMatchesMovement());
    EXPECT_FLOAT_EQ(e.animationMoveRate(), 80.0f);
    e.update(0.1f);
    EXPECT_FLOAT_EQ(e.animationTime(), 2.0f);
    e.movementSpeed = 160.0f;
    e.update(0.1f);
    EXPECT_FLOAT_EQ(e.animationTime(), 6.0f);
    e.events.clear();

    // Frozen: the time stands, yet the events of a change still come.
    e.animate = false;
    ASSERT_TRUE(e.playAnimation("idle", Priority::Override, AnimationLoopMode::Loop, false));
    e.update(1.0f);
    EXPECT_FLOAT_EQ(e.animationTime(), 0.0f);
    EXPECT_EQ(e.events, (std::vector<RecordedEvent>{
                            {index("walk"), Kind::Ended, -1}, {idle, Kind::Started, -1}, {idle, Kind::Frame, 0}}));
    // Not animated at all: nothing moves and nothing is reported.
    e.animate = true;
    e.setDontAnimate(true);
    e.events.clear();
    e.update(1.0f);
    EXPECT_FLOAT_EQ(e.animationTime(), 0.0f);
    EXPECT_TRUE(e.events.empty());
    EXPECT_EQ(e.getShownAnimation(), idle);
}

TEST_F(EntityAnimation, PrioritiesDecideWhatStarts) {
    struct Case {
        const char* current;
        int32_t currentPriority;
        const char* next;
        int32_t priority;
        bool force;
        bool clientSide;
        bool plays;
        const char* playing;
        int32_t priorityAfter;
    } const cases[] = {
        {"walk", Priority::Movement, "attack", Priority::Movement, false, false, false, "walk", Priority::Movement},
        {"walk", Priority::Movement, "attack", Priority::IdleSound, false, false, false, "walk", Priority::Movement},
        {"walk", Priority::Movement, "attack", Priority::Attak, false, false, true, "attack", Priority::Attak},
        {"walk", Priority::Movement, "attack", Priority::Override, false, false, true, "attack", Priority::Override},
        {"walk", Priority::ServerControlled, "idle", Priority::Idle, false, false, true, "idle", Priority::Idle},
        {"walk", Priority::Dying, "idle", Priority::Idle, true, false, true, "idle", Priority::Idle},
        // A client-side start forces, unless a client-side priority plays.
        {"walk", Priority::Attak, "idle", Priority::ClientSideIdle, false, true, true, "idle",
         Priority::ClientSideIdle},
        {"walk", Priority::ClientSideIdleStealth, "idle", Priority::ClientSideIdle, false, true, false, "walk",
         Priority::ClientSideIdleStealth},
        {"walk", Priority::ClientSideIdle, "idle", Priority::ClientSideMovement, false, true, true, "idle",
         Priority::ClientSideMovement},
        // The animation that plays: only the priority rises (never to Override).
        {"walk", Priority::Movement, "walk", Priority::Attak, false, false, false, "walk", Priority::Attak},
        {"walk", Priority::Movement, "walk", Priority::Override, false, false, false, "walk", Priority::Movement},
        {"walk", Priority::Attak, "walk", Priority::Idle, false, false, false, "walk", Priority::Attak},
        {"walk", Priority::Attak, "walk", Priority::Idle, true, false, true, "walk", Priority::Idle},
    };
    RecordingEntity& e = stick();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.current) + " at " + std::to_string(c.currentPriority) + ", then " + c.next + " at " +
                     std::to_string(c.priority));
        start(c.current, c.currentPriority, AnimationLoopMode::Loop);
        EXPECT_EQ(e.animationPriority(), c.currentPriority);
        const int32_t starts = e.animationStartCount();
        e.update(0.1f);
        EXPECT_EQ(e.playAnimationIndex(index(c.next), c.priority, AnimationLoopMode::Once, c.force, c.clientSide),
                  c.plays);
        EXPECT_TRUE(e.isPlayingAnimation(c.playing));
        EXPECT_EQ(e.animationPriority(), c.priorityAfter);
        // A refused start changes nothing; the playing one takes the loop mode.
        const bool sameAnimation = std::string(c.current) == c.next;
        EXPECT_EQ(e.animationStartCount(), starts + (c.plays ? 1 : 0));
        EXPECT_EQ(e.animationLoopMode(), c.plays || sameAnimation ? AnimationLoopMode::Once : AnimationLoopMode::Loop);
        EXPECT_EQ(e.animationJustStarted(), c.plays);
        if (c.plays) {
            EXPECT_FLOAT_EQ(e.animationTime(), 0.0f);
        }
    }
    // By name: the animation that plays only raises its priority.
    start("walk", Priority::Movement, AnimationLoopMode::Loop);
    EXPECT_FALSE(e.playAnimation("WALK", Priority::Attak, AnimationLoopMode::Hold, false));
    EXPECT_EQ(e.animationPriority(), Priority::Attak);
    EXPECT_EQ(e.animationLoopMode(), AnimationLoopMode::Hold);
    EXPECT_FALSE(e.playAnimation("nothing", Priority::Override, AnimationLoopMode::Once, false));
    EXPECT_FALSE(e.playAnimation("", Priority::Override, AnimationLoopMode::Once, true));
    EXPECT_EQ(e.playAnimationIndex(99, Priority::Override, AnimationLoopMode::Once, true, false), false);
    // Stopping by name chooses the idle animation.
    e.stopAnimation("walk");
    EXPECT_TRUE(e.isPlayingAnimation("idle"));
    EXPECT_EQ(e.animationPriority(), Priority::Idle);
    EXPECT_EQ(e.previousAnimation(), index("walk"));
}

TEST_F(EntityAnimation, AModelChangeEndsTheAnimationAndTheSameModelDoesNothing) {
    RecordingEntity& e = stick();
    const int32_t stickModel = e.model().index;
    EXPECT_EQ(e.modelName(), "Models/Test/stick.mdl");
    EXPECT_GE(e.findModelPoint("arm"), 0);
    EXPECT_EQ(e.findModelPoint("tail"), -1);
    // The same model, with or without the folder, in any letter case.
    for (const char* same : {"Test/stick.mdl", "Models/Test/stick.mdl", "models/test/STICK.mdl"}) {
        e.setModel(same);
        EXPECT_EQ(e.model().index, stickModel);
        EXPECT_EQ(e.modelName(), "Models/Test/stick.mdl");
    }
    e.update(0.25f);
    e.events.clear();
    const int32_t idle = e.animation();

    e.setModel("Test/twig.mdl");
    EXPECT_NE(e.model().index, stickModel);
    EXPECT_EQ(e.modelName(), "Models/Test/twig.mdl");
    EXPECT_EQ(e.events, (std::vector<RecordedEvent>{{idle, Kind::Ended, -1}}));
    EXPECT_EQ(e.animation(), -1);
    EXPECT_EQ(e.animationName(), "");
    EXPECT_EQ(e.previousAnimation(), -1);
    EXPECT_FLOAT_EQ(e.animationTime(), 0.0f);
    EXPECT_EQ(e.firedAnimation(), -1);
    EXPECT_FLOAT_EQ(e.modelSize().x, 64.0f);
    EXPECT_FLOAT_EQ(e.modelSize().y, 64.0f);
    // The twig's idle is its second animation.
    e.events.clear();
    e.update(0.0f);
    gResourceSystem->waitUntilLoaded();
    e.update(0.0f);
    EXPECT_TRUE(e.isPlayingAnimation("idle"));
    EXPECT_EQ(e.animation(), 1);
    EXPECT_EQ(e.events, (std::vector<RecordedEvent>{{1, Kind::Started, -1}}));
    const ResourceHandle twig = e.model();
    e.setModelHandle(twig);
    EXPECT_TRUE(e.isPlayingAnimation("idle"));
}

TEST_F(EntityAnimation, WithoutAModelNothingPlays) {
    entity = std::make_unique<RecordingEntity>();
    RecordingEntity& e = *entity;
    EXPECT_FALSE(e.playAnimation("idle", Priority::Override, AnimationLoopMode::Loop, true));
    EXPECT_FALSE(e.playAnimationIndex(0, Priority::Override, AnimationLoopMode::Loop, true, true));
    EXPECT_EQ(e.findAnimation("idle"), -1);
    EXPECT_EQ(e.getAnimation(0), nullptr);
    EXPECT_EQ(e.getAnimationByName("idle"), nullptr);
    EXPECT_FALSE(e.isPlayingAnimation("idle"));
    EXPECT_EQ(e.findModelPoint("arm"), -1);
    e.setModel("");
    EXPECT_FALSE(e.model().isSet());
    e.update(1.0f);
    EXPECT_EQ(e.animation(), -1);
    EXPECT_TRUE(e.events.empty());
    // A model file that is not there: the slot loads as missing and nothing
    // plays.
    e.setModel("Test/absent.mdl");
    gResourceSystem->waitUntilLoaded();
    e.update(0.1f);
    EXPECT_EQ(e.animation(), -1);
    EXPECT_EQ(e.getModelResource(), nullptr);
}
