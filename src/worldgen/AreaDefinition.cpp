/*
 * Turns one Area entry of the database into plain fields and answers the world builder's questions
 * from them. load fills the fields and resolves names into borrowed pointers, so the database, the
 * game data and the generator table have to be ready before it. The rolls, picks and sun colours
 * then read those fields and draw from three random streams: general for block contents and quest
 * items, world for sizes and the gate level, blocks for colours. Levels and connected areas are
 * added from outside and are not deleted here.
 */
#include "worldgen/AreaDefinition.h"

#include <algorithm>

#include "engine/core/Print.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/WorldPosition.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/data/NameGenerator.h"
#include "engine/resources/Shader.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterArchetypeDefinition.h"
#include "gamedata/MonsterTypeDefinition.h"
#include "worldgen/Level.h"

NameTable gRandomGeneratorTable;

void setupRandomGeneratorTable() {
    // The enum values serve as the table's indices, so 0, 1 and 2 just fill the size of 3; a
    // further generator needs a larger size as well as its own setName.
    gRandomGeneratorTable.init("RandomGenerator", 3);
    gRandomGeneratorTable.setName(RandomGenerator::Normal, "Normal");
    gRandomGeneratorTable.setName(RandomGenerator::Cave, "Cave");
    gRandomGeneratorTable.setName(RandomGenerator::Dungeon, "Dungeon");
    gRandomGeneratorTable.defaultIndex = RandomGenerator::Normal;
}

// An empty table has count 0 again, which sends randomGeneratorFromName back to its early report.
void clearRandomGeneratorTable() { gRandomGeneratorTable = NameTable(); }

int32_t randomGeneratorFromName(const std::string& name) {
    // Before the table is set up it still names itself in the report.
    if (gRandomGeneratorTable.count() == 0) {
        reportUnknownName("RandomGenerator", name);
        return RandomGenerator::Normal;
    }
    return gRandomGeneratorTable.indexOf(name);
}

namespace {
// A chance test on stream 0: a chance of 0 or less fails without a draw.
bool passChance(float chance) {
    if (chance <= 0.0f) return false;
    // Without a random system the test fails even for a chance of 1.
    return gRandomSystem && gRandomSystem->randomFloat(RandomGeneral) < chance;
}

// A count in [low, high] on stream 0; low when high is below it.
int32_t rollCount(int32_t low, int32_t high) {
    // The call is made before the bounds are compared, so a reversed pair goes through it too; low
    // 3 and high 1 then give 3.
    const int32_t count = randomIntRange(RandomGeneral, low, high);
    return high < low ? low : count;
}

// Resolves each name in two steps, first to its database entry and then, by that entry's name, to
// the archetype. Names that fail either step and archetypes with an initChance of 0 or less are
// left out, so the result may be shorter than the list in the file but holds no null. Order and
// repeats are kept. The entry itself must not be null.
void findArchetypes(const DatabaseEntry* entry, const char* key, std::vector<MonsterArchetypeDefinition*>& out) {
    out.clear();
    std::vector<std::string> names;
    entry->getStringList(key, names);
    for (const std::string& value : names) {
        const DatabaseEntry* found = gDatabase ? gDatabase->findEntry(value) : nullptr;
        MonsterArchetypeDefinition* archetype =
            found && gGameData ? gGameData->findMonsterArchetype(found->name) : nullptr;
        if (archetype && archetype->initChance > 0.0f) out.push_back(archetype);
    }
}

Color scaled(Color colour, float factor) {
    colour.red *= factor;
    colour.green *= factor;
    colour.blue *= factor;
    return colour;
}
}  // namespace

// With a null entry the other fields keep their defaults. The entry pointer is kept, not copied,
// because getStartPosition reads from it later.
void AreaDefinition::load(DatabaseEntry* from) {
    entry = from;
    if (!from) return;
    auto text = [&](const char* key) { return from->getString(key); };
    auto integer = [&](const char* key) { return from->getInt(key); };
    // A missing number falls back to 0, so a chance the entry doesn't name stays off.
    auto number = [&](const char* key) { return from->getFloat(key, 0.0f); };
    auto flag = [&](const char* key) { return from->getInt(key) != 0; };

    name = text("Name");
    randomNameFile = text("RandomNameFile");
    randomNamePrefixFile = text("RandomNamePrefixFile");
    randomNameSuffixFile = text("RandomNameSuffixFile");
    areaFileName = text("AreaFileName");
    soundFileName = text("SoundFileName");
    minWidth = integer("MinWidth");
    maxWidth = integer("MaxWidth");
    minHeight = integer("MinHeight");
    maxHeight = integer("MaxHeight");
    minDepth = integer("MinDepth");
    maxDepth = integer("MaxDepth");
    maxBlockWidth = integer("MaxBlockWidth");
    maxBlockHeight = integer("MaxBlockHeight");
    minBlocks = integer("MinBlocks");
    monsterChancePerBlock = number("MonsterChancePerBlock");
    minMonstersPerBlock = integer("MinMonstersPerBlock");
    maxMonstersPerBlock = integer("MaxMonstersPerBlock");
    chestChancePerBlock = number("ChestChancePerBlock");
    minChestsPerBlock = integer("MinChestsPerBlock");
    maxChestsPerBlock = integer("MaxChestsPerBlock");
    trapChancePerBlock = number("TrapChancePerBlock");
    minTrapsPerBlock = integer("MinTrapsPerBlock");
    maxTrapsPerBlock = integer("MaxTrapsPerBlock");
    objectChancePerBlock = number("ObjectChancePerBlock");
    minObjectsPerBlock = integer("MinObjectsPerBlock");
    maxObjectsPerBlock = integer("MaxObjectsPerBlock");
    additionalObjectChance = number("AdditionalObjectPerBlockChance");
    // rollObjectsPerBlock keeps adding objects while a draw lies below this chance, and at 1 or
    // more that loop might never end. Such a value switches the extra objects off instead of being
    // capped.
    if (additionalObjectChance >= 1.0f) additionalObjectChance = 0.0f;
    questItemChancePerBlock = number("QuestItemChancePerBlock");
    maxQuestItemsPerBlock = integer("MaxQuestItemsPerBlock");
    const std::string questItemName = text("QuestItem");
    questItem = !questItemName.empty() && gDatabase ? gDatabase->findEntry(questItemName) : nullptr;
    monsterTypesToUse = integer("NumMonsterTypesToUse");
    minMonsterLevelOffset = integer("MinMonsterLevelOffset");
    maxMonsterLevelOffset = integer("MaxMonsterLevelOffset");
    minDesiredMonsterLevelOffset = integer("MinDesiredMonsterLevelOffset");
    maxDesiredMonsterLevelOffset = integer("MaxDesiredMonsterLevelOffset");
    npcSpawnChance = number("NpcSpawnChance");
    dungeonChance = number("DungeonChance");
    spawnGate = flag("SpawnGate");
    spawnChance = number("SpawnChance");
    daySunColor = parseColor(text("DaySunColor"));
    // The intensity is multiplied in once, here, and randomSunColor varies the product. Nothing
    // caps it: 0.8 at intensity 1.5 becomes 1.2, and a missing intensity gives 0 in all three
    // channels.
    daySunColor = scaled(daySunColor, number("DaySunIntensity"));
    nightSunColor = parseColor(text("NightSunColor"));
    nightSunColor = scaled(nightSunColor, number("NightSunIntensity"));
    colorVariation = parseColor(text("ColorVariation"));
    colorIntensityVariation = number("ColorIntensityVariation");
    colorTransitionTime = number("ColorTransitionTime");
    dayAndNightSameColor = flag("DayAndNightSameColor");
    // collectMonsterTypes walks this list alone. An archetype named only under DesiredMonsterSpawn
    // adds no types there; the second list just selects another level range for those in the
    // first.
    findArchetypes(from, "MonsterSpawn", monsterSpawn);
    findArchetypes(from, "DesiredMonsterSpawn", desiredMonsterSpawn);
    desiredChanceMult = number("DesiredChanceMult");
    for (int32_t rarity = 0; rarity < kRarityCount; ++rarity) {
        // The rarity's name is part of the key, so changing a name in that table changes which
        // keys are read here. The table needs at least kRarityCount names.
        const std::string rarityName = kMonsterRarityNames[rarity];
        monsterChance[rarity] = from->getFloat("MonsterChance" + rarityName, 0.0f);
        monsterNightChance[rarity] = from->getFloat("MonsterNightChance" + rarityName, 0.0f);
    }
    // Needs setupRandomGeneratorTable to have run; before that every name, even a valid one, ends
    // as Normal.
    levelGenerator = randomGeneratorFromName(text("RandomLevelGenerator"));
    loadShader(text("DefaultShader"), defaultShader, ShaderLoadKind::Tile);
    entranceGateName = text("EntranceGateName");
    downGateName = text("DownGateName");
    upGateName = text("UpGateName");
    treasureMapChestName = text("TreasureMapChestName");
    weatherIntensityMult = number("WeatherIntensityMult");
    maxBlockFailures = integer("MaxBlockFailures");
    maxLevelFailures = integer("MaxLevelFailures");
    playerCanCreateGate = flag("PlayerCanCreateGate");
    uniqueMonstersAllowed = flag("UniqueMonstersAllowed");
    secretLevel = flag("SecretLevel");
    textFile = text("TextFile");
    startPosition = parseVec2(text("StartPosition"));
    downPosition = parseVec2(text("DownPosition"));
    upPosition = parseVec2(text("UpPosition"));
    areaDown = text("AreaDown");
    areaNorth = text("AreaNorth");
    areaSouth = text("AreaSouth");
    areaWest = text("AreaWest");
    areaEast = text("AreaEast");
    canBePurged = flag("CanBePurged");
    autoMap = flag("AutoMap");
    trapsAllowed = flag("TrapsAllowed");
    musicName = text("MusicName");
    std::vector<std::string> questItemNames;
    // The same key as for questItem, now read as a list. Names the database doesn't know are
    // dropped, so randomQuestItem needs no null check on its pick.
    from->getStringList("QuestItem", questItemNames);
    questItems.clear();
    for (const std::string& value : questItemNames)
        if (DatabaseEntry* found = gDatabase ? gDatabase->findEntry(value) : nullptr) questItems.push_back(found);
    loadShader(text("DefaultMapShader"), defaultMapShader, ShaderLoadKind::Tile);
}

void AreaDefinition::randomSize(int32_t& width, int32_t& height) const {
    // Both draws come from the world stream, so swapping the two lines would give other sizes from
    // the same random state.
    width = randomIntRange(RandomWorld, minWidth, maxWidth);
    height = randomIntRange(RandomWorld, minHeight, maxHeight);
}

bool AreaDefinition::isConnectedTo(const AreaDefinition* area) const {
    return std::find(connectedAreas.begin(), connectedAreas.end(), area) != connectedAreas.end();
}

// The link goes one way, and the other area's list is not touched. Repeats are not filtered out;
// isConnectedTo gives the same answer with them.
void AreaDefinition::addConnectedArea(AreaDefinition* area) { connectedAreas.push_back(area); }

void AreaDefinition::addLevel(Level* level) { levels.push_back(level); }

void AreaDefinition::placeSpawnGate() {
    // These checks come before the draw, so an area that wants no gate leaves the world stream
    // where it was.
    if (!used || levels.empty() || !spawnGate) return;
    Level* level = levels[size_t(randomInt(RandomWorld, int32_t(levels.size())))];
    if (level) level->chooseSpawnGatePosition();
}

Level* AreaDefinition::findSpawnGateLevel() const {
    // The first match in the order of addLevel wins; null entries are skipped.
    for (Level* level : levels)
        if (level && level->hasSpawnGate) return level;
    return nullptr;
}

int32_t AreaDefinition::rollMonstersPerBlock(bool force, float multiplier) const {
    // A forced roll skips the chance draw as well as its result, so it takes less from the stream
    // than an unforced one.
    if (!force && !passChance(monsterChancePerBlock)) return 0;
    const int32_t count = rollCount(minMonstersPerBlock, maxMonstersPerBlock);
    // The multiplier scales the number of monsters here, not the chance as for chests, traps and
    // objects. A count of 3 at 1.5 makes 4.5, which randomRound turns into a whole number.
    return randomRound(float(count) * multiplier);
}

int32_t AreaDefinition::rollChestsPerBlock(bool force, float multiplier) const {
    // The multiplier acts on the chance alone: 0.2 at 1.5 tests against 0.3, while the count range
    // stays the same. When forced it has no effect.
    if (!force && !passChance(chestChancePerBlock * multiplier)) return 0;
    return rollCount(minChestsPerBlock, maxChestsPerBlock);
}

int32_t AreaDefinition::rollTrapsPerBlock(float multiplier) const {
    if (!passChance(trapChancePerBlock * multiplier)) return 0;
    return rollCount(minTrapsPerBlock, maxTrapsPerBlock);
}

int32_t AreaDefinition::rollObjectsPerBlock(float multiplier) const {
    if (!passChance(objectChancePerBlock * multiplier)) return 0;
    int32_t count = rollCount(minObjectsPerBlock, maxObjectsPerBlock);
    // Each passed draw adds one object and allows another try, so the count can go past
    // maxObjectsPerBlock. With a chance of 0.5 and draws spread evenly from 0 to 1 that is one
    // extra object on average. The loop relies on the chance being below 1, which load ensures.
    while (additionalObjectChance > 0.0f && gRandomSystem &&
           gRandomSystem->randomFloat(RandomGeneral) < additionalObjectChance)
        ++count;
    return count;
}

void AreaDefinition::collectMonsterTypes(int32_t monsterLevel, std::vector<MonsterTypeDefinition*>& out) const {
    const int32_t threshold = gGameData ? gGameData->minLevelForHigherLevelMonsters : 0;
    // A positive offset waits for the threshold; the level never drops below 1.
    auto offsetLevel = [&](int32_t offset) {
        // With a threshold of 10 and offsets -2 to 3, monster level 5 gives the range 3 to 5, and
        // level 10 gives 8 to 13.
        if (offset > 0 && monsterLevel < threshold) return monsterLevel;
        return std::max(1, monsterLevel + offset);
    };
    const int32_t low = offsetLevel(minMonsterLevelOffset);
    const int32_t high = offsetLevel(maxMonsterLevelOffset);
    const int32_t desiredLow = offsetLevel(minDesiredMonsterLevelOffset);
    const int32_t desiredHigh = offsetLevel(maxDesiredMonsterLevelOffset);
    std::vector<MonsterTypeDefinition*> fitting;
    for (const MonsterArchetypeDefinition* archetype : monsterSpawn) {
        const bool desired = isDesiredMonsterSpawn(archetype);
        const int32_t first = desired ? desiredLow : low;
        const int32_t last = desired ? desiredHigh : high;
        // Both ends are included; a range whose first level lies above its last adds nothing.
        for (int32_t level = first; level <= last; ++level) {
            archetype->collectTypesForLevel(fitting, level);
            for (MonsterTypeDefinition* type : fitting) {
                // The rarity test looks at the type itself, before its parent takes its place, so
                // the parent's own rarity isn't tested.
                if (type->rarity != MonsterRarity::Normal) continue;
                MonsterTypeDefinition* chosen = type->parentType ? type->parentType : type;
                // Neighbouring levels can yield the same type and several types can share a
                // parent, hence the search. It also covers what the caller already had in out,
                // which is never cleared here.
                if (std::find(out.begin(), out.end(), chosen) == out.end()) out.push_back(chosen);
            }
        }
    }
}

bool AreaDefinition::isDesiredMonsterSpawn(const MonsterArchetypeDefinition* archetype) const {
    // Compares pointers, which works because both lists take their archetypes from the same game
    // data lookup.
    return std::find(desiredMonsterSpawn.begin(), desiredMonsterSpawn.end(), archetype) != desiredMonsterSpawn.end();
}

float AreaDefinition::getMonsterChance(int32_t rarity, bool night) const {
    if (rarity < 0 || rarity >= kRarityCount) return 0.0f;
    return night ? monsterNightChance[rarity] : monsterChance[rarity];
}

std::string AreaDefinition::getGateName(int32_t destinationLevel, bool down) const {
    if (!down) return upGateName;
    // Only levels already passed to addLevel count as this area's own, so they have to be added
    // before a gate name is asked for.
    for (const Level* level : levels)
        if (level && level->index == destinationLevel) return downGateName;
    return entranceGateName;
}

Vec2 AreaDefinition::getStartPosition(const std::string& positionName) const {
    if (positionName.empty() || !entry) return startPosition;
    // Named positions are not stored by load but parsed at each call, so the entry must outlive
    // such calls. The name "North" reads the key "StartPositionNorth".
    return parseVec2(entry->getString("StartPosition" + positionName));
}

std::string AreaDefinition::makeRandomName(uint32_t seed) const {
    if (!gNameGenerator) return name;
    // A whole-name file wins over the prefix and suffix lists, of which one is enough. The seed is
    // handed on and no random stream is drawn from here.
    if (!randomNameFile.empty()) return gNameGenerator->generateName(randomNameFile, seed);
    if (!randomNamePrefixFile.empty() || !randomNameSuffixFile.empty())
        return gNameGenerator->generatePrefixSuffixName(randomNamePrefixFile, randomNameSuffixFile, seed, false);
    return name;
}

// Shifts each channel by up to its spread, then scales all three by one common factor so that the
// brightness varies without changing the hue further. Red 0.8 with spread 0.1 lands in 0.7 to 0.9,
// and an intensity variation of 0.2 multiplies that by 0.8 to 1.2. The draws run red, green, blue,
// brightness, and their order decides the colour a random state gives.
Color AreaDefinition::randomSunColor(const Color& base) const {
    Color colour = base;
    auto vary = [](float value, float spread) {
        return randomFloatRange(RandomBlocks, value - spread, value + spread);
    };
    colour.red = vary(base.red, colorVariation.red);
    colour.green = vary(base.green, colorVariation.green);
    colour.blue = vary(base.blue, colorVariation.blue);
    const float brightness = vary(1.0f, colorIntensityVariation);
    colour = scaled(colour, brightness);
    colour.normalizeBrightness();
    // A spread wider than the channel can take it below zero, as 0.05 with spread 0.1 can reach
    // -0.05, so negative values are raised to 0 at the end.
    colour.red = std::max(colour.red, 0.0f);
    colour.green = std::max(colour.green, 0.0f);
    colour.blue = std::max(colour.blue, 0.0f);
    return colour;
}

Color AreaDefinition::randomDaySunColor() const { return randomSunColor(daySunColor); }

Color AreaDefinition::randomNightSunColor() const { return randomSunColor(nightSunColor); }

DatabaseEntry* AreaDefinition::randomQuestItem() const {
    // Leaves before the draw, as there is no index to pick from an empty list. An item held twice
    // in the list is twice as likely.
    if (questItems.empty()) return nullptr;
    return questItems[size_t(randomInt(RandomGeneral, int32_t(questItems.size())))];
}
