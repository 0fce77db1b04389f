// Torches on the world-object fixture: the weather's verdict, fire and cold,
// the light a local game flickers and a served one holds, breaking into a
// chest, and the saved record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/RandomSystem.h"
#include "engine/data/Database.h"
#include "engine/net/BitStream.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "server/CapturingServer.h"
#include "server/Game.h"
#include "server/ObjectWorld.h"
#include "server/objects/Chest.h"
#include "server/objects/Torch.h"
#include "worldgen/World.h"

namespace {

constexpr float kTick = 0.05f;

// A host that serves clients on other machines.
class RemoteServer : public CapturingServer {
public:
    // The torch reads this answer through gServerSystem when it updates its light: true makes the
    // light hold still instead of flickering.
    bool servesRemoteClients() const override { return true; }
};

class TorchTest : public ::testing::Test {
protected:
    // The body already works through gGame, so it relies on world_ having been built in the
    // initializer list. The same spot_ then serves all the torches a test places.
    TorchTest() : world_(1) {
        // Nothing fills the kiln's cells around the hero: only what a test
        // makes stands there.
        gGame->spawner().setCellPopulator([](int32_t, int32_t, int32_t, bool) { return true; });
        // The kiln's empty southern block.
        EXPECT_TRUE(gGame->findOpenSpot(KilnTiles::at(11, 3), spot_, 4, nullptr, true, false, false, 0));
    }

    // A torch of the entry, lit, in the game.
    Torch* place(const char* entry) {
        // The game holds the torch from here on and no test deletes it. The returned pointer is
        // good only until the game removes the entity, which can happen in a tick.
        auto* torch = new Torch(gDatabase->findEntry(entry), spot_, 4, 1);
        EXPECT_GE(gGame->addEntity(torch, 0, true), 0) << entry;
        return torch;
    }

    static int32_t countType(int32_t type) {
        int32_t count = 0;
        // Slots can be empty, so the pointer is checked before the type is asked. The comparison
        // adds 1 or 0 to the count.
        for (const EntitySlot& slot : gGame->entityTable())
            count += slot.entity && slot.entity->getEntityType() == type;
        return count;
    }

    ObjectWorld world_;
    WorldPosition spot_;
};

TEST(TorchWeather, RainCountsHalfEarlyInTheYearAndWindIsAskedAfterRain) {
    struct Case {
        float maxRain, maxWind, rain;
        Vec2 wind;
        int32_t day;
        bool out;
    };
    // A limit of 0 switches that half of the check off, however strong the weather. In the last
    // wind case that counts, 3.6 and 4.7 give a length of about 5.92, just short of 6, so the
    // torch stays lit.
    const Case cases[] = {
        {0.5f, 6.0f, 0.8f, {0.0f, 0.0f}, 89, false},  // counts 0.4 before day 90
        {0.5f, 6.0f, 0.8f, {0.0f, 0.0f}, 90, true},
        {0.5f, 6.0f, 0.5f, {0.0f, 0.0f}, 200, true},  // at the limit is enough
        {0.5f, 6.0f, 0.49f, {0.0f, 0.0f}, 200, false},
        {0.0f, 6.0f, 9.0f, {0.0f, 0.0f}, 200, false},  // rain-proof
        {0.5f, 6.0f, 0.0f, {3.6f, 4.8f}, 10, true},    // wind of length 6
        {0.5f, 6.0f, 0.0f, {3.6f, 4.7f}, 10, false},
        {0.5f, 0.0f, 0.0f, {60.0f, 0.0f}, 10, false},  // wind-proof
    };
    for (const Case& c : cases)
        EXPECT_EQ(Torch::weatherPutsOut(c.maxRain, c.maxWind, c.rain, c.wind, c.day), c.out)
            << c.rain << " rain against " << c.maxRain << " on day " << c.day << ", wind " << c.wind.x << ","
            << c.wind.y;
}

TEST_F(TorchTest, ClearSkyKeepsItLitAndTheLightFlickersAroundItsFalloff) {
    Torch* torch = place("ObjectFixtureLamp");
    const float falloff = gDatabase->findEntry("ObjectFixtureLamp")->getFloat("LightFalloff");
    // With a falloff of 0 the band checked below would shrink to nothing and no flicker could
    // show.
    ASSERT_GT(falloff, 0.0f);
    std::vector<float> seen;
    // A hundred ticks of 0.05 make five seconds, long enough for the weather to be asked several
    // times under a clear sky.
    for (int32_t tick = 0; tick < 100; ++tick) {
        gGame->update(kTick);
        ASSERT_TRUE(torch->on()) << "tick " << tick;
        seen.push_back(torch->lightFalloff());
        // The flicker may move the falloff by 15 percent either way: an entry value of 100 gives
        // 85 to 115. The small extra term only absorbs float rounding.
        EXPECT_LE(torch->lightFalloff(), falloff * 1.15f + 1e-3f);
        EXPECT_GE(torch->lightFalloff(), falloff * 0.85f - 1e-3f);
        EXPECT_LE(vec2Length(torch->lightOffset()), 3.0f + 1e-4f);
    }
    // The weather was asked once a second; the flicker changed the light.
    EXPECT_TRUE(torch->weatherTimer().running);
    EXPECT_NE(seen.front(), seen.back());
    EXPECT_EQ(torch->animationName(), "idle");
}

TEST_F(TorchTest, ServedToRemoteClientsTheLightHoldsItsFalloffAndOffset) {
    RemoteServer remote;
    // The global must point back at the fixture's server before remote goes out of scope. The loop
    // therefore uses EXPECT, which goes on after a failure, since an ASSERT would return past the
    // line that restores it.
    gServerSystem = &remote;
    Torch* torch = place("ObjectFixtureLamp");
    const float falloff = gDatabase->findEntry("ObjectFixtureLamp")->getFloat("LightFalloff");
    const Vec2 offset = torch->lightOffset();
    for (int32_t tick = 0; tick < 20; ++tick) {
        // The light is updated directly, without a game tick, so neither the weather nor anything
        // else in the world can have a part in the result.
        torch->updateLight();
        EXPECT_EQ(torch->lightFalloff(), falloff);
        EXPECT_EQ(torch->lightOffset().x, offset.x);
        EXPECT_EQ(torch->lightOffset().y, offset.y);
    }
    gServerSystem = &world_.server();
}

TEST_F(TorchTest, FireRelightsATorchPutOutByWindAndColdPutsItOutButHealingDoesNot) {
    Torch* torch = place("ObjectFixtureLamp");
    torch->setOn(false);  // as the wind leaves it
    // Setting the flag is followed by a light update here, and a torch that is off then has a
    // falloff of 0.
    torch->updateLight();
    EXPECT_EQ(torch->lightFalloff(), 0.0f);
    struct Step {
        int32_t amount, type;
        bool on;
    };
    // The steps run on one torch, so each starts from the state the last one left. It stays off,
    // is lit by fire, keeps burning through physical damage and healing cold, goes out at 5 cold
    // and is lit again by fire of amount 0. An amount of zero thus still counts as fire, while a
    // negative one does not.
    const Step steps[] = {
        {-5, DamageType::Fire, false},  // healing fire is no fire
        {5, DamageType::Fire, true},   {5, DamageType::Physical, true}, {-5, DamageType::Cold, true},
        {5, DamageType::Cold, false},  {0, DamageType::Fire, true},
    };
    for (const Step& s : steps) {
        torch->onDamageTyped(nullptr, s.amount, s.type);
        EXPECT_EQ(torch->on(), s.on) << s.amount << " of type " << s.type;
        // No tick runs between the damage and this check, so onDamageTyped itself has to bring the
        // light in line with the flag.
        EXPECT_EQ(torch->lightFalloff() > 0.0f, s.on);
    }
}

TEST_F(TorchTest, UseSwitchesItAndTheOffClipPlays) {
    Torch* torch = place("ObjectWallTorch");
    torch->use(nullptr);
    // The clip and the light are read after a tick, so that the torch has had an update since the
    // switch.
    gGame->update(kTick);
    EXPECT_FALSE(torch->on());
    EXPECT_EQ(torch->lightFalloff(), 0.0f);
    EXPECT_EQ(torch->animationName(), "off");
    torch->use(nullptr);
    gGame->update(kTick);
    EXPECT_TRUE(torch->on());
    EXPECT_EQ(torch->animationName(), "idle");
}

TEST_F(TorchTest, OnlyABreakableTorchBreaksAndTheBrazierSpillsItsHoard) {
    // Chests are compared with this starting count, since the level brings its own.
    const int32_t chestsBefore = countType(EntityTypeCode::Chest);  // the level's reward chest
    Torch* torch = place("ObjectFixtureLamp");
    torch->takeDamage(1000, nullptr, false, false, false, false, false, false);
    // Damage far beyond its health leaves the lamp at 1, and no chest appears.
    EXPECT_EQ(torch->health(), 1);
    EXPECT_EQ(countType(EntityTypeCode::Chest), chestsBefore);

    Torch* brazier = place("ObjectEmberBrazier");
    const int32_t groundBefore = countType(EntityTypeCode::ItemGround);
    brazier->takeDamage(1000, nullptr, false, false, false, false, false, false);
    ASSERT_EQ(countType(EntityTypeCode::Chest), chestsBefore + 1);
    Chest* hoard = nullptr;
    // The cast gives null for an empty slot as well as for other entities, so no separate check is
    // needed. The name tells the hoard from the level's own chest.
    for (const EntitySlot& slot : gGame->entityTable())
        if (auto* chest = dynamic_cast<Chest*>(slot.entity); chest && chest->entryName() == "ChestBrazierHoard")
            hoard = chest;
    ASSERT_NE(hoard, nullptr);
    EXPECT_EQ(hoard->entryName(), "ChestBrazierHoard");
    EXPECT_TRUE(hoard->broken());
    EXPECT_FALSE(hoard->closed());
    EXPECT_EQ(hoard->position().level, brazier->position().level);
    // The hoard arrives already broken and open, and its contents lie on the ground as items of
    // their own.
    EXPECT_GT(countType(EntityTypeCode::ItemGround), groundBefore);
    // The brazier goes at the next tick.
    const int32_t number = brazier->entityNumber();
    gGame->update(kTick);
    EXPECT_EQ(gGame->getEntity(number), nullptr);
}

TEST_F(TorchTest, TheSavedFlagComesBackAndABrokenRecordChangesNothing) {
    for (bool lit : {true, false}) {
        Torch torch(gDatabase->findEntry("ObjectFixtureLamp"), spot_, 0, 1);
        torch.setOn(lit);
        BitStream stream;
        torch.save(stream);
        stream.rewind();
        Torch copy(gDatabase->findEntry("ObjectFixtureLamp"), spot_, 0, 1);
        // The copy starts with the opposite flag, so it can only match if load really sets it.
        copy.setOn(!lit);
        ASSERT_TRUE(copy.load(103, stream));
        EXPECT_EQ(copy.on(), lit);
        EXPECT_EQ(copy.lightFalloff() > 0.0f, lit);
    }
    Torch torch(gDatabase->findEntry("ObjectFixtureLamp"), spot_, 0, 1);
    BitStream empty;
    // Reading from an empty stream fails, and the torch keeps the lit state it was constructed
    // with.
    EXPECT_FALSE(torch.load(103, empty));
    EXPECT_TRUE(torch.on());
}

}  // namespace
