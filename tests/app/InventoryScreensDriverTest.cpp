// The slot screens on the sample content through the real start-up: a game
// of both halves whose hero, the content's default WarriorMale, opens the
// inventory, every bag and the skill tree with the lines the Hud's buttons
// run, then stands beside the town's provisioner and talks to it, which
// opens its wares. Every icon loads: the log stays clean.
#include <gtest/gtest.h>

#include <string>

#include "app/Application.h"
#include "client/ClientSystem.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "driver/Driver.h"
#include "engine/console/CommandSystem.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "gamedata/GameData.h"
#include "netplay/ServerHost.h"
#include "server/Actor.h"
#include "server/Game.h"
#include "server/Player.h"
#include "ui/core/UIMenu.h"
#include "ui/core/UISystem.h"
#include "ui/widgets/UIItemSlot.h"

namespace {
const std::string kContent = std::string(THORNVALE_SOURCE_DIR) + "/content";

bool shown(const char* name) {
    const UIMenu* menu = gUISystem ? gUISystem->findMenu(name) : nullptr;
    return menu && menu->isShown();
}

Actor* provisioner() {
    for (const auto& slot : gGame->entityTable()) {
        auto* actor = dynamic_cast<Actor*>(slot.entity);
        if (actor && actor->getEntry() && actor->getEntry()->name == "MonsterTownsfolkProvisioner") return actor;
    }
    return nullptr;
}
}  // namespace

TEST(InventoryScreensOnContent, TheWarriorOpensEveryScreenAndTheProvisionersWares) {
    DriverOptions options;
    options.baseFolder = kContent;
    options.script = {"start both 0 0"};
    options.frames = 2000;
    enum class Step { Join, Screens, Walk, Talk, Wares, Done } step = Step::Join;
    int32_t odo = -1;
    int waitedFrom = -1;
    bool inventory = false, bag0 = false, skills = false, wares = false;
    options.afterFrame = [&](int frame) {
        ClientSystem* client = gClientSystem;
        if (step == Step::Done || !client || !client->inGame || !client->hero || !client->getPlayerEntity()) return;
        NetConnection* connection = gServerHost ? gServerHost->connectionAt(0) : nullptr;
        Player* server = connection ? connection->hero.get() : nullptr;
        if (!server || client->hero->position().level < 0 || server->awaitingWarpConfirm()) return;
        switch (step) {
            case Step::Join:
                for (const char* line : {"toggleMenu Inventory", "toggleMenu bag0", "toggleMenu bag1",
                                         "toggleMenu bag2", "toggleMenu bag3", "toggleMenu SkillTree"})
                    gCommandSystem->executeLine(line, true);
                waitedFrom = frame;
                step = Step::Screens;
                return;
            case Step::Screens:
                // A few frames draw every slot and its icon.
                if (frame - waitedFrom < 10) return;
                inventory = shown("Inventory");
                bag0 = shown("bag0");
                skills = shown("SkillTree");
                if (Actor* found = provisioner()) {
                    odo = found->entityNumber();
                    WorldPosition beside = found->position();
                    beside.x -= gGameData->gridWidth;
                    server->warpTo(beside);
                    step = Step::Walk;
                }
                return;
            case Step::Walk:
                if (EntityClient* vendor = gGameClient->getEntity(odo)) {
                    client->hero->interactWithEntity(vendor, false);
                    // The provisioner also gives quests, and its talk menu's
                    // trade button turns the talk into a trade.
                    client->hero->setAction(22, true);
                    waitedFrom = frame;
                    step = Step::Talk;
                }
                return;
            case Step::Talk:
            case Step::Wares: {
                const auto* ware = dynamic_cast<const UIItemSlot*>(gUISystem->findWidget("Buy-sell::Ware0"));
                // Its talk menu's button opens the wares too.
                if (step == Step::Talk && !shown("Buy-sell") && ware && ware->hasItem())
                    gCommandSystem->executeLine("toggleMenu Buy-sell", true);
                if (step == Step::Talk && shown("Buy-sell") && ware && ware->hasItem()) {
                    wares = true;
                    step = Step::Wares;
                    waitedFrom = frame;
                }
                if (step == Step::Wares && frame - waitedFrom >= 10) {
                    step = Step::Done;
                    gApp.running = false;
                }
                return;
            }
            default:
                return;
        }
    };
    const DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(inventory);
    EXPECT_TRUE(bag0);
    EXPECT_TRUE(skills);
    EXPECT_GE(odo, 0) << "the town holds its provisioner";
    EXPECT_TRUE(wares);
    EXPECT_EQ(step, Step::Done);
    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    EXPECT_EQ(log.find("Couldn't find"), std::string::npos) << log;
    EXPECT_EQ(log.find("^c005"), std::string::npos) << "no warning\n" << log;
    EXPECT_EQ(log.find("^c001"), std::string::npos) << "no error\n" << log;
}
