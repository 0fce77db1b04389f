/*
 * Turns database entries into the rule changes of one world and carries them into the running
 * game. A list is filled either by chooseForWorld, which draws entries by weight and tests them
 * against the list so far, or by load, which looks up saved names. Numbers and activity chances
 * are changed on request, when a caller passes a value in, while applyChanceChanges pushes quests,
 * events, enhancements, spawn weights and prices out to the spawn host, the spawn system and the
 * levels. removeChanceChanges takes back what was pushed, except the enhancements, and needs the
 * fields unchanged since the apply.
 */
#include "worldgen/WorldModifier.h"

#include <algorithm>
#include <cstdint>

#include "engine/core/Print.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/StringUtils.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/net/BitStream.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterArchetypeDefinition.h"
#include "gamedata/NameTables.h"
#include "worldgen/Level.h"
#include "worldgen/SpawnHost.h"
#include "worldgen/SpawnSystem.h"
#include "worldgen/World.h"

namespace {
// The index is the type that modifyNumber takes, and the text is the ending of two database keys,
// so order and spelling both matter. A list shorter than kNumberCount would end in null pointers,
// which loadFromDatabase would then append to a string.
const char* const kNumberNames[WorldModifier::kNumberCount] = {"WeatherFront",
                                                               "MonsterIdleSound",
                                                               "GroundTraps",
                                                               "Quests",
                                                               "Events",
                                                               "TownAttack",
                                                               "Gargoyles",
                                                               "ObjectTraps",
                                                               "Locks",
                                                               "Money",
                                                               "Chests",
                                                               "Objects",
                                                               "Lightning",
                                                               "Tornado",
                                                               "EntityLighting",
                                                               "WorldLighting",
                                                               "CursedItemTries",
                                                               "QuestEventTime",
                                                               "RespawnTime",
                                                               "Experience",
                                                               "Monsters",
                                                               "MonsterRarity",
                                                               "StartingQuests",
                                                               "NpcKilledReputationChange",
                                                               "QuestFailedReputationChange",
                                                               "BaseAggressionRange",
                                                               "NpcMoney",
                                                               "BanishReputation",
                                                               "AmbientCreatureChance",
                                                               "PositiveReputationChange",
                                                               "ReputationFight",
                                                               "ActivityTime"};

// A save names at most this many modifiers; a larger count is a broken file.
constexpr int32_t kMaxSavedModifiers = 4096;

// Levels keep a modifier's extra monster weight under a key of its own, in
// a range of its own.
int32_t gNextLevelKey = 0x40000000;

// Reads two parallel lists in which entry i of one belongs to entry i of the other. On a length
// mismatch both are emptied, because later loops run over the names and index the values without a
// check.
template <typename T>
void readPair(DatabaseEntry* entry, const char* namesKey, const char* valuesKey, std::vector<std::string>& names,
              std::vector<T>& values) {
    entry->getStringList(namesKey, names);
    entry->getFloatList(valuesKey, values);
    if (names.size() == values.size()) return;
    printDeveloper("Mismatched %s and %s list size in %s\n", namesKey, valuesKey, entry->name.c_str());
    names.clear();
    values.clear();
}

float spawnChanceOf(const DatabaseEntry* entry) { return entry->getFloat("SpawnChance"); }
}  // namespace

// Each construction takes a new key, even the short-lived objects made by canAddByName. After
// INT32_MAX the count starts over at 0x40000000, so it stays inside its range. Keys are not saved;
// a loaded modifier gets a fresh one.
WorldModifier::WorldModifier() : levelKey(gNextLevelKey) {
    gNextLevelKey = gNextLevelKey == INT32_MAX ? 0x40000000 : gNextLevelKey + 1;
}

const char* const* modifiedChanceTypeNames() { return kNumberNames; }

std::string modifiedChanceTypeName(int32_t value) {
    return value >= 0 && value < WorldModifier::kNumberCount ? kNumberNames[value] : "";
}

void WorldModifier::loadFromDatabase(DatabaseEntry* entry) {
    if (!entry) return;
    maxCopiesOfSelf = entry->getInt("MaxCopiesOfSelf");
    modifierCountChange = entry->getInt("NumModifiersChange");
    entry->getStringList("IncompatibleModifier", incompatibleModifiers);
    for (int32_t t = 0; t < kNumberCount; ++t) {
        // For type 9 the keys are ModifiedNumberMultMoney and ModifiedNumberChangeMoney.
        numberMultipliers[t] = entry->getFloat(std::string("ModifiedNumberMult") + kNumberNames[t]);
        numberChanges[t] = entry->getFloat(std::string("ModifiedNumberChange") + kNumberNames[t]);
    }
    std::vector<std::string> activityNames;
    entry->getStringList("ModifiedActivityName", activityNames);
    entry->getFloatList("ModifiedActivityChanceMult", activityChanceMultipliers);
    // An activity that cannot be found is stored as null rather than left out, so that the index
    // still matches its multiplier. modifyActivityChance skips such slots.
    modifiedActivities.clear();
    for (const std::string& activity : activityNames)
        modifiedActivities.push_back(gDatabase ? gDatabase->findEntry(activity) : nullptr);
    if (modifiedActivities.size() != activityChanceMultipliers.size()) {
        printMessage("Activity name count doesn't match activity chance mult in %s\n", entry->name.c_str());
        modifiedActivities.clear();
        activityChanceMultipliers.clear();
    }
    readPair(entry, "MonsterArchetype", "MonsterChanceMult", monsterArchetypes, monsterChanceMultipliers);
    readPair(entry, "ObjectType", "ObjectChanceMult", objectTypes, objectChanceMultipliers);
    readPair(entry, "EnhancementType", "EnhancementChanceMult", enhancementTypes, enhancementChanceMultipliers);
    readPair(entry, "QuestType", "QuestExtraChance", questTypes, questExtraChances);
    readPair(entry, "EventType", "EventExtraChance", eventTypes, eventExtraChances);
    minPlayerLevel = entry->getInt("MinPlayerLevel");
    secret = entry->getInt("Secret") != 0;
    foodPriceMultiplier = entry->getFloat("FoodPriceMult");
    drinkPriceMultiplier = entry->getFloat("DrinkPriceMult");
    itemPriceMultiplier = entry->getFloat("ItemPriceMult");
    std::vector<std::string> npcTypes;
    entry->getStringList("DisallowNpcTypeOnStart", npcTypes);
    // Emptied first because the loop below appends, so loading a second time does not double the
    // list.
    disallowedNpcTypes.clear();
    for (const std::string& name : npcTypes) disallowedNpcTypes.push_back(npcTypeFromName(name));
    preventsHighStressQuests = entry->getInt("PreventsHighStressQuests") != 0;
}

// The caller owns the result; the callers here put it straight into a unique_ptr or a list of
// them.
WorldModifier* WorldModifier::createFromEntry(DatabaseEntry* entry) {
    if (!entry) return nullptr;
    auto* modifier = new WorldModifier();
    modifier->setEntry(entry);
    return modifier;
}

// Draws with replacement until the budget n is used up or kMaxChooseTries draws were made. The
// list is emptied before the early returns, so it ends up empty when there is no game data, no
// budget or no candidate.
void WorldModifier::chooseForWorld(std::vector<std::unique_ptr<WorldModifier>>& list, int32_t level) {
    list.clear();
    if (!gGameData || !gDatabase) return;
    int32_t n = randomIntRange(RandomGeneral, gGameData->minWorldModifiers, gGameData->maxWorldModifiers);
    if (n <= 0) return;
    std::vector<DatabaseEntry*> candidates;
    float total = 0.0f;
    for (DatabaseEntry* entry = gDatabase->firstEntryOfType(EntryTypeWorldModifier); entry;
         entry = gDatabase->nextEntryOfType(entry)) {
        candidates.push_back(entry);
        total += spawnChanceOf(entry);
    }
    if (candidates.empty()) return;
    for (int32_t tries = 0; n > 0 && tries < kMaxChooseTries; ++tries) {
        // Picks in proportion to SpawnChance by walking the running sum. With chances 1 and 3 the
        // total is 4: r = 0.5 stops at the first entry, r = 2.5 at the second. An entry with
        // chance 0 does not raise the sum and so cannot be picked.
        const float r = gRandomSystem->randomFloat(RandomGeneral) * total;
        float sum = 0.0f;
        DatabaseEntry* drawn = nullptr;
        for (DatabaseEntry* entry : candidates) {
            sum += spawnChanceOf(entry);
            if (r < sum) {
                drawn = entry;
                break;
            }
        }
        // Nothing is drawn when all chances are 0, since 0 < 0 fails. The attempt still counts,
        // which keeps the loop finite.
        if (!drawn) continue;
        std::unique_ptr<WorldModifier> modifier(createFromEntry(drawn));
        // A draw that fails here costs one try but leaves n as it was, and the unique_ptr frees
        // the object.
        if (level >= modifier->minPlayerLevel && isCompatibleWithList(list, *modifier)) {
            // Each accepted modifier uses up one place and may grant or take more. With n = 2, a
            // change of 1 leaves 2 places and a change of -1 leaves 0, which ends the loop.
            n += modifier->modifierCountChange - 1;
            list.push_back(std::move(modifier));
        }
    }
}

bool WorldModifier::isCompatibleWithList(const std::vector<std::unique_ptr<WorldModifier>>& list,
                                         const WorldModifier& candidate) {
    // Counts the candidate itself, hence the start at 1. With maxCopiesOfSelf 2, one copy in the
    // list gives 2 and passes, while two copies give 3 and fail. A setting of 0 is treated as 1.
    // For different entries both sides are asked, so it is enough that one of them names the
    // other.
    int32_t copies = 1;
    for (const auto& q : list) {
        if (q->getEntry() == candidate.getEntry()) {
            if (++copies > std::max(candidate.maxCopiesOfSelf, 1)) return false;
        } else if (!candidate.accepts(*q) || !q->accepts(candidate)) {
            return false;
        }
    }
    return true;
}

// Looks in one direction, at this modifier's own list, and ignores letter case.
// isCompatibleWithList makes the second call for the other direction.
bool WorldModifier::accepts(const WorldModifier& other) const {
    const std::string otherName = other.entryName();
    for (const std::string& name : incompatibleModifiers)
        if (compareNoCase(name, otherName) == 0) return false;
    return true;
}

bool WorldModifier::canAddByName(const std::string& name, const std::vector<std::unique_ptr<WorldModifier>>& list,
                                 int32_t level) {
    DatabaseEntry* entry = gDatabase ? gDatabase->findEntry(name) : nullptr;
    if (!entry) return false;
    // A throwaway object is built because the level and compatibility tests need loaded fields;
    // the list itself stays as it is.
    std::unique_ptr<WorldModifier> temporary(createFromEntry(entry));
    return level >= temporary->minPlayerLevel && isCompatibleWithList(list, *temporary);
}

// Scales first and shifts afterwards, so the shift is not scaled. A value of 10 with multiplier
// 0.5 and change 2 becomes 10 * 1.5 + 2 = 17; a multiplier of -1 halves it through growthFactor. A
// setting of 0 leaves the value alone.
void WorldModifier::modifyNumber(int32_t type, float& value) const {
    if (type < 0 || type >= kNumberCount) return;
    if (numberMultipliers[type] != 0.0f) value *= growthFactor(numberMultipliers[type]);
    if (numberChanges[type] != 0.0f) value += numberChanges[type];
}

void WorldModifier::modifyActivityChance(const DatabaseEntry* activity, float& chance) const {
    for (size_t i = 0; i < modifiedActivities.size(); ++i) {
        const DatabaseEntry* slot = modifiedActivities[i];
        if (!slot) continue;
        bool applies = slot == activity;
        // The activity is the slot's entry or lies up its Base chain.
        if (!applies && activity && slot->inheritsFrom(activity)) applies = true;
        // Matching slots stack: 0.5 and -1 together give 1.5 * 0.5 = 0.75 of the chance. A null
        // activity matches no slot, as null slots were skipped above.
        if (applies) chance *= growthFactor(activityChanceMultipliers[i]);
    }
}

// Must be paired with one removeChanceChanges. Object weights are multiplied in place, so a second
// apply without a removal would scale them twice.
void WorldModifier::applyChanceChanges() {
    if (gSpawnHost) {
        for (size_t i = 0; i < questTypes.size(); ++i)
            if (questExtraChances[i] > 0.0f) gSpawnHost->addExtraQuest(questTypes[i], questExtraChances[i]);
        for (size_t i = 0; i < eventTypes.size(); ++i)
            if (eventExtraChances[i] > 0.0f) gSpawnHost->addExtraEvent(eventTypes[i], eventExtraChances[i]);
    }
    if (gSpawnSystem && gDatabase) {
        for (size_t i = 0; i < enhancementTypes.size(); ++i)
            if (DatabaseEntry* enhancement = gDatabase->findEntry(enhancementTypes[i]))
                gSpawnSystem->addWorldModifierEnhancement(enhancement, enhancementChanceMultipliers[i]);
    }
    changeLevels(true);
    if (gSpawnHost) gSpawnHost->scalePriceFactors(foodPriceMultiplier, drinkPriceMultiplier, itemPriceMultiplier, true);
}

void WorldModifier::removeChanceChanges() {
    if (gSpawnHost) {
        // Uses the same test and the same amounts as the apply, so that exactly the weights added
        // there are taken back.
        for (size_t i = 0; i < questTypes.size(); ++i)
            if (questExtraChances[i] > 0.0f) gSpawnHost->removeExtraQuest(questTypes[i], questExtraChances[i]);
        for (size_t i = 0; i < eventTypes.size(); ++i)
            if (eventExtraChances[i] > 0.0f) gSpawnHost->removeExtraEvent(eventTypes[i], eventExtraChances[i]);
    }
    // Enhancement entries stay until the spawn system's tables are emptied
    // at the next game start.
    changeLevels(false);
    if (gSpawnHost)
        gSpawnHost->scalePriceFactors(foodPriceMultiplier, drinkPriceMultiplier, itemPriceMultiplier, false);
}

// Works on the levels that exist at the time of the call. Monster weights are added under this
// modifier's key and removed by that key. Object weights leave no record, so removal has to
// multiply by the reciprocal.
void WorldModifier::changeLevels(bool apply) {
    if ((monsterArchetypes.empty() && objectTypes.empty()) || !gWorld) return;
    const int32_t key = levelKey;
    for (int32_t index = 0; index < gWorld->getLevelCount(); ++index) {
        Level* level = gWorld->getLevel(index);
        if (!level) continue;
        for (size_t i = 0; i < monsterArchetypes.size(); ++i) {
            MonsterArchetypeDefinition* archetype =
                gGameData ? gGameData->findMonsterArchetypeNoCase(monsterArchetypes[i]) : nullptr;
            if (!archetype) continue;
            if (apply)
                level->addExtraMonsterTypes(archetype->types, monsterChanceMultipliers[i], key);
            else
                level->removeExtraMonsterTypes(key);
        }
        for (size_t i = 0; i < objectTypes.size(); ++i) {
            const float m = objectChanceMultipliers[i];
            // A multiplier of 0 is skipped when applying as well as when removing, since 1 / m
            // could not undo it.
            const DatabaseEntry* object = m != 0.0f && gDatabase ? gDatabase->findEntry(objectTypes[i]) : nullptr;
            if (!object) continue;
            // With m = 4 a weight of 10 becomes 40, and the factor 0.25 brings it back to 10.
            const float factor = apply ? m : 1.0f / m;
            Level::scaleSpawnChance(level->chestSpawns, level->chestSpawnTotal, object, factor);
            Level::scaleSpawnChance(level->trapSpawns, level->trapSpawnTotal, object, factor);
            Level::scaleSpawnChance(level->objectSpawns, level->objectSpawnTotal, object, factor);
        }
    }
}

void WorldModifier::save(const std::vector<std::unique_ptr<WorldModifier>>& list, BitStream& stream) {
    stream.writeInt(32, int32_t(list.size()));
    // A null modifier is written as an empty name so that the count stays true; load passes over
    // it. Nothing but names is stored, so the settings come from the database again on loading.
    for (const auto& modifier : list) stream.writeString(modifier ? modifier->entryName() : std::string());
}

// Appends to the list without emptying it. If the stream fails halfway, the modifiers read so far
// stay in the list.
void WorldModifier::load(std::vector<std::unique_ptr<WorldModifier>>& list, BitStream& stream) {
    const int32_t count = stream.readInt(32);
    if (stream.hasFailed() || count == 0) return;
    // Every name takes at least a byte: a count beyond what remains is a
    // broken save, read no further (the stream says so to what follows).
    if (count < 0 || count > kMaxSavedModifiers || int64_t(count) > stream.remainingBits() / 8) {
        // For example, a count of 5 with 32 bits left is refused, as 4 bytes cannot hold five
        // names.
        printError("World modifier count %d is out of range\n", count);
        stream.markFailed();
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        const std::string name = stream.readString();
        if (stream.hasFailed()) return;
        // The name is already consumed here, so one that the database does not know can be dropped
        // without upsetting those after it.
        DatabaseEntry* entry = gDatabase && !name.empty() ? gDatabase->findEntry(name) : nullptr;
        if (entry) list.emplace_back(createFromEntry(entry));
    }
}
