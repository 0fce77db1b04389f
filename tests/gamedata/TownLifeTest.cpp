/*
 * Checks the definitions behind town life, loaded from a folder of database files: chats,
 * personalities, activities, crimes and attachments. The fixture sets up the environment for each
 * test, and the tests then reach the definitions through gGameData and gDatabase, so the expected
 * numbers depend on those files. Random picks are checked through the state of the generator's
 * streams: it is read before a pick, either to predict the result or to prove how many draws were
 * taken. Where a result is not predicted, the pick is repeated and only its range or membership is
 * tested.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "DefinitionTestSupport.h"
#include "engine/core/RandomSystem.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseHash.h"
#include "gamedata/Activity.h"
#include "gamedata/Attachment.h"
#include "gamedata/Crime.h"
#include "gamedata/GameData.h"
#include "gamedata/NameTables.h"
#include "gamedata/NpcChat.h"
#include "gamedata/Personality.h"

namespace {
class TownLife : public ::testing::Test {
protected:
    // A member of the fixture, so it is built before each test body and destroyed after it. Its
    // log() keeps the messages reported while loading, which the personality test searches.
    DefinitionTestEnvironment env{"gamedata/definitions"};

    // Goes from the name to the database entry, from there to an index in the list, and then to
    // the object. T cannot be deduced from the arguments, so callers name it. A miss is recorded
    // as a failure that does not stop the test, and null is returned.
    template <typename T, typename List>
    static T* byEntry(const List& list, const char* name) {
        T* found = list.at(list.indexOfEntry(gDatabase->findEntry(name)));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    Activity* activity(const char* name) { return byEntry<Activity>(gGameData->activities, name); }
    Crime* crime(const char* name) { return byEntry<Crime>(gGameData->crimes, name); }
    // This lookup also accepts "personalitycheerful", unlike findNpcChat, which wants the exact
    // letter case.
    Personality* personality(const char* name) { return gGameData->findPersonality(name); }

    // The draw that the next randomFloat of a stream will give.
    static float nextDraw(int32_t stream) {
        // Steps a copy of the state, so the stream itself does not move. Bits 16 to 30 of the
        // result give 0 to 32767, and the division brings that into 0 up to but not including 1;
        // 16384 gives 0.5. The prediction holds only until something else draws from the same
        // stream.
        return float((RandomSystem::stepValue(gRandomSystem->state(stream)) >> 16) & 0x7FFFu) / 32768.0f;
    }
};
}  // namespace

TEST_F(TownLife, NpcChatsWeighPickAndFilter) {
    ASSERT_EQ(gGameData->npcChats.size(), 3);
    const NpcChat* greeting = gGameData->findNpcChat("ChatGreeting");
    ASSERT_NE(greeting, nullptr);
    EXPECT_EQ(gGameData->findNpcChat("chatgreeting"), nullptr);
    EXPECT_TRUE(greeting->normal);  // "normal" in lower case
    EXPECT_FLOAT_EQ(greeting->chatWeight(), 2.0f);
    // The choice is random, so the test can only ask that the line is one of the chat's own.
    const std::string line = greeting->pickChatText();
    EXPECT_NE(std::find(greeting->chatTexts.begin(), greeting->chatTexts.end(), line), greeting->chatTexts.end());
    EXPECT_TRUE(greeting->isEligible("", true, 0, 5, 0));  // both bounds included
    EXPECT_TRUE(greeting->isEligible("", true, 0, 1, 10));
    EXPECT_FALSE(greeting->isEligible("", true, 0, 6, 0));
    EXPECT_FALSE(greeting->isEligible("", true, 0, 3, 11));

    const NpcChat* trade = gGameData->findNpcChat("ChatTrade");
    EXPECT_TRUE(trade->dynamic);
    EXPECT_FALSE(trade->isEligible("", true, 0, 50, 0));  // not a normal chat
    // The topic is compared through a hash that ignores case, so "TRADE" and the hash of "trade"
    // agree. The next line changes one letter in the hashed word, and the chat is refused although
    // the text itself would fit.
    EXPECT_TRUE(trade->isEligible("TRADE", false, hashStringNoCase("trade"), 50, -5));
    EXPECT_FALSE(trade->isEligible("Trade", false, hashStringNoCase("Tradf"), 50, -5));
    // Level 3 and reputation 0 lie within the greeting's bounds, so it is the requested topic that
    // rules it out.
    EXPECT_FALSE(greeting->isEligible("Trade", false, hashStringNoCase("Trade"), 3, 0));

    // Without lines: no draw, an empty line, no weight; without bounds only
    // level 0 and reputation 0 fit.
    const NpcChat* silent = gGameData->findNpcChat("ChatSilent");
    // An unchanged state after the pick proves that no random number was used.
    const uint32_t state = gRandomSystem->state(RandomGeneral);
    EXPECT_EQ(silent->pickChatText(), "");
    EXPECT_EQ(gRandomSystem->state(RandomGeneral), state);
    EXPECT_FLOAT_EQ(silent->chatWeight(), 0.0f);
    EXPECT_TRUE(silent->isEligible("", true, 0, 0, 0));
    EXPECT_FALSE(silent->isEligible("", true, 0, 1, 0));
}

TEST_F(TownLife, PersonalitiesChatsIncompatibilitiesAndActivityMultipliers) {
    ASSERT_EQ(gGameData->personalities.size(), 4);
    EXPECT_FLOAT_EQ(gGameData->totalPersonalitySpawnChance, 6.0f);
    const Personality* cheerful = personality("personalitycheerful");
    const Personality* surly = personality("PersonalitySurly");
    const Personality* plain = personality("PersonalityPlain");
    // These pointers are dereferenced below, so a missing one has to end the test here.
    ASSERT_TRUE(cheerful && surly && plain);
    EXPECT_EQ(personality(""), nullptr);
    // Chat names are exact: the lower-case one finds nothing.
    EXPECT_EQ(cheerful->chats,
              (std::vector<NpcChat*>{gGameData->findNpcChat("ChatGreeting"), gGameData->findNpcChat("ChatTrade")}));
    EXPECT_TRUE(cheerful->isIncompatibleWith(surly));  // named in lower case
    EXPECT_TRUE(surly->isIncompatibleWith(cheerful));
    EXPECT_FALSE(cheerful->isIncompatibleWith(plain));
    EXPECT_FALSE(cheerful->isIncompatibleWith(nullptr));

    // The listed ActivityFishingDeep is based on ActivityFishing, so both
    // match; the unknown name's empty place matches only a missing activity.
    float chance = 0.4f;
    cheerful->applyActivityChanceMult(gDatabase->findEntry("ActivityFishing"), chance);
    EXPECT_FLOAT_EQ(chance, 0.8f);
    chance = 0.4f;
    cheerful->applyActivityChanceMult(gDatabase->findEntry("ActivityFishingDeep"), chance);
    EXPECT_FLOAT_EQ(chance, 0.8f);
    chance = 0.4f;
    cheerful->applyActivityChanceMult(gDatabase->findEntry("ActivityDrinking"), chance);
    EXPECT_FLOAT_EQ(chance, 0.4f);
    // The chance is still 0.4, because drinking matched nothing. The null activity takes the
    // factor of the empty place: 0.4 / 1.5 is about 0.267.
    cheerful->applyActivityChanceMult(nullptr, chance);
    EXPECT_FLOAT_EQ(chance, 0.4f / 1.5f);

    // Two activity names and one multiplier: reported, and nothing changes.
    const Personality* greedy = personality("PersonalityGreedy");
    EXPECT_TRUE(greedy->modifiedActivities.empty());
    EXPECT_TRUE(greedy->activityChanceMults.empty());
    EXPECT_EQ(
        countOccurrences(env.log(), "Activity name count doesn't match activity chance mult in PersonalityGreedy\n"),
        1);
}

TEST_F(TownLife, APickedPersonalityIsNeverIncompatibleWithTheOnesAlreadyHeld) {
    const Personality* cheerful = personality("PersonalityCheerful");
    const Personality* surly = personality("PersonalitySurly");
    // Counts the picks that returned somebody. Null differs from both names, so a pick that always
    // gave null would pass the loop's EXPECT_NE checks; the test after the loop rules that out.
    int picked = 0;
    for (int i = 0; i < 300; ++i) {
        const Personality* withCheerful =
            gGameData->pickRandomPersonality(std::vector<Personality*>{personality("PersonalityCheerful")});
        EXPECT_NE(withCheerful, surly);
        const Personality* withSurly =
            gGameData->pickRandomPersonality(std::vector<Personality*>{personality("PersonalitySurly")});
        EXPECT_NE(withSurly, cheerful);
        const Personality* withBoth = gGameData->pickRandomPersonality(
            std::vector<Personality*>{personality("PersonalityCheerful"), personality("PersonalitySurly")});
        // Null is a valid result when somebody is already held, so callers have to expect it.
        EXPECT_TRUE(withBoth == nullptr || withBoth == personality("PersonalityPlain"));
        if (withCheerful) ++picked;
    }
    EXPECT_GT(picked, 0);
}

TEST_F(TownLife, ActivitiesRangesRollsAndQuestPicks) {
    ASSERT_EQ(gGameData->activities.size(), 3);
    Activity* fishing = activity("ActivityFishing");
    Activity* drinking = activity("ActivityDrinking");
    EXPECT_EQ(fishing->needNpcType, NpcType::Normal);
    EXPECT_FLOAT_EQ(fishing->useWeight, 2.0f);
    // An activity keeps the database entry of its crime, not the Crime object; findCrimeByEntry
    // makes the step from one to the other.
    EXPECT_EQ(fishing->crime, gDatabase->findEntry("CrimeTheft"));
    EXPECT_EQ(gGameData->findCrimeByEntry(fishing->crime), crime("CrimeTheft"));
    EXPECT_EQ(drinking->crime, nullptr);

    // Average money 100: 50 to 200, both included.
    EXPECT_TRUE(fishing->moneyWithinRange(1, 50));
    EXPECT_TRUE(fishing->moneyWithinRange(1, 200));
    EXPECT_FALSE(fishing->moneyWithinRange(1, 49));
    EXPECT_FALSE(fishing->moneyWithinRange(1, 201));

    EXPECT_FALSE(fishing->hasTargetPreference());  // distance alone does not count
    EXPECT_TRUE(drinking->hasTargetPreference());
    // The time is 60 give or take a tenth, and the multiplier runs from 1 to 3. The upper ends are
    // excluded because a draw stays below 1.
    for (int i = 0; i < 100; ++i) {
        const float time = fishing->rollContinueTime();
        EXPECT_GE(time, 54.0f);
        EXPECT_LT(time, 66.0f);
        const float mult = fishing->rollMoneyChangeMult();
        EXPECT_GE(mult, 1.0f);
        EXPECT_LT(mult, 3.0f);
    }

    // One name: no draw.
    uint32_t state = gRandomSystem->state(RandomGeneral);
    EXPECT_EQ(fishing->pickQuestName(), "QuestCull");
    EXPECT_EQ(gRandomSystem->state(RandomGeneral), state);
    // Weights 0 (no entry), 1 and 3: the first name never, the second when
    // the draw times 4 is at most 1.
    for (int i = 0; i < 200; ++i) {
        // The draw must be predicted before the pick, which moves the stream on. A draw of 0.25
        // gives 1.0 and still picks QuestCull, while 0.5 gives 2.0 and picks QuestFetch.
        const float d = nextDraw(RandomGeneral);
        EXPECT_EQ(drinking->pickQuestName(), d * 4.0f <= 1.0f ? "QuestCull" : "QuestFetch");
    }
}

TEST_F(TownLife, CrimesAndTheirInheritance) {
    ASSERT_EQ(gGameData->crimes.size(), 3);
    const Crime* theft = crime("CrimeTheft");
    EXPECT_EQ(theft->text, "$$CrimeTheft$$");
    EXPECT_FLOAT_EQ(theft->victimReputationChange, -5.0f);
    EXPECT_FLOAT_EQ(theft->fineMult, 2.0f);
    const Crime* brawl = crime("CrimeBrawl");
    // The brawl shares the theft's text but has its own reputation change, -3 in place of -5.
    EXPECT_EQ(brawl->text, "$$CrimeTheft$$");
    EXPECT_FLOAT_EQ(brawl->victimReputationChange, -3.0f);
    EXPECT_FLOAT_EQ(brawl->caughtHappinessChange, -10.0f);
    const Crime* empty = crime("CrimeEmpty");
    EXPECT_EQ(empty->text, "");
    EXPECT_FLOAT_EQ(
        empty->victimReputationChange + empty->townReputationChange + empty->caughtHappinessChange + empty->fineMult,
        0.0f);
    // An activity without a crime holds a null entry, so this lookup must cope with one.
    EXPECT_EQ(gGameData->findCrimeByEntry(nullptr), nullptr);
}

TEST_F(TownLife, AttachmentsAndTheirRandomChoices) {
    ASSERT_EQ(gGameData->attachments.size(), 3);
    Attachment* hat = gGameData->findAttachment("AttachHat");
    ASSERT_NE(hat, nullptr);
    EXPECT_EQ(hat->modelName, "Models/hat.mdl");
    EXPECT_EQ(hat->skinName, "hat.skn");
    EXPECT_EQ(hat->tagName, "tag_head");
    EXPECT_EQ(hat->itemName, "CapFelt");
    EXPECT_FLOAT_EQ(hat->scale, 1.25f);

    // Only the earlier attachment named exactly counts.
    Attachment* random = gGameData->findAttachment("AttachRandom");
    EXPECT_EQ(random->randomChoices, (std::vector<Attachment*>{hat}));
    EXPECT_FLOAT_EQ(random->scale, 0.0f);
    // Attachments draw from a stream of their own. Even a single choice costs one draw here,
    // whereas pickQuestName takes none for a single name.
    const uint32_t state = gRandomSystem->state(RandomAttachments);
    EXPECT_EQ(random->pickRandom(), hat);
    EXPECT_EQ(gRandomSystem->state(RandomAttachments), RandomSystem::stepValue(state));

    Attachment* later = gGameData->findAttachment("AttachLater");
    EXPECT_TRUE(later->randomChoices.empty());
    // Without choices an attachment returns itself and draws nothing, so the stream is still just
    // one step past the state saved above.
    EXPECT_EQ(later->pickRandom(), later);
    EXPECT_EQ(gRandomSystem->state(RandomAttachments), RandomSystem::stepValue(state));
}
