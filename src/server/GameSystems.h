#pragma once
// The registry of game systems told about every kill, and the two the
// Game's module creates beside it.
#include <cstdint>
#include <string>
#include <vector>

class Entity;

class GameSystem {
public:
    virtual ~GameSystem() = default;
    // Every kill: (killer, victim, 0) from notifyGameSystems.
    virtual void onKill(Entity* killer, Entity* victim, int32_t value) = 0;
};

// Registered game systems, in the order they registered; null until the
// module starts.
extern std::vector<GameSystem*>* gGameSystems;
void notifyGameSystems(Entity* killer, Entity* victim);

// Counts kills and deaths into the heroes' fun statistics.
class StatSystem : public GameSystem {
public:
    StatSystem();
    ~StatSystem() override;
    // Makes the system once and registers it.
    static void create();
    void onKill(Entity* killer, Entity* victim, int32_t suppressed) override;
};

class FactionSystem : public GameSystem {
public:
    // The relation level between two factions until factions are read.
    static constexpr int32_t kNeutralRelation = 2;

    FactionSystem();
    ~FactionSystem() override;
    void onKill(Entity* killer, Entity* victim, int32_t value) override;
    // The relation level of a toward b: 0 hate .. 4 love; 2 until factions
    // are read, and for anything that is not a creature.
    int32_t getRelationLevel(const Entity* a, const Entity* b) const {
        (void)a, (void)b;
        return kNeutralRelation;
    }
    void clearFactions() { factionNames_.clear(); }
    void loadFactions() {}
    // The index of the faction named by a database entry, added at the end
    // when it is new (ASCII case ignored); -1 for an empty name.
    int32_t addFaction(const std::string& entryName);
    // -1 when the name is not in the table.
    int32_t findFaction(const std::string& entryName) const;
    // "" outside the table.
    const std::string& getFactionName(int32_t index) const;

    // ---- Fields' accessors ----
    int32_t killsSeen() const { return killsSeen_; }
    int32_t factionCount() const { return int32_t(factionNames_.size()); }

private:
    int32_t killsSeen_ = 0;
    std::vector<std::string> factionNames_;
};

extern StatSystem* gStatSystem;
extern FactionSystem* gFactionSystem;
