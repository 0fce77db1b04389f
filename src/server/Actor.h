#pragma once
// Actors: creatures made from a monster type, the monsters of the levels
// and the town's people.
#include <cstdint>
#include <memory>
#include <vector>

#include "server/Actor.h"
#include "server/Sentient.h"

class BehaviorStack;
class MonsterArchetypeDefinition;
class MonsterTypeDefinition;

class Actor : public Sentient {
public:
    static ListenerClass* listenerClass;
    static Event* heardSoundEventType;
    static void registerEvents();
    ListenerClass* getListenerClass() const override;
    int32_t getEntityType() const override { return EntityTypeCode::Actor; }
    // Unique, legendary and boss monsters and pets outlast a purge.
    bool canBePurged() const override;
    // Whether its AI thinks this tick; the AI arrives with the creatures.
    bool isAiActive() const { return aiActive_; }
    Entity* getCurrentTarget() const override { return currentTarget_.get(); }
    // Strips the statue look a monster may carry; the effects arrive with
    // the creatures.
    void removeGargoyleEffects() {}
    // Forgets the entity as an enemy; hate lists arrive with the AI.
    void removeFromHateList(Entity* entity) { (void)entity; }
    // The entities it owns (summons, pets, its camp's objects).
    int32_t getOwnedEntityCount() const { return int32_t(ownedEntities_.size()); }
    Entity* getOwnedEntityAt(int32_t index) const {
        return index >= 0 && size_t(index) < ownedEntities_.size() ? ownedEntities_[size_t(index)].get() : nullptr;
    }
    void setAiActive(bool active) { aiActive_ = active; }
    void setCurrentTarget(Entity* target) { currentTarget_ = target; }
    const std::vector<SafePointer<Entity>>& ownedEntities() const { return ownedEntities_; }
    std::vector<SafePointer<Entity>>& ownedEntities() { return ownedEntities_; }

    // ---- Set-up from a monster type (ActorSetup.cpp) ----
    Actor();
    ~Actor() override;
    // Type, archetype, name, model, level and behaviour stack from the
    // monster type; with setUp the level's stats follow.
    void setupFromMonsterEntry(MonsterTypeDefinition* type, int32_t level, bool setUp);
    // Levels up until the Level stat reaches the level.
    void raiseToLevel(int32_t level);
    int32_t getNpcType() const override;
    virtual bool isVendor() const { return false; }
    // No townsperson with a task of its own: NpcType None (or a recruit with
    // a covenant) whose archetype is not rescued, delivered to or escorted.
    bool isCommonNpc() const;
    // The sentient's update, then, while its AI thinks, the skill scores.
    void update(float seconds) override;

    // ---- Fields' accessors ----
    MonsterTypeDefinition* monsterType() const { return monsterType_; }
    void setMonsterType(MonsterTypeDefinition* type) { monsterType_ = type; }
    MonsterArchetypeDefinition* archetype() const { return archetype_; }
    void setArchetype(MonsterArchetypeDefinition* archetype) { archetype_ = archetype; }
    int32_t monsterRarity() const { return monsterRarity_; }
    void setMonsterRarity(int32_t rarity) { monsterRarity_ = rarity; }
    bool npc() const { return npc_; }
    void setNpc(bool npc) { npc_ = npc; }
    int32_t nameIndex() const { return nameIndex_; }
    bool male() const { return male_; }
    BehaviorStack* behaviors() const { return behaviors_.get(); }

private:
    bool aiActive_ = false;
    std::vector<SafePointer<Entity>> ownedEntities_;
    // The enemy it fights.
    SafePointer<Entity> currentTarget_;
    MonsterTypeDefinition* monsterType_ = nullptr;
    MonsterArchetypeDefinition* archetype_ = nullptr;
    int32_t monsterRarity_ = 0;
    bool npc_ = false;  // the archetype's Npc flag
    // The generated name's index (-1 before one is drawn) and its sex.
    int32_t nameIndex_ = -1;
    bool male_ = false;
    std::unique_ptr<BehaviorStack> behaviors_;
};
