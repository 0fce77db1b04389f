/*
 * Checks how quests are assigned, rolled, counted, timed, placed and named, against fixture game
 * data and a fake world grid. Most quests are rolled through buildQuest from a definition name, a
 * level and a seed; the cases then set fields by hand or edit the definition and ask the quest
 * again. Definitions are shared by the quests built from them, and some answers read them at the
 * time of the call, so an edit between two calls can change the second answer. The grid's built
 * flag decides in the same way whether a quest can be given a level.
 */
#include <gtest/gtest.h>

#include <climits>

#include "engine/core/RandomSystem.h"
#include "engine/core/WorldPosition.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterTypeDefinition.h"
#include "gamedata/QuestDefinition.h"
#include "shared/QuestTestSupport.h"

namespace {
// Googletest constructs a new object of this class for each test, so the game and the fake grid
// start fresh every time. Members are built in the order written and destroyed in reverse, so the
// environment is there before the rest and outlives it.
class Quests : public ::testing::Test {
protected:
    SystemsEnvironment env{questFixtureSetup()};
    QuestGame game;
    FakeWorldGrid grid;
    // Holds the address of grid, so it has to stay declared after it: it is then destroyed while
    // the grid still exists.
    ScopedWorldGrid scopedGrid{&grid};

    // Hands out the loaded definition itself, not a copy, so a field written through it changes
    // what quests of that definition see from then on.
    QuestDefinition& definition(const std::string& name) {
        QuestDefinition* found = gGameData->findQuestDefinitionByEntry(questEntry(name));
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }
    MonsterTypeDefinition* monster(const std::string& name) {
        MonsterTypeDefinition* found = gGameData->findMonsterType(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
};

// The coordinates are constant, so the kill checks vary nothing but the level.
WorldPosition on(int32_t level) { return WorldPosition{level, 10.0f, 10.0f, true}; }
}  // namespace

TEST_F(Quests, ResetKeepsKindIdCostSeedsAndClocks) {
    TestQuest quest(&game);
    buildQuest(quest, "TQKidnapping", 4, 99u, GameClock{2, 3, 4, 5.0f});
    quest.questId = 7;
    // A cost of 0 could not show that reset keeps the field, so the build must have given a real
    // one.
    ASSERT_GT(quest.cost, 0);
    const int32_t cost = quest.cost;
    const auto seeds = quest.npcNameSeed;
    // Failing first raises both the failed and the obsolete flag, so the checks below see reset
    // clear them.
    quest.fail(true, false);
    quest.reset();
    EXPECT_TRUE(quest.isEmpty());
    EXPECT_EQ(quest.level, -1);
    EXPECT_FALSE(quest.failed);
    EXPECT_FALSE(quest.obsolete);
    EXPECT_TRUE(quest.clearable);
    EXPECT_EQ(quest.textVariant, -1);
    EXPECT_EQ(quest.monsterType, nullptr);
    // An empty quest still remembers its kind, so isEmpty has to be asked, not questType, to learn
    // whether a definition is set.
    EXPECT_EQ(quest.questType, int32_t(QuestType::Kidnapping));
    EXPECT_EQ(quest.questId, 7);
    EXPECT_EQ(quest.cost, cost);
    EXPECT_EQ(quest.npcNameSeed, seeds);
    EXPECT_EQ(quest.startClock.days, 2);
}

TEST_F(Quests, AssignDefinitionChangesOnlyWhenSomethingDiffers) {
    TestQuest quest(&game);
    DatabaseEntry* entry = questEntry("TQRecruit");
    EXPECT_TRUE(quest.assignDefinition(GameClock{}, 3, 5u, entry, 2));
    EXPECT_EQ(quest.progress, 2);
    // Clock, level, seed and entry repeat the first call; the progress passed is 0 instead of 2,
    // and that alone does not count as a difference.
    EXPECT_FALSE(quest.assignDefinition(GameClock{}, 3, 5u, entry, 0));
    EXPECT_TRUE(quest.assignDefinition(GameClock{}, 3, 6u, entry, 0));
    // The flag forces a true answer even though the arguments repeat the previous call exactly.
    quest.needsRegeneration = true;
    EXPECT_TRUE(quest.assignDefinition(GameClock{}, 3, 6u, entry, 0));
    // An entry that is not a quest leaves the quest without definition.
    EXPECT_FALSE(quest.assignDefinition(GameClock{}, 3, 6u, questEntry("RingGold"), 0));
    // A false answer does not mean untouched: the quest had TQRecruit a moment ago and has now
    // lost it.
    EXPECT_TRUE(quest.isEmpty());
    // Level -1 is the mark of an empty quest, so even a valid entry is not taken with it.
    EXPECT_FALSE(quest.assignDefinition(GameClock{}, -1, 6u, entry, 0));
    EXPECT_EQ(quest.level, -1);
    // "ForceLevel" overrides the level given.
    definition("TQRecruit").forceLevel = 9;
    EXPECT_TRUE(quest.assignDefinition(GameClock{}, 3, 6u, entry, 0));
    EXPECT_EQ(quest.level, 9);
    definition("TQRecruit").forceLevel = 0;
}

TEST_F(Quests, RollsDoNotDependOnEarlierDrawsOfTheStream) {
    for (uint32_t seed : {1u, 4242u}) {
        TestQuest a(&game), b(&game);
        buildQuest(a, "TQRecruit", 5, seed);
        // These 17 draws move the seeded stream away from where the rolls of a left it. The second
        // quest still matches because a build seeds the stream again, so its rolls cannot depend
        // on what else drew from it.
        for (int i = 0; i < 17; ++i) gRandomSystem->randomFloat(RandomSeeded);
        buildQuest(b, "TQRecruit", 5, seed);
        EXPECT_EQ(a.recruitLevel, b.recruitLevel);
        EXPECT_GE(a.recruitLevel, 4);
        EXPECT_LE(a.recruitLevel, 7);
        EXPECT_EQ(a.goal, b.goal);
        EXPECT_EQ(a.xpReward, b.xpReward);
        EXPECT_EQ(a.moneyReward, b.moneyReward);
    }
}

// The goal range: a fixed "Count", a "MinCount" / "MaxCount" pair, else the
// monster type's spawn chance scaled, never below 2 and at most 100.
TEST_F(Quests, GoalRangeBounds) {
    // A row sets five definition fields and the monster, then names the range expected. An empty
    // monster name stands for a quest without a monster type.
    struct Case {
        int32_t count, minCount, maxCount;
        float minMult, maxMult;
        const char* monster;
        int32_t low, high;
    };
    // A Mireling gives 4 for each 1.0 of multiplier: 1.0 and 3.0 become 4 and 12, 0.1 and 0.2
    // become 0.4 and 0.8 and are raised to 2, 30.0 and 40.0 become 120 and 160 and are cut to 100.
    // A MinCount of 2 with a MaxCount of 0 is not a pair, so the multipliers decide there.
    const Case cases[] = {
        {5, 0, 0, 1.0f, 3.0f, "MonsterMireling", 5, 5},      {0, 2, 9, 1.0f, 3.0f, "MonsterMireling", 2, 9},
        {0, 2, 0, 1.0f, 3.0f, "MonsterMireling", 4, 12},     {0, 0, 0, 0.1f, 0.2f, "MonsterMireling", 2, 2},
        {0, 0, 0, 1.0f, 0.1f, "MonsterHusk", 2, 2},          {0, 0, 0, 30.0f, 40.0f, "MonsterMireling", 100, 100},
        {0, 0, 0, 1.0f, 1000.0f, "MonsterMireling", 4, 100}, {0, 0, 0, 1.0f, 3.0f, "", 2, 2},
    };
    QuestDefinition& d = definition("TQKillMonsters");
    TestQuest quest(&game);
    // Built once to attach the definition. getGoalRange reads the definition and monsterType when
    // called, so the rows below need no rebuild.
    buildQuest(quest, "TQKillMonsters", 3, 1u);
    for (const Case& c : cases) {
        d.count = c.count;
        d.minCount = c.minCount;
        d.maxCount = c.maxCount;
        d.minCountMult = c.minMult;
        d.maxCountMult = c.maxMult;
        quest.monsterType = *c.monster ? monster(c.monster) : nullptr;
        // No row expects -1, so a bound that getGoalRange left unwritten would show.
        int32_t low = -1, high = -1;
        quest.getGoalRange(low, high);
        EXPECT_EQ(low, c.low) << c.count << " " << c.minMult << " " << c.maxMult << " " << c.monster;
        EXPECT_EQ(high, c.high) << c.count << " " << c.minMult << " " << c.maxMult << " " << c.monster;
    }
}

// "Count" 5 gives exactly 5; without it the monster-scaled count of the
// item quests is never below 1.
TEST_F(Quests, ItemQuestCounts) {
    for (uint32_t seed : {1u, 2u, 3u}) {
        TestQuest five(&game), charms(&game), letters(&game);
        buildQuest(five, "TQCount5", 3, seed);
        EXPECT_EQ(five.goal, 5);
        buildQuest(charms, "TQCharms", 3, seed);
        EXPECT_EQ(charms.goal, 1);
        buildQuest(letters, "TQLetters", 3, seed);
        EXPECT_GE(letters.goal, 2);
        EXPECT_LE(letters.goal, 4);
        definition("TQLetters").count = 5;
        // The edited count leaves the name, seed and clock as they were; level 4 instead of 3
        // makes this build differ from the earlier one in its arguments as well.
        buildQuest(letters, "TQLetters", 4, seed);
        EXPECT_EQ(letters.goal, 5);
        // Without this the next seed's first letters quest would be built with a count of 5 and
        // break the upper bound of 4.
        definition("TQLetters").count = 0;
    }
}

// "DungeonCountMult" 2: doubled on a sub-level, kept elsewhere; before the
// world is built the quest waits for it.
TEST_F(Quests, DungeonCountMultFollowsTheWorld) {
    TestQuest plain(&game), deep(&game), early(&game);
    grid.built = false;
    buildQuest(early, "TQKillMonsters", 3, 8u);
    EXPECT_TRUE(early.needsRegeneration);
    // Rolled while no level could be found, so the multiplier is not in it: this is the plain
    // count for seed 8 at level 3.
    const int32_t before = early.goal;
    grid.built = true;
    buildQuest(plain, "TQKillMonsters", 2, 8u);  // monster level 2: the Fields
    EXPECT_EQ(plain.getWorldLevel(), 1);
    buildQuest(deep, "TQKillMonsters", 3, 8u);  // monster level 3: the Crypt, a sub-level
    EXPECT_EQ(deep.getWorldLevel(), 2);
    EXPECT_FALSE(deep.needsRegeneration);
    // Exact equality holds because both quests share level 3 and seed 8 and so draw the same base
    // count.
    EXPECT_EQ(deep.goal, 2 * before);
    int32_t low = 0, high = 0;
    plain.getGoalRange(low, high);
    EXPECT_GE(plain.goal, low);
    EXPECT_LE(plain.goal, high);
    // The waiting quest rolls again on the next assignment although nothing
    // else changed.
    EXPECT_TRUE(early.assignDefinition(early.startClock, 3, 8u, questEntry("TQKillMonsters"), 0));
    // After the true answer the roll is run step by step: parameters, then set-up, then targets.
    // The grid is built by now, so the goal comes out doubled like that of deep.
    early.rollParameters(false);
    early.setUp(false, nullptr, 0, 0);
    early.generateTargets();
    EXPECT_EQ(early.goal, deep.goal);
}

TEST_F(Quests, DerivedCountsAndRewardsSaturate) {
    QuestDefinition& d = definition("TQKillMonsters");
    // INT32_MAX is 2147483647, so even a count of 1 times 3.0e9 is past it. Converting such a
    // float straight to int32_t is undefined in C++, so the product has to be limited first. The
    // quest below is built at level 3, a sub-level, because the multiplier applies there.
    d.dungeonCountMult = 3.0e9f;
    d.xpMinRewardPerMonster = INT32_MAX;
    d.xpMaxRewardPerMonster = INT32_MAX;
    d.moneyRewardMinMultiplier = 1.0e12f;
    d.moneyRewardMaxMultiplier = 1.0e12f;
    d.reputationChangeSuccess = INT32_MAX;
    TestQuest quest(&game);
    buildQuest(quest, "TQKillMonsters", 3, 8u);
    EXPECT_EQ(quest.goal, INT32_MAX);
    EXPECT_EQ(quest.xpReward, INT32_MAX);
    EXPECT_EQ(quest.moneyReward, INT32_MAX);
    EXPECT_EQ(quest.getReputationReward(1), INT32_MAX);
}

TEST_F(Quests, KillCounting) {
    TestQuest kill(&game), runt(&game), clear(&game), uprising(&game), group(&game), monsterQuest(&game);
    buildQuest(kill, "TQKillMonsters", 2, 3u);
    EXPECT_FALSE(kill.countKill(monster("MonsterHusk"), on(1)));
    // This kill is on level 3 and the runt's below is on level 0: a kill quest goes by the monster
    // type, not by the place.
    EXPECT_TRUE(kill.countKill(monster("MonsterMireling"), on(3)));
    EXPECT_EQ(kill.progress, 1);
    EXPECT_TRUE(kill.hasStarted());
    kill.fail(false, false);
    // The same kill that counted a moment ago is refused once the quest has failed.
    EXPECT_FALSE(kill.countKill(monster("MonsterMireling"), on(3)));

    // A type whose "BaseMonsterType" is the target counts.
    buildQuest(runt, "TQKillMonsters", 2, 3u);
    runt.monsterType = monster("MonsterSkulker");
    EXPECT_TRUE(runt.countKill(monster("MonsterSkulkerRunt"), on(0)));

    // A level is cleared on its own level, and only of things that live.
    buildQuest(clear, "TQClearLevel", 2, 3u);
    const int32_t level = clear.getWorldLevel();
    ASSERT_NE(level, -1);
    EXPECT_FALSE(clear.countKill(monster("MonsterMireling"), on(level + 1)));
    EXPECT_FALSE(clear.countKill(monster("MonsterTotem"), on(level)));
    EXPECT_TRUE(clear.countKill(monster("MonsterMireling"), on(level)));
    EXPECT_TRUE(clear.isComplete());
    // One kill was enough to complete the quest, and a complete quest takes no more, so progress
    // does not run past the goal.
    EXPECT_FALSE(clear.countKill(monster("MonsterMireling"), on(level)));

    buildQuest(uprising, "TQUprising", 2, 3u);
    EXPECT_FALSE(uprising.countKill(monster("MonsterHusk"), on(uprising.getWorldLevel() + 1)));
    EXPECT_TRUE(uprising.countKill(monster("MonsterHusk"), on(uprising.getWorldLevel())));

    // A group counts each target once.
    buildQuest(group, "TQGroup", 2, 3u);
    ASSERT_EQ(group.targets.size(), 2u);
    // The second target is killed first to show that targets are matched by type and need not fall
    // in list order.
    const MonsterTypeDefinition* second = group.targets[1].monsterType;
    EXPECT_TRUE(group.countKill(const_cast<MonsterTypeDefinition*>(second), on(0)));
    EXPECT_FALSE(group.countKill(const_cast<MonsterTypeDefinition*>(second), on(0)));
    EXPECT_FALSE(group.isComplete());
    EXPECT_TRUE(group.countKill(group.targets[0].monsterType, on(0)));
    EXPECT_TRUE(group.isComplete());

    // Kills of the quest's own type that the kind does not count by type
    // follow the kind's rule: a war's first target, a level of that type.
    struct OwnType {
        const char* definition;
        int32_t type;
    };
    for (const OwnType& c : {OwnType{"TQGroup", QuestType::KillMonsterGroup}, OwnType{"TQGroup", QuestType::War},
                             OwnType{"TQClearLevel", QuestType::ClearLevel}}) {
        SCOPED_TRACE(c.type);
        TestQuest quest(&game);
        buildQuest(quest, c.definition, 2, 3u);
        // Changing the kind after the build keeps the level and targets but makes countKill follow
        // the other kind's rule, which is how a war is tried on the targets of TQGroup.
        quest.questType = c.type;
        if (c.type == QuestType::ClearLevel) quest.monsterType = monster("MonsterMireling");
        MonsterTypeDefinition* own = const_cast<MonsterTypeDefinition*>(quest.getTargetMonsterType(0));
        ASSERT_NE(own, nullptr);
        EXPECT_TRUE(quest.countKill(own, on(quest.getWorldLevel())));
        EXPECT_EQ(quest.progress, 1);
    }

    // A monster quest's kill counts on its first target, on its own level,
    // and leaves the progress as it was.
    buildQuest(monsterQuest, "TQMonsterQuest", 2, 3u);
    ASSERT_EQ(monsterQuest.targets.size(), 2u);
    EXPECT_GE(monsterQuest.targets[0].needed, 1);
    // Needing 0 is why the last kill of this test is refused although it happens on the home
    // level.
    EXPECT_EQ(monsterQuest.targets[1].needed, 0);
    MonsterTypeDefinition* first = monsterQuest.targets[0].monsterType;
    const int32_t home = monsterQuest.getWorldLevel();
    EXPECT_FALSE(monsterQuest.countKill(first, on(home + 1)));
    EXPECT_TRUE(monsterQuest.countKill(first, on(home)));
    EXPECT_EQ(monsterQuest.targets[0].done, 1);
    EXPECT_EQ(monsterQuest.progress, 0);
    EXPECT_FALSE(monsterQuest.countKill(monsterQuest.targets[1].monsterType, on(home)));
}

TEST_F(Quests, ProgressMergeCompletionAndCopies) {
    TestQuest a(&game), b(&game);
    buildQuest(a, "TQGroup", 2, 3u);
    buildQuest(b, "TQGroup", 2, 3u);
    a.progress = 1;
    b.targets[1].done = 1;
    // One quest has progress, the other a finished target; the merge brings in the target and
    // leaves the progress of 1 standing.
    a.mergeProgressFrom(b);
    EXPECT_EQ(a.targets[1].done, 1);
    EXPECT_EQ(a.progress, 1);
    a.markComplete();
    EXPECT_TRUE(a.isComplete());

    TestQuest copy(&game);
    a.questId = 12;
    copy.copyFrom(&a);
    EXPECT_EQ(copy.questId, 12);
    EXPECT_EQ(copy.targets.size(), 2u);
    // The type kept on a group quest is that of its first target.
    EXPECT_EQ(copy.monsterType, a.targets[0].monsterType);
    EXPECT_TRUE(copy.isComplete());
    EXPECT_EQ(copy.xpReward, a.xpReward);
    EXPECT_EQ(copy.npcNameSeed, a.npcNameSeed);
    copy.copyFrom(nullptr);
    EXPECT_EQ(copy.questId, 12);
}

TEST_F(Quests, TimeLeftDeadlineAndOverdue) {
    game.covenantDifficulty = CovenantDifficultyLevel::VeryHard;
    TestQuest quest(&game), average(&game);
    const GameClock start{1, 2, 0, 0.0f};
    buildQuest(quest, "TQKillMonsters", 3, 21u, start);
    // The first quest keeps its halved limit although the game's difficulty changes here, before
    // getTimeLeft is asked: the deadline is settled when the quest is built.
    game.covenantDifficulty = 17;  // out of range: Average
    buildQuest(average, "TQKillMonsters", 3, 21u, start);
    const float limit = average.getTimeLeft(start);
    EXPECT_GE(limit, 600.0f);
    EXPECT_LE(limit, 1200.0f);
    // Both quests use seed 21 and so draw the same base time; a limit of 1000 seconds would leave
    // 500 at VeryHard.
    EXPECT_NEAR(quest.getTimeLeft(start), limit * 0.5f, 1.0f);
    GameClock later = start;
    later.seconds += 100.0f;
    later.normalize();
    EXPECT_NEAR(average.getTimeLeft(later), limit - 100.0f, 0.01f);
    GameClock past = start;
    // A day is 86400 seconds, far beyond the longest limit of 1200, and the time left stops at 0
    // instead of going negative.
    past.days += 1;
    EXPECT_EQ(average.getTimeLeft(past), 0.0f);
    EXPECT_EQ(average.getTimeLeft(average.deadline), 0.0f);
    // Only quests that gather or Debt quests run late.
    EXPECT_FALSE(average.isOverdue(past, 60.0f));
    definition("TQKillMonsters").npcGatherSuccessChance = 0.5f;
    EXPECT_TRUE(average.isOverdue(past, 60.0f));
    // After 100 seconds at least 500 of the limit are left, so the deadline has not passed.
    EXPECT_FALSE(average.isOverdue(later, 600.0f));
}

TEST_F(Quests, LevelsEntitiesAndTurnIn) {
    TestQuest escort(&game), boss(&game), letters(&game), charms(&game), kill(&game);
    buildQuest(escort, "TQEscort", 3, 4u);
    EXPECT_EQ(escort.getWorldLevel(), 1);
    EXPECT_EQ(escort.getSecondaryLevel(), 2);
    // The secondary level counts as the quest's own just as the first one does.
    EXPECT_TRUE(escort.isOnLevel(2));
    EXPECT_FALSE(escort.isOnLevel(0));
    buildQuest(boss, "TQBoss", 3, 4u);
    EXPECT_EQ(boss.getWorldLevel(), 3);  // "AlwaysMaxLevel"
    grid.built = false;
    TestQuest nowhere(&game);
    buildQuest(nowhere, "TQEscort", 3, 4u);
    EXPECT_EQ(nowhere.getWorldLevel(), -1);
    // Here -1 stands for no level on both sides, and two missing levels must not count as a match.
    EXPECT_FALSE(nowhere.isOnLevel(-1));
    grid.built = true;

    buildQuest(letters, "TQLetters", 3, 4u);
    EXPECT_TRUE(letters.involvesEntity(questEntry("LetterSealed")));
    EXPECT_FALSE(letters.involvesEntity(questEntry("RingGold")));
    buildQuest(charms, "TQCharms", 3, 4u);
    EXPECT_TRUE(charms.involvesEntity(questEntry("MonsterMireling")));
    // Once enough charms are gathered the monster that drops out of the quest's interest is no
    // longer reported as involved.
    charms.progress = charms.goal;
    EXPECT_FALSE(charms.involvesEntity(questEntry("MonsterMireling")));

    buildQuest(kill, "TQKillMonsters", 3, 4u);
    EXPECT_TRUE(kill.canTurnIn(NpcType::Warmaster));
    EXPECT_FALSE(kill.canTurnIn(NpcType::Steward));
    EXPECT_FALSE(escort.canTurnIn(NpcType::None));
}

// Generated names come from the seeds; a poisoned NPC's name carries its
// NPC type unless that is None, OneShot or Normal.
TEST_F(Quests, NpcNames) {
    TestQuest a(&game), b(&game);
    buildQuest(a, "TQEscort", 3, 4u);
    // Apart from the gender set below, b shares just these seeds with a, copied before the
    // assignment, so equal names prove that the name is derived and that the seeds survive.
    b.npcNameSeed = a.npcNameSeed;
    b.assignDefinition(GameClock{}, 3, 4u, questEntry("TQEscort"), 0);
    b.npcMale = a.npcMale;  // reset clears the genders, not the seeds
    const std::string name = a.getQuestNpcName(0);
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(b.getQuestNpcName(0), name);
    EXPECT_EQ(a.getQuestNpcName(0), name);
    EXPECT_TRUE(a.getQuestNpcName(2).empty());
    for (int32_t index = 0; index < 3; ++index) {
        TestQuest poison(&game);
        buildQuest(poison, "TQPoison", 3, 4u);
        poison.npcIndex = index;
        // Empties the names held by the quest, so the next call has to make one for the index set
        // just above.
        poison.npcNames = {};
        const std::string text = poison.getQuestNpcName(0);
        const bool suffix = text.find("($$NpcType") != std::string::npos;
        EXPECT_EQ(suffix, TestQuest::kNpcTypes[size_t(index)] != NpcType::Normal) << text;
        if (suffix) {
            EXPECT_NE(text.find("($$NpcType" + gNpcTypeTable.nameAt(TestQuest::kNpcTypes[size_t(index)]) + "$$)"),
                      std::string::npos);
        }
    }
}

// With no town NPCs the draw gives -1: the quest names no NPC and nothing
// reads the NPC list at that index, in its names or its texts.
TEST_F(Quests, NoNpcMeansNone) {
    for (const char* name : {"TQPoison", "TQKidnapping"}) {
        SCOPED_TRACE(name);
        TestQuest quest(&game);
        // Set before the build, because the NPC is drawn during it.
        quest.npcCount = 0;
        buildQuest(quest, name, 3, 4u);
        EXPECT_EQ(quest.npcIndex, -1);
        std::string npc = "kept";
        quest.getNpcName(npc, quest.npcIndex);
        EXPECT_EQ(npc, "");
        EXPECT_EQ(quest.getNpcType(quest.npcIndex), NpcType::None);
        // The returned name does not matter; the call is made so that a read of the NPC list would
        // show up in npcReads.
        quest.getQuestNpcName(0);
        std::string text;
        quest.buildTitle(text, true, -1, true, false);
        quest.buildProgressText(text, true);
        EXPECT_TRUE(quest.npcReads.empty());
        // With the NPCs back, the same index still names none.
        quest.npcCount = 3;
        // Index -1 is refused for itself and not because the list is empty: three NPCs exist now
        // and still none is read.
        EXPECT_EQ(quest.getNpcType(-1), NpcType::None);
        EXPECT_TRUE(quest.npcReads.empty());
    }
}
