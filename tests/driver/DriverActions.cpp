#include "driver/DriverActions.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "client/ClientSystem.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "engine/console/CommandSystem.h"
#include "engine/console/DebugSystem.h"
#include "engine/core/MathUtils.h"
#include "engine/core/Print.h"
#include "engine/data/Database.h"
#include "gamedata/GameData.h"
#include "graphics/GraphicsSystem.h"
#include "netplay/ServerHost.h"
#include "server/Actor.h"
#include "server/Entity.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/objects/Item.h"
#include "server/objects/ItemGround.h"
#include "shared/EntityAnimation.h"
#include "shared/InventoryBase.h"
#include "ui/core/UIMenu.h"
#include "ui/core/UISystem.h"
#include "ui/widgets/UIWidget.h"
#include "worldgen/SpawnSystem.h"

namespace {
// A fight that finds no end (a monster out of reach) lets go after this
// many frames.
constexpr int kMostFightFrames = 600;
// Placed monsters stand on a ring this many cells around the hero.
constexpr float kPlaceRingCells = 4.0f;

struct DriverState {
    // The monster the held press is on; -1 when no fight is held.
    int32_t fightTarget = -1;
    int fightFrames = 0;
    std::array<DriverSeen, GameClient::kEntitySlots> seen{};
    // Each mirror as last looked at, and its animation's serial then.
    std::array<const EntityClient*, GameClient::kEntitySlots> looked{};
    std::array<int32_t, GameClient::kEntitySlots> serial{};
    // The monsters @monsters placed: number and entity, as placed.
    std::vector<std::pair<int32_t, const Entity*>> placed;
    int32_t placedCount = 0;
    // @menus: the shown menus, as last written to the log.
    bool watchMenus = false;
    std::string menusWritten;
    // With @menus, whether the console is open, as last written to the log:
    // the console opens on the frame after its key, and what is typed before
    // goes to the game.
    bool consoleWritten = false;
};
DriverState state;

PlayerClient* localHero() { return gClientSystem && gClientSystem->inGame ? gClientSystem->hero.get() : nullptr; }

bool hostingGame() { return gServerHost && gServerHost->running && gGame && gGame->isStarted(); }

// The pointer follows the monster, as the player's hand keeps it there.
void aimAt(PlayerClient& hero, const EntityClient& monster) {
    if (!gClientSystem) return;
    const ScreenRect r = gClientSystem->getEntityScreenRect(monster);
    if (!(r.right > r.left) || !(r.bottom > r.top)) return;
    hero.cursorX = int32_t(std::lround((r.left + r.right) / 2.0f));
    hero.cursorY = int32_t(std::lround((r.top + r.bottom) / 2.0f));
}

// Within the square the server sends a hero's surroundings in.
bool withinView(const WorldPosition& hero, const WorldPosition& at) {
    if (!gGameData) return false;
    const Vec2 d = hero.offsetTo(at);
    return std::fabs(d.x) < gGameData->entitySendDistX && std::fabs(d.y) < gGameData->entitySendDistY;
}

// The server also keeps some far mirrors (a quest's quarry on another
// level): a press reaches only what the hero's view holds.
EntityClient* nearestHostileInView(const PlayerClient& hero) {
    EntityClient* monster = hero.findNearestHostileMonster();
    return monster && withinView(hero.position(), monster->position()) ? monster : nullptr;
}

// The left button comes up, as at the end of a player's press.
void endFight() {
    if (state.fightTarget < 0) return;
    state.fightTarget = -1;
    state.fightFrames = 0;
    if (PlayerClient* hero = localHero()) hero->handleMouseButton(0, false, hero->cursorX, hero->cursorY);
}

// What a left press on the monster does: the weapon's attack on it through
// the client's target and skill request, the press then held.
void fight() {
    endFight();
    PlayerClient* hero = localHero();
    EntityClient* monster = hero ? nearestHostileInView(*hero) : nullptr;
    if (!monster) {
        printMessage("driver: no hostile monster to fight\n");
        return;
    }
    aimAt(*hero, *monster);
    int32_t tree = 0, index = 0;
    hero->findWeaponAttackSkill(tree, index);
    if (!hero->useSkillOnTarget(tree, index, monster, false, false)) {
        printMessage("driver: the attack on %d was refused\n", monster->entityNumber());
        return;
    }
    hero->holdAfterLabelPick();
    state.fightTarget = monster->entityNumber();
}

void updateFight() {
    if (state.fightTarget < 0) return;
    PlayerClient* hero = localHero();
    const EntityClient* table = hero ? hero->tableEntity() : nullptr;
    const EntityClient* monster = gGameClient ? gGameClient->getEntity(state.fightTarget) : nullptr;
    if (!hero || !table || table->isDead() || !monster || monster->isDead() || !hero->buttonHeld ||
        ++state.fightFrames > kMostFightFrames) {
        endFight();
        return;
    }
    aimAt(*hero, *monster);
}

// A new serial with an animation that plays once: the mirror swung (or
// cast). Two in one frame count as one.
void lookAtSwings() {
    if (!gGameClient) return;
    for (int32_t n = 0; n < GameClient::kEntitySlots; ++n) {
        const EntityClient* e = gGameClient->getEntity(n);
        const size_t i = size_t(n);
        if (e != state.looked[i]) {
            state.looked[i] = e;
            if (e) state.serial[i] = e->sentAnimationSerial;
            continue;
        }
        if (!e || e->sentAnimationSerial == state.serial[i]) continue;
        state.serial[i] = e->sentAnimationSerial;
        if (e->sentLoopMode == AnimationLoopMode::Once) ++state.seen[i].attacks;
    }
}

bool livingPlaced(const std::pair<int32_t, const Entity*>& p) {
    const Entity* e = gGame ? gGame->getEntity(p.first) : nullptr;
    return e && e == p.second && !e->isDead();
}

// Keeps count living monsters of the type that these lines placed around the
// local hero.
void keepMonsters(int32_t count, const std::string& typeName) {
    PlayerClient* hero = localHero();
    MonsterTypeDefinition* type = gGameData ? gGameData->findMonsterType(typeName) : nullptr;
    if (!hostingGame() || !hero || hero->position().level < 0 || !gSpawnSystem || !type || count < 0) {
        printMessage("driver: cannot keep %d monsters %s here\n", count, typeName.c_str());
        return;
    }
    std::erase_if(state.placed, [](const auto& p) { return !livingPlaced(p); });
    while (int32_t(state.placed.size()) > count) {
        gGame->deleteEntity(const_cast<Entity*>(state.placed.back().second), false);
        state.placed.pop_back();
    }
    for (int32_t tries = 0; int32_t(state.placed.size()) < count && tries < 2 * count; ++tries) {
        const float angle = float(state.placedCount++) * 2.3999632f;  // the golden angle spreads them
        WorldPosition at = hero->position();
        at.x += std::cos(angle) * kPlaceRingCells * gGridSizeX;
        at.y += std::sin(angle) * kPlaceRingCells * gGridSizeX;
        at.normalize();
        auto* monster = dynamic_cast<Entity*>(gSpawnSystem->spawnMonster(-1, type, at, 0, 0));
        if (monster) state.placed.emplace_back(monster->entityNumber(), monster);
    }
    if (int32_t(state.placed.size()) < count)
        printMessage("driver: placed %d of %d monsters %s\n", int32_t(state.placed.size()), count, typeName.c_str());
}

void heal(bool everyone) {
    if (!hostingGame()) {
        printMessage("driver: no hosted game to heal\n");
        return;
    }
    for (const EntitySlot& slot : gGame->entityTable())
        if (Entity* e = slot.entity; e && !e->isDead() && (everyone || dynamic_cast<Player*>(e)))
            e->setHealth(e->maxHealth());
}

// What a fight leaves on the local hero's level goes now rather than in its
// own time: the loot that would lie there for minutes, and the bodies.
void sweep() {
    PlayerClient* hero = localHero();
    if (!hostingGame() || !hero || hero->position().level < 0) {
        printMessage("driver: nothing to sweep here\n");
        return;
    }
    const int32_t level = hero->position().level;
    for (const EntitySlot& slot : gGame->entityTable()) {
        Entity* e = slot.entity;
        if (!e || e->position().level != level || e->isBeingRemoved()) continue;
        if (auto* ground = dynamic_cast<ItemGround*>(e); ground && ground->timeOnGround() > 0.0f)
            gGame->deleteEntity(ground, false);
        else if (auto* body = dynamic_cast<Actor*>(e); body && body->isDead())
            body->death().removeCorpse();
    }
}

// A new hero's hands are empty, and the plain attack wants a weapon.
void armHeroes(const std::string& itemName) {
    DatabaseEntry* entry = gDatabase ? gDatabase->findEntry(itemName) : nullptr;
    if (!hostingGame() || !entry) {
        printMessage("driver: cannot arm the heroes with %s\n", itemName.c_str());
        return;
    }
    for (const EntitySlot& slot : gGame->entityTable()) {
        auto* hero = dynamic_cast<Player*>(slot.entity);
        if (!hero || hero->isDead() || hero->getItem(InventoryGroupIndex::Equipment, EquipedLocation::HandPrimary))
            continue;
        auto* weapon = new Item();
        weapon->setEntry(entry);
        weapon->finishSetup();
        hero->inventory()->putItem(InventoryGroupIndex::Equipment, EquipedLocation::HandPrimary, weapon);
        hero->refreshAfterEquipmentChange();
    }
}

int32_t heroMirrors() {
    int32_t heroes = 0;
    if (gGameClient)
        for (int32_t n = 0; n < GameClient::kEntitySlots; ++n)
            if (const EntityClient* e = gGameClient->getEntity(n); e && e->typeCode == EntityClient::kHeroTypeCode)
                ++heroes;
    return heroes;
}
// A monster among the mirrors was struck: the server's damage line about it.
bool monsterStruck() {
    if (gGameClient)
        for (int32_t n = 0; n < GameClient::kEntitySlots; ++n)
            if (const EntityClient* e = gGameClient->getEntity(n);
                e && e->typeCode != EntityClient::kHeroTypeCode && state.seen[size_t(n)].damageLines > 0)
                return true;
    return false;
}

// The shown menus, the one that sees input first first.
void writeShownMenus() {
    std::vector<UIMenu*> order;
    if (gUISystem) gUISystem->buildMenuOrder(true, order);
    std::string line = "menus";
    for (const UIMenu* menu : order)
        if (menu->isShown()) line += " " + menu->name;
    if (line != state.menusWritten) {
        state.menusWritten = line;
        printMessage("%s\n", line.c_str());
    }
    const bool consoleOpen = gDebugSystem && gDebugSystem->isOpen();
    if (consoleOpen == state.consoleWritten) return;
    state.consoleWritten = consoleOpen;
    printMessage("console %s\n", consoleOpen ? "open" : "closed");
}

bool heardMessage(const std::string& text) {
    if (gGameClient)
        for (const ClientMessage& m : gGameClient->messages)
            if (m.text.find(text) != std::string::npos) return true;
    return false;
}

void clickWidget(const std::string& menu, const std::string& widget) {
    UIWidget* w = gUISystem ? gUISystem->findWidgetIn(menu, widget) : nullptr;
    if (!w || !w->isVisible(true)) {
        printMessage("driver: no shown widget %s in %s\n", widget.c_str(), menu.c_str());
        return;
    }
    w->click(0, true);
    w->click(0, false);
}

void walk(float dx, float dy) {
    endFight();
    PlayerClient* hero = gClientSystem ? gClientSystem->hero.get() : nullptr;
    if (!hero || hero->position().level < 0) {
        printMessage("driver: no hero to walk\n");
        return;
    }
    WorldPosition to = hero->position();
    to.x += dx * gGridSizeX;
    to.y += dy * gGridSizeX;
    hero->moveTo(to);
}

// Positions to a tenth of a cell: the mirror's network position is the
// server's, as sent.
void dump(const std::string& tag) {
    if (gGameClient)
        for (int32_t n = 0; n < GameClient::kEntitySlots; ++n)
            if (const EntityClient* e = gGameClient->getEntity(n)) {
                // The local hero moves itself and tells the server where.
                const bool own = e->isLocalPlayerMirror() && gClientSystem && gClientSystem->hero;
                const WorldPosition& p = own ? gClientSystem->hero->position() : e->networkPosition;
                // Drawn on the screen: its middle within the interface.
                const ScreenRect r = gClientSystem ? gClientSystem->getEntityScreenRect(*e) : ScreenRect{};
                const float x = (r.left + r.right) / 2.0f, y = (r.top + r.bottom) / 2.0f;
                const bool drawn = r.right > r.left && r.bottom > r.top && x >= 0.0f && x < 640.0f && y >= 0.0f &&
                                   y < 480.0f && gClientSystem->hero &&
                                   p.level == gClientSystem->hero->position().level;
                printMessage("dump %s mirror %d %d %.2f %.2f %d %d\n", tag.c_str(), n, p.level, p.x, p.y, e->health(),
                             int(drawn));
            }
    const bool hosting = gServerHost && gServerHost->running;
    if (hosting && gGame && gGame->isStarted())
        for (int32_t n = 0; n < Game::kEntitySlots; ++n)
            if (const Entity* e = gGame->getEntity(n)) {
                const WorldPosition p = e->position();
                printMessage("dump %s server %d %d %.2f %.2f %d\n", tag.c_str(), n, p.level, p.x, p.y, e->health());
            }
    if (gGameClient)
        for (int32_t n = 0; n < GameClient::kEntitySlots; ++n)
            if (const DriverSeen& s = state.seen[size_t(n)]; s.damageLines || s.attacks) {
                const EntityClient* e = gGameClient->getEntity(n);
                printMessage("dump %s seen %d %d %d %s\n", tag.c_str(), n, s.damageLines, s.attacks,
                             !e                                           ? "gone"
                             : e->typeCode == EntityClient::kHeroTypeCode ? "hero"
                                                                          : "other");
            }
    printMessage("dump %s end\n", tag.c_str());
}

bool inGame() {
    const ClientSystem* c = gClientSystem;
    return c && c->inGame && c->hero && c->getPlayerEntity() && c->hero->position().level >= 0;
}
}  // namespace

DriverAction runDriverAction(const std::string& line) {
    if (line.empty() || line[0] != '@') return DriverAction::NotOne;
    std::istringstream in(line.substr(1));
    std::string verb, a, b;
    in >> verb >> a >> b;
    if (verb == "monsters") {
        keepMonsters(a.empty() ? -1 : std::atoi(a.c_str()), b);
        return DriverAction::Done;
    }
    if (verb == "menu" && gUISystem) {
        gUISystem->pushMenuByName(a);
    } else if (verb == "click") {
        clickWidget(a, b);
    } else if (verb == "walk") {
        walk(std::stof(a.empty() ? "0" : a), std::stof(b.empty() ? "0" : b));
    } else if (verb == "fight") {
        fight();
    } else if (verb == "letgo") {
        endFight();
    } else if (verb == "sweep") {
        sweep();
    } else if (verb == "heal") {
        heal(a == "all");
    } else if (verb == "arm") {
        armHeroes(a);
    } else if (verb == "wait" && a == "ingame") {
        if (!inGame()) return DriverAction::Waiting;
    } else if (verb == "wait" && a == "monster") {
        if (!localHero() || !nearestHostileInView(*localHero())) return DriverAction::Waiting;
    } else if (verb == "wait" && a == "players") {
        if (heroMirrors() < std::atoi(b.c_str())) return DriverAction::Waiting;
    } else if (verb == "wait" && a == "hit") {
        if (!monsterStruck()) return DriverAction::Waiting;
    } else if (verb == "menus") {
        state.watchMenus = true;
        writeShownMenus();
    } else if (verb == "wait" && a == "message") {
        if (!heardMessage(line.substr(line.find("message") + 8))) return DriverAction::Waiting;
    } else if (verb == "dump") {
        dump(a);
    } else {
        printMessage("driver: unknown action %s\n", line.c_str());
    }
    return DriverAction::Done;
}

void beginDriverActions() {
    state = DriverState{};
    Command* dmg = gCommandSystem ? gCommandSystem->findCommand("dmg") : nullptr;
    if (!dmg || !dmg->clientHandler) return;
    dmg->clientHandler = [shown = dmg->clientHandler](const CommandArgs& args) {
        const int32_t n = args.empty() ? -1 : std::atoi(args[0].c_str());
        if (n >= 0 && n < GameClient::kEntitySlots) ++state.seen[size_t(n)].damageLines;
        shown(args);
    };
}

void updateDriverActions() {
    if (state.watchMenus) writeShownMenus();
    lookAtSwings();
    updateFight();
}

std::map<int32_t, DriverSeen> dumpedSeen(const std::string& log, const std::string& tag) {
    std::map<int32_t, DriverSeen> out;
    std::istringstream in(log);
    std::string line;
    const std::string head = "dump " + tag + " seen ";
    while (std::getline(in, line)) {
        if (line.rfind(head, 0) != 0) continue;
        std::istringstream fields(line.substr(head.size()));
        int32_t n = -1;
        DriverSeen s;
        if (fields >> n >> s.damageLines >> s.attacks) out[n] = s;
    }
    return out;
}

DriverSeen driverSeen(int32_t entityNumber) {
    return entityNumber >= 0 && entityNumber < GameClient::kEntitySlots ? state.seen[size_t(entityNumber)]
                                                                        : DriverSeen{};
}

std::vector<int32_t> clearMonstersInView(const Entity& hero) {
    std::vector<Entity*> found;
    std::vector<int32_t> numbers;
    if (!gGame) return numbers;
    for (const EntitySlot& slot : gGame->entityTable()) {
        const auto* actor = dynamic_cast<const Actor*>(slot.entity);
        if (actor && !actor->isDead() && actor->monsterType() && !actor->npc() &&
            withinView(hero.position(), actor->position()))
            found.push_back(slot.entity);
    }
    for (Entity* e : found) {
        numbers.push_back(e->entityNumber());
        gGame->deleteEntity(e, false);
    }
    return numbers;
}
