// The user's five files through a whole save, a restart of the systems, a
// load and a second save: a hero with a covenant of six recruits in her
// party, six quests, full shared-stash bags, both tallies and a history,
// under rules that use covenants and the shared stash. Each file of the
// second save is the first one's bytes.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "client/ClientSystem.h"
#include "client/GameClient.h"
#include "client/InventoryClient.h"
#include "client/ItemClient.h"
#include "client/PlayerClient.h"
#include "client/PlayerCovenantClient.h"
#include "client/QuestClient.h"
#include "client/RecruitClient.h"
#include "client/UserProfile.h"
#include "engine/console/UserVarSystem.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/files/FileSystem.h"
#include "engine/files/UserFiles.h"
#include "engine/net/BitStream.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "support/TestSupport.h"

namespace {
namespace Group = InventoryGroupIndex;

// Checks that the client's saved state survives being read back, by running the client twice. The
// first ClientRun fills a hero, a covenant and a profile, saves them and hands the files' bytes to
// the test; the second writes those bytes back, loads them and saves again with nothing changed in
// between. Each run must load first, then call join(), then save. SavedFiles holds the contents by
// their position in this list, so its size has to match the list's length.
const char* const kFiles[] = {"chars/Ann.chr", "chars/Ann.his", "chars/Tester.usr", "chars/global.sav",
                              "chars/covenant.sav"};
using SavedFiles = std::array<std::string, 5>;

// One run of the program's client: the systems on the quest fixture's base,
// its rules set to use covenants, six recruits and the shared stash, and the
// hero "Ann".
class ClientRun {
public:
    // The rules are changed after the systems have loaded and before any loadGame, which works
    // under them. Both runs set the same names, so both use the same character file names.
    ClientRun() : env_(setup()) {
        GameClient::setup();
        gGameData->usingCovenants = true;
        gGameData->useSharedStash = true;
        gGameData->maxRecruits = 6;
        gUserVarSystem->setTextByName("PlayerName", "Ann");
        gUserVarSystem->setTextByName("CovenantName", "Thorns");
    }
    // The profile and the game state go while the game client still exists, and env_ is destroyed
    // last, as a member. Forgetting the refused files keeps one run's refusals from reaching the
    // next.
    ~ClientRun() {
        UserProfile::dropCurrent();
        gClientSystem->clearGameState();
        delete gGameClient;
        gGameClient = nullptr;
        clearRefusedUserFiles();
    }
    // A copy would run the destructor a second time on the same globals.
    ClientRun(const ClientRun&) = delete;
    ClientRun& operator=(const ClientRun&) = delete;

    static std::string path(const char* file) { return gFileSystem->getFullPath(file, WritableUser); }
    SavedFiles read() const {
        SavedFiles bytes;
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = readWholeFile(path(kFiles[i]));
        return bytes;
    }
    // A failed assertion leaves this function alone; the calling test goes on and meets the
    // missing file when it loads.
    void write(const SavedFiles& bytes) const {
        for (size_t i = 0; i < bytes.size(); ++i) ASSERT_TRUE(writeWholeFile(path(kFiles[i]), bytes[i])) << kFiles[i];
    }
    // The client's save and the profile's, as leaving a game runs them.
    void saveAll() const {
        gClientSystem->saveGame(false);
        // The profile is checked before use, because the next line calls through it.
        ASSERT_NE(UserProfile::current(), nullptr);
        ASSERT_TRUE(UserProfile::current()->save());
    }
    // What the server gives a joining hero before anything else: its table
    // entity with the health it joined with. Connecting builds the hero's
    // new-character record, which takes the lists its file held.
    static void join(PlayerClient& hero) {
        EntityClient* table = gGameClient->makeEntity(9);
        table->setMaxHealth(hero.maxHealth());
        table->setHealth(hero.health());
        hero.setTableEntity(9);
        // The stream is thrown away; what matters is what writing the record does to the hero.
        BitStream connect;
        hero.writeNewCharacter(connect, hero.lastAdventureNumber, hero.lastWorldNumber);
    }

private:
    static SystemsSetup setup() {
        SystemsSetup s = databaseSetup(fixturePath("shared/quests"), {"resources", "gameData", "clientHost"});
        s.prefix = "thornvale-roundtrip-";
        return s;
    }
    SystemsEnvironment env_;
};

// Returns a raw pointer for the caller to put into an inventory. The durability serves as a mark
// by which each item's bytes can be told apart.
ItemClient* item(const char* entry, int32_t durability) {
    auto* made = new ItemClient();
    made->setEntry(gDatabase->findEntry(entry));
    made->durability = durability;
    return made;
}

int32_t indexOf(const char* entry) { return gDatabase->findEntry(entry)->index; }

// Everything of the first run's hero, her covenant and her user.
void fill(PlayerClient& hero, PlayerCovenantClient& covenant, UserProfile& profile) {
    hero.setMaxHealth(120);
    hero.setHealth(77);
    hero.lastAdventureNumber = 1;
    hero.lastWorldNumber = 0x5151u;
    hero.townGate = WorldPosition{0, 128.0f, 64.0f, true};
    hero.covenantGate = WorldPosition{2, 32.0f, 48.0f, true};
    // Neighbouring stats get different values, so a shifted or swapped stat shows in the bytes:
    // stat 10 holds 31 and stat 11 holds 34.
    for (int32_t stat = 0; stat < 80; ++stat) hero.stats.set(stat, 3 * stat + 1);
    // Stat 92 lies past the loop's last index, 79, so the loop doesn't disturb the class.
    hero.stats.set(92, gGameData->findCharacterClassIndex("ClassRanger"));
    // A class of its own trees: no chosen ones.
    hero.stats.set(116, -1);
    hero.stats.set(117, -1);
    for (int32_t i = 0; i < PlayerClient::kFunStatCount; ++i) hero.funStats[i] = i * 5;
    // The bits are spread over several bytes, and 40 and 65 also lie beyond the first 32.
    for (int32_t bit : {1, 9, 40, 65}) hero.playerFlags[size_t(bit)] = true;
    // Her own bags, and the shared stash with all its bags full.
    hero.inventory->setGroupSize(0, 4);
    hero.inventory->putItem(0, 1, item("RingGold", 11));
    for (int32_t group = Group::SharedStash; group <= Group::SharedStashBag8; ++group) {
        // Each of the stash's bags gets six places, and the inner loop fills all six, even places
        // with letters and odd ones with rings.
        hero.inventory->setGroupSize(group, 6);
        for (int32_t slot = 0; slot < 6; ++slot)
            hero.inventory->putItem(group, slot, item(slot % 2 ? "RingGold" : "LetterSealed", group + slot));
    }
    hero.itemSetSwitched = true;
    hero.useSlots = {{1, 0, 2, 4}, {0, -1, -1, 9}, {2, 1, 0, -1}};
    // The flags are sized first, since the next line writes by index.
    hero.helpTopicsSeen.assign(12, false);
    hero.helpTopicsSeen[3] = true;
    hero.knownLevels.assign(10, false);
    hero.knownLevels[0] = hero.knownLevels[4] = true;
    const char* const quests[PlayerClient::kQuestSlots] = {"TQKillMonsters", "TQCount5", "TQCharms",
                                                           "TQRevenge",      "TQBoss",   "TQClearLevel"};
    for (int32_t slot = 0; slot < PlayerClient::kQuestSlots; ++slot) {
        auto quest = std::make_unique<QuestClient>();
        // The seeds differ from slot to slot: slot 2 gets 7 and 16.
        quest->npcNameSeed = {uint32_t(slot) * 3u + 1u, uint32_t(slot) * 7u + 2u};
        quest->assignDefinition(GameClock{1, 2, 3, 4.5f}, 3 + slot, 100u + uint32_t(slot),
                                gDatabase->findEntry(quests[slot]), slot);
        // The definition is assigned above, before the parameters are rolled and the targets
        // generated, as both steps work on the chosen quest.
        quest->rollParameters(false);
        quest->generateTargets();
        quest->questId = 40 + slot;
        // The slot's id and the record must name the same quest; slot 5 holds 45 in both.
        hero.questSlots[slot] = quest->questId;
        hero.questRecords[slot] = std::move(quest);
    }
    // The party names recruits by their place in the covenant, and the loop further down fills
    // these six places.
    hero.recruitSlots = {0, 1, 2, 3, 4, 5};
    hero.randomValue = 0xDECAFu;
    hero.storePosition(WorldPosition{3, 250.0f, 410.5f, true});
    hero.setFacing(6);
    hero.killTally[indexOf("MonsterMireling")] = 31;
    hero.killTally[indexOf("MonsterHusk")] = 4;
    hero.deathTally[indexOf("MonsterWarden")] = 2;

    covenant.name = "Thorns";
    // A failure here returns from fill() and no further, so the test asks HasFatalFailure()
    // afterwards. The loop below writes six places without growing the list.
    ASSERT_GE(covenant.recruits.size(), 6u);
    for (int32_t slot = 0; slot < 6; ++slot) {
        auto recruit = std::make_unique<RecruitClient>();
        recruit->entry = indexOf(slot % 2 ? "MonsterSkulker" : "MonsterMireling");
        recruit->stats.set(CharacterStat::Level, slot + 2);
        covenant.recruits[size_t(slot)] = std::move(recruit);
    }
    // The recruits were put in directly, so the count has to be set by hand to agree with them.
    covenant.recruitCount = 6;
    covenant.stats.set(CovenantStat::Money, 345);
    covenant.totals.set(3, 12);
    covenant.influenceLeader = 1;
    covenant.setLifestoneHealth(40);
    covenant.setLifestoneMaxHealth(90);
    covenant.inventory->setGroupSize(2, 3);
    covenant.inventory->getGroup(2)->setItem(1, item("RingGold", 5));
    covenant.nextSample = GameClock{0, 1, 7, 0.0f};
    for (int32_t entry = 0; entry < 5; ++entry) {
        // A sample holds one row of figures for each of three covenants. Entry 4, covenant 2,
        // figure k gets 4 * 100 + 2 * 10 + k, which is 420 + k.
        PlayerCovenantClient::HistoryEntry sample(3);
        for (int32_t c = 0; c < 3; ++c)
            for (int32_t k = 0; k < PlayerCovenantClient::kHistoryStats; ++k)
                sample[size_t(c)][size_t(k)] = entry * 100 + c * 10 + k;
        covenant.history.push_back(sample);
    }
    for (int32_t k = 0; k < PlayerCovenantClient::kHistoryStats; ++k) {
        // The extremes agree with the samples above: entry 0 of covenant 0 gives k as the smallest
        // value, and entry 4 of covenant 2 gives 420 + k as the largest.
        covenant.historyMinima[size_t(k)] = k;
        covenant.historyMaxima[size_t(k)] = 420 + k;
    }

    profile.addUnlock("UnlockPathfinder");
    profile.addKill(indexOf("MonsterHusk"));
    profile.addKill(indexOf("MonsterHusk"));
    profile.addDeath(indexOf("MonsterWarden"));
}
}  // namespace

TEST(UserFilesRoundTrip, EveryFileLoadedAndSavedAgainIsTheFirstSavesBytes) {
    // Declared outside the block so that the bytes outlive the first run, whose systems are gone
    // when the block ends.
    SavedFiles first;
    {
        ClientRun run;
        // The user must exist before the game loads, because fill() and saveAll() work on the
        // current profile.
        ASSERT_TRUE(UserProfile::createUser("Tester"));
        ASSERT_TRUE(gClientSystem->loadGame(false));
        PlayerClient& hero = *gClientSystem->hero;
        PlayerCovenantClient* covenant = gClientSystem->covenantMirror();
        ASSERT_NE(covenant, nullptr);
        fill(hero, *covenant, *UserProfile::current());
        // An assertion that failed inside fill() has not stopped this test, and half-filled state
        // is not worth saving.
        if (HasFatalFailure()) return;
        ClientRun::join(hero);
        run.saveAll();
        first = run.read();
    }
    // Without this check, files that were missing or empty in both runs would compare as equal.
    for (size_t i = 0; i < first.size(); ++i) ASSERT_GT(first[i].size(), 8u) << kFiles[i];

    ClientRun run;
    run.write(first);
    ASSERT_TRUE(UserProfile::selectUser("Tester"));
    ASSERT_TRUE(gClientSystem->loadGame(true));
    PlayerClient& hero = *gClientSystem->hero;
    // These checks show that the load took the files in. Two saves of an unloaded hero would prove
    // nothing.
    EXPECT_TRUE(hero.loadedFromFile);
    ASSERT_NE(hero.questRecords[5], nullptr);
    EXPECT_FALSE(hero.questRecords[5]->isEmpty());
    ASSERT_NE(gClientSystem->covenantMirror(), nullptr);
    EXPECT_EQ(gClientSystem->covenantMirror()->recruitCount, 6);
    EXPECT_EQ(gClientSystem->covenantMirror()->historyEntryCount(), 5);
    // The second hero joins exactly as the first did, so any difference in the bytes comes from
    // loading or saving.
    ClientRun::join(hero);
    run.saveAll();
    const SavedFiles second = run.read();
    for (size_t i = 0; i < first.size(); ++i) {
        SCOPED_TRACE(kFiles[i]);
        EXPECT_EQ(second[i].size(), first[i].size());
        // Counts the bytes the two files share from the start: if they first differ at byte 40, it
        // stops at 40, which the message reports. A second file that is merely longer still
        // reaches the full count, and the size check above catches that.
        size_t at = 0;
        while (at < first[i].size() && at < second[i].size() && first[i][at] == second[i][at]) ++at;
        EXPECT_EQ(at, first[i].size()) << "first difference at byte " << at;
    }
}
