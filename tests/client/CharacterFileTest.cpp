// The hero's character file: a whole hero both ways, the older versions'
// rows, the covenant block's mark, and files that are cut, newer or damaged.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "client/CharacterFile.h"
#include "client/ClientSystem.h"
#include "client/GameClient.h"
#include "client/InventoryClient.h"
#include "client/ItemClient.h"
#include "client/PlayerClient.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/files/FileSystem.h"
#include "engine/files/SaveVersions.h"
#include "engine/files/UserFiles.h"
#include "engine/net/BitStream.h"
#include "gamedata/GameData.h"
#include "support/PrintCapture.h"
#include "support/TestSupport.h"

namespace {
// Places in the hero's stats. Strength holds a plain amount, while the class and the two trees
// hold indexes into game data tables, which is why files from version 59 on store those by name.
constexpr int32_t kStrength = 0, kClass = 92, kTree1 = 116, kTree2 = 117;
// The stash: a plain group of the hero's own size.
constexpr int32_t kStash = 6;

// Gives each test fresh systems on the hero fixture base and a game client on top of them. The
// helpers build one well-filled hero and write it at a chosen version, so the tests differ only in
// what they do to the bytes and how they read them back.
class CharacterFile : public ::testing::Test {
protected:
    static SystemsSetup setup() {
        SystemsSetup s = databaseSetup(fixturePath("client/hero"), {"resources", "gameData", "clientHost"});
        s.prefix = "thornvale-chars-";
        return s;
    }
    // env_ is built before the body runs, so the database, game data and client host are up when
    // the game client is set up.
    CharacterFile() : env_(setup()) { GameClient::setup(); }
    ~CharacterFile() override {
        // The destructor body runs before env_ is destroyed, so the game client goes while its
        // systems still stand. The pointer is cleared so that nothing later finds the deleted
        // client.
        delete gGameClient;
        gGameClient = nullptr;
        clearRefusedUserFiles();
    }

    // The result of findEntry is used unchecked, so the name has to exist in the fixture base.
    static int32_t entryIndex(const char* name) { return gDatabase->findEntry(name)->index; }

    // A hero with something in every row.
    static std::unique_ptr<PlayerClient> richHero() {
        auto hero = std::make_unique<PlayerClient>();
        hero->setName("Ann");
        // Health is set on the table entity and not on the hero, so the entity must exist and be
        // attached for the hero to have values to write.
        EntityClient* table = gGameClient->makeEntity(5);
        hero->setTableEntity(5);
        table->setMaxHealth(90);
        table->setHealth(41);
        hero->lastAdventureNumber = 2;
        hero->lastWorldNumber = 0xABCDu;
        hero->townGate = WorldPosition{0, 320.0f, 96.5f, true};
        hero->covenantGate = WorldPosition{1, 64.0f, 32.0f, true};
        hero->stats.set(kStrength, 21);
        hero->stats.set(kClass, gGameData->findCharacterClassIndex("FixtureWarrior"));
        hero->stats.set(kTree1, gGameData->findSkillTreeIndex("FixtureTreeBow"));
        // No tree of that number: by name it becomes the lookup's none.
        hero->stats.set(kTree2, 1000);
        hero->funStats[4] = 17;
        // Flag 3 is expected back from each version tested, flag 9 only from version 96 on, and 65
        // lies beyond the first 64 bits.
        for (int32_t bit : {3, 9, 65}) hero->playerFlags[size_t(bit)] = true;
        auto* bow = new ItemClient();
        bow->setEntry(gDatabase->findEntry("FixtureBow"));
        bow->durability = 7;
        // The group is sized before the bow goes in, since slot 2 must exist by then.
        hero->inventory->setGroupSize(kStash, 12);
        hero->inventory->putItem(kStash, 2, bow);
        hero->itemSetSwitched = true;
        // The last number of each slot is its extra value: 5 and 12 are checked by the tests, and
        // -1 is also what a file without extras reads back as.
        hero->useSlots = {{1, 0, 3, 5}, {0, -1, -1, 12}, {2, -1, -1, -1}};
        hero->helpTopicsSeen = {true, false, true};
        hero->knownLevels = {true, true, false, true};
        hero->recruitSlots = {1, 3};
        // A fixed value, so that a test can tell a value read from the file from the one a new
        // hero draws.
        hero->randomValue = 0xC0FFEEu;
        hero->storePosition(WorldPosition{1, 200.0f, 300.0f, true});
        hero->setFacing(3);
        hero->killTally[entryIndex("FixtureRat")] = 12;
        hero->deathTally[entryIndex("FixtureVendor")] = 1;
        return hero;
    }

    // The version picks the row layout, so one hero can yield files of different ages. A null
    // block writes no covenant block.
    static BitStream bytesOf(PlayerClient& hero, int32_t version, const CharacterCovenantBlock* block = nullptr) {
        BitStream out;
        writeCharacterFile(hero, out, version, block);
        return out;
    }

    SystemsEnvironment env_;
};

// The offset of the first byte that differs, -1 when none does.
int64_t firstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    // Runs to the end of the longer vector, so a missing tail counts as a difference: {1, 2}
    // against {1, 2, 3} gives 2. The size checks come first in the condition and keep both indexes
    // in range.
    for (size_t i = 0; i < a.size() || i < b.size(); ++i)
        if (i >= a.size() || i >= b.size() || a[i] != b[i]) return int64_t(i);
    return -1;
}

// Leaves full at its default, unlike the list reads below, which set it to false.
CharacterReadOptions wholeAndPlaced() {
    CharacterReadOptions o;
    o.placeHero = true;
    return o;
}
}  // namespace

// Works in two passes. The first reads the file and checks single fields; the second writes the
// hero that was read and compares bytes, which also catches rows that no single check names.
TEST_F(CharacterFile, AWholeHeroComesBackAndWritesTheSameBytes) {
    auto hero = richHero();
    // The unknown tree 1000 would come back as -1 by name, so the round trip starts from a value
    // that survives it.
    hero->stats.set(kTree2, -1);
    // Makes sure the bow really went in, so that the same check after the read tests the file and
    // not the setup.
    ASSERT_NE(hero->inventory->getItem(kStash, 2), nullptr);
    BitStream first = bytesOf(*hero, kCharacterFileVersion);
    PlayerClient back;
    std::string fault;
    ASSERT_EQ(readCharacterFile(back, first, wholeAndPlaced(), &fault), CharacterFileStatus::Loaded) << fault;
    EXPECT_EQ(back.name(), "Ann");
    EXPECT_EQ(back.maxHealth(), 90);
    EXPECT_EQ(back.health(), 41);
    EXPECT_EQ(back.lastWorldNumber, 0xABCDu);
    EXPECT_EQ(back.stats.get(kStrength), 21);
    EXPECT_EQ(back.stats.get(kClass), hero->stats.get(kClass));
    EXPECT_EQ(back.stats.get(kTree1), hero->stats.get(kTree1));
    EXPECT_EQ(back.playerFlags, hero->playerFlags);
    ASSERT_NE(back.inventory->getItem(kStash, 2), nullptr);
    EXPECT_EQ(back.inventory->getItem(kStash, 2)->durability, 7);
    EXPECT_EQ(back.useSlots.size(), 3u);
    EXPECT_EQ(back.useSlots[1].extra, 12);
    EXPECT_EQ(back.recruitSlots, hero->recruitSlots);
    EXPECT_EQ(back.position().x, 200.0f);
    EXPECT_EQ(back.facing(), 3);
    EXPECT_EQ(back.killTally, hero->killTally);
    EXPECT_EQ(back.deathTally, hero->deathTally);
    EXPECT_TRUE(back.loadedFromFile);

    // Written again (its table entity as the first one's), byte for byte.
    EntityClient* table = gGameClient->makeEntity(6);
    // The first hero still uses entity 5, so this one gets entity 6 with the same health, which
    // the second write needs to give equal bytes.
    back.setTableEntity(6);
    table->setMaxHealth(90);
    table->setHealth(41);
    // The gates are copied from the first hero, so the comparison says nothing of how they were
    // read. Their written bytes are pinned by the header test.
    back.townGate = hero->townGate;
    back.covenantGate = hero->covenantGate;
    // Puts lists 2 and 3 in places 0 and 1, so that the second write starts from the same
    // arrangement as the first.
    back.areaLists[0] = std::move(back.areaLists[2]);
    back.areaLists[1] = std::move(back.areaLists[3]);
    const std::vector<uint8_t> again = bytesOf(back, kCharacterFileVersion).bytes();
    EXPECT_EQ(again.size(), first.bytes().size());
    // Reports the offset of the first wrong byte, from which the row at fault can be found; -1
    // means none.
    EXPECT_EQ(firstDifference(again, first.bytes()), -1);
}

TEST_F(CharacterFile, TheHeaderRowsLieByteForByteAsTheTableSays) {
    auto hero = richHero();
    BitStream bytes = bytesOf(*hero, kCharacterFileVersion);
    // Numbers lie low byte first, so 0xABCD starts with 0xCD, 0xAB. Floats are IEEE singles: 320
    // is 0x43A00000 and 96.5 is 0x42C10000. A gate takes twelve bytes, for its number, x and y;
    // the true in the hero's gate has no byte here.
    const uint8_t expected[] = {
        104, 0,   0,   0,                                            // version
        'A', 'n', 'n', 0,                                            // name
        90,  0,   0,   0, 41,   0,    0,    0,                       // maximum health, health
        2,   0,   0,   0, 0xCD, 0xAB, 0,    0,                       // adventure, world
        0,   0,   0,   0, 0,    0,    0xA0, 0x43, 0, 0, 0xC1, 0x42,  // town gate 0, 320, 96.5
        1,   0,   0,   0, 0,    0,    0x80, 0x42, 0, 0, 0,    0x42,  // covenant gate 1, 64, 32
        135, 0,   0,   0, 21,   0,    0,    0,                       // stats: count, strength
    };
    // Stops the test on a short file, since memcmp would otherwise read past its end.
    ASSERT_GE(bytes.size(), int32_t(sizeof(expected)));
    EXPECT_EQ(std::memcmp(bytes.data(), expected, sizeof(expected)), 0);
}

// Writes the same hero at versions on both sides of each change in the format and reads it back
// twice, once whole and once as a list does.
TEST_F(CharacterFile, OlderVersionsReadAsTheyWereWritten) {
    struct Case {
        int32_t version;
        bool flag9, slotExtra, tallies, classByName, randomValue;
    };
    // The versions come in pairs around a change, such as 19 and 20 for the slot extra. The 74 and
    // 75 rows are alike because that change shows only in the list read, and 103 and 104 differ
    // only in the covenant mark.
    const Case cases[] = {
        {19, false, false, false, false, false}, {20, false, true, false, false, false},
        {58, false, true, false, false, false},  {59, false, true, false, true, false},
        {62, false, true, false, true, false},   {63, false, true, true, true, false},
        {74, false, true, true, true, false},    {75, false, true, true, true, false},
        {79, false, true, true, true, false},    {80, false, true, true, true, true},
        {95, false, true, true, true, true},     {96, true, true, true, true, true},
        {103, true, true, true, true, true},     {104, true, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        auto hero = richHero();
        BitStream bytes = bytesOf(*hero, c.version);
        PlayerClient back;
        // Kept before the read, because a file older than 80 has no random value and must leave
        // the hero's own in place.
        const uint32_t drawn = back.randomValue;
        ASSERT_EQ(readCharacterFile(back, bytes, wholeAndPlaced()), CharacterFileStatus::Loaded);
        EXPECT_TRUE(back.playerFlags[3]);
        EXPECT_EQ(bool(back.playerFlags[9]), c.flag9);
        // Slot 0 was written with extra 5; version 19 has no room for it and gives -1.
        EXPECT_EQ(back.useSlots[0].extra, c.slotExtra ? 5 : -1);
        EXPECT_EQ(back.killTally.empty(), !c.tallies);
        EXPECT_EQ(back.deathTally.empty(), !c.tallies);
        EXPECT_EQ(back.stats.get(kClass), hero->stats.get(kClass));
        EXPECT_EQ(back.stats.get(kTree1), hero->stats.get(kTree1));
        // Before version 59 the raw number 1000 survives. From 59 on the tree goes by name, and a
        // number without a tree comes back as -1.
        EXPECT_EQ(back.stats.get(kTree2), c.classByName ? -1 : 1000);
        EXPECT_EQ(back.randomValue, c.randomValue ? 0xC0FFEEu : drawn);
        ASSERT_NE(back.inventory->getItem(kStash, 2), nullptr);
        EXPECT_EQ(back.facing(), 3);

        // A list's read stops after the flags from 75 on; older files are read whole.
        PlayerClient listed;
        // Emptied first, so that slots found after the read can only have come from the file.
        listed.useSlots.clear();
        CharacterReadOptions header;
        header.full = false;
        // The stream was already read once and is not rewound here, so the reader has to start
        // from its front by itself.
        ASSERT_EQ(readCharacterFile(listed, bytes, header), CharacterFileStatus::Loaded);
        EXPECT_TRUE(listed.playerFlags[3]);
        EXPECT_EQ(listed.useSlots.empty(), c.version >= 75);
        // A version 74 file is read whole and marks the hero as loaded even for a list; a version
        // 75 file stops early and does not.
        EXPECT_EQ(listed.loadedFromFile, c.version < 75);
    }
}

TEST_F(CharacterFile, TheCovenantBlockIsReadOnlyWhereTheFileSaysItIs) {
    auto hero = richHero();
    std::vector<std::string> seen;
    CharacterCovenantBlock block;
    // Whatever write puts out, read and skip must take in exactly, since the rows behind the block
    // start where it ends.
    block.write = [](BitStream& out, int32_t) {
        out.writeInt(32, 7);
        out.writeString("Guild");
    };
    // Notes each call as version, number and name, so seen tells both whether the block was read
    // and what it held.
    block.read = [&](BitStream& in, int32_t version) {
        const int32_t value = in.readInt(32);
        seen.push_back(std::to_string(version) + ":" + std::to_string(value) + ":" + in.readString());
        // A failed stream is reported to the caller as a failed block.
        return !in.hasFailed();
    };
    CharacterReadOptions withMirror = wholeAndPlaced();
    // The options keep a pointer, so block has to outlive the reads that use them.
    withMirror.covenant = &block;

    // 104 with a block: the mirror reads it; a reader with only a skipper skips it.
    BitStream marked = bytesOf(*hero, 104, &block);
    PlayerClient a;
    ASSERT_EQ(readCharacterFile(a, marked, withMirror), CharacterFileStatus::Loaded);
    // Exactly one entry: the block was read once, with the file's version passed on.
    EXPECT_EQ(seen, std::vector<std::string>{"104:7:Guild"});
    EXPECT_EQ(a.killTally, hero->killTally);
    CharacterCovenantBlock skipper;
    // Only skip is set here. It must move past the same integer and string, or the facing checked
    // below would come from the wrong bytes.
    skipper.skip = [](BitStream& in, int32_t) {
        in.readInt(32);
        in.readString();
        return !in.hasFailed();
    };
    CharacterReadOptions skipping = wholeAndPlaced();
    skipping.covenant = &skipper;
    PlayerClient b;
    ASSERT_EQ(readCharacterFile(b, marked, skipping), CharacterFileStatus::Loaded);
    EXPECT_EQ(b.facing(), 3);

    // 104 without a block: a mirror reads nothing and the later rows are right.
    BitStream bare = bytesOf(*hero, 104);
    PlayerClient c;
    ASSERT_EQ(readCharacterFile(c, bare, withMirror), CharacterFileStatus::Loaded);
    // Still the one entry from the first read: the mark told the reader that no block follows,
    // though a mirror was given.
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(c.deathTally, hero->deathTally);

    // 103 holds no mark: the block is there exactly when the mirror is.
    BitStream old = bytesOf(*hero, 103, &block);
    PlayerClient d;
    ASSERT_EQ(readCharacterFile(d, old, withMirror), CharacterFileStatus::Loaded);
    // Without a mark the reader goes by the options alone, so a version 103 file must be read with
    // a mirror if it was written with one.
    EXPECT_EQ(seen.back(), "103:7:Guild");
    EXPECT_EQ(d.position().y, 300.0f);
}

// A read has to succeed as a whole before it changes the hero; a refused file must leave no
// half-read values behind.
TEST_F(CharacterFile, ACutOrDamagedFileLeavesTheHeroAsItWas) {
    auto hero = richHero();
    const std::vector<uint8_t> whole = bytesOf(*hero, kCharacterFileVersion).bytes();
    // Tries each cut from the empty file to one byte short, so the end falls once inside or at the
    // edge of each row.
    for (size_t length = 0; length < whole.size(); ++length) {
        BitStream cut;
        cut.appendBytes(whole.data(), length);
        PlayerClient back;
        back.setName("Before");
        // Rules out only Loaded, because what matters here is that a cut file is not taken as
        // whole.
        ASSERT_NE(readCharacterFile(back, cut, wholeAndPlaced()), CharacterFileStatus::Loaded) << length;
        EXPECT_EQ(back.name(), "Before");
        EXPECT_FALSE(back.loadedFromFile);
    }
    // A name longer than any row may hold, and a huge use-slot count.
    std::vector<uint8_t> longName = {104, 0, 0, 0};
    longName.insert(longName.end(), 300, 'x');
    longName.push_back(0);
    // Offset 8 is where the whole file goes on after four bytes of version and "Ann" with its
    // zero. Only the name is damaged; the rest stays as written.
    longName.insert(longName.end(), whole.begin() + 8, whole.end());
    BitStream damaged;
    damaged.appendBytes(longName.data(), longName.size());
    PlayerClient back;
    std::string fault;
    EXPECT_EQ(readCharacterFile(back, damaged, wholeAndPlaced(), &fault), CharacterFileStatus::Unreadable);
    // The fault names the part of the file where reading failed, here the part that holds the
    // name.
    EXPECT_EQ(fault, "header");
}

// Once a load has found a newer file, a later save under that name must fail and leave its bytes
// alone, or an older game would destroy the hero of a newer one.
TEST_F(CharacterFile, ANewerFileIsRefusedShownAndNeverWrittenOver) {
    auto hero = richHero();
    ASSERT_TRUE(saveCharacterFile(*hero));
    std::vector<char> saved;
    ASSERT_TRUE(gFileSystem->loadFile("chars/Ann.chr", WritableUser, saved));
    // The first save had no earlier file to set aside.
    EXPECT_TRUE(gFileSystem->fileExists(WritableUser, "chars/Ann.chr.bak") == false);
    // Byte 0 is the low byte of the version, so 104 becomes 105 while the rest stays a valid file.
    saved[0] = 105;
    ASSERT_TRUE(gFileSystem->saveFileSafely("chars/Ann.chr", saved));

    PlayerClient back;
    back.setName("Before");
    // The capture must exist before the load, as it is the load that prints the message.
    PrintCapture errors({MessageError});
    EXPECT_EQ(loadCharacterFile(back, "Ann", wholeAndPlaced()), CharacterFileStatus::Newer);
    EXPECT_EQ(errors.countWith("Save game is either corrupt or from a newer version than the game", "chars/Ann.chr"),
              1);
    EXPECT_EQ(back.name(), "Before");

    // A list read of the same file gives a warning instead of an error, so it needs a capture of
    // its own.
    PrintCapture warnings({MessageWarning});
    CharacterReadOptions header;
    header.full = false;
    EXPECT_EQ(loadCharacterFile(back, "Ann", header), CharacterFileStatus::Newer);
    EXPECT_EQ(warnings.countWith("Save game is either corrupt", "chars/Ann.chr"), 1);
    // The refusal comes from the loads above: the same hero was saved without trouble at the start
    // of the test.
    EXPECT_FALSE(saveCharacterFile(*hero));
    std::vector<char> after;
    ASSERT_TRUE(gFileSystem->loadFile("chars/Ann.chr", WritableUser, after));
    EXPECT_EQ(after, saved);

    // A missing file is a new hero, not an error.
    EXPECT_EQ(loadCharacterFile(back, "Nobody", wholeAndPlaced()), CharacterFileStatus::Missing);
    // A name of separators stays in the folder.
    hero->setName("Mr. Reed/");
    ASSERT_TRUE(saveCharacterFile(*hero));
    // The file name loses the dot and the slash, while the name inside the file keeps both, as the
    // load below shows.
    EXPECT_TRUE(gFileSystem->fileExists(WritableUser, "chars/Mr Reed.chr"));
    EXPECT_EQ(loadCharacterFile(back, "Mr. Reed/", wholeAndPlaced()), CharacterFileStatus::Loaded);
    EXPECT_EQ(back.name(), "Mr. Reed/");
}

// Every committed file reads at the version it starts with, the files span
// the versions read from the oldest to the newest, and each gate of the
// character file's rows has a file on either side of it.
TEST_F(CharacterFile, EveryCommittedVersionReadsAndEachGateHasAFileOnBothSides) {
    // The set is sorted, so its first and last members are the oldest and the newest version
    // found.
    std::set<int32_t> versions;
    for (const auto& entry : std::filesystem::directory_iterator(fixturePath("client/chars"))) {
        const std::string name = entry.path().filename().string();
        ASSERT_TRUE(name.starts_with("Ann-") && name.ends_with(".chr")) << name;
        // "Ann-104.chr" from place 4 on is "104.chr", and stoi stops at the dot, giving 104.
        versions.insert(std::stoi(name.substr(4)));
    }
    // begin and rbegin must not be dereferenced on an empty set, so the test stops here if the
    // folder held no files.
    ASSERT_FALSE(versions.empty());
    EXPECT_EQ(*versions.begin(), SaveVersion::kOldestCharacterFile);
    EXPECT_EQ(*versions.rbegin(), kCharacterFileVersion);
    for (const int32_t version : versions) {
        SCOPED_TRACE(version);
        const std::string bytes = readWholeFile(fixturePath("client/chars/Ann-" + std::to_string(version) + ".chr"));
        BitStream in;
        in.appendBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        // Peeking must not spoil the read that follows on the same stream.
        EXPECT_EQ(peekCharacterFileVersion(in), version);
        PlayerClient back;
        EXPECT_EQ(readCharacterFile(back, in, wholeAndPlaced()), CharacterFileStatus::Loaded);
        EXPECT_EQ(back.name(), "Ann");
    }
    // Each constant is the first version with its change, so the file before it and the file at it
    // show both layouts. A new gate needs a line here and two fixture files.
    const struct {
        const char* name;
        int32_t version;
    } gates[] = {
        {"UseSlotExtra", SaveVersion::kWithUseSlotExtra}, {"ClassNames", SaveVersion::kWithClassNames},
        {"Tallies", SaveVersion::kWithTallies},           {"FlagsInPlace", SaveVersion::kWithFlagsInPlace},
        {"RandomValue", SaveVersion::kWithRandomValue},   {"KeepsFlag9", SaveVersion::kKeepsFlag9},
        {"CovenantMark", SaveVersion::kWithCovenantMark},
    };
    for (const auto& gate : gates) {
        SCOPED_TRACE(gate.name);
        EXPECT_TRUE(versions.contains(gate.version - 1));
        EXPECT_TRUE(versions.contains(gate.version));
    }

    // One below the oldest is refused and leaves the hero as it was.
    std::string older = readWholeFile(fixturePath("client/chars/Ann-19.chr"));
    ASSERT_GE(older.size(), 4u);
    // Changing the low byte is enough, as the version is below 256: with 19 as the oldest this
    // makes 18.
    older[0] = char(SaveVersion::kOldestCharacterFile - 1);
    BitStream in;
    in.appendBytes(reinterpret_cast<const uint8_t*>(older.data()), older.size());
    PlayerClient untouched;
    EXPECT_EQ(readCharacterFile(untouched, in, wholeAndPlaced()), CharacterFileStatus::Unreadable);
    // A new hero's name is empty, so this shows that the refused file set none.
    EXPECT_EQ(untouched.name(), "");
}

// Reads files kept on disk instead of ones just written, so a mistake made alike in the writer and
// the reader still shows.
TEST_F(CharacterFile, TheCommittedFixturesReadAsTheirVersionsSay) {
    struct Case {
        int32_t version;
        bool flag9, slotExtra, tallies, wholeForList;
    };
    // wholeForList is true up to version 74, where a list read goes through the whole file, and
    // false from 75 on.
    const Case cases[] = {
        {19, false, false, false, true}, {20, false, true, false, true}, {58, false, true, false, true},
        {59, false, true, false, true},  {62, false, true, false, true}, {63, false, true, true, true},
        {74, false, true, true, true},   {75, false, true, true, false}, {79, false, true, true, false},
        {80, false, true, true, false},  {95, false, true, true, false}, {96, true, true, true, false},
        {103, true, true, true, false},  {104, true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        const std::string bytes = readWholeFile(fixturePath("client/chars/Ann-" + std::to_string(c.version) + ".chr"));
        ASSERT_FALSE(bytes.empty());
        BitStream in;
        in.appendBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        EXPECT_EQ(peekCharacterFileVersion(in), c.version);
        PlayerClient back;
        ASSERT_EQ(readCharacterFile(back, in, wholeAndPlaced()), CharacterFileStatus::Loaded);
        EXPECT_EQ(back.name(), "Ann");
        EXPECT_TRUE(back.playerFlags[3]);
        EXPECT_EQ(bool(back.playerFlags[9]), c.flag9);
        // The hero in these files is not the one richHero builds: it has two use slots, and the
        // second one's extra is 11.
        ASSERT_EQ(back.useSlots.size(), 2u);
        EXPECT_EQ(back.useSlots[1].extra, c.slotExtra ? 11 : -1);
        // Files from before version 63 hold no tallies, so both maps stay empty; later ones hold
        // one entry in each.
        EXPECT_EQ(back.killTally.size(), c.tallies ? 1u : 0u);
        EXPECT_EQ(back.deathTally.size(), c.tallies ? 1u : 0u);
        EXPECT_EQ(back.position().y, 160.0f);
        EXPECT_EQ(back.facing(), 5);

        PlayerClient listed;
        listed.useSlots.clear();
        CharacterReadOptions header;
        header.full = false;
        ASSERT_EQ(readCharacterFile(listed, in, header), CharacterFileStatus::Loaded);
        EXPECT_TRUE(listed.playerFlags[3]);
        EXPECT_EQ(!listed.useSlots.empty(), c.wholeForList);
    }
    // 104's mark before the covenant's block: no block in the fixture.
    const std::string newest = readWholeFile(fixturePath("client/chars/Ann-104.chr"));
    const std::string older = readWholeFile(fixturePath("client/chars/Ann-103.chr"));
    // The mark takes four bytes, and with no block behind it that is the whole difference in size
    // between the two versions.
    EXPECT_EQ(newest.size(), older.size() + 4);
}
