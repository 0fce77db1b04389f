#pragma once
// Creatures: what monsters, townspeople and heroes share. Their own state
// arrives with the creature issues; the Game stores them already.
#include <memory>

#include "gamedata/StatArray.h"
#include "server/Entity.h"

class BehaviorStack;
class MonsterArchetypeDefinition;
class MonsterTypeDefinition;

class Sentient : public Entity {
public:
    static ListenerClass* listenerClass;
    ListenerClass* getListenerClass() const override;
    bool isInanimate() const override { return false; }
    // The entity that answers for this one's deeds: itself until pets and
    // summons arrive.
    virtual Entity* getResponsibleEntity() { return this; }

    // ---- Stats (least form until stat recalculation arrives) ----
    static constexpr int32_t kStatCount = 135;
    const StatArray* getStats() const override { return &stats; }
    int32_t getStat(int32_t stat) const override { return stats.get(stat); }
    // One level more; the growth of the other stats comes with the
    // creatures' own levelling.
    virtual bool levelUp();
    StatArray stats{kStatCount};
};

class Actor : public Sentient {
public:
    static ListenerClass* listenerClass;
    static Event* heardSoundEventType;
    static void registerEvents();
    ListenerClass* getListenerClass() const override;
    int32_t getEntityType() const override { return EntityTypeCode::Actor; }
    // Whether its AI thinks this tick; the AI arrives with the creatures.
    bool isAiActive() const { return aiActive; }
    // Strips the statue look a monster may carry; the effects arrive with
    // the creatures.
    void removeGargoyleEffects() {}
    // The entities it owns (summons, pets, its camp's objects).
    int32_t getOwnedEntityCount() const { return int32_t(ownedEntities.size()); }
    Entity* getOwnedEntityAt(int32_t index) const {
        return index >= 0 && size_t(index) < ownedEntities.size() ? ownedEntities[size_t(index)].get() : nullptr;
    }
    bool aiActive = false;
    std::vector<SafePointer<Entity>> ownedEntities;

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
    MonsterTypeDefinition* monsterType = nullptr;
    MonsterArchetypeDefinition* archetype = nullptr;
    int32_t monsterRarity = 0;
    bool npc = false;  // the archetype's Npc flag
    // The generated name's index (-1 before one is drawn) and its sex.
    int32_t nameIndex = -1;
    bool male = false;
    std::unique_ptr<BehaviorStack> behaviors;
};

class Player : public Sentient {
public:
    static ListenerClass* listenerClass;
    ListenerClass* getListenerClass() const override;
    int32_t getEntityType() const override { return EntityTypeCode::Player; }

    // A message line of the kind to the hero's own connection; kind 3 is
    // dropped while only chat is sent.
    void showMessage(const std::string& text, int32_t kind);
    // Queues the text command on the hero's connection (nothing without one).
    void sendTextToClient(const std::string& text);

    // Bit 0, the first player flag: the hero has had the tutor's lessons.
    uint32_t playerFlags = 0;
    // The gate the hero opened (createGate), while it stands.
    SafePointer<Entity> gate;
};

// Listener classes of the module without entity kinds of their own yet.
namespace ServerListenerClasses {
extern ListenerClass* listener;
extern ListenerClass* trap;
}  // namespace ServerListenerClasses
