#pragma once
// The registry of game systems told about every kill, and the two the
// Game's module creates beside it.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class Actor;
class BitStream;
class Entity;
class MonsterTypeDefinition;
struct Relationship;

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
// A system joins the list when it is made and leaves it when deleted.
void registerGameSystem(GameSystem* system);
void unregisterGameSystem(GameSystem* system);

// Counts kills and deaths into the heroes' fun statistics.
class StatSystem : public GameSystem {
public:
    StatSystem();
    ~StatSystem() override;
    // Makes the system once and registers it.
    static void create();
    void onKill(Entity* killer, Entity* victim, int32_t suppressed) override;
};

// One faction's standing toward another.
struct FactionReputation {
    int32_t other = -1;
    float reputation = 50.0f;
    bool atWar = false;
};

// A faction of the database: its identity is its entry name.
struct Faction {
    std::string entryName;
    std::string name;  // shown
    int32_t index = -1;
    std::vector<FactionReputation> reputations;  // in the order they were given
    // True for a faction made by name until its own entry is read.
    bool canGoToWar = true;
    float defaultReputation = 50.0f;

    FactionReputation* findRecord(int32_t other);
    const FactionReputation* findRecord(int32_t other) const;
};

// The factions of the database with their reputations toward each other and
// their wars, turned into the relation levels creatures fight by; the
// covenants' treaties judge their members instead. It also keeps the
// persons' relationships (active with the expansion only) and saves both
// with the world.
class FactionSystem : public GameSystem {
public:
    // The relation level of anything that is not judged.
    static constexpr int32_t kNeutralRelation = 2;
    // Bounds of the saved records a reader accepts.
    static constexpr int32_t kMaxSavedFactions = 4096;
    static constexpr int32_t kMaxSavedRecords = 4096;
    static constexpr int32_t kMaxSavedActors = 1500;

    // Registers the system and reads its settings and the factions.
    FactionSystem();
    ~FactionSystem() override;

    // ---- Settings and the faction table ----
    // The keys of the "FactionSystem" entry; all stay 0 and empty without it.
    void loadSettings();
    // Every "Faction" entry in database order, then the player and NPC
    // factions by name.
    void loadFactions();
    void clearFactions();
    // The index of the faction of that entry name, a new one (empty shown
    // name, can go to war, default 50) appended when there is none; -1 for
    // an empty name. Entry names ignore ASCII case, as the database's do.
    int32_t addFaction(const std::string& entryName);
    // -1 when no faction has that entry name.
    int32_t findFaction(const std::string& entryName) const;
    int32_t getFactionIndex(const std::string& entryName) const { return findFaction(entryName); }
    Faction* getFaction(int32_t index);
    const Faction* getFaction(int32_t index) const;
    // The shown name and the entry name; "" outside the table.
    const std::string& getFactionName(int32_t index) const;
    const std::string& getFactionEntryName(int32_t index) const;

    // ---- Reputations ----
    // 50 when a or b is -1 or a does not exist; a's record for b; 100 for a
    // faction with itself; else a's default.
    float getReputation(int32_t a, int32_t b) const;
    // Between the factions two creature definitions name (their own, else
    // their archetype's).
    float getReputationBetween(const MonsterTypeDefinition* x, const MonsterTypeDefinition* y) const;
    // Clamped to 0..100; the record is made when missing.
    void changeReputation(int32_t a, int32_t b, float delta);
    void setReputationRecord(int32_t faction, int32_t b, float value);
    // 0 hate .. 4 love by the thresholds.
    int32_t reputationToLevel(float reputation) const;

    // ---- War and peace ----
    void declareWar(int32_t a, int32_t b);
    void makePeace(int32_t a, int32_t b);
    bool areAtWar(int32_t a, int32_t b) const;
    bool canGoToWar(int32_t a, int32_t b) const;

    // ---- Creatures ----
    // The relation level of subject toward object: 0 hate .. 4 love; 2 when
    // either is missing. Covenant members go by their covenants' treaties;
    // a hero counts as the player faction.
    int32_t getRelationLevel(const Entity* subject, const Entity* object) const;
    // A kill: the victim's faction and those that like it think less of the
    // killer's faction. Nothing for a suppressed kill.
    void onKill(Entity* killer, Entity* victim, int32_t suppressed) override;
    void applyKillToReputations(Entity* victim, Entity* killer, float change);
    // The faction a creature counts as: a hero's is the player faction, else
    // its own; -1 for anything that is not a creature.
    int32_t factionOf(const Entity* entity) const;

    // ---- World file ----
    void saveReputations(BitStream& stream) const;
    // False (and nothing changed) for a stream that does not read whole.
    bool loadReputations(BitStream& stream);

    // ---- Persons' relationships (with the expansion only) ----
    void changeNpcRelationship(Actor* npc, Entity* other, float amount);
    void changeAllNpcRelationships(Entity* other, float amount);
    // The town reacts to what actor did to about.
    void propagateRelationshipChange(Entity* actor, Entity* about, float amount, float radius);
    void marryNpcs(Actor* a, Actor* b, bool freshValues);
    void divorceNpcs(Actor* a, Actor* b);
    // 1: the person died, 2: it left the town.
    void setPartnerGone(Entity* person, int32_t state);
    void adjustRelationship(Relationship* record, float amount);
    void saveRelationships(BitStream& stream) const;
    // False (and nothing changed) for a stream that does not read whole.
    bool loadRelationships(BitStream& stream);
    // Tests watch banishments through this in place of the Game's.
    void setBanishObserver(std::function<void(Entity*)> observer) { banishObserver_ = std::move(observer); }

    // ---- Fields' accessors ----
    int32_t killsSeen() const { return killsSeen_; }
    int32_t factionCount() const { return int32_t(factions_.size()); }
    float changePerKill() const { return changePerKill_; }
    int32_t playerFaction() const { return playerFaction_; }
    int32_t npcFaction() const { return npcFaction_; }

private:
    // One start-up line per faction a creature names that has no entry.
    void warnOfUndefinedFactions() const;
    bool relationshipsLive() const;
    void banish(Entity* other);

    int32_t killsSeen_ = 0;
    std::vector<Faction> factions_;
    float changePerKill_ = 0.0f;
    float maxHate_ = 0.0f;
    float maxDislike_ = 0.0f;
    float minLike_ = 0.0f;
    float minLove_ = 0.0f;
    std::string playerFactionName_;
    int32_t playerFaction_ = -1;
    std::string npcFactionName_;
    int32_t npcFaction_ = -1;
    std::function<void(Entity*)> banishObserver_;
};

extern StatSystem* gStatSystem;
extern FactionSystem* gFactionSystem;
