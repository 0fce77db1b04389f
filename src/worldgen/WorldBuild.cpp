// Building a world from an adventure entry, and its secret levels. Every draw
// comes from random stream 1 (stream 3 for the secret levels) in the order
// written here: a client rebuilds the server's world from the same seed.
#include <algorithm>

#include "engine/core/PlatformSystem.h"
#include "engine/core/Print.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/StringUtils.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/NameTables.h"
#include "gamedata/RuleFormulas.h"
#include "worldgen/AreaDefinition.h"
#include "worldgen/Level.h"
#include "worldgen/World.h"
#include "worldgen/WorldSection.h"

namespace {
// Turns an adventure's database entry into a list of levels. Both public entry points lead to
// buildWorld, which picks a size, loads the sections, lays them out and links them, then gives the
// levels their seeds, gates and monster levels. Secret areas are merely collected there;
// applySecretSeed appends the levels made from them to the end of the list and can later replace
// them without renumbering the rest. A failed check resets the world and returns false, but once
// the section grid exists the build runs through to true.
const char* const kDefaultAdventure = "World";
const char* const kDefaultSize = "Standard";
const char* const kTreasureArea = "$$HelaquesTreasure$$";

// The text holds coordinates alone; the level is fixed at 0, the index loadTownLayout reads the
// town from.
WorldPosition townPosition(const std::string& text) {
    const Vec2 at = parseVec2(text);
    return WorldPosition{0, at.x, at.y, true};
}
}  // namespace

bool World::build(const std::string& adventureName, int32_t worldDifficulty, int32_t levelOffset,
                  const std::string& sizeName, int32_t contentMask) {
    return buildWorld(adventureName, worldDifficulty, levelOffset, sizeName, contentMask, true);
}

// Size entry, seed and adventure name decide whether the standing world is kept. The size entry
// and seed are stored before buildWorld, which calls reset() first and reads them afterwards, so
// reset() has to leave both in place.
bool World::buildIfChanged(const std::string& adventureName, DatabaseIndex sizeEntry, int32_t worldSeed,
                           int32_t levelOffset, int32_t worldDifficulty, int32_t contentMask) {
    if (built && worldSizeEntry == sizeEntry && seed == worldSeed && name == adventureName) return true;
    worldSizeEntry = sizeEntry;
    seed = worldSeed;
    return buildWorld(adventureName, worldDifficulty, levelOffset, std::string(), contentMask, false);
}

bool World::buildWorld(const std::string& adventureName, int32_t worldDifficulty, int32_t levelOffset,
                       const std::string& sizeName, int32_t contentMask, bool fromServer) {
    // 1-2: an empty world, and the layout stream at the seed.
    reset();
    built = true;
    mapMask = contentMask;
    // Seed 0 means "choose one". The draw comes from the general stream, because the layout stream
    // is not seeded until the next line.
    if (seed == 0 && gRandomSystem) seed = int32_t(gRandomSystem->step(RandomGeneral));
    if (gRandomSystem) gRandomSystem->seed(RandomWorld, uint32_t(seed));
    auto fail = [&] {
        reset();
        return false;
    };

    // 3: the adventure; only the server's own build falls back.
    setName(adventureName);
    DatabaseEntry* adventure = gDatabase ? gDatabase->findEntry(adventureName) : nullptr;
    if (!adventure && !fromServer) {
        printError("Adventure %s not found; the world is not built\n", adventureName.c_str());
        return fail();
    }
    if (!adventure) {
        adventure = gDatabase ? gDatabase->findEntry(kDefaultAdventure) : nullptr;
        // The name changes with the fallback, so later messages and the comparison in
        // buildIfChanged see the adventure that was really built.
        setName(kDefaultAdventure);
        if (!adventure) {
            if (gPlatformSystem) gPlatformSystem->fatalError("Invalid Adventure!\n");
            return fail();
        }
    }
    // The difficulty picks a value of four-entry tables.
    if (worldDifficulty < 0 || worldDifficulty >= WorldDifficultyLevel::Count) {
        printError("World difficulty %d is not a difficulty level; the world is not built\n", worldDifficulty);
        return fail();
    }

    // 4-5: the sizes, and the one asked for.
    std::vector<std::string> values;
    adventure->getStringList("WorldSize", values);
    for (const std::string& value : values) loadWorldSize(value);
    bool selected = false;
    std::string wanted = sizeName.empty() ? std::string(kDefaultSize) : sizeName;
    if (!fromServer) {
        // What a server sends must be one of the adventure's own sizes.
        wanted = "entry " + std::to_string(worldSizeEntry);
        // The check runs on the entry index, because selectWorldSizeByEntry matches by name and
        // would also accept a foreign entry that shares its name with an offered size.
        const bool offered = std::any_of(worldSizes.begin(), worldSizes.end(),
                                         [&](const WorldSize& size) { return size.entry == worldSizeEntry; });
        selected = offered && selectWorldSizeByEntry(worldSizeEntry);
    } else if (worldSizeEntry != kNoDatabaseIndex) {
        const DatabaseEntry* entry = gDatabase ? gDatabase->getEntry(worldSizeEntry) : nullptr;
        // An entry set beforehand takes precedence over sizeName; the name fetched here serves the
        // error message below.
        if (entry) wanted = entry->getString("Name");
        selected = selectWorldSizeByEntry(worldSizeEntry);
    } else {
        selected = selectWorldSize(wanted);
    }
    if (!selected) {
        printError("World size %s not found in adventure %s\n", wanted.c_str(), name.c_str());
        return fail();
    }
    const int32_t blocksAcross = gGameData ? gGameData->blocksAcross : 0;
    const int32_t blocksDown = gGameData ? gGameData->blocksDown : 0;
    if (blocksAcross != blocksDown)
        printWarning(
            "Levels are %d blocks wide and %d high; the passages on their left and right sides are placed as "
            "if they were square\n",
            blocksAcross, blocksDown);

    // 6-9: the grid, the secret areas and the sections.
    createSectionGrid();
    // Must be zeroed before the loop below, since addSecretArea adds each area's chance to it.
    secretWeightSum = 0.0f;
    numSecretLevels = adventure->getInt("NumSecretLevels");
    adventure->getStringList("Secret", values);
    for (const std::string& value : values) addSecretArea(value);
    adventure->getStringList("Section", values);
    for (const std::string& value : values) loadSection(value);

    // 10-12: the layout, the links and the passages between areas.
    for (const std::unique_ptr<WorldSection>& section : sections) section->layout();
    linkGridLevels();
    resolveAreaConnections();

    // 13-14: seeds and spawn gates.
    for (const std::unique_ptr<Level>& level : levels)
        level->seed = int32_t(gRandomSystem ? gRandomSystem->step(RandomWorld) : 0u);
    placeSpawnGates();

    // 15-16: monster levels, from the difficulty's start up the sections.
    difficulty = worldDifficulty;
    const int32_t* starts = gGameData ? gGameData->difficultyMonsterLevelStart : nullptr;
    int32_t base = starts ? starts[difficulty] : 0;
    // Below Legendary the offset is capped at Champion's starting level: if that were 30, an
    // offset of 45 would become 30, while 12 or a negative offset would pass unchanged.
    if (difficulty < WorldDifficultyLevel::Legendary && starts)
        levelOffset = std::min(levelOffset, starts[WorldDifficultyLevel::Champion]);
    startLevelOffset = levelOffset;
    // The sum is formed in double and then saturated, since adding two large int32 values directly
    // could overflow.
    base = saturateToInt32(double(base) + double(levelOffset));
    for (const std::unique_ptr<WorldSection>& section : sections) {
        section->assignMonsterLevels(base);
        // Sections stack: with a base of 30 and 4.7 levels gained from length, the next section
        // starts at 34. The fraction is dropped at every step and not carried on.
        base = saturateToInt32(double(base) + double(truncToInt32(double(section->monsterLevelsFromLength))));
    }
    // These starting values also act as bounds: the maximum never falls below 0 and the minimum
    // never rises above 100. Secret levels do not count, as they are appended after the build.
    maxMonsterLevel = 0;
    minMonsterLevel = 100;
    for (const std::unique_ptr<Level>& level : levels) {
        maxMonsterLevel = std::max(maxMonsterLevel, level->monsterLevel);
        minMonsterLevel = std::min(minMonsterLevel, level->monsterLevel);
        level->buildSpawnLists();
    }

    // 17-19: the adventure's rules, the town, and the grid goes.
    textFile = adventure->getString("TextFile");
    adventure->getStringList("BeginningQuest", beginningQuests);
    adventure->getStringList("PlayerStatusEffect", playerStatusEffects);
    adventure->getStringList("UnlockOnWin", unlockOnWin);
    playerLives = adventure->getInt("PlayerLives");
    numSecrets = adventure->getInt("NumSecrets");
    greatTimeInSeconds = adventure->getInt("GreatTimeInSeconds");
    greatTimeScoreMult = adventure->getFloat("GreatTimeScoreMult", 0.0f);
    goodTimeInSeconds = adventure->getInt("GoodTimeInSeconds");
    goodTimeScoreMult = adventure->getFloat("GoodTimeScoreMult", 0.0f);
    epilogText = adventure->getString("EpilogText");
    musicName = adventure->getString("MusicName");
    loadTownLayout();
    // The grid is needed only while building; the levels and their links outlive it.
    sectionGrid.reset();
    return true;
}

void World::loadWorldSize(const std::string& entryName) {
    const DatabaseEntry* entry = gDatabase ? gDatabase->findEntry(entryName) : nullptr;
    if (!entry) return;
    WorldSize size;
    size.name = entry->getString("Name");
    size.width = entry->getInt("Width");
    size.height = entry->getInt("Height");
    size.sectionLevelDepth = entry->getInt("SectionLevelDepth");
    size.sectionMinLevelsMult = entry->getFloat("SectionMinLevelsMult", 0.0f);
    size.depthMult = entry->getFloat("DepthMult", 0.0f);
    // A missing or zero DepthMult means no scaling.
    if (size.depthMult == 0.0f) size.depthMult = 1.0f;
    size.entry = entry->index;
    // The rows a section climbs divide its monster levels.
    if (size.sectionLevelDepth == 0)
        printError("World size %s has SectionLevelDepth 0; its rows add no monster levels\n", entryName.c_str());
    worldSizes.push_back(size);
}

bool World::selectWorldSize(const std::string& sizeName) {
    for (size_t i = 0; i < worldSizes.size(); ++i) {
        if (worldSizes[i].name != sizeName) continue;
        selectedSize = int32_t(i);
        worldSizeEntry = worldSizes[i].entry;
        return true;
    }
    return false;
}

// Goes from entry to name and then to the first loaded size of that name, whose own entry index
// ends up in worldSizeEntry.
bool World::selectWorldSizeByEntry(DatabaseIndex entry) {
    const DatabaseEntry* found = gDatabase ? gDatabase->getEntry(entry) : nullptr;
    return found && selectWorldSize(found->getString("Name"));
}

void World::createSectionGrid() { sectionGrid = std::make_unique<SectionGrid>(getGridWidth(), getGridHeight()); }

// Empty or unknown names are skipped. The sum and the list must grow together, because
// pickSecretArea scales its draw by the sum and then walks the list.
void World::addSecretArea(const std::string& areaName) {
    DatabaseEntry* entry = !areaName.empty() && gDatabase ? gDatabase->findEntry(areaName) : nullptr;
    if (!entry) return;
    auto area = std::make_unique<AreaDefinition>();
    area->load(entry);
    secretWeightSum += area->spawnChance;
    secretAreas.push_back(std::move(area));
}

void World::loadSection(const std::string& sectionName) {
    DatabaseEntry* entry = gDatabase ? gDatabase->findEntry(sectionName) : nullptr;
    if (!entry) return;
    auto section = std::make_unique<WorldSection>(this);
    section->load(mapMask, entry);
    sections.push_back(std::move(section));
}

// Sections place their gates first, then sublevels whose area asks for one choose a position. Keep
// this order, as it fixes the order of any random draws made on the way.
void World::placeSpawnGates() {
    for (const std::unique_ptr<WorldSection>& section : sections) section->placeSpawnGates();
    for (const std::unique_ptr<Level>& level : levels) {
        if (!level->isSubLevel || !level->area || !level->area->spawnGate) continue;
        level->chooseSpawnGatePosition();
    }
}

// ---------------------------------------------------------------------------
// Secret levels

void World::addSecretLevels() {
    // Reseeding a separate stream makes the secret levels depend on secretSeed, however many draws
    // the main build took.
    if (gRandomSystem) gRandomSystem->seed(RandomSeeded, uint32_t(secretSeed));
    firstSecretLevel = levelCount;
    // Counts attempts, not successes: a pick that yields no area uses up its turn.
    for (int32_t i = 0; i < numSecretLevels && levelCount < kMaxLevels; ++i)
        if (AreaDefinition* area = pickSecretArea()) appendLevel(createSecretLevel(area));
    // Taken before appending, so it is the index the treasure level will get. With 20 ordinary and
    // 3 secret levels, firstSecretLevel is 20 and this is 23; without a treasure area it equals
    // levelCount and names no level.
    specialSecretLevel = levelCount;
    if (AreaDefinition* treasure = findSecretArea(kTreasureArea)) appendLevel(createSecretLevel(treasure));
    secretLevelsAdded = true;
}

// Returns true when the secret levels were made anew. The first call builds them even if the seed
// equals the stored one. Old levels must go before new ones come, because addSecretLevels
// overwrites the index that marks where they begin.
bool World::applySecretSeed(int32_t newSecretSeed) {
    if (secretLevelsAdded && newSecretSeed == secretSeed) return false;
    if (secretLevelsAdded) removeSecretLevels();
    secretSeed = newSecretSeed;
    addSecretLevels();
    return true;
}

void World::removeSecretLevels() {
    // Secret levels form the tail of the list, so cutting from here leaves the indices of the
    // others intact. The clamp keeps the start within the list.
    const size_t first = size_t(std::clamp(firstSecretLevel, 0, levelCount));
    levels.erase(levels.begin() + std::ptrdiff_t(first), levels.end());
    levelCount = int32_t(levels.size());
    secretLevelsAdded = false;
}

// Weighted choice by running total. With chances 1 and 3 the sum is 4: a target of 0.5 picks the
// first area, while 1.0 or 2.5 picks the second, as the comparison is strict. An area with chance
// 0 is therefore not picked. An empty list or a zero sum gives null, though the draw is still
// taken.
AreaDefinition* World::pickSecretArea() {
    const float target = secretWeightSum * randomScaled(RandomSeeded, 1.0f);
    float running = 0.0f;
    for (const std::unique_ptr<AreaDefinition>& area : secretAreas) {
        running += area->spawnChance;
        if (running > target) return area.get();
    }
    return nullptr;
}

// Built without a section and with -1 for both coordinates, since it has no place in the grid. The
// seed is drawn after creation, so picks and seeds alternate on the stream; changing that order
// changes the secret levels a given seed produces.
std::unique_ptr<Level> World::createSecretLevel(AreaDefinition* area) {
    std::unique_ptr<Level> level = createLevel(area, nullptr, -1, -1, 0);
    level->setMonsterLevel(1.0f);
    level->seed = int32_t(gRandomSystem ? gRandomSystem->step(RandomSeeded) : 0u);
    return level;
}

// Matches the name the area generates for 0, ignoring case, and not the name of its database
// entry. The first match wins.
AreaDefinition* World::findSecretArea(const std::string& text) const {
    for (const std::unique_ptr<AreaDefinition>& area : secretAreas)
        if (compareNoCase(area->makeRandomName(0), text) == 0) return area.get();
    return nullptr;
}

// ---------------------------------------------------------------------------
// The town

void World::loadTownLayout() {
    // Runs after the levels exist. Without a level 0 that has an area and an entry, the town
    // fields are left as they were.
    const Level* town = getLevel(0);
    const DatabaseEntry* entry = town && town->area ? town->area->entry : nullptr;
    if (!entry) return;
    std::vector<std::string> values;
    entry->getStringList("TownGatePosition", values);
    townGatePositions.clear();
    for (const std::string& value : values) townGatePositions.push_back(townPosition(value));
    playerGatePosition = townPosition(entry->getString("PlayerGatePosition"));
    playerStashPosition = townPosition(entry->getString("PlayerStashPosition"));
    sharedStashPosition = townPosition(entry->getString("SharedStashPosition"));
    townCenterPosition = townPosition(entry->getString("TownCenterPosition"));
    townFrontGatePosition = townPosition(entry->getString("TownFrontGatePosition"));
    faceNpcsTowardsTownCenter = entry->getInt("FaceNpcsTowardsTownCenter") != 0;
    entry->getStringList("NpcPosition", values);
    npcPositions.assign(values.size(), WorldPosition{-1, 0.0f, 0.0f, true});
    for (size_t i = 0; i < values.size(); ++i) npcPositions[i] = townPosition(values[i]);
    entry->getStringList("NpcDirection", values);
    // Sized by its own list, independently of npcPositions; both keep the order of the entry, so
    // an index refers to the same NPC in each.
    npcDirections.assign(values.size(), 0);
    for (size_t i = 0; i < values.size(); ++i) npcDirections[i] = gDirectionTable.indexOf(values[i]);
}
