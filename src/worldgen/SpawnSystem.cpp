/*
 * Loads the spawn settings from the database and sorts modifiers, items, monster enhancements,
 * traps and special rooms into tables that answer weighted random picks by level. init() needs a
 * filled database and must run before the tables are used; it reads the level spreads first,
 * because buildSpawnTables() derives level ranges from them. Each table keeps a chance total per
 * level beside its entries, so a pick takes one draw and one walk through the list. Enhancements
 * from world modifiers have tables of their own, which can be emptied without touching the base
 * ones. Two console commands run such picks and print the results.
 */
#include "worldgen/SpawnSystem.h"

#include <cmath>
#include <cstdlib>

#include "engine/console/CommandSystem.h"
#include "engine/core/Print.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/StringUtils.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/data/DatabaseKeyScan.h"
#include "gamedata/GameData.h"
#include "gamedata/RuleFormulas.h"
#include "worldgen/SpawnHost.h"

// Both start as null, so code that uses them has to test them first.
SpawnSystem* gSpawnSystem = nullptr;
SpawnHost* gSpawnHost = nullptr;

namespace {
// Without a random system the draw is 0, and a pick then returns the first entry that covers the
// level.
float draw() { return gRandomSystem ? gRandomSystem->randomFloat(RandomGeneral) : 0.0f; }

bool flagSet(const DatabaseEntry* entry, std::string_view key) { return entry->getInt(key) != 0; }

// Joins a database key from its parts, such as Monster, a rarity name and ItemChance.
std::string key3(const char* a, const char* b, const char* c) { return std::string(a) + b + c; }

// A command's level and repeat count; the count defaults to 1 and is cut to
// the cap so that a typed line cannot stall the process.
bool commandArguments(const CommandArgs& args, int32_t& level, int32_t& count) {
    // Without arguments nothing is run, and the two output values stay as the caller set them.
    if (args.empty()) return false;
    // A text that is not a number reads as 0. A count of 0 or less passes through as well and
    // simply makes the command's loop end at once.
    level = saturateToInt32(std::strtod(args[0].c_str(), nullptr));
    count = args.size() > 1 ? saturateToInt32(std::strtod(args[1].c_str(), nullptr)) : 1;
    if (count > SpawnSystem::kMaxCommandRepeats) {
        printWarning("Repeat count %d cut to %d\n", count, SpawnSystem::kMaxCommandRepeats);
        count = SpawnSystem::kMaxCommandRepeats;
    }
    return true;
}
}  // namespace

// A whole number from 0 to 99: a draw of 0.5 gives 50, and 1.0 would give 100, which is cut to 99.
// A test for less than 30 therefore holds for exactly 30 of the 100 values.
int32_t spawnPercentDraw() {
    const int32_t d = int32_t(draw() * 100.0f);
    return d >= 100 ? 99 : d;
}

// ---- LevelSpawnTable ----

void LevelSpawnTable::add(std::unique_ptr<SpawnEntry> entry) {
    if (!entry) return;
    // The upper level is settled first because the lower one is then cut to it. A range of 0 to 0
    // becomes 1 to 1, and 20 to 10 becomes 10 to 10, so each entry covers at least one level.
    if (entry->maxLevel <= 1) entry->maxLevel = 1;
    if (entry->maxLevel > kMaxLevel - 1) entry->maxLevel = kMaxLevel;
    if (entry->minLevel < 1) entry->minLevel = 1;
    if (entry->minLevel > entry->maxLevel) entry->minLevel = entry->maxLevel;
    // Keeps the rule that total[l] is the sum of the chances of all entries covering level l. The
    // range must be clamped before this, or the index could leave the array, and an entry's range
    // and chance must not change afterwards.
    for (int32_t l = entry->minLevel; l <= entry->maxLevel; ++l) total[size_t(l)] += entry->chance;
    list.push_back(std::move(entry));
}

// Scales one draw by the level's total and walks the list until the running sum reaches it. With
// chances 1 and 3 a draw of 0.5 aims at 2: the sum is 1 after the first entry and 4 after the
// second, which is picked. Null means that no entry covers the level. The table still owns the
// result.
SpawnEntry* LevelSpawnTable::pickForLevel(int32_t level) const {
    level = clampLevel(level);
    const float target = total[size_t(level)] * draw();
    float sum = 0.0f;
    for (const auto& entry : list) {
        if (level < entry->minLevel || level > entry->maxLevel) continue;
        // Adds the chances in the same order as add() did, so the last sum meets the stored total
        // and a draw of 1.0 still finds an entry.
        sum += entry->chance;
        if (target <= sum) return entry.get();
    }
    return nullptr;
}

// Finds the entry derived from base that starts at the highest level not above the given one,
// without any draw. Of variants starting at 1, 10 and 20, level 15 gets the one from 10. The upper
// level is not looked at, so a variant stays valid above its range until a higher one starts.
DatabaseEntry* LevelSpawnTable::findVariant(int32_t level, const DatabaseEntry* base) const {
    if (!base) return nullptr;
    const SpawnEntry* best = nullptr;
    for (const auto& entry : list) {
        // The base itself is left out, so null tells the caller that no variant is reached yet.
        if (entry->minLevel > level || !entry->entry || entry->entry == base) continue;
        const DatabaseEntry* own = entry->entry->base;
        if (!own || (own != base && !own->inheritsFrom(base))) continue;
        // Only a strictly higher start replaces the best so far, so of two equal ones the first
        // added wins.
        if (!best || entry->minLevel > best->minLevel) best = entry.get();
    }
    return best ? best->entry : nullptr;
}

// Chooses a table in proportion to its total at this level, so that a pick from the result is
// weighted as if both were one list. With totals 6 and 2 a draw of 0.5 gives 4 and the first
// table, a draw of 0.8 gives 6.4 and the second. If both are 0 the second is returned, and its
// pick gives null.
const LevelSpawnTable& LevelSpawnTable::choosePair(int32_t level, const LevelSpawnTable& first,
                                                   const LevelSpawnTable& second) {
    level = clampLevel(level);
    const float a = first.total[size_t(level)];
    const float x = (a + second.total[size_t(level)]) * draw();
    return x < a ? first : second;
}

// Entries and totals have to go together, or later picks would aim at chances that are no longer
// listed. Pointers returned by earlier picks end here.
void LevelSpawnTable::clear() {
    list.clear();
    total.fill(0.0f);
}

// ---- SpawnSystem ----

SpawnSystem::SpawnSystem() = default;
SpawnSystem::~SpawnSystem() = default;

// The part of a level spread that grows with the level, rounded to the nearest whole number. With
// maxNormalItemLevel 50, level 30 and a spread of 3 to 8 it is 0.6 x 5 + 0.5 = 3.5, floored to 3;
// callers add the low bound themselves. The difference is taken in 64 bits so that it cannot
// overflow.
int32_t SpawnSystem::spreadTerm(int32_t level, int32_t low, int32_t high) const {
    if (maxNormalItemLevel <= 0) return 0;
    const float q = float(level) / float(maxNormalItemLevel);
    return floorToInt32(double(q * float(int64_t(high) - low) + 0.5f));
}

// Without its database entry it returns early: settings keep their earlier values, the tables are
// not built and the commands are not registered.
void SpawnSystem::init() {
    DatabaseEntry* entry = gDatabase ? gDatabase->findEntry("SpawnSystem") : nullptr;
    if (!entry) {
        printError("SpawnSystem database entry not found!\n");
        return;
    }
    normalEnhancementChance = entry->getInt("MonsterEnchantmentNormalChance");
    majorEnhancementChance = entry->getInt("MonsterEnchantmentMajorChance");
    // The names in kMonsterRarityNames become part of the database keys, so changing one changes
    // which keys are read for that rarity.
    for (int32_t r = 0; r < MonsterRarity::Count; ++r) {
        const char* name = kMonsterRarityNames[r];
        MonsterDropSettings& drops = monsterDrops[size_t(r)];
        drops.itemChance = entry->getFloat(key3("Monster", name, "ItemChance"));
        drops.minItems = entry->getInt(key3("Monster", name, "MinItems"));
        drops.maxItems = entry->getInt(key3("Monster", name, "MaxItems"));
        // The drop loops run once per item: a count from the data is bounded.
        for (int32_t* count : {&drops.minItems, &drops.maxItems}) {
            if (*count <= kMaxMonsterDropItems) continue;
            printWarning("Monster%s%s %d cut to %d\n", name, count == &drops.minItems ? "MinItems" : "MaxItems", *count,
                         kMaxMonsterDropItems);
            *count = kMaxMonsterDropItems;
        }
        drops.increasedMagicChance = entry->getInt(key3("Monster", name, "IncreasedMagicChance"));
        monsterLevelIncrease[size_t(r)] = entry->getInt(key3("Monster", name, "LevelIncrease"));
        rarityEffectModel[size_t(r)] = std::string(entry->getString(key3("Monster", name, "EffectModel")));
        monsterRarityMinLevel[size_t(r)] = entry->getInt(key3("Monster", name, "MinLevel"));
    }
    for (int32_t r = 0; r < ItemRarity::Count; ++r) {
        const char* name = kItemRarityNames[r];
        levelSpreadMult[size_t(r)] = entry->getFloat(key3("Item", name, "LevelSpreadMult"));
        itemRarityChance[size_t(r)] = entry->getInt(key3("Item", name, "Chance"));
    }
    minLevelSpread = entry->getInt("MinLevelSpread");
    maxLevelSpread = entry->getInt("MaxLevelSpread");
    minSetItemLevelSpread = entry->getInt("MinSetItemLevelSpread");
    maxSetItemLevelSpread = entry->getInt("MaxSetItemLevelSpread");
    minItemDropLevelSpread = entry->getInt("MinItemDropLevelSpread");
    maxItemDropLevelSpread = entry->getInt("MaxItemDropLevelSpread");
    maxItemDropLevelAboveBase = entry->getInt("MaxItemDropLevelAboveBase");
    itemDropAboveBaseLevel = entry->getFloat("ItemDropAboveBaseLevel");
    normalItemAboveLevelChance = entry->getFloat("NormalItemAboveLevelChance");
    normalItemAboveLevelBonus = entry->getInt("NormalItemAboveLevelBonus");
    commonModifierAboveLevelChance = entry->getFloat("CommonModifierAboveLevelChance");
    commonModifierAboveLevelBonus = entry->getInt("CommonModifierAboveLevelBonus");
    minModifierLevelSpread = entry->getInt("MinModifierLevelSpread");
    maxModifierLevelSpread = entry->getInt("MaxModifierLevelSpread");
    maxNormalItemLevel = entry->getInt("MaxNormalItemLevel");
    extraSetItemChance = entry->getFloat("ExtraSetItemChance");
    minSpawnDistFromGates = entry->getFloat("MinSpawnDistFromGates");
    secretMinLevel = entry->getInt("SecretMinLevel");
    // Every level spread divides by it; the spread terms count 0 instead.
    if (maxNormalItemLevel <= 0)
        printError("SpawnSystem: MaxNormalItemLevel is %d; level spreads are left out\n", maxNormalItemLevel);

    // Has to follow the reads above: it uses the spreads for items and set items and
    // maxNormalItemLevel to work out missing level ranges.
    buildSpawnTables();
    moneyEntry = gDatabase->findEntry("Money");

    // The commands are optional; without a command system the spawn system is complete at this
    // point.
    if (!gCommandSystem) return;
    // Local commands: they run where they are typed, so a remote client can
    // never make a server spend its gameplay draws on them.
    gCommandSystem->registerCommand(
        [](const CommandArgs& args) {
            // The callback captures nothing and looks up gSpawnSystem each time it runs, so it
            // does nothing while that pointer is null.
            int32_t level = 0, count = 0;
            if (gSpawnSystem && commandArguments(args, level, count)) gSpawnSystem->randomModifierCommand(level, count);
        },
        "iI", "randomModifier", "level numItems", "Gets a random magic modifier");
    gCommandSystem->registerCommand(
        [](const CommandArgs& args) {
            int32_t level = 0, count = 0;
            if (gSpawnSystem && commandArguments(args, level, count))
                gSpawnSystem->randomEnchantmentCommand(level, count);
        },
        "iI", "randomEnchantment", "level numEnchantments", "Gets a random monster enchantment");
}

// Fills the tables from one pass over each entry type. They are not emptied first, so a second run
// would list each entry twice. The order of the database passes decides the order within the
// tables, and with it which entry a given draw picks.
void SpawnSystem::buildSpawnTables() {
    if (!gDatabase) return;
    for (DatabaseEntry* e = gDatabase->firstEntryOfType(EntryTypeMagicModifier); e; e = gDatabase->nextEntryOfType(e)) {
        auto spawn = std::make_unique<SpawnEntry>();
        spawn->entry = e;
        spawn->chance = e->getFloat("SpawnChance");
        const int32_t itemLevel = e->getInt("ItemLevel");
        // The lower bound of 0 is raised to 1 when the entry is added.
        if (flagSet(e, "AvailableAtAllLevels")) {
            spawn->minLevel = 0;
            spawn->maxLevel = LevelSpawnTable::kMaxLevel;
        } else {
            const int32_t minLevel = e->getInt("MinLevel");
            const int32_t maxLevel = e->getInt("MaxLevel");
            // Without a level of its own the modifier starts at its item level.
            spawn->minLevel = minLevel < 1 ? itemLevel : minLevel;
            // The upper level comes from the first source that has one: its own value, the flag
            // for the top level, or the spread. For item level 20, spreads 5 and 15 and
            // maxNormalItemLevel 100 the last gives 20 + 5 + 2 = 27.
            if (maxLevel >= 1)
                spawn->maxLevel = maxLevel;
            else if (flagSet(e, "AvailableAtMaxLevel"))
                spawn->maxLevel = LevelSpawnTable::kMaxLevel;
            else
                spawn->maxLevel = saturateToInt32(double(int64_t(itemLevel) + minLevelSpread +
                                                         spreadTerm(itemLevel, minLevelSpread, maxLevelSpread)));
        }
        (flagSet(e, "Prefix") ? prefixModifiers : suffixModifiers).add(std::move(spawn));
    }

    // The quality variants join the database once, whoever asks first.
    if (gGameData) gGameData->addItemQualityVariants();

    // Most items never drop (a chance of 0 from far up their base chains):
    // the two keys that say so are found with each shared base searched once.
    DatabaseKeyScan<2> dropKeys({"SpawnChance", "NoDrop"});
    for (DatabaseEntry* e = gDatabase->firstEntryOfType(EntryTypeItem); e; e = gDatabase->nextEntryOfType(e)) {
        const DatabaseValue* found[2];
        dropKeys.find(e, found);
        const float chance = DatabaseEntry::floatOf(found[0]);
        // Written as a negated test so that a chance that is not a number is left out too; it
        // would spoil the totals of its table.
        if (!(chance > 0.0f) || DatabaseEntry::intOf(found[1]) != 0) continue;
        const bool set = !e->getString("Set").empty();
        auto spawn = std::make_unique<SpawnEntry>();
        spawn->entry = e;
        spawn->chance = chance;
        spawn->minLevel = e->getInt("MinLevel");
        spawn->maxLevel = e->getInt("MaxLevel");
        // The range is worked out only if both bounds are 0, so an item that sets just one of them
        // keeps the other at 0 for add() to clamp. Set items use their own pair of spreads.
        if (spawn->minLevel == 0 && spawn->maxLevel == 0) {
            const int32_t itemLevel = e->getInt("ItemLevel");
            const int32_t low = set ? minSetItemLevelSpread : minLevelSpread;
            const int32_t high = set ? maxSetItemLevelSpread : maxLevelSpread;
            spawn->minLevel = itemLevel;
            spawn->maxLevel = saturateToInt32(double(int64_t(itemLevel) + low + spreadTerm(itemLevel, low, high)));
        }
        // Comes after the range is known and raises only its upper end, whichever way that was
        // found.
        if (flagSet(e, "AvailableAtMaxLevel")) spawn->maxLevel = LevelSpawnTable::kMaxLevel;
        // Each item goes into exactly one table, and the order of the tests decides which: an item
        // marked both Legendary and Unique is legendary, and a set item with one of the three
        // flags does not count as a set item.
        LevelSpawnTable* table = &normalItems;
        if (flagSet(e, "Legendary"))
            table = &legendaryItems;
        else if (flagSet(e, "Artifact"))
            table = &artifactItems;
        else if (flagSet(e, "Unique"))
            table = &uniqueItems;
        else if (set)
            table = &setItems;
        table->add(std::move(spawn));
    }

    for (DatabaseEntry* e = gDatabase->firstEntryOfType(EntryTypeMonsterEnhancement); e;
         e = gDatabase->nextEntryOfType(e)) {
        const float chance = e->getFloat("SpawnChance");
        // An enhancement for NPCs goes to its own table whatever its type says, so the three
        // ordinary tables never offer it.
        if (flagSet(e, "NpcOnly")) {
            npcEnhancements.add(
                std::make_unique<SpawnEntry>(SpawnEntry{e, chance, e->getInt("MinLevel"), e->getInt("MaxLevel")}));
            continue;
        }
        addEnhancement(e, chance, minorEnhancements, normalEnhancements, majorEnhancements);
    }

    // Traps and rooms hand over their levels as they are. One that gives no range, 0 to 0, is
    // clamped by add() to level 1 only.
    for (DatabaseEntry* e = gDatabase->firstEntryOfType(EntryTypeTrap); e; e = gDatabase->nextEntryOfType(e))
        traps.add(std::make_unique<SpawnEntry>(
            SpawnEntry{e, e->getFloat("SpawnChance"), e->getInt("MinLevel"), e->getInt("MaxLevel")}));
    for (DatabaseEntry* e = gDatabase->firstEntryOfType(EntryTypeSpecialRoom); e; e = gDatabase->nextEntryOfType(e))
        specialRooms.add(std::make_unique<SpawnEntry>(
            SpawnEntry{e, e->getFloat("SpawnChance"), e->getInt("MinLevel"), e->getInt("MaxLevel")}));
}

// Serves the base tables and the world modifier tables alike. The type is compared without regard
// to case, and any text other than Minor or Major, an empty one included, counts as normal.
void SpawnSystem::addEnhancement(DatabaseEntry* entry, float chance, LevelSpawnTable& minor, LevelSpawnTable& normal,
                                 LevelSpawnTable& major) {
    const std::string type(entry->getString("EnhancementType"));
    LevelSpawnTable& table =
        compareNoCaseC(type, "Minor") == 0 ? minor : (compareNoCaseC(type, "Major") == 0 ? major : normal);
    table.add(
        std::make_unique<SpawnEntry>(SpawnEntry{entry, chance, entry->getInt("MinLevel"), entry->getInt("MaxLevel")}));
}

// The multiplier changes the entry's weight against both its own table and the base one: a
// SpawnChance of 1.5 with a multiplier of 2 counts as 3. Adding the same enhancement again makes a
// second entry, so the tables have to be cleared before a new set is added.
void SpawnSystem::addWorldModifierEnhancement(DatabaseEntry* enhancement, float chanceMultiplier) {
    if (!enhancement) return;
    addEnhancement(enhancement, enhancement->getFloat("SpawnChance") * chanceMultiplier, worldMinorEnhancements,
                   worldNormalEnhancements, worldMajorEnhancements);
}

// Frees the entries of these three tables, so no pick from them may be kept beyond this call.
void SpawnSystem::clearWorldModifierEnhancements() {
    worldMinorEnhancements.clear();
    worldNormalEnhancements.clear();
    worldMajorEnhancements.clear();
}

// Each round rolls a modifier level, then the table, then the entry. The draws come from the
// general stream that spawning uses, so running the command changes what spawns afterwards.
void SpawnSystem::randomModifierCommand(int32_t level, int32_t count) const {
    for (int32_t i = 0; i < count; ++i) {
        const int32_t modifierLevel =
            rollItemLevel(level, minModifierLevelSpread, maxModifierLevelSpread, ItemRarity::Normal,
                          itemDropAboveBaseLevel, maxItemDropLevelAboveBase, true);
        // Values from 50 to 99 take a prefix and 0 to 49 a suffix, an even chance.
        const LevelSpawnTable& table = spawnPercentDraw() >= 50 ? prefixModifiers : suffixModifiers;
        const SpawnEntry* pick = table.pickForLevel(modifierLevel);
        if (pick && pick->entry)
            printMessage("\tMagicModifier\t%s\n", pick->entry->name.c_str());
        else
            printMessage("Couldn't find a modifier!\n");
    }
}

void SpawnSystem::randomEnchantmentCommand(int32_t level, int32_t count) const {
    for (int32_t i = 0; i < count; ++i) {
        const LevelSpawnTable* first = &minorEnhancements;
        const LevelSpawnTable* second = &worldMinorEnhancements;
        // A draw below normalEnhancementChance stays with the minor tables, and a second draw is
        // made only above it. With values of 70 and 80, 70 of 100 rounds are minor, 24 normal and
        // 6 major.
        if (spawnPercentDraw() >= normalEnhancementChance) {
            if (spawnPercentDraw() >= majorEnhancementChance) {
                first = &majorEnhancements;
                second = &worldMajorEnhancements;
            } else {
                first = &normalEnhancements;
                second = &worldNormalEnhancements;
            }
        }
        // Takes two draws, one for the table and one for the entry in it. With no world modifier
        // active the second total is 0 and the base table supplies the pick.
        const SpawnEntry* pick = LevelSpawnTable::choosePair(level, *first, *second).pickForLevel(level);
        if (pick && pick->entry)
            printMessage("\tEnhancement\t%s\n", pick->entry->name.c_str());
        else
            printMessage("Couldn't find an enchantment!\n");
    }
}
