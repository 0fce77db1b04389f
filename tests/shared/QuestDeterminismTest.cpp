#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/RandomSystem.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/data/LocalizationSystem.h"
#include "gamedata/GameData.h"
#include "gamedata/QuestDefinition.h"
#include "shared/QuestTestSupport.h"

namespace {
const char* const kGolden = "shared/quests/golden.txt";
}  // namespace

// For every quest of the fixture and three seeds: the quest the server
// builds and the one a client fills from its delta-coded network record
// alone agree on everything rolled and on every text; the descriptions are
// kept, raw and in English.
TEST(QuestDeterminism, ServerAndRecordAgree) {
    SystemsEnvironment env{questFixtureSetup()};
    QuestGame game;
    game.covenantDifficulty = CovenantDifficultyLevel::Hard;
    FakeWorldGrid grid;
    ScopedWorldGrid scopedGrid{&grid};
    FieldRecordPtr baseline = emptyQuestBaseline();
    const GameClock start{3, 10, 20, 30.0f};
    GameClock now = start;
    now.minutes += 5;
    std::string golden;
    int32_t quests = 0;
    for (int32_t i = 0; i < gGameData->questDefinitions.size(); ++i) {
        const QuestDefinition* definition = gGameData->questDefinitions.at(i);
        if (definition->questType == QuestType::None) continue;
        const std::string name = definition->getEntry()->name;
        for (uint32_t seed : {1u, 0x9E3779B9u, 424242u}) {
            SCOPED_TRACE(name + " " + std::to_string(seed));
            TestQuest server(&game), client(&game);
            // Unrelated draws on the stream first: the rolls seed it again.
            gRandomSystem->seed(RandomSeeded, seed ^ 0x5555u);
            for (int k = 0; k < 7; ++k) gRandomSystem->randomFloat(RandomSeeded);
            buildQuest(server, name, 3, seed, start);
            server.questId = int32_t(seed % 100);
            for (int k = 0; k < 5; ++k) gRandomSystem->randomFloat(RandomSeeded);
            EXPECT_TRUE(sendDelta(server, client, baseline.get()));
            const std::string state = questState(server);
            EXPECT_EQ(questState(client), state);
            std::string fromServer, fromClient;
            server.buildDescription(fromServer, 4, now);
            client.buildDescription(fromClient, 4, now);
            EXPECT_EQ(fromClient, fromServer);
            EXPECT_FALSE(fromServer.empty());
            const std::string resolved = translateMessage(fromServer);
            EXPECT_EQ(untranslatedQuestKeys(fromServer), std::vector<std::string>{}) << fromServer;
            EXPECT_EQ(resolved.find("$$"), std::string::npos) << resolved;
            golden += "==== " + name + " " + std::to_string(seed) + "\n" + state + "---- raw\n" + fromServer +
                      "\n---- English\n" + resolved + "\n";
        }
        ++quests;
    }
    EXPECT_GE(quests, 17);
    if (std::getenv("THORNVALE_UPDATE_GOLDEN")) writeWholeFile(fixturePath(kGolden), golden);
    EXPECT_EQ(golden, readWholeFile(fixturePath(kGolden)));
}
