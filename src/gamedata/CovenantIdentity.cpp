/*
 * Stores only an index and looks the definition up again on each call, so names and colour follow
 * a changed index at once, and the getters still answer while gGameData is null.
 */
#include "gamedata/CovenantIdentity.h"

#include "engine/data/DatabaseEntry.h"
#include "gamedata/CovenantDefinition.h"
#include "gamedata/GameData.h"

CovenantIdentity::~CovenantIdentity() = default;

void CovenantIdentity::setDefinitionIndex(int32_t definition) { definitionIndex = definition; }

void CovenantIdentity::setDefinitionByName(const std::string& definitionName) {
    // Sets the field directly, so an override of setDefinitionIndex does not run; without a
    // registry, -1 replaces any earlier index.
    definitionIndex = gGameData ? gGameData->findCovenantDefinitionIndex(definitionName) : -1;
}

const CovenantDefinition* CovenantIdentity::getDefinition() const {
    return gGameData ? gGameData->covenantDefinitions.at(definitionIndex) : nullptr;
}

std::string CovenantIdentity::getDefinitionName() const {
    const CovenantDefinition* definition = getDefinition();
    return definition ? definition->entryName() : std::string();
}

std::string CovenantIdentity::getShortName() const {
    const CovenantDefinition* definition = getDefinition();
    return definition ? definition->ShortName : std::string();
}

int32_t CovenantIdentity::getColor() const {
    const CovenantDefinition* definition = getDefinition();
    // The key itself is checked, so a definition without "Color" gives 0 whatever its color field
    // holds.
    if (!definition || !definition->getEntry() || !definition->getEntry()->findValue("Color")) return 0;
    return definition->color;
}

std::string CovenantIdentity::getDisplayName() const {
    std::string shortName = getShortName();
    if (!shortName.empty()) return shortName;
    if (!name.empty()) return name;
    return getDefinitionName();
}
