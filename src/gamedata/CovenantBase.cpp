/*
 * Links a covenant to its definition through an index into the registry's list. Each getter looks
 * the definition up again, so no pointer to it is kept here; without a registry or a matching
 * definition the getters give null, an empty string or 0. The display name tries the definition's
 * short name, then the covenant's own name, then the definition's entry name.
 */
#include "gamedata/CovenantBase.h"

#include "engine/data/DatabaseEntry.h"
#include "gamedata/CovenantDefinition.h"
#include "gamedata/GameData.h"

CovenantBase::~CovenantBase() = default;

void CovenantBase::setDefinitionIndex(int32_t definition) { definitionIndex = definition; }

void CovenantBase::setDefinitionByName(const std::string& definitionName) {
    definitionIndex = gGameData ? gGameData->findCovenantDefinitionIndex(definitionName) : -1;
}

const CovenantDefinition* CovenantBase::getDefinition() const {
    return gGameData ? gGameData->covenantDefinitions.at(definitionIndex) : nullptr;
}

std::string CovenantBase::getDefinitionName() const {
    const CovenantDefinition* definition = getDefinition();
    return definition ? definition->entryName() : std::string();
}

std::string CovenantBase::getShortName() const {
    const CovenantDefinition* definition = getDefinition();
    return definition ? definition->ShortName : std::string();
}

int32_t CovenantBase::getColor() const {
    const CovenantDefinition* definition = getDefinition();
    // The key itself is checked because a loaded definition without it holds the "None" colour,
    // not 0.
    if (!definition || !definition->getEntry() || !definition->getEntry()->findValue("Color")) return 0;
    return definition->color;
}

std::string CovenantBase::getDisplayName() const {
    std::string shortName = getShortName();
    if (!shortName.empty()) return shortName;
    if (!name.empty()) return name;
    return getDefinitionName();
}
