#pragma once
// The town and its people: the world's fixed objects (level gates, linked
// pairs, town gates, the main gate and both stashes), the NPC slots the rules
// give and the NPCs that fill them, the tutor, and the town's daily life
// (chats, fights, banishment).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/WorldPosition.h"
#include "engine/data/SafeClass.h"

class Actor;
class Entity;
class Game;
class Gate;
class MonsterTypeDefinition;
class Player;

class Town {
public:
    explicit Town(Game& game) : game_(game) {}
    Town(const Town&) = delete;
    Town& operator=(const Town&) = delete;
    void clear();

    // ---- The world's fixed objects ----
    void createGates();
    void createStashes();
    // A linked pair of gates of the kind at a and b; no half pair stays.
    void spawnGate(const WorldPosition& a, const WorldPosition& b, int32_t kind);
    // The level is laid out: the gates made at its links' drawn spots move
    // to where the links now stand.
    void followLevelLinks(int32_t level);
    Entity* getMainGate() const { return mainGate_; }
    // A restored world names its main gate.
    void setMainGate(Entity* gate) { mainGate_ = gate; }
    bool isGateNear(const WorldPosition& position, float radius) const;
    Gate* findFreeGateInLevel(int32_t level) const;
    // A level gate's spot, else the level's start.
    WorldPosition getLevelEntryPosition(int32_t level) const;
    // A random spot on the town level's edge nearest the town centre.
    WorldPosition pickTownEdgePosition() const;

    // ---- The town's people ----
    void populateTown();
    Actor* spawnNpcInSlot(int32_t slot, MonsterTypeDefinition* definition = nullptr);
    Actor* placeTownNpc(int32_t npcType, int32_t slot, MonsterTypeDefinition* definition);
    Actor* getNpc(int32_t slot) const;
    int32_t findNpcSlotByType(int32_t npcType) const;
    int32_t findNpcSlot(const Actor* actor) const;
    bool isNpcSlotUsable(int32_t slot) const;
    bool hasUsableNpcSlotForType(int32_t npcType) const;
    int32_t findFreeNpcSlotForType(int32_t npcType) const;
    void clearNpcSlotOf(const Actor* actor);
    int32_t countLivingNpcs() const;
    Actor* pickRandomLivingNpc() const;
    Actor* pickRandomNpcForQuest(int32_t npcType) const;
    Actor* findNormalNpcLike(int32_t nameIndex, bool male) const;
    bool isNpcAvailable(const Actor* npc) const;
    void raiseTownNpcsToPlayerLevel(const Player* player);
    // Moves the entity next to the anchor, up to tries times, until both
    // stand in one block.
    void placeNpcBeside(Entity* anchor, Entity* entity, int32_t tries);
    // The tutor comes when a player who has not met one is in the world.
    void checkTutor(const Player* player);
    Actor* getTutor() const;
    const std::vector<SafePointer<Actor>>& townNpcs() const { return townNpcs_; }
    // A continued world's slots as its file kept them.
    void restoreTownNpcs(std::vector<SafePointer<Actor>> npcs) { townNpcs_ = std::move(npcs); }
    // The name of a random cloth or leather piece of a starting outfit.
    std::string randomOutfitItemName() const;

    // ---- Daily life; the town-life work fills it ----
    void tickDynamicChats(float seconds) { (void)seconds; }
    // The NPCs queued for banishment leave, then the fights go on.
    void updateTownLife();
    void banishNpc(Actor* actor, bool announce) { (void)actor, (void)announce; }
    void updateNpcFights() {}
    // A fight between two persons starts or ends, and whether one should end
    // now; the town-life work fills them.
    void startNpcFight(Actor* a, Actor* b) { (void)a, (void)b; }
    void stopNpcFight(Actor* a, Actor* b) { (void)a, (void)b; }
    bool shouldNpcFightStop(const Actor* a, const Actor* b) const {
        (void)a, (void)b;
        return false;
    }
    // The persons may talk about the subject by the chat's key.
    void addDynamicNpcChat(const std::string& key, const std::string& subject, Entity* entity) {
        (void)key, (void)subject, (void)entity;
    }
    void marryRoommates() {}

private:
    Game& game_;
    std::vector<SafePointer<Actor>> townNpcs_;  // by NPC slot
    SafePointer<Actor> tutor_;
    Entity* mainGate_ = nullptr;  // not owned
    std::vector<Actor*> banishQueue_;
};
