// The combat-music intensity of a hero: the tracker's decay, its choice of
// the dominant music and the volume, as tables; then the hero's reactions
// raising the musics of the hero fixture's rat and brute.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "server/HeroWorld.h"
#include "server/Player.h"

namespace {

// Tests the combat-music tracker alone and then through a hero. The table tests build a tracker
// from rows of this struct with fill, run one decay or volume call and compare the outcome,
// without any world. The last test needs a HeroWorld: the hero's reaction methods raise entries in
// its own tracker, the entries are looked up by monster, and the hero's update lets them decay.
// Its steps build on one another, so each expected intensity includes what the earlier reactions
// added.
struct MusicState {
    float current;
    float decreasePerSecond;
    float diffToChange;
    float minVolume;
    float maxVolume;
};

// The rows keep their order, so `dominant` is an index into `musics`, with -1 for none. The
// maximum intensity of 100 lies far above the values in the tables, which keeps the cap out of
// these results.
void fill(IntensityTracker& tracker, const std::vector<MusicState>& musics, int32_t dominant) {
    for (const MusicState& m : musics) {
        auto s = std::make_unique<IntensitySettings>();
        s->current = m.current;
        s->decreasePerSecond = m.decreasePerSecond;
        s->diffToChange = m.diffToChange;
        s->minVolume = m.minVolume;
        s->maxVolume = m.maxVolume;
        s->maxIntensity = 100.0f;
        tracker.settings.push_back(std::move(s));
    }
    tracker.dominantIndex = dominant;
}

TEST(IntensityTrackerTest, DecayChoosesTheDominantMusic) {
    struct Case {
        const char* name;
        std::vector<MusicState> musics;
        int32_t dominantBefore;
        int32_t dominantAfter;
    };
    // A rival must exceed the dominant's intensity plus its diffToChange: 5 + 2 = 7, so 7 fails
    // and 7.5 wins. The margin no longer protects a dominant under its minVolume: at 0.9 against a
    // minimum of 1 it loses to 1.5, although 0.9 + 2 is 2.9.
    const Case cases[] = {
        {"decayed to exactly 0 is still a candidate", {{1.0f, 1.0f, 0, 0, 0}}, -1, 0},
        {"below 0 is clamped and no candidate", {{0.5f, 1.0f, 0, 0, 0}}, -1, -1},
        {"at 0 before the decay is skipped", {{0.0f, 0.0f, 0, 0, 0}}, -1, -1},
        {"equal intensities: the first met", {{4.0f, 0, 0, 0, 0}, {4.0f, 0, 0, 0, 0}}, -1, 0},
        {"7 against 5 + 2 does not take over", {{5.0f, 0, 2.0f, 1.0f, 0}, {7.0f, 0, 0, 0, 0}}, 0, 0},
        {"7.5 against 5 + 2 takes over", {{5.0f, 0, 2.0f, 1.0f, 0}, {7.5f, 0, 0, 0, 0}}, 0, 1},
        {"a dominant below its minimum volume gives way", {{0.9f, 0, 2.0f, 1.0f, 0}, {1.5f, 0, 0, 0, 0}}, 0, 1},
        {"no candidate keeps the dominant", {{0.0f, 0, 2.0f, 1.0f, 0}}, 0, 0},
    };
    for (const Case& c : cases) {
        IntensityTracker tracker;
        fill(tracker, c.musics, c.dominantBefore);
        // With exactly one second the whole decreasePerSecond comes off: 1 - 1 leaves 0, and 0.5 -
        // 1 would be -0.5 and is clamped to 0.
        tracker.decay(1.0f);
        EXPECT_EQ(tracker.dominantIndex, c.dominantAfter) << c.name;
        for (const auto& s : tracker.settings) EXPECT_GE(s->current, 0.0f) << c.name;
    }
}

TEST(IntensityTrackerTest, VolumeRisesBetweenTheTwoIntensities) {
    struct Case {
        float current, minVolume, maxVolume;
        int32_t dominant;
        float volume;
    };
    // The volume is the intensity's place between the two bounds: (3 - 1) / (5 - 1) = 0.5, held
    // between 0 and 1, so 6 gives 1. Equal bounds would divide by zero and give 1 once reached;
    // without a dominant music the volume is 0.
    for (const Case& c :
         {Case{3.0f, 1.0f, 5.0f, 0, 0.5f}, Case{3.0f, 2.0f, 2.0f, 0, 1.0f}, Case{1.0f, 1.0f, 5.0f, 0, 0.0f},
          Case{6.0f, 1.0f, 5.0f, 0, 1.0f}, Case{3.0f, 1.0f, 5.0f, -1, 0.0f}}) {
        IntensityTracker tracker;
        fill(tracker, {{c.current, 0, 0, c.minVolume, c.maxVolume}}, c.dominant);
        EXPECT_FLOAT_EQ(tracker.volume(), c.volume) << c.current << " " << c.minVolume << " " << c.maxVolume;
    }
}

TEST(HeroIntensityTest, EachReactionRaisesTheMusicOfTheMonsterConcerned) {
    HeroWorld world;
    ASSERT_TRUE(world.built());
    Player* hero = world.addHero(HeroTiles::at(5, 5));
    Actor* rat = HeroWorld::addMonster("FixtureRat", HeroTiles::at(6, 5));
    Actor* brute = HeroWorld::addMonster("FixtureBrute", HeroTiles::at(7, 5));
    Player* other = world.addHero(HeroTiles::at(5, 6));
    IntensityTracker& tracker = hero->intensity();
    // Returns -1 when the tracker has no entry for the monster's music, which keeps a missing
    // entry apart from one at intensity 0.
    const auto current = [&](const Entity* monster) {
        const IntensitySettings* s = IntensityTracker::settingsFor(monster, &tracker);
        return s ? s->current : -1.0f;
    };
    // The battle music (factor 1) and the brute's dread (factor 1.5).
    hero->onDamaged(5, rat, false, false, false, false, false, false);
    EXPECT_FLOAT_EQ(current(rat), 2.0f);
    hero->onDamaged(5, rat, true, false, false, false, false, false);
    EXPECT_FLOAT_EQ(current(rat), 2.0f) << "over time adds no pain";
    hero->onMissed(rat, 1);
    hero->onAttackMissed(rat, 1);
    EXPECT_FLOAT_EQ(current(rat), 4.0f);
    hero->onDealtDamage(3, rat, false, false, false, false, false);
    EXPECT_FLOAT_EQ(current(rat), 6.0f);
    // The same kind of reaction is scaled by the music's factor: 2 * 1.5 = 3.
    hero->onEnemySkillUsed(brute, nullptr);
    EXPECT_FLOAT_EQ(current(brute), 3.0f);
    // Entries appear when a music is first raised, so the rat's is at 0 and the brute's at 1; the
    // dominance check below relies on that order.
    ASSERT_EQ(tracker.settings.size(), 2u);
    EXPECT_EQ(tracker.settings[0]->music, rat->getCombatMusic());
    // A hero has no combat music.
    EXPECT_EQ(IntensityTracker::settingsFor(other, &tracker), nullptr);
    // The cap.
    for (int32_t i = 0; i < 10; ++i) hero->onEnemySkillUsed(brute, nullptr);
    // Ten more skills would bring 3 + 10 * 3 = 33, so 30 shows the cap.
    EXPECT_FLOAT_EQ(current(brute), 30.0f);
    // One second's decay: the brute's music leads by more than the margin.
    hero->update(1.0f);
    EXPECT_EQ(tracker.dominant(), tracker.settings[1].get());
    EXPECT_FLOAT_EQ(current(brute), 29.0f);
    // Each music decays at its own rate: the rat's falls by 2 in the second, from 6 to 4, while
    // the brute's falls by 1.
    EXPECT_FLOAT_EQ(current(rat), 4.0f);
}

}  // namespace
