#pragma once
// The server's quest. Its set-up, update and resolution arrive with the
// quest work; until then the Game's hooks reach every quest and each answers
// that it wants nothing.
#include <string>

#include "server/Entity.h"
#include "shared/QuestBase.h"

class Actor;
class ItemBase;
class Player;

class Quest : public QuestBase {
public:
    GameBase* getGame() const override;
    int32_t getNpcCount() const override { return 0; }

    // ---- Hooks the Game passes on ----
    virtual void onTriggerFired(Entity* trigger, const std::string& triggerName) { (void)trigger, (void)triggerName; }
    virtual bool isQuestItem(const ItemBase* item) const {
        (void)item;
        return false;
    }
    virtual bool canHandTo(const Actor* npc, const Player* player) const {
        (void)npc, (void)player;
        return false;
    }
    virtual void onNpcFed(Entity* target, ItemBase* item, Entity* user) { (void)target, (void)item, (void)user; }
    virtual void onPestCrushed(Entity* projectile, Player* player) { (void)projectile, (void)player; }
    // A player's money donation to a town NPC (a debt quest's payment).
    virtual void onDebtPaid(Actor* npc, Player* player) { (void)npc, (void)player; }
    virtual void adoptSpawn(Actor* spawned, Actor* spawner) { (void)spawned, (void)spawner; }
    // Whether the quest concerns the NPC (as giver, hostage, victim).
    virtual bool concernsNpc(const Actor* npc) const {
        (void)npc;
        return false;
    }

    // ---- Fields' accessors ----
    Entity* questChest() const { return questChest_.get(); }
    // A hero's own slot, as opposed to the Game's list of quests.
    bool playerQuest() const { return playerQuest_; }
    void setPlayerQuest(bool value) { playerQuest_ = value; }

protected:
    // The town's people come with the quest work: none to read yet.
    void readNpcName(std::string& out, int32_t index) const override { (void)index, out.clear(); }
    int32_t readNpcType(int32_t index) const override {
        (void)index;
        return 0;
    }

private:
    SafePointer<Entity> questChest_;
    bool playerQuest_ = false;
};
