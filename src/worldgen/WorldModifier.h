#pragma once
// A rule change that holds for one whole world, read from a WorldModifier
// entry: some numbers of the game scaled or shifted, monsters, objects and
// enhancements more or less common, extra quest and event weight, price
// factors, activities, NPC types kept out of a new town. The server's game
// owns the active list; the changes reach it through the spawn host.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/SafeClass.h"

class BitStream;
class DatabaseEntry;

class WorldModifier : public SafeClass {
public:
    static constexpr int32_t kNumberCount = 32;
    // At most this many picks when a world's modifiers are drawn.
    static constexpr int32_t kMaxChooseTries = 100;

    WorldModifier();
    ~WorldModifier() override = default;

    void loadFromDatabase(DatabaseEntry* entry) override;
    // Null for a null entry.
    static WorldModifier* createFromEntry(DatabaseEntry* entry);

    // Empties the list and draws a new world's modifiers for the level.
    static void chooseForWorld(std::vector<std::unique_ptr<WorldModifier>>& list, int32_t level);
    static bool isCompatibleWithList(const std::vector<std::unique_ptr<WorldModifier>>& list,
                                     const WorldModifier& candidate);
    bool accepts(const WorldModifier& other) const;
    static bool canAddByName(const std::string& name, const std::vector<std::unique_ptr<WorldModifier>>& list,
                             int32_t level);

    void modifyNumber(int32_t type, float& value) const;
    void modifyActivityChance(const DatabaseEntry* activity, float& chance) const;
    void applyChanceChanges();
    void removeChanceChanges();

    static void save(const std::vector<std::unique_ptr<WorldModifier>>& list, BitStream& stream);
    static void load(std::vector<std::unique_ptr<WorldModifier>>& list, BitStream& stream);

    // 1 + m for m >= 0, 1 / (1 - m) below.
    static float growthFactor(float m) { return m >= 0.0f ? 1.0f + m : 1.0f / (1.0f - m); }

    int32_t maxCopiesOfSelf = 0;
    std::vector<std::string> incompatibleModifiers;
    int32_t minPlayerLevel = 0;
    int32_t modifierCountChange = 0;
    float numberMultipliers[kNumberCount] = {};
    float numberChanges[kNumberCount] = {};
    std::vector<DatabaseEntry*> modifiedActivities;
    std::vector<float> activityChanceMultipliers;
    std::vector<std::string> monsterArchetypes;
    std::vector<float> monsterChanceMultipliers;
    std::vector<std::string> objectTypes;
    std::vector<float> objectChanceMultipliers;
    std::vector<std::string> enhancementTypes;
    std::vector<float> enhancementChanceMultipliers;
    std::vector<std::string> questTypes;
    std::vector<float> questExtraChances;
    std::vector<std::string> eventTypes;
    std::vector<float> eventExtraChances;
    bool secret = false;
    float foodPriceMultiplier = 0.0f;
    float drinkPriceMultiplier = 0.0f;
    float itemPriceMultiplier = 0.0f;
    std::vector<int32_t> disallowedNpcTypes;
    bool preventsHighStressQuests = false;
    // The key of its extra monster weight on the levels.
    int32_t levelKey = 0;

private:
    void changeLevels(bool apply);
};

// The name of a ModifiedChanceType value; "" outside 0..31.
std::string modifiedChanceTypeName(int32_t value);
// All of them, in value order (WorldModifier::kNumberCount names).
const char* const* modifiedChanceTypeNames();
