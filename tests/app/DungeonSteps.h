// What the sessions share below ground: clicks now and then on a target, a
// fight's presses and targets, and the two steps at a vault shut by its
// lever (the hero put beside the lever outside it, then a click on the lever
// until it is pulled and the vault's door stands open, all as the server
// sees it).
#pragma once

#include <chrono>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/HeroTargets.h"
#include "app/RoadSession.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "server/Actor.h"
#include "server/Game.h"
#include "server/LevelRecord.h"
#include "server/Player.h"
#include "server/Spawner.h"
#include "server/objects/Door.h"
#include "server/objects/ItemGround.h"
#include "server/objects/Trigger.h"

namespace road {

// Fills every block of a level at once rather than as the hero walks near.
inline void fillEveryBlock(int32_t level) {
    for (int32_t cell = 0; cell < LevelRecord::cellCount(); ++cell) gGame->spawner().populateCell(level, cell, 0);
}

// Lets go of a held press.
inline void letGo(bool& pressing) {
    if (pressing) gPending.push_back("mouseup 1");
    pressing = false;
}

// One frame of a fight as a player fights it: a press on the monster where
// it shows, held while the monster stays under the pointer (a held press
// swings again each swing, however slowly frames come), let go and put
// down again where it shows once it moves off; a monster beyond the
// window's edge, behind a panel or behind the Hud is walked to by clicks.
inline void strikeWhereShown(int call, const Entity& body, bool& pressing, ClickWalk& walk) {
    if (!heroPlaced()) return;
    float x = 0.0f, y = 0.0f;
    if (!entityPoint(body.entityNumber(), x, y) || coveredByPanel(x, y) || !onTheGround(x, y)) {
        letGo(pressing);
        walkByClicks(call, walk, body.position(), 0.0f);
        return;
    }
    constexpr float kUnderThePointer = 16.0f;
    if (pressing && std::fabs(x - walk.pressX) < kUnderThePointer && std::fabs(y - walk.pressY) < kUnderThePointer)
        return;
    if (!pressing) {
        walk.pressX = x;
        walk.pressY = y;
    }
    pressAgainAt(x, y, pressing);
}

// A click on an entity now and then (a click may start no walk), the hero
// put beside it again while no part of it shows on the screen.
inline void clickNowAndThen(int call, Player& hero, int32_t number) {
    Entity* body = gGame->getEntity(number);
    if (!body || call % 150 != 1) return;
    if (!clickWhereShown(number)) standBeside(hero, body->position(), 3.0f);
}

// When a fight's monster has fallen (or none is chosen yet): the press let
// go, and a kill counted with a step's time of its own. False while it
// still stands.
inline bool fightTargetGone(int32_t& monster, bool& pressing, int32_t& kills, Session& session) {
    const Entity* body = monster >= 0 ? gGame->getEntity(monster) : nullptr;
    if (body && !body->isDead()) return false;
    letGo(pressing);
    if (monster >= 0) {
        ++kills;
        session.since = std::chrono::steady_clock::now();
    }
    monster = -1;
    return true;
}

// The place in the first bag of a health potion the hero carries (a new
// hero's potions start there); -1 when none.
inline int32_t potionSlotInFirstBag(Player& hero) {
    const InventorySlotGroup* g = hero.inventory()->InventoryBase::getGroup(InventoryGroupIndex::Bag1);
    for (int32_t slot = 0; g && slot < g->slotCount; ++slot)
        if (const ItemBase* item = g->itemAt(slot);
            item && item->getEntry() && item->getEntry()->name.rfind("PotionHealth", 0) == 0)
            return slot;
    return -1;
}

// A potion drunk as a player drinks one: a help topic in the way put off,
// the Pack opened by its Hud button, the first bag by a right click on its
// place, a right click on the potion;
// each given again now and then until the potion is gone. The next click
// goes as soon as the last one showed: on a loaded machine frames are few,
// and a hero near its end has no time for a fixed count of them.
inline void drinkByClicks(int call) {
    static int lastStage = -1, lastCall = 0;
    Player* hero = serverHero();
    if (!hero) return;
    const int stage = shown("helpTopic") ? 3 : !shown("Inventory") ? 0 : !shown("bag0") ? 1 : 2;
    if (stage == lastStage && call >= lastCall && call - lastCall < 20) return;
    lastStage = stage;
    lastCall = call;
    // A help topic that pops up mid-fight can cover the Pack's places: put
    // off first, as a player would.
    if (shown("helpTopic")) {
        clickUncovered("helpTopic::Later");
        return;
    }
    if (!shown("Inventory")) {
        clickUncovered("Hud::InventoryButton");
        return;
    }
    if (!shown("bag0")) {
        clickUncovered("Inventory::Bag0", 3);
        return;
    }
    if (const int32_t slot = potionSlotInFirstBag(*hero); slot >= 0)
        clickUncovered("bag0::Slot" + std::to_string(slot), 3);
}

// A fight by input alone: the nearest monster the hero may fight is walked
// to and pressed on until it falls, then the next, until enough have
// fallen. A hurt hero whose next monster still sleeps rests first, as a
// player waits for health to come back; one that drinks, below three fifths of its health,
// drinks a potion of its first bag while it has one. A fallen hero ends the
// session.
struct Fight {
    int32_t monster = -1, kills = 0;
    bool pressing = false, heroHurt = false, resting = false;
    bool drinks = false;
    // Whether the presses get anywhere: where the hero stood and how whole
    // its monster was when last looked, and until which call the hero walks
    // round what keeps it from the monster.
    WorldPosition lastSpot;
    int32_t watched = -1, watchedHealth = -1, detourUntil = -1;
    ClickWalk walk;
    // Where the hero looks for monsters when none is left in the filled
    // blocks: the level's quarters in turn.
    int32_t search = 0;
    std::string fellTo;
    // Every monster fought, in turn.
    std::vector<int32_t> fought;
    // Where the fight stood when last looked (for a failure's message).
    std::string state;
};

// Where a fight stands, for a session's failure: the hero's and its
// monster's health, the monster's waking and the gap between them.
inline std::string fightState(const Fight& f) {
    Player* hero = serverHero();
    const Entity* body = f.monster >= 0 ? gGame->getEntity(f.monster) : nullptr;
    const auto* actor = dynamic_cast<const Actor*>(body);
    std::string out = "kills " + std::to_string(f.kills) + ", resting " + (f.resting ? "yes" : "no") + ", search " +
                      std::to_string(f.search);
    if (hero) {
        out += ", hero " + std::to_string(int(hero->health())) + "/" + std::to_string(int(hero->maxHealth())) + " at " +
               std::to_string(int(hero->position().x)) + "," + std::to_string(int(hero->position().y));
        // Where a drink's click would land, should the hero have fallen
        // with a potion in its bag.
        if (const int32_t slot = potionSlotInFirstBag(*hero); slot >= 0) {
            out += ", a potion in the first bag's place " + std::to_string(slot);
            if (UIWidget* w = gUISystem ? gUISystem->findWidget("bag0::Slot" + std::to_string(slot)) : nullptr;
                w && w->isVisible(true)) {
                const Vec2 p = w->getScreenPosition(false), size = w->getScreenSize();
                const UIWidget* top = topWidgetAt(p.x + size.x / 2.0f, p.y + size.y / 2.0f);
                out += " under " +
                       (top ? (top->menu ? top->menu->menuName() : std::string("no menu")) + "::" + top->internalName
                            : std::string("nothing"));
            }
        }
    }
    if (actor) {
        const Vec2 d = hero ? hero->position().offsetTo(actor->position()) : Vec2{};
        out += ", monster " + std::to_string(f.monster) + " " + actor->name() + " " +
               std::to_string(int(actor->health())) + "/" + std::to_string(int(actor->maxHealth())) +
               (actor->isAiActive() ? " awake" : " asleep") + " at " + std::to_string(int(actor->position().x)) + "," +
               std::to_string(int(actor->position().y)) + " gap " +
               std::to_string(int(std::sqrt(d.x * d.x + d.y * d.y)));
    }
    return out;
}

inline Step killByClicks(const char* name, Fight& f, int32_t wanted, Session& session) {
    return {name, [name, &f, wanted, &session](int call) {
                Player* hero = serverHero();
                if (!hero || !heroPlaced()) return false;
                if (hero->isDead()) {
                    f.state = fightState(f);
                    session.failed = std::string(name) + ": the hero fell after " + std::to_string(f.kills) + " kills" +
                                     (f.fellTo.empty() ? "" : " fighting " + f.fellTo);
                    return false;
                }
                if (hero->health() < hero->maxHealth()) f.heroHurt = true;
                if (fightTargetGone(f.monster, f.pressing, f.kills, session)) {
                    if (f.kills >= wanted) return true;
                    if (Actor* next = nearestMonsterToFight(*hero)) {
                        f.monster = next->entityNumber();
                        f.fellTo = next->name();
                        f.fought.push_back(f.monster);
                        return false;
                    }
                    // None known near: the level's quarters are walked in
                    // turn, filling their blocks as the hero comes near.
                    const float w = float(gLevelWidthUnits), h = float(gLevelHeightUnits);
                    const WorldPosition quarter{hero->position().level, w * (0.25f + 0.5f * float(f.search % 2)),
                                                h * (0.25f + 0.5f * float((f.search / 2) % 2)), true};
                    if (walkByClicks(call, f.walk, quarter, gGameData->blockWidth)) ++f.search;
                    return false;
                }
                auto* actor = dynamic_cast<Actor*>(gGame->getEntity(f.monster));
                if (!actor) return false;
                if (call % 60 == 0) f.state = fightState(f);
                // Below three fifths of its health: drinking by clicks takes
                // a few rounds of them, and the potion mends over time, so
                // a hero drinking at half or a third may fall meanwhile.
                if (f.drinks && hero->health() * 5 < hero->maxHealth() * 3 && potionSlotInFirstBag(*hero) >= 0) {
                    letGo(f.pressing);
                    drinkByClicks(call);
                    return false;
                }
                // A hurt hero rests while its monster sleeps, until it is
                // nearly whole: the next may not come alone.
                const bool whole = hero->health() * 10 >= hero->maxHealth() * 9;
                if (!actor->isAiActive() && !whole) {
                    f.resting = true;
                    letGo(f.pressing);
                    return false;
                }
                f.resting = false;
                // A hero that neither moves nor wounds its monster finds no
                // way there from where it stands: clicks on the ground towards
                // the monster, turned aside as the hero stays put, as a player
                // steps round what is in the way.
                if (call % 120 == 0) {
                    const Vec2 moved = f.lastSpot.offsetTo(hero->position());
                    const bool still = f.watched == f.monster && f.lastSpot.level == hero->position().level &&
                                       std::sqrt(moved.x * moved.x + moved.y * moved.y) < 8.0f &&
                                       actor->health() >= f.watchedHealth;
                    if (still) {
                        letGo(f.pressing);
                        f.detourUntil = call + 160;
                    }
                    f.lastSpot = hero->position();
                    f.watched = f.monster;
                    f.watchedHealth = actor->health();
                }
                if (call < f.detourUntil) {
                    walkByClicks(call, f.walk, actor->position(), 0.0f);
                    return false;
                }
                strikeWhereShown(call, *actor, f.pressing, f.walk);
                return false;
            }};
}

// A step among monsters: one that has woken near the hero is fought first,
// as a player turns on what comes at it, drinking as the fight's record
// does, and joins the record's fought; a fallen hero ends the session.
inline Step fightingBack(Step inner, Fight& record, Session& session) {
    const char* name = inner.name;
    return {name, [inner = std::move(inner), &record, &session, guard = Fight{}](int call) mutable {
                Player* hero = serverHero();
                if (!hero || !heroPlaced()) return false;
                if (hero->isDead()) {
                    session.failed = std::string(inner.name) + ": the hero fell" +
                                     (guard.fellTo.empty() ? "" : " fighting " + guard.fellTo);
                    return false;
                }
                const float near = 6.0f * gGameData->gridWidth;
                const auto gap = [&](const Entity& body) {
                    const Vec2 d = hero->position().offsetTo(body.position());
                    return std::sqrt(d.x * d.x + d.y * d.y);
                };
                if (guard.monster >= 0) {
                    const Entity* body = gGame->getEntity(guard.monster);
                    if (body && !body->isDead() && gap(*body) < 2.0f * near) {
                        // The same potion as in the fight: a player drinks
                        // whatever it is doing when near its end.
                        if (record.drinks && hero->health() * 5 < hero->maxHealth() * 3 &&
                            potionSlotInFirstBag(*hero) >= 0) {
                            letGo(guard.pressing);
                            drinkByClicks(call);
                            return false;
                        }
                        strikeWhereShown(call, *body, guard.pressing, guard.walk);
                        return false;
                    }
                    letGo(guard.pressing);
                    guard.monster = -1;
                    session.since = std::chrono::steady_clock::now();
                    return false;
                }
                if (Actor* monster = nearestMonsterToFight(*hero);
                    monster && monster->isAiActive() && gap(*monster) < near) {
                    guard.monster = monster->entityNumber();
                    guard.fellTo = monster->name();
                    guard.walk = ClickWalk{};
                    record.fought.push_back(guard.monster);
                    return false;
                }
                return inner.run(call);
            }};
}

// What the fallen leave: the ground's pieces before the fights and where
// each fought monster last stood; a piece new near one of them is its drop,
// on whatever level the fights led to.
struct Drops {
    std::set<int32_t> lyingBefore, passedOver;
    std::map<int32_t, WorldPosition> lastSeenAt;
    // The piece walked to now, the clicks on it and the pieces picked up
    // (the entries of those other than money).
    int32_t piece = -1, clicks = 0, pickedUp = 0;
    const DatabaseEntry* pieceEntry = nullptr;
    std::vector<std::string> picked;
    ClickWalk walk;
    std::string passedOverText;
};

inline void noteTheGround(Drops& d) {
    for (const auto& slot : gGame->entityTable())
        if (auto* ground = dynamic_cast<ItemGround*>(slot.entity)) d.lyingBefore.insert(ground->entityNumber());
}

// Called every frame: where each fought monster stands, or last stood.
inline void followTheFought(Drops& d, const Fight& f) {
    if (!gGame) return;
    for (int32_t number : f.fought)
        if (const Entity* body = gGame->getEntity(number)) d.lastSeenAt[number] = body->position();
}

inline ItemGround* dropNear(const Drops& d) {
    for (const auto& slot : gGame->entityTable()) {
        auto* ground = dynamic_cast<ItemGround*>(slot.entity);
        if (!ground || ground->pickedUp() || !ground->item() || !ground->item()->getEntry()) continue;
        if (d.lyingBefore.count(ground->entityNumber()) || d.passedOver.count(ground->entityNumber())) continue;
        for (const auto& [number, at] : d.lastSeenAt) {
            if (at.level != ground->position().level) continue;
            const Vec2 gap = at.offsetTo(ground->position());
            if (std::sqrt(gap.x * gap.x + gap.y * gap.y) < 8.0f * gGameData->gridWidth) return ground;
        }
    }
    return nullptr;
}

// The fights go on until something the fallen dropped lies on the ground (a
// kill need not drop anything); the monster fought then is let be once it
// has stopped fighting. Twelve kills without a drop fail the session.
inline Step aDropLies(const char* name, Drops& d, Fight& f, Session& session) {
    return {name, [&d, &f, &session, more = killByClicks(name, f, 1 << 20, session)](int call) mutable {
                const auto* actor = f.monster >= 0 ? dynamic_cast<Actor*>(gGame->getEntity(f.monster)) : nullptr;
                if (ItemGround* drop = dropNear(d); drop && (!actor || actor->isDead() || !actor->isAiActive())) {
                    letGo(f.pressing);
                    f.monster = -1;
                    // The first piece to pick up, chosen now: walking over
                    // gold picks it up before any click.
                    d.piece = drop->entityNumber();
                    d.pieceEntry = drop->item()->getEntry();
                    d.clicks = 0;
                    d.walk = ClickWalk{};
                    return true;
                }
                if (f.kills >= 12) {
                    session.failed = "twelve kills and nothing dropped";
                    return false;
                }
                more.run(call);
                return false;
            }};
}

// Each drop walked to by clicks on the ground and clicked where it shows
// until the server has it picked up (gold is picked up by walking over
// it); a piece that will not come (dropped where no one walks, or no room
// for it) is passed over. Done once none is left, at least one picked up.
inline Step dropsPickedUpByClicks(const char* name, Drops& d, Session& session) {
    return {name, [&d, &session](int call) {
                Player* hero = serverHero();
                if (!hero || !heroPlaced()) return false;
                auto* lying = d.piece >= 0 ? dynamic_cast<ItemGround*>(gGame->getEntity(d.piece)) : nullptr;
                if (d.piece >= 0 && (!lying || lying->pickedUp())) {
                    ++d.pickedUp;
                    if (d.pieceEntry != gDatabase->findEntry("Money")) d.picked.push_back(d.pieceEntry->name);
                    d.piece = -1;
                    session.since = std::chrono::steady_clock::now();
                    return false;
                }
                if (d.piece >= 0 && (d.clicks > 8 || d.walk.stuck > 8)) {
                    d.passedOverText += " " + lying->item()->getEntry()->name;
                    d.passedOver.insert(d.piece);
                    d.piece = -1;
                }
                if (d.piece < 0) {
                    ItemGround* next = dropNear(d);
                    if (!next) {
                        if (d.pickedUp == 0)
                            session.failed = "no drop could be picked up, passed over:" + d.passedOverText;
                        return d.pickedUp > 0;
                    }
                    d.piece = next->entityNumber();
                    d.clicks = 0;
                    d.walk = ClickWalk{};
                    d.pieceEntry = next->item()->getEntry();
                    return false;
                }
                // Walked near, then clicked where it shows.
                if (!walkByClicks(call, d.walk, lying->position(), 2.0f * gGameData->gridWidth)) return false;
                if (call % 60 == 0) {
                    ++d.clicks;
                    if (!clickWhereShown(d.piece)) clickEntity(d.piece);
                }
                return false;
            }};
}

struct VaultLever {
    int32_t lever = -1, vault = -1;
    bool shutBefore = false, used = false, openAfter = false;
};

inline Step besideTheVaultLever(const char* name, VaultLever& v) {
    return {name, [&v](int) {
                Player* hero = serverHero();
                if (!hero || !heroPlaced()) return false;
                const DatabaseEntry* leverEntry = gDatabase->findEntry("TriggerKilnVaultLever");
                const DatabaseEntry* vaultEntry = gDatabase->findEntry("ObjectDoorKilnVault");
                Trigger* lever =
                    nearestOnLevel<Trigger>(*hero, [&](const Trigger& t) { return t.getEntry() == leverEntry; });
                Door* vault = nearestOnLevel<Door>(*hero, [&](const Door& d) { return d.getEntry() == vaultEntry; });
                if (!lever || !vault) return false;
                v.lever = lever->entityNumber();
                v.vault = vault->entityNumber();
                standBeside(*hero, lever->position(), 3.0f);
                return true;
            }};
}

inline Step leverOpensTheVault(VaultLever& v) {
    return {"a click on the lever opens the vault's door", [&v](int call) {
                auto* lever = dynamic_cast<Trigger*>(gGame->getEntity(v.lever));
                auto* vault = dynamic_cast<Door*>(gGame->getEntity(v.vault));
                Player* hero = serverHero();
                if (!lever || !vault || !hero || !heroPlaced()) return false;
                hero->setHealth(hero->maxHealth());
                // The lever claims the door once the hero stands near.
                if (lever->triggerName().empty() || vault->requiresKey() != lever->triggerName()) return false;
                if (!lever->used() && vault->state() == DoorState::Closed && vault->solid()) v.shutBefore = true;
                v.used = lever->used();
                v.openAfter = vault->state() == DoorState::Open && !vault->solid();
                if (v.used && v.openAfter) return true;
                if (!lever->used()) clickNowAndThen(call, *hero, v.lever);
                return false;
            }};
}

inline void expectTheVaultOpenedByItsLever(const VaultLever& v) {
    EXPECT_TRUE(v.shutBefore) << "the vault stood shut before the lever";
    EXPECT_TRUE(v.used) << "the lever was pulled on the server";
    EXPECT_TRUE(v.openAfter) << "the vault's door opened on the server";
}

}  // namespace road
