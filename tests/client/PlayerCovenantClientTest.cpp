// The player covenant mirror: the server's covenant block read into it and
// its Connect block read back by the server, in both stream forms; its
// character block; its history, sampled and through its file; the offers;
// the treaties, the alarm and the lifestone warnings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/ClientSystem.h"
#include "client/GameClient.h"
#include "client/PlayerCovenantClient.h"
#include "client/RecruitClient.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/files/FileSystem.h"
#include "engine/files/UserFiles.h"
#include "engine/net/BitStream.h"
#include "gamedata/DataRefs.h"
#include "gamedata/EnumNames.h"
#include "gamedata/NameTables.h"
#include "server/Diplomacy.h"
#include "server/PlayersWorld.h"
#include "shared/TradeTerm.h"
#include "support/PrintCapture.h"
#include "support/TestSupport.h"

namespace {

// ---- The server's block and the Connect block ----

class PlayerCovenantRecords : public ::testing::TestWithParam<bool> {
protected:
    // Writer and reader both get their stream here, so a test run uses one form throughout: bytes
    // mean different things in the packed and the byte form, and a mix would not read back.
    BitStream stream() {
        BitStream s;
        s.setBitPacked(GetParam());
        return s;
    }
    // The covenant's block as the server sends it, read into the mirror.
    bool update(PlayerCovenantClient& mirror, const PlayerCovenant& covenant) {
        BitStream s = stream();
        covenant.writePlayerState(s);
        s.rewind();
        const bool read = mirror.readUpdate(s);
        // In the byte form the mirror must consume the block to its last bit. In the packed form
        // the expected value is the remaining count itself, so leftover bits are accepted there.
        EXPECT_EQ(s.remainingBits(), s.isBitPacked() ? s.remainingBits() : 0);
        return read && !s.hasFailed();
    }
    // Joins a hero whose covenant "Stonehold" has a member in each named slot, and returns the
    // server's covenant object. It also sets hero_, which dismissMember() needs later. Callers
    // assert that the result is not null before they use it.
    PlayerCovenant* joinWithMembers(std::initializer_list<int32_t> slots, int32_t crystals, int32_t health,
                                    int32_t maximum) {
        BitStream join;
        PlayersWorld::writeCovenantWithMembers(join, "Stonehold", slots, crystals, health, maximum);
        hero_ = world_.join(join, 8, 3);
        return PlayersWorld::covenantOf(hero_);
    }
    PlayersWorld world_;
    Player* hero_ = nullptr;
};

TEST_P(PlayerCovenantRecords, TheServerBlockLandsInTheMirrorAndItsConnectBlockRebuildsTheCovenant) {
    PlayerCovenant* own = joinWithMembers({0, 3}, 120, 50, 80);
    ASSERT_NE(own, nullptr);
    // The block has to turn this one field into two on the mirror: a raidTarget of 1 arrives as
    // raiding true and target 1.
    own->raidTarget = 1;
    own->stats.set(CovenantStat::MaxNPCs, 6);

    PlayerCovenantClient mirror;
    // A new mirror has six recruit slots before any block is read. Slot 3 therefore has a place to
    // land, and the loops over six slots in this suite stay in range.
    ASSERT_EQ(mirror.recruits.size(), 6u);
    ASSERT_TRUE(update(mirror, *own));
    EXPECT_EQ(mirror.name, "Stonehold");
    EXPECT_EQ(mirror.townPosition.level, own->townPosition.level);
    EXPECT_FLOAT_EQ(mirror.townPosition.x, own->townPosition.x);
    EXPECT_EQ(mirror.index, own->index);
    EXPECT_EQ(mirror.recruitCount, 2);
    ASSERT_NE(mirror.getRecruit(0), nullptr);
    ASSERT_NE(mirror.getRecruit(3), nullptr);
    EXPECT_EQ(mirror.getRecruit(1), nullptr);
    // The entity number ties the mirrored recruit to the actor the server runs for that slot, so
    // it is compared with the actor's own number and not with a constant.
    EXPECT_EQ(mirror.getRecruit(3)->entityNumber, own->getMemberActor(3, true)->entityNumber());
    EXPECT_EQ(mirror.getRecruit(0)->entry, PlayersWorld::type("MonsterCovenantWarrior")->entry->index);
    EXPECT_EQ(mirror.stats.get(CovenantStat::MaxNPCs), 6);
    EXPECT_EQ(mirror.stats.get(CovenantStat::Money), 120);
    EXPECT_FALSE(mirror.destroyed);
    EXPECT_TRUE(mirror.raiding);
    EXPECT_EQ(mirror.target, 1);
    EXPECT_EQ(mirror.getLifestoneHealth(), 50);
    EXPECT_EQ(mirror.getLifestoneMaxHealth(), own->getLifestoneMaxHealth());
    EXPECT_EQ(mirror.leader->entityNumber, -1);

    // Back to a new server through the Connect block.
    mirror.inventoryLoaded = mirror.stateLoaded = true;
    own->raidTarget = -1;
    BitStream connect = stream();
    // From here on the mirror is the only source: what the rebuilt covenant holds has travelled
    // server to mirror to Connect block.
    mirror.writeForConnect(connect);
    connect.rewind();
    PlayerCovenant* rebuilt = gGame->diplomacy().readJoiningCovenant(connect);
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_FALSE(connect.hasFailed());
    EXPECT_EQ(rebuilt->name, "Stonehold");
    EXPECT_EQ(rebuilt->countMembers(), 2);
    // The Connect block keeps slot numbers: members 0 and 3 return to slots 0 and 3. The character
    // block differs, as it packs its recruits into the first slots.
    EXPECT_NE(rebuilt->getMemberSlots()[0], nullptr);
    EXPECT_NE(rebuilt->getMemberSlots()[3], nullptr);
    EXPECT_EQ(rebuilt->getMemberSlots()[3]->getStat(CharacterStat::Level), 4);
    EXPECT_EQ(rebuilt->stats.get(CovenantStat::Money), 120);
    EXPECT_EQ(rebuilt->getLifestoneHealth(), 50);
    EXPECT_EQ(rebuilt->getLifestoneMaxHealth(), own->getLifestoneMaxHealth());
}

TEST_P(PlayerCovenantRecords, RecruitsTheBlockNoLongerNamesGoAndSlotsPastTheListAreDropped) {
    PlayerCovenant* own = joinWithMembers({0, 3}, 0, 10, 20);
    ASSERT_NE(own, nullptr);
    own->setReservedWords({5, 0, 0, 7});
    PlayerCovenantClient mirror;
    ASSERT_TRUE(update(mirror, *own));
    // The second block changes the first word from 5 to 8 and the last from 7 to 2. The totals
    // gain 5 and then 3, which is 8, and 7 and then -5, which is 2. A falling value thus lowers
    // its total, and totals that began at zero equal the counters.
    own->setReservedWords({8, 0, 0, 2});
    ASSERT_TRUE(update(mirror, *own));
    // The counters mirror the last values; the totals add up every change.
    EXPECT_EQ(mirror.counters.values, (std::vector<int32_t>{8, 0, 0, 2}));
    EXPECT_EQ(mirror.totals.values, (std::vector<int32_t>{8, 0, 0, 2}));

    // A mirror of two slots reads the slot-3 record and drops it.
    PlayerCovenantClient narrow;
    // The record for slot 3 must still be read in full before it is dropped. Otherwise the fields
    // after it would be read from the wrong place, and update() would find bytes left over in the
    // byte form.
    narrow.recruits.resize(2);
    {
        PrintCapture log({MessageNormal});
        ASSERT_TRUE(update(narrow, *own));
        EXPECT_EQ(log.countWith("slot 3", "dropped"), 1);
    }
    EXPECT_NE(narrow.getRecruit(0), nullptr);
    EXPECT_EQ(narrow.getLifestoneHealth(), 10);

    // Both members leave: the next block deletes both recruits.
    ASSERT_TRUE(own->dismissMember(0, hero_));
    // Slot 3 is emptied as well, so the next block names no recruit at all. The mirror has to
    // delete what the block leaves out, since no separate message tells it of a departure here.
    ASSERT_TRUE(own->dismissMember(3, hero_));
    ASSERT_TRUE(update(mirror, *own));
    EXPECT_EQ(mirror.recruitCount, 0);
    for (int32_t slot = 0; slot < 6; ++slot) EXPECT_EQ(mirror.getRecruit(slot), nullptr) << slot;
}

TEST_P(PlayerCovenantRecords, ABlockCutShortAnywhereIsRefused) {
    PlayerCovenant* own = joinWithMembers({1}, 3, 10, 20);
    ASSERT_NE(own, nullptr);
    BitStream whole = stream();
    own->writePlayerState(whole);
    const int32_t bytes = whole.size();
    // Cuts fall at every seventh length, starting with an empty stream, and stay at least two
    // bytes short of the whole block.
    for (int32_t cut = 0; cut < bytes - 1; cut += 7) {
        BitStream s = stream();
        s.appendBytes(whole.data(), size_t(cut));
        s.rewind();
        PlayerCovenantClient mirror;
        // A block counts as refused when readUpdate() returns false or when the stream has failed.
        // Callers have to check both, as update() does.
        EXPECT_FALSE(mirror.readUpdate(s) && !s.hasFailed()) << cut << " of " << bytes;
    }
}

// Runs each test of the suite twice, with false named "Bytes" and true named "BitPacked".
INSTANTIATE_TEST_SUITE_P(BothForms, PlayerCovenantRecords, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "BitPacked" : "Bytes"; });

// ---- The character block ----

class PlayerCovenantCharacterBlock : public ::testing::Test {
protected:
    // The byte form is fixed here, so two mirrors can be compared by comparing their saved bytes.
    static std::vector<uint8_t> bytesOf(const PlayerCovenantClient& mirror) {
        BitStream s;
        s.setBitPacked(false);
        mirror.writeToCharacter(s, kSaveFileVersion);
        return s.bytes();
    }
    // A count below the size of bytes makes a block cut short; it must never exceed that size. The
    // stream comes back rewound and ready to read.
    static BitStream streamOf(const std::vector<uint8_t>& bytes, size_t count) {
        BitStream s;
        s.setBitPacked(false);
        s.appendBytes(bytes.data(), count);
        s.rewind();
        return s;
    }
    void fill(PlayerCovenantClient& mirror) {
        // The occupied slots are neither the first nor adjacent, so a change of slot shows after
        // loading. The levels tell the recruits apart: slot 1 gets level 3 and slot 4 gets level
        // 6.
        for (int32_t slot : {1, 4}) {
            auto recruit = std::make_unique<RecruitClient>();
            recruit->entry = PlayersWorld::type("MonsterCovenantWarrior")->entry->index;
            recruit->stats.set(CharacterStat::Level, slot + 2);
            mirror.recruits[size_t(slot)] = std::move(recruit);
        }
        mirror.name = "Stonehold";
        mirror.setLifestoneHealth(40);
        mirror.setLifestoneMaxHealth(90);
        mirror.stats.set(CovenantStat::Money, 77);
        mirror.stats.set(CovenantStat::House, 3);
        mirror.influenceLeader = 2;
        mirror.powerLeader = 1;
        mirror.totals.set(3, 12);
    }
    PlayersWorld world_;
};

TEST_F(PlayerCovenantCharacterBlock, ReadsBackIntoTheFirstSlotsAndWritesTheSameBytesAgain) {
    PlayerCovenantClient saved;
    fill(saved);
    const std::vector<uint8_t> bytes = bytesOf(saved);

    PlayerCovenantClient loaded;
    BitStream s = streamOf(bytes, bytes.size());
    ASSERT_TRUE(loaded.readFromCharacter(s, kSaveFileVersion));
    EXPECT_EQ(s.remainingBits(), 0);
    EXPECT_TRUE(loaded.stateLoaded);
    EXPECT_EQ(loaded.recruitCount, 2);
    ASSERT_NE(loaded.getRecruit(0), nullptr);
    ASSERT_NE(loaded.getRecruit(1), nullptr);
    // Level 6 belongs to the recruit saved from slot 4, now in slot 1. The order of the recruits
    // is kept while the gaps between them close.
    EXPECT_EQ(loaded.getRecruit(1)->stats.get(CharacterStat::Level), 6);
    EXPECT_EQ(loaded.name, "Stonehold");
    EXPECT_EQ(loaded.getLifestoneHealth(), 40);
    EXPECT_EQ(loaded.getLifestoneMaxHealth(), 90);
    EXPECT_EQ(loaded.stats.get(CovenantStat::Money), 77);
    EXPECT_EQ(loaded.stats.get(CovenantStat::House), 3);
    EXPECT_EQ(loaded.influenceLeader, 2);
    EXPECT_EQ(loaded.totals.get(3), 12);

    // The block holds no slot numbers: saved again, the same bytes.
    EXPECT_EQ(bytesOf(loaded), bytes);

    // A mirror of one slot keeps the first recruit and drops the second.
    PlayerCovenantClient narrow;
    narrow.recruits.resize(1);
    BitStream again = streamOf(bytes, bytes.size());
    ASSERT_TRUE(narrow.readFromCharacter(again, kSaveFileVersion));
    EXPECT_EQ(narrow.recruitCount, 1);
    // The second recruit's record is passed over and not taken as an error, so the rest of the
    // block still arrives.
    EXPECT_EQ(narrow.getLifestoneHealth(), 40);
}

TEST_F(PlayerCovenantCharacterBlock, ABlockCutShortOrCountingPastItsBytesChangesNothing) {
    PlayerCovenantClient saved;
    fill(saved);
    std::vector<uint8_t> bytes = bytesOf(saved);
    for (size_t cut = 0; cut < bytes.size(); cut += 5) {
        PlayerCovenantClient mirror;
        mirror.name = "Before";
        BitStream s = streamOf(bytes, cut);
        EXPECT_FALSE(mirror.readFromCharacter(s, kSaveFileVersion)) << cut;
        // The reader may not touch the mirror until it has the whole block. If it assigned fields
        // as it went, a late cut would leave the new name beside old values, and stateLoaded could
        // vouch for half a state.
        EXPECT_EQ(mirror.name, "Before");
        EXPECT_FALSE(mirror.stateLoaded);
    }
    bytes[0] = bytes[1] = bytes[2] = 0x7F;  // a recruit count far past the bytes
    PlayerCovenantClient mirror;
    BitStream s = streamOf(bytes, bytes.size());
    EXPECT_FALSE(mirror.readFromCharacter(s, kSaveFileVersion));
    // The count has to run into the end of the stream and fail there, not be believed and used to
    // make that many recruits.
    EXPECT_TRUE(s.hasFailed());
}

TEST_F(PlayerCovenantCharacterBlock, TheFilesHandlersReadIntoTheMirrorOrSkipExactlyTheBlock) {
    PlayerCovenantClient saved;
    fill(saved);
    BitStream file;
    file.setBitPacked(false);
    PlayerCovenantClient::characterBlockOf(&saved).write(file, kNewestSaveRecordVersion);
    // This number follows the block directly. Reading 4242 back proves that a handler stopped
    // exactly at the block's end; one byte more or less would give another value.
    file.writeInt(32, 4242);  // the next row
    const std::vector<uint8_t> bytes = file.bytes();

    PlayerCovenantClient loaded;
    BitStream in = streamOf(bytes, bytes.size());
    ASSERT_TRUE(PlayerCovenantClient::characterBlockOf(&loaded).read(in, kNewestSaveRecordVersion));
    EXPECT_EQ(in.readInt(32), 4242);
    EXPECT_EQ(loaded.name, "Stonehold");

    // Without a mirror there is nothing to read into or write from, so both of those handlers are
    // empty and callers must test them. Only skip remains, and it must move past the block so the
    // following row can still be read.
    const CharacterCovenantBlock none = PlayerCovenantClient::characterBlockOf(nullptr);
    EXPECT_FALSE(none.read || none.write);
    BitStream skipped = streamOf(bytes, bytes.size());
    ASSERT_TRUE(none.skip(skipped, kNewestSaveRecordVersion));
    EXPECT_EQ(skipped.readInt(32), 4242);
    EXPECT_FALSE(skipped.hasFailed());
}

// ---- History, offers, treaties and warnings, in a running game client ----

std::vector<std::string> gPosted;

// A game client with a loaded database and posted overlay texts caught in gPosted. The member
// mirror_ is constructed before GameClient::setup() runs and destroyed after gGameClient is
// deleted, so neither its constructor nor its destructor may depend on the game client.
class PlayerCovenantInGame : public ::testing::Test {
protected:
    static SystemsSetup setup() {
        SystemsSetup s = databaseSetup(fixturePath("client"), {"resources", "sound", "gameData"});
        s.prefix = "thornvale-covenantmirror-";
        s.steps = {"resources", "sound"};
        return s;
    }
    PlayerCovenantInGame() : env_(setup()) {
        GameClient::setup();
        gGameClient->inGame = true;
        // gPosted and the poster hook are global to the process and outlive a test, so each test
        // starts with an empty list and takes the hook out again at its end.
        gPosted.clear();
        ClientSystem::textEventPoster = [](const ClientSystem::OverlayText& t) { gPosted.push_back(t.text); };
    }
    ~PlayerCovenantInGame() override {
        // A refused file stays refused for later saves. Without this call a refusal in one test
        // could reach into the next one that uses the same name.
        clearRefusedUserFiles();
        ClientSystem::textEventPoster = nullptr;
        delete gGameClient;
        gGameClient = nullptr;
    }
    // Covenant c's history stats are c * 100 + the stat's place.
    static void makeCovenants(int32_t count) {
        // Covenant 2 gets 204 for the stat in place 4, so a wrong covenant or place shows in the
        // value. A second call with a larger count extends the list and gives the earlier
        // covenants their values again.
        for (int32_t c = 0; c < count; ++c) {
            CovenantClient* covenant = gGameClient->getCovenant(c, true);
            covenant->index = c;
            for (int32_t k = 0; k < PlayerCovenantClient::kHistoryStats; ++k)
                covenant->stats.set(PlayerCovenantClient::kHistoryStatIndices[k], c * 100 + k);
        }
    }
    static void at(int32_t days, int32_t hours, int32_t minutes, float seconds = 0.0f) {
        gGameClient->clock = GameClock{days, hours, minutes, seconds};
    }
    static std::vector<uint8_t> historyBytes(const PlayerCovenantClient& mirror) {
        BitStream s;
        s.setBitPacked(false);
        mirror.writeHistory(s);
        return s.bytes();
    }

    SystemsEnvironment env_;
    PlayerCovenantClient mirror_;
};

TEST_F(PlayerCovenantInGame, FiveMinutesWithoutHistoryMakeEntriesZeroToFiveAtOnce) {
    makeCovenants(2);
    at(0, 0, 0);
    mirror_.update(0.016f);
    ASSERT_EQ(mirror_.historyEntryCount(), 1);
    at(0, 0, 0, 30.0f);
    mirror_.update(0.016f);
    EXPECT_EQ(mirror_.historyEntryCount(), 1);

    // House is the history stat in place 0, so this replaces the value 100 that makeCovenants()
    // gave covenant 1. A negative value is the only way to move the minimum below zero.
    gGameClient->getCovenant(1, false)->stats.set(CovenantStat::House, -4);
    at(0, 0, 5);
    mirror_.update(0.016f);
    // An entry's index is the clock's whole minutes, so minute 5 needs entries 0 to 5. Only the
    // last takes the present values; entries 1 to 4 stand for minutes nobody sampled and read as
    // zero.
    ASSERT_EQ(mirror_.historyEntryCount(), 6);
    for (int32_t entry = 1; entry < 5; ++entry)
        for (int32_t k = 0; k < PlayerCovenantClient::kHistoryStats; ++k)
            EXPECT_EQ(mirror_.historyValue(entry, 1, k), 0) << entry << " " << k;
    EXPECT_EQ(mirror_.historyValue(5, 1, 0), -4);
    EXPECT_EQ(mirror_.historyValue(5, 1, 8), 108);
    EXPECT_EQ(mirror_.historyValue(0, 0, 3), 3);
    EXPECT_EQ(mirror_.historyMinima[0], -4);
    EXPECT_EQ(mirror_.historyMaxima[8], 108);
    // The next sample is due one minute after the present clock, not one minute after the sample
    // that was missed.
    EXPECT_EQ(mirror_.nextSample.minutes, 6);

    // A day later: 1441 entries; the clock's hours count.
    at(1, 0, 0);
    // One day is 24 x 60 = 1440 minutes. That is the index of the new entry, so the list holds
    // 1441.
    mirror_.update(0.016f);
    EXPECT_EQ(mirror_.historyEntryCount(), 1441);
}

// A server that jumps its clock to the history's last minute costs the
// records of two minutes, not of every minute skipped; the skipped ones read
// as zeros.
TEST_F(PlayerCovenantInGame, AJumpOfTheClockHoldsNoRecordsForTheMinutesSkipped) {
    makeCovenants(8);
    at(0, 0, 0);
    mirror_.update(0.016f);
    const int32_t last = PlayerCovenantClient::kMaxHistoryEntries - 1;
    // Splits the last valid minute into days, hours and minutes, as the clock takes them, so the
    // sample lands on the final index the history allows.
    at(last / 1440, (last % 1440) / 60, last % 60);
    mirror_.update(0.016f);
    ASSERT_EQ(mirror_.historyEntryCount(), PlayerCovenantClient::kMaxHistoryEntries);
    size_t records = 0;
    // Capacity is summed and not size, because reserved space costs memory too. Two sampled
    // minutes of 8 covenants make the 16 records allowed, so a skipped entry must hold no storage
    // of its own.
    for (const PlayerCovenantClient::HistoryEntry& entry : mirror_.history) records += entry.capacity();
    EXPECT_LE(records, 16u);
    // Entry 500 holds no records, so historyValue() has to answer zero for a covenant beyond an
    // entry's end and not index into it.
    EXPECT_EQ(mirror_.historyValue(500, 3, 2), 0);
    EXPECT_EQ(mirror_.historyValue(last, 3, 2), 302);
}

TEST_F(PlayerCovenantInGame, AnEntryGrowsToTheCovenantListBeforeASampleWritesIt) {
    makeCovenants(1);
    at(0, 0, 0);
    // Calls the sampler directly, which stores one record in entry 0 because only one covenant
    // exists yet.
    mirror_.sampleHistory();
    makeCovenants(3);
    // The stored entry came with one record; the clock still points at it.
    mirror_.nextSample = GameClock{};
    // Samples minute 0 again, now with three covenants. The entry has to grow from one record to
    // three before it is written, or covenants 1 and 2 would be written past its end. Covenant 2's
    // second stat then reads 2 x 100 + 1 = 201.
    mirror_.sampleHistory();
    ASSERT_EQ(mirror_.historyEntryCount(), 1);
    EXPECT_EQ(mirror_.history[0].size(), 3u);
    EXPECT_EQ(mirror_.historyValue(0, 2, 1), 201);
}

TEST_F(PlayerCovenantInGame, TheOwnListEntryTakesWhatOnlyTheUpdateCarries) {
    makeCovenants(3);
    const auto caps = [](int32_t c) {
        const CovenantClient* entry = gGameClient->getCovenant(c, false);
        return std::vector<int32_t>{entry->raidTarget, entry->stats.get(CovenantStat::MaxNPCs),
                                    entry->stats.get(CovenantStat::MaxLifeStone)};
    };
    // Covenant 0's values serve as the baseline for all three entries, since makeCovenants() gives
    // these fields no value that differs between covenants.
    const std::vector<int32_t> untouched = caps(0);
    mirror_.raidTarget = 2;
    mirror_.stats.set(CovenantStat::MaxNPCs, 7);
    mirror_.stats.set(CovenantStat::MaxLifeStone, 250);
    // An index outside the list changes no entry.
    for (int32_t index : {-1, 3}) {
        // The indices lie one below and one past a list of three. Both must be ignored, as the
        // mirror may hold an index that has no entry in the list.
        mirror_.index = index;
        mirror_.refreshListEntry();
        for (int32_t c = 0; c < 3; ++c) EXPECT_EQ(caps(c), untouched) << index << " " << c;
    }
    mirror_.index = 1;
    mirror_.refreshListEntry();
    EXPECT_EQ(caps(1), (std::vector<int32_t>{2, 7, 250}));
    EXPECT_EQ(caps(0), untouched);
    EXPECT_EQ(caps(2), untouched);
    // The rest of the entry stays the game state's.
    EXPECT_EQ(gGameClient->getCovenant(1, false)->stats.get(CovenantStat::House), 100);
}

TEST_F(PlayerCovenantInGame, AClockPastTheHistorysBoundStopsSamplingWithOneLogLine) {
    makeCovenants(1);
    PrintCapture log({MessageNormal});
    at(70, 0, 0);  // 100,800 minutes
    // The second call meets the same condition and must stay silent, or a clock past the bound
    // would add a log line with every sample.
    mirror_.sampleHistory();
    mirror_.sampleHistory();
    EXPECT_EQ(mirror_.historyEntryCount(), 0);
    EXPECT_EQ(log.countWith("covenant history stops"), 1);
}

TEST_F(PlayerCovenantInGame, TheFileWritesEveryEntryAtTheLargestCountAndReadsBackTheSame) {
    makeCovenants(2);
    at(0, 0, 0);
    mirror_.sampleHistory();
    makeCovenants(3);
    at(0, 0, 1);
    mirror_.sampleHistory();
    // The first entry keeps its two records although a third covenant has joined. The stored
    // entries thus differ in length, which the file format cannot express.
    ASSERT_EQ(mirror_.history[0].size(), 2u);
    const std::vector<uint8_t> bytes = historyBytes(mirror_);
    // version, clock, 9 pairs, entries, per entry, 2 x 3 records.
    ASSERT_EQ(bytes.size(), size_t(4 * (1 + 4 + 18 + 2 + 2 * 3 * 9)));

    PlayerCovenantClient loaded;
    BitStream s;
    s.appendBytes(bytes.data(), bytes.size());
    s.rewind();
    // The file has one record count for all entries, so the writer uses the largest, 3, and fills
    // entry 0 with a record of zeros. In all that is 4 x 79 = 316 bytes, and entry 0 comes back
    // with three records.
    ASSERT_TRUE(loaded.readHistory(s));
    ASSERT_EQ(loaded.historyEntryCount(), 2);
    EXPECT_EQ(loaded.history[0].size(), 3u);
    EXPECT_EQ(loaded.historyValue(0, 2, 4), 0);
    EXPECT_EQ(loaded.historyValue(1, 2, 4), 204);
    EXPECT_EQ(loaded.nextSample.minutes, 2);
    // The zeros added on writing are now real records, and saving them must not change the file
    // again.
    EXPECT_EQ(historyBytes(loaded), bytes);
}

// A history file written by hand: the version, next sample at 0:00:03:00,
// the stats' pairs (maxima only in version 1), then the entries.
std::vector<uint8_t> handHistory(int32_t version, int32_t entries, int32_t perEntry, int32_t valuesWritten) {
    // The number of values written is separate from the two counts, so a file can claim more
    // records than it holds. Values run upward from 0, which makes a value its own position in the
    // file's records.
    BitStream s;
    s.setBitPacked(false);
    s.writeInt(32, version);
    for (int32_t v : {0, 0, 3}) s.writeInt(32, v);
    s.writeFloat(0.0f);
    for (int32_t k = 0; k < 9; ++k) {
        // Stat k has the minimum -k and the maximum 10 + k, so the second stat gets -1 and 11.
        // Version 1 has no minima, and its reader must not expect them.
        if (version >= 2) s.writeInt(32, -k);
        s.writeInt(32, 10 + k);
    }
    s.writeInt(32, entries);
    s.writeInt(32, perEntry);
    for (int32_t i = 0; i < valuesWritten; ++i) s.writeInt(32, i);
    return s.bytes();
}

TEST_F(PlayerCovenantInGame, HistoryFilesOfEachVersionAndBrokenOnes) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool read;
        int32_t firstMinimum;  // the second stat's
    };
    // Two entries of one record need 2 x 1 x 9 = 18 values, and 17 leave the last one short. The
    // cases past a bound hold all the data they claim, so only the bound itself can refuse them:
    // 100001 entries of no records need no values, and 33 records bring their 33 x 9.
    const Case cases[] = {
        {"version 1 keeps minima at 0", handHistory(1, 2, 1, 18), true, 0},
        {"version 2", handHistory(2, 2, 1, 18), true, -1},
        {"no entries", handHistory(2, 0, 0, 0), true, -1},
        {"a newer version", handHistory(3, 2, 1, 18), false, 0},
        {"version 0", handHistory(0, 2, 1, 18), false, 0},
        {"records cut short", handHistory(2, 2, 1, 17), false, 0},
        {"negative entries", handHistory(2, -1, 1, 0), false, 0},
        {"entries past the bound", handHistory(2, 100001, 0, 0), false, 0},
        {"records past the covenant bound", handHistory(2, 1, 33, 33 * 9), false, 0},
    };
    for (const Case& c : cases) {
        PlayerCovenantClient mirror;
        // Four entries are there before the read. A refused file must leave all four, while an
        // accepted one replaces them, even by none.
        mirror.history.assign(4, PlayerCovenantClient::HistoryEntry(1));
        BitStream s;
        s.appendBytes(c.bytes.data(), c.bytes.size());
        s.rewind();
        EXPECT_EQ(mirror.readHistory(s), c.read) << c.what;
        if (!c.read) {
            EXPECT_EQ(mirror.historyEntryCount(), 4) << c.what;
            continue;
        }
        EXPECT_EQ(mirror.historyMinima[1], c.firstMinimum) << c.what;
        EXPECT_EQ(mirror.historyMaxima[8], 18) << c.what;
        EXPECT_EQ(mirror.nextSample.minutes, 3) << c.what;
    }
    // Version 1's records.
    PlayerCovenantClient mirror;
    const std::vector<uint8_t> v1 = handHistory(1, 2, 1, 18);
    BitStream s;
    s.appendBytes(v1.data(), v1.size());
    s.rewind();
    ASSERT_TRUE(mirror.readHistory(s));
    // The second entry's ninth stat is value 1 x 9 + 8 = 17, the last one written.
    EXPECT_EQ(mirror.historyValue(1, 0, 8), 17);
    for (int32_t minimum : mirror.historyMinima) EXPECT_EQ(minimum, 0);
}

TEST_F(PlayerCovenantInGame, TheHistoryFileSavesSafelyAndABrokenOneIsNeitherReadNorWrittenOver) {
    makeCovenants(2);
    at(0, 0, 4);
    mirror_.sampleHistory();
    ASSERT_TRUE(mirror_.saveHistory("Ann"));
    const std::string path = userFilePath("Ann", "his");
    EXPECT_TRUE(gFileSystem->fileExists(WritableUser, path));

    PlayerCovenantClient loaded;
    ASSERT_TRUE(loaded.loadHistory("chars/Ann.chr"));
    // One sample at minute 4 makes entries 0 to 4, so the file brings back five. loadHistory()
    // takes a hero's path here and a bare name further down, and both lead to the same file.
    EXPECT_EQ(loaded.historyEntryCount(), 5);
    EXPECT_EQ(loaded.historyValue(4, 1, 2), 102);

    // A name the file rule changes finds the same file from its hero's path.
    ASSERT_TRUE(mirror_.saveHistory("Mr. Reed"));
    PlayerCovenantClient reed;
    // The file rule drops the dot of "Mr. Reed". Saving by the name and loading by the path must
    // both apply it, or the hero would lose the history.
    ASSERT_TRUE(reed.loadHistory("chars/Mr Reed.chr"));
    EXPECT_EQ(reed.historyEntryCount(), 5);

    // No file: nothing read, nothing lost.
    PlayerCovenantClient fresh;
    fresh.history.assign(2, PlayerCovenantClient::HistoryEntry(1));
    // A missing file counts as success, since a new hero has none yet. Only a file that exists and
    // cannot be read returns false.
    EXPECT_TRUE(fresh.loadHistory("Nobody"));
    EXPECT_EQ(fresh.historyEntryCount(), 2);

    // A newer file: an error, the history untouched, the file kept.
    const std::vector<uint8_t> newer = handHistory(3, 1, 1, 9);
    ASSERT_TRUE(gFileSystem->saveFileSafely(path, newer.data(), newer.size()));
    PlayerCovenantClient refused;
    {
        PrintCapture errors({MessageError, MessageWarning});
        EXPECT_FALSE(refused.loadHistory("Ann"));
        EXPECT_EQ(errors.countWith("either corrupt or from a newer version", "Ann.his"), 1);
        // The refused load blocks the save that follows. Otherwise the mirror's empty history
        // would replace a file that a newer game can still read.
        EXPECT_FALSE(refused.saveHistory("Ann"));
    }
    std::vector<char> after;
    ASSERT_TRUE(gFileSystem->loadFile(path, WritableUser, after));
    EXPECT_EQ(std::vector<uint8_t>(after.begin(), after.end()), newer);
}

TEST_F(PlayerCovenantInGame, OffersWithoutTermsAreKeptSilentlyAndSkipped) {
    makeCovenants(3);
    ClientTradeOffer empty;
    empty.kind = 4;
    mirror_.setOffer(1, empty);
    EXPECT_EQ(mirror_.getOffer(1).kind, 4);
    // The offer is stored with its kind but has no terms, so the search passes over covenant 1.
    EXPECT_EQ(mirror_.findCovenantWithOffers(), -1);

    ClientTradeOffer offer;
    offer.kind = 2;
    offer.terms.push_back(ClientTradeTerm{1, TradeTermKind::Money, 50});
    mirror_.setOffer(2, offer);
    mirror_.setOffer(7, offer);  // no such covenant
    EXPECT_EQ(mirror_.offers.size(), 3u);
    EXPECT_EQ(mirror_.findCovenantWithOffers(), 2);
    // Ignoring hides the offer from the search, although it had been found a moment earlier.
    mirror_.ignoreOffers(2);
    EXPECT_EQ(mirror_.findCovenantWithOffers(), -1);
    mirror_.setOffer(0, offer);
    EXPECT_EQ(mirror_.findCovenantWithOffers(), 0);
    mirror_.clearOffer(0);
    EXPECT_EQ(mirror_.findCovenantWithOffers(), -1);
    // Clearing takes the offer out of the search but leaves its kind readable.
    EXPECT_EQ(mirror_.getOffer(0).kind, 2);
    // An index outside the list yields an offer without terms, so callers can ask for any
    // covenant.
    EXPECT_TRUE(mirror_.getOffer(9).terms.empty());
}

TEST_F(PlayerCovenantInGame, TheOwnTreatiesFollowTheOtherCovenantsView) {
    makeCovenants(3);
    mirror_.index = 2;
    gGameClient->getCovenant(0, false)->setTreaty(2, CovenantTreaty::War);
    gGameClient->getCovenant(1, false)->setTreaty(2, CovenantTreaty::Alliance);
    mirror_.setTreaty(1, CovenantTreaty::War);
    // The check also refreshes the treaties, reading how each other covenant regards the one at
    // mirror_.index. The War set by hand for covenant 1 is therefore replaced by that covenant's
    // Alliance.
    mirror_.checkLifestoneWarnings(0.016f);
    EXPECT_EQ(mirror_.getTreaty(0), CovenantTreaty::War);
    EXPECT_EQ(mirror_.getTreaty(1), CovenantTreaty::Alliance);
    EXPECT_FALSE(mirror_.isProtectedCovenantUnderAttack());
    // Covenant 1 is the ally, so its flag counts as an attack on a protected covenant. Once the
    // player's own covenant is destroyed, the answer is false whatever the ally's flag says.
    gGameClient->getCovenant(1, false)->extraFlag = true;
    EXPECT_TRUE(mirror_.isProtectedCovenantUnderAttack());
    mirror_.destroyed = true;
    EXPECT_FALSE(mirror_.isProtectedCovenantUnderAttack());
}

TEST_F(PlayerCovenantInGame, TheAlarmSoundsAtOnceAndThenEveryFiveSeconds) {
    mirror_.checkLifestoneWarnings(1.0f);
    EXPECT_FALSE(mirror_.alarmActive);
    mirror_.underAttack = true;
    mirror_.checkLifestoneWarnings(0.016f);
    EXPECT_TRUE(mirror_.alarmActive);
    EXPECT_FLOAT_EQ(mirror_.alarmCooldown, 5.0f);
    mirror_.checkLifestoneWarnings(4.0f);
    EXPECT_FLOAT_EQ(mirror_.alarmCooldown, 1.0f);
    mirror_.checkLifestoneWarnings(1.5f);  // reaches 0 and sounds again
    // The cooldown had 1.0 left and 1.5 passed. It restarts at the full 5.0 and not at 4.5, so
    // time beyond zero is not carried over.
    EXPECT_FLOAT_EQ(mirror_.alarmCooldown, 5.0f);
    mirror_.underAttack = false;
    mirror_.checkLifestoneWarnings(7.0f);
    // With the attack over the cooldown still runs down, stops at zero and does not restart. A new
    // attack can then sound at once.
    EXPECT_FLOAT_EQ(mirror_.alarmCooldown, 0.0f);
}

TEST_F(PlayerCovenantInGame, EachLifestoneWarningNeedsTheRatioToHaveBeenAboveItsMark) {
    struct Step {
        int32_t health, maximum;
        const char* warning;  // "" none
    };
    // The steps share one mirror, so each starts from the ratio the previous one left, and their
    // order matters. From 0.8 to 0.05 only the gravest warning is posted, not one for each mark
    // passed. At 0.09 nothing follows, as 0.05 was already below the mark; the climb to 0.5 arms
    // it again. A maximum of 0 counts as a ratio of 1.0, which avoids a division by zero.
    const Step steps[] = {
        {80, 100, ""},
        {5, 100, "$$LifestoneAlmostDestroyed$$"},
        {9, 100, ""},
        {50, 100, ""},
        {6, 100, "$$LifestoneAlmostDestroyed$$"},
        {100, 100, ""},
        {70, 100, "$$LifestoneIsDamaged$$"},
        {45, 100, "$$LifestoneIsThreatened$$"},
        {20, 100, "$$LifestoneInDanger$$"},
        {0, 0, ""},
        {0, 0, ""},
        {10, 100, "$$LifestoneInDanger$$"},  // from 1.0 without a maximum
        {9, 100, "$$LifestoneAlmostDestroyed$$"},
    };
    for (const Step& step : steps) {
        gPosted.clear();
        mirror_.setLifestoneHealth(step.health);
        mirror_.setLifestoneMaxHealth(step.maximum);
        mirror_.checkLifestoneWarnings(0.016f);
        const std::vector<std::string> expected =
            *step.warning ? std::vector<std::string>{step.warning} : std::vector<std::string>{};
        // The whole list is compared, so a second warning in the same step fails as well as a
        // missing one.
        EXPECT_EQ(gPosted, expected) << step.health << "/" << step.maximum;
    }
}

TEST_F(PlayerCovenantInGame, AResetKeepsRecruitsAndTotalsAndClearsTheWorldsShare) {
    makeCovenants(2);
    mirror_.sampleHistory();
    mirror_.recruits[0] = std::make_unique<RecruitClient>();
    mirror_.totals.set(1, 9);
    ClientTradeOffer offer;
    offer.terms.push_back(ClientTradeTerm{0, TradeTermKind::Money, 5});
    mirror_.setOffer(1, offer);
    mirror_.underAttack = mirror_.raiding = true;
    // If 0.2 survived the reset, a new world whose lifestone is first seen at 0.2 would post no
    // warning, since the ratio would not have dropped through a mark. Starting again from 1.0 lets
    // it post.
    mirror_.lastLifestoneRatio = 0.2f;
    mirror_.reset();
    EXPECT_EQ(mirror_.historyEntryCount(), 0);
    EXPECT_EQ(mirror_.findCovenantWithOffers(), -1);
    EXPECT_FALSE(mirror_.underAttack || mirror_.raiding);
    EXPECT_FLOAT_EQ(mirror_.lastLifestoneRatio, 1.0f);
    // Recruits and totals belong to the player and go along to the next world, so reset() must not
    // touch them.
    EXPECT_NE(mirror_.getRecruit(0), nullptr);
    EXPECT_EQ(mirror_.totals.get(1), 9);
}

}  // namespace
