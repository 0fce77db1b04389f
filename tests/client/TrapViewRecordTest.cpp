// The records of a door and a chest with their traps, as the server writes
// them for viewers of no perception, of just enough and of much, read back
// by the client's mirror: the lock, the perception chance, the kind seen
// (the decoy's for weak eyes, none once the trap is spent) and the disarming
// chance.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "client/EntityClient.h"
#include "engine/core/RandomSystem.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/files/FilePaths.h"
#include "engine/net/BitStream.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/RuleFormulas.h"
#include "server/Game.h"
#include "server/ObjectWorld.h"
#include "server/Player.h"
#include "server/Spawner.h"
#include "server/objects/Chest.h"
#include "server/objects/Door.h"
#include "server/objects/Trap.h"
#include "support/TestSupport.h"
#include "worldgen/SpawnSystem.h"
#include "worldgen/World.h"

namespace {

class TrapViewRecordTest : public ::testing::Test {
protected:
    // The fixed seed makes the random draws repeat from run to run. The cell populator is replaced
    // by one that places nothing and reports success, so the test's own objects are not joined by
    // spawned ones.
    TrapViewRecordTest() : world_(1) {
        EXPECT_TRUE(world_.built());
        gRandomSystem->seed(0, 1u);
        gGame->spawner().setCellPopulator([](int32_t, int32_t, int32_t, bool) { return true; });
    }

    static Door* placeDoor(int32_t column) {
        EntityBase* made = gSpawnSystem->createObject("Models/Props/door.mdl", KilnTiles::at(column, 4), 0,
                                                      "DoorFixturePlain", false, false);
        // The cast gives null if no door was made, and the test checks both doors before using
        // them.
        return dynamic_cast<Door*>(made);
    }
    static Chest* placeChest(int32_t column) {
        auto* chest = new Chest(gDatabase->findEntry("ChestBase"), KilnTiles::at(column, 6), 4, 3);
        EXPECT_GE(gGame->addEntity(chest, 0, true), 0);
        return chest;
    }

    // The values are copied out because the mirror they come from ends with the function that
    // reads them.
    struct View {
        bool lockKnown;
        float lockPickChance, perceptionChance;
        int32_t trapKind;
        float disarmChance;
    };
    // What the mirror read of the host's record for a viewer of that
    // perception.
    static View mirrorFor(Entity* host, int32_t perception, int32_t type) {
        // A new viewer is made for each reading and is not added to the world. Its disarming skill
        // of 9 and lock picking of 4 are fixed and come back in the expected chances, so
        // perception is the one stat that varies.
        Player viewer;
        viewer.stats().set(CharacterStat::Perception, perception);
        viewer.stats().set(CharacterStat::DisarmTrap, 9);
        viewer.stats().set(CharacterStat::LockPicking, 4);
        BitStream stream;
        host->writeNetworkState(stream, &viewer);
        // The stream was just written, so reading has to start again from its beginning.
        stream.rewind();
        EntityClient mirror;
        mirror.readUpdate(stream, type);
        // The two checks bound the record from both sides: the mirror may not read past the end,
        // and what is left over must be less than a byte, which is no more than padding.
        EXPECT_FALSE(stream.hasFailed());
        EXPECT_LT(stream.remainingBits(), 8) << "the mirror reads the whole record";
        return {mirror.lockKnown, mirror.lockPickChance, mirror.perceptionChance, mirror.trapKind, mirror.disarmChance};
    }

    ObjectWorld world_;
};

TEST_F(TrapViewRecordTest, DoorsAndChestsShowEachViewerWhatItsEyesMakeOfTheTrap) {
    ASSERT_NE(gDatabase->findEntry("DoorFixturePlain"), nullptr);
    const DatabaseEntry* dartEntry = gDatabase->findEntry("TrapDart");
    ASSERT_NE(dartEntry, nullptr);
    // The mirror reports a trap's kind as the index of its database entry, with -1 for no trap
    // seen.
    const int32_t dart = int32_t(dartEntry->index);
    Door* door = placeDoor(5);
    Door* decoyDoor = placeDoor(8);
    Chest* chest = placeChest(5);
    Chest* decoyChest = placeChest(8);
    ASSERT_TRUE(door && decoyDoor);
    // The first door and chest are locked and the decoy pair is not, so both outcomes of the lock
    // fields are covered.
    door->setRequiresKey("KeyBasic");
    chest->setRequiresKey("KeyBasic");
    door->createTrap();
    door->createDecoyTrap();
    chest->createTrap();
    chest->createDecoyTrap();
    decoyDoor->createDecoyTrap();
    decoyChest->createDecoyTrap();
    ASSERT_TRUE(door->trap() && chest->trap());
    // A decoy must not count as a real trap.
    ASSERT_FALSE(decoyDoor->hasTrap() || decoyChest->hasTrap());

    struct Host {
        const char* what;
        Entity* host;
        const Trap* trap;
        const Trap* decoy;
        int32_t type;
        bool locked;
    };
    const Host hosts[] = {
        {"trapped door", door, door->trap(), door->decoyTrap(), EntityTypeCode::Door, true},
        {"trapped chest", chest, chest->trap(), chest->decoyTrap(), EntityTypeCode::Chest, true},
        {"door with a decoy only", decoyDoor, nullptr, decoyDoor->decoyTrap(), EntityTypeCode::Door, false},
        {"chest with a decoy only", decoyChest, nullptr, decoyChest->decoyTrap(), EntityTypeCode::Chest, false},
    };
    // The fixture's rules name no PerceptionMult: one point sees one level.
    const float multBefore = gGameData->perceptionMult;
    // The multiplier is global, so the old value is put back at the end of the test.
    gGameData->perceptionMult = 1.0f;
    const float mult = gGameData->perceptionMult;
    for (const Host& h : hosts) {
        const Trap* shownTrap = h.trap ? h.trap : h.decoy;
        const int32_t level = shownTrap->trapLevel();
        // Rounding up gives the smallest whole perception that reaches the trap's level. With the
        // multiplier at 1 it equals the level; at 0.4 a level of 3 would need 7.5, hence 8.
        const int32_t enough = int32_t(std::ceil(float(level) / mult));
        struct Viewer {
            const char* what;
            int32_t perception;
            bool seesReal;
        };
        // With a trap level of zero or less, even a viewer without perception sees the truth.
        const Viewer viewers[] = {{"no perception", 0, level <= 0}, {"just enough", enough, true}, {"much", 500, true}};
        // A real trap brings its owner's level. A host with just a decoy has no such trap to ask,
        // so the monster level of the world level it stands on is used.
        const int32_t ownerLevel =
            h.trap ? h.trap->ownerLevel() : gWorld->getLevelMonsterLevel(h.host->position().level);
        for (const Viewer& v : viewers) {
            SCOPED_TRACE(std::string(h.what) + ", " + v.what);
            const View mirror = mirrorFor(h.host, v.perception, h.type);
            EXPECT_EQ(mirror.lockKnown, h.locked);
            // An unlocked host reports a certain success of 1 whatever the viewer's skill.
            EXPECT_FLOAT_EQ(mirror.lockPickChance,
                            h.locked ? gGameData->lockPickChance(h.host->position().level, 4) : 1.0f);
            EXPECT_FLOAT_EQ(mirror.perceptionChance, gGameData->perceptionChance(ownerLevel, v.perception));
            // Sharp eyes see the dart of a real trap and nothing on a host with a decoy alone,
            // while weak eyes see the decoy's dart on either. The trapped hosts therefore give the
            // same kind both ways, and it is the decoy pair that tells the viewers apart.
            const int32_t kind = v.seesReal ? (h.trap ? dart : -1) : dart;
            EXPECT_EQ(mirror.trapKind, kind);
            EXPECT_FLOAT_EQ(mirror.disarmChance, trapDisarmChance(9, ownerLevel));
        }
    }

    // A spent trap shows nothing to anyone.
    Player* victim = world_.addHero(KilnTiles::at(5, 3));
    door->trap()->trigger(0.0f, victim);
    // Eighty ticks of 0.05 make four seconds of game time for the trap to run its course, and the
    // next line confirms that it did.
    for (int32_t tick = 0; tick < 80; ++tick) gGame->update(0.05f);
    ASSERT_TRUE(door->trap()->isUsedUp());
    // The door still has its decoy, yet even the viewer without perception must no longer be shown
    // one.
    for (int32_t perception : {0, 500}) EXPECT_EQ(mirrorFor(door, perception, EntityTypeCode::Door).trapKind, -1);
    gGameData->perceptionMult = multBefore;
}

}  // namespace
