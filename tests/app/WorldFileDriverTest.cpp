// A single-player game on the sample content, through the real start-up:
// the world is changed, "Save and exit" writes the hero and the world, and a
// second run's Continue finds the same hero in the same world (its seed, its
// clock, the entities saved with it and the town's people).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/ClientSystem.h"
#include "client/PlayerClient.h"
#include "driver/Driver.h"
#include "engine/console/CommandSystem.h"
#include "engine/core/StringUtils.h"
#include "server/Actor.h"
#include "server/Game.h"
#include "server/Town.h"
#include "shared/InventoryBase.h"
#include "support/TestSupport.h"
#include "worldgen/World.h"

namespace {
const std::string kContent = std::string(THORNVALE_SOURCE_DIR) + "/content";

// The server's world as a continued game must find it.
std::string worldState() {
    if (!gGame || !gWorld) return {};
    std::string text =
        formatString("seed %d levels %d day %d clock %d %d %d\n", gWorld->seed, gWorld->getLevelCount(),
                     gGame->dayOfYear, gGame->clock().days, gGame->clock().hours, gGame->clock().minutes);
    for (const EntitySlot& slot : gGame->entityTable()) {
        const Entity* e = slot.entity;
        // Covenants are not kept: their towns are built again, not restored.
        if (!e || !e->isSavedWithWorld() || !e->hasModel() || e->covenantIndex() >= 0) continue;
        // A creature keeps its health; an object is made anew from its entry.
        const int32_t health = dynamic_cast<const Actor*>(e) ? e->health() : 0;
        text += formatString("%s %d %.1f %.1f %d\n", e->entryName().c_str(), e->position().level, e->position().x,
                             e->position().y, health);
    }
    for (const auto& npc : gGame->town().townNpcs()) text += "npc " + (npc ? npc->name() : std::string("-")) + "\n";
    return text;
}

int32_t heroItems() {
    const PlayerClient* hero = gClientSystem ? gClientSystem->hero.get() : nullptr;
    int32_t items = 0;
    for (int32_t g = 0; hero && g < 36; ++g) items += hero->inventory->countItems(g);
    return items;
}
}  // namespace

TEST(WorldFileDriver, SaveAndExitKeepsTheWorldAndContinueBringsItBack) {
    // Both runs share one user folder, gone with the test.
    const TempFolder home("thornvale-data-");
    DriverOptions first;
    first.baseFolder = kContent;
    first.dataHome = home.path;
    first.frames = 160;
    std::string saved;
    int32_t savedItems = -1;
    std::string removed;
    const std::vector<std::string> frontEnd = {"setUserVar NewUserName Tester",   "newUser",
                                               "setUserVar PlayerName Ann",       "setUserVar CovenantName Thorns",
                                               "updateNewCharacterClass Warrior", "start both 0 0"};
    first.afterFrame = [&](int frame) {
        if (frame < int(frontEnd.size())) gCommandSystem->executeLine(frontEnd[size_t(frame)], true);
        if (frame != 150) return;
        // The world moves on: days pass, an object is gone, a person hurt.
        gGame->clock().days += 2;
        Entity* object = nullptr;
        Actor* person = nullptr;
        for (const EntitySlot& slot : gGame->entityTable()) {
            if (!slot.entity || !slot.entity->isSavedWithWorld() || !slot.entity->hasModel() ||
                slot.entity->covenantIndex() >= 0)
                continue;
            if (auto* actor = dynamic_cast<Actor*>(slot.entity))
                person = person ? person : actor;
            else
                object = object ? object : slot.entity;
        }
        if (object && person) {
            removed = object->entryName();
            gGame->deleteEntity(object, true);
            person->setHealth(person->health() / 2 + 1);
        }
        saved = worldState();
        savedItems = heroItems();
        gCommandSystem->executeLine("saveAndExit", true);
    };
    const DriverResult one = runDriver(first);
    ASSERT_EQ(one.exitCode, 0);
    ASSERT_FALSE(removed.empty()) << "the town holds objects and people saved with the world";
    EXPECT_NE(saved.find("day "), std::string::npos);
    const std::string chars = one.writableUserFolder + "/chars/";
    for (const char* file : {"Ann.chr", "Ann.wld"}) EXPECT_FALSE(readWholeFile(chars + file).empty()) << file;

    DriverOptions second;
    second.baseFolder = kContent;
    second.dataHome = one.dataHome;
    second.frames = 12;
    std::string resumed;
    int32_t resumedItems = -2;
    const std::vector<std::string> play = {"setUserVar PlayerName Ann", "parseCharacter"};
    second.afterFrame = [&](int frame) {
        if (frame < int(play.size())) gCommandSystem->executeLine(play[size_t(frame)], true);
        // Continue: the world is read before any tick can move it.
        if (frame == 2) {
            gCommandSystem->executeLine("start both 1 0", true);
            resumed = worldState();
        }
        if (frame == 10) resumedItems = heroItems();
    };
    const DriverResult two = runDriver(second);
    ASSERT_EQ(two.exitCode, 0);
    EXPECT_EQ(resumed, saved);
    EXPECT_EQ(resumedItems, savedItems);
    const std::string log = readWholeFile(two.writableUserFolder + "/log.txt");
    EXPECT_EQ(log.find("saved world"), std::string::npos) << log;
}
