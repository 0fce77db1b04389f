/*
 * Loads a personality's chats, exclusions and activity multipliers, then tests the exclusions
 * against another personality and applies the multipliers to an activity's chance.
 */
#include "gamedata/Personality.h"

#include "engine/core/Print.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/data/DatabaseHash.h"
#include "gamedata/EntryReader.h"
#include "gamedata/GameData.h"

Personality::~Personality() = default;

void Personality::loadFromDatabase(DatabaseEntry* entry) {
    const EntryReader r(entry);

    r.getDefinitionList("NpcChat", chats,
                        [](const std::string& n) { return gGameData ? gGameData->findNpcChat(n) : nullptr; });

    r.getStringList("IncompatiblePersonality", incompatiblePersonalities);
    spawnChance = r.getFloat("SpawnChance");

    r.getEntryList("ModifiedActivityName", false, modifiedActivities);
    r.getFloatList("ModifiedActivityChanceMult", activityChanceMults);

    // The two lists pair up by index, and applyActivityChanceMult reads both with the same i. When
    // the lengths differ, both are emptied, so no activity gets a wrong multiplier and no read
    // runs past the shorter list.
    if (modifiedActivities.size() != activityChanceMults.size()) {
        printMessage("Activity name count doesn't match activity chance mult in %s\n",
                     entry ? entry->name.c_str() : "");
        modifiedActivities.clear();
        activityChanceMults.clear();
    }
}

// The test is one-way: only this personality's list is searched, so an exclusion written only in
// the other one has to be asked for from that side.
bool Personality::isIncompatibleWith(const Personality* other) const {
    if (!other) return false;
    const std::string otherName = other->entryName();
    for (const std::string& excluded : incompatiblePersonalities)
        if (equalsNoCase(excluded, otherName)) return true;
    return false;
}

void Personality::applyActivityChanceMult(const DatabaseEntry* activityEntry, float& chance) const {
    for (size_t i = 0; i < modifiedActivities.size(); ++i) {
        const DatabaseEntry* modified = modifiedActivities[i];
        // A listed activity also covers the activities it is based on.
        const bool matches =
            modified == activityEntry || (activityEntry && modified && modified->inheritsFrom(activityEntry));
        if (!matches) continue;
        const float x = activityChanceMults[i];
        // Positive and negative values mirror each other: 1 gives a factor of 2, -1 gives 1 / 2,
        // and 0 changes nothing. The factor stays above 0, and several matching entries multiply
        // together.
        const float factor = x >= 0.0f ? 1.0f + x : 1.0f / (1.0f - x);
        chance = chance * factor;
    }
}
