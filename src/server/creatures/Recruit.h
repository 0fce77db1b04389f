#pragma once
// One covenant member kept as a record: who the person is, its stats,
// items, skills and lasting effects, so that it can leave the world and come
// back. While it walks the world the record is bound to its actor and reads
// from it; released, it keeps a copy. The AI's covenants move their members
// through simulated adventures, which the record's level and streaks follow.
#include <cstdint>
#include <string>

#include "engine/core/WorldPosition.h"
#include "engine/data/SafeClass.h"
#include "shared/RecruitBase.h"

class Actor;
class BitStream;
class Covenant;
class ItemBase;

class Recruit : public RecruitBase {
public:
    // Consecutive encounters that move the member one level up or down.
    static constexpr int32_t kWinsToRise = 10;
    static constexpr int32_t kLossesToFall = 3;

    Recruit();
    ~Recruit() override;

    // ---- Virtual operations ----
    // The base record (of the bound actor, captured first), then the hero
    // flag.
    void write(BitStream& stream) const override;
    bool read(int32_t version, BitStream& stream) override;

    // ---- Binding ----
    // Binds the actor; unless keepAffiliation it joins the record's
    // covenant, takes the recruit's enhancement of its class and gives the
    // record its name seed.
    void bind(Actor* newActor, bool keepAffiliation);
    void captureFrom(const Actor* from);
    // A new actor of the record's type with its stats, items and effects;
    // full: with its skills and name, else with its type's items. Null when
    // the entry names no monster type.
    Actor* spawnActor(Covenant* covenant, bool full);
    // Places the bound actor at the position and adds it to the world.
    bool placeActor(const WorldPosition& position);
    // Captures the actor, lets it go from the world and unbinds.
    void releaseActor();
    int32_t getStat(int32_t stat) const;
    ItemBase* getEquippedItem(int32_t slot) const;
    // The equipment slot where the item would do the member most good;
    // EquipedLocation::None when it would not, -1 when a hand refuses it.
    int32_t bestSlotFor(const ItemBase* item) const;

    // ---- Adventures ----
    void setAdventureLevel(int32_t levelIndex);
    void moveAdventureLevel(int32_t delta);
    // One simulated fight against the foe; true when the member won.
    bool resolveEncounter(const Actor* foe);

    // ---- Network records ----
    // The state record the owner's client mirrors.
    void writeState(BitStream& stream) const;
    // The join record a client sends for its member. False, with the stream
    // failed and the record unchanged, for a record that breaks off, carries
    // a list count out of bounds or names no monster type.
    bool readJoin(BitStream& stream);
    // The join record as the client writes it (the tests' and seeds' road).
    void writeJoin(BitStream& stream) const;

    SafePointer<Actor> actor;
    int32_t covenantIndex = -1;
    int32_t inParty = 0;
    int32_t adventureLevel = -1;
    int32_t unusedField = 0;
    int32_t winStreak = 0;
    int32_t lossStreak = 0;
    bool hero = false;

private:
    void copyInto(Actor* target) const;
};
