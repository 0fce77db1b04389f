// A save killed at any moment: a child process saves two states of every
// user file in turn, without end, and is killed at random moments. Each file
// must then hold one of the two states whole.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "client/CharacterFile.h"
#include "client/GameClient.h"
#include "client/InventoryClient.h"
#include "client/ItemClient.h"
#include "client/PlayerClient.h"
#include "client/PlayerCovenantClient.h"
#include "client/SharedStashFiles.h"
#include "client/UserProfile.h"
#include "engine/data/Database.h"
#include "engine/files/FileSystem.h"
#include "engine/files/UserFiles.h"
#include "support/TestSupport.h"

namespace {
// The delays average 7.5 milliseconds, so 200 rounds spend about 1.5 seconds waiting.
constexpr int32_t kKills = 200;

class SaveKill : public ::testing::Test {
protected:
    static SystemsSetup setup() {
        SystemsSetup s = databaseSetup(fixturePath("client/hero"), {"resources", "gameData", "clientHost"});
        s.prefix = "thornvale-savekill-";
        return s;
    }
    SaveKill() : env_(setup()) { GameClient::setup(); }
    ~SaveKill() override {
        delete gGameClient;
        gGameClient = nullptr;
        clearRefusedUserFiles();
    }
    SystemsEnvironment env_;
};

// One of the two states of all five files.
struct State {
    // Building a state uses gGameClient and gDatabase, so it can only be done once the fixture is
    // set up. The argument is 0 or 1, and each saved part is given values that depend on it.
    std::unique_ptr<PlayerClient> hero = std::make_unique<PlayerClient>();
    InventoryClient covenantInventory;
    PlayerCovenantClient covenant;
    UserProfile profile;

    explicit State(int32_t which) {
        hero->setName("Ann");
        gGameClient->makeEntity(5)->setMaxHealth(50 + which);
        hero->setTableEntity(5);
        hero->stats.set(0, 10 + which);
        // The second state is much longer, so a torn write would show.
        hero->useSlots.assign(size_t(2 + 60 * which), PlayerClient::UseSlot{1, 0, which, 7});
        hero->inventory->setGroupSize(InventoryGroupIndex::SharedStash, 4 + which);
        auto* bow = new ItemClient();
        bow->setEntry(gDatabase->findEntry("FixtureBow"));
        bow->durability = 3 + which;
        hero->inventory->putItem(InventoryGroupIndex::SharedStash, which, bow);
        covenantInventory.setGroupSize(6, 3 + which);
        // One entry against 41, so the two history files differ clearly in length.
        covenant.history.assign(size_t(1 + 40 * which), PlayerCovenantClient::HistoryEntry(2));
        profile.userName = "Tester";
        // The bound is inclusive: state 0 gets one unlock and state 1 gets 31, so neither profile
        // is empty.
        for (int32_t i = 0; i <= which * 30; ++i) profile.addUnlock("Unlock" + std::to_string(i));
    }
    // Saves every file through the program's own savers.
    bool saveAll() {
        // The savers run in order and the chain stops at the first that fails, so true means that
        // all five files were written.
        return saveCharacterFile(*hero) && sharedstash::saveHeroStash(*hero->inventory) &&
               sharedstash::saveCovenantStash(covenantInventory) && covenant.saveHistory("Ann") && profile.save();
    }
};

const char* const kFiles[] = {"chars/Ann.chr", "chars/global.sav", "chars/covenant.sav", "chars/Ann.his",
                              "chars/Tester.usr"};

std::array<std::vector<char>, 5> readAll() {
    std::array<std::vector<char>, 5> bytes;
    // The result is not checked here. A file that yields nothing leaves its buffer empty, and the
    // test asserts that the first state's bytes are not.
    for (size_t i = 0; i < 5; ++i) gFileSystem->loadFile(kFiles[i], WritableUser, bytes[i]);
    return bytes;
}
}  // namespace

TEST_F(SaveKill, EveryFileHoldsOneWholeStateWhereverTheSaveWasKilled) {
    State a(0), b(1);
    // Each state is saved once undisturbed to get its reference bytes. The first state goes last,
    // so all five files exist and are whole before the first kill.
    ASSERT_TRUE(b.saveAll());
    const auto bytesB = readAll();
    ASSERT_TRUE(a.saveAll());
    const auto bytesA = readAll();
    for (size_t i = 0; i < 5; ++i) {
        ASSERT_FALSE(bytesA[i].empty()) << kFiles[i];
        // The states must differ in every file. Equal bytes would make the check after a kill
        // unable to show a mixture of the two.
        ASSERT_NE(bytesA[i], bytesB[i]) << kFiles[i];
    }

    // The fixed seed repeats the same delays on every run, though where a kill lands in a save
    // still depends on scheduling.
    std::mt19937 random(20261215u);
    std::uniform_int_distribution<int> microseconds(0, 15000);
    for (int32_t round = 0; round < kKills; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child never leaves this loop, so it cannot return into the test framework or run
            // the fixture's destructor on its copy of the process. It has its own copies of both
            // states and starts with the first.
            for (int32_t turn = 0;; ++turn) (turn % 2 ? b : a).saveAll();
        }
        usleep(useconds_t(microseconds(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        // Waiting collects the child and makes sure it is gone before the files are read; a living
        // child could still change them during the comparison.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        // Each file is judged alone. A kill between two savers leaves some files in one state and
        // some in the other, which is allowed.
        const auto now = readAll();
        for (size_t i = 0; i < 5; ++i)
            ASSERT_TRUE(now[i] == bytesA[i] || now[i] == bytesB[i]) << kFiles[i] << " after kill " << round;
    }
    // And the files load whole as the game reads them.
    PlayerClient back;
    // The last kill decides which state each file holds, so these loads check only that the game's
    // own readers accept them, not which values they bring.
    EXPECT_EQ(loadCharacterFile(back, "Ann", CharacterReadOptions{}), CharacterFileStatus::Loaded);
    InventoryClient stash;
    EXPECT_EQ(sharedstash::loadHeroStash(stash), sharedstash::LoadResult::Loaded);
    EXPECT_EQ(sharedstash::loadCovenantStash(stash), sharedstash::LoadResult::Loaded);
    PlayerCovenantClient covenant;
    EXPECT_TRUE(covenant.loadHistory("Ann"));
    UserProfile profile;
    EXPECT_TRUE(profile.load("Tester"));
}
