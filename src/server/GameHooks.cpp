// What the quests, creatures and world objects ask of the Game: players,
// the town's people and monsters, gates and positions, cleared levels, the
// events passed on to every quest, and the records the win text quotes.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/RandomSystem.h"
#include "engine/core/Vector.h"
#include "engine/data/DatabaseEntry.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterArchetypeDefinition.h"
#include "gamedata/MonsterTypeDefinition.h"
#include "gamedata/NameTables.h"
#include "gamedata/QuestDefinition.h"
#include "server/Game.h"
#include "server/Quest.h"
#include "server/Sentient.h"
#include "server/objects/Gate.h"
#include "worldgen/World.h"

namespace {
// Scales the draw by count and truncates: with count 4, a draw of 0.6 gives 2.4 and so index 2.
// Count must be at least 1, since 0 would give -1.
int32_t drawIndex(int32_t count) {
    int32_t index = int32_t(gRandomSystem->randomFloat(RandomGeneral) * float(count));
    // A draw of 1, or a product rounded up in float, would otherwise land one past the end.
    return index >= count ? count - 1 : index;
}

// Null, and an entity whose maximum health is zero, both count as not alive.
bool isAlive(const Entity* entity) { return entity && entity->maxHealth > 0 && entity->health > 0; }

// An entry that is null or not a Quest comes back as null, so callers test the result. The index
// is not checked.
Quest* questAt(const std::vector<QuestBase*>& quests, size_t i) { return dynamic_cast<Quest*>(quests[i]); }

// Which quests a player holds comes with the player's quest slots.
bool playerHoldsQuest(const Player* player, const Quest* quest) {
    (void)player, (void)quest;
    return false;
}
}  // namespace

// ---- Players ----
bool Game::hasAnyPlayer() const {
    // Entries may be null, so the list's size alone does not answer this.
    return std::any_of(players.begin(), players.end(), [](const Player* p) { return p != nullptr; });
}

bool Game::isAnyPlayerInTown() const {
    return std::any_of(players.begin(), players.end(), [](const Player* p) { return p && p->position.level == 0; });
}

Player* Game::pickRandomPlayer() const {
    std::vector<Player*> present;
    // Passing null leaves nobody out, and null entries are dropped, so each remaining player has
    // an equal chance.
    collectOtherPlayers(nullptr, present);
    if (present.empty()) return nullptr;
    return present[size_t(drawIndex(int32_t(present.size())))];
}

// Replaces whatever out held before and keeps the order of the player list.
void Game::collectOtherPlayers(const Player* except, std::vector<Player*>& out) const {
    out.clear();
    for (Player* player : players)
        if (player && player != except) out.push_back(player);
}

// Each of the three outputs may be null when the caller does not want it. If nobody is counted,
// all three are 0.
void Game::getPlayerLevelStats(const Player* except, int32_t* lowest, int32_t* average, int32_t* highest) const {
    int32_t low = 100, high = 0, count = 0;
    int64_t sum = 0;
    for (const Player* player : players) {
        if (!player || player == except) continue;
        const int32_t level = player->getStat(CharacterStat::Level);
        low = std::min(low, level);
        high = std::max(high, level);
        sum += level;
        ++count;
    }
    if (count == 0) low = high = 0;
    if (lowest) *lowest = low;
    // Rounds halves up: levels 10 and 13 sum to 23, and 11.5 + 0.5 floors to 12.
    if (average) *average = count ? int32_t(std::floor(double(sum) / count + 0.5)) : 0;
    if (highest) *highest = high;
}

bool Game::anyPlayerHasFlag(int32_t bit) const {
    // Shifting a 32-bit value by 32 or more is undefined, so such bits are answered before the
    // shift.
    if (bit < 0 || bit >= 32) return false;
    return std::any_of(players.begin(), players.end(),
                       [bit](const Player* p) { return p && (p->playerFlags & (1u << uint32_t(bit))); });
}

bool Game::isNearPlayer(const WorldPosition& position) const {
    const Player* nearest = findNearestPlayer(position);
    // The comparison is strict, so a player exactly at the on-screen distance is not near. Without
    // game data the answer is no.
    return nearest && gGameData && vec2Length(position.offsetTo(nearest->position)) < gGameData->onScreenDistance;
}

bool Game::isActionTargetOfAnyPlayer(const Entity* entity) const {
    // A player's action target comes with the player's actions.
    (void)entity;
    return false;
}

// ---- Town's people and monsters ----
bool Game::isNpcAvailable(const Actor* npc) const {
    if (!npc || npc->isDead()) return false;
    return findQuestForNpc(npc) == nullptr;
}

// Only kidnapping and petrify quests tie up a townsperson, and the first one in list order wins.
// isNpcAvailable relies on this, so other quest types leave an NPC available.
Quest* Game::findQuestForNpc(const Actor* npc) const {
    for (size_t i = 0; i < quests.size(); ++i) {
        Quest* quest = questAt(quests, i);
        if (!quest || (quest->questType != QuestType::Kidnapping && quest->questType != QuestType::Petrify)) continue;
        if (quest->concernsNpc(npc)) return quest;
    }
    return nullptr;
}

// A unique, legend or boss type is looked up again by the name of its database entry. Other types,
// and those without an entry or game data, come back unchanged.
MonsterTypeDefinition* Game::baseMonsterTypeOf(const Actor* actor) const {
    MonsterTypeDefinition* type = actor ? actor->monsterType : nullptr;
    if (!type) return nullptr;
    const int32_t rarity = type->rarity;
    if ((rarity == MonsterRarity::Unique || rarity == MonsterRarity::Legend || rarity == MonsterRarity::Boss) &&
        gGameData && type->entry)
        return gGameData->findMonsterType(type->entry->name);
    return type;
}

// Says nothing about life; isLevelCleared pairs it with isAlive.
bool Game::isLevelMonster(const Actor* actor) const { return actor && !actor->isInanimate() && !actor->npc; }

// Scans the entity table across all levels, and an empty table counts as all dead. NPCs and
// non-combatants are passed over.
bool Game::areAllMonstersDead() const {
    for (const EntitySlot& slot : entityTable) {
        const auto* actor = dynamic_cast<const Actor*>(slot.entity);
        if (!actor || !isAlive(actor) || actor->isNonCombatant() || actor->npc) continue;
        // A secret mark on either the archetype or the type is enough to keep a living monster
        // from counting.
        if ((actor->archetype && actor->archetype->secretMonster) ||
            (actor->monsterType && actor->monsterType->secretMonster))
            continue;
        return false;
    }
    return true;
}

bool Game::isCovenantAligned(const Entity* entity) const {
    if (!entity) return false;
    // Players are aligned even without a covenant. Other actors qualify by a covenant, a non-zero
    // rarity or being a pet.
    if (entity->getCovenant() || dynamic_cast<const Player*>(entity)) return true;
    const auto* actor = dynamic_cast<const Actor*>(entity);
    return actor && (actor->monsterRarity != 0 || actor->isPet());
}

Entity* Game::findNearestBreakable(const WorldPosition& position, float radius) const {
    std::vector<Entity*> found;
    queryEntitiesNear(position, radius, false, found);
    Entity* best = nullptr;
    float bestDistance = 0.0f;
    for (Entity* entity : found) {
        if (!entity->solid || !entity->isBreakable()) continue;
        const float distance = vec2Length(position.offsetTo(entity->position));
        // The first candidate is taken whatever its distance. After that only a strictly smaller
        // distance replaces it, so a tie keeps the one found first.
        if (!best || distance < bestDistance) {
            best = entity;
            bestDistance = distance;
        }
    }
    return best;
}

// Repeats the placement until both entities share a level and a cell, or the tries run out. With
// zero or fewer tries nothing moves.
void Game::placeNpcBeside(Entity* anchor, Entity* entity, int32_t tries) {
    if (!anchor || !gWorld) return;
    SafePointer<Entity> held = entity;
    // The held pointer is read again on each pass, so the loop ends once it has become null.
    while (held.get() && tries-- > 0) {
        int32_t anchorLevel = -1, anchorCell = -1, level = -1, cell = -1;
        gWorld->positionToBlock(anchor->position, anchorLevel, anchorCell);
        gWorld->positionToBlock(held->position, level, cell);
        // Tested before placing, so an entity already in the anchor's cell stays where it is.
        if (anchorLevel == level && anchorCell == cell) break;
        Entity::placeEntityNearPosition(anchor->position, held.get());
        // An actor's home follows once homes arrive with the creatures.
    }
}

// ---- Gates and positions ----
bool Game::isGateNear(const WorldPosition& position, float radius) const {
    std::vector<Entity*> found;
    queryEntitiesNear(position, radius, false, found);
    // Gates of every kind count here, unlike in findFreeGateInLevel.
    return std::any_of(found.begin(), found.end(), [](const Entity* e) { return dynamic_cast<const Gate*>(e); });
}

// Returns the first gate of kind Level in the order the level's entities are listed; only the kind
// is tested. A negative level gives null.
Gate* Game::findFreeGateInLevel(int32_t level) const {
    if (level < 0) return nullptr;
    std::vector<int32_t> numbers;
    collectLevelEntities(level, numbers);
    for (int32_t number : numbers) {
        auto* gate = dynamic_cast<Gate*>(getEntity(number));
        if (gate && gate->gateKind == GateKind::Level) return gate;
    }
    return nullptr;
}

WorldPosition Game::getLevelEntryPosition(int32_t level) const {
    if (const Gate* gate = findFreeGateInLevel(level)) {
        // Works on a copy, so setting the valid flag leaves the gate itself untouched.
        WorldPosition at = gate->position;
        at.valid = true;
        return at;
    }
    // With no such gate the world's start position serves, and with no world the result carries
    // level -1.
    return gWorld ? gWorld->getLevelStartPosition(level) : WorldPosition{-1, 0.0f, 0.0f, true};
}

// Picks a point on the level's border, one tile inside, along the side farthest from the town
// centre. In a 100 by 100 level with tile size 1 and the town at (30, 20), ex and ey are both 99.
// The distance of 79 in y exceeds 69 in x, so y becomes 99 and x falls between 1 and 99.
WorldPosition Game::pickTownEdgePosition() const {
    const WorldPosition town = gWorld ? gWorld->townCenterPosition : WorldPosition{0, 0.0f, 0.0f, true};
    const float t = gGameData ? gGameData->tileSize : 0.0f;
    const float w = gGameData ? gGameData->levelWidth : 0.0f;
    const float h = gGameData ? gGameData->levelHeight : 0.0f;
    const float ex = w / 2.0f <= town.x ? t : w - t;
    const float ey = h / 2.0f <= town.y ? t : h - t;
    // Both numbers are drawn though only one is used, so the random stream advances equally
    // whichever side is chosen.
    const float r1 = gRandomSystem->randomFloat(RandomGeneral);
    const float r2 = gRandomSystem->randomFloat(RandomGeneral);
    WorldPosition result{town.level, 0.0f, 0.0f, true};
    if (std::fabs(town.y - ey) <= std::fabs(town.x - ex)) {
        result.x = ex;
        result.y = t + (h - 2.0f * t) * r2;
    } else {
        result.y = ey;
        result.x = t + (w - 2.0f * t) * r1;
    }
    return result;
}

// ---- Levels ----
bool Game::isLevelCleared(int32_t level) const {
    // Level 0 and levels without a record never count as cleared.
    if (level <= 0 || size_t(level) >= levelRecords.size() || !gGameData || !gWorld) return false;
    if (hasQuestOnLevel(level)) return false;
    const int32_t across = gGameData->blocksAcross, down = gGameData->blocksDown;
    LevelRecord& record = *levelRecords[size_t(level)];
    for (int32_t c = 0; c < across * down; ++c) {
        // Populated slots are left to the entity check further down, which looks for living
        // monsters.
        if (record.isPopulated(c)) continue;
        // Cells are numbered row by row: with 5 blocks across, cell 7 is column 2, row 1.
        const int32_t column = c % across, row = c / across;
        if (gWorld->isSlotInUsedArea(level, column, row) && !gWorld->isSlotEmpty(level, column, row) &&
            gWorld->isSlotReached(level, column, row))
            return false;
    }
    std::vector<int32_t> numbers;
    collectLevelEntities(level, numbers);
    for (int32_t number : numbers) {
        const auto* actor = dynamic_cast<const Actor*>(getEntity(number));
        // One living monster on the level is enough to say no; NPCs and inanimate actors do not
        // hold it back.
        if (actor && isAlive(actor) && isLevelMonster(actor)) return false;
    }
    return true;
}

bool Game::isLevelClearedAnnounced(int32_t level) const {
    // Reads only the stored mark and does not ask whether the level is cleared. Levels out of
    // range answer false, and level 0 is accepted.
    return level >= 0 && size_t(level) < levelRecords.size() && levelRecords[size_t(level)]->clearedAnnounced;
}

void Game::markLevelClearedAnnounced(int32_t level) {
    if (level >= 0 && size_t(level) < levelRecords.size()) levelRecords[size_t(level)]->clearedAnnounced = true;
}

// ---- Quest hooks ----
void Game::fireTrigger(Entity* source, Entity* trigger, const std::string& triggerName) {
    // Entities receive the signal before any quest does. They are told the source, while trigger
    // quests are told the trigger.
    for (int32_t i = 0; i < kEntitySlots; ++i)
        if (Entity* entity = getEntity(i)) entity->onSignal(source, triggerName);
    // Walks by index and reads the size anew each time, so a quest added by a callback cannot
    // invalidate an iterator.
    for (size_t i = 0; i < quests.size(); ++i) {
        Quest* quest = questAt(quests, i);
        if (quest && quest->questType == QuestType::Trigger) quest->onTriggerFired(trigger, triggerName);
    }
}

// One item advances at most one quest, and true means a quest took it. The player may be null;
// then no quest counts as held and no status effect is given.
bool Game::offerItemToQuests(Player* player, ItemBase* item) {
    // In order of preference: held required, held optional, other required, other optional.
    std::vector<Quest*> groups[4];
    for (size_t i = 0; i < quests.size(); ++i) {
        Quest* quest = questAt(quests, i);
        if (!quest || quest->level == -1 || !quest->isQuestItem(item)) continue;
        const bool held = player && playerHoldsQuest(player, quest);
        const bool optional = quest->definition && quest->definition->optional;
        // A quest that is optional and not held goes to 2 + 1 = 3, the last choice.
        groups[(held ? 0 : 2) + (optional ? 1 : 0)].push_back(quest);
    }
    Quest* taker = nullptr;
    // The first quest of the first non-empty group wins, so list order settles ties within a
    // group.
    for (const auto& group : groups)
        if (!taker && !group.empty()) taker = group.front();
    if (!taker) return false;
    // Progress stops at the goal: at 5 of 5 another item is still accepted, but the count stays 5.
    if (taker->progress < taker->goal) ++taker->progress;
    syncQuestProgressToPlayers(taker);
    if (taker->isComplete()) completeQuest(taker);
    // The quest is still read here, so completeQuest must leave it alive.
    const QuestDefinition* definition = taker->definition;
    if (player && definition && definition->applyStatusEffectOnPickup && definition->statusEffect)
        player->addStatusEffect(definition->statusEffect, player, float(taker->level));
    return true;
}

void Game::countKillForQuests(Actor* actor) {
    if (!actor || !actor->monsterType) return;
    // Unique monsters count for no quest.
    const int32_t rarity = actor->monsterRarity;
    // Legends and bosses are turned away as well. The rarity is the actor's own, not that of its
    // type.
    if (rarity == MonsterRarity::Unique || rarity == MonsterRarity::Legend || rarity == MonsterRarity::Boss) return;
    for (size_t i = 0; i < quests.size(); ++i) {
        Quest* quest = questAt(quests, i);
        if (!quest || quest->level == -1) continue;
        // countKill both decides and counts. One kill can advance several quests, since the loop
        // goes on after a match.
        if (!quest->countKill(actor->monsterType, actor->position)) continue;
        // Players receive the new count before completion is handled.
        syncQuestProgressToPlayers(quest);
        if (quest->isComplete()) completeQuest(quest);
    }
}

Quest* Game::findQuestInvolving(const Actor* npc, const Player* player) const {
    for (size_t i = 0; i < quests.size(); ++i) {
        Quest* quest = questAt(quests, i);
        // Quests at level -1 are passed over, as they are for items and kills. The first match in
        // list order is returned.
        if (quest && quest->level != -1 && quest->canHandTo(npc, player)) return quest;
    }
    return nullptr;
}

void Game::onNpcFed(Entity* target, ItemBase* item, Entity* user) {
    // Quests can therefore rely on all three pointers being set.
    if (!target || !item || !user) return;
    for (size_t i = 0; i < quests.size(); ++i)
        if (Quest* quest = questAt(quests, i)) quest->onNpcFed(target, item, user);
}

void Game::onPestCrushed(Entity* projectile, Player* player) {
    // Both pointers are passed on unchecked, so a quest's handler may receive null.
    for (size_t i = 0; i < quests.size(); ++i)
        if (Quest* quest = questAt(quests, i)) quest->onPestCrushed(projectile, player);
}

void Game::onActorSpawned(Entity* spawner, Entity* spawned) {
    auto* from = dynamic_cast<Actor*>(spawner);
    auto* made = dynamic_cast<Actor*>(spawned);
    // Both sides must be actors, or no quest hears of the spawn.
    if (!from || !made) return;
    for (size_t i = 0; i < quests.size(); ++i)
        if (Quest* quest = questAt(quests, i)) quest->adoptSpawn(made, from);
}

bool Game::isChestFreeOfQuests(const Entity* chest) const {
    for (size_t i = 0; i < quests.size(); ++i) {
        const Quest* quest = questAt(quests, i);
        // A completed quest no longer claims its chest. A null chest would match any unfinished
        // quest that has none.
        if (quest && !quest->isComplete() && quest->questChest.get() == chest) return false;
    }
    return true;
}

// ---- Records for the win text ----
void Game::recordSolvedQuest(const Quest* quest) {
    if (!quest) return;
    // Counts every solved quest, including those that do not beat the record below.
    ++worldValues[0];
    const QuestDefinition* definition = quest->definition;
    const bool boss = definition && definition->boss;
    // The score is the level plus bonuses, and a boss quest gets no bonus for its type. An epic
    // boss quest at level 10 scores 15, an epic group kill at that level 14.
    int32_t score = quest->level;
    if (definition && definition->epic) score += 2;
    if (boss) score += 3;
    if (!boss && quest->questType == QuestType::KillMonsterGroup) score += 2;
    if (!boss && quest->questType == QuestType::UniqueMonsterSpotted) score += 1;
    // An equal score replaces the record, so the latest of several equals is quoted.
    if (score < worldRecordA.value) return;
    worldRecordA.value = score;
    // The cast lets buildTitle run on the const quest and write the title straight into the
    // record's text.
    const_cast<Quest*>(quest)->buildTitle(worldRecordA.text, true, 0, false, false);
}

void Game::recordKill(const Actor* victim) {
    if (!victim) return;
    if (victim->npc) {
        // A death under a flagged status effect is left out; creatures carry
        // no status effects of their own yet, so none is flagged.
        const int32_t base = victim->archetype ? victim->archetype->reputationChangeForKill : 0;
        // Rounding up drops losses smaller than one point: -0.4 becomes zero and is not counted,
        // while -1.5 becomes -1 and is.
        const float change = std::ceil(applyWorldModifiers(float(base), ModifiedChanceType::NpcKilledReputationChange));
        if (change < 0.0f) ++worldValues[3];
        return;
    }
    if (!gGameData || !victim->monsterType) return;
    const MonsterTypeDefinition* type = victim->monsterType;
    // Keeps the index inside the multiplier table.
    const int32_t rarity = std::clamp(victim->monsterRarity, 0, int32_t(MonsterRarity::Count) - 1);
    // The multiplied value is truncated: 25 at a multiplier of 1.5 gives 37.
    const int32_t value =
        int32_t(float(gGameData->monsterXpValue(false, victim->getStat(CharacterStat::Level), 1, 0, type)) *
                gGameData->xpMultMonster[rarity]);
    if (value < worldRecordB.value) return;
    worldRecordB.value = value;
    // The colour follows the type's rarity, while the value above used the victim's own. A boss
    // type gets its plain name.
    if (type->rarity == MonsterRarity::Unique || type->rarity == MonsterRarity::Legend)
        worldRecordB.text = gGameData->monsterColorCode[type->rarity] + type->name + "^c145";
    else
        worldRecordB.text = type->name;
}

// ---- Tables and names ----
std::string Game::getWorldString(int32_t index) const {
    // An index out of range gives an empty string.
    return index >= 0 && size_t(index) < worldStrings.size() ? worldStrings[size_t(index)] : std::string();
}

std::string Game::randomOutfitItemName() const {
    static const char* const kNames[4][2] = {{"ChestCloth1", "ChestLeather1"},
                                             {"GreavesCloth1", "GreavesLeather1"},
                                             {"GlovesCloth1", "GlovesLeather1"},
                                             {"BootsCloth1", "BootsLeather1"}};
    // Material is drawn before piece, and swapping them would change the result for the same
    // random stream. Material 1 with piece 2 gives GlovesLeather1.
    const int32_t material = drawIndex(2);
    const int32_t piece = drawIndex(4);
    return kNames[piece][material];
}
