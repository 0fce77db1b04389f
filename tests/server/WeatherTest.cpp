// The server's weather on its fixture world: how far a front reaches and how
// it fades, the caps, the life of a front, the drift at the world's edge,
// lightning, tornadoes and puddles through the seasons, the torches the wind
// puts out, the state message's three numbers and the world save record with
// the records no real save holds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/RandomSystem.h"
#include "engine/data/Database.h"
#include "engine/net/BitStream.h"
#include "server/WeatherWorld.h"
#include "server/objects/Torch.h"
#include "worldgen/Level.h"
#include "worldgen/WeatherSystem.h"

namespace {

// Twenty updates make one second; the tick counts in the tests below are reckoned from this.
constexpr float kTick = 0.05f;
// 24 tiles of 64 units, or 1536, which puts the middle of the level at 768.
constexpr float kLevelWidth = 24 * 64.0f;

// A front at full weather (no fade) at the kiln's middle.
std::unique_ptr<WeatherFront> fullFront(float intensity, Vec2 wind, float inner, float outer,
                                        WorldPosition at = WorldPosition{1, 768.0f, 768.0f, true}) {
    // The fade timers are left alone, and a front that never started to rise counts as fully
    // risen, so fadeFactor() is 1. The 1000 seconds left on the front timer keep it there: with
    // that time gone and no fall running the factor would be 0.
    auto front = std::make_unique<WeatherFront>();
    front->intensity = intensity;
    front->wind = wind;
    front->innerRadius = inner;
    front->outerRadius = outer;
    front->position = at;
    front->frontTime = 1000.0f;
    front->frontTimer.running = true;
    front->frontTimer.length = front->frontTimer.remaining = 1000.0f;
    return front;
}

// The middle of the kiln's sheltered block.
WorldPosition shelteredPoint() {
    // Probes the middles of the kiln's nine blocks, each 8 tiles wide. Column 2 gives (2 * 8 + 4)
    // * 64 = 1280.
    for (int32_t row = 0; row < 3; ++row)
        for (int32_t column = 0; column < 3; ++column) {
            const WorldPosition at{1, (float(column) * 8.0f + 4.0f) * 64.0f, (float(row) * 8.0f + 4.0f) * 64.0f, true};
            if (gWorld->isPositionSheltered(at)) return at;
        }
    // With no shelter found this is still the middle of the south-eastern block, so a caller that
    // depends on shelter has to ask isPositionSheltered again.
    return WorldPosition{1, 20.0f * 64.0f, 20.0f * 64.0f, true};
}

// Each test gets its own world. Members are built before the constructor's body runs, so the reset
// comes after the world is up and every test starts with its front slots empty.
class WeatherTest : public ::testing::Test {
protected:
    WeatherTest() { weather().reset(); }
    static WeatherSystem& weather() { return WeatherWorld::weather(); }
    // For tests that care about intensity alone; the wind is read and dropped.
    static float intensityAt(const WorldPosition& at) {
        float intensity = 0.0f;
        Vec2 wind{0.0f, 0.0f};
        weather().getWeatherAt(at, intensity, wind);
        return intensity;
    }
    WeatherWorld world_;
};

TEST_F(WeatherTest, SettingsComeFromTheWeatherEntryAndStartTheFrontsWithinSeconds) {
    ASSERT_TRUE(world_.built());
    const WeatherSettings& s = weather().settings();
    EXPECT_EQ(s.maxFronts, 3);
    EXPECT_FLOAT_EQ(s.maxTotalIntensity, -1.0f);
    EXPECT_FLOAT_EQ(s.lightningDamageMaxPerLevel, 3.0f);
    // There is one slot for each front allowed, and an empty slot is null. That is why the tests
    // look into a slot before using it.
    EXPECT_EQ(weather().fronts().size(), 3u);
    // FrontChance 1 and a start attempt at most ten seconds in.
    for (int i = 0; i < 220 && weather().getActiveFrontCount() == 0; ++i) gGame->spawner().updateWeather(kTick);
    // The loop stops at the first front, so exactly one is expected. Its 220 ticks are eleven
    // seconds, just past the latest first attempt.
    EXPECT_EQ(weather().getActiveFrontCount(), 1);
    const WeatherFront* front = nullptr;
    for (const auto& slot : weather().fronts())
        if (slot) front = slot.get();
    ASSERT_NE(front, nullptr);
    EXPECT_GE(front->intensity, 0.5f);
    EXPECT_LE(front->intensity, 1.0f);
    // Radii are set in level widths: the inner one is at least 768 units and the outer one at most
    // 4608.
    EXPECT_GE(front->innerRadius, 0.5f * kLevelWidth);
    EXPECT_LE(front->outerRadius, 3.0f * kLevelWidth);
    EXPECT_TRUE(front->position.level == 0 || front->position.level == 1);
    EXPECT_LE(vec2Length(front->wind), 8.0f + 1e-4f);
    // A new front starts at the bottom of its rise, so it can be active and still bring almost no
    // weather.
    EXPECT_NEAR(front->fadeFactor(), 0.0f, 0.01f);
}

TEST_F(WeatherTest, ReachFallsOffBetweenTheRadiiAndTheSumIsCapped) {
    // Intensity 0.8 and wind 4 along x, full within 100, none from 300.
    ASSERT_TRUE(weather().addFront(fullFront(0.8f, Vec2{4.0f, 0.0f}, 100.0f, 300.0f)));
    // Between the radii the weather falls in a straight line, by (outer - distance) / (outer -
    // inner). At 200 that is 100 / 200, so 0.8 becomes 0.4 and wind 4 becomes 2. At 299 it is 1 /
    // 200, which leaves 0.004 and 0.02.
    struct Case {
        float dx;
        float intensity;
        float windX;
    } cases[] = {
        {0.0f, 0.8f, 4.0f},                             // the centre
        {99.0f, 0.8f, 4.0f},                            // inside the inner radius
        {100.0f, 0.8f, 4.0f},                           // at the inner radius: full weather
        {200.0f, 0.4f, 2.0f},                           // halfway between the radii: half
        {299.0f, 0.004f, 0.02f}, {300.0f, 0.0f, 0.0f},  // the outer radius itself: none
    };
    for (const Case& c : cases) {
        // Both results start at -1, so the zeros expected at the outer radius must have been
        // written by the call.
        float intensity = -1.0f;
        Vec2 wind{-1.0f, -1.0f};
        weather().getWeatherAt(WorldPosition{1, 768.0f + c.dx, 768.0f, true}, intensity, wind);
        EXPECT_NEAR(intensity, c.intensity, 1e-4f) << c.dx;
        EXPECT_NEAR(wind.x, c.windX, 1e-4f) << c.dx;
        EXPECT_EQ(wind.y, 0.0f) << c.dx;
    }
    // A second front over the first: MaxTotalIntensity -1 caps the sum at
    // MaxFrontIntensity (1), and the wind at MaxFrontWindSpeed (8).
    ASSERT_TRUE(weather().addFront(fullFront(0.8f, Vec2{6.0f, 0.0f}, 100.0f, 300.0f)));
    // The plain sums would be 0.8 + 0.8 = 1.6 and 4 + 6 = 10, both over their caps.
    float intensity = 0.0f;
    Vec2 wind{0.0f, 0.0f};
    weather().getWeatherAt(WorldPosition{1, 768.0f, 768.0f, true}, intensity, wind);
    EXPECT_FLOAT_EQ(intensity, 1.0f);
    EXPECT_FLOAT_EQ(wind.x, 8.0f);
    // A level far from the kiln gets nothing.
    EXPECT_EQ(intensityAt(WorldPosition{-1, 768.0f, 768.0f, true}), 0.0f);
}

TEST_F(WeatherTest, FadeFactorRisesHoldsAndFalls) {
    // The rise is the share of fadeUpTime already gone, (10 - 7.5) / 10 = 0.25, and the fall is
    // the share of fadeDownTime still left, 3 / 12 = 0.25. A front whose time is up and that has
    // no fall running gives 0 at once.
    struct Case {
        const char* name;
        bool upRunning;
        float upLeft;
        bool frontRunning;
        float frontLeft;
        bool downRunning;
        float downLeft;
        float downTime;
        float f;
    } cases[] = {
        {"rising, a quarter in", true, 7.5f, true, 50.0f, false, 0.0f, 12.0f, 0.25f},
        {"risen", true, 0.0f, true, 50.0f, false, 0.0f, 12.0f, 1.0f},
        {"never started to rise", false, 0.0f, true, 50.0f, false, 0.0f, 12.0f, 1.0f},
        {"falling, a quarter left", true, 0.0f, true, 0.0f, true, 3.0f, 12.0f, 0.25f},
        {"front over, no fall", true, 0.0f, true, 0.0f, false, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        // A new front for each case, so no timer carries over from the one before.
        WeatherFront front;
        front.fadeUpTime = 10.0f;
        front.fadeUpTimer.running = c.upRunning;
        front.fadeUpTimer.remaining = c.upLeft;
        front.frontTimer.running = c.frontRunning;
        front.frontTimer.remaining = c.frontLeft;
        front.fadeDownTimer.running = c.downRunning;
        front.fadeDownTimer.remaining = c.downLeft;
        front.fadeDownTime = c.downTime;
        EXPECT_FLOAT_EQ(front.fadeFactor(), c.f) << c.name;
    }
    // The fade scales the weather: a front a quarter risen gives a quarter.
    auto front = fullFront(0.8f, Vec2{0.0f, 0.0f}, 100.0f, 300.0f);
    // A quarter risen at intensity 0.8 must come out as 0.2 at the centre.
    front->fadeUpTime = 10.0f;
    front->fadeUpTimer.running = true;
    front->fadeUpTimer.remaining = 7.5f;
    ASSERT_TRUE(weather().addFront(std::move(front)));
    EXPECT_NEAR(intensityAt(WorldPosition{1, 768.0f, 768.0f, true}), 0.2f, 1e-5f);
}

TEST_F(WeatherTest, FrontsLiveFadeAndLeaveTheirSlots) {
    // A reference to the live settings, so these changes take effect at once. Drift changes,
    // tornadoes, lightning and puddles are put off or given no chance, which leaves the timers as
    // the one thing that alters a front.
    WeatherSettings& s = weather().settings();
    s.randomChangeTime = 1000.0f;
    s.tornadoTryTime = 1000.0f;
    s.baseRealLightningChance = 0.0f;
    s.basePuddleChance = 0.0f;
    // One front that ends with its time, one that fades down 1 s after it,
    // and one whose rain has gone.
    auto sudden = fullFront(0.5f, Vec2{0.0f, 0.0f}, 100.0f, 200.0f);
    // 0.1 seconds is two ticks, so this front is still there after the first update and gone after
    // the second.
    sudden->frontTimer.remaining = 0.1f;
    auto fading = fullFront(0.5f, Vec2{0.0f, 0.0f}, 100.0f, 200.0f);
    fading->frontTimer.remaining = 0.1f;
    fading->fadeDownTime = 1.0f;
    // Intensity 0 ends a front at the next update, however much time it has left.
    auto dry = fullFront(0.0f, Vec2{0.0f, 0.0f}, 100.0f, 200.0f);
    // New starts are put off too, or a fresh front could take a freed slot and upset the counts.
    weather().settings().maxFrontStartTime = weather().settings().minFrontStartTime = 1000.0f;
    ASSERT_TRUE(weather().addFront(std::move(sudden)));
    ASSERT_TRUE(weather().addFront(std::move(fading)));
    ASSERT_TRUE(weather().addFront(std::move(dry)));
    // All three slots are taken, so a fourth front is refused and not swapped for an old one.
    EXPECT_FALSE(weather().addFront(fullFront(0.5f, Vec2{}, 1.0f, 2.0f)));
    weather().update(kTick);
    EXPECT_EQ(weather().getActiveFrontCount(), 2);  // the dry one
    weather().update(kTick);
    EXPECT_EQ(weather().getActiveFrontCount(), 1);  // the sudden one
    // Slot 0 is empty by now, yet the fading front is still in slot 1: fronts keep their slots
    // when others end.
    ASSERT_TRUE(weather().fronts()[1]);
    EXPECT_TRUE(weather().fronts()[1]->fadeDownTimer.running);
    // The fall has only just begun at this tick, so the factor is still 1. Ten more ticks are half
    // of the one-second fall and give 0.5, and another ten end it and free the slot.
    EXPECT_NEAR(weather().fronts()[1]->fadeFactor(), 1.0f, 1e-5f);
    for (int i = 0; i < 10; ++i) weather().update(kTick);
    ASSERT_TRUE(weather().fronts()[1]);
    EXPECT_NEAR(weather().fronts()[1]->fadeFactor(), 0.5f, 1e-4f);
    for (int i = 0; i < 10; ++i) weather().update(kTick);
    EXPECT_EQ(weather().getActiveFrontCount(), 0);
}

TEST_F(WeatherTest, NoSlotsNoFrontsAndAChangeEveryTickWithoutAChangeTime) {
    weather().setMaxFronts(0);
    // Twenty seconds, twice the longest wait for a first attempt. With no slots the start timer
    // isn't even set going.
    for (int i = 0; i < 400; ++i) weather().update(kTick);
    EXPECT_EQ(weather().getActiveFrontCount(), 0);
    EXPECT_FALSE(weather().frontStartTimer().running);

    weather().setMaxFronts(3);
    weather().settings().randomChangeTime = 0.0f;
    // Equal bounds leave the random change no choice: each takes off 0.01. Five ticks bring 0.5
    // down to 0.45, which shows that a change time of 0 means one change in every tick.
    weather().settings().minIntensityChange = weather().settings().maxIntensityChange = -0.01f;
    ASSERT_TRUE(weather().addFront(fullFront(0.5f, Vec2{}, 100.0f, 200.0f)));
    for (int i = 0; i < 5; ++i) weather().update(kTick);
    ASSERT_TRUE(weather().fronts()[0]);
    EXPECT_NEAR(weather().fronts()[0]->intensity, 0.45f, 1e-5f);
}

TEST_F(WeatherTest, AFrontDriftingOffTheWorldStaysAndTurns) {
    WeatherSettings& s = weather().settings();
    s.randomChangeTime = s.tornadoTryTime = 1000.0f;
    s.baseRealLightningChance = s.basePuddleChance = 0.0f;
    // The kiln has no level east of it.
    auto front = fullFront(0.5f, Vec2{}, 100.0f, 200.0f, WorldPosition{1, kLevelWidth - 1.0f, 700.0f, true});
    // One tick at this speed is 5 units, and the front stands 1 unit from the edge, so the step
    // would leave the world.
    front->velocity = Vec2{100.0f, 0.0f};
    ASSERT_TRUE(weather().addFront(std::move(front)));
    weather().update(kTick);
    const WeatherFront& moved = *weather().fronts()[0];
    EXPECT_EQ(moved.position.level, 1);
    // The step is dropped whole and not cut short at the edge: the position is exactly the old
    // one.
    EXPECT_FLOAT_EQ(moved.position.x, kLevelWidth - 1.0f);
    EXPECT_FLOAT_EQ(moved.position.y, 700.0f);
    // The speed is unchanged while its x part is not, so the front has turned and not slowed.
    EXPECT_NEAR(vec2Length(moved.velocity), 100.0f, 1e-3f);
    EXPECT_NE(moved.velocity.x, 100.0f);
    // Inside the level it simply moves.
    weather().reset();
    auto inside = fullFront(0.5f, Vec2{}, 100.0f, 200.0f);
    inside->velocity = Vec2{0.0f, 20.0f};
    ASSERT_TRUE(weather().addFront(std::move(inside)));
    // A single update of one full second moves it by its velocity, from 768 to 788.
    weather().update(1.0f);
    EXPECT_FLOAT_EQ(weather().fronts()[0]->position.y, 788.0f);
}

// Lightning, tornadoes and puddles with every chance 1, around a hero in the
// kiln, on the last day of winter and the first after it.
TEST_F(WeatherTest, WinterHasNoLightningNorTornadoesAndFreezesThePuddles) {
    // The hero is needed because lightning strikes only with a player near.
    Player* hero = world_.addHero(WorldPosition{1, 200.0f, 200.0f, true});
    ASSERT_NE(hero, nullptr);
    WeatherSettings& s = weather().settings();
    // With every chance at 1 a try that brings nothing was stopped by the season and not by the
    // draw.
    s.baseRealLightningChance = 1.0f;
    s.baseTornadoChance = 1.0f;
    s.basePuddleChance = 1.0f;
    // The counts are those of a single try of each kind. One lightning try leaves two effect
    // records and one tornado try a single monster, while a puddle comes in either season and only
    // its kind differs.
    struct Case {
        int32_t day;
        int32_t effects;
        int32_t monsters;
        const char* puddle;
    } cases[] = {{89, 0, 0, "TrapIce"}, {90, 2, 1, "TrapWater"}};
    for (const Case& c : cases) {
        gGame->dayOfYear = c.day;
        // Cleared for each case, so after the loop the recorder holds just what day 90 made. The
        // check for one tornado message below depends on that.
        world_.recorder().records.clear();
        const WorldPosition at{1, 200.0f, 200.0f, true};
        weather().tryLightning(at, 1.0f, 50.0f);
        weather().tryTornado(at, 1.0f, 50.0f);
        weather().tryPuddle(at, 1.0f, 50.0f);
        EXPECT_EQ(world_.recorder().count("effect"), c.effects) << c.day;
        EXPECT_EQ(world_.recorder().count("monster"), c.monsters) << c.day;
        ASSERT_EQ(world_.recorder().count("object"), 1) << c.day;
        for (const WeatherRecord& r : world_.recorder().records)
            if (r.what == "object") {
                EXPECT_EQ(r.name, c.puddle) << c.day;
            }
    }
    // The tornado warned everyone.
    ASSERT_EQ(world_.recorder().count("message"), 1);
    for (const WeatherRecord& r : world_.recorder().records)
        if (r.what == "message") {
            EXPECT_NE(r.name.find("TornadoWarning"), std::string::npos);
        }
}

TEST_F(WeatherTest, LightningDealsTwoToThreePerMonsterLevelAndSparesTheSheltered) {
    world_.addHero(WorldPosition{1, 200.0f, 200.0f, true});
    gGame->dayOfYear = 120;
    // At monster level 10 the damage runs from 2 * 10 = 20 up to, but not including, 3 * 10 = 30,
    // which is why 29 is the most allowed.
    gWorld->minMonsterLevel = 10;
    weather().settings().baseRealLightningChance = 1.0f;
    int32_t strikes = 0;
    for (int i = 0; i < 200; ++i) {
        // This also throws away whatever the game update at the end of the last round recorded, so
        // only the strikes tried here are counted.
        world_.recorder().records.clear();
        weather().tryLightning(WorldPosition{1, 200.0f, 200.0f, true}, 1.0f, 40.0f);
        for (const WeatherRecord& r : world_.recorder().records) {
            if (r.what != "damage") continue;
            ++strikes;
            EXPECT_GE(r.amount, 20);
            EXPECT_LE(r.amount, 29);
        }
        gGame->update(kTick);
    }
    // Not every try has to hit, but more than half must, or the bounds above would have been
    // checked on too few strikes.
    EXPECT_GT(strikes, 100);
    // The kiln's south-eastern block is sheltered: no strike lands there.
    world_.recorder().records.clear();
    const WorldPosition covered = shelteredPoint();
    ASSERT_TRUE(gWorld->isPositionSheltered(covered));
    // A hero stands under the shelter as well, so the lack of strikes there can't come from the
    // lack of a player.
    world_.addHero(covered);
    for (int i = 0; i < 50; ++i) weather().tryLightning(covered, 1.0f, 0.0f);
    for (const WeatherRecord& r : world_.recorder().records)
        EXPECT_FALSE(r.what == "effect" && gWorld->isPositionSheltered(r.position) &&
                     r.name.find("Dest") != std::string::npos);
}

TEST_F(WeatherTest, NoLightningWithoutAPlayerNear) {
    gGame->dayOfYear = 120;
    weather().settings().baseRealLightningChance = 1.0f;
    // Chance and season both allow a strike here, so the missing player is the one thing that
    // stops it.
    weather().tryLightning(WorldPosition{1, 200.0f, 200.0f, true}, 1.0f, 40.0f);
    EXPECT_EQ(world_.recorder().count("effect"), 0);
    // A hero more than 750 units away.
    world_.addHero(WorldPosition{1, 1400.0f, 1400.0f, true});
    // From (100, 100) to the hero at (1400, 1400) is about 1838 units.
    weather().tryLightning(WorldPosition{1, 100.0f, 100.0f, true}, 1.0f, 0.0f);
    EXPECT_EQ(world_.recorder().count("effect"), 0);
}

TEST_F(WeatherTest, StrongWindPutsOutTheTorchesThatFearIt) {
    WorldPosition spot;
    // The torches need a spot where they can stand, so it is looked for near the wanted tile. The
    // wind is then aimed at the spot found.
    ASSERT_TRUE(gGame->findOpenSpot(WorldPosition{1, 11.5f * 64.0f, 3.5f * 64.0f, true}, spot, 4, nullptr, true, false,
                                    false, 0));
    auto* windy = new Torch(gDatabase->findEntry("ObjectBaseTorch"), spot, 4, 1);     // MaxWind 6
    auto* still = new Torch(gDatabase->findEntry("ObjectEmberBrazier"), spot, 4, 1);  // MaxWind 0
    ASSERT_GE(gGame->addEntity(windy, 0, true), 0);
    ASSERT_GE(gGame->addEntity(still, 0, true), 0);
    // Both are lit by hand, so the test doesn't depend on how a torch starts out.
    windy->setOn(true);
    still->setOn(true);
    // Just under the torch's limit of 6, so it stays lit.
    weather().blowOutTorches(spot, 100.0f, 5.9f);
    EXPECT_TRUE(windy->on());
    // Strong enough now, but centred 300 units away with a reach of 100.
    weather().blowOutTorches(WorldPosition{1, spot.x + 300.0f, spot.y, true}, 100.0f, 6.0f);
    EXPECT_TRUE(windy->on());
    // The limit itself is enough to put the torch out. For the other one a MaxWind of 0 means that
    // no wind does, not that the faintest one would.
    weather().blowOutTorches(spot, 100.0f, 6.0f);
    EXPECT_FALSE(windy->on());
    EXPECT_TRUE(still->on());
}

TEST_F(WeatherTest, StateRecordIsTheWeatherAtThePlayer) {
    ASSERT_TRUE(weather().addFront(fullFront(0.8f, Vec2{0.0f, 3.0f}, 100.0f, 300.0f)));
    ASSERT_TRUE(
        weather().addFront(fullFront(0.6f, Vec2{0.0f, 0.0f}, 100.0f, 300.0f, WorldPosition{0, 0.0f, 0.0f, true})));
    // The hero is 200 units from the first front's centre, halfway between its radii, so he gets
    // half of it: intensity 0.4 and a wind of 1.5 along y.
    Player* hero = world_.addHero(WorldPosition{1, 968.0f, 768.0f, true});
    ASSERT_NE(hero, nullptr);
    hero->storePosition(WorldPosition{1, 968.0f, 768.0f, true});
    BitStream stream;
    weather().writeState(hero, stream);
    // Both states go into one stream and are read back in the same order, three floats each: the
    // intensity, then the wind's x and y.
    weather().writeState(nullptr, stream);
    stream.setCursor(0, 0);
    EXPECT_NEAR(stream.readFloat(), 0.4f, 1e-5f);
    EXPECT_NEAR(stream.readFloat(), 0.0f, 1e-5f);
    EXPECT_NEAR(stream.readFloat(), 1.5f, 1e-5f);
    // Without a player: level 0 at (0, 0).
    EXPECT_NEAR(stream.readFloat(), 0.6f, 1e-5f);
    EXPECT_EQ(stream.readFloat(), 0.0f);
    EXPECT_EQ(stream.readFloat(), 0.0f);
    // Six floats were read in all, and none of them ran past the end of what was written.
    EXPECT_FALSE(stream.hasFailed());
}

// ---- The world save record ----

void writeFront(BitStream& s, int32_t level, float x, float intensity) {
    // Writes one front by hand in the order load() reads it: four timers, six floats that begin
    // with the intensity, the level, x and y, and four more floats. A change to the saved layout
    // has to be made here too. Apart from the intensity and x the values are whole numbers, which
    // the bit-packed test relies on.
    for (int t = 0; t < 4; ++t) {
        CountdownTimer timer;
        // Of the four timers only the second is running, with all of its 30 seconds left.
        timer.running = t == 1;
        timer.min = timer.max = timer.length = timer.remaining = 30.0f;
        timer.write(s);
    }
    for (float v : {intensity, 1.0f, 2.0f, 10.0f, 30.0f, 5.0f}) s.writeFloat(v);
    s.writeInt(32, level);
    s.writeFloat(x);
    s.writeFloat(100.0f);
    for (float v : {200.0f, 600.0f, 3.0f, 4.0f}) s.writeFloat(v);
}

TEST_F(WeatherTest, SavedFrontsComeBackAsTheyWere) {
    // Ten seconds of weather, long enough for the first front to start.
    for (int i = 0; i < 200; ++i) gGame->spawner().updateWeather(kTick);
    ASSERT_GT(weather().getActiveFrontCount(), 0);
    BitStream stream;
    weather().save(stream);
    // Intensity and wind x for three points, in pairs: point 1 uses places 2 and 3. The points lie
    // on levels 0, 1 and 0 at x 300, 600 and 900.
    std::vector<float> before(6);
    for (int i = 0; i < 3; ++i) {
        const WorldPosition at{i % 2, 300.0f * float(i + 1), 500.0f, true};
        Vec2 wind;
        weather().getWeatherAt(at, before[size_t(2 * i)], wind);
        before[size_t(2 * i + 1)] = wind.x;
    }
    const int32_t count = weather().getActiveFrontCount();
    // The slots are emptied first, so the weather measured after the load can come from the record
    // alone.
    weather().reset();
    stream.setCursor(0, 0);
    ASSERT_TRUE(weather().load(stream));
    EXPECT_EQ(weather().getActiveFrontCount(), count);
    for (int i = 0; i < 3; ++i) {
        const WorldPosition at{i % 2, 300.0f * float(i + 1), 500.0f, true};
        float intensity = 0.0f;
        Vec2 wind;
        weather().getWeatherAt(at, intensity, wind);
        // Compared exactly and not within a tolerance: the saved floats have to come back bit for
        // bit.
        EXPECT_EQ(intensity, before[size_t(2 * i)]);
        EXPECT_EQ(wind.x, before[size_t(2 * i + 1)]);
    }
    // The tornado timer is not saved: it starts again at the next tick.
    for (const auto& slot : weather().fronts())
        if (slot) {
            EXPECT_FALSE(slot->tornadoTimer.running);
        }
}

// Whole numbers take 17 bits in a bit-packed stream: a record of them is
// shorter than one of 32-bit floats and must still read.
TEST_F(WeatherTest, ABitPackedRecordOfWholeNumbersReadsBack) {
    BitStream stream;
    stream.setBitPacked(true);
    stream.writeInt(32, 2);
    for (int i = 0; i < 2; ++i) writeFront(stream, 1, 100.0f * float(i + 1), 1.0f);
    stream.rewind();
    ASSERT_TRUE(weather().load(stream));
    EXPECT_EQ(weather().getActiveFrontCount(), 2);
    // Saving what was loaded must give the same bytes again, so load() changes none of the values
    // and save() writes them in the order it read them.
    BitStream again;
    again.setBitPacked(true);
    weather().save(again);
    EXPECT_EQ(again.bytes(), stream.bytes());
}

TEST_F(WeatherTest, ARecordOfMoreFrontsThanSlotsKeepsAsManyAsThereAreSlots) {
    BitStream stream;
    stream.writeInt(32, 5);
    for (int i = 0; i < 5; ++i) writeFront(stream, 1, 100.0f * float(i + 1), 0.5f);
    // This number can only be read back if the two surplus fronts are read through and dropped.
    // Stopping after the third would leave the stream in the middle of the record.
    stream.writeInt(32, 77);  // what follows the record
    stream.setCursor(0, 0);
    ASSERT_TRUE(weather().load(stream));
    EXPECT_EQ(stream.readInt(32), 77);
    EXPECT_EQ(weather().getActiveFrontCount(), 3);
    // The first three records are the ones kept, in their order: the third was written at x 300.
    EXPECT_FLOAT_EQ(weather().fronts()[2]->position.x, 300.0f);
    // Every slot holds a front; when one ends a new one can start.
    weather().reset();
    stream.setCursor(0, 0);
    ASSERT_TRUE(weather().load(stream));
    weather().settings().frontChance = 1.0f;
    // Equal bounds and a chance of 1 leave nothing about the new start to the draw.
    weather().settings().minFrontIntensity = weather().settings().maxFrontIntensity = 0.5f;
    // The fronts are handed out as const, so the cast is needed to dry one out. The next update
    // then frees its slot.
    const_cast<WeatherFront&>(*weather().fronts()[0]).intensity = 0.0f;
    weather().update(kTick);
    EXPECT_EQ(weather().getActiveFrontCount(), 2);
    weather().tryStartFront(WorldPosition{1, 10.0f, 10.0f, true});
    EXPECT_EQ(weather().getActiveFrontCount(), 3);
}

TEST_F(WeatherTest, RecordsNoRealSaveHoldsFailAndLeaveTheWeatherReset) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The count is what the record claims and fronts is how many are really written after it, so
    // the two can be made to disagree.
    struct Case {
        const char* name;
        int32_t count;
        int32_t fronts;
        float x;
        float intensity;
    } cases[] = {
        {"negative count", -1, 0, 100.0f, 0.5f},
        {"count beyond the stream", 1000000, 1, 100.0f, 0.5f},
        {"count one beyond the fronts", 2, 1, 100.0f, 0.5f},
        {"position not a number", 1, 1, nan, 0.5f},
        {"infinite intensity", 1, 1, 100.0f, inf},
    };
    for (const Case& c : cases) {
        weather().reset();
        ASSERT_TRUE(weather().addFront(fullFront(0.5f, Vec2{}, 100.0f, 200.0f)));
        weather().reset();
        BitStream stream;
        stream.writeInt(32, c.count);
        for (int i = 0; i < c.fronts; ++i) writeFront(stream, 1, c.x, c.intensity);
        stream.setCursor(0, 0);
        EXPECT_FALSE(weather().load(stream)) << c.name;
        // The stream is marked as failed as well, so code that goes on reading from it can tell.
        EXPECT_TRUE(stream.hasFailed()) << c.name;
        EXPECT_EQ(weather().getActiveFrontCount(), 0) << c.name;
        // A front read before the fault was found must not stay behind, so every slot has to be
        // empty and not just the count at zero.
        for (const auto& slot : weather().fronts()) EXPECT_FALSE(slot) << c.name;
    }
    // A level outside the world: the front reaches no level.
    weather().reset();
    BitStream stream;
    // Both levels, one too high and one negative, are no reason to refuse the record. They are
    // turned into level -1, and the fronts keep their slots without touching the weather anywhere
    // in the kiln.
    stream.writeInt(32, 2);
    writeFront(stream, 999, 100.0f, 0.5f);
    writeFront(stream, -7, 100.0f, 0.5f);
    stream.setCursor(0, 0);
    ASSERT_TRUE(weather().load(stream));
    EXPECT_EQ(weather().fronts()[0]->position.level, -1);
    EXPECT_EQ(weather().fronts()[1]->position.level, -1);
    EXPECT_EQ(intensityAt(WorldPosition{1, 100.0f, 100.0f, true}), 0.0f);
}

// ---- The scenario: ten minutes of weather around a hero in the kiln ----

std::string fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A line longer than 255 characters is cut off there. The attribute on the declaration lets the
// compiler check the arguments against the format.
std::string fmt(const char* format, ...) {
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    return line;
}

std::string weatherLine(const char* name, const WorldPosition& at) {
    float intensity = 0.0f;
    Vec2 wind{0.0f, 0.0f};
    WeatherWorld::weather().getWeatherAt(at, intensity, wind);
    return fmt(" %s %.3f (%.3f %.3f)", name, intensity, wind.x, wind.y);
}

// One line a second (the slots, then the weather at the hero, under the
// shelter and far away) and one per thing the weather made.
std::string runScenario(WeatherWorld& world, int32_t day) {
    // Tile (8.5, 12.5), or 544 and 800 units.
    const WorldPosition standing{1, 8.5f * 64.0f, 12.5f * 64.0f, true};
    const WorldPosition covered = shelteredPoint();
    const WorldPosition far{0, 100.0f, 100.0f, true};
    Player* hero = world.addHero(standing);
    EXPECT_NE(hero, nullptr);
    gGame->dayOfYear = day;
    std::string log;
    constexpr int kTicksPerSecond = 20;
    // 600 seconds of 20 ticks, 12000 updates in all.
    for (int tick = 1; tick <= 600 * kTicksPerSecond; ++tick) {
        // Emptied before each update, so the records read below belong to this tick and none is
        // logged twice.
        world.recorder().records.clear();
        gGame->dayOfYear = day;  // the clock may not move the season
        gGame->update(kTick);
        // What happened in a tick is logged under the tick's number and ahead of the summary line
        // of its second. Both orders are part of the golden text, so a change here changes every
        // stored log.
        for (const WeatherRecord& r : world.recorder().records) {
            const int32_t number = r.number;
            if (r.what == "damage")
                log += fmt("%d lightning damage %d at %d %.1f %.1f\n", tick, r.amount, r.position.level, r.position.x,
                           r.position.y);
            else if (r.what == "effect")
                log += fmt("%d lightning %s at %d %.1f %.1f entity %d\n", tick, r.name.c_str(), r.position.level,
                           r.position.x, r.position.y, number);
            else if (r.what == "monster")
                log += fmt("%d tornado at %d %.1f %.1f actor %d\n", tick, r.position.level, r.position.x, r.position.y,
                           number);
            else if (r.what == "object")
                log += fmt("%d puddle %s at %d %.1f %.1f entity %d\n", tick, r.name.c_str(), r.position.level,
                           r.position.x, r.position.y, number);
            else
                log += fmt("%d message %s\n", tick, r.name.c_str());
        }
        // The summary comes on ticks 20, 40 and so on, which are seconds 1, 2 and up.
        if (tick % kTicksPerSecond) continue;
        log += fmt("%ds", tick / kTicksPerSecond);
        for (const auto& slot : WeatherWorld::weather().fronts()) {
            // An empty slot still gets its mark, so a front keeps its column in the log for as
            // long as it lives.
            if (!slot)
                log += " [-]";
            else
                log += fmt(" [%d %.1f %.1f %.3f %.3f]", slot->position.level, slot->position.x, slot->position.y,
                           slot->intensity, slot->fadeFactor());
        }
        // The hero's position is asked for afresh each second, because he may not be where he was
        // first put.
        log += weatherLine("hero", hero->position()) + weatherLine("shelter", covered) + weatherLine("far", far) + "\n";
    }
    return log;
}

TEST(WeatherScenario, TenMinutesOfASummerDayInTheKiln) {
    WeatherWorld world(1);
    ASSERT_TRUE(world.built());
    const std::string log = runScenario(world, 120);
    // These counts show that the ten minutes held strikes and a tornado, whatever the stored log
    // says. The golden comparison then pins every number and the order of the lines.
    EXPECT_GT(countOccurrences(log, "lightning damage"), 0);
    EXPECT_GT(countOccurrences(log, "tornado at"), 0);
    EXPECT_EQ(countOccurrences(log, "TrapIce"), 0);
    expectMatchesGolden("server/weather/weather_day120.log", log);
}

TEST(WeatherScenario, TenMinutesOfAWinterDayInTheKiln) {
    WeatherWorld world(1);
    ASSERT_TRUE(world.built());
    // Day 60 lies before day 89, the last one of winter, so the puddles are ice and there is
    // neither lightning nor a tornado. The count for "lightning" covers the damage lines and the
    // effect lines, as both contain the word.
    const std::string log = runScenario(world, 60);
    EXPECT_EQ(countOccurrences(log, "lightning"), 0);
    EXPECT_EQ(countOccurrences(log, "tornado"), 0);
    EXPECT_EQ(countOccurrences(log, "TrapWater"), 0);
    EXPECT_GT(countOccurrences(log, "TrapIce"), 0);
    expectMatchesGolden("server/weather/weather_day60.log", log);
}

}  // namespace
