// The character file, row by row:
//
//   #   row                     form                                   versions
//   1   version                 int32                                  all
//   2   hero name               string                                 all
//   3   maximum health          int32                                  all
//   4   health                  int32                                  all
//   5   adventure number        int32                                  all
//   6   world number            uint32                                 all
//   7   town gate               int32 level, float x, float y          all
//   8   covenant gate           the same                               all
//   9   stats                   StatArray (count, values)              all
//   10  fun stats               StatArray                              all
//   11  class                   string; applied above 58               all
//   12  skill tree 1            string; applied above 58               all
//   13  skill tree 2            string; applied above 58               all
//   14  player flags            bit set                                75 on
//   15  inventory               save form at the file's version        all
//   16  item set                int32                                  all
//   17  use slots               count, per slot kind, tree, skill,     all; extra from 20
//                               extra
//   18  six quests              save form at the file's version        all
//   19  help topics seen        bit set                                all
//   20  area list A             area-list record                       all
//   21  area list B             area-list record                       all
//   22  discovered levels       bit set                                all
//   23  player flags            bit set                                up to 74
//   24  party                   int list of recruit slots              all
//   25  random value            uint32                                 80 on
//   --  covenant block follows  bool                                   104 on
//   26  covenant block          the covenant mirror's save form        when present
//   27  event history           int32 count, strings                   all
//   28  position                int32 level, float x, float y          all
//   29  facing                  int32                                  all
//   30  kill tally              count, per entry name and count        63 on
//   31  death tally             the same                               63 on
#include "client/CharacterFile.h"

#include <algorithm>
#include <memory>

#include "client/InventoryClient.h"
#include "client/PlayerClient.h"
#include "client/QuestClient.h"
#include "engine/core/Print.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/files/FileSystem.h"
#include "engine/files/SaveVersions.h"
#include "engine/files/UserFiles.h"
#include "engine/net/BitStream.h"
#include "gamedata/EntryReader.h"
#include "gamedata/GameData.h"
#include "graphics/GraphicsSystem.h"
#include "worldgen/AreaFlagList.h"

namespace {
// Places in the hero's stats that hold an index into the class and skill tree tables. The file
// also stores the names behind them, so a table whose order changed still gives the right entry.
constexpr int32_t kClassStat = 92, kTree1Stat = 116, kTree2Stat = 117;
// More history lines, use slots or tally entries than a file of ours holds.
constexpr int32_t kMaxHistoryLines = 100000;
constexpr int32_t kMaxTallyEntries = 100000;

const char* const kBadFileMessage = "Save game is either corrupt or from a newer version than the game: %s\n";

void writePosition(BitStream& out, const WorldPosition& at) {
    out.writeInt(32, at.level);
    out.writeFloat(at.x);
    out.writeFloat(at.y);
}

WorldPosition readPosition(BitStream& in) {
    WorldPosition at{-1, 0.0f, 0.0f, false};
    at.level = in.readInt(32);
    at.x = in.readFloat();
    at.y = in.readFloat();
    return at;
}

// A string row: at most kMaxCharacterFileString bytes with its terminator.
std::string readBoundedString(BitStream& in) {
    // The text is read whole before its length is checked, and is returned even when too long. The
    // failed mark on the stream is the only sign, so callers must check it before they use the
    // text.
    std::string text = in.readString();
    if (text.size() + 1 > size_t(kMaxCharacterFileString)) in.markFailed();
    return text;
}

// A count that the bytes left can hold, each item at least minBytes long.
int32_t readBoundedCount(BitStream& in, int32_t minBytes, int32_t limit) {
    const int32_t count = in.readInt(32);
    if (in.hasFailed()) return 0;
    // Checked before a caller sizes anything by the count. With minBytes 16, a count of 10 needs
    // 1280 bits still unread. The product is taken in 64 bits, so a huge count cannot wrap round
    // and pass.
    if (count < 0 || count > limit || int64_t(count) * minBytes * 8 > in.remainingBits()) {
        in.markFailed();
        // Zero keeps the caller's resize and loop harmless until it looks at the stream.
        return 0;
    }
    return count;
}

std::string entryName(const DatabaseEntry* entry) { return entry ? entry->name : std::string(); }

std::string className(int32_t index) {
    return gGameData ? entryName(gGameData->characterClasses.entryAt(index)) : std::string();
}

std::string treeName(int32_t index) {
    return gGameData ? entryName(gGameData->skillTrees.entryAt(index)) : std::string();
}

// Stores names rather than indexes, so the tally survives a database whose entries moved. An entry
// that is not found is still written, with an empty name, because the count in front already
// includes it; readTally skips such a pair.
void writeTally(BitStream& out, const std::map<int32_t, int32_t>& tally) {
    out.writeInt(32, int32_t(tally.size()));
    for (const auto& [entry, count] : tally) {
        const DatabaseEntry* found = gDatabase ? gDatabase->getEntry(entry) : nullptr;
        out.writeString(entryName(found));
        out.writeInt(32, count);
    }
}

// Entries whose name the database does not know are dropped.
void readTally(BitStream& in, std::map<int32_t, int32_t>& tally) {
    tally.clear();
    // The smallest entry is 5 bytes: an empty string's terminator and a 4-byte count.
    const int32_t count = readBoundedCount(in, 5, kMaxTallyEntries);
    for (int32_t i = 0; i < count && !in.hasFailed(); ++i) {
        const std::string name = readBoundedString(in);
        const int32_t kills = in.readInt(32);
        if (in.hasFailed()) break;
        // The number is read before the name is looked up, so a dropped entry still leaves the
        // stream at the next one. If two names lead to the same entry, the later count wins.
        if (const DatabaseEntry* entry = name.empty() ? nullptr : findEntryOrNull(name)) tally[entry->index] = kills;
    }
}

void writeHistory(BitStream& out) {
    if (gGraphicsSystem) {
        gGraphicsSystem->saveTextEvents(out);
        return;
    }
    // A count of zero keeps the row in place, as the reader expects one whether or not there are
    // graphics.
    out.writeInt(32, 0);
}

// Without the graphics the stored lines are read and dropped.
bool readHistory(BitStream& in, int32_t version) {
    if (gGraphicsSystem) return gGraphicsSystem->loadTextEvents(in, version);
    if (version < SaveVersion::kWithTextHistory) return true;
    // A line takes at least one byte, its terminator. The lines must be read even though nobody
    // keeps them, since the position row starts right after the last one.
    const int32_t count = readBoundedCount(in, 1, kMaxHistoryLines);
    for (int32_t i = 0; i < count && !in.hasFailed(); ++i) in.readString();
    return !in.hasFailed();
}

// Bounds of a bit set read from a file: its count, at 4 bytes a bit, must fit.
bool readFileBitSet(BitStream& in, BitSet& bits, bool resize, int32_t limit) {
    const uint32_t at = in.cursorByte();
    const int32_t count = readBoundedCount(in, 4, limit);
    if (in.hasFailed()) return false;
    // The count was only looked at: readBitSet reads it again, so the cursor goes back to where
    // the row began.
    in.setCursor(at, 0);
    (void)count;
    in.readBitSet(bits, resize);
    return !in.hasFailed();
}

// What one read collects before anything of the hero changes.
struct Scratch {
    int32_t version = 0;
    std::string name;
    int32_t maxHealth = 0, health = 0;
    int32_t adventure = -1;
    uint32_t world = 0;
    WorldPosition townGate, covenantGate;
    StatArray stats{135};
    StatArray funStats{PlayerClient::kFunStatCount};
    std::string className, tree1, tree2;
    BitSet flags = BitSet(PlayerClient::kPlayerFlagCount, false);
    // Tells flags that came from the file from the all-false default, which must not replace the
    // hero's.
    bool flagsRead = false;
    std::unique_ptr<InventoryClient> inventory;
    int32_t itemSet = 0;
    std::vector<PlayerClient::UseSlot> useSlots;
    std::unique_ptr<QuestClient> quests[PlayerClient::kQuestSlots];
    BitSet helpSeen;
    std::unique_ptr<AreaFlagList> areaA, areaB;
    BitSet discovered;
    std::vector<int32_t> party;
    uint32_t randomValue = 0;
    bool hasRandomValue = false;
    WorldPosition position{-1, 0.0f, 0.0f, false};
    int32_t facing = 0;
    std::map<int32_t, int32_t> kills, deaths;
    // Set once the last row was read. It stays false when a list read stops after the flags, and
    // apply then leaves the inventory and everything after it alone.
    bool whole = false;
};

// Reads the rows that follow the version, in file order. Rows carry no tag or length, so each must
// be read to its exact end for the next to make sense. On false, fault names the row group where
// reading stopped and the scratch must not be applied.
bool readRows(BitStream& in, Scratch& s, const CharacterReadOptions& options, std::string& fault) {
    const int32_t v = s.version;
    // A failed stream stays failed, so one check after a group of rows covers them all. The name
    // is written only on failure, which lets later code take an empty fault to mean that no check
    // has named a row yet.
    auto failed = [&](const char* row) {
        if (!in.hasFailed()) return false;
        fault = row;
        return true;
    };
    s.name = readBoundedString(in);
    s.maxHealth = in.readInt(32);
    s.health = in.readInt(32);
    s.adventure = in.readInt(32);
    s.world = in.readUInt(32);
    s.townGate = readPosition(in);
    s.covenantGate = readPosition(in);
    if (failed("header")) return false;
    s.stats.read(in);
    s.funStats.read(in);
    if (failed("stats")) return false;
    s.className = readBoundedString(in);
    s.tree1 = readBoundedString(in);
    s.tree2 = readBoundedString(in);
    if (failed("class")) return false;
    if (v >= SaveVersion::kWithFlagsInPlace) {
        s.flagsRead = readFileBitSet(in, s.flags, false, 4096);
        if (failed("player flags")) return false;
        // A list needs no more than the name, health, stats, class and flags, so it stops here and
        // skips the costly rows. This works only where the flags stand in front of the inventory.
        if (!options.full) return true;
    }
    s.inventory = std::make_unique<InventoryClient>();
    // When read itself answers false, the check after it does not run and fault is still empty, so
    // the name is filled in below.
    if (!s.inventory->read(in, true, true, v) || failed("inventory")) {
        if (fault.empty()) fault = "inventory";
        in.markFailed();
        return false;
    }
    s.itemSet = in.readInt(32);
    // Four int32 values a slot with the extra one, three without: 10 slots need 160 or 120 bytes.
    const int32_t perSlot = v >= SaveVersion::kWithUseSlotExtra ? 16 : 12;
    const int32_t slots = readBoundedCount(in, perSlot, PlayerClient::kMaxUseSlots);
    // A refused count arrives here as 0, so the loop is passed over and the check below reports
    // the row.
    s.useSlots.resize(size_t(slots));
    for (PlayerClient::UseSlot& slot : s.useSlots) {
        slot.kind = in.readInt(32);
        slot.tree = in.readInt(32);
        slot.skill = in.readInt(32);
        slot.extra = v >= SaveVersion::kWithUseSlotExtra ? in.readInt(32) : -1;
    }
    if (failed("use slots")) return false;
    // No count stands in front of the quests: the file holds one record for every slot, empty ones
    // included.
    for (auto& quest : s.quests) {
        quest = std::make_unique<QuestClient>();
        // The reader answers whether it rolled the quest again; the stream tells failure.
        quest->read(in, true, true, v);
        if (in.hasFailed()) {
            fault = "quests";
            in.markFailed();
            return false;
        }
    }
    readFileBitSet(in, s.helpSeen, true, 1 << 16);
    if (failed("help topics")) return false;
    // The flags given here must match those writeCharacterFile uses when it makes the lists: false
    // for the first, true for the second.
    s.areaA = std::make_unique<AreaFlagList>(false);
    s.areaB = std::make_unique<AreaFlagList>(true);
    if (!s.areaA->read(in, v) || !s.areaB->read(in, v)) {
        fault = "area lists";
        in.markFailed();
        return false;
    }
    readFileBitSet(in, s.discovered, true, PlayerClient::kMaxDiscoveredLevels);
    if (failed("discovered levels")) return false;
    // The older place of the flags. A failure here is caught by the next check and reported as
    // "party"; the party count then comes back as 0.
    if (v < SaveVersion::kWithFlagsInPlace) s.flagsRead = readFileBitSet(in, s.flags, false, 4096);
    const int32_t members = readBoundedCount(in, 4, PlayerClient::kMaxPartyMembers);
    s.party.resize(size_t(members));
    for (int32_t& slot : s.party) slot = in.readInt(32);
    // The assignment is meant: it remembers whether the file had the value, so that apply keeps
    // the hero's own for older files.
    if ((s.hasRandomValue = v >= SaveVersion::kWithRandomValue)) s.randomValue = in.readUInt(32);
    if (failed("party")) return false;
    const CharacterCovenantBlock* covenant = options.covenant;
    // From version 104 on the file itself says whether the block follows. Before that nothing in
    // the file tells, so the caller's word counts: for a version 100 file, a block is expected
    // exactly when options carry a read function.
    const bool blockFollows = v >= SaveVersion::kWithCovenantMark ? in.readBool() : covenant && covenant->read;
    if (failed("covenant mark")) return false;
    if (blockFollows) {
        // Without a read or skip function ok stays false and the file is refused: the block's
        // length is not stored, so the history behind it could not be found.
        bool ok = false;
        if (covenant && covenant->read)
            ok = covenant->read(in, v);
        else if (covenant && covenant->skip)
            ok = covenant->skip(in, v);
        if (!ok || in.hasFailed()) {
            fault = "covenant block";
            in.markFailed();
            return false;
        }
    }
    if (!readHistory(in, v) || failed("history")) {
        if (fault.empty()) fault = "history";
        return false;
    }
    s.position = readPosition(in);
    s.facing = in.readInt(32);
    // Facings run from 0 to 7; an 8 fails the whole file under "position" before it can reach the
    // hero.
    if (s.facing < 0 || s.facing > 7) in.markFailed();
    if (failed("position")) return false;
    if (v >= SaveVersion::kWithTallies) {
        readTally(in, s.kills);
        readTally(in, s.deaths);
        if (failed("tallies")) return false;
    }
    s.whole = true;
    return true;
}

// Moves the scratch into the hero. It runs only after readRows succeeded, so a bad file leaves
// these fields untouched. The inventory, quests and area lists are handed over, not copied, which
// uses the scratch up.
void apply(PlayerClient& hero, Scratch& s, const CharacterReadOptions& options) {
    const int32_t v = s.version;
    hero.setName(s.name);
    hero.setMaxHealth(s.maxHealth);
    hero.setHealth(s.health);
    hero.lastAdventureNumber = s.adventure;
    hero.lastWorldNumber = s.world;
    hero.townGate = s.townGate;
    hero.covenantGate = s.covenantGate;
    hero.stats.copyFrom(s.stats);
    for (int32_t i = 0; i < PlayerClient::kFunStatCount; ++i) hero.funStats[i] = s.funStats.get(i);
    // The stats row copied above already brought the stored indexes; the names now replace them.
    // An unknown class becomes index 0, while a tree keeps whatever the lookup answers. Without
    // game data, or for older files, the stored indexes stand.
    if (v >= SaveVersion::kWithClassNames && gGameData) {
        hero.stats.set(kClassStat, std::max(0, gGameData->findCharacterClassIndex(s.className)));
        hero.stats.set(kTree1Stat, gGameData->findSkillTreeIndex(s.tree1));
        hero.stats.set(kTree2Stat, gGameData->findSkillTreeIndex(s.tree2));
    }
    if (s.flagsRead) {
        // The flags are copied whole, so clearing flag 9 for older versions has to come after.
        hero.playerFlags = s.flags;
        if (v < SaveVersion::kKeepsFlag9) hero.playerFlags[9] = false;
    }
    if (!s.whole) return;
    hero.inventory = std::move(s.inventory);
    hero.itemSetSwitched = s.itemSet != 0;
    hero.useSlots = s.useSlots;
    for (int32_t slot = 0; slot < PlayerClient::kQuestSlots; ++slot) {
        // The id must be taken before the next line moves the record away and leaves the scratch
        // pointer null. An empty record gives the slot -1.
        hero.questSlots[slot] = s.quests[slot]->isEmpty() ? -1 : s.quests[slot]->questId;
        hero.questRecords[slot] = std::move(s.quests[slot]);
    }
    hero.helpTopicsSeen = s.helpSeen;
    hero.areaLists[2] = std::move(s.areaA);
    hero.areaLists[3] = std::move(s.areaB);
    hero.knownLevels = s.discovered;
    hero.recruitSlots = s.party;
    if (s.hasRandomValue) hero.randomValue = s.randomValue;
    // A caller that places the hero itself leaves this off; the stored place was still read and
    // checked.
    if (options.placeHero) {
        hero.setPosition(s.position);
        hero.faceAt(s.facing);
    }
    // Files without tallies leave the hero's as they are rather than emptying them.
    if (v >= SaveVersion::kWithTallies) {
        hero.killTally = s.kills;
        hero.deathTally = s.deaths;
    }
    hero.loadedFromFile = true;
    hero.sharedStashLoaded = false;
}
}  // namespace

// Writes the rows in exactly the order readRows takes them, in the layout of the given version, so
// a change to a row or its version test must be made in both. The hero is not const because
// missing quest records and area lists are made on the way.
void writeCharacterFile(PlayerClient& hero, BitStream& out, int32_t version, const CharacterCovenantBlock* covenant) {
    const int32_t v = version;
    const EntityClient* table = hero.tableEntity();
    out.writeInt(32, v);
    out.writeString(hero.name());
    // The entity on the table has the say over health when there is one; the hero's own numbers
    // are the fallback.
    out.writeInt(32, table ? table->maxHealth() : hero.maxHealth());
    out.writeInt(32, table ? table->health() : hero.health());
    out.writeInt(32, hero.lastAdventureNumber);
    out.writeUInt(32, hero.lastWorldNumber);
    writePosition(out, hero.townGate);
    writePosition(out, hero.covenantGate);
    hero.stats.write(out);
    // A count and then the values, the form a StatArray has in the file, since readRows reads this
    // row into one.
    out.writeInt(32, PlayerClient::kFunStatCount);
    for (int32_t value : hero.funStats) out.writeInt(32, value);
    out.writeString(className(hero.stats.get(kClassStat)));
    out.writeString(treeName(hero.stats.get(kTree1Stat)));
    out.writeString(treeName(hero.stats.get(kTree2Stat)));
    // The flags are written once, here or after the discovered levels, by opposite tests: version
    // 75 puts them here, version 74 there.
    if (v >= SaveVersion::kWithFlagsInPlace) out.writeBitSet(hero.playerFlags);
    hero.inventory->write(out, true, v);
    out.writeInt(32, hero.itemSetSwitched ? 1 : 0);
    // The reader refuses a file with more than kMaxUseSlots, so slots past that limit are left out
    // rather than making the save unreadable.
    const int32_t slots = int32_t(std::min(hero.useSlots.size(), size_t(PlayerClient::kMaxUseSlots)));
    out.writeInt(32, slots);
    for (int32_t i = 0; i < slots; ++i) {
        const PlayerClient::UseSlot& slot = hero.useSlots[size_t(i)];
        out.writeInt(32, slot.kind);
        out.writeInt(32, slot.tree);
        out.writeInt(32, slot.skill);
        if (v >= SaveVersion::kWithUseSlotExtra) out.writeInt(32, slot.extra);
    }
    for (auto& quest : hero.questRecords) {
        // A missing record is written as an empty quest, because the reader expects one for each
        // slot.
        if (!quest) quest = std::make_unique<QuestClient>();
        quest->write(out, true, v);
    }
    out.writeBitSet(hero.helpTopicsSeen);
    for (int32_t i = 0; i < 2; ++i) {
        // A list that was never made is built now, as its row cannot be left out.
        if (!hero.areaLists[i]) {
            hero.areaLists[i] = std::make_unique<AreaFlagList>(i == 1);
            hero.areaLists[i]->rebuild();
        }
        hero.areaLists[i]->write(out, v);
    }
    out.writeBitSet(hero.knownLevels);
    if (v < SaveVersion::kWithFlagsInPlace) out.writeBitSet(hero.playerFlags);
    out.writeIntList(hero.recruitSlots);
    if (v >= SaveVersion::kWithRandomValue) out.writeUInt(32, hero.randomValue);
    // Below version 104 the block goes out with no mark before it, and only a reader given a
    // covenant read function will know to expect it.
    const bool withBlock = covenant && covenant->write;
    if (v >= SaveVersion::kWithCovenantMark) out.writeBool(withBlock);
    if (withBlock) covenant->write(out, v);
    writeHistory(out);
    writePosition(out, hero.position());
    out.writeInt(32, hero.facing());
    if (v >= SaveVersion::kWithTallies) {
        writeTally(out, hero.killTally);
        writeTally(out, hero.deathTally);
    }
}

int32_t peekCharacterFileVersion(const BitStream& in) {
    if (in.size() < 4) return -1;
    const uint8_t* b = in.data();
    // Puts the first four bytes together, lowest first, without moving the stream's cursor: 75, 0,
    // 0, 0 gives 75. The bytes are widened to unsigned before the shift, so a high top byte does
    // not overflow a signed int.
    return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
}

// Reads into a scratch and applies it only when every row asked for was good. The version is
// tested before any other row, since the layout of the rest depends on it. fault may be null; on
// success it is set to an empty string.
CharacterFileStatus readCharacterFile(PlayerClient& hero, BitStream& in, const CharacterReadOptions& options,
                                      std::string* fault) {
    std::string why;
    auto result = [&](CharacterFileStatus status) {
        if (fault) *fault = why;
        return status;
    };
    // The stream may have been used or have failed before; reading starts from its first byte with
    // a clean state.
    in.rewind();
    in.clearFailure();
    Scratch s;
    // Values a file's shorter arrays do not hold keep the hero's.
    s.stats.copyFrom(hero.stats);
    for (int32_t i = 0; i < PlayerClient::kFunStatCount; ++i) s.funStats.set(i, hero.funStats[i]);
    s.version = in.readInt(32);
    if (in.hasFailed()) {
        why = "no version";
        return result(CharacterFileStatus::Unreadable);
    }
    // Kept apart from Unreadable, so a caller can tell a file from a later game from a damaged
    // one.
    if (s.version > kCharacterFileVersion) {
        why = "version " + std::to_string(s.version);
        return result(CharacterFileStatus::Newer);
    }
    if (s.version < SaveVersion::kOldestCharacterFile) {
        why = "version " + std::to_string(s.version);
        return result(CharacterFileStatus::Unreadable);
    }
    // Older files keep their flags after the inventory: a list reads them whole.
    CharacterReadOptions effective = options;
    // Such a file is then also applied in full, even for a caller that asked only for a list.
    if (s.version < SaveVersion::kWithFlagsInPlace) effective.full = true;
    if (!readRows(in, s, effective, why)) return result(CharacterFileStatus::Unreadable);
    apply(hero, s, options);
    return result(CharacterFileStatus::Loaded);
}

std::string characterFilePathFor(const std::string& heroName) { return userFilePath(heroName, "chr"); }

// Saves only a hero who has an entity on the table, always in the current version. False means the
// file was not saved; except for a missing entity or file system, a warning says why.
bool saveCharacterFile(PlayerClient& hero, const CharacterCovenantBlock* covenant) {
    if (!hero.tableEntity() || !gFileSystem) return false;
    const std::string path = characterFilePathFor(hero.name());
    if (path.empty()) {
        printWarning("The hero's name \"%s\" gives no file name: not saved\n", hero.name().c_str());
        return false;
    }
    // loadCharacterFile marks a path it could not read. Without this test, saving a hero of the
    // same name would replace a file that another version might still open.
    if (isUserFileRefused(path)) {
        printWarning("%s was not read in this run: not written over\n", path.c_str());
        return false;
    }
    BitStream out;
    // Room for a usual file up front, not a limit on its size.
    out.reserve(64 * 1024);
    writeCharacterFile(hero, out, kCharacterFileVersion, covenant);
    if (gFileSystem->saveFileSafely(path, out.data(), size_t(out.size()), FileSystem::OldFile::KeepAsBak)) return true;
    printWarning("Could not save %s\n", path.c_str());
    return false;
}

// A missing file is answered without a message and without refusing its path, so a new hero of
// that name can still be saved there.
CharacterFileStatus loadCharacterFile(PlayerClient& hero, const std::string& name,
                                      const CharacterReadOptions& options) {
    const std::string path = characterFilePathFor(name);
    if (path.empty() || !gFileSystem || !gFileSystem->fileExists(WritableUser, path))
        return CharacterFileStatus::Missing;
    std::vector<char> bytes;
    CharacterFileStatus status = CharacterFileStatus::Unreadable;
    // Stands if the bytes cannot be loaded; otherwise readCharacterFile puts its own reason in its
    // place.
    std::string fault = "cannot be read";
    if (gFileSystem->loadFile(path, WritableUser, bytes)) {
        BitStream in;
        in.appendBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        status = readCharacterFile(hero, in, options, &fault);
    }
    if (status == CharacterFileStatus::Loaded) return status;
    // Done for newer files as well as damaged ones, and for lists as well as loads: from here on
    // saveCharacterFile will not write over this path.
    refuseUserFile(path);
    // A list goes on without the hero; a load shows the error.
    if (options.full)
        printError(kBadFileMessage, path.c_str());
    else
        printWarning(kBadFileMessage, path.c_str());
    printMessage("%s: %s\n", path.c_str(), fault.c_str());
    return status;
}
