// Gold and an item on the ground on the sample content through the real
// start-up: a game of both halves, the hero joined in town. Each round the
// server drops a pile of gold or a dagger a few cells from the hero, and one
// press at its point of the screen, through the real input, walks the hero
// there and picks it up: the hero's money or bags grow and the ground entity
// goes. Nothing vanishes on the way. The log stays clean. A piece beside a
// wide prop is the case that once stood the hero still: the planner's road
// took a cell that each step's own test found blocked by the prop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Application.h"
#include "app/RoadSession.h"
#include "client/ClientSystem.h"
#include "client/GameClient.h"
#include "client/HeroFightScene.h"
#include "client/PlayerClient.h"
#include "driver/Driver.h"
#include "engine/console/CommandSystem.h"
#include "engine/core/StringUtils.h"
#include "engine/data/Database.h"
#include "gamedata/GameData.h"
#include "netplay/ServerHost.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/objects/Item.h"
#include "server/objects/ItemGround.h"
#include "shared/InventoryLayout.h"
#include "ui/core/UIMenu.h"
#include "ui/core/UISystem.h"
#include "ui/widgets/UIWidget.h"

namespace {
const std::string kContent = std::string(THORNVALE_SOURCE_DIR) + "/content";
constexpr int kFrames = 3000;
// A round that has not ended this many frames after its press has failed.
constexpr int kRoundFrames = 300;
constexpr int32_t kGoldAmount = 25;

struct Round {
    const char* entry;  // "Money" or an item's entry
    float cellsX, cellsY;
};
// Piles and daggers in every direction, near and a walk away.
const Round kRounds[] = {{"Money", 3, 0}, {"Dagger1-Crude", -3, 0}, {"Money", 0, 3},   {"Dagger1-Crude", 0, -3},
                         {"Money", 4, 4}, {"Dagger1-Crude", -4, 4}, {"Money", -4, -4}, {"Dagger1-Crude", 4, -4}};
constexpr int kRoundCount = int(sizeof kRounds / sizeof kRounds[0]);

int32_t countInBags(Player& hero, const DatabaseEntry* entry) {
    int32_t count = 0;
    for (int32_t group = InventoryGroupIndex::Main; group <= InventoryGroupIndex::Bag4; ++group) {
        if (group == InventoryGroupIndex::Equipment) continue;
        const InventorySlotGroup* slots = hero.inventory()->getGroup(group);
        for (int32_t slot = 0; slots && slot < slots->slotCount; ++slot)
            if (const Item* item = static_cast<const Item*>(slots->itemAt(slot)); item && item->getEntry() == entry)
                ++count;
    }
    return count;
}

struct Outcome {
    int round = -1;
    bool picked = false;
    bool vanished = false;  // the ground entity went and nothing came to the hero
    int frames = 0;
    std::string note;
};
}  // namespace

TEST(GroundPickupOnContent, OnePressOnGoldOrAnItemPicksItUpEveryTime) {
    DriverOptions options;
    options.baseFolder = kContent;
    options.script = {"start both 0 0"};
    options.frames = kFrames;
    enum class Step { Join, Drop, Press, Wait, Done } step = Step::Join;
    int round = 0, roundFrom = 0, pickupLines = 0;
    int32_t ground = -1, moneyBefore = 0, bagBefore = 0;
    std::string pressed, unpressable = "no point shown", redropped;
    // A piece that a townsman or a prop stands over from every side the
    // screen shows is dropped once more on the hero's other side, as a
    // player would walk round to it.
    bool mirrored = false;
    std::vector<Outcome> outcomes;
    std::string last;
    options.afterFrame = [&](int frame) {
        ClientSystem* client = gClientSystem;
        NetConnection* connection = gServerHost ? gServerHost->connectionAt(0) : nullptr;
        Player* server = connection ? connection->hero.get() : nullptr;
        if (client && client->hero && server)
            last = formatString("frame %d round %d step %d client %.0f %.0f server %.0f %.0f", frame, round, int(step),
                                double(client->hero->position().x), double(client->hero->position().y),
                                double(server->position().x), double(server->position().y));
        if (step == Step::Done || !client || !client->inGame || !client->hero || !client->getPlayerEntity()) return;
        if (!server || client->hero->position().level < 0 || server->awaitingWarpConfirm()) return;
        const Round& r = kRounds[round];
        const DatabaseEntry* entry = gDatabase->findEntry(r.entry);
        ASSERT_NE(entry, nullptr) << r.entry;
        const bool gold = entry->getType() == EntryTypeMoney;
        switch (step) {
            case Step::Join: {
                Command* command = gCommandSystem->findCommand("pickupEntity");
                ASSERT_TRUE(command && command->serverHandler);
                command->serverHandler = [routed = command->serverHandler, &pickupLines](
                                             const CommandArgs& args, int32_t index, CommandSender* player) {
                    ++pickupLines;
                    routed(args, index, player);
                };
                step = Step::Drop;
                return;
            }
            case Step::Drop: {
                auto* item = new Item();
                item->setEntry(const_cast<DatabaseEntry*>(entry));
                item->finishSetup();
                if (gold) item->setStackCount(kGoldAmount);
                WorldPosition where = server->position();
                const float side = mirrored ? -1.0f : 1.0f;
                where.x += side * r.cellsX * gGameData->gridWidth;
                where.y += side * r.cellsY * gGameData->gridHeight;
                where.normalize();
                ItemGround* dropped = ItemGround::spawnDropped(where, false, item, true, false, false);
                ASSERT_NE(dropped, nullptr) << "round " << round << " dropped";
                ground = dropped->entityNumber();
                moneyBefore = server->stats().get(CharacterStat::Money);
                bagBefore = countInBags(*server, entry);
                pickupLines = 0;
                roundFrom = frame;
                step = Step::Press;
                return;
            }
            case Step::Press: {
                int32_t x = -1, y = -1;
                // A piece that never offers a point to press on ends its
                // round unpicked.
                if (frame - roundFrom > kRoundFrames) {
                    pressed = "never pressed (" + unpressable + "); ";
                    step = Step::Wait;
                    return;
                }
                if (!herofight::screenPointOf(ground, x, y)) return;
                // A player presses once the piece shows the pick-up cursor
                // (it fades in first) and where nothing else is picked.
                const EntityClient* shown = gGameClient->getEntity(ground);
                if (!shown || shown->getCursorType(true, false) != 23) return;
                // Where another thing overlaps the piece's middle, a player
                // aims at a part of it that shows.
                const ScreenRect box = client->getEntityScreenRect(*shown);
                bool found = !road::topWidgetAt(float(x), float(y)) &&
                             client->pickEntity(x, y, client->hero.get(), false) == shown;
                for (int32_t i = 0; i < 25 && !found; ++i) {
                    const int32_t px = int32_t(box.left + (box.right - box.left) * (0.1f + 0.2f * float(i % 5)));
                    const int32_t py = int32_t(box.top + (box.bottom - box.top) * (0.1f + 0.2f * float(i / 5)));
                    if (px < 0 || py < 0 || px >= 640 || py >= 480 || road::topWidgetAt(float(px), float(py))) continue;
                    if (client->pickEntity(px, py, client->hero.get(), false) == shown) {
                        x = px;
                        y = py;
                        found = true;
                    }
                }
                if (!found) {
                    const UIWidget* over = road::topWidgetAt(float(x), float(y));
                    const EntityClient* picked = client->pickEntity(x, y, client->hero.get(), false);
                    const std::string name =
                        over ? (over->menu ? over->menu->menuName() + "::" : std::string()) + over->internalName
                             : std::string("none");
                    unpressable = formatString("middle %d %d in %.0f %.0f %.0f %.0f: widget %s, picked %d", x, y,
                                               double(box.left), double(box.top), double(box.right), double(box.bottom),
                                               name.c_str(), picked ? picked->entityNumber() : -1);
                    if (!mirrored && frame - roundFrom > kRoundFrames / 2) {
                        redropped = "dropped again on the other side (" + unpressable + "); ";
                        if (Entity* lying = gGame->getEntity(ground)) gGame->deleteEntity(lying, true);
                        mirrored = true;
                        step = Step::Drop;
                    }
                    return;
                }
                {
                    const EntityClient* m = gGameClient->getEntity(ground);
                    const EntityClient* p = client->pickEntity(x, y, client->hero.get(), false);
                    const ScreenRect rr = client->getEntityScreenRect(*m);
                    pressed = formatString("loot %d opacity %.2f fall %d anim %d; ", int(m->isLootable()),
                                           double(m->getOpacity()), int(m->isPlayingAnimation("fall")), m->animation());
                    pressed += formatString("pick %d cursor %d alpha %.2f rect %.0f %.0f %.0f %.0f maxh %d dead %d; ",
                                            p ? p->entityNumber() : -1, m->getCursorType(true, false),
                                            double(m->getHealthAlpha()), double(rr.left), double(rr.top),
                                            double(rr.right), double(rr.bottom), int(m->maxHealth()), int(m->isDead()));
                }
                gCommandSystem->executeLine(formatString("buttonPress 0 1 %d %d", x, y), true);
                gCommandSystem->executeLine(formatString("buttonPress 0 0 %d %d", x, y), true);
                const WorldPosition at = gGame->getEntity(ground)->position();
                pressed +=
                    formatString("pressed %d %d on %d: target %d kind %d, item at %.0f %.0f, hero %.0f %.0f; ", x, y,
                                 ground, client->hero->getTargetIndex(), client->hero->interactionKind, double(at.x),
                                 double(at.y), double(client->hero->position().x), double(client->hero->position().y));
                step = Step::Wait;
                return;
            }
            case Step::Wait: {
                const bool taken = gold ? server->stats().get(CharacterStat::Money) == moneyBefore + kGoldAmount
                                        : countInBags(*server, entry) == bagBefore + 1;
                Entity* still = gGame->getEntity(ground);
                const bool onGround = still && still->getEntityType() == EntityTypeCode::ItemGround &&
                                      !static_cast<ItemGround*>(still)->pickedUp();
                const bool over = frame - roundFrom > kRoundFrames;
                if (!taken && onGround && !over) return;
                Outcome o;
                o.round = round;
                o.picked = taken;
                o.vanished = !taken && !onGround;
                o.frames = frame - roundFrom;
                if (const EntityClient* m = gGameClient->getEntity(ground)) {
                    const PlayerClient& h = *client->hero;
                    pressed += formatString("at end: opacity %.2f fall %d cursor %d; ", double(m->getOpacity()),
                                            int(m->isPlayingAnimation("fall")), m->getCursorType(true, false));
                    pressed += formatString(
                        "radii %.1f %.1f dist %.1f origin %.0f %.0f wp %d steps %d/%d req %d follow %d reach %d "
                        "visible %d; ",
                        double(h.getRadius()), double(m->radius()),
                        double(vec2Length(h.position().offsetTo(m->origin()))), double(m->origin().x),
                        double(m->origin().y), int(h.waypointActive), h.path.currentStep, h.path.stepCount,
                        int(h.moveRequested), h.followed, int(h.isTargetInReach()),
                        int(gGameClient->isPositionVisible(m->position())));
                }
                o.note = redropped + pressed +
                         formatString("pickup lines %d, target %d kind %d; ", pickupLines,
                                      client->hero->getTargetIndex(), client->hero->interactionKind) +
                         last;
                outcomes.push_back(o);
                // A piece left lying is cleared before the next round.
                if (onGround) gGame->deleteEntity(still, true);
                ++round;
                mirrored = false;
                redropped.clear();
                unpressable = "no point shown";
                step = round < kRoundCount ? Step::Drop : Step::Done;
                if (step == Step::Done) gApp.running = false;
                return;
            }
            default:
                return;
        }
    };
    const DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    ASSERT_EQ(int(outcomes.size()), kRoundCount) << last;
    for (const Outcome& o : outcomes) {
        EXPECT_TRUE(o.picked) << "round " << o.round << " (" << kRounds[o.round].entry << ") "
                              << (o.vanished ? "vanished" : "left lying") << " after " << o.frames << " frames; "
                              << o.note;
    }
    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    EXPECT_EQ(log.find("^c001"), std::string::npos) << "no error\n" << log;
}
