/*
 * Checks the titles, progress lines, failure lines, questions and descriptions that quests
 * produce. A test builds a quest from a named definition, often changes its fields directly, then
 * builds the text again and compares it. Expected texts hold unexpanded $$ keys and makeLocToken
 * tokens, so the checks do not depend on the wording of a language. Rolled values such as goal,
 * cost and NPC names are read back from the quest to form the expected text.
 */
#include <gtest/gtest.h>

#include "engine/data/LocalizationSystem.h"
#include "engine/data/LocalizationTokens.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterTypeDefinition.h"
#include "gamedata/QuestDefinition.h"
#include "shared/MoneyTexts.h"
#include "shared/QuestTestSupport.h"

namespace {
class QuestTexts : public ::testing::Test {
protected:
    // Declared first, so the systems exist before the other members and outlive them.
    SystemsEnvironment env{questFixtureSetup()};
    QuestGame game;
    FakeWorldGrid grid;
    // Has to follow grid: members are destroyed in reverse order, so gWorldGrid is restored before
    // the grid it points to goes away.
    ScopedWorldGrid scopedGrid{&grid};

    // The default playerLevel of -1 is no grid level's index, so titles carry the player-in-level
    // mark just when a test passes a level.
    std::string title(TestQuest& quest, bool simple, int32_t playerLevel = -1, bool showLevel = false) {
        std::string out;
        quest.buildTitle(out, simple, playerLevel, true, showLevel);
        return out;
    }
    // Passes the quest's own startClock, so the text does not depend on a running clock.
    std::string description(TestQuest& quest) {
        std::string out;
        quest.buildDescription(out, 3, quest.startClock);
        return out;
    }
    std::string progress(TestQuest& quest, bool full) {
        std::string out;
        quest.buildProgressText(out, full);
        return out;
    }
    // The name has to belong to a loaded definition. The reference leads into the shared game
    // data, so a change made through it shows in quests already built from that definition.
    QuestDefinition& definition(const std::string& name) {
        return *gGameData->findQuestDefinitionByEntry(questEntry(name));
    }
};

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
}  // namespace

TEST_F(QuestTexts, TitlesOfEmptyItemAndLevelQuests) {
    TestQuest empty(&game), charms(&game), clear(&game), crypt(&game);
    EXPECT_EQ(title(empty, true), "$$QuestSlotEmpty$$");
    // Starts non-empty so that the check also proves buildTitle clears what was there.
    std::string none = "x";
    empty.buildTitle(none, false, -1, false, false);
    EXPECT_EQ(none, "");

    // Goal 1 takes no plural ending; goal 3 does.
    buildQuest(charms, "TQCharms", 3, 2u);
    // The expected text below has the count 1 and an empty ending written out, so it holds just
    // for this goal.
    ASSERT_EQ(charms.goal, 1);
    EXPECT_EQ(title(charms, true), makeLocToken("TQTitle", "%d %s %s%s", 1, "Mireling", "$$MirelingCharm$$", ""));
    charms.goal = 3;
    EXPECT_EQ(title(charms, true), makeLocToken("TQTitle", "%d %s %s%s", 3, "Mireling", "$$MirelingCharm$$", "s"));

    // The level's name; the player's level marks the title; showLevel adds
    // the level number.
    buildQuest(clear, "TQClearLevel", 2, 2u);
    // Quest level 2 leads to grid level 1, $$Fields$$, whose monster level is 2. The number shown
    // by showLevel below is this 1, not the 2 the quest was built with.
    ASSERT_EQ(clear.getWorldLevel(), 1);
    EXPECT_EQ(title(clear, true), makeLocToken("TQTitle", "%d %s", 1, "$$Fields$$"));
    // Fixes the order of the parts: player mark, title, optional mark, level number.
    EXPECT_EQ(title(clear, false, 1, true),
              "$$QuestTitlePlayerInQuestLevel$$" + makeLocToken("TQTitle", "%d %s", 1, "$$Fields$$") +
                  " ($$QuestOptionalShort$$)" + makeLocToken("QuestLevelInTitle", "%d", 1));
    // Player level 2 differs from the quest's world level 1, so the mark is left out.
    EXPECT_FALSE(contains(title(clear, false, 2), "QuestTitlePlayerInQuestLevel"));
    // A complete optional quest shows that it is complete, not optional.
    clear.markComplete();
    EXPECT_EQ(title(clear, false), makeLocToken("TQTitle", "%d %s", 1, "$$Fields$$") + " $$QuestCompleted$$");
    // New quests, because the one above is already complete. The first argument of fail decides
    // the mark: true gives obsolete, false gives failed.
    TestQuest obsolete(&game), failed(&game);
    buildQuest(obsolete, "TQClearLevel", 2, 2u);
    obsolete.fail(true, false);
    EXPECT_TRUE(contains(title(obsolete, false), " $$QuestObsolete$$"));
    EXPECT_FALSE(contains(title(obsolete, false), "Optional"));
    buildQuest(failed, "TQClearLevel", 2, 2u);
    failed.fail(false, false);
    EXPECT_TRUE(contains(title(failed, false), " $$QuestFailed$$"));

    // Without a monster type, a quest that needs one shows as an empty slot.
    buildQuest(crypt, "TQCharms", 3, 2u);
    // The same definition gave a proper title above, so the missing type alone empties this one.
    crypt.monsterType = nullptr;
    EXPECT_EQ(title(crypt, false), "$$QuestSlotEmpty$$");
    EXPECT_EQ(description(crypt), "");
}

TEST_F(QuestTexts, TitlesByKind) {
    TestQuest recruit(&game), kidnapping(&game), group(&game), poison(&game), delivery(&game), boss(&game);
    buildQuest(recruit, "TQRecruit", 3, 2u);
    EXPECT_EQ(title(recruit, true), "$$QuestTitleRecruitSimple$$");
    // The goal is rolled, so the plural ending is worked out from it instead of being written into
    // the expected text.
    EXPECT_EQ(title(recruit, false), "$$TQTitle$$" + makeLocToken("TQTitle", "%d %s", recruit.goal,
                                                                  ("Mireling" + pluralEnding(recruit.goal)).c_str()));

    // A failed kidnapping keeps the key's own spelling.
    buildQuest(kidnapping, "TQKidnapping", 3, 2u);
    // Names go into makeLocToken as C strings because it fills a printf-style format.
    EXPECT_EQ(title(kidnapping, true), makeLocToken("TQTitle", "%s", kidnapping.getQuestNpcName(0).c_str()));
    kidnapping.fail(false, false);
    EXPECT_EQ(title(kidnapping, true), "$$QuestTitleKindappingFailed$$");
    EXPECT_TRUE(contains(description(kidnapping), "$$QuestTextKidnappingFailed$$"));

    buildQuest(group, "TQGroup", 3, 2u);
    // Just the quest's own monster type is named, although the group has a second target of
    // another type.
    EXPECT_EQ(title(group, true), makeLocToken("TQTitle", "%s", "Mireling"));

    // The simple title of a poisoning names the NPC itself, the full one the
    // quest's NPC with its type.
    buildQuest(poison, "TQPoison", 3, 2u);
    std::string npc;
    poison.getNpcName(npc, poison.npcIndex);
    EXPECT_EQ(title(poison, true), makeLocToken("TQTitle", "%s", npc.c_str()));

    buildQuest(delivery, "TQDelivery", 3, 2u);
    // A delivery is titled with the quest's NPC 1, where the kidnapping above uses NPC 0.
    EXPECT_EQ(title(delivery, true), makeLocToken("TQTitle", "%s", delivery.getQuestNpcName(1).c_str()));

    buildQuest(boss, "TQBoss", 3, 2u);
    // The colour is taken from the game data, so a changed colour table does not break this check.
    const std::string red = gGameData->monsterColorCode[MonsterRarity::Boss];
    EXPECT_EQ(title(boss, true), makeLocToken("TQTitle", "%s", (red + "Kiln Warden^c145").c_str()));
}

TEST_F(QuestTexts, ProgressFailureQuestionAndAnswers) {
    TestQuest kill(&game), charms(&game), kidnapping(&game), group(&game);
    buildQuest(kill, "TQKillMonsters", 3, 2u);
    // Nothing has been killed yet, so what is left equals the whole goal.
    const int32_t left = kill.goal;
    EXPECT_EQ(progress(kill, false), makeLocToken("QuestProgressKillMonsterPartial", "%d", left));
    EXPECT_EQ(progress(kill, true), makeLocToken("QuestProgressKillMonsterFull", "%d %s", left, "Mirelings"));
    // A failed quest's short progress is its failure line; the long form stays.
    kill.fail(false, false);
    // Set by hand after fail, so that the reason shown in the text is known.
    kill.failReason = QuestFailReason::NpcGaveUp;
    std::string failure;
    kill.buildFailureText(failure);
    EXPECT_EQ(failure, "$$QuestProgressFailed$$ ^c001($$QuestFailNpcGaveUp$$)^c145\n");
    EXPECT_EQ(progress(kill, false), failure);
    EXPECT_EQ(progress(kill, true), makeLocToken("QuestProgressKillMonsterFull", "%d %s", left, "Mirelings"));
    // Obsolete wins over failed: the quest is still failed here, but the obsolete line replaces
    // the failure line and has no line break at its end.
    kill.obsolete = true;
    EXPECT_EQ(progress(kill, false), "$$QuestProgressObsolete$$");
    // Reason 0 adds no brackets, a known reason puts its key in them, and an unknown one such as
    // 42 leaves them empty.
    const struct {
        int32_t reason;
        const char* text;
    } reasons[] = {{0, "$$QuestProgressFailed$$\n"},
                   {1, "$$QuestProgressFailed$$ ^c001($$QuestFailGiverKilled$$)^c145\n"},
                   {8, "$$QuestProgressFailed$$ ^c001($$QuestFailNpcRenegade$$)^c145\n"},
                   {42, "$$QuestProgressFailed$$ ^c001()^c145\n"}};
    for (const auto& r : reasons) {
        kill.failReason = r.reason;
        // The same string is reused, so each pass also checks that the previous line is replaced
        // and not extended.
        kill.buildFailureText(failure);
        EXPECT_EQ(failure, r.text);
    }

    buildQuest(charms, "TQCharms", 3, 2u);
    EXPECT_EQ(progress(charms, true),
              makeLocToken("QuestProgressMonsterItemFull", "%d %s %s%s", 1, "Mireling", "$$MirelingCharm$$", ""));
    buildQuest(group, "TQGroup", 3, 2u);
    // The 2 matches the two targets that setUp creates, neither of them done, and "s" is the
    // plural ending for it.
    EXPECT_EQ(progress(group, false), makeLocToken("QuestProgressMonsterGroupPartial", "%d %s", 2, "s"));

    buildQuest(kidnapping, "TQKidnapping", 3, 2u);
    // This kind has no progress line, even in the long form.
    EXPECT_EQ(progress(kidnapping, true), "");
    const std::string name = kidnapping.getQuestNpcName(0);
    // The cost is rolled, so the expected amount goes through the same money formatter as the
    // quest's text.
    const std::string money = formatMoneyLong(kidnapping.cost);
    std::string text;
    kidnapping.buildQuestionText(text);
    EXPECT_EQ(text, makeLocToken("TQQuestion", "%s %s", name.c_str(), money.c_str()));
    kidnapping.getAnswerOption(0, text);
    EXPECT_EQ(text, makeLocToken("TQAnswerPay", "%s %s", name.c_str(), money.c_str()));
    // Indices outside the answers give an empty text. On the first pass the string still holds the
    // pay answer, so clearing is checked as well.
    for (int32_t past : {2, 3, -1}) {
        kidnapping.getAnswerOption(past, text);
        EXPECT_EQ(text, "");
    }
    kill.buildQuestionText(text);
    EXPECT_EQ(text, "");
}

// What is left is goal - progress taken wide: extreme counts from data or a
// damaged quest give the nearest number instead of overflowing.
TEST_F(QuestTexts, ProgressOfExtremeCountsHoldsTheNearestNumber) {
    // INT32_MIN - 1 and INT32_MAX + 1 each miss the range by one. -5 - INT32_MAX is -2147483652,
    // four below INT32_MIN, and is held there. The last row, 7 - 3 = 4, shows that ordinary counts
    // pass unchanged.
    struct Case {
        int32_t goal, progress, left;
    } cases[] = {
        {INT32_MIN, 1, INT32_MIN},
        {INT32_MAX, -1, INT32_MAX},
        {-5, INT32_MAX, INT32_MIN},
        {INT32_MAX, INT32_MIN, INT32_MAX},
        {7, 3, 4},
    };
    for (const Case& c : cases) {
        // Adds the two counts to a failure message, as the same check runs for each row.
        SCOPED_TRACE(testing::Message() << c.goal << " - " << c.progress);
        TestQuest kill(&game);
        buildQuest(kill, "TQKillMonsters", 3, 2u);
        // Set after buildQuest, which gives the quest its own goal.
        kill.goal = c.goal;
        kill.progress = c.progress;
        EXPECT_EQ(progress(kill, false), makeLocToken("QuestProgressKillMonsterPartial", "%d", c.left));
    }
}

TEST_F(QuestTexts, AnnounceKeyFallsBackTwice) {
    TestQuest quest(&game), recruit(&game), kill(&game), escort(&game);
    buildQuest(quest, "TQKillMonsters", 3, 2u);
    buildQuest(recruit, "TQRecruit", 3, 2u);
    buildQuest(kill, "TQKillMonsters", 3, 2u);
    buildQuest(escort, "TQEscort", 3, 2u);
    // With no previous quest the plain key is used. The next checks go from the most specific key
    // to the least: one naming the previous quest's definition, one naming its type, and the plain
    // key again when neither applies.
    EXPECT_EQ(quest.getAnnounceKey(nullptr), "TQAnnounce");
    EXPECT_EQ(quest.getAnnounceKey(&recruit), "TQAnnounceFromTQRecruit");
    EXPECT_EQ(quest.getAnnounceKey(&kill), "TQAnnounceFromKillMonsters");
    EXPECT_EQ(quest.getAnnounceKey(&escort), "TQAnnounce");
    // Type names are part of those keys. Count is not a quest type and gives an empty name.
    EXPECT_EQ(QuestBase::questTypeName(QuestType::Infestation), "Infestation");
    EXPECT_EQ(QuestBase::questTypeName(QuestType::Count), "");
}

TEST_F(QuestTexts, DescriptionParts) {
    // A unique target's kill line: the colour, the name, then its base name.
    TestQuest group(&game);
    buildQuest(group, "TQGroup", 3, 2u);
    const std::string gold = gGameData->monsterColorCode[MonsterRarity::Unique];
    // otherMonsterType prefers a Unique or Legend type and setUp copies its rarity, which is why
    // the second target is Old Marrow in the Unique colour.
    EXPECT_EQ(group.describeKillTarget(group.targets[1]), "$$Kill$$ " + gold + "Old Marrow^c145 (Drowned Husk)\n");
    // Counts are set by hand to reach each state: 1 of 3 shows the kills so far, while 3 of 3
    // shows the completed mark in their place.
    group.targets[0].needed = 3;
    group.targets[0].done = 1;
    EXPECT_EQ(group.describeKillTarget(group.targets[0]), "$$Kill$$ 3 Mirelings(1 $$killed$$)\n");
    group.targets[0].done = 3;
    EXPECT_EQ(group.describeKillTarget(group.targets[0]), "$$Kill$$ 3 Mirelings$$QuestTextPartCompleted$$\n");
    // The two calls use opposite flags: one gives the coloured name with its article and base
    // name, the other a bare plural.
    EXPECT_EQ(group.describeMonsterAddition(1, true, true, false, 1),
              gold + "Old Marrow^c145" + makeLocToken("MonsterTypeAddition", "%s %s", "a", "Drowned Husk"));
    EXPECT_EQ(group.describeMonsterAddition(5, false, false, true, 2), "Mirelings");

    // A level under another names both.
    EXPECT_EQ(group.describeLevelCondition(false, false),
              "^c002" + makeLocToken("LevelUnderLevel", "%s %s", "$$Crypt$$", "$$Fields$$") + "^c145");
    // With the first flag set the upper level is left out. $$Crypt$$ is grid level 2, and its root
    // is level 1, $$Fields$$.
    EXPECT_EQ(group.describeLevelCondition(true, false), "^c002$$Crypt$$^c145");

    // The reward item in the colour of its rarity.
    TestQuest delivery(&game);
    buildQuest(delivery, "TQDelivery", 3, 2u);
    EXPECT_EQ(delivery.describeRewardItem(), gGameData->itemColorCode[ItemRarity::Unique] + "$$RingGold$$^c145");
    // A quest without a reward item gives an empty text, not a colour code around nothing.
    delivery.rewardItem = nullptr;
    EXPECT_EQ(delivery.describeRewardItem(), "");
    EXPECT_EQ(delivery.getTargetName(2), "");
    TestQuest letters(&game);
    buildQuest(letters, "TQLetters", 3, 2u);
    // Singular and plural are separate keys here; no "s" is appended as with monster names.
    EXPECT_EQ(letters.getTargetName(1), "$$LetterSealed$$");
    EXPECT_EQ(letters.getTargetName(2), "$$LettersSealed$$");
}

TEST_F(QuestTexts, DescriptionLines) {
    // Location labels by kind.
    const struct {
        const char* quest;
        const char* label;
    } labels[] = {{"TQKillMonsters", "$$PossibleLocation$$: "},
                  {"TQClearLevel", "$$Location$$: "},
                  {"TQBoss", "$$Location$$: "},
                  {"TQEscort", "$$KnownLocation$$: "}};
    for (const auto& l : labels) {
        TestQuest quest(&game);
        buildQuest(quest, l.quest, 3, 2u);
        // The quest's name is added to the message, since each row runs through this one check.
        EXPECT_TRUE(contains(description(quest), l.label)) << l.quest;
    }

    // A Boss definition's kill line has no count; with no rewards there is
    // no reward line, and money alone gives the money text after the label.
    QuestDefinition& traps = definition("TQTraps");
    TestQuest trap(&game);
    buildQuest(trap, "TQTraps", 3, 2u);
    // The kill line below expects the plural "Mirelings", which needs a goal of at least 2.
    ASSERT_GE(trap.goal, 2);
    // Put in by hand so that the monster named in the expected line is known.
    trap.monsterType = gGameData->findMonsterType("MonsterMireling");
    std::string text = description(trap);
    EXPECT_TRUE(contains(text, "$$Kill$$ " + std::to_string(trap.goal) + " Mirelings.")) << text;
    EXPECT_FALSE(contains(text, "$$Reward$$"));
    EXPECT_TRUE(contains(text, "$$QuestLevel$$: 3\n"));
    trap.moneyReward = 150;
    EXPECT_TRUE(contains(description(trap), "$$Reward$$: " + formatMoneyLong(150) + "\n"));
    // Changes the shared definition, not the quest, so it comes after the checks that need the
    // count; a TQTraps quest built later in this test would be a boss quest too.
    traps.boss = true;
    text = description(trap);
    EXPECT_TRUE(contains(text, "$$Kill$$ " + gGameData->monsterColorCode[MonsterRarity::Boss] + "Mireling")) << text;

    // Progress: none before the start, the short line once started, then
    // the completed line.
    TestQuest kill(&game);
    buildQuest(kill, "TQKillMonsters", 3, 2u);
    EXPECT_FALSE(contains(description(kill), "QuestProgressKillMonsterPartial"));
    // One step both starts the quest and lowers what is left, hence goal - 1 below.
    kill.addProgress();
    EXPECT_TRUE(contains(description(kill), makeLocToken("QuestProgressKillMonsterPartial", "%d", kill.goal - 1)));
    // Completes the quest whatever its count. The description then drops the time left and tells
    // the player whom to talk to.
    kill.markComplete();
    text = description(kill);
    EXPECT_TRUE(contains(text, "$$ProgressCompleted$$\n"));
    EXPECT_FALSE(contains(text, "$$TimeLeft$$"));
    EXPECT_TRUE(contains(text, makeLocToken("TalkToNpcType", "%s", "$$NpcTypeWarmaster$$")));
    EXPECT_TRUE(contains(text, "$$RandomWeaponReward$$"));

    // The recruit's paragraph, then the kill line of its goal.
    TestQuest recruit(&game);
    buildQuest(recruit, "TQRecruit", 3, 2u);
    // Built from the rolled name and level, with rankEnding giving the ending that fits the level.
    const std::string paragraph =
        makeLocToken("TQText", "%s %d%s %s", recruit.getQuestNpcName(0).c_str(), recruit.recruitLevel,
                     rankEnding(recruit.recruitLevel).c_str(), "$$ClassRanger$$");
    // Joined into one string, so the check also proves that the kill line follows the paragraph
    // directly. "Mireling" without an ending matches singular and plural, as the goal is rolled.
    EXPECT_TRUE(contains(description(recruit), paragraph + "$$Kill$$ " + std::to_string(recruit.goal) + " Mireling"));
    EXPECT_TRUE(contains(description(recruit), "$$FailConditionsRecruit$$"));

    // Tutorial lines, each marked once its target is done.
    TestQuest vendors(&game);
    buildQuest(vendors, "TQVendors", 3, 2u);
    // Stops the test if the list is shorter, because targets[1] is written next.
    ASSERT_EQ(vendors.targets.size(), 5u);
    vendors.targets[1].done = 1;
    text = description(vendors);
    // The line break directly after the token shows that this line has no completed mark; just the
    // VendorWeapon line, whose target was set to done, carries one.
    EXPECT_TRUE(contains(text, makeLocToken("QuestTextTutorialTalkTo", "$$NpcType%s$$", "VendorBasic") + "\n"));
    EXPECT_TRUE(contains(text, makeLocToken("QuestTextTutorialTalkTo", "$$NpcType%s$$", "VendorWeapon") +
                                   " $$QuestTextPartCompleted$$\n"));
}
