#pragma once
// The world's quests: the list the Game owns, the timers of new quests and
// events, the extra quest and event chances the world modifiers add, and the
// hooks through which the world's events reach every quest.
#include <cstdint>
#include <string>
#include <vector>

#include "shared/CountdownTimer.h"

class Actor;
class DatabaseEntry;
class Entity;
class EntityBase;
class Game;
class ItemBase;
class MonsterTypeDefinition;
class Player;
class Quest;
class QuestBase;
struct GameRules;

class QuestBook {
public:
    explicit QuestBook(Game& game) : game_(game) {}
    ~QuestBook();
    QuestBook(const QuestBook&) = delete;
    QuestBook& operator=(const QuestBook&) = delete;

    // Deletes every quest and empties the extra tables.
    void clear();
    // The timers take their periods from the rules.
    void applyRules(const GameRules& rules);
    void tickTimers(float seconds);
    // The quests' step of the tick; the quest work fills it.
    void updateQuests(float seconds) { (void)seconds; }

    // Takes the quest into the list; the book deletes it.
    void addQuest(QuestBase* quest);
    const std::vector<QuestBase*>& all() const { return quests_; }
    // A new world's first quests are made on its first tick.
    void setInitialQuestsPending() { initialQuestsPending_ = true; }
    bool areInitialQuestsPending() const { return initialQuestsPending_; }
    const CountdownTimer& newQuestTimer() const { return newQuestTimer_; }
    const CountdownTimer& deleteOldQuestsTimer() const { return deleteOldQuestsTimer_; }

    // ---- Hooks from the world ----
    // Every quest resolves its levels once one of them is ready.
    void onLevelActivated(int32_t level);
    // Every entity hears the signal, then every trigger quest.
    void fireTrigger(Entity* source, Entity* trigger, const std::string& triggerName);
    // The item counts for one quest: those the player holds first, required
    // before optional; true when a quest took it.
    bool offerItemToQuests(Player* player, ItemBase* item);
    void countKillForQuests(Actor* actor);
    void onNpcFed(Entity* target, ItemBase* item, Entity* user);
    void onPestCrushed(Entity* projectile, Player* player);
    // Only a town NPC's donation from a player reaches the quests.
    void onNpcDonation(Actor* npc, Player* player);
    void onActorSpawned(Entity* spawner, Entity* spawned);
    // The status effects of the quests that involve the entity; the quest
    // work fills them.
    void applyQuestStatusEffects(Entity* entity) { (void)entity; }
    // A quest of the entry about the entities; none before the quest work.
    Quest* createQuest(DatabaseEntry* entry, Entity* subject, Entity* second) {
        (void)entry, (void)subject, (void)second;
        return nullptr;
    }
    // A quest item's quest starts with the quest work; nothing is used up.
    bool startQuestFromItem(Entity* user, ItemBase* item) { return (void)user, (void)item, false; }

    // ---- Questions ----
    bool hasQuestOnLevel(int32_t level) const;
    Quest* findQuestInvolving(const Actor* npc, const Player* player) const;
    // A quest (of the kinds that hold an NPC fast) concerning the NPC.
    Quest* findQuestForNpc(const Actor* npc) const;
    bool isChestFreeOfQuests(const Entity* chest) const;
    // What the spawn system asks of the quests; the neutral answers until
    // the quest work.
    bool isQuestTarget(const MonsterTypeDefinition* type) const;
    float questRarityMultiplier(int32_t level, const MonsterTypeDefinition* type) const;
    bool playerCollectsFromMonster(const MonsterTypeDefinition* type) const;
    void onUniqueMonsterPlaced(EntityBase* monster, const MonsterTypeDefinition* requestedType);
    void generateQuest(DatabaseEntry* definition, int32_t level);
    // The quests' progress reaches the players' copies with the quest work.
    void syncQuestProgressToPlayers(Quest* quest) { (void)quest; }
    void completeQuest(Quest* quest) { (void)quest; }

    // ---- Extra chances of the world modifiers ----
    void addExtraQuest(const std::string& entryName, float weight);
    void removeExtraQuest(const std::string& entryName, float weight);
    void addExtraEvent(const std::string& entryName, float weight);
    void removeExtraEvent(const std::string& entryName, float weight);
    float extraQuestTotal() const { return extraQuestTotal_; }
    float extraEventTotal() const { return extraEventTotal_; }

private:
    Game& game_;
    std::vector<QuestBase*> quests_;  // owned
    bool initialQuestsPending_ = false;
    CountdownTimer newQuestTimer_;
    CountdownTimer newEventTimer_;
    CountdownTimer deleteOldQuestsTimer_;
    std::vector<DatabaseEntry*> extraQuests_;
    std::vector<float> extraQuestWeights_;
    float extraQuestTotal_ = 0.0f;
    std::vector<DatabaseEntry*> extraEvents_;
    std::vector<float> extraEventWeights_;
    float extraEventTotal_ = 0.0f;
};
