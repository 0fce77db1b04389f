// A chest's record as the server writes it for one viewer and the client's
// mirror reads it: whether it opens, its name, the lock and the trap view.
#include <gtest/gtest.h>

#include <string>

#include "client/EntityClient.h"
#include "engine/data/Database.h"
#include "engine/net/BitStream.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/RuleFormulas.h"
#include "server/Player.h"
#include "server/Sentient.h"
#include "server/objects/Chest.h"
#include "support/TestSupport.h"

namespace {

// The test writes a chest into a BitStream for one viewer, rewinds it and lets a fresh
// EntityClient read the same bits, then compares the mirror with the case's inputs and with the
// rule formulas. The fixture starts the database, names and game data first, because both the
// chest's entry and the expected chances come from them.
class ChestRecordTest : public ::testing::Test {
protected:
    static SystemsSetup setup() {
        SystemsSetup s = databaseSetup(fixturePath("server/objects"), {"names", "gameData"});
        s.prefix = "thornvale-chestrecord-";
        return s;
    }
    ChestRecordTest() : env_(setup()) {}
    SystemsEnvironment env_;
};

TEST_F(ChestRecordTest, TheMirrorReadsWhatTheServerWroteForItsViewer) {
    struct Case {
        const char* what;
        const char* key;
        const char* name;
        int32_t lockPicking, disarm;
        bool opened, viewer;
    };
    const Case cases[] = {
        {"a plain closed chest", "", "", 0, 0, false, true},
        {"a locked named chest", "KeyBasic", "$$DeadBodyName~<Ada>~$$", 12, 0, false, true},
        {"a locked chest nobody views", "KeyBasic", "", 12, 0, false, false},
        {"an opened chest with a disarming viewer", "", "Hoard", 0, 7, true, true},
    };
    // Chest, viewer, stream and mirror are made anew for each case, so an opened chest or a skill
    // cannot carry over into the next one.
    for (const Case& c : cases) {
        Chest chest(gDatabase->findEntry("ChestBase"), WorldPosition{2, 10.0f, 10.0f, true}, 0, 3);
        ASSERT_TRUE(chest.usableObject());
        chest.setRequiresKey(c.key);
        chest.setDisplayName(c.name);
        if (c.opened) chest.open(nullptr);
        Player viewer;
        viewer.stats().set(CharacterStat::LockPicking, c.lockPicking);
        viewer.stats().set(CharacterStat::DisarmTrap, c.disarm);
        BitStream stream;
        chest.writeNetworkState(stream, c.viewer ? &viewer : nullptr);
        stream.rewind();

        EntityClient mirror;
        mirror.readUpdate(stream, EntityTypeCode::Chest);
        ASSERT_FALSE(stream.hasFailed()) << c.what;
        // Up to 7 unread bits may be the padding of the last byte; 8 or more would mean that the
        // mirror stopped short of the record's end.
        EXPECT_LT(stream.remainingBits(), 8) << c.what << ": the mirror reads the whole record";
        EXPECT_EQ(mirror.usable, !c.opened) << c.what;
        EXPECT_EQ(mirror.displayName, c.name) << c.what;
        const bool locked = std::string(c.key) != "";
        EXPECT_EQ(mirror.lockKnown, locked) << c.what;
        // A lock with a viewer gives the formula's chance for skill 12, a lock with no viewer
        // gives 0, and a chest without a lock gives 1.
        const float pick = locked && c.viewer ? gGameData->lockPickChance(2, c.lockPicking) : locked ? 0.0f : 1.0f;
        EXPECT_FLOAT_EQ(mirror.lockPickChance, pick) << c.what;
        EXPECT_FLOAT_EQ(mirror.perceptionChance, 1.0f) << c.what;  // no trap: nothing to perceive
        EXPECT_EQ(mirror.trapKind, -1) << c.what;
        // The disarm chance follows the viewer's skill even without a trap: skill 7 expects the
        // formula's value, skill 0 a plain 0.
        EXPECT_FLOAT_EQ(mirror.disarmChance, c.disarm ? trapDisarmChance(c.disarm, 1) : 0.0f) << c.what;
    }
}

}  // namespace
