/*
 * Owns the quests of a running game and passes the world's events on to them: triggers, kills,
 * items picked up, NPCs fed or given money, actors spawned. For each event the quest list is
 * walked and the quests themselves decide whether they are concerned; progress counted here is
 * sent to the players before a finished quest is completed. Beside the list stand two weighted
 * pools, for extra quests and extra events. Each pool is a pair of parallel vectors and a running
 * total that must change together.
 */
#include "server/QuestBook.h"

#include <algorithm>

#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "gamedata/NameTables.h"
#include "gamedata/QuestDefinition.h"
#include "server/Actor.h"
#include "server/Game.h"
#include "server/GameHelpers.h"
#include "server/GameLists.h"
#include "server/GameRules.h"
#include "server/Player.h"
#include "server/Quest.h"
#include "server/Sentient.h"

namespace {
// Null both for an empty slot and for a quest that is not a Quest, so callers test the result
// before using it.
Quest* questAt(const std::vector<QuestBase*>& quests, size_t i) { return dynamic_cast<Quest*>(quests[i]); }

// Which quests a player holds comes with the player's quest slots.
bool playerHoldsQuest(const Player* player, const Quest* quest) {
    (void)player, (void)quest;
    return false;
}

// An entry and its weight share an index in the two vectors. Weights of 0 or less and unknown
// names are ignored, so the total stays the sum of what is stored: 2 and 3 make 5. Adding a name
// twice stores it twice.
void addWeighted(std::vector<DatabaseEntry*>& entries, std::vector<float>& weights, float& total,
                 const std::string& name, float weight) {
    if (weight <= 0.0f) return;
    DatabaseEntry* entry = entryOrNull(name);
    if (!entry) return;
    entries.push_back(entry);
    weights.push_back(weight);
    total += weight;
}

void removeWeighted(std::vector<DatabaseEntry*>& entries, std::vector<float>& weights, float& total,
                    const std::string& name, float weight) {
    if (weight <= 0.0f) return;
    const DatabaseEntry* entry = entryOrNull(name);
    for (size_t i = 0; i < entries.size(); ++i) {
        // The weights are compared exactly, so removal needs the very value used when adding. One
        // match is removed and the rest stay, which undoes a single addition.
        if (entries[i] != entry || weights[i] != weight) continue;
        entries.erase(entries.begin() + std::ptrdiff_t(i));
        weights.erase(weights.begin() + std::ptrdiff_t(i));
        total -= weight;
        return;
    }
}
}  // namespace

QuestBook::~QuestBook() { deleteAllQuests(quests_); }

// The quests are deleted, but the pools only point at database entries and are merely emptied.
// Each total has to return to 0 with its vectors, or later additions would start from a false sum.
// The timers are not touched.
void QuestBook::clear() {
    deleteAllQuests(quests_);
    extraQuests_.clear();
    extraQuestWeights_.clear();
    extraQuestTotal_ = 0.0f;
    extraEvents_.clear();
    extraEventWeights_.clear();
    extraEventTotal_ = 0.0f;
}

void QuestBook::applyRules(const GameRules& rules) {
    newQuestTimer_.min = rules.newQuestMinTime;
    newQuestTimer_.max = rules.newQuestMaxTime;
    newEventTimer_.min = rules.newEventMinTime;
    newEventTimer_.max = rules.newEventMaxTime;
    // Equal bounds make this a fixed time, unlike the other two timers, which get a range.
    deleteOldQuestsTimer_.min = deleteOldQuestsTimer_.max = rules.deleteOldQuestsTime;
}

void QuestBook::tickTimers(float seconds) {
    for (CountdownTimer* timer : {&newQuestTimer_, &newEventTimer_, &deleteOldQuestsTimer_}) timer->tick(seconds);
}

// The book takes the quest over: clear and the destructor delete it, so the caller must not.
void QuestBook::addQuest(QuestBase* quest) {
    if (quest) quests_.push_back(quest);
}

void QuestBook::onLevelActivated(int32_t level) {
    (void)level;
    for (QuestBase* quest : quests_) {
        // A level already resolved stays; the quest's own reaction to its
        // level arrives with the quests.
        if (quest) quest->getWorldLevel();
    }
}

void QuestBook::fireTrigger(Entity* source, Entity* trigger, const std::string& triggerName) {
    // Every entity hears the signal before the quests do, so a quest sees the world after the
    // entities have reacted. Entities are told the source, quests the trigger.
    for (int32_t i = 0; i < Game::kEntitySlots; ++i)
        if (Entity* entity = game_.getEntity(i)) entity->onSignal(source, triggerName);
    // Goes by index, as do the other event walks: a quest's reaction may add to the list, which
    // would make iterators invalid.
    for (size_t i = 0; i < quests_.size(); ++i) {
        Quest* quest = questAt(quests_, i);
        if (quest && quest->questType == QuestType::Trigger) quest->onTriggerFired(trigger, triggerName);
    }
}

// Gives the item to one quest at most, even when several want it, and returns whether one took it.
// The item itself is not moved or deleted here.
bool QuestBook::offerItemToQuests(Player* player, ItemBase* item) {
    std::vector<Quest*> groups[4];
    for (size_t i = 0; i < quests_.size(); ++i) {
        Quest* quest = questAt(quests_, i);
        // Level -1 means the quest has no level yet, and such a quest takes no items.
        if (!quest || quest->level == -1 || !quest->isQuestItem(item)) continue;
        const bool held = player && playerHoldsQuest(player, quest);
        const bool optional = quest->definition && quest->definition->optional;
        // Lower groups are served first, and within a group the earliest quest in the list. Among
        // quests not held, a required one lands in group 2 and so goes before an optional one in
        // group 3.
        groups[(held ? 0 : 2) + (optional ? 1 : 0)].push_back(quest);
    }
    Quest* taker = nullptr;
    for (const auto& group : groups)
        if (!taker && !group.empty()) taker = group.front();
    if (!taker) return false;
    // Progress stops at the goal, so an item too many cannot push it to 11 of 10.
    if (taker->progress < taker->goal) ++taker->progress;
    syncQuestProgressToPlayers(taker);
    // Players are sent the last count before completion. The quest has to outlive completeQuest,
    // since its definition and level are read afterwards.
    if (taker->isComplete()) completeQuest(taker);
    const QuestDefinition* definition = taker->definition;
    if (player && definition && definition->applyStatusEffectOnPickup && definition->statusEffect)
        player->addStatusEffect(definition->statusEffect, player, float(taker->level));
    return true;
}

void QuestBook::countKillForQuests(Actor* actor) {
    if (!actor || !actor->monsterType()) return;
    // Unique monsters count for no quest.
    const int32_t rarity = actor->monsterRarity();
    if (rarity == MonsterRarity::Unique || rarity == MonsterRarity::Legend || rarity == MonsterRarity::Boss) return;
    for (size_t i = 0; i < quests_.size(); ++i) {
        Quest* quest = questAt(quests_, i);
        if (!quest || quest->level == -1) continue;
        // Unlike an item, one kill can count for several quests, so the walk goes on after a
        // match.
        if (!quest->countKill(actor->monsterType(), actor->position())) continue;
        syncQuestProgressToPlayers(quest);
        if (quest->isComplete()) completeQuest(quest);
    }
}

void QuestBook::onNpcFed(Entity* target, ItemBase* item, Entity* user) {
    if (!target || !item || !user) return;
    for (size_t i = 0; i < quests_.size(); ++i)
        if (Quest* quest = questAt(quests_, i)) quest->onNpcFed(target, item, user);
}

void QuestBook::onPestCrushed(Entity* projectile, Player* player) {
    for (size_t i = 0; i < quests_.size(); ++i)
        if (Quest* quest = questAt(quests_, i)) quest->onPestCrushed(projectile, player);
}

void QuestBook::onNpcDonation(Actor* npc, Player* player) {
    if (!npc || !npc->npc() || !player) return;
    for (size_t i = 0; i < quests_.size(); ++i)
        if (Quest* quest = questAt(quests_, i)) quest->onDebtPaid(npc, player);
}

void QuestBook::onActorSpawned(Entity* spawner, Entity* spawned) {
    auto* from = dynamic_cast<Actor*>(spawner);
    auto* made = dynamic_cast<Actor*>(spawned);
    // Both ends have to be actors; a null spawner fails the cast too and stops here. Note that
    // adoptSpawn takes the new actor first and its spawner second.
    if (!from || !made) return;
    for (size_t i = 0; i < quests_.size(); ++i)
        if (Quest* quest = questAt(quests_, i)) quest->adoptSpawn(made, from);
}

bool QuestBook::hasQuestOnLevel(int32_t) const { return false; }

// Quests without a level are passed over, and of several that fit, the earliest in the list is
// returned.
Quest* QuestBook::findQuestInvolving(const Actor* npc, const Player* player) const {
    for (size_t i = 0; i < quests_.size(); ++i) {
        Quest* quest = questAt(quests_, i);
        if (quest && quest->level != -1 && quest->canHandTo(npc, player)) return quest;
    }
    return nullptr;
}

Quest* QuestBook::findQuestForNpc(const Actor* npc) const {
    for (size_t i = 0; i < quests_.size(); ++i) {
        Quest* quest = questAt(quests_, i);
        // Only these two quest types are asked, and unlike findQuestInvolving the search includes
        // quests with no level yet.
        if (!quest || (quest->questType != QuestType::Kidnapping && quest->questType != QuestType::Petrify)) continue;
        if (quest->concernsNpc(npc)) return quest;
    }
    return nullptr;
}

bool QuestBook::isChestFreeOfQuests(const Entity* chest) const {
    for (size_t i = 0; i < quests_.size(); ++i) {
        const Quest* quest = questAt(quests_, i);
        // A completed quest no longer claims its chest, so the chest counts as free again even
        // while that quest is still in the list.
        if (quest && !quest->isComplete() && quest->questChest() == chest) return false;
    }
    return true;
}

bool QuestBook::isQuestTarget(const MonsterTypeDefinition*) const { return false; }
float QuestBook::questRarityMultiplier(int32_t, const MonsterTypeDefinition*) const { return 1.0f; }
bool QuestBook::playerCollectsFromMonster(const MonsterTypeDefinition*) const { return false; }
void QuestBook::onUniqueMonsterPlaced(EntityBase*, const MonsterTypeDefinition*) {}
void QuestBook::generateQuest(DatabaseEntry*, int32_t) {}

void QuestBook::addExtraQuest(const std::string& entryName, float weight) {
    addWeighted(extraQuests_, extraQuestWeights_, extraQuestTotal_, entryName, weight);
}

// Has to be given the same name and weight as addExtraQuest was; otherwise the pool stays as it
// is.
void QuestBook::removeExtraQuest(const std::string& entryName, float weight) {
    removeWeighted(extraQuests_, extraQuestWeights_, extraQuestTotal_, entryName, weight);
}

void QuestBook::addExtraEvent(const std::string& entryName, float weight) {
    addWeighted(extraEvents_, extraEventWeights_, extraEventTotal_, entryName, weight);
}

void QuestBook::removeExtraEvent(const std::string& entryName, float weight) {
    removeWeighted(extraEvents_, extraEventWeights_, extraEventTotal_, entryName, weight);
}
