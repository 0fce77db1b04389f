// The real start-up on the sample content: a joined warrior walks out of the
// town into the first level beside it, activates that level's gate, goes home
// through it and comes back with the gate list's command, then stores a
// potion in its own stash in town and takes it out again. Every line the
// client would send goes through the server's command table; the log stays
// clean.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "driver/Driver.h"
#include "engine/data/DatabaseEntry.h"
#include "gamedata/EnumNames.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/PlayerRoster.h"
#include "server/ServerSystem.h"
#include "server/Town.h"
#include "server/objects/Gate.h"
#include "server/objects/Item.h"
#include "server/objects/Stash.h"
#include "support/TestSupport.h"
#include "worldgen/AreaFlagList.h"
#include "worldgen/Level.h"
#include "worldgen/World.h"

namespace {

namespace Group = InventoryGroupIndex;

class GateStashRoad {
public:
    explicit GateStashRoad(Player* hero) : hero_(hero) {}

    void run() {
        confirmWarp();
        // Out of the town into the first level beside it that holds a level
        // gate: town and fields meet at open edges, so the client's walk
        // carries the hero over and reaches the server as reported places.
        Gate* levelGate = nullptr;
        const Level* town = gWorld->getLevel(0);
        ASSERT_NE(town, nullptr);
        for (int32_t next : town->neighbours)
            if (!levelGate && next > 0) levelGate = gGame->town().findFreeGateInLevel(next);
        ASSERT_NE(levelGate, nullptr) << "a level beside the town has a level gate";
        const int32_t field = levelGate->position().level;
        walkTo(Gate::spotBeside(levelGate->position(), hero_));
        ticks(2);
        EXPECT_TRUE(hero_->visitedLevels()[size_t(field)]);

        // Its level gate: activated first, then home.
        use(levelGate);
        EXPECT_EQ(hero_->position().level, field) << "the first use only activates";
        EXPECT_FALSE(hero_->awaitingWarpConfirm());
        const AreaFlagEntry* entry = hero_->activatedGates().findByLevel(field, gWorld->getDifficulty());
        ASSERT_TRUE(entry && entry->flag);
        use(levelGate);
        EXPECT_EQ(hero_->position().level, 0) << "the second use leads home";
        confirmWarp();

        // Back with the gate list's command.
        int32_t gateNumber = -1;
        for (size_t i = 0; i < hero_->activatedGates().entries.size(); ++i)
            if (hero_->activatedGates().entries[i].get() == entry) gateNumber = int32_t(i);
        send("gate " + std::to_string(gateNumber));
        ASSERT_EQ(hero_->position().level, field);
        EXPECT_TRUE(hero_->position().withinDistance(levelGate->position(), 4.0f * 64.0f));
        confirmWarp();

        // Home once more, to the hero's own stash.
        use(levelGate);
        ASSERT_EQ(hero_->position().level, 0);
        confirmWarp();
        Stash* stash = nullptr;
        for (const EntitySlot& slot : gGame->entityTable())
            if (auto* found = dynamic_cast<Stash*>(slot.entity))
                if (found->getEntry() && found->getEntry()->getInt("PlayerStash") != 0) stash = found;
        ASSERT_NE(stash, nullptr) << "the town has the player stash";
        walkTo(Gate::spotBeside(stash->position(), hero_));
        hero_->setAction(PlayerActionCode::Loot, stash->entityNumber());
        ticks(2);

        const ItemBase* potion = hero_->getItem(Group::Bag1, 0);
        ASSERT_NE(potion, nullptr);
        const InventorySlotGroup* own = hero_->Sentient::getInventoryGroup(Group::Stash);
        ASSERT_NE(own, nullptr);
        send("moveItem " + std::to_string(Group::Bag1) + " 0 " + std::to_string(Group::Loot) + " 0");
        EXPECT_EQ(own->itemAt(0), potion) << "stored in the hero's own stash";
        EXPECT_EQ(hero_->getItem(Group::Bag1, 0), nullptr);
        send("moveItem " + std::to_string(Group::Loot) + " 0 " + std::to_string(Group::Bag1) + " 0");
        EXPECT_EQ(hero_->getItem(Group::Bag1, 0), potion) << "taken out again";
        EXPECT_EQ(own->itemAt(0), nullptr);
        hero_->setAction(PlayerActionCode::None, -1);
        ticks(2);
    }

private:
    static void ticks(int32_t count) {
        for (int32_t i = 0; i < count; ++i) gGame->update(0.05f);
    }
    void send(const std::string& line) {
        ServerConnection* connection = gServerSystem ? gServerSystem->findConnection(hero_) : nullptr;
        if (connection) connection->commandBudget().saved = Game::kMaxSavedCommandLines;
        EXPECT_TRUE(gGame->runClientCommand(line, connection, hero_)) << line;
        ticks(1);
    }
    // The client's walk reaches the server as the positions it reports.
    void walkTo(const WorldPosition& where) { EXPECT_TRUE(hero_->takeReportedPosition(where, where)); }
    void use(Gate* gate) {
        walkTo(Gate::spotBeside(gate->position(), hero_));
        hero_->setAction(PlayerActionCode::StartUse, gate->entityNumber());
        hero_->setAction(PlayerActionCode::None, -1);
        ticks(2);
    }
    void confirmWarp() {
        ASSERT_TRUE(hero_->awaitingWarpConfirm());
        const WorldPosition warp = hero_->warpPosition();
        char line[96];
        std::snprintf(line, sizeof line, "WarpConfirm %d %.1f %.1f", warp.level, warp.x, warp.y);
        send(line);
        EXPECT_FALSE(hero_->awaitingWarpConfirm()) << line;
    }

    Player* hero_;
};

TEST(GateStashDriver, AWarriorTravelsTheGatesAndUsesItsStashWithACleanLog) {
    DriverOptions options;
    options.baseFolder = std::string(THORNVALE_SOURCE_DIR) + "/content";
    options.frames = 20;
    bool travelled = false;
    options.afterFrame = [&](int frame) {
        ASSERT_NE(gGame, nullptr);
        if (frame == 0) {
            startDriverWorld();
            ASSERT_TRUE(gGame->isStarted());
            Player* hero = joinDriverHero("WarriorMale", "Wren");
            ASSERT_NE(hero, nullptr);
            // As the host finishes a join: the hero is warped where it stands.
            gGame->roster().onPlayerJoined(hero);
            gGame->update(0.05f);
            GateStashRoad road(hero);
            road.run();
            travelled = !::testing::Test::HasFatalFailure();
        }
        gGame->update(0.05f);
    };
    DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(travelled);
    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    for (const char* trouble : {"Warning", "WARNING", "Error", "ERROR", "Couldn't"})
        EXPECT_EQ(log.find(trouble), std::string::npos) << trouble << "\n" << log.substr(0, 4000);
}

}  // namespace
