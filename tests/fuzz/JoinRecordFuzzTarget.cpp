// One fuzz input as the join record a client sends with Connect, read into a
// fresh hero in the hero tests' fixture world. A record that reads leaves a
// hero that stands in the world with a clean name and a health within its
// maximum, and whose state record writes; nothing here may crash, end the
// program, trip a sanitizer, leak or allocate beyond what the input holds.
//
// Input: a mode byte (bit 0 bit-packed; bit 1 new heroes bring skill
// bonuses; bit 2 gates carry into a next world), then the record.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "app/SystemTable.h"
#include "engine/data/Database.h"
#include "engine/net/BitStream.h"
#include "gamedata/GameData.h"
#include "server/Game.h"
#include "server/Player.h"
#include "support/HeroRecords.h"
#include "worldgen/AreaFlagList.h"
#include "worldgen/World.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
std::vector<std::vector<uint8_t>> fuzzSeeds();

namespace {
const char* const kFixture = "tests/fixtures/server/hero/Assets/";
const char* const kFixtureFiles[] = {"Database/database.dbl",
                                     "Database/system.gdb",
                                     "Database/world.gdb",
                                     "Database/effects.gdb",
                                     "Database/skills.gdb",
                                     "Database/classes.gdb",
                                     "Database/items.gdb",
                                     "Database/monsters.gdb",
                                     "Database/loot.gdb",
                                     "Levels/hall.ara",
                                     "Models/Test/fighter.mdl",
                                     "Models/Test/brute.mdl",
                                     "Models/Rigs/Stick/stick.mdm",
                                     "Models/Rigs/Stick/stick.mds",
                                     "Models/Rigs/Stick/idle.mda",
                                     "Models/Rigs/Stick/walk.mda",
                                     "Models/Rigs/Stick/attack.mda",
                                     "Models/Rigs/Stick/swing.mda",
                                     "Models/Rigs/Stick/cast.mda",
                                     "Models/Rigs/Stick/raise.mda",
                                     "Shaders/ground.sdr"};

bool hasMark(const std::string& name) {
    for (const char* mark : {"$$", "~<", ">~", "@@", "^c", "\""})
        if (name.find(mark) != std::string::npos) return true;
    return false;
}

void setMode(uint8_t mode) {
    gGameData->useNewCharSkillBonuses = (mode & 2) != 0;
    gGameData->carryGatesToNextWorld = (mode & 4) != 0;
}

// A hero as the server makes one for a Connect: in the game, at the start.
Player* freshHero() {
    auto* hero = new Player();
    if (gGame->addEntity(hero, 0, true) < 0) {
        delete hero;
        return nullptr;
    }
    hero->storePosition(gGameData->getStartPosition());
    hero->storeOrigin(hero->position());
    gWorld->addObserver(hero->entityNumber(), hero->position().level);
    return hero;
}

void dropHero(Player* hero) {
    gWorld->removeObserver(hero->entityNumber());
    gGame->deleteEntity(hero, true);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzSetUp();
    for (const char* file : kFixtureFiles) {
        const std::vector<uint8_t> bytes = sourceFile(std::string(kFixture) + file);
        fuzzWriteFile(std::string("Assets/") + file, bytes.data(), bytes.size());
    }
    static SystemTable systems;
    systems.options.randomSeed = 1;
    systems.options.readConfigFiles = false;
    // The rows and steps of the hero tests' world.
    const std::vector<std::string_view> steps = {"resources", "shaders", "world", "listeners"};
    systems.createRows({"colors", "random", "names", "fieldRecords", "resources", "shaders", "database"});
    systems.runSteps(SystemStage::Bootstrap, steps);
    systems.runSteps(SystemStage::Portal, steps);
    gDatabase->load();
    systems.createRows({"listeners", "events", "sharedModels", "gameData", "world", "game", "combat", "factions",
                        "stats", "pathFinder", "spawnSystem"});
    for (int stage = int(SystemStage::GameData); stage < int(SystemStage::Count); ++stage)
        systems.runSteps(SystemStage(stage), steps);
    gWorld->seed = 1;
    gWorld->worldSizeEntry = kNoDatabaseIndex;
    gWorld->build("World", 0, 0, "Standard", 1);
    gGame->levels().createLevelRecords();
    gGame->setStarted(0);
    gWorld->addObserver(0, 0);
    gWorld->generatePendingLevels();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!gGame || !gWorld || !gWorld->getLevel(0) || !gGameData->findCharacterClass("FixtureWarrior")) {
        std::fprintf(stderr, "The join record needs the hero fixture's world: initialize first.\n");
        std::abort();
    }
    if (size < 1) return 0;
    setMode(data[0]);
    BitStream stream;
    stream.setBitPacked((data[0] & 1) != 0);
    stream.appendBytes(data + 1, size - 1);
    stream.rewind();
    Player* hero = freshHero();
    if (!hero) return 0;
    if (hero->readCharacter(stream)) {
        if (hasMark(hero->name())) fuzzFail("a hero's name keeps a mark: " + hero->name());
        if (hero->health() < 0 || hero->health() > std::max(0, hero->maxHealth()))
            fuzzFail("a hero's health outside 0 to its maximum");
        const WorldPosition& p = hero->position();
        if (p.level < 0 || p.level >= gWorld->getLevelCount() || !std::isfinite(p.x) || !std::isfinite(p.y))
            fuzzFail("a hero outside the world");
        if (hero->visitedLevels().size() != size_t(gWorld->getLevelCount()))
            fuzzFail("visited levels not one per level");
        BitStream state;
        state.setBitPacked(true);
        hero->writeCharacter(state);
        if (state.hasFailed()) fuzzFail("a read hero's state record does not write");
    }
    dropHero(hero);
    return 0;
}

// Seeds: a new hero with and without bonuses and challenges, and an existing
// hero of this world and of another, in both stream forms.
std::vector<std::vector<uint8_t>> fuzzSeeds() {
    const int32_t warrior = gGameData->findCharacterClassIndex("FixtureWarrior");
    std::vector<JoinRecord> records;
    JoinRecord fresh;
    fresh.name = "Ann";
    fresh.classIndex = warrior;
    fresh.bonuses = {{CharacterStat::Skill1, 1}, {CharacterStat::Skill2, 2}};
    fresh.challenges[0] = fresh.challenges[12] = true;
    records.push_back(fresh);
    JoinRecord existing;
    existing.existing = true;
    existing.name = "Bo~<b";
    existing.classIndex = warrior;
    existing.maxHealth = 60;
    existing.health = 45;
    existing.stats.assign(HeroRecords::kStatCount, 3);
    existing.funStats.assign(HeroRecords::kFunStatCount, 7);
    existing.playerFlags.assign(80, false);
    existing.playerFlags[65] = true;
    existing.sameWorld = true;
    existing.playerGate = WorldPosition{0, 300.0f, 600.0f, true};
    existing.visitedLevels.assign(size_t(gWorld->getLevelCount()), true);
    existing.worldId = gWorld->worldSizeEntry;
    existing.worldStamp = uint32_t(gWorld->seed);
    existing.sameWorldFlags = true;
    // One flag per entry of the world's gate lists, so the party reads whole.
    AreaFlagList byLevel(false), bySequence(true);
    byLevel.rebuild();
    bySequence.rebuild();
    existing.activatedGates.assign(size_t(byLevel.count()), true);
    existing.carriedGates.assign(size_t(bySequence.count()), false);
    existing.party = {0, 1};
    existing.hasPosition = true;
    existing.position = WorldPosition{1, 288.0f, 608.0f, true};
    records.push_back(existing);
    existing.sameWorld = existing.sameWorldFlags = existing.hasPosition = false;
    existing.worldStamp = 77;
    records.push_back(existing);

    std::vector<std::vector<uint8_t>> seeds;
    for (const JoinRecord& record : records) {
        for (uint8_t packed = 0; packed < 2; ++packed) {
            const uint8_t mode = uint8_t(packed | 2 | (packed ? 4 : 0));
            setMode(mode);
            BitStream stream;
            stream.setBitPacked(packed != 0);
            writeJoinRecord(stream, record);
            std::vector<uint8_t> seed{mode};
            seed.insert(seed.end(), stream.data(), stream.data() + stream.size());
            seeds.push_back(seed);
        }
    }
    return seeds;
}
