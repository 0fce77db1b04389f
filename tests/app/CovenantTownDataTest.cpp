// The data a covenant's town is raised from, read by the real start-up: on
// the content pack and on the covenant tests' fixture, every covenant names
// every key its town, members, crystals and diplomacy read (the
// per-difficulty ones under each difficulty name), its members' monster
// types exist, and the town's objects, sounds, texts and the pedestal's
// relic point are there.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "driver/Driver.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/data/LocalizationSystem.h"
#include "engine/resources/ModelResource.h"
#include "engine/resources/ResourceSystem.h"
#include "gamedata/CovenantDefinition.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"

namespace {
const std::string kContent = std::string(THORNVALE_SOURCE_DIR) + "/content";
const std::string kFixture = std::string(THORNVALE_FIXTURES) + "/server/covenants";

// Stems, not whole keys: inspect adds each difficulty name to them. They are matched letter for
// letter against the data, so the spelling "Similated" has to stay as it is.
const char* const kDifficultyKeys[] = {"TimeBetweenSimilatedBattles", "PositiveRelationMult", "NegativeRelationMult",
                                       "RelationStartRaid", "RelationForPeaceTreaty"};
// Looked up exactly as written. MemberMonsterType and LeaderMonsterType are checked a second time
// in inspect, where their values must also name monster types that exist.
const char* const kPlainKeys[] = {"MinDifficultyLevel",
                                  "MinDifficultyModifier",
                                  "MaxDifficultyModifier",
                                  "StartMoneyDropsBase",
                                  "StartMoneyDropsPerLevel",
                                  "StartNumRandomItems",
                                  "StartRandomItemMagicChance",
                                  "StartRandomItemMinSpread",
                                  "StartRandomItemMaxSpread",
                                  "StartNumRelicsPerLevel",
                                  "StartNumRecruitsPerLevel",
                                  "StartRecruitMinLevelPercent",
                                  "StartRecruitMaxLevelPercent",
                                  "MemberMonsterType",
                                  "LeaderMonsterType",
                                  "NaturalHateMult",
                                  "MaxNaturalHate",
                                  "EnemyNaturalHateMult",
                                  "FriendNaturalHateMult",
                                  "TimePerAdventure",
                                  "TimeBetweenAdventures",
                                  "TimeBetweenRandomRelationChanges",
                                  "AdventureTypeTime",
                                  "StopRaidTime",
                                  "TimeBetweenGuardChanges",
                                  "RelationChangeMinWarStart",
                                  "RelationChangeMaxWarStart",
                                  "LifestoneHealthMult",
                                  "LifestoneRegenMult",
                                  "MinRezTime",
                                  "MaxRezTime",
                                  "HeroRezTimeMult"};
// Database entry names that the town needs whichever covenant owns it, so they are looked up once
// per run and not per covenant.
const char* const kObjects[] = {"ObjectLifestone", "ObjectPedestal", "ObjectCovenantStash", "ObjectBookshelf"};
// Translation keys without the $$ marks, as hasTranslation takes them. The spelling "Iinv" is part
// of the key and must match the text files.
const char* const kTokens[] = {"XDeclaresWarOnY",
                               "XCancelledTreatyWithY",
                               "XAndYDeclarePeace",
                               "XAndYHaveForgedAnAlliance",
                               "XAndYHaveSignedZTreaty",
                               "XCancelledYTradeRouteWithZ",
                               "XAndYStartZTradeRoute",
                               "DeclareWarHonorTreaty",
                               "XIsRaidingY",
                               "XHasStoppedRaidingY",
                               "RunningLowOnCrystals",
                               "RanOutOfCrystalsHadToSellXGuard",
                               "RanOutOfCrystalsHadToSellGuardFromIinv",
                               "RanOutOfCrystalsHadToCancelTradeRoute"};

// Filled in two stages: definitions and problems by the hook while the program runs, log after it
// has ended.
struct TownData {
    std::vector<std::string> definitions;
    std::vector<std::string> problems;
    std::string log;
};

// Starts on base and lists what a town of each covenant would lack.
TownData inspect(const std::string& base, bool withTexts) {
    TownData seen;
    DriverOptions options;
    options.baseFolder = base;
    // One frame means one call of the hook; more would list each covenant and problem again.
    options.frames = 1;
    options.afterFrame = [&](int) {
        // A failure here leaves only the hook. The definitions then stay empty, which both tests
        // notice.
        ASSERT_NE(gGameData, nullptr);
        auto problem = [&](const std::string& text) { seen.problems.push_back(text); };
        for (const CovenantDefinition* definition : gGameData->covenantDefinitions) {
            const std::string& name = definition->name;
            seen.definitions.push_back(name);
            // The keys are looked for in the raw entry, because the question is whether they are
            // present, whatever their value.
            const DatabaseEntry* entry = definition->getEntry();
            for (const char* key : kPlainKeys)
                if (!entry->findValue(key)) problem(name + ": no " + key);
            // Each stem is tried with each difficulty name, so a covenant that lacks a key for a
            // single difficulty is reported with that full key.
            for (const char* key : kDifficultyKeys)
                for (const char* difficulty : kCovenantDifficultyLevelNames)
                    if (!entry->findValue(std::string(key) + difficulty)) problem(name + ": no " + key + difficulty);
            // A covenant is also asked for its relation to itself, since the loop does not leave
            // it out.
            for (const CovenantDefinition* other : gGameData->covenantDefinitions)
                if (!entry->findValue("StartingRelation" + other->name))
                    problem(name + ": no StartingRelation" + other->name);
            // The key being present is not enough: every name in the list must lead to a monster
            // type, or the town would have members that cannot be made.
            for (const std::string& type : definition->MemberMonsterType)
                if (!gGameData->findMonsterType(type)) problem(name + ": member type " + type);
            if (!gGameData->findMonsterType(definition->LeaderMonsterType))
                problem(name + ": leader type " + definition->LeaderMonsterType);
            // A null in the list stands for a start item whose name matched no entry.
            for (const DatabaseEntry* item : definition->BaseStartItem)
                if (!item) problem(name + ": a start item names no entry");
        }
        for (const char* object : kObjects)
            if (!gDatabase->findEntry(object)) problem(std::string("no ") + object);
        // The relic stands on the pedestal's point, which hangs on a bone.
        DatabaseEntry* pedestal = gDatabase->findEntry("ObjectPedestal");
        ResourceHandle handle;
        // Without a pedestal entry nothing is requested and the handle stays empty. The missing
        // entry is then reported twice, once by the loop above and once as a missing tag_relic.
        if (pedestal) gResourceSystem->request(pedestal->getString("ModelName"), handle);
        // The cast gives null both for an empty handle and for a resource that is not a model, so
        // the two cases share the path to -1 below.
        auto* model = dynamic_cast<ModelResource*>(handle.get());
        const int32_t point = model ? model->findPoint("tag_relic") : -1;
        // The order of the two tests matters: without a model, point is -1 and the first test
        // settles it, so model is never used while null. A point that exists but hangs on no bone
        // is refused as well.
        if (point < 0 || model->pointAttachment(point).bone < 0) problem("the pedestal has no tag_relic");
        // Leaves the hook, not inspect. The fixture pack is run this way, without the checks for
        // texts and sounds.
        if (!withTexts) return;
        for (const char* token : kTokens)
            if (!gLocalizationSystem->hasTranslation(token)) problem(std::string("no text for ") + token);
        // Sounds are looked for as files under the pack's Assets folder, without loading them.
        for (const char* sound : {"Sounds/declaredWar.ogg", "Sounds/startedRaid.ogg"})
            if (!std::filesystem::exists(base + "/Assets/" + sound)) problem(std::string("no ") + sound);
    };
    DriverResult result = runDriver(options);
    // An EXPECT, so that after a bad exit the log is still read and returned to the test.
    EXPECT_EQ(result.exitCode, 0);
    seen.log = readWholeFile(result.writableUserFolder + "/log.txt");
    return seen;
}
}  // namespace

TEST(CovenantTownData, ContentCovenantsCanRaiseTheirTowns) {
    const TownData seen = inspect(kContent, true);
    // Has to be an ASSERT, because back() on an empty vector is undefined. Two is the least that
    // leaves a covenant besides the player's own.
    ASSERT_GE(seen.definitions.size(), 2u);
    EXPECT_EQ(seen.definitions.back(), "Human");
    EXPECT_TRUE(seen.problems.empty()) << ::testing::PrintToString(seen.problems);
    // The log must not mention this key at all; when it does, the whole log is printed with the
    // failure.
    EXPECT_EQ(seen.log.find("MemberMonsterType"), std::string::npos) << seen.log;
}

TEST(CovenantTownData, FixtureCovenantsCanRaiseTheirTowns) {
    const TownData seen = inspect(kFixture, false);
    // The fixture is small enough to compare exactly, order included: the player's covenant comes
    // last here too.
    EXPECT_EQ(seen.definitions, (std::vector<std::string>{"CovenantIronVow", "CovenantAshenHand", "Human"}));
    EXPECT_TRUE(seen.problems.empty()) << ::testing::PrintToString(seen.problems);
    EXPECT_EQ(seen.log.find("MemberMonsterType"), std::string::npos) << seen.log;
}
