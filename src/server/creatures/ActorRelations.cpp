// A person's relationships with the others it knows.
#include "gamedata/GameData.h"
#include "server/Actor.h"

Relationship* Actor::getRelationship(Entity* other, bool create) {
    if (!other) return nullptr;
    for (const auto& record : relationships_)
        if (record->other.get() == other) return record.get();
    if (!create) return nullptr;
    // A new record starts at the same default that getRelationshipValue reports for a stranger, so
    // creating it does not change the value. The actor owns it through a unique_ptr, and a
    // returned pointer survives growth of the list.
    auto record = std::make_unique<Relationship>();
    record->value = gGameData ? gGameData->defaultNpcReputation : 50.0f;
    record->other = other;
    relationships_.push_back(std::move(record));
    return relationships_.back().get();
}

// Asking for a value leaves no record behind, unlike getRelationship with create set.
float Actor::getRelationshipValue(const Entity* other) const {
    if (!other) return 0.0f;
    for (const auto& record : relationships_)
        if (record->other.get() == other) return record->value;
    return gGameData ? gGameData->defaultNpcReputation : 50.0f;
}

Entity* Actor::getSpouse() const {
    for (const auto& record : relationships_)
        if (record->bond == 1 && record->partnerState != Relationship::kPartnerDead) return record->other.get();
    return nullptr;
}

// Takes over ownership; a null record is ignored.
void Actor::appendRelationship(std::unique_ptr<Relationship> record) {
    if (record) relationships_.push_back(std::move(record));
}
