// The end of a world on the players' fixture: the win holds once both AI
// covenants are destroyed, waits for the players' confirmation (the
// town-saved chest comes first), and rewards each player with a covenant; a
// destroyed player covenant loses the world; a new world keeps the players
// and rebuilds their towns.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/data/DatabaseEntry.h"
#include "gamedata/CovenantDefinition.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "server/Diplomacy.h"
#include "server/Game.h"
#include "server/PlayerRoster.h"
#include "server/PlayersWorld.h"
#include "support/PrintCapture.h"

namespace {

// Compares the whole entry name, and passes over slots that have no entity or whose entity has no
// entry.
int32_t countChests(const char* entryName) {
    int32_t count = 0;
    for (const EntitySlot& slot : gGame->entityTable())
        if (slot.entity && slot.entity->getEntry() && slot.entity->getEntry()->name == entryName) ++count;
    return count;
}

// Counts lines, not occurrences: a line that holds the part twice adds 1.
int32_t countWith(const std::vector<std::string>& lines, const std::string& part) {
    int32_t count = 0;
    for (const std::string& line : lines)
        if (line.find(part) != std::string::npos) ++count;
    return count;
}

// Looks at the texts of this one connection, which must not be null; lines for everyone are
// checked through the server's broadcast list instead.
int32_t linesWith(ServerConnection* connection, const std::string& part) {
    return countWith(connection->texts(), part);
}

// Relies on the AI covenants holding the first indices, before the players' ones: with two of
// them, 0 and 1 are destroyed and a player's covenant at 2 is left alone. No destroyer is named.
void destroyAiCovenants() {
    for (int32_t i = 0; i < gGame->diplomacy().aiCovenantCount(); ++i)
        gGame->diplomacy().getCovenant(i)->onDestroyed(nullptr, false, false);
}

class WorldEnd : public ::testing::Test {
protected:
    // The covenant gets members in slots 0 and 1, which the new-world test looks up again. Two
    // players in one test take different columns, such as 8 and 9.
    Player* joinWithCovenant(int32_t column) {
        BitStream record;
        PlayersWorld::writeCovenantWithMembers(record, "Stonehold", {0, 1}, 40, 10, 10);
        return world_.join(record, column, 3);
    }
    ServerConnection* connectionOf(Player* hero) { return world_.server().findConnection(hero); }

    // Must stay above d_, whose initializer reads gGame: members are built in the order they are
    // declared.
    PlayersWorld world_;
    Diplomacy& d_ = gGame->diplomacy();
};

TEST_F(WorldEnd, NothingEndsWhileAnAiCovenantStands) {
    joinWithCovenant(8);
    // The player has a covenant here, so the standing AI covenants are what holds the end back.
    d_.checkWorldEnd();
    EXPECT_FALSE(d_.isAwaitingWinConfirm());
    EXPECT_FALSE(d_.isWorldEnded());
    EXPECT_EQ(countChests("ChestRewardMedium"), 0);
}

TEST_F(WorldEnd, TheFirstConfirmationOfTheOnlyPlayerWinsWithTheLargeChest) {
    Player* a = joinWithCovenant(8);
    destroyAiCovenants();
    d_.checkWorldEnd();
    EXPECT_TRUE(d_.isAwaitingWinConfirm());
    EXPECT_EQ(countChests("ChestRewardMedium"), 1);
    EXPECT_TRUE(d_.isTownSavedDone());
    EXPECT_EQ(linesWith(connectionOf(a), "RewardChestAvailable"), 1);
    // A repeated check while the win awaits confirmation must not place a second town-saved chest.
    d_.checkWorldEnd();
    EXPECT_EQ(countChests("ChestRewardMedium"), 1);
    EXPECT_FALSE(d_.isWorldEnded());

    // With a single player nobody else is left to wait for, so the win comes inside this call,
    // with no timer and no further checkWorldEnd.
    d_.confirmWin(a, "A");
    EXPECT_TRUE(d_.isWorldWon());
    EXPECT_FALSE(d_.isAwaitingWinConfirm());
    EXPECT_EQ(countChests("ChestRewardLarge"), 1);
    EXPECT_EQ(linesWith(connectionOf(a), "$$YouHaveConqueredThisWorld$$"), 1);
    // The search minds case, so this part and "WonGameText1" below are different texts.
    EXPECT_EQ(linesWith(connectionOf(a), "wonGameText \""), 1);
    EXPECT_EQ(linesWith(connectionOf(a), "WonGameText1"), 1);
    EXPECT_EQ(a->funStats().get(CharacterFunStat::GamesWon), 1);
}

TEST_F(WorldEnd, OneConfirmationStartsTheTimerAndItsEndWins) {
    Player* a = joinWithCovenant(8);
    Player* b = joinWithCovenant(9);
    destroyAiCovenants();
    d_.checkWorldEnd();
    d_.confirmWin(a, "A");
    EXPECT_FALSE(d_.isWorldWon());
    EXPECT_TRUE(d_.winConfirmTimer().running);
    EXPECT_FLOAT_EQ(d_.winConfirmTimer().remaining, 30.0f);
    // To every connection, B's too.
    const std::vector<std::string>& everyone = world_.server().broadcast;
    EXPECT_EQ(countWith(everyone, "WinConfirmTimerStarted"), 1);
    // The message carries the name handed to confirmWin and the 30 seconds of the timer.
    EXPECT_EQ(countWith(everyone, "~<A@@30@@>~"), 1);
    (void)b;
    // A second confirmation of the same player starts nothing new.
    d_.confirmWin(a, "A");
    EXPECT_EQ(countWith(everyone, "WinConfirmTimerStarted"), 1);

    // 29 of the 30 seconds leave 1, so the next check must not win yet; one more second brings the
    // timer to 0 and the check after it wins.
    d_.tickTimers(29.0f);
    d_.checkWorldEnd();
    EXPECT_FALSE(d_.isWorldWon());
    d_.tickTimers(1.0f);
    d_.checkWorldEnd();
    EXPECT_TRUE(d_.isWorldWon());
    // One large chest for each of the two players, although B never confirmed.
    EXPECT_EQ(countChests("ChestRewardLarge"), 2);
}

TEST_F(WorldEnd, APlayerWithoutACovenantGetsNothingAndTheOthersStillDo) {
    Player* a = joinWithCovenant(8);
    Player* loner = addClassedHero("WarriorMale", HallTiles::at(10, 3));
    world_.server().connect(loner);
    // The loner comes first in the reward loop.
    ASSERT_FALSE(gGame->roster().players().empty());
    // Called directly, with no confirmation and with both AI covenants still standing; the last
    // two checks show that conquering the world destroys them as well.
    d_.worldConquered(true);
    EXPECT_EQ(linesWith(connectionOf(loner), "$$YouHaveConqueredThisWorld$$"), 0);
    EXPECT_EQ(linesWith(connectionOf(a), "$$YouHaveConqueredThisWorld$$"), 1);
    EXPECT_EQ(countChests("ChestRewardLarge"), 1);
    EXPECT_TRUE(d_.getCovenant(0)->destroyed);
    EXPECT_TRUE(d_.getCovenant(1)->destroyed);
}

TEST_F(WorldEnd, TheLeadersCovenantDestroyedLosesTheWorld) {
    Player* a = joinWithCovenant(8);
    // The AI covenants still stand, so this can end only as a loss. No destroyer is passed, and
    // the loss must not count as one by monsters.
    a->covenant()->onDestroyed(nullptr, false, false);
    d_.checkWorldEnd();
    EXPECT_TRUE(d_.isWorldLost());
    EXPECT_TRUE(d_.isWorldEnded());
    EXPECT_EQ(a->funStats().get(CharacterFunStat::GamesLost), 1);
    EXPECT_EQ(a->funStats().get(CharacterFunStat::DestroyedByMonsters), 0);
}

TEST_F(WorldEnd, AnAlliedVictoryOfferedIsRejectedWithWarOrAcceptedWithTheMediumChest) {
    Player* a = joinWithCovenant(8);
    Covenant* own = a->covenant();
    // Both AI covenants are the player's allies; the first is the strongest.
    d_.setTreaty(0, own->index, CovenantTreaty::Alliance, true);
    d_.setTreaty(1, own->index, CovenantTreaty::Alliance, true);
    // Houses decide the strength here: covenant 0 gets 1000 and the rest, the player's own
    // included, get 0. The strongest is thus an ally and not the player.
    for (int32_t i = 0; i <= own->index; ++i) d_.getCovenant(i)->stats.set(CovenantStat::House, i == 0 ? 1000 : 0);
    ASSERT_EQ(d_.findStrongestCovenant(), d_.getCovenant(0));
    d_.checkWorldEnd();
    ASSERT_TRUE(d_.isAlliedVictoryOffered());
    EXPECT_FALSE(d_.isWorldEnded());

    // Rejecting turns both alliances into war and sets each relation to that covenant's
    // MaxWarRelation, held within 0 to 100: a value of 120 would give 100, and -5 would give 0.
    d_.rejectAlliedVictory(a);
    EXPECT_FALSE(d_.isAlliedVictoryOffered());
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(d_.getCovenant(i)->getTreaty(own->index), CovenantTreaty::War) << i;
        const float expected =
            std::clamp(float(d_.getCovenant(i)->getDefinitionRecord()->MaxWarRelation), 0.0f, 100.0f);
        EXPECT_FLOAT_EQ(d_.getCovenant(i)->getRelation(own->index), expected) << i;
    }
    // With no offer open, accepting must do nothing.
    d_.acceptAlliedVictory();
    EXPECT_FALSE(d_.isWorldWon());

    // The rejection left both covenants at war, so the alliances are made again before the offer
    // can return.
    d_.setTreaty(0, own->index, CovenantTreaty::Alliance, true);
    d_.setTreaty(1, own->index, CovenantTreaty::Alliance, true);
    d_.checkWorldEnd();
    ASSERT_TRUE(d_.isAlliedVictoryOffered());
    d_.acceptAlliedVictory();
    EXPECT_TRUE(d_.isWorldWon());
    // An allied victory pays one medium chest, where a confirmed win pays large ones.
    EXPECT_EQ(countChests("ChestRewardMedium"), 1);
    EXPECT_EQ(countChests("ChestRewardLarge"), 0);
}

TEST_F(WorldEnd, ANewWorldKeepsThePlayerAndRebuildsItsTown) {
    Player* a = joinWithCovenant(8);
    PlayerCovenant* own = PlayersWorld::covenantOf(a);
    ASSERT_EQ(own->countMembers(), 2);
    // The player and its covenant must come through as the same objects, so the pointers taken
    // before this call are compared with what the game holds after it.
    gGame->restartWorld(10, 1, 0, 2, 1);
    EXPECT_EQ(gGame->getEntity(a->entityNumber()), a);
    ASSERT_EQ(a->covenant(), own);
    // The new world's two AI covenants take indices 0 and 1, and the kept covenant follows them.
    EXPECT_EQ(own->index, 2);
    EXPECT_EQ(d_.getCovenant(2), own);
    EXPECT_EQ(d_.aiCovenantCount(), 2);
    EXPECT_EQ(own->getPlayer(), a);
    EXPECT_EQ(own->stats.get(CovenantStat::Money), 0);
    ASSERT_NE(own->getLifestone(), nullptr);
    // Looking the lifestone up by its own number proves that it stands in the new world's entity
    // table and is not a leftover pointer; the members are checked in the same way.
    EXPECT_EQ(gGame->getEntity(own->getLifestone()->entityNumber()), own->getLifestone());
    EXPECT_EQ(own->getLifestoneHealth(), own->getLifestoneMaxHealth());
    for (int32_t slot : {0, 1}) {
        Actor* actor = own->getMemberActor(slot, true);
        // Stops the test here on null, since the next line reads the actor.
        ASSERT_NE(actor, nullptr) << slot;
        EXPECT_EQ(gGame->getEntity(actor->entityNumber()), actor);
    }
    EXPECT_FALSE(d_.isWorldEnded());
}

}  // namespace
