#pragma once
// One trait of a town NPC, read from a database entry of type "Personality":
// the chats it may say, the traits it cannot be combined with, how often it
// is drawn and how it changes the chance of particular activities.
#include <string>
#include <vector>

#include "engine/data/SimpleData.h"

class NpcChat;

class Personality : public SimpleData {
public:
    Personality() = default;
    ~Personality() override;
    Personality(const Personality&) = delete;
    Personality& operator=(const Personality&) = delete;

    void loadFromDatabase(DatabaseEntry* entry) override;

    // Whether this trait names other's entry (case ignored) among the traits
    // it excludes; false for null.
    bool isIncompatibleWith(const Personality* other) const;
    // Multiplies chance by (1 + x) for x >= 0, or by 1 / (1 - x) below, for
    // every modified activity that is activityEntry or inherits from it.
    void applyActivityChanceMult(const DatabaseEntry* activityEntry, float& chance) const;

    std::vector<NpcChat*> chats;  // owned by the registry
    std::vector<std::string> incompatiblePersonalities;
    std::vector<DatabaseEntry*> modifiedActivities;  // null for an unknown name
    std::vector<float> activityChanceMults;          // one per modified activity
    float spawnChance = 0.0f;
};
