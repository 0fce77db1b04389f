/*
 * Describes the skill tests' environment and looks up fixture entries and skills through the
 * global database and game data, so a lookup needs a living SystemsEnvironment. A missing name
 * records a test failure without stopping the test: the entry comes back null, the skill as an
 * empty definition.
 */
#include "shared/SkillTestSupport.h"

#include <gtest/gtest.h>

#include "engine/data/Database.h"
#include "gamedata/GameData.h"
#include "gamedata/SkillDefinition.h"

SystemsSetup skillFixtureSetup() {
    return SystemsSetup{.base = fixturePath("shared/skills"),
                        .prefix = "thornvale-skills-",
                        .registerCommands = true,
                        .colors = true,
                        .random = true,
                        .database = true,
                        .loadDatabase = true,
                        .rows = {"sharedModels", "gameData"}};
}

DatabaseEntry* fixtureEntry(const std::string& name) {
    DatabaseEntry* entry = gDatabase ? gDatabase->findEntry(name) : nullptr;
    EXPECT_NE(entry, nullptr) << name;
    return entry;
}

const SkillDefinition& fixtureSkill(const std::string& name) {
    const SkillDefinition* found = gGameData ? gGameData->findSkill(name) : nullptr;
    EXPECT_NE(found, nullptr) << name;
    // Static, because the function returns a reference that must stay valid after the call.
    static const SkillDefinition empty;
    return found ? *found : empty;
}
