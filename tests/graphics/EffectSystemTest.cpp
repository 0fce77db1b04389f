// The effect system on fixture anchors: the scripts' readers, the start and
// stop operations, the frame step, particle emission and motion, beams and
// swipes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "driver/HeadlessSystems.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/Print.h"
#include "engine/core/RandomSystem.h"
#include "engine/resources/ResourceSystem.h"
#include "engine/resources/Shader.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/TextureTestSupport.h"
#include "graphics/effects/EffectHost.h"
#include "graphics/effects/EffectSystem.h"
#include "support/EffectAnchors.h"
#include "support/PrintCapture.h"
#include "support/TestSupport.h"

namespace {
// Reads in binary so the script's bytes, line endings included, reach the copy unchanged. A file
// that cannot be opened gives an empty string.
std::string readFixture(const std::string& name) {
    std::ifstream in(fixturePath("graphics/effects/" + name), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Gives each test its own set of headless systems, its own host and one anchor. The tests drive
// the global effect system through fx() and read its instance lists directly. Starts record an
// effect, update() moves time on, and counts() shows what is live and what waits in the pools.
class EffectSystemTest : public ::testing::Test {
protected:
    EffectSystemTest()
        : env_(SystemsSetup{.graphics = new HeadlessGraphicsSystem(),
                            .console = true,
                            .random = true,
                            .rows = {"resources", "shaders", "graphics", "effects"},
                            .steps = {"resources", "shaders.register", "graphics.register", "effects.register"}}) {
        // Each file of the fixture folder is copied under the asset path, so a test can start a
        // script by its bare file name.
        for (const auto& entry : std::filesystem::directory_iterator(fixturePath("graphics/effects"))) {
            const std::string name = entry.path().filename().string();
            env_.writeFile("Assets/Effects/" + name, readFixture(name));
        }
        // The 64 bytes are 4 x 4 pixels of 4 bytes, all 255.
        env_.writeFile("Assets/Textures/white.tga", texturetest::targaOf(4, 4, 4, std::vector<uint8_t>(64, 255)));
        gEffectHost = &host_;
    }
    // This body runs before the members are destroyed, so shutdown still finds the host, the
    // anchor and the systems alive. The global host pointer is cleared after that, so that it does
    // not outlive host_.
    ~EffectSystemTest() override {
        gEffectSystem->shutdown();
        gEffectHost = nullptr;
    }
    static EffectSystem& fx() { return *gEffectSystem; }
    // For tests that run a single particle effect. The size check records a failure but does not
    // stop the test, because a gtest ASSERT cannot be used in a function that returns a value. The
    // list must therefore hold at least one effect when this is called.
    static ParticleEffectInstance& only() {
        EXPECT_EQ(fx().effects().size(), 1u);
        return *fx().effects().front();
    }
    static void setDetail(const char* value) {
        UserVarRef detail = gGraphicsSystem->r_effectsDetail;
        detail.setText(value);
    }

    // The order matters: members are built from the top down and destroyed from the bottom up, so
    // the systems are there before the host and the anchor and go after them.
    SystemsEnvironment env_;
    AnchorHost host_;
    Anchor anchor_;
};
}  // namespace

// ---- The system ----

TEST_F(EffectSystemTest, AFrameStepIsCutToAQuarterSecondAndHeldWhilePaused) {
    fx().startEffect(&anchor_, "burstFive.eff", "root");
    ASSERT_EQ(only().particles.size(), 5u);
    fx().update(0.1f);  // the new particles only lose their flag
    EXPECT_FLOAT_EQ(only().particles[0]->age, 0.0f);
    // Two seconds are asked for but the step is cut to 0.25 s, so the age goes from 0 to 0.25 and
    // not to 2.
    fx().update(2.0f);
    EXPECT_FLOAT_EQ(only().particles[0]->age, 0.25f);
    // While the host reports a pause the step has no effect on the age, which stays at 0.25.
    host_.pausedNow = true;
    fx().update(1.0f);
    EXPECT_FLOAT_EQ(only().particles[0]->age, 0.25f);
}

// Three refusals are tried: a parent with opacity 0 for all three kinds of start, then a null
// entity and the local mirror for particle effects. A refused start leaves no instance behind,
// which the empty lists show.
TEST_F(EffectSystemTest, StartsNeedAShownParentAndAnEntityThatIsNotTheHerosMirror) {
    Anchor parent;
    parent.opacity = 0.0f;
    anchor_.parentAnchor = &parent;
    fx().startEffect(&anchor_, "burstFive.eff", "root");
    fx().startBeam(&anchor_, "root", "segmentsThree.bem");
    fx().startSwipe(&anchor_, "pairs.swp", "tag_a", "tag_b", "");
    fx().startEffect(nullptr, "burstFive.eff", "root");
    Anchor mirror;
    mirror.localMirror = true;
    fx().startEffect(&mirror, "burstFive.eff", "root");
    EXPECT_TRUE(fx().effects().empty());
    EXPECT_TRUE(fx().beams().empty());
    EXPECT_TRUE(fx().swipes().empty());
    // Shown again, the same calls start them.
    parent.opacity = 0.5f;
    fx().startEffect(&anchor_, "burstFive.eff", "root");
    fx().startBeam(&anchor_, "root", "segmentsThree.bem");
    fx().startSwipe(&anchor_, "pairs.swp", "tag_a", "tag_b", "");
    // Five is exactly one burst, so the refused calls above were dropped and not held back for
    // later.
    EXPECT_EQ(fx().counts().particles, 5u);
    EXPECT_EQ(fx().beams().size(), 1u);
    EXPECT_EQ(fx().swipes().size(), 1u);
}

// The same entity, script and tag lead to the running instance. For a beam the second start
// therefore adds nothing, while another tag makes a second beam. For a particle effect the
// instance is shared but its burst is repeated, so 5 + 5 = 10 particles hang on one effect.
TEST_F(EffectSystemTest, SecondStartsReuseTheInstanceOfTheSameKey) {
    fx().startBeam(&anchor_, "root", "segmentsThree.bem");
    fx().startBeam(&anchor_, "root", "segmentsThree.bem");
    EXPECT_EQ(fx().beams().size(), 1u);
    fx().startBeam(&anchor_, "tag_top", "segmentsThree.bem");
    EXPECT_EQ(fx().beams().size(), 2u);
    // A particle effect gets another burst.
    fx().startEffect(&anchor_, "burstFive.eff", "root");
    fx().startEffect(&anchor_, "burstFive.eff", "root");
    EXPECT_EQ(fx().effects().size(), 1u);
    EXPECT_EQ(only().particles.size(), 10u);
}

TEST_F(EffectSystemTest, AStoppedBeamKeepsItsPointsAndFadesOverItsMaxAge) {
    fx().startBeam(&anchor_, "root", "segmentLength.bem");
    // The end points are set by an update, so one must run before they are copied for the later
    // comparison.
    fx().update(0.1f);
    BeamInstance& beam = *fx().beams().front();
    const WorldPosition3 start = beam.startPoint, end = beam.endPoint;
    EXPECT_FLOAT_EQ(end.x - start.x, 35.0f);
    fx().stopBeam(&anchor_, "segmentLength.bem", "root");
    EXPECT_FALSE(beam.active);
    EXPECT_EQ(beam.entity.get(), nullptr);
    // The stopped beam has let go of its entity, so moving the anchor by 50 must not move the
    // start point.
    anchor_.at.x += 50.0f;
    fx().update(0.2f);
    EXPECT_FLOAT_EQ(beam.startPoint.x, start.x);
    // Life falls from 1 by the step over the max age. Here 0.2 s takes 0.4, which means a max age
    // of 0.5 s: 1 - 0.4 = 0.6, then 0.2.
    EXPECT_NEAR(beam.life, 0.6f, 1e-5f);
    fx().update(0.2f);
    EXPECT_NEAR(beam.life, 0.2f, 1e-5f);
    ASSERT_EQ(fx().beams().size(), 1u);
    // The next 0.4 would take life below zero, so the beam leaves the live list and its record is
    // counted as free. The reference to it is not used after this point.
    fx().update(0.2f);
    EXPECT_TRUE(fx().beams().empty());
    EXPECT_EQ(fx().counts().freeBeams, 1u);
}

TEST_F(EffectSystemTest, FinishedInstancesAndRecordsGoBackToTheirPools) {
    {
        // The inner scope ends this anchor's life while its effect and swipe are still running,
        // which is the case under test: the instances must notice that their entity is gone and
        // must not read it again.
        Anchor passing;
        fx().startEffect(&passing, "burstFive.eff", "root");
        fx().startSwipe(&passing, "pairs.swp", "tag_a", "tag_b", "");
        fx().update(0.1f);
        fx().update(0.1f);
    }
    // The entity went: emission and swipe growth end; the particles live on.
    fx().update(0.1f);
    EXPECT_EQ(fx().effects().size(), 1u);
    // Sixty steps of 0.25 s make 15 s. Longer steps would gain nothing, since each is cut to a
    // quarter second.
    for (int i = 0; i < 60; ++i) fx().update(0.25f);
    const EffectCounts c = fx().counts();
    // The counts are unsigned, so one sum of zero shows that each of the four is zero.
    EXPECT_EQ(c.effects + c.swipes + c.particles + c.swipePoints, 0u);
    EXPECT_EQ(c.freeEffects, 1u);
    EXPECT_EQ(c.freeSwipes, 1u);
    EXPECT_EQ(c.freeParticles, 5u);
    EXPECT_GE(c.freeSwipePoints, 1u);
    // The next start takes from the pools.
    fx().startEffect(&anchor_, "burstFive.eff", "root");
    // The burst needs five particles and the pool holds exactly five, so the pool must be empty
    // afterwards if the start reuses records before it makes new ones.
    EXPECT_EQ(fx().counts().freeParticles, 0u);
    EXPECT_EQ(fx().counts().freeEffects, 0u);
}

// A missing particle script falls back to a built-in effect, whose values are checked here. A
// missing beam or swipe script has no such fallback: the instance stays in its list, the beam
// without a definition and the swipe without points.
TEST_F(EffectSystemTest, MissingFilesGiveTheDefaultEffectOrAnIdleInstance) {
    fx().startLoopingEffect(&anchor_, "nowhere.eff", "root");
    const EffectDefinition* d = only().definition();
    ASSERT_NE(d, nullptr);
    EXPECT_FLOAT_EQ(d->spawnInterval, 0.1f);
    EXPECT_FLOAT_EQ(d->sizeX, 10.0f);
    EXPECT_FLOAT_EQ(d->sizeY, 10.0f);
    EXPECT_FLOAT_EQ(d->maxAge, 1.0f);
    EXPECT_EQ(d->velocity[0].kind, 1);
    EXPECT_FLOAT_EQ(d->velocity[0].low, -15.0f);
    EXPECT_FLOAT_EQ(d->velocity[2].low, 75.0f);
    fx().update(0.25f);
    fx().update(0.25f);
    // Ten a second.
    EXPECT_GE(only().particles.size(), 4u);
    EXPECT_LE(only().particles.size(), 5u);
    fx().startBeam(&anchor_, "root", "nowhere.bem");
    fx().startSwipe(&anchor_, "nowhere.swp", "tag_a", "tag_b", "");
    fx().update(0.25f);
    EXPECT_EQ(fx().beams().front()->definition(), nullptr);
    EXPECT_TRUE(fx().swipes().front()->points.empty());
}

// ---- Particle effects ----

TEST_F(EffectSystemTest, BurstsAndSizes) {
    struct Case {
        const char* effect;
        const char* detail;
        size_t particles;
        float width, height;
    };
    // The detail setting scales the burst and the result is rounded up: 3 x 0.5 = 1.5 gives 2
    // particles, and a detail of 0 gives none. The sizes of that row are placeholders, as there is
    // no particle to compare. The flood row checks the limit on a single burst.
    const Case cases[] = {
        {"burstFive.eff", "1", 5, 2.0f, 4.0f},     // sizeX read, sizeY from size
        {"burstThree.eff", "0.5", 2, 1.0f, 1.0f},  // ceil 1.5
        {"burstThree.eff", "0", 0, 0.0f, 0.0f},
        {"flood.eff", "1", size_t(kMaxParticlesPerBurst), 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        setDetail(c.detail);
        Anchor a;
        PrintCapture warnings({MessageWarning});
        fx().startEffect(&a, c.effect, "root");
        ASSERT_EQ(fx().effects().size(), 1u) << c.effect;
        const ParticleEffectInstance& e = *fx().effects().front();
        EXPECT_EQ(e.particles.size(), c.particles) << c.effect << " " << c.detail;
        if (!e.particles.empty()) {
            EXPECT_FLOAT_EQ(e.particles[0]->width, c.width) << c.effect;
            EXPECT_FLOAT_EQ(e.particles[0]->height, c.height) << c.effect;
        }
        // Without a spawn rate a looping start adds nothing over time.
        fx().startLoopingEffect(&a, c.effect, "root");
        // The flood script is left out because it has a spawn rate, so a looping start does add
        // particles over time.
        if (std::string(c.effect) != "flood.eff") {
            fx().update(0.1f);
            fx().update(0.25f);
            EXPECT_EQ(e.particles.size(), c.particles) << c.effect;
        }
        // Clears the lists so that the next case finds its own effect at the front, and does so
        // while the anchor of this case still exists.
        fx().shutdown();
    }
    setDetail("1");
}

TEST_F(EffectSystemTest, ABoundlessRateStopsAtTheLiveLimitWithOneWarning) {
    PrintCapture warnings({MessageWarning});
    fx().startLoopingEffect(&anchor_, "flood.eff", "root");
    // Two updates run at the limit, so the count of one below also shows that the warning is not
    // repeated with every step.
    fx().update(0.25f);
    fx().update(0.25f);
    EXPECT_EQ(only().particles.size(), kMaxParticlesPerEffect);
    EXPECT_EQ(warnings.countWith("flood.eff", "live particles"), 1);
}

TEST_F(EffectSystemTest, FadeRisesOverTheFirstHalfAndFallsOverTheSecond) {
    struct Case {
        const char* effect;
        float age, alpha;
    };
    // The rows fit a life of 2 s with its peak at 1 s: alpha equals the age in the first half and
    // 2 minus the age in the second, so an age of 1.75 gives 0.25.
    const Case cases[] = {
        {"fadeHalves.eff", 0.25f, 0.25f}, {"fadeHalves.eff", 0.5f, 0.5f},   {"fadeHalves.eff", 1.0f, 1.0f},
        {"fadeHalves.eff", 1.5f, 0.5f},   {"fadeHalves.eff", 1.75f, 0.25f},
    };
    for (const Case& c : cases) {
        Anchor a;
        fx().startEffect(&a, c.effect, "root");
        Particle& p = *fx().effects().front()->particles[0];
        // The first update only clears the flag of a new particle. Without this call the step
        // below would not age it.
        fx().update(0.0f);
        // The particle update with the age one step short of the case.
        p.age = c.age - 0.125f;
        fx().update(0.125f);
        // A dead particle's record is back in the pool, so its alpha would say nothing about the
        // fade. The list is checked before p is read.
        if (fx().effects().front()->particles.empty()) {
            ADD_FAILURE() << c.effect << " died at " << c.age;
        } else {
            EXPECT_NEAR(p.alpha, c.alpha, 1e-5f) << c.effect << " at " << c.age;
            EXPECT_TRUE(std::isfinite(p.alpha));
        }
        fx().shutdown();
    }
}

TEST_F(EffectSystemTest, AFadeWithoutTimeOrAgeKeepsTheScriptsAlpha) {
    fx().startEffect(&anchor_, "fadeNoTime.eff", "root");
    const Particle* p = only().particles[0];
    fx().update(0.0f);
    fx().update(0.1f);
    // Updated once with T = 0, then gone (its record stays in the pool).
    EXPECT_TRUE(only().particles.empty());
    EXPECT_FLOAT_EQ(p->alpha, 0.5f);
}

TEST_F(EffectSystemTest, ABouncingParticleDiesAtTheBounceAfterItsLast) {
    fx().startEffect(&anchor_, "bounceTwice.eff", "root");
    int32_t most = 0;
    int steps = 0;
    while (!only().particles.empty() && steps < 1000) {
        // The count is read before each step because the record leaves the list in the step that
        // kills it. The highest count seen alive is therefore 2.
        most = std::max(most, only().particles[0]->bounces);
        fx().update(0.01f);
        ++steps;
    }
    EXPECT_EQ(most, 2);
    // The loop gives up after 1000 steps of 0.01 s, which is 10 s. Staying below that shows that
    // it ended because the particle died.
    EXPECT_LT(steps, 1000);
    // Bounces that do not kill sound, the killing one does not.
    EXPECT_EQ(host_.sounds, 0);  // the script names no sound
}

TEST_F(EffectSystemTest, WeatherGatesContinuousEmission) {
    struct Case {
        float intensity;
        int32_t climate;
        size_t after;
    };
    // onlyInFreezingWeather, 4 a second times the intensity, for 1 s.
    const Case cases[] = {{1.0f, 10, 4}, {2.0f, 10, 8}, {1.0f, 90, 0}, {0.0f, 10, 0}};
    for (const Case& c : cases) {
        host_.intensity = c.intensity;
        host_.climate = c.climate;
        Anchor a;
        fx().startLoopingEffect(&a, "weather.eff", "root");
        for (int i = 0; i < 4; ++i) fx().update(0.25f);
        // A particle due right at the one-second mark has come out by the end of this step. The
        // extra millisecond is worth at most 0.008 of a particle, so it cannot add one by itself.
        fx().update(0.001f);
        EXPECT_EQ(fx().effects().front()->particles.size(), c.after) << c.intensity << " " << c.climate;
        fx().shutdown();
    }
}

TEST_F(EffectSystemTest, AHiddenParentStopsEmissionAndResetsTheTime) {
    anchor_.hidden = true;
    fx().startLoopingEffect(&anchor_, "nowhere.eff", "root");
    fx().update(0.25f);
    fx().update(0.25f);
    EXPECT_TRUE(only().particles.empty());
    // Hidden time is not saved up. The half second spent hidden would be worth five particles at
    // the default interval of 0.1 s, and they must not burst out once the parent shows again.
    EXPECT_FLOAT_EQ(only().accumulator, 0.0f);
    anchor_.hidden = false;
    fx().update(0.25f);
    // Only the 0.25 s since showing counts: 0.25 / 0.1 gives two whole intervals. Seven would mean
    // that the hidden time had been kept.
    EXPECT_EQ(only().particles.size(), 2u);
}

// ---- Scripts ----

TEST_F(EffectSystemTest, ScriptsReadEveryKeywordGroup) {
    fx().startLoopingEffect(&anchor_, "motion.eff", "root");
    fx().startLoopingEffect(&anchor_, "looks.eff", "root");
    // The effects stand in the order of their starts, so index 0 is the motion script and index 1
    // the looks script.
    const EffectDefinition& motion = *fx().effects()[0]->definition();
    const EffectDefinition& looks = *fx().effects()[1]->definition();
    EXPECT_EQ(motion.velocity[0].kind, 1);
    EXPECT_FLOAT_EQ(motion.velocity[0].low, -15.0f);
    EXPECT_FLOAT_EQ(motion.velocity[1].high, 2.0f);
    EXPECT_FLOAT_EQ(motion.velocity[2].low, 3.0f);
    EXPECT_FLOAT_EQ(motion.velocity[2].high, 4.0f);
    EXPECT_FLOAT_EQ(motion.accel[2], -3.0f);
    EXPECT_TRUE(motion.hasDirection);
    EXPECT_FLOAT_EQ(motion.sphereRadius, 8.0f);
    EXPECT_FALSE(motion.sphereSurface);
    EXPECT_TRUE(motion.circleSurface);
    EXPECT_EQ(motion.maxBounces, 3);
    EXPECT_TRUE(motion.linked && motion.tagOriented && motion.dieTouch && motion.bounce);
    EXPECT_TRUE(looks.additive && looks.fadeIn && !looks.fadeOut && looks.flicker && looks.decal);
    EXPECT_FLOAT_EQ(looks.sizeX, 3.0f);
    EXPECT_FLOAT_EQ(looks.sizeY, 6.0f);
    EXPECT_EQ(looks.scale.kind, 1);
    EXPECT_FALSE(looks.hideWhenParentHidden);
    EXPECT_TRUE(looks.hideWhenParentDead);
    EXPECT_FLOAT_EQ(looks.color[1], 0.5f);
}

TEST_F(EffectSystemTest, DamagedScriptsKeepDefaultsAndNameTheUnknownWords) {
    PrintCapture messages({MessageError, MessageWarning});
    fx().startEffect(&anchor_, "damaged.eff", "root");
    fx().startSwipe(&anchor_, "everyKey.swp", "tag_a", "tag_b", "");
    fx().update(0.0f);
    const EffectDefinition& d = *only().definition();
    EXPECT_FLOAT_EQ(d.size, 1.0f);
    EXPECT_FLOAT_EQ(d.maxAge, 1.0f);
    EXPECT_EQ(d.spawnCount, 2);
    EXPECT_EQ(d.velocity[0].kind, 0);  // the range of an overflowing number is not taken
    // The message must hold both the unknown word and the file name, and come once for the script.
    // These checks pin the wording, so changing a reader's message text breaks them.
    EXPECT_EQ(messages.countWith("Unknown effects parm sparkle in", "damaged.eff"), 1);
    EXPECT_EQ(messages.countWith("damaged.eff", "not finite"), 1);
    EXPECT_EQ(messages.countWith("Unknown beam parm length in", "everyKey.swp"), 1);
    const SwipeDefinition& s = *fx().swipes().front()->definition();
    EXPECT_TRUE(s.additive);
    EXPECT_FLOAT_EQ(s.maxAge, 0.5f);
    EXPECT_FLOAT_EQ(s.color[2], 0.25f);
    EXPECT_FLOAT_EQ(s.updateTime, 0.05f);
    EXPECT_TRUE(s.shader.isSet());
}

// ---- Beams and swipes ----

TEST_F(EffectSystemTest, BeamSegmentsAndWidths) {
    struct Case {
        const char* beam;
        int32_t segments;
        float startSize, endSize;
    };
    // A segment length divides the distance and drops the rest: 35 / 10 gives 3. A beam never has
    // fewer than one segment, as the 5-unit beam shows, and a tiny length stops at the limit.
    const Case cases[] = {
        {"segmentsThree.bem", 3, 2.0f, 2.0f},
        {"segmentLength.bem", 3, 2.0f, 2.0f},  // 35 apart, 10 long
        {"segmentShort.bem", 1, 1.0f, 1.0f},   // 5 apart
        {"segmentTiny.bem", kMaxBeamSegments, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        fx().startBeam(&anchor_, "root", c.beam);
        fx().update(0.01f);
        // Earlier beams stay in the list because each case has another script and so another key.
        // The newest is at the back.
        const BeamInstance& b = *fx().beams().back();
        ASSERT_NE(b.definition(), nullptr) << c.beam;
        EXPECT_EQ(b.segments(*b.definition()), c.segments) << c.beam;
        EXPECT_FLOAT_EQ(b.definition()->startSize, c.startSize) << c.beam;
        EXPECT_FLOAT_EQ(b.definition()->endSize, c.endSize) << c.beam;
    }
}

TEST_F(EffectSystemTest, BeamsFromEntityEndsHoldTheirShapeWhileAnEndIsGone) {
    Anchor a, b;
    b.at.x += 40.0f;
    host_.endA = &a;
    host_.endB = &b;
    // The script is written before the first start that names it, so that the load finds it.
    env_.writeFile("Assets/Effects/ends.bem", "endPointsFromEntity 1\nchangeTime 1\n");
    fx().startBeam(&anchor_, "root", "ends.bem");
    fx().update(0.1f);
    BeamInstance& beam = *fx().beams().front();
    EXPECT_FLOAT_EQ(beam.endPoint.x, b.at.x);
    const int32_t seed = beam.seed;
    host_.endB = nullptr;
    b.at.x += 40.0f;
    // The step is cut to 0.25 s, so 0.35 s have passed in all, short of the change time of 1 s.
    // The end stays where b stood before its second move, 40 units back, and the seed is
    // unchanged.
    fx().update(0.5f);
    EXPECT_FLOAT_EQ(beam.endPoint.x, b.at.x - 40.0f);
    EXPECT_EQ(beam.seed, seed);
    host_.endB = &b;
    // Four quarter seconds add a full second, enough to cross the change time. With both ends
    // back, the beam takes b's new place and a new seed.
    for (int i = 0; i < 4; ++i) fx().update(0.25f);
    EXPECT_FLOAT_EQ(beam.endPoint.x, b.at.x);
    EXPECT_NE(beam.seed, seed);  // a change time passed
}

TEST_F(EffectSystemTest, SwipePairsComeOnePerUpdateAndLiveTheirMaxAge) {
    fx().startSwipe(&anchor_, "pairs.swp", "tag_a", "tag_b", "");
    SwipeInstance& s = *fx().swipes().front();
    float timer = 0.0f;
    for (int i = 1; i <= 2; ++i) {
        fx().update(0.2f);
        // Each update adds 0.2 to the timer and takes off 0.05 for the one pair it makes, leaving
        // 0.15 more. Several pairs would be due by then, but an update makes only one, so the
        // timer keeps growing.
        timer += 0.15f;
        EXPECT_EQ(s.points.size(), size_t(i));
        EXPECT_NEAR(s.timer, timer, 1e-5f);
    }
    EXPECT_FLOAT_EQ(s.points[0]->second.z - s.points[0]->first.z, 20.0f);
    // A pair of alpha 1 and maxAge 0.5: alive at 0.45 s, gone at 0.55 s.
    fx().stopSwipe(&anchor_, "pairs.swp", "tag_a", "tag_b", "");
    // Kept to tell which pair survives. A pair already ages in the update that makes it, so this
    // one stands at 0.2 now, then at 0.25 and 0.45. The older pair reaches 0.65 by then and is
    // gone.
    const SwipePoint* newest = s.points.back();
    fx().update(0.05f);
    fx().update(0.2f);
    ASSERT_EQ(s.points.size(), 1u);
    EXPECT_EQ(s.points.back(), newest);
    fx().update(0.1f);
    // At 0.55 the last pair goes too, and a stopped swipe without points leaves the list.
    EXPECT_TRUE(fx().swipes().empty());
}

TEST_F(EffectSystemTest, ASwipeWithoutAgeDropsItsPairsAtTheNextUpdate) {
    fx().startSwipe(&anchor_, "noAge.swp", "tag_a", "tag_b", "");
    fx().update(0.1f);
    // With no max age, the pair made in this update is already dropped by its end, and its record
    // is in the pool.
    EXPECT_TRUE(fx().swipes().front()->points.empty());
    EXPECT_EQ(fx().counts().freeSwipePoints, 1u);
}

// ---- A run ----

namespace {
// Five seconds of an anchor walking a circle at a frame rate, firing every
// kind of start; each second a line of the counts and a hash of what was
// queued.
std::string walkAndFire(AnchorHost& host, Anchor& anchor, int32_t framesPerSecond) {
    // A fixed seed makes the run repeatable. The recorded text depends on it, on the frame rate
    // and on the order of the calls below, so a change to any of them needs a new record.
    host.stream = RandomSystem(777u);
    std::string lines;
    const float dt = 1.0f / float(framesPerSecond);
    for (int32_t frame = 1; frame <= 5 * framesPerSecond; ++frame) {
        const float t = float(frame) * dt;
        anchor.at.x = 300.0f + 60.0f * std::cos(t);
        anchor.at.y = 300.0f + 60.0f * std::sin(t);
        if (frame == 1) gEffectSystem->startLoopingEffect(&anchor, "goldenLoop.eff", "tag_top");
        // At 30 frames a second this is frames 1, 31, 61 and so on; the stops below come at frames
        // 15, 45, 75.
        if (frame % framesPerSecond == 1) {
            gEffectSystem->startEffect(&anchor, "burstThree.eff", "root");
            gEffectSystem->startBeam(&anchor, "tag_a", "goldenArc.bem");
            gEffectSystem->startSwipe(&anchor, "pairs.swp", "tag_a", "tag_b", "");
        }
        if (frame % framesPerSecond == framesPerSecond / 2) {
            gEffectSystem->stopBeam(&anchor, "goldenArc.bem", "tag_a");
            gEffectSystem->stopSwipe(&anchor, "pairs.swp", "tag_a", "tag_b", "");
        }
        gEffectSystem->update(dt);
        // The scripts' shaders are there before anything is queued.
        gResourceSystem->waitUntilLoaded();
        // Emptying the queue first keeps the count and the hash to the surfaces of this frame
        // alone.
        gGraphicsSystem->clearRenderQueue();
        gEffectSystem->queueSurfaces();
        // Looked at while the beam and the swipe run.
        if (frame % framesPerSecond != framesPerSecond * 2 / 5) continue;
        uint32_t hash = 2166136261u;
        // An FNV-1a hash over the four bytes of each value, lowest first. Values are rounded to
        // sixteenths, so most tiny float differences leave the hash alone: 1.03 x 16 = 16.48
        // counts as 16. The order of the queue does matter.
        auto mix = [&hash](float v) {
            const int32_t rounded = int32_t(std::lround(v * 16.0f));
            for (int shift = 0; shift < 32; shift += 8) hash = (hash ^ uint32_t((rounded >> shift) & 0xFF)) * 16777619u;
        };
        size_t queued = 0;
        for (const RenderSurface* s : gGraphicsSystem->queuedSurfaceList()) {
            ++queued;
            if (const auto* p = dynamic_cast<const ParticleRenderSurface*>(s)) {
                mix(p->position.x), mix(p->position.y), mix(p->position.z);
            } else if (const auto* b = dynamic_cast<const BeamRenderSurface*>(s)) {
                // The flags carry the beam's seed. Cut to 16 bits, the value times 16 is at most
                // 1048560, which fits the 32-bit integer in the hash.
                mix(b->start.x), mix(b->end.y), mix(float(b->flags & 0xFFFF));
            } else if (const auto* w = dynamic_cast<const SwipeRenderSurface*>(s)) {
                for (const SwipeSample& sample : w->samples) mix(sample.base.x), mix(sample.tip.z);
            }
        }
        const EffectCounts c = gEffectSystem->counts();
        char line[200];
        // Frame 12 at 30 a second gives 12 / 30 + 1 = 1, so the seconds are numbered from one.
        std::snprintf(line, sizeof line,
                      "second %d: particles %zu beams %zu swipes %zu points %zu queued %zu free %zu/%zu/%zu/%zu/%zu "
                      "hash %08x\n",
                      frame / framesPerSecond + 1, c.particles, c.beams, c.swipes, c.swipePoints, queued, c.freeEffects,
                      c.freeBeams, c.freeSwipes, c.freeParticles, c.freeSwipePoints, hash);
        lines += line;
    }
    return lines;
}
}  // namespace

TEST_F(EffectSystemTest, AWalkingAnchorFiringEveryStartMatchesItsRecord) {
    expectMatchesGolden("graphics/effects/golden.txt", walkAndFire(host_, anchor_, 30));
}

TEST_F(EffectSystemTest, EffectsDrawNothingFromTheServersStreams) {
    ASSERT_NE(gRandomSystem, nullptr);
    uint32_t before[RandomStreamCount];
    // The state of each server stream is noted before the run and compared after it, so a single
    // draw by an effect would show. The run uses 60 frames a second, which gives twice as many
    // updates as the recorded walk.
    for (int32_t s = 0; s < RandomStreamCount; ++s) before[s] = gRandomSystem->state(s);
    const uint32_t client = host_.stream.state(RandomGeneral);
    walkAndFire(host_, anchor_, 60);
    for (int32_t s = 0; s < RandomStreamCount; ++s) EXPECT_EQ(gRandomSystem->state(s), before[s]) << s;
    EXPECT_NE(host_.stream.state(RandomGeneral), client);
}

// The joints of a drawn beam come from its seed alone: the same seed draws
// the same strip (and moves no shared stream), another seed another strip.
TEST_F(EffectSystemTest, BeamJointsFollowTheSeedAndNoSharedStream) {
    // Draws a beam surface directly, without the effect system. The batch is shared by the
    // graphics system, so its arrays are emptied first to leave only this strip. The positions are
    // returned as a copy, since the next call clears them.
    auto strip = [](int32_t seed) {
        BeamRenderSurface beam;
        beam.start = Vec3{0.0f, 0.0f, 10.0f};
        beam.end = Vec3{100.0f, 0.0f, 10.0f};
        beam.segments = 6;
        beam.jitterMin = 2.0f;
        beam.jitterMax = 6.0f;
        beam.flags = seed;
        ShaderBatchArrays& batch = gGraphicsSystem->batch();
        batch.positions.clear();
        batch.texCoords.clear();
        batch.colors.clear();
        batch.normals.clear();
        batch.indices.clear();
        beam.draw(*gGraphicsSystem, false, Shader());
        return batch.positions;
    };
    uint32_t before[RandomStreamCount];
    for (int32_t s = 0; s < RandomStreamCount; ++s) before[s] = gRandomSystem->state(s);
    const std::vector<float> a = strip(41), again = strip(41), other = strip(42);
    // Six segments have seven joints, each with two edge points of three floats, which makes 42
    // values.
    ASSERT_EQ(a.size(), 7u * 2u * 3u);
    EXPECT_EQ(a, again);
    EXPECT_NE(a, other);
    for (int32_t s = 0; s < RandomStreamCount; ++s) EXPECT_EQ(gRandomSystem->state(s), before[s]) << s;
}
