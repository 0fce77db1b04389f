/*
 * Runs the driver for one frame on the sample content and checks the covenants and traits it
 * loaded. The afterFrame callback reads the global game data while the program is alive and copies
 * names, colours and found problems into a report held by the test. The expectations on the report
 * run after the driver has returned, so nothing in it may point into the game data.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "driver/Driver.h"
#include "engine/data/DatabaseEntry.h"
#include "gamedata/CovenantDefinition.h"
#include "gamedata/CovenantTrait.h"
#include "gamedata/GameData.h"

namespace {
const std::string kContent = std::string(THORNVALE_SOURCE_DIR) + "/content";

// What the sample covenants must hold, read while the program runs.
struct CovenantReport {
    std::vector<std::string> definitions;
    std::vector<std::string> traits;
    // A set, so two covenants with one colour leave it smaller than the list of definitions.
    std::set<int32_t> colors;
    std::vector<std::string> problems;
};

void inspect(CovenantReport& report) {
    auto problem = [&](const std::string& text) { report.problems.push_back(text); };
    for (const CovenantDefinition* definition : gGameData->covenantDefinitions) {
        report.definitions.push_back(definition->name);
        report.colors.insert(definition->color);
        const bool human = definition->name == "Human";
        // The two flags must agree: Human has an empty short name and the others have a filled
        // one.
        if (human != definition->ShortName.empty()) problem(definition->name + ": short name");
        // The inner loop includes the covenant itself, so an entry for its own name is needed too.
        for (const CovenantDefinition* other : gGameData->covenantDefinitions)
            if (!definition->getEntry()->findValue("StartingRelation" + other->name))
                problem(definition->name + ": no starting relation to " + other->name);
        if (definition->getDemandChance(0.0f) == definition->getDemandChance(100.0f))
            problem(definition->name + ": flat demand line");
        if (definition->MoodName.size() != definition->MoodMaxValue.size() || definition->MoodName.empty())
            problem(definition->name + ": moods");
        if (int32_t(definition->Trait.size()) < definition->NumTraits) problem(definition->name + ": too few traits");
        std::vector<CovenantTrait*> taken;
        for (const std::string& name : definition->Trait) {
            CovenantTrait* trait = gGameData->findCovenantTrait(name);
            if (!trait) {
                problem(definition->name + ": unknown trait " + name);
                continue;
            }
            // Each trait is held against those taken before it, so a pair is tested once, when its
            // second trait comes up; unknown names never enter the list.
            if (covenantTraitConflicts(taken, trait)) problem(definition->name + ": conflicting traits");
            taken.push_back(trait);
        }
        // Treaty 6 must ask for a strictly higher relation than treaty 4; equal values count as a
        // problem.
        if (!human && definition->getRelationForTreaty(6) <= definition->getRelationForTreaty(4))
            problem(definition->name + ": alliance no harder than a pact");
    }
    for (const CovenantTrait* trait : gGameData->covenantTraits) {
        report.traits.push_back(trait->entryName());
        if (!trait->StatusEffect) problem(trait->entryName() + ": no status effect");
        if (trait->Name.empty() || trait->Desc.empty() || trait->TextureName.empty())
            problem(trait->entryName() + ": texts");
    }
}
}  // namespace

TEST(CovenantStartup, SampleCovenantsLoadWithTheirTraits) {
    DriverOptions options;
    options.baseFolder = kContent;
    options.frames = 1;
    CovenantReport report;
    std::string pious, grasping, reclusive, raiders;
    options.afterFrame = [&](int) {
        // A failed ASSERT leaves only this callback; the report then stays empty and the list
        // comparison fails.
        ASSERT_NE(gGameData, nullptr);
        inspect(report);
        // An unknown trait or one without a conflict gives an empty string, which then fails the
        // comparison below instead of dereferencing null.
        auto conflict = [](const char* name) {
            CovenantTrait* trait = gGameData->findCovenantTrait(name);
            return trait && trait->ConflictingTrait ? trait->ConflictingTrait->name : std::string();
        };
        pious = conflict("TraitPious");
        grasping = conflict("TraitGrasping");
        reclusive = conflict("TraitReclusive");
        raiders = conflict("TraitRaiders");
    };
    DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    // The player's covenant comes last: the game's covenants are the others.
    EXPECT_EQ(report.definitions,
              (std::vector<std::string>{"CovenantLanternWardens", "CovenantBrineSyndicate", "CovenantQuietBell",
                                        "CovenantAshfieldFreeholders", "Human"}));
    EXPECT_EQ(report.colors.size(), report.definitions.size());  // all distinct
    EXPECT_EQ(report.traits.size(), 8u);
    EXPECT_EQ(pious, "TraitGrasping");
    EXPECT_EQ(grasping, "TraitPious");
    EXPECT_EQ(reclusive, "TraitRaiders");
    EXPECT_EQ(raiders, "TraitReclusive");
    EXPECT_TRUE(report.problems.empty()) << ::testing::PrintToString(report.problems);
    std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    EXPECT_EQ(log.find("Unknown"), std::string::npos) << log;
}
