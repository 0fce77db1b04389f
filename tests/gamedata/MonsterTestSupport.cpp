/*
 * Helpers for the monster tests that look up types and archetypes in the global registry and turn
 * a list of types into comparable names.
 */
#include "MonsterTestSupport.h"

#include <gtest/gtest.h>

#include "engine/data/DatabaseEntry.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterArchetypeDefinition.h"
#include "gamedata/MonsterTypeDefinition.h"

std::string monsterFixture(const std::string& name) { return fixturePath("gamedata/monsters/" + name); }

MonsterTypeDefinition* findType(const char* name) {
    MonsterTypeDefinition* found = gGameData->findMonsterType(name);
    // The check is non-fatal, so a miss is recorded and null still reaches the caller, which must
    // test the pointer before using it.
    EXPECT_NE(found, nullptr) << name;
    return found;
}

MonsterArchetypeDefinition* findArchetype(const char* name) {
    MonsterArchetypeDefinition* found = gGameData->findMonsterArchetype(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
}

std::vector<std::string> typeNames(const std::vector<MonsterTypeDefinition*>& types) {
    std::vector<std::string> out;
    for (const MonsterTypeDefinition* t : types) out.push_back(t ? t->entry->name : "<null>");
    return out;
}
