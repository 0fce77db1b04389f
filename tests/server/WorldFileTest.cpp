// The world file on the fixture's world: a saved world comes back with its
// seed, levels, clock, flags, records and entities, and saves the same bytes
// again; only a world with the host's own hero is written; an old file reads
// with the defaults of the fields it lacks; a newer one ends the program; a
// broken or hostile one stops cleanly and is kept.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/StringUtils.h"
#include "engine/files/FileSystem.h"
#include "engine/net/BitStream.h"
#include "gamedata/GameData.h"
#include "server/Actor.h"
#include "server/CapturingServer.h"
#include "server/Diplomacy.h"
#include "server/Game.h"
#include "server/LevelIndex.h"
#include "server/Player.h"
#include "server/PlayerRoster.h"
#include "server/ServerSystem.h"
#include "server/Spawner.h"
#include "server/Town.h"
#include "server/WorldSetup.h"
#include "support/PrintCapture.h"
#include "support/TestSupport.h"
#include "worldgen/World.h"
#include "worldgen/WorldModifier.h"

namespace {

std::string positionText(const WorldPosition& p) { return formatString("%d %.2f %.2f", p.level, p.x, p.y); }

// What a continued world must bring back, field by field and entity by
// entity (the entities saved with it, in slot order).
std::string dumpWorld() {
    std::string text =
        formatString("world %s seed %d difficulty %d offset %d levels %d\n", gWorld->name.c_str(), gWorld->seed,
                     gWorld->difficulty, gWorld->startLevelOffset, gWorld->getLevelCount());
    const GameClock& clock = gGame->clock();
    text += formatString("clock %d %d %d %.3f time %.4f day %d left %d ended %d won %d lost %d saved %d\n", clock.days,
                         clock.hours, clock.minutes, clock.seconds, gGame->timeOfDay(), gGame->dayOfYear,
                         gGame->roster().hasPlayerLeftTown(), gGame->diplomacy().isWorldEnded(),
                         gGame->diplomacy().isWorldWon(), gGame->diplomacy().isWorldLost(),
                         gGame->diplomacy().isTownSavedDone());
    for (auto& record : gGame->levels().levelRecords())
        text += formatString("record %d %zu\n", record->populatedCount(), record->respawnQueue().size());
    for (const auto& modifier : gGame->spawner().worldModifiers()) text += "modifier " + modifier->entryName() + "\n";
    WorldRecords& records = gGame->diplomacy().records();
    for (const std::string& name : records.worldStrings) text += "unlock " + name + "\n";
    for (const auto& flag : records.savedFlags) text += formatString("flag %u %d\n", flag.value, flag.flag);
    text +=
        formatString("records %d %s %d %s %d %d %d %d\n", records.worldRecordA.value, records.worldRecordA.text.c_str(),
                     records.worldRecordB.value, records.worldRecordB.text.c_str(), records.worldValues[0],
                     records.worldValues[1], records.worldValues[2], records.worldValues[3]);
    for (const EntitySlot& slot : gGame->entityTable()) {
        const Entity* entity = slot.entity;
        if (!entity || !entity->isSavedWithWorld() || !entity->hasModel()) continue;
        // A creature keeps its health; an object is made anew from its entry.
        const int32_t health = dynamic_cast<const Actor*>(entity) ? entity->health() : 0;
        text += formatString("entity %s at %s facing %d health %d\n", entity->entryName().c_str(),
                             positionText(entity->position()).c_str(), entity->facing(), health);
    }
    const auto& npcs = gGame->town().townNpcs();
    for (size_t i = 0; i < npcs.size(); ++i)
        text += formatString("npc %zu %s\n", i, npcs[i] && npcs[i]->hasModel() ? npcs[i]->name().c_str() : "-");
    return text;
}

std::vector<uint8_t> worldBytes() {
    BitStream stream;
    gGame->writeWorld(stream);
    return stream.bytes();
}

// Reads the bytes into a cleared Game; why names a refusal.
bool readBytes(const std::vector<uint8_t>& bytes, std::string& why) {
    gGame->clear();
    BitStream stream;
    stream.appendBytes(bytes.data(), bytes.size());
    stream.rewind();
    return gGame->readWorld(stream, "chars/test.wld", why);
}

std::vector<uint8_t> savedFile(const std::string& path) {
    BitStream stream;
    if (!gFileSystem->loadIntoBitStream(path, stream)) return {};
    return stream.bytes();
}

class WorldFile : public ::testing::Test {
protected:
    WorldFile() : env_(smallGameSetup()) { gServerSystem = &server_; }
    ~WorldFile() override {
        gGame->clear();
        gServerSystem = nullptr;
    }

    // A new world with the host's hero in town, run for a while.
    Player* startWorldWithHero() {
        gGame->startGame(false, 1, 1, 0, 0, "World", "hero", 1);
        auto* hero = new Player();
        hero->setPosition(gWorld->getLevelStartPosition(0));
        EXPECT_GE(gGame->addEntity(hero, 0, false), 0);
        server_.localPlayer = hero->entityNumber();
        for (int32_t tick = 0; tick < 200; ++tick) gGame->update(0.05f);
        return hero;
    }

    CapturingServer server_;
    SystemsEnvironment env_;
};

TEST_F(WorldFile, ASavedWorldComesBackWholeAndSavesTheSameBytesAgain) {
    startWorldWithHero();
    // The world's own state moves away from a new world's.
    gGame->clock().days = 3;
    gGame->dayOfYear = 77;
    gGame->roster().markPlayerLeftTown();
    gGame->diplomacy().restoreWorldEnd(false, true, false, false);
    WorldRecords& records = gGame->diplomacy().records();
    records.worldStrings = {"UnlockA", "UnlockB"};
    records.savedFlags = {{7u, true}, {9u, false}};
    records.worldRecordA = {120, "The Lost Cow"};
    records.worldValues = {2, 1, 0, 4};
    // The fixture has no models, so none of its entities is saved with the
    // world (the driver's test on the sample content keeps them); its town
    // slots come back empty, as many as there were.
    const std::string before = dumpWorld();
    const std::vector<uint8_t> first = worldBytes();
    EXPECT_EQ(worldBytes(), first) << "saving twice without a change writes the same";
    ASSERT_TRUE(gGame->saveWorld("hero"));
    EXPECT_EQ(savedFile("chars/hero.wld"), first);

    gGame->clear();
    server_.broadcast.clear();
    // Continue: the world of the file, and its adventure announced.
    gGame->startGame(true, 0, 0, 0, 0, "", "hero", 0);
    EXPECT_FALSE(gGame->keepsWorldFile());
    EXPECT_EQ(dumpWorld(), before);
    EXPECT_EQ(server_.broadcast, std::vector<std::string>{"msg 7 \"$$AdventureStarted~<The Fallow Vale@@>~$$\" 1"});
    // Once made again, the world's bytes hold still from load to load.
    const std::vector<uint8_t> second = worldBytes();
    std::string why;
    ASSERT_TRUE(readBytes(second, why)) << why;
    EXPECT_EQ(worldBytes(), second);
}

TEST_F(WorldFile, OnlyAWorldWithTheHostsOwnHeroIsWritten) {
    Player* hero = startWorldWithHero();
    for (int32_t local : {-1, 0}) {
        server_.localPlayer = local == 0 ? gGame->town().getMainGate()->entityNumber() : local;
        EXPECT_FALSE(gGame->saveWorld("hero"));
    }
    EXPECT_FALSE(gFileSystem->fileExists(WritableUser, "chars/hero.wld"));
    server_.localPlayer = hero->entityNumber();
    EXPECT_FALSE(gGame->saveWorld("")) << "a nameless world has no file";
    // Characters a file name may not hold are left out of it.
    EXPECT_TRUE(gGame->saveWorld("he/ro."));
    EXPECT_TRUE(gFileSystem->fileExists(WritableUser, "chars/hero.wld"));
}

// A file of version 61 written field by field: no monster level offset,
// expansion flag, size name, record count, day of the year, win or loss,
// relationships, saved flags or world records.
std::vector<uint8_t> version61File(int32_t seed, int32_t levels, int32_t cells, uint32_t quests, bool questPresent) {
    BitStream s;
    s.writeInt(32, 61);
    s.writeString("World");
    s.writeInt(32, 0);
    s.writeUInt(32, uint32_t(seed));
    for (int32_t i = 0; i < levels; ++i) {
        BitSet populated(size_t(cells), false);
        populated[0] = i == 1;
        s.writeBitSet(populated);
        s.writeInt(32, i == 1 ? 1 : 0);
        s.writeInt(32, 0);  // respawns
    }
    s.writeInt(32, 2);
    s.writeInt(32, 5);
    s.writeInt(32, 30);
    s.writeFloat(12.5f);
    s.writeDouble(5.5);
    s.writeBool(true);   // left town
    s.writeBool(false);  // ended
    s.writeUInt(32, 0);  // reputations
    s.writeInt(32, 0);   // weather fronts
    s.writeStringList({"OldUnlock"});
    s.writeInt(32, 0);   // modifiers
    s.writeBool(false);  // no entities
    s.writeInt(32, 2);
    s.writeInt(32, -1);
    s.writeInt(32, 12345);
    s.writeUInt(32, quests);
    for (uint32_t i = 0; i < quests; ++i) s.writeBool(questPresent && i == quests - 1);
    return s.bytes();
}

TEST_F(WorldFile, AVersion61FileReadsWithTheDefaultsOfWhatItLacks) {
    startWorldWithHero();
    const int32_t seed = gWorld->seed, levels = gWorld->getLevelCount();
    const int32_t cells = int32_t(gGame->levels().levelRecords()[0]->populated().size());
    std::string why;
    ASSERT_TRUE(readBytes(version61File(seed, levels, cells, 2, false), why)) << why;
    EXPECT_EQ(gWorld->seed, seed);
    EXPECT_EQ(gWorld->startLevelOffset, 0);
    EXPECT_EQ(gWorld->getLevelCount(), levels);
    EXPECT_EQ(gGame->levels().levelRecords()[1]->populatedCount(), 1);
    EXPECT_EQ(gGame->dayOfYear, 180);
    EXPECT_EQ(gGame->clock().days, 2);
    EXPECT_EQ(gGame->clock().minutes, 30);
    EXPECT_TRUE(gGame->roster().hasPlayerLeftTown());
    EXPECT_FALSE(gGame->diplomacy().isTownSavedDone());
    EXPECT_FALSE(gGame->diplomacy().isWorldWon());
    EXPECT_FALSE(gGame->diplomacy().isWorldLost());
    WorldRecords& records = gGame->diplomacy().records();
    EXPECT_EQ(records.worldStrings, std::vector<std::string>{"OldUnlock"});
    EXPECT_TRUE(records.savedFlags.empty());
    EXPECT_EQ(records.worldRecordA.value, -1);
    // The slots stay, both empty: one was empty, one names nobody here.
    ASSERT_EQ(gGame->town().townNpcs().size(), 2u);
    EXPECT_EQ(gGame->town().townNpcs()[0].get(), nullptr);
    EXPECT_EQ(gGame->town().townNpcs()[1].get(), nullptr);
    EXPECT_NE(gGame->town().getMainGate(), nullptr) << "the gates are made again";

    // A quest's own record cannot be read yet: refused, named.
    EXPECT_FALSE(readBytes(version61File(seed, levels, cells, 3, true), why));
    EXPECT_NE(why.find("quest 2"), std::string::npos) << why;
}

TEST_F(WorldFile, BrokenAndHostileFilesStopCleanlyAndAreKept) {
    startWorldWithHero();
    const std::vector<uint8_t> whole = worldBytes();
    std::string why;
    // Cut anywhere: refused, never a crash or a hang.
    for (size_t cut : {size_t(2), size_t(9), size_t(30), whole.size() / 4, whole.size() / 2, whole.size() * 3 / 4,
                       whole.size() - 5}) {
        SCOPED_TRACE(cut);
        EXPECT_FALSE(readBytes(std::vector<uint8_t>(whole.begin(), whole.begin() + long(cut)), why));
    }
    // A count far beyond the file: the level records', right after the header.
    BitStream header;
    header.writeInt(32, 103);
    header.writeString("World");
    header.writeInt(32, 0);
    header.writeUInt(32, uint32_t(gWorld->seed));
    for (int32_t value : {0, 0}) header.writeInt(32, value);
    header.writeString("");
    for (uint32_t count : {0x7fffffffu, 0xffffffffu}) {
        BitStream s = header;
        s.writeUInt(32, count);
        EXPECT_FALSE(readBytes(s.bytes(), why));
        EXPECT_NE(why.find("level record count"), std::string::npos) << why;
    }

    // A damaged file on disk is kept for the rest of the run.
    gFileSystem->saveFileSafely("chars/hero.wld", whole.data(), whole.size() / 2);
    gGame->clear();
    PrintCapture warnings({MessageWarning});
    gGame->loadWorld("hero");
    EXPECT_TRUE(gGame->keepsWorldFile());
    EXPECT_EQ(warnings.countWith("chars/hero.wld", "damaged"), 1);
    gGame->setStarted(0);
    auto* hero = new Player();
    gGame->addEntity(hero, 0, false);
    server_.localPlayer = hero->entityNumber();
    EXPECT_FALSE(gGame->saveWorld("hero"));
    EXPECT_EQ(savedFile("chars/hero.wld").size(), whole.size() / 2);
}

TEST(WorldFileDeathTest, ANewerWorldFileEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    SystemsEnvironment env(smallGameSetup());
    BitStream s;
    s.writeInt(32, kSaveFileVersion + 1);
    s.writeString("World");
    gFileSystem->saveFileSafely("chars/Newer.wld", s.data(), size_t(s.size()));
    EXPECT_EXIT(gGame->loadWorld("Newer"), ::testing::ExitedWithCode(1),
                "Save game is either corrupt or from a newer version than the game: chars/Newer.wld");
}

}  // namespace
