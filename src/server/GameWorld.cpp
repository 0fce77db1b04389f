// Starting a game: a continued world is loaded, a new one is built from the
// player's choices, and every connection hears that the adventure began.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/console/UserVarSystem.h"
#include "engine/core/PlatformSystem.h"
#include "engine/core/RandomSystem.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/data/LocalizationTokens.h"
#include "gamedata/CovenantDefinition.h"
#include "gamedata/GameData.h"
#include "server/ActorCovenant.h"
#include "server/Announcer.h"
#include "server/Diplomacy.h"
#include "server/FallenHeroes.h"
#include "server/Game.h"
#include "server/QuestBook.h"
#include "server/Spawner.h"
#include "server/Town.h"
#include "worldgen/SpawnSystem.h"
#include "worldgen/World.h"

namespace {
// The world option of a new world's size (with the expansion only).
const char* const kWorldSizeVar = "WorldSize";

// Without the variable system the answer is 0, which createWorld() reads as the "Standard" size.
int32_t userInt(const char* name) { return gUserVarSystem ? gUserVarSystem->intByName(name) : 0; }

}  // namespace

void Game::startGame(bool continueWorld, int32_t covenantStartingLevel, int32_t covenantDifficultyLevel,
                     int32_t worldDifficulty, int32_t numCovenants, const std::string& adventure,
                     const std::string& worldFileName, int32_t monsterStartingLevel) {
    startLevel_ = 0;
    if (gSpawnSystem) gSpawnSystem->clearWorldModifierEnhancements();
    if (gFallenHeroes) gFallenHeroes->load();
    // A loaded world skips populateTown() and marryRoommates(). For a new world both must follow
    // createWorld(), since the NPC slots take their positions from the built world.
    if (continueWorld) {
        loadWorld(worldFileName);
    } else {
        createWorld(covenantStartingLevel, covenantDifficultyLevel, worldDifficulty, numCovenants, adventure,
                    monsterStartingLevel);
        town_->populateTown();
        town_->marryRoommates();
    }
    // The shared stash file travels with the player's own data.
    started_ = true;
    // A continued world names its adventure in its file.
    const std::string& started = continueWorld && gWorld && gWorld->isBuilt() ? gWorld->name : adventure;
    // Without an entry for the adventure the game is already running; only the announcement is
    // left out.
    DatabaseEntry* entry = gDatabase ? gDatabase->findEntry(started) : nullptr;
    if (!entry) return;
    const std::string adventureName = entry->getString("Name");
    announcer_->announce(7, makeLocToken("AdventureStarted", "%s", adventureName.c_str()), true);
}

void Game::createWorld(int32_t covenantStartingLevel, int32_t covenantDifficultyLevel, int32_t worldDifficulty,
                       int32_t numCovenants, const std::string& adventure, int32_t monsterStartingLevel) {
    // A world is created only before the game has started; a later call returns without changing
    // anything.
    if (started_ || !gWorld || !gGameData) return;
    monsterStartingLevel = std::clamp(monsterStartingLevel, 1, 100);
    const int32_t difficultyIndex = std::clamp(worldDifficulty, 0, int32_t(WorldDifficultyLevel::Count) - 1);
    // The offset is how far the wanted monster level lies above the difficulty's own start: level
    // 30 against a start of 20 gives 10. A lower wish gives 0, so monsters are not weakened below
    // the difficulty.
    const int32_t levelOffset =
        std::max(monsterStartingLevel - gGameData->difficultyMonsterLevelStart[difficultyIndex], 0);
    gWorld->seed = 0;
    const bool expansion = gPlatformSystem && gPlatformSystem->expansionPresent;
    // Stays empty without the expansion or when the option is outside 0 to 2.
    std::string sizeName;
    if (expansion) {
        static const char* const kSizes[] = {"Standard", "Small", "Large"};
        const int32_t size = userInt(kWorldSizeVar);
        if (size >= 0 && size <= 2) sizeName = kSizes[size];
        gWorld->worldSizeEntry = kNoDatabaseIndex;
    }
    gWorld->build(adventure, worldDifficulty, levelOffset, sizeName, contentMask(expansion));
    gWorld->applySecretSeed(int32_t(gRandomSystem->step(RandomGeneral)));
    gWorld->addTownObserver();
    // Made after the build, when the world's levels exist.
    levels_->createLevelRecords();

    spawner_->chooseWorldModifiers(monsterStartingLevel);

    const int32_t low = gGameData->minAiCovenants, high = gGameData->maxAiCovenants;
    int32_t aiCovenantCount = numCovenants;
    // A count outside the allowed range asks for a random one. With bounds 2 and 5 there are 4
    // choices, and a draw of 0.6 gives pick 2 and so 4 covenants.
    if (numCovenants < low || numCovenants > high) {
        const int32_t size = high - low + 1;
        int32_t pick = int32_t(gRandomSystem->randomFloat(RandomGeneral) * float(size));
        if (pick >= size) pick = size - 1;
        aiCovenantCount = low + std::max(pick, 0);
    }
    if (aiCovenantCount > 0) {
        std::vector<int32_t> eligible;
        const int32_t definitions = gGameData->covenantDefinitions.size();
        // The loop stops one short, so the last definition is not offered to computer covenants.
        for (int32_t i = 0; i + 1 < definitions; ++i)
            if (gGameData->covenantDefinitions[i]->MinDifficultyLevel <= worldDifficulty) eligible.push_back(i);
        // Never more covenants than definitions that may appear.
        aiCovenantCount = std::min(aiCovenantCount, int32_t(eligible.size()));
        std::vector<int32_t> draws;
        // The draws are indices into the eligible list, not definition numbers, which is why they
        // are looked up there below.
        randomSample(int32_t(eligible.size()), aiCovenantCount, draws);
        for (int32_t draw : draws) {
            auto* covenant = new ActorCovenant();
            covenant->setDefinitionIndex(eligible[size_t(draw)]);
            // A refused covenant is still owned here and freed. The town site is taken only after
            // acceptance, so a refusal uses none up.
            if (!diplomacy_->addCovenant(covenant)) {
                delete covenant;
                continue;
            }
            covenant->setUpTown(diplomacy_->takeCovenantPosition(), covenantStartingLevel, covenantDifficultyLevel);
            covenant->recalculateTownStats();
        }
        // A second pass, because relations can only cover all rivals once every covenant has been
        // added.
        for (Covenant* covenant : diplomacy_->covenants())
            if (auto* rival = dynamic_cast<ActorCovenant*>(covenant)) rival->initRelations();
    }
    diplomacy_->setAiCovenantCount(aiCovenantCount);

    town_->createGates();
    town_->createStashes();
    quests_->setInitialQuestsPending();
    covenantDifficulty = covenantDifficultyLevel;
    // Scaled and truncated to 0 to 359, so a draw of 0.5 gives day 180. The check below catches a
    // product that reaches 360, which would lie outside the year that update() counts.
    dayOfYear = int32_t(gRandomSystem->randomFloat(RandomGeneral) * 360.0f);
    if (dayOfYear >= 360) dayOfYear = 359;
    started_ = true;
}
