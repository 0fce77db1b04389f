// Status effects on creatures, on the effects fixture base: the stacking
// rules, ticking and pruning, absorb pools, combining, the giver's power,
// inflation and dispels, and the saved record.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/RandomSystem.h"
#include "engine/core/Vector.h"
#include "engine/data/Database.h"
#include "engine/data/Event.h"
#include "engine/data/EventSystem.h"
#include "engine/data/Listener.h"
#include "engine/net/BitStream.h"
#include "engine/resources/ModelResource.h"
#include "engine/resources/ResourceSystem.h"
#include "gamedata/GameData.h"
#include "gamedata/NameTables.h"
#include "server/Covenant.h"
#include "server/Diplomacy.h"
#include "server/Game.h"
#include "server/LevelRecord.h"
#include "server/Player.h"
#include "server/Sentient.h"
#include "server/ServerSystem.h"
#include "server/TestCovenant.h"
#include "server/creatures/CombatSystem.h"
#include "server/creatures/StatusEffect.h"
#include "server/objects/Item.h"
#include "support/TestSupport.h"

namespace {

// A hero with health to spare.
class Sturdy : public Player {
public:
    // The tests compare exact health differences and set health to 500, so the maximum must leave
    // room on both sides: no hit here may kill the holder, and no healing may be cut off at the
    // top.
    int32_t getBaseMaxHealth() const override { return 1000; }
};

// Base of the tests in this file, also used directly under the names PartyTest, EventTest and
// EffectRulesTest. It brings up the systems on the effects fixture, installs a server host in the
// global pointer and hands out heroes through make(). GoogleTest builds a new fixture object for
// each test, so effects and entities don't carry over.
class StatusEffectTest : public ::testing::Test {
protected:
    // Static because it runs in the initializer of env_, before the fixture object is complete.
    static SystemsSetup setup() {
        SystemsSetup s =
            databaseSetup(fixturePath("server/effects"), {"listeners", "events", "resources", "gameData", "game"});
        s.steps = {"resources", "listeners"};
        return s;
    }
    StatusEffectTest() : env_(setup()) { gServerSystem = &server_; }
    // The order matters: the entities go while the host is still installed, then the global
    // pointer is reset before server_ and env_ are destroyed, which happens after this body.
    ~StatusEffectTest() override {
        if (gGame) gGame->clear();
        gServerSystem = nullptr;
    }

    // Position, radius and stats are set before the hero joins the game. The game holds it from
    // then on, and tests drop it through clear() or deleteEntity(). Heroes made here share level 0
    // and y = 100, so the difference in x is their distance: make(100) and make(150) stand 50
    // apart.
    Player* make(float x) {
        auto* sentient = new Sturdy();
        sentient->stats().set(CharacterStat::Level, 1);
        sentient->storePosition(WorldPosition{0, x, 100.0f, true});
        sentient->setRadius(16.0f);
        sentient->recalculateStats(true);
        gGame->addEntity(sentient, 0, false);
        return sentient;
    }

    // Effects flagged for removal stay in the list until the next tick prunes them, so they are
    // left out of the count. The name must match in case here, while findStatusEffectByName also
    // finds "effectonlyone".
    static int32_t countNamed(const Sentient* s, const char* name) {
        int32_t n = 0;
        for (const StatusEffect* e : s->statusEffects())
            if (!e->removeFlag() && e->getEntry() && e->getEntry()->name == name) ++n;
        return n;
    }

    // Declared before server_, so the systems are up before the host is built and outlive it on
    // the way down.
    SystemsEnvironment env_;
    ServerSystem server_;
};

// Each case adds the first effect once and the second as often as copies says. EffectNormal gives
// 1 + 2 = 3 entries that live side by side; EffectCurse is added 1 + 3 = 4 times but stays at 3.
TEST_F(StatusEffectTest, StackingRulesDecideWhetherANewEffectJoins) {
    struct Case {
        const char* first;
        const char* second;
        int copies;          // how often the second is added
        bool sameInflicter;  // second from the first's inflicter
        size_t effectsAfterTick;
    };
    const Case cases[] = {
        {"EffectNormal", "EffectNormal", 2, true, 3},
        {"EffectOnlyOne", "EffectOnlyOne", 1, true, 1},  // the first is flagged and pruned
        {"EffectCancel", "EffectCancel", 1, true, 0},    // both go
        {"EffectCurse", "EffectCurse", 3, true, 3},      // the fourth copy is refused
        {"EffectPerInflicter", "EffectPerInflicter", 1, false, 2},
        {"EffectPerInflicter", "EffectPerInflicter", 1, true, 1},
        {"EffectKeepOld", "EffectKeepOld", 2, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " then " + c.second);
        Player* holder = make(100.0f);
        Player* giver = make(200.0f);
        Player* other = make(300.0f);
        holder->addStatusEffectByName(c.first, giver, 1.0f);
        for (int i = 0; i < c.copies; ++i)
            holder->addStatusEffectByName(c.second, c.sameInflicter ? giver : other, 1.0f);
        // The size below counts flagged entries too. This short tick prunes them first, without
        // which a replaced effect would still be counted.
        holder->tickStatusEffects(0.1f);
        EXPECT_EQ(holder->statusEffects().size(), c.effectsAfterTick);
        // Deletes the three heroes, so the pointers above are dead from here and the next case
        // starts with an empty game.
        gGame->clear();
    }
}

TEST_F(StatusEffectTest, EffectsChangeStatsAndLeaveWithOneRecalculation) {
    Player* holder = make(100.0f);
    const int32_t strength = holder->stats().get(CharacterStat::Strength);
    holder->addStatusEffectByName("EffectOnlyOne", nullptr, 1.0f);
    // Adding recalculates the stats at once; no tick is needed before the +5 shows.
    EXPECT_EQ(holder->stats().get(CharacterStat::Strength), strength + 5);
    EXPECT_NE(holder->findStatusEffectByName("effectonlyone"), nullptr);
    holder->tickStatusEffects(10.5f);  // its lifetime runs out
    EXPECT_TRUE(holder->statusEffects().empty());
    EXPECT_EQ(holder->stats().get(CharacterStat::Strength), strength);
    EXPECT_FALSE(acceptsStatusEffectByName(holder, "NoSuchEffect", nullptr));
    EXPECT_TRUE(acceptsStatusEffectByName(holder, "EffectOnlyOne", nullptr));
    holder->addStatusEffectByName("EffectOnlyOne", nullptr, 1.0f);
    // The answer concerns an active copy and does not predict what an add does: in the stacking
    // test a second EffectOnlyOne is taken and pushes out the first.
    EXPECT_FALSE(acceptsStatusEffectByName(holder, "EffectOnlyOne", nullptr));  // one is active
    holder->removeAllStatusEffects();
    // Lets entries that were merely flagged leave the list, so that the empty check below speaks
    // for the two unknown names alone.
    holder->tickStatusEffects(0.1f);
    // Unknown and empty names add nothing.
    holder->addStatusEffectByName("NoSuchEffect", nullptr, 1.0f);
    holder->addStatusEffectByName("", nullptr, 1.0f);
    EXPECT_TRUE(holder->statusEffects().empty());
}

// adjustIncomingDamage returns what gets past the pool. The shield holds 50: the first hit of 30
// is swallowed whole and leaves 20, the second loses those 20 and lets 30 - 20 = 10 through.
TEST_F(StatusEffectTest, AnAbsorbPoolTakesDamageUntilItRunsOut) {
    Player* holder = make(100.0f);
    holder->addStatusEffectByName("EffectShield", nullptr, 1.0f);
    ASSERT_EQ(holder->statusEffects().size(), 1u);
    EXPECT_EQ(holder->adjustIncomingDamage(nullptr, 30, DamageType::Physical), 0);
    EXPECT_EQ(holder->statusEffects()[0]->StatusEffectBase::absorbDamage, 20);
    EXPECT_EQ(holder->adjustIncomingDamage(nullptr, 30, DamageType::Physical), 10);
    // A drained pool marks the effect as ended, but the entry stays in the list until the tick
    // below takes it out.
    EXPECT_TRUE(holder->statusEffects()[0]->ended);
    holder->tickStatusEffects(0.1f);
    EXPECT_TRUE(holder->statusEffects().empty());
}

TEST_F(StatusEffectTest, CombiningSpreadsTheFreshDamageOverTheTicksLeft) {
    Player* holder = make(100.0f);
    holder->addStatusEffectByName("EffectPoison", nullptr, 1.0f);
    ASSERT_EQ(holder->statusEffects().size(), 1u);
    holder->tickStatusEffects(3.0f);  // two ticks left of five
    holder->addStatusEffectByName("EffectPoison", nullptr, 1.0f);
    ASSERT_EQ(holder->statusEffects().size(), 1u);
    // Fetched after the second add, so the test does not depend on which of the two objects
    // survives the merge.
    const StatusEffect* merged = holder->statusEffects()[0];
    EXPECT_FLOAT_EQ(merged->healthChange, -14.0f);
    EXPECT_EQ(merged->count, 1);
    // The renewed effect runs its full time again: 3 of its 5 seconds had passed, and the merge
    // brings the 2 left back to 5.
    EXPECT_NEAR(merged->getTimeLeft(), 5.0f, 1e-4f);

    // Without a tick time there is nothing to spread over: the old one stays.
    holder->addStatusEffectByName("EffectNoTicks", nullptr, 1.0f);
    holder->addStatusEffectByName("EffectNoTicks", nullptr, 1.0f);
    const StatusEffect* still = holder->findStatusEffectByName("EffectNoTicks");
    ASSERT_NE(still, nullptr);
    EXPECT_FLOAT_EQ(still->healthChange, -10.0f);
}

TEST_F(StatusEffectTest, TheGiversGeneralPowerScalesTheEffect) {
    Player* holder = make(100.0f);
    Player* giver = make(200.0f);
    // The giver has to be empowered before the curse is handed over. The scaled value is stored in
    // the holder's own effect at the add, so the -15 is there without a tick, and the holder's
    // strength falls by just that amount.
    giver->addStatusEffectByName("EffectEmpower", giver, 1.0f);
    const int32_t strength = holder->stats().get(CharacterStat::Strength);
    holder->addStatusEffectByName("EffectCurse", giver, 1.0f);
    ASSERT_EQ(holder->statusEffects().size(), 1u);
    EXPECT_EQ(holder->statusEffects()[0]->statChanges.get(CharacterStat::Strength), -15);
    EXPECT_EQ(holder->stats().get(CharacterStat::Strength), strength - 15);
}

TEST_F(StatusEffectTest, HealthTicksFollowInflationAndDispels) {
    struct Case {
        const char* effect;
        int32_t weaken;  // dispel power before the tick
        int32_t damage;
    };
    // The three burns differ in inflation: the plain one deals 10, the hot one 15 and the cool one
    // 5. Dispel power cuts into the tick: 4 leaves 6 of the strong poison's damage, and 10 leaves
    // 0.
    const Case cases[] = {
        {"EffectBurn", 0, 10},        {"EffectBurnHot", 0, 15},      {"EffectBurnCool", 0, 5},
        {"EffectStrongPoison", 4, 6}, {"EffectStrongPoison", 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effect);
        Player* holder = make(100.0f);
        holder->addStatusEffectByName(c.effect, nullptr, 1.0f);
        if (c.weaken) holder->weakenStatusEffectByName(c.effect, c.weaken);
        const int32_t before = holder->health();
        // Goes through the hero's ordinary update instead of ticking the effects directly, so the
        // path from update to effect to lost health is covered. One second brings one health tick.
        holder->update(1.0f);
        EXPECT_EQ(before - holder->health(), c.damage);
        gGame->clear();
    }
}

TEST_F(StatusEffectTest, SavedEffectsComeBackAndABadRecordFailsClosed) {
    Player* holder = make(100.0f);
    // The 2.0 given here is what returns as a count of 2 on the copy, so the record must carry the
    // count and not just the name.
    holder->addStatusEffectByName("EffectBlessing", nullptr, 2.0f);
    holder->addStatusEffectByName("EffectNormal", nullptr, 1.0f);  // not saved
    BitStream stream;
    holder->writeSavedStatusEffects(stream);
    Player* copy = make(200.0f);
    // Writing leaves the stream at its end; reading has to start from the first bit again.
    stream.rewind();
    ASSERT_TRUE(copy->readSavedStatusEffects(stream));
    ASSERT_EQ(copy->statusEffects().size(), 1u);
    EXPECT_EQ(copy->statusEffects()[0]->count, 2);

    // A name the database no longer holds is skipped, the next still read.
    BitStream renamed;
    // The record is laid out by hand: a 32-bit number of entries, then a name and a 32-bit count
    // for each. These writes must stay in step with writeSavedStatusEffects.
    renamed.writeInt(32, 2);
    renamed.writeString("GoneEffect");
    renamed.writeInt(32, 1);
    renamed.writeString("EffectBlessing");
    renamed.writeInt(32, 1);
    Player* third = make(300.0f);
    renamed.rewind();
    // An unknown name still counts as success. Its count has to be read all the same, or the next
    // name would be read from the wrong place in the stream.
    EXPECT_TRUE(third->readSavedStatusEffects(renamed));
    EXPECT_EQ(countNamed(third, "EffectBlessing"), 1);

    BitStream huge;
    // Claims about a billion entries with nothing behind them. The reader must refuse such a
    // number and leave the hero without effects.
    huge.writeInt(32, 1 << 30);
    huge.rewind();
    Player* fourth = make(400.0f);
    EXPECT_FALSE(fourth->readSavedStatusEffects(huge));
    EXPECT_TRUE(fourth->statusEffects().empty());
}

}  // namespace

namespace {

class PowerTest : public StatusEffectTest {
protected:
    // The class decides the power rules under test, so the stats are recalculated after it is set.
    // Tests write their own power values after this call, not before it.
    Player* makeOfClass(const char* className) {
        Player* p = make(100.0f);
        p->setClass(gGameData->findCharacterClassIndex(className), true);
        p->recalculateStats(true);
        return p;
    }
};

TEST_F(PowerTest, PowerDecaysAfterATimerPeriodWithoutAGain) {
    Player* fury = makeOfClass("ClassFury");
    fury->stats().set(CharacterStat::Power, 0);
    fury->onHit(nullptr, false);  // gains 30 and restarts the timer
    EXPECT_EQ(fury->stats().get(CharacterStat::Power), 30);
    // Four seconds pass within the timer's period. The regeneration ticks are called by hand, and
    // while PowerRising is set they take nothing away.
    for (int i = 0; i < 4; ++i) {
        fury->update(1.0f);
        fury->regenerateTick();
    }
    EXPECT_EQ(fury->stats().get(CharacterStat::Power), 30);  // still rising
    // With this, 5.5 seconds have gone by since the gain and the timer runs out. The update just
    // clears PowerRising; it is the regeneration tick that takes the power, 2 at a time: 30 - 2 -
    // 2 = 26.
    fury->update(1.5f);
    EXPECT_EQ(fury->stats().get(CharacterStat::PowerRising), 0);
    fury->regenerateTick();
    fury->regenerateTick();
    EXPECT_EQ(fury->stats().get(CharacterStat::Power), 26);
    // The dead neither regenerate nor decay.
    fury->setHealth(0);
    fury->regenerateTick();
    EXPECT_EQ(fury->stats().get(CharacterStat::Power), 26);
}

TEST_F(PowerTest, NegativeRegenerationDrainsOnlyWhereTheClassAllows) {
    Player* drained = makeOfClass("ClassDrained");
    Player* regenOnly = makeOfClass("ClassRegenOnly");
    drained->stats().set(CharacterStat::Power, 50);
    regenOnly->stats().set(CharacterStat::Power, 50);
    // Both heroes start at 50 and get one tick, so the difference can come from their class
    // entries alone: ClassDrained falls by 3 to 47, ClassRegenOnly stays at 50.
    drained->regenerateTick();
    regenOnly->regenerateTick();
    EXPECT_EQ(drained->stats().get(CharacterStat::Power), 47);
    EXPECT_EQ(regenOnly->stats().get(CharacterStat::Power), 50);
}

TEST_F(PowerTest, StaminaStaysBetweenZeroAndItsMaximum) {
    Player* p = make(100.0f);
    p->stats().set(CharacterStat::MaxStamina, 20);
    p->stats().set(CharacterStat::Stamina, 20);
    // Changes are clamped, not refused: 20 + 10 is held at the maximum of 20, and 4 - 10 further
    // down ends at 0 instead of -6.
    p->changeStamina(10.0f);
    EXPECT_EQ(p->stats().get(CharacterStat::Stamina), 20);
    p->stats().set(CharacterStat::Stamina, 4);
    p->changeStamina(-10.0f);
    EXPECT_EQ(p->stats().get(CharacterStat::Stamina), 0);
}

}  // namespace

namespace {

// Counts the enemies it was told about.
class Watchful : public Sturdy {
public:
    // Replaces the base reaction instead of adding to it, so a hero told of an enemy records the
    // call and does nothing more.
    void noticeEnemy(Entity* entity) override { noticed.push_back(entity); }
    std::vector<Entity*> noticed;
};

using PartyTest = StatusEffectTest;

TEST_F(PartyTest, FollowersAttachWithinTheLimitAndShareTheKill) {
    auto* head = new Watchful();
    auto* a = new Watchful();
    auto* b = new Watchful();
    for (Entity* e : {static_cast<Entity*>(head), static_cast<Entity*>(a), static_cast<Entity*>(b)})
        gGame->addEntity(e, 0, false);
    // The first argument is the limit on followers: 0 admits none, -1 sets no limit. A refusal is
    // silent, so it shows in followers() alone.
    Sentient::attachFollower(0, a, head);
    EXPECT_TRUE(head->followers().empty());
    Sentient::attachFollower(-1, a, head);
    Sentient::attachFollower(-1, b, head);
    ASSERT_EQ(head->followers().size(), 2u);
    // Leader and follower get the same share, about two thirds in this party of three. Once the
    // followers are gone, the leader is back at 1.0.
    EXPECT_NEAR(head->partyShare(), 0.667f, 0.001f);
    EXPECT_NEAR(a->partyShare(), 0.667f, 0.001f);
    // The arguments are ordered differently from attachFollower: the would-be follower comes
    // first, then the limit, then the leader. Refusing this pair keeps two heroes from leading
    // each other.
    EXPECT_FALSE(Sentient::canAttachFollower(head, -1, a));  // the leader's own leader
    // A sentient without a leader collects no allies, even as a leader.
    std::vector<Sentient*> allies;
    head->collectAllies(allies, 1000.0f);
    EXPECT_TRUE(allies.empty());
    // The vector is still empty at this point, so the 3 is this call's own result. The caller
    // counts among its own allies, because the leader's list of followers includes it.
    a->collectAllies(allies, 1000.0f);
    EXPECT_EQ(allies.size(), 3u);  // both followers, then the leader
    EXPECT_TRUE(a->isAlly(head));
    EXPECT_FALSE(a->isHostileTo(b));

    // A follower attacked alerts the leader and every follower, itself too.
    Player* enemy = make(500.0f);
    a->onAttackedBy(enemy);
    // Comparing whole lists also checks that nobody is told twice, though the attacked hero is
    // both the victim and one of the leader's followers.
    for (Watchful* w : {head, a, b}) EXPECT_EQ(w->noticed, std::vector<Entity*>{enemy});

    // The party can be undone from either end. Both ways have to update both sides: the leader's
    // list here, and the follower's leader pointer after releaseAllFollowers.
    b->detachFromLeader();
    EXPECT_EQ(head->followers().size(), 1u);
    head->releaseAllFollowers();
    EXPECT_EQ(a->leader(), nullptr);
    EXPECT_FLOAT_EQ(head->partyShare(), 1.0f);
}

TEST_F(PartyTest, CombatOpponentsAreCountedPerEntry) {
    Player* me = make(100.0f);
    Player* foe = make(150.0f);
    // Each add makes an entry of its own, so two adds need two removes. After the first remove the
    // hero is still in combat through the entry that is left.
    me->addCombatOpponent(foe);
    me->addCombatOpponent(foe);
    EXPECT_EQ(me->combatOpponents().size(), 2u);
    me->removeCombatOpponent(foe);
    // The foe stands 50 away, inside the range of 300 asked for here and outside the 10 asked for
    // below. The first argument adds the demand for a selected target.
    EXPECT_TRUE(me->isInCombat(false, false, false, 300.0f, false));
    EXPECT_FALSE(me->isInCombat(true, false, false, 300.0f, false));  // it targets no one
    EXPECT_FALSE(me->isInCombat(false, false, false, 10.0f, false));  // out of range
    me->removeCombatOpponent(foe);
    EXPECT_FALSE(me->isInCombat(false, false, false, 0.0f, false));
}

TEST_F(PartyTest, AnOpponentDeletedInPlayLeavesNothingToFollow) {
    Player* me = make(100.0f);
    Player* foe = make(150.0f);
    Player* other = make(400.0f);
    me->addCombatOpponent(foe);
    ASSERT_EQ(me->nearestOpponent(), foe);
    // Nothing calls removeCombatOpponent for the foe, so the entry outlives the entity it refers
    // to. Code that walks the opponents must expect null entries.
    gGame->deleteEntity(foe, true);
    // The entry reads back as null; nothing dereferences the freed opponent.
    EXPECT_EQ(me->nearestOpponent(), nullptr);
    EXPECT_FALSE(me->isInCombat(false, false, false, 0.0f, false));
    // The next fight drops the stale entry.
    me->addCombatOpponent(other);
    EXPECT_EQ(me->combatOpponents().size(), 1u);
    EXPECT_EQ(me->nearestOpponent(), other);
}

TEST_F(PartyTest, MarksOfCombatExchangesShowAsStateBitsUntilTheyFade) {
    Player* me = make(100.0f);
    Player* foe = make(150.0f);
    me->setEntityState(EntityState::Block, foe);
    me->setEntityState(EntityState::Block, foe);  // the same record again
    // A mark is identified by its state and the other entity together, so repeating the pair
    // reuses the record and the list does not grow with each exchange.
    EXPECT_EQ(me->entityStateMarks().size(), 1u);
    const float life = gCombatSystem->combatEventTime();
    // The visible bits are worked out from the marks during update. A step of zero does that
    // without ageing the mark.
    me->update(0.0f);
    EXPECT_NE(me->entityStates() & (1u << EntityState::Block), 0u);
    me->update(life + 0.1f);
    EXPECT_EQ(me->entityStates() & (1u << EntityState::Block), 0u);
    // A faded mark keeps its place in the list; an entity number of -1 says that the record is
    // free.
    EXPECT_EQ(me->entityStateMarks()[0].entityNumber, -1);
}

}  // namespace

namespace {

// A host that gives one hero a connection.
class OneConnection : public ServerSystem {
public:
    // Other players get null, so texts can arrive from the chosen hero alone. The hero is filled
    // in by the test, since it is made after the host.
    ServerConnection* findConnection(const Player* player) override { return player == hero ? &connection : nullptr; }
    const Player* hero = nullptr;
    ServerConnection connection;
};

// Replaces the plain host of the base fixture, whose constructor has already run, with one that
// records the texts sent to a hero.
class TimedActionTest : public StatusEffectTest {
protected:
    TimedActionTest() { gServerSystem = &host_; }
    ~TimedActionTest() override {
        // The entities must go here, not in the base destructor: host_ is destroyed as soon as
        // this body ends, and the base would clear the game after that. Its own clear() then finds
        // nothing left.
        if (gGame) gGame->clear();
        gServerSystem = nullptr;
    }
    OneConnection host_;
};

TEST_F(TimedActionTest, IdentifyingCancelsAPendingUseAndTellsOnlyItsOwnTimer) {
    Player* hero = make(100.0f);
    host_.hero = hero;
    ASSERT_NE(Sentient::useEntityEventType, nullptr);
    hero->startTimedAction(Sentient::useEntityEventType, 6, 2.0f);
    ASSERT_NE(gGame->events().findTimedEvent(Sentient::useEntityEventType, hero), nullptr);
    // A repeat while the event is pending neither restarts the timer nor sends a second text,
    // which is why the list below holds a single entry.
    hero->startTimedAction(Sentient::useEntityEventType, 6, 2.0f);  // already pending: ignored
    const std::string number = std::to_string(hero->entityNumber());
    ASSERT_EQ(host_.connection.texts(), std::vector<std::string>{"timer " + number + " 2.000000 6"});
    host_.connection.texts().clear();
    // Starting to identify drops the pending use without telling the client. The list holds the
    // new timer alone, with no "0.000000 0" for the old one, since the new bar takes its place.
    hero->startIdentifyItem(nullptr, 1.5f);
    EXPECT_EQ(host_.connection.texts(), std::vector<std::string>{"timer " + number + " 1.500000 2"});
    EXPECT_EQ(gGame->events().findTimedEvent(Sentient::useEntityEventType, hero), nullptr);
    EXPECT_NE(gGame->events().findTimedEvent(Sentient::identifyItemEventType, hero), nullptr);
    // Cancelling the identify clears the bar.
    host_.connection.texts().clear();
    hero->cancelTimedActions();
    EXPECT_EQ(host_.connection.texts(), std::vector<std::string>{"timer " + number + " 0.000000 0"});
    EXPECT_EQ(gGame->events().findTimedEvent(Sentient::identifyItemEventType, hero), nullptr);
}

}  // namespace

namespace {

// Counts its uses.
class Lever : public Entity {
public:
    void use(Entity* user) override { users.push_back(user); }
    std::vector<Entity*> users;
};

TEST_F(TimedActionTest, OnlyANearbyEntityOfTheSameLevelCanBeUsedByNumber) {
    Player* hero = make(100.0f);
    auto* lever = new Lever();
    lever->setRadius(16.0f);
    lever->storePosition(WorldPosition{0, 150.0f, 100.0f, true});
    gGame->addEntity(lever, 0, false);
    // These numbers stand for what a client may send: a negative one, the first past the entity
    // table, and one far beyond it. They have to be rejected before they are used as an index.
    for (int32_t number : {-1, Game::kEntitySlots, 1 << 30}) hero->requestUseEntity(number);
    EXPECT_TRUE(lever->users.empty());
    hero->requestUseEntity(lever->entityNumber());
    EXPECT_EQ(lever->users, std::vector<Entity*>{hero});
    // Moves the lever from 50 to 900 away from the hero. Its number stays valid, so the refusal
    // below comes from the distance.
    lever->setPosition(WorldPosition{0, 1000.0f, 100.0f, true});
    hero->requestUseEntity(lever->entityNumber());
    EXPECT_EQ(lever->users.size(), 1u);  // out of reach
}

}  // namespace

namespace {

// Counts the blows it lands.
class Swinger : public Sturdy {
public:
    // Called with the damage when a blow lands, so the length of the list tells how many swings
    // have reached their marker.
    void recordDamageDealt(int32_t amount) override { blows.push_back(amount); }
    std::vector<int32_t> blows;
};

TEST_F(TimedActionTest, TheBlowLandsAtTheSwingsMarkerStretchedByTheAttackSpeed) {
    // make() builds a plain Sturdy, so its steps are repeated here for the recording class.
    auto* hero = new Swinger();
    hero->storePosition(WorldPosition{0, 100.0f, 100.0f, true});
    hero->setRadius(16.0f);
    hero->recalculateStats(true);
    gGame->addEntity(hero, 0, false);
    hero->setModel("Test/hero.mdl");
    ASSERT_NE(hero->getModelResource(), nullptr);
    // The swing lasts as long as this stat says, in milliseconds. It is written after
    // recalculateStats, which would otherwise replace it.
    hero->stats().set(CharacterStat::AttackSpeed, 1000);
    Player* foe = make(140.0f);
    // No target: no swing.
    hero->startAttack();
    EXPECT_EQ(gGame->events().findTimedEvent(Sentient::attackEventType, hero), nullptr);
    hero->setSelectedTarget(foe);
    // Turned away from the foe on purpose: the 2 expected below shows that starting the attack
    // faces the hero to its target.
    hero->setFacing(6);
    hero->startAttack();
    EXPECT_EQ(hero->animationName(), "attack");
    EXPECT_EQ(hero->animationPriority(), AnimationPriority::Attak);
    EXPECT_EQ(hero->facing(), 2);  // towards +x
    // 20 frames in 1000 ms: the marker at frame 8 comes 0.4 s later.
    Event* blow = gGame->events().findTimedEvent(Sentient::attackEventType, hero);
    ASSERT_NE(blow, nullptr);
    EXPECT_NEAR(blow->delay, 0.4f, 1e-5f);
    EXPECT_NEAR(hero->animationSpeed(), 20.0f, 1e-4f);
    // Starting again replaces the pending blow rather than adding one.
    hero->startAttack();
    int32_t pending = 0;
    // findTimedEvent returns a single event and could not reveal a duplicate, so the whole queue
    // is counted. Cancelled events may still lie in it and are left out.
    for (const Event* e : gGame->events().timedEvents())
        if (!e->cancelled && e->type == Sentient::attackEventType->type && e->target.get() == hero) ++pending;
    EXPECT_EQ(pending, 1);
    // Seven steps of 0.05 make 0.35 s, just short of the marker at 0.4 s. The two steps after them
    // reach 0.45 s, so the blow must land in between.
    for (int32_t i = 0; i < 7; ++i) gGame->update(0.05f);
    EXPECT_TRUE(hero->blows.empty());
    for (int32_t i = 0; i < 2; ++i) gGame->update(0.05f);
    EXPECT_EQ(hero->blows.size(), 1u);
    // A swinger that dies before its marker lands nothing. Its class's
    // skills have recalculated its stats meanwhile: the speed again.
    hero->stats().set(CharacterStat::AttackSpeed, 1000);
    hero->startAttack();
    hero->setHealth(0);
    // Half a second takes the queue past the marker at 0.4 s, so the count of 1 means that the
    // dead hero's blow was dropped, not that it is still to come.
    for (int32_t i = 0; i < 10; ++i) gGame->update(0.05f);
    EXPECT_EQ(hero->blows.size(), 1u);
    // Restored so that the refusals that follow come from the hidden target and the stun, not from
    // the hero being dead.
    hero->setHealth(hero->maxHealth());
    // A hidden target or a creature that cannot attack does not swing.
    foe->setFlags(foe->flags() | EntityFlag::Hidden);
    hero->startAttack();
    EXPECT_EQ(gGame->events().findTimedEvent(Sentient::attackEventType, hero), nullptr);
    foe->setFlags(foe->flags() & (~EntityFlag::Hidden));
    hero->addStatusEffectByName("EffectStun", nullptr, 1.0f);
    ASSERT_FALSE(hero->canAttack());
    hero->startAttack();
    EXPECT_EQ(gGame->events().findTimedEvent(Sentient::attackEventType, hero), nullptr);
}

TEST_F(TimedActionTest, TheWeaponInHandNamesTheAttackAnimation) {
    Player* hero = make(100.0f);
    ASSERT_NE(hero->inventory(), nullptr);
    // Sets just the two type fields, which is enough to choose an animation. The item goes to the
    // equipment group, which deletes it again through clear below.
    auto equip = [&](int32_t slot, int32_t itemType, int32_t basicType) {
        auto* item = new Item();
        item->itemType = itemType;
        item->basicType = basicType;
        hero->inventory()->getGroup(InventoryGroupIndex::Equipment)->setItem(slot, item);
    };
    auto clear = [&](int32_t slot) { hero->inventory()->getGroup(InventoryGroupIndex::Equipment)->deleteItem(slot); };
    EXPECT_STREQ(hero->getAttackAnimationName(), "attack");
    equip(EquipedLocation::HandPrimary, ItemType::HandPrimary, ItemRequirement::WeaponSword);
    EXPECT_STREQ(hero->getAttackAnimationName(), "attackOneHand");
    clear(EquipedLocation::HandPrimary);
    equip(EquipedLocation::HandPrimary, ItemType::HandBoth, ItemRequirement::WeaponAxeTwoHanded);
    EXPECT_STREQ(hero->getAttackAnimationName(), "attackTwoHand");
    // The two-handed axe is still in the main hand, so this case settles precedence: a shield
    // outranks the two-handed animation.
    equip(EquipedLocation::HandSecondary, ItemType::HandSecondary, ItemRequirement::Shield);
    EXPECT_STREQ(hero->getAttackAnimationName(), "attackOneHandWithShield");
    clear(EquipedLocation::HandPrimary);
    // The shield has not been taken off, yet the bow's animation is expected. A bow therefore has
    // to be considered before a shield.
    equip(EquipedLocation::HandPrimary, ItemType::Ranged, ItemRequirement::WeaponBow);
    EXPECT_STREQ(hero->getAttackAnimationName(), "attackBow");
}

}  // namespace

namespace {

// Counts the game events that reach its effects and items.
class Listening : public Sturdy {
public:
    // Passes the event on after counting, along with the release flag. The base still has to
    // deliver it to effects and items, and the pool check in the party test relies on the event
    // being given back.
    void broadcastEvent(Event* event, bool release) override {
        ++heard;
        Sturdy::broadcastEvent(event, release);
    }
    int32_t heard = 0;
};

// Hears "EnemyBuffed" through its own listener class.
class BuffWatcher : public Entity {
public:
    ListenerClass* getListenerClass() const override { return watcherClass; }
    // Reading consumes the arguments, so the order must match the sender's: first the buffed
    // entity, then the one who buffed it, then the value.
    void onBuffed(Event* event) {
        auto* target = dynamic_cast<Entity*>(event->readEntity());
        auto* source = dynamic_cast<Entity*>(event->readEntity());
        seen.push_back({target, source, event->arguments.readUInt(32)});
    }
    struct Seen {
        Entity* target;
        Entity* source;
        uint32_t value;
    };
    std::vector<Seen> seen;
    static ListenerClass* watcherClass;
};
ListenerClass* BuffWatcher::watcherClass = nullptr;

using EventTest = StatusEffectTest;

TEST_F(EventTest, AHitLeechesLifeAndPowerThroughTheHoldersEffects) {
    Player* thief = make(100.0f);
    Player* victim = make(130.0f);
    thief->addStatusEffectByName("EffectLifeSteal", nullptr, 1.0f);
    ASSERT_EQ(countNamed(thief, "EffectLifeSteal"), 1);
    // Leaves room for the leech: power can rise from 0 up to 100, and 500 of 1000 health keeps the
    // healing clear of the maximum.
    thief->stats().set(CharacterStat::MaxPower, 100);
    thief->stats().set(CharacterStat::Power, 0);
    thief->setHealth(500);
    // Events owned minus events in the pool are those in use. Timed events may already be pending,
    // so the end is compared with this number and not with zero.
    const size_t inUse = gEventSystem->eventsOwned() - gEventSystem->poolSize();
    const int32_t dealt = gCombatSystem->applyFixedDamage(20, thief, victim, DamageType::Magic, false, false);
    ASSERT_GT(dealt, 0);
    // Half the damage comes back, with randomRound's rounding of an odd half.
    EXPECT_GE(thief->health(), 500 + dealt / 2);
    EXPECT_LE(thief->health(), 500 + (dealt + 1) / 2);
    EXPECT_EQ(thief->stats().get(CharacterStat::Power), 3);
    // Damage over time neither leeches nor steals.
    const int32_t before = thief->health();
    // The same hit with the over-time argument set to true; neither health nor power may move.
    gCombatSystem->applyFixedDamage(20, thief, victim, DamageType::Magic, true, false);
    EXPECT_EQ(thief->health(), before);
    EXPECT_EQ(thief->stats().get(CharacterStat::Power), 3);
    // Every event went back to the pool.
    EXPECT_EQ(gEventSystem->eventsOwned() - gEventSystem->poolSize(), inUse);
}

TEST_F(EventTest, APartyEventReachesTheHeadAndEveryFollowerOnce) {
    auto* head = new Listening();
    auto* a = new Listening();
    auto* b = new Listening();
    auto* outsider = new Listening();
    for (Listening* s : {head, a, b, outsider}) ASSERT_GE(gGame->addEntity(s, 0, false), 0);
    Sentient::attachFollower(-1, a, head);
    Sentient::attachFollower(-1, b, head);
    std::vector<Sentient*> followers;
    head->collectFollowers(followers);
    EXPECT_EQ(followers, (std::vector<Sentient*>{a, b}));
    std::vector<int32_t> numbers;
    head->collectFollowerNumbers(numbers);
    EXPECT_EQ(numbers, (std::vector<int32_t>{a->entityNumber(), b->entityNumber()}));
    const size_t inUse = gEventSystem->eventsOwned() - gEventSystem->poolSize();
    // The arguments are written in the order in which handlers read them: two entities, a bool,
    // then a 32-bit number.
    Event* event = gEventSystem->newEvent(Sentient::successfulKillEventType);
    event->writeEntity(head);
    event->writeEntity(outsider);
    event->arguments.writeBool(true);
    event->arguments.writeInt(32, -1);
    // The test does not release the event afterwards. Sending hands it over, and the unchanged
    // number in use at the end shows that it is given back once, although three members heard it.
    head->sendEventToParty(event, head);
    EXPECT_EQ(head->heard, 1);
    EXPECT_EQ(a->heard, 1);
    EXPECT_EQ(b->heard, 1);
    EXPECT_EQ(outsider->heard, 0);
    EXPECT_EQ(gEventSystem->eventsOwned() - gEventSystem->poolSize(), inUse);
}

TEST_F(EventTest, BuffingAnEnemyTellsItsOpponentsButSelfBuffsStayQuiet) {
    BuffWatcher::watcherClass = ListenerClass::getOrCreate(
        "BuffWatcher", "Entity", [] {}, [] {});
    // The handler is a member of BuffWatcher, so its pointer has to be cast to the general handler
    // type. That is sound because this class is used by BuffWatcher objects alone.
    BuffWatcher::watcherClass->addHandler(static_cast<EventHandler>(&BuffWatcher::onBuffed),
                                          Sentient::enemyBuffedEventType);
    Player* enemy = make(100.0f);
    Player* healer = make(120.0f);
    auto* watcher = new BuffWatcher();
    gGame->addEntity(watcher, 0, false);
    // The notice goes to the combat opponents of the buffed entity, so the watcher has to be
    // listed with the enemy, not with the healer.
    enemy->addCombatOpponent(watcher);
    Sentient::notifyEnemyBuffed(enemy, enemy, 5);
    EXPECT_TRUE(watcher->seen.empty());
    Sentient::notifyEnemyBuffed(enemy, healer, 7);
    ASSERT_EQ(watcher->seen.size(), 1u);
    EXPECT_EQ(watcher->seen[0].target, enemy);
    EXPECT_EQ(watcher->seen[0].source, healer);
    EXPECT_EQ(watcher->seen[0].value, 7u);
    // The static outlives this test, while the systems are built anew for the next, so the pointer
    // is not carried over.
    BuffWatcher::watcherClass = nullptr;
}

TEST_F(EventTest, WithEnemySpecificEventsOnlyMarksAboutTheTargetShow) {
    Player* me = make(100.0f);
    Player* near = make(150.0f);
    Player* other = make(180.0f);
    me->setEntityState(EntityState::Block, other);
    // With this on, update shows a mark if it concerns the selected target. The mark itself is
    // kept while hidden: the same one reappears below, first when the target changes and then when
    // the rule is switched off.
    gGameData->enemySpecificCombatEvents = true;
    me->setSelectedTarget(near);
    me->update(0.0f);
    EXPECT_EQ(me->entityStates() & (1u << EntityState::Block), 0u);
    me->setSelectedTarget(other);
    me->update(0.0f);
    EXPECT_NE(me->entityStates() & (1u << EntityState::Block), 0u);
    gGameData->enemySpecificCombatEvents = false;
    me->setSelectedTarget(near);
    me->update(0.0f);
    EXPECT_NE(me->entityStates() & (1u << EntityState::Block), 0u);
}

TEST_F(EventTest, AnAuraPassesItsEffectToThoseNearOnEachTick) {
    // The level's spatial index finds who stands near.
    gGame->levels().levelRecords().push_back(std::make_unique<LevelRecord>());
    Player* bearer = make(100.0f);
    Player* near = make(150.0f);
    Player* far = make(400.0f);
    bearer->addStatusEffectByName("EffectAura", nullptr, 1.0f);
    ASSERT_EQ(countNamed(bearer, "EffectAura"), 1);
    const StatusEffect* aura = bearer->findStatusEffectByName("EffectAura");
    ASSERT_NE(aura, nullptr);
    ASSERT_NE(aura->auraStatusEffect, nullptr);
    // Just over a second brings the aura's tick. The hero 50 away is reached, the one 300 away is
    // not.
    bearer->update(1.01f);
    EXPECT_EQ(countNamed(near, "EffectNormal"), 1);
    EXPECT_EQ(countNamed(far, "EffectNormal"), 0);
    EXPECT_EQ(countNamed(bearer, "EffectNormal"), 0);  // not the bearer itself
}

TEST_F(EventTest, WearingEffectsTakeDurabilityOnlyUnderTheRule) {
    Player* hero = make(100.0f);
    std::vector<Item*> worn;
    InventorySlotGroup* equipment = hero->inventory()->getGroup(InventoryGroupIndex::Equipment);
    for (int32_t slot = 0; slot < Inventory::kEquipmentSlots; ++slot) {
        auto* item = new Item();
        item->maxDurability = 1;
        item->durability = 1;
        equipment->setItem(slot, item);
        worn.push_back(item);
    }
    // The test does not assume which item is picked, so it watches the sum: with 1 point on each
    // item, a loss of one point means one item is down to 0.
    auto totalDurability = [&] {
        int32_t sum = 0;
        for (const Item* item : worn) sum += item->durability;
        return sum;
    };
    gGameData->useDurability = false;
    hero->addStatusEffectByName("EffectRust", nullptr, 1.0f);
    hero->update(1.01f);
    EXPECT_EQ(totalDurability(), Inventory::kEquipmentSlots);
    gGameData->useDurability = true;
    // The same effect and the same step as before, now with the rule on, so the lost point can be
    // put down to the rule.
    hero->update(1.01f);
    // One item worn to nothing: broken.
    EXPECT_EQ(totalDurability(), Inventory::kEquipmentSlots - 1);
    int32_t broken = 0;
    for (const Item* item : worn) broken += item->isBroken() ? 1 : 0;
    EXPECT_EQ(broken, 1);
}

// A covenant on the march against its target.
class RaidingCovenant : public TestCovenant {
public:
    bool isRaider(const Entity* member) const override { return member != nullptr; }
};

TEST_F(EventTest, ARaiderIsNearItsTargetOnlyWithinReachOfItsHome) {
    Player* raider = make(100.0f);
    EXPECT_FALSE(raider->isNearRaidTarget());  // no covenant
    auto* own = new RaidingCovenant();
    auto* target = new TestCovenant();
    gGame->diplomacy().addCovenant(own);
    gGame->diplomacy().addCovenant(target);
    // Covenants are numbered in the order they were added: own is 0 and target is 1, which is what
    // raidTarget refers to below.
    raider->setCovenantIndex(0);
    target->townPosition = WorldPosition{0, 800.0f, 100.0f, true};
    EXPECT_FALSE(raider->isNearRaidTarget());  // no target covenant
    own->raidTarget = 1;
    EXPECT_TRUE(raider->isNearRaidTarget());
    // The raider stands at x = 100, so the town moves from 700 to 800 away and crosses the limit
    // of 750.
    target->townPosition.x = 900.0f;
    EXPECT_FALSE(raider->isNearRaidTarget());  // beyond 750
    own->raidTarget = 7;
    EXPECT_FALSE(raider->isNearRaidTarget());  // no such covenant
}

TEST_F(EventTest, HalfOfAFireHitBurnsOnOverTheEffectsTime) {
    gRandomSystem->seed(0, 5u);
    Player* attacker = make(100.0f);
    Player* victim = make(130.0f);
    // The two shares split the hit of 10: 5 are returned as direct damage, and the other 5 become
    // the count of the burning effect.
    gGameData->directDamagePercent[DamageType::Fire] = 0.5f;
    gGameData->damageOverTimePercent[DamageType::Fire] = 0.5f;
    EXPECT_EQ(gCombatSystem->splitDamageOverTime(DamageType::Fire, victim, attacker, 10), 5);
    const StatusEffect* burn = victim->findStatusEffectByName("StatusEffectBasicFire");
    ASSERT_NE(burn, nullptr);
    EXPECT_EQ(burn->count, 5);
    const int32_t health = victim->health();
    // Four seconds in steps of half a second outlast the burn, so its six ticks are done and the
    // effect is gone. They average 6 x 5/6 = 5 damage; rounding moves the total, hence the bounds
    // of 4 and 6.
    for (int32_t i = 0; i < 8; ++i) victim->update(0.5f);
    EXPECT_EQ(victim->findStatusEffectByName("StatusEffectBasicFire"), nullptr);
    // Five sixths a tick, randomly rounded, over six ticks.
    EXPECT_GE(health - victim->health(), 4);
    EXPECT_LE(health - victim->health(), 6);
}

}  // namespace

namespace {

using EffectRulesTest = StatusEffectTest;

// Any living enemy near that sees the holder ends a hidden effect, whatever
// it is fighting.
TEST_F(EffectRulesTest, MustRemainUnknownEndsWhenAnEnemyNearSeesTheHolder) {
    struct Case {
        float foeX;  // 0: no foe
        bool foeTargetsHolder;
        bool ends;
    };
    // The holder stands at x = 100, so a foe at 250 is 150 away and sees it, while one at 600 is
    // 500 away and does not. The two cases at 250 differ in the foe's target alone and must end
    // alike.
    for (const Case& c :
         {Case{0.0f, false, false}, Case{250.0f, false, true}, Case{250.0f, true, true}, Case{600.0f, false, false}}) {
        SCOPED_TRACE(c.foeX);
        Player* holder = make(100.0f);
        if (c.foeX > 0.0f) {
            Player* foe = make(c.foeX);
            Player* other = make(c.foeX + 20.0f);
            foe->setSelectedTarget(c.foeTargetsHolder ? holder : other);
            holder->addCombatOpponent(foe);
        }
        holder->addStatusEffectByName("EffectUnseen", nullptr, 1.0f);
        ASSERT_EQ(countNamed(holder, "EffectUnseen"), 1);
        // The condition is checked during the tick, not at the add, which is why the effect is
        // still active in the assertion above.
        holder->tickStatusEffects(0.1f);
        EXPECT_EQ(countNamed(holder, "EffectUnseen"), c.ends ? 0 : 1);
        gGame->clear();
    }
}

TEST_F(EffectRulesTest, RaidEffectsActOnlyWhileTheirCovenantRaidsOrIsRaided) {
    Player* holder = make(100.0f);
    const int32_t strength = holder->stats().get(CharacterStat::Strength);
    holder->addStatusEffectByName("EffectRaidFury", nullptr, 1.0f);
    holder->addStatusEffectByName("EffectHomeGuard", nullptr, 1.0f);
    EXPECT_EQ(holder->stats().get(CharacterStat::Strength), strength);  // no covenant
    // The holder's covenant raids the second; the third raids it.
    auto* covenant = new TestCovenant();
    auto* target = new TestCovenant();
    auto* raider = new TestCovenant();
    for (Covenant* c :
         {static_cast<Covenant*>(covenant), static_cast<Covenant*>(target), static_cast<Covenant*>(raider)})
        gGame->diplomacy().addCovenant(c);
    holder->setCovenantIndex(0);
    struct Case {
        bool raiding, raided;
        int32_t gain;
    };
    // EffectRaidFury gives 5 strength while the covenant raids and EffectHomeGuard 7 while it is
    // raided, so both together give 12.
    for (const Case& c : {Case{false, false, 0}, Case{true, false, 5}, Case{false, true, 7}, Case{true, true, 12}}) {
        // A raid is set up in two places, the attacker's raidTarget and the treaty between the two
        // covenants, so both are switched together for each case.
        covenant->raidTarget = c.raiding ? 1 : -1;
        covenant->setTreaty(1, c.raiding ? CovenantTreaty::Raid : CovenantTreaty::War);
        raider->raidTarget = c.raided ? 0 : -1;
        covenant->setTreaty(2, c.raided ? CovenantTreaty::Raid : CovenantTreaty::War);
        // The effects stay on the holder throughout. Their share of the stats follows the raids
        // when the stats are recalculated, not at the moment a treaty changes.
        holder->recalculateStats(false);
        EXPECT_EQ(holder->stats().get(CharacterStat::Strength), strength + c.gain) << c.raiding << c.raided;
    }
}

// On-hit and when-hit models stand at the other's position, turned to the
// holder, and do not follow anyone.
TEST_F(EffectRulesTest, HitModelsStandWhereTheOtherStandsFacingTheHolder) {
    Player* holder = make(100.0f);
    Player* other = make(164.0f);
    // Moves the other off the holder's row to (164, 164), so the direction back to the holder is a
    // diagonal. That keeps the expected facing apart from the one the other already has.
    other->storePosition(withPositionY(other->position(), 164.0f));
    holder->addStatusEffectByName("EffectHitMarks", nullptr, 1.0f);
    StatusEffect* marks = holder->findStatusEffectByName("EffectHitMarks");
    ASSERT_NE(marks, nullptr);
    // The effect does not hand out the models it spawns, so they are looked up in the entity table
    // by a part of their model name.
    const auto modelAt = [](const char* name) -> Entity* {
        for (const EntitySlot& slot : gGame->entityTable())
            if (slot.entity && slot.entity->modelName().find(name) != std::string::npos) return slot.entity;
        return nullptr;
    };
    Event* hit = gEventSystem->newEvent(Sentient::successfulHitEventType);
    hit->writeEntity(other);
    hit->arguments.writeInt(32, 5);
    hit->arguments.writeBool(true);   // melee
    hit->arguments.writeBool(false);  // not over time
    // The event is given straight to the effect, past the usual broadcast, so the test has to
    // release it itself.
    marks->onGameEvent(hit);
    gEventSystem->releaseEvent(hit);
    Event* struck = gEventSystem->newEvent(Sentient::whenHitEventType);
    struck->writeEntity(other);
    struck->arguments.writeBool(false);
    marks->onGameEvent(struck);
    gEventSystem->releaseEvent(struck);
    for (const char* name : {"onHitMark", "whenHitMark"}) {
        SCOPED_TRACE(name);
        Entity* model = modelAt(name);
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->parentEntity(), -1);
        EXPECT_EQ(model->position().x, other->position().x);
        EXPECT_EQ(model->position().y, other->position().y);
        EXPECT_EQ(model->facing(), vec2Direction8(other->position().offsetTo(holder->position())));
        EXPECT_NE(model->facing(), other->facing());
        // The models belong to no parent that would take them along, so a pending delete event has
        // to remove them.
        EXPECT_NE(gGame->events().findTimedEvent(Entity::deleteEventType, model), nullptr);
    }
}

// Each renewal scales the entry's lifetime again, never the renewed one.
TEST_F(EffectRulesTest, RenewalsDoNotCompoundTheLifetime) {
    Player* holder = make(100.0f);
    for (int32_t renewal = 0; renewal < 3; ++renewal) {
        holder->addStatusEffectByName("EffectLevelBound", nullptr, 1.0f);
        ASSERT_EQ(countNamed(holder, "EffectLevelBound"), 1);
        EXPECT_NEAR(holder->findStatusEffectByName("EffectLevelBound")->getTimeLeft(), 50.0f, 1e-3f) << renewal;
        // Uses up some time between the adds, so that 50 on the next round proves a renewal:
        // without one, 48 would be left, and a lifetime scaled twice would miss 50 as well.
        holder->tickStatusEffects(2.0f);
    }
}

}  // namespace
