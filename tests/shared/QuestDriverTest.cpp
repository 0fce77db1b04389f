/*
 * Runs the real start-up on the sample content and, in the callback after its one frame, builds a
 * world, questions the world grid and passes each quest definition that has a kind through
 * checkQuest at two levels. There the quest is built as on the server, copied through a delta
 * message and through the save form, and compared by state, while the texts of server and client
 * are checked for untranslated tokens. Totals gather in a QuestReport that outlives the callback,
 * because the last checks run after the driver has returned.
 */
#include <gtest/gtest.h>

#include <string>

#include "driver/Driver.h"
#include "engine/core/WorldGrid.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/data/LocalizationSystem.h"
#include "engine/net/BitStream.h"
#include "gamedata/GameData.h"
#include "gamedata/QuestDefinition.h"
#include "shared/ItemTestSupport.h"
#include "shared/QuestTestSupport.h"
#include "worldgen/AreaDefinition.h"
#include "worldgen/Level.h"
#include "worldgen/World.h"

namespace {
const std::string kContent = std::string(THORNVALE_SOURCE_DIR) + "/content";

struct QuestReport {
    int32_t quests = 0;
    int32_t placed = 0;
};

// A quest of the definition built as the server does on the real world,
// carried in both record forms and shown in English.
void checkQuest(const std::string& name, int32_t level, uint32_t seed, QuestGame& game, const FieldRecord* baseline,
                QuestReport& report) {
    SCOPED_TRACE(name + " at " + std::to_string(level));
    TestQuest server(&game);
    buildQuest(server, name, level, seed, GameClock{1, 8, 0, 0.0f});
    // A fatal assertion leaves just this function: the quest is not counted in the report, and the
    // caller goes on with the next one.
    ASSERT_FALSE(server.isEmpty());
    EXPECT_FALSE(server.needsRegeneration);
    TestQuest client(&game), saved(&game);
    EXPECT_TRUE(sendDelta(server, client, baseline));
    BitStream save;
    server.write(save, true);
    save.rewind();
    EXPECT_TRUE(saved.read(save, true, true, kSaveFileVersion));
    EXPECT_FALSE(save.hasFailed());
    const std::string state = questState(server);
    EXPECT_EQ(questState(client), state);
    EXPECT_EQ(questState(saved), state);
    for (TestQuest* quest : {&server, &client}) {
        std::string title, description, question;
        quest->buildTitle(title, false, 1, true, true);
        quest->buildDescription(description, level, GameClock{1, 8, 5, 0.0f});
        quest->buildQuestionText(question);
        // Both answers are appended to the question, so one pass over the joined text checks all
        // three for leftover tokens.
        for (int32_t answer = 0; answer < 2; ++answer) {
            std::string text;
            quest->getAnswerOption(answer, text);
            question += text;
        }
        // A quest without a title key has no title.
        EXPECT_EQ(title.empty(), quest->getTitleText().empty());
        EXPECT_FALSE(description.empty());
        for (const std::string* text : {&title, &description, &question}) {
            EXPECT_EQ(untranslatedQuestKeys(*text), std::vector<std::string>{}) << *text;
            EXPECT_EQ(translateMessage(*text).find("$$"), std::string::npos) << translateMessage(*text);
        }
    }
    // World level -1 means that the quest found no place in this world. That is allowed for single
    // quests; the end of the test asks that some were placed.
    if (server.getWorldLevel() != -1) ++report.placed;
    ++report.quests;
}
}  // namespace

// Through the real start-up on content/: the sample world builds, the world
// answers the quests' level queries, and every sample quest at two levels is
// rolled, carried in its records and shown in English with every token
// translated; nothing is reported on the way.
TEST(QuestDriver, EverySampleQuestOnTheSampleWorld) {
    DriverOptions options;
    options.baseFolder = kContent;
    options.frames = 1;
    QuestReport report;
    options.afterFrame = [&](int) {
        // Declared before the world is built, so the lines it gathers cover the build as well as
        // the quests.
        PrintedTroubles troubles;
        ASSERT_NE(gWorld, nullptr);
        EXPECT_FALSE(gWorldGrid->isBuilt());
        // Without a built world there is no level to offer, and the query answers -1 instead of an
        // index.
        EXPECT_EQ(gWorldGrid->findLevelIndexForMonsterLevel(1, 0.0f, false), -1);
        gWorld->seed = 7;
        gWorld->worldSizeEntry = kNoDatabaseIndex;
        ASSERT_TRUE(gWorld->build("World", 0, 0, "Standard", 1));
        ASSERT_TRUE(gWorldGrid->isBuilt());
        const int32_t levels = gWorldGrid->getLevelCount();
        int32_t subLevel = -1;
        for (int32_t i = 0; i < levels; ++i) {
            EXPECT_FALSE(gWorldGrid->getLevelName(i).empty());
            // Levels can share an area and the search may answer an earlier one of them, so the
            // index may be smaller than i but not larger.
            EXPECT_EQ(gWorldGrid->findLevelIndexOfArea(gWorld->getLevel(i)->area->entry) <= i, true);
            if (gWorldGrid->isSubLevel(i) && subLevel == -1) subLevel = i;
        }
        if (subLevel != -1) {
            const int32_t root = gWorldGrid->getRootLevelIndex(subLevel);
            EXPECT_FALSE(gWorldGrid->isSubLevel(root));
            EXPECT_EQ(gWorldGrid->getRootLevelIndex(root), root);
        }
        EXPECT_EQ(gWorldGrid->getRootLevelIndex(0), 0);
        EXPECT_EQ(gWorldGrid->getRootLevelIndex(levels), -1);
        EXPECT_EQ(gWorldGrid->getLevelName(levels), "");
        // Exact monster levels first: fraction 0 gives the first, 1 the last.
        const int32_t monsterLevel = gWorld->getLevel(levels - 1)->monsterLevel;
        const int32_t first = gWorldGrid->findLevelIndexForMonsterLevel(monsterLevel, 0.0f, false);
        const int32_t last = gWorldGrid->findLevelIndexForMonsterLevel(monsterLevel, 1.0f, false);
        ASSERT_NE(first, -1);
        EXPECT_EQ(gWorld->getLevel(first)->monsterLevel, monsterLevel);
        EXPECT_EQ(gWorld->getLevel(last)->monsterLevel, monsterLevel);
        EXPECT_LE(first, last);
        // With true as the last argument the answer must not be a sub-level.
        EXPECT_FALSE(gWorldGrid->isSubLevel(gWorldGrid->findLevelIndexForMonsterLevel(monsterLevel, 0.5f, true)));
        EXPECT_EQ(gWorldGrid->findLevelIndexForMonsterLevel(100000, 0.5f, false), -1);

        QuestGame game;
        FieldRecordPtr baseline = emptyQuestBaseline();
        for (int32_t i = 0; i < gGameData->questDefinitions.size(); ++i) {
            const QuestDefinition* definition = gGameData->questDefinitions.at(i);
            if (definition->questType == QuestType::None) continue;
            // Each definition is checked twice, so the 28 reports asked for at the end stand for
            // 14 definitions.
            for (int32_t level : {2, 6})
                checkQuest(definition->getEntry()->name, level, 1000u + uint32_t(i), game, baseline.get(), report);
        }
        for (const std::string& line : troubles.lines()) ADD_FAILURE() << line;
    };
    DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    // A callback that did not run would leave the report at 0, and this count would show it.
    EXPECT_GE(report.quests, 28);
    EXPECT_GT(report.placed, 0);
    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    // The first letter is left off "rror" and "arning" so that the words are found with a capital
    // and without.
    for (const char* trouble : {"Unknown", "Couldn't", "Can't", "doesn't", "rror", "arning"})
        EXPECT_EQ(log.find(trouble), std::string::npos) << trouble << "\n" << log;
}
