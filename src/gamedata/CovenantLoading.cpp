// The registry's loaders of covenant definitions and traits.
#include "engine/data/Database.h"
#include "gamedata/CovenantDefinition.h"
#include "gamedata/CovenantTrait.h"
#include "gamedata/GameData.h"
#include "gamedata/GameDataLoading.h"

void GameData::loadCovenantDefinitions() { loadSimpleDataOfType(EntryTypeCovenant, covenantDefinitions); }

void GameData::loadCovenantTraits() {
    // The callback stores the index passed by the loader in the trait itself, so code holding a
    // trait can read its index without searching covenantTraits.
    loadSimpleDataOfType(EntryTypeCovenantTrait, covenantTraits,
                         [](CovenantTrait& trait, int32_t index) { trait.index = index; });
}
