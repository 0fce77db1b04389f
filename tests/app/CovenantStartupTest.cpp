/*
 * Starts the program on a content folder for one frame and checks the covenants, traits and
 * diplomacy texts it loaded. The loaded data is reached through globals such as gGameData, so it
 * is read inside the afterFrame hook while the program runs. The hook copies what it finds into
 * locals of the test, which are judged once runDriver has returned, together with the log.txt of
 * the run. The shipped content is held to general rules, such as known traits and translated
 * texts, while the small fixture pack is compared with exact names, colours and conflicts.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "driver/Driver.h"
#include "engine/console/DebugSystem.h"
#include "engine/core/Print.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/data/LocalizationSystem.h"
#include "gamedata/CovenantDefinition.h"
#include "gamedata/CovenantTrait.h"
#include "gamedata/DiplomacyTexts.h"
#include "gamedata/GameData.h"
#include "gamedata/NameTables.h"
#include "gamedata/TreatyTexts.h"
#include "shared/CovenantBase.h"

namespace {
const std::string kContent = std::string(THORNVALE_SOURCE_DIR) + "/content";
const std::string kCovenants = std::string(THORNVALE_FIXTURES) + "/startup/covenants";

// What the covenants of a pack must hold, read while the program runs.
struct CovenantReport {
    std::vector<std::string> definitions;
    std::vector<std::string> traits;
    std::set<int32_t> colors;
    // Faults are gathered as text instead of failing at the first one, so a single run lists them
    // all. Empty means well formed.
    std::vector<std::string> problems;
};

// Every "$$Key$$" of a text must have an English translation.
void checkTokens(const std::string& text, const std::string& where, std::vector<std::string>& problems) {
    // Markers are taken in pairs. In "$$A$$ $$B$$" the first pair opens at 0 and closes at 3,
    // giving the key "A", and the search goes on from 5. A marker without a partner ends the scan
    // without a problem.
    for (size_t start = text.find("$$"); start != std::string::npos;) {
        size_t end = text.find("$$", start + 2);
        if (end == std::string::npos) break;
        const std::string key = text.substr(start + 2, end - start - 2);
        if (!gLocalizationSystem->hasTranslation(key)) problems.push_back(where + ": no text for " + key);
        start = text.find("$$", end + 2);
    }
}

// Needs the program to be running, since it reads gGameData and gLocalizationSystem. It appends to
// the report and never clears it, so a second call on the same report would list everything twice.
void inspect(CovenantReport& report) {
    auto problem = [&](const std::string& text) { report.problems.push_back(text); };
    auto tokens = [&](const std::string& text, const std::string& where) { checkTokens(text, where, report.problems); };
    for (const CovenantDefinition* definition : gGameData->covenantDefinitions) {
        report.definitions.push_back(definition->name);
        report.colors.insert(definition->color);
        // The inner loop does not skip the covenant itself, so a covenant needs a StartingRelation
        // key for its own name as well.
        for (const CovenantDefinition* other : gGameData->covenantDefinitions)
            if (!definition->getEntry()->findValue("StartingRelation" + other->name))
                problem(definition->name + ": no starting relation to " + other->name);
        // The two lists belong together by index, one upper limit per mood name, so their lengths
        // must agree and there must be at least one mood.
        if (definition->MoodName.size() != definition->MoodMaxValue.size() || definition->MoodName.empty())
            problem(definition->name + ": moods");
        // Trait may list more names than NumTraits, but never fewer. The cast keeps the comparison
        // signed.
        if (int32_t(definition->Trait.size()) < definition->NumTraits) problem(definition->name + ": too few traits");
        // The name formatters take a covenant, not a definition, so a bare one is pointed at this
        // definition by its index.
        CovenantBase covenant;
        covenant.setDefinitionIndex(gGameData->covenantDefinitions.indexOf(definition));
        tokens(formatCovenantName(&covenant), definition->name);
        tokens(formatCovenantDisplayName(&covenant), definition->name);
        for (const std::string& mood : definition->MoodName) tokens(mood, definition->name);
        std::vector<std::string> lines;
        for (int32_t response = 0; response < CovenantResponse::Count; ++response) {
            // The key is put together from the response's name, so a new response brings its own
            // DiplomacyTextResponse key into this check.
            definition->getEntry()->getStringList("DiplomacyTextResponse" + covenantResponseNameFromIndex(response),
                                                  lines);
            for (const std::string& line : lines) tokens(line, definition->name);
        }
        // Each trait is held against those listed before it, so a conflicting pair shows up when
        // its second member is reached. The whole list must be free of conflicts, not just a
        // choice of NumTraits from it.
        std::vector<CovenantTrait*> taken;
        for (const std::string& name : definition->Trait) {
            CovenantTrait* trait = gGameData->findCovenantTrait(name);
            if (!trait) {
                problem(definition->name + ": unknown trait " + name);
                // Leaving here keeps a null trait out of taken and away from the conflict check.
                continue;
            }
            if (covenantTraitConflicts(taken, trait)) problem(definition->name + ": conflicting traits");
            taken.push_back(trait);
        }
    }
    // Goes over all loaded traits, so one that no covenant names is checked too.
    for (const CovenantTrait* trait : gGameData->covenantTraits) {
        report.traits.push_back(trait->entryName());
        if (!trait->StatusEffect) problem(trait->entryName() + ": no status effect");
        if (trait->Name.empty() || trait->Desc.empty() || trait->TextureName.empty())
            problem(trait->entryName() + ": texts");
        tokens(trait->Name + trait->Desc, trait->entryName());
    }
    // The kinds of treaty, trade route and multiplier are numbered from 0 to Count - 1, and each
    // has a text of its own to check.
    for (int32_t kind = 0; kind < CovenantTreaty::Count; ++kind)
        tokens(gGameData->formatTreatyDescription(kind), "treaty");
    for (int32_t kind = 0; kind < TradeRoute::Count; ++kind)
        tokens(gGameData->formatTradeRouteDescription(kind), "trade route");
    for (int32_t kind = 0; kind < CovenantMultiplier::Count; ++kind)
        tokens(covenantMultiplierNameFromIndex(kind, true), "multiplier");
}

// Entries of a type that become definitions (BaseOnly entries do not).
int32_t entriesOfType(int32_t type) {
    int32_t count = 0;
    for (DatabaseEntry* entry = gDatabase->firstEntryOfType(type); entry; entry = gDatabase->nextEntryOfType(entry))
        ++count;
    return count;
}

// The newest console line holding text; "" when none does.
std::string consoleLineWith(const std::string& text) {
    // The list starts with the newest line, so the first match is the newest one.
    for (const std::string& line : gDebugSystem->linesNewestFirst())
        if (line.find(text) != std::string::npos) return line;
    return std::string();
}
}  // namespace

// Every covenant of the content pack names known traits that do not conflict,
// starts with a relation to every covenant, and has every text translated.
TEST(CovenantStartup, ContentCovenantsAreWellFormed) {
    DriverOptions options;
    options.baseFolder = kContent;
    options.frames = 1;
    CovenantReport report;
    // Starting at -1 makes the size comparisons below fail if the hook never got as far as
    // counting; 0 would match the empty lists.
    int32_t covenantEntries = -1, traitEntries = -1;
    options.afterFrame = [&](int) {
        // A failed ASSERT leaves the hook, not the test, so the code after runDriver still runs.
        ASSERT_NE(gGameData, nullptr);
        inspect(report);
        covenantEntries = entriesOfType(EntryTypeCovenant);
        traitEntries = entriesOfType(EntryTypeCovenantTrait);
    };
    DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    // Equal counts mean that no covenant entry was dropped on the way from the database to the
    // definitions.
    EXPECT_EQ(int32_t(report.definitions.size()), covenantEntries);
    EXPECT_EQ(int32_t(report.traits.size()), traitEntries);
    EXPECT_TRUE(report.problems.empty()) << ::testing::PrintToString(report.problems);
    std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    EXPECT_EQ(log.find("Unknown"), std::string::npos) << log;
}

TEST(CovenantStartup, NamesArePrintedTranslatedAndColoured) {
    DriverOptions options;
    options.baseFolder = kCovenants;
    options.frames = 1;
    std::string treatyLine, covenantLine;
    options.afterFrame = [&](int) {
        ASSERT_NE(gGameData, nullptr);
        printMessage("Treaty: %s\n", gGameData->formatTreatyName(CovenantTreaty::War).c_str());
        CovenantBase wardens;
        // The definition is chosen by its entry name; the printed names come from that definition.
        wardens.setDefinitionByName("CovenantLanternWardens");
        printMessage("Covenant: %s (%s)\n", formatCovenantName(&wardens).c_str(),
                     formatCovenantDisplayName(&wardens).c_str());
        // The lines are fetched inside the hook because the console is only there to ask while the
        // program runs.
        treatyLine = consoleLineWith("Treaty: ");
        covenantLine = consoleLineWith("Covenant: ");
    };
    DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    // The console keeps the colour codes; the log holds the plain words.
    EXPECT_EQ(treatyLine, "Treaty: ^c001War^c145\n");
    // The full name and the short display name are both wrapped in the covenant's colour, ^c061,
    // and closed with ^c145, the same code that ends the treaty name.
    EXPECT_EQ(covenantLine, "Covenant: ^c061Lantern Wardens^c145 (^c061Wardens^c145)\n");
    std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    EXPECT_NE(log.find("Treaty: War\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Covenant: Lantern Wardens (Wardens)\n"), std::string::npos) << log;
}

TEST(CovenantStartup, FixtureCovenantsLoadWithTheirTraits) {
    DriverOptions options;
    options.baseFolder = kCovenants;
    options.frames = 1;
    std::vector<std::string> definitions, problems;
    std::set<int32_t> colors;
    size_t traits = 0;
    std::string pious, grasping, reclusive, raiders;
    options.afterFrame = [&](int) {
        ASSERT_NE(gGameData, nullptr);
        for (const CovenantDefinition* definition : gGameData->covenantDefinitions) {
            definitions.push_back(definition->name);
            colors.insert(definition->color);
            // The player's covenant has no short name; the others' alliances
            // are harder to reach than their pacts, and strangers demand more
            // than friends.
            const bool human = definition->name == "Human";
            // The comparison catches both faults: a Human covenant with a short name, and any
            // other covenant without one.
            if (human != definition->ShortName.empty()) problems.push_back(definition->name + ": short name");
            // Equal chances at relations 0 and 100 would mean that the relation has no influence
            // on demands.
            if (definition->getDemandChance(0.0f) == definition->getDemandChance(100.0f))
                problems.push_back(definition->name + ": flat demand line");
            // Equal counts as a fault too: the alliance must need a strictly higher relation than
            // the pact.
            if (!human && definition->getRelationForTreaty(6) <= definition->getRelationForTreaty(4))
                problems.push_back(definition->name + ": alliance no harder than a pact");
        }
        traits = gGameData->covenantTraits.size();
        // Gives the name of the trait's opposite, or an empty string if the trait is unknown or
        // has none, so a missing link shows up as a mismatch below and not as a null access.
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
    EXPECT_EQ(definitions, (std::vector<std::string>{"CovenantLanternWardens", "CovenantBrineSyndicate", "Human"}));
    // The set merges equal colours, so two covenants sharing one would leave it smaller than the
    // list of three.
    EXPECT_EQ(colors.size(), definitions.size());  // all distinct
    EXPECT_EQ(traits, 5u);
    // Both pairs are asked from either side, because a conflict has to be recorded on both traits.
    EXPECT_EQ(pious, "TraitGrasping");
    EXPECT_EQ(grasping, "TraitPious");
    EXPECT_EQ(reclusive, "TraitRaiders");
    EXPECT_EQ(raiders, "TraitReclusive");
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
    std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    EXPECT_EQ(log.find("Unknown"), std::string::npos) << log;
}
