// The death road on the monster fixture: three attackers wound a brute and
// the last blow's credit goes to whom it answers to; its money and loot
// fall; it dies, lies dead, fades after its DeathFadeTime and is removed
// 5.5 s later; a victim of the killer stands up as its undead 6 s after it
// lay dead. Against its golden log, and the same on every run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/RandomSystem.h"
#include "gamedata/EnumNames.h"
#include "server/ClassedHero.h"
#include "server/Covenant.h"
#include "server/Diplomacy.h"
#include "server/MonsterWorld.h"
#include "server/Player.h"
#include "server/Sentient.h"
#include "server/TestCovenant.h"
#include "server/creatures/CombatSystem.h"
#include "server/creatures/StatusEffect.h"
#include "server/objects/Item.h"
#include "server/objects/ItemGround.h"

namespace {

// Drives actors through damage, death, corpse and removal, partly by calling the death part
// directly and partly by stepping the whole game. spawnActor and joinNewCovenant hand what they
// create to the running game, so a MonsterWorld has to exist first and the returned pointers own
// nothing. A blow only marks an actor dead; its death state moves on in the following
// gGame->update calls. The scenario in runDeathRoad writes what it sees through DeathWatch,
// groundAround and hateOf into one text, so the order of spawns, blows and log lines is part of
// the expected result. One tick is 0.05 s, so 20 ticks make a second.
constexpr float kTick = 0.05f;

const char* stateName(int32_t state) {
    // The names stand in the order of the death state numbers, so a new state must be added at the
    // matching place. A number outside 0 to 4 gives a question mark instead of reading past the
    // array.
    static const char* const kNames[] = {"alive", "dying", "dead", "fading", "removed"};
    return state >= 0 && state < 5 ? kNames[state] : "?";
}

// The place and the origin are stored before the actor enters the game, so it does not have to be
// given one there.
Actor* spawnActor(const char* typeName, int32_t level, int32_t column, int32_t row) {
    auto* actor = new Actor();
    actor->storePosition(HallTiles::at(column, row));
    actor->setOrigin(HallTiles::at(column, row));
    actor->setupFromMonsterEntry(MonsterWorld::type(typeName), level, false);
    gGame->addEntity(actor, 0, false);
    return actor;
}

// What lies on the ground within the radius, in entity-table order.
std::string groundAround(const WorldPosition& where, float radius) {
    std::ostringstream out;
    // Table order keeps the listing the same from run to run. Each item is written with a space in
    // front, so an empty string means that nothing lies within the radius.
    for (const auto& slot : gGame->entityTable()) {
        // The cast gives null for empty slots as well as for other kinds of entity, so one test
        // skips both.
        const auto* ground = dynamic_cast<const ItemGround*>(slot.entity);
        if (!ground || !ground->item()) continue;
        if (vec2Length(where.offsetTo(ground->position())) > radius) continue;
        out << " " << ground->item()->entryName() << "x" << ground->item()->stackCount;
    }
    return out.str();
}

std::string hateOf(const Actor* actor, const std::vector<std::pair<const Entity*, const char*>>& names) {
    std::ostringstream out;
    // Entries are printed in the order of the hate list, and an entity without a label appears as
    // "other", so an unexpected hater still shows in the log.
    for (const HateEntry& entry : actor->hate().hateList()) {
        const char* name = "other";
        for (const auto& [entity, label] : names)
            if (entry.entity.get() == entity) name = label;
        out << " " << name << "=" << entry.hate;
    }
    return out.str();
}

// One actor's death states as they change, with the tick they were seen at.
class DeathWatch {
public:
    // Starts from the state the actor has now, so the first look writes nothing unless that state
    // has changed since.
    DeathWatch(const char* name, Actor* actor) : name_(name), actor_(actor), state_(actor->death().deathState()) {}
    void look(std::ostream& log, int32_t tick) {
        if (done_) return;
        // The safe pointer reads as null once the game has deleted the actor. This is checked
        // before anything is read through it, and the deletion is logged only once.
        if (!actor_) {
            log << tick << " " << name_ << " deleted\n";
            done_ = true;
            return;
        }
        // Only changes are logged, and only as seen between two looks: a state entered and left
        // within one tick does not appear.
        if (actor_->death().deathState() == state_) return;
        state_ = actor_->death().deathState();
        log << tick << " " << name_ << " " << stateName(state_) << " opacity " << actor_->opacity();
        // State 0 can only be logged as a change when the actor was in another state before, so it
        // means the actor stands again. Then its health, its undead enhancement and whether it
        // counts for clearing the level are written too.
        if (state_ == 0)
            log << " health " << actor_->health() << "/" << actor_->maxHealth() << " undead "
                << (actor_->findStatusEffectByName("EnhancementNewUndead") != nullptr) << " counts "
                << actor_->countsForLevelClear();
        log << "\n";
    }
    bool done() const { return done_; }

private:
    const char* name_;
    SafePointer<Actor> actor_;
    int32_t state_;
    bool done_ = false;
};

std::string runDeathRoad() {
    MonsterWorld world(1);
    // Seeds stream 0 before any actor is made, because creating actors already draws from it.
    // Without this, two runs would not give the same log.
    gRandomSystem->seed(0, 1u);
    std::ostringstream log;
    Player* hero = addClassedHero("Warrior", HallTiles::at(4, 10));
    Actor* brute = spawnActor("MonsterFixtureBrute", 1, 5, 10);
    Actor* pet = spawnActor("MonsterFixtureHater", 3, 5, 11);
    Actor* ally = spawnActor("MonsterFixtureHater", 3, 6, 10);
    Actor* killer = spawnActor("MonsterFixtureKiller", 5, 10, 13);
    Actor* victim = spawnActor("MonsterFixtureBrute", 2, 11, 13);
    // Makes the pet a follower of the hero, which is what lets the pet's last blow be credited to
    // the hero.
    Sentient::attachFollower(-1, pet, hero);
    // Above 50, so the money splits into five piles of 10 and one of 3.
    brute->stats().set(CharacterStat::Money, 53);
    // A copy, because the ground is searched around this spot after the brute has died.
    const WorldPosition grave = brute->position();
    log << "brute health " << brute->health() << "/" << brute->maxHealth() << " opacity " << brute->opacity()
        << " money " << brute->stats().get(CharacterStat::Money) << "\n";

    DeathWatch watches[] = {{"brute", brute}, {"victim", victim}};
    float nextSwing = 0.0f;
    bool lootSeen = false;
    // Ends once both actors are deleted, or after 800 ticks, 40 s of game time, so a corpse that
    // never goes away cannot hang the test.
    for (int32_t tick = 0; tick < 800 && !(watches[0].done() && watches[1].done()); ++tick) {
        gGame->update(kTick);
        const float now = float(tick + 1) * kTick;
        // The watches look before the brute is touched below. If the update has just deleted it,
        // done() turns true here and the later conditions stop before they read the raw pointer.
        for (DeathWatch& watch : watches) watch.look(log, tick);
        // The loot is listed once, on the first tick where the brute is seen to have left the
        // alive state.
        if (!lootSeen && watches[0].done() == false && brute->death().deathState() != 0) {
            log << tick << " ground" << groundAround(grave, 160.0f) << "\n";
            lootSeen = true;
        }
        if (tick == 10) {
            // Its blows until the victim falls (resistances take their share).
            for (int32_t blow = 0; blow < 5 && !victim->isDead(); ++blow) {
                const int32_t dealt = gCombatSystem->applyFixedDamage(victim->health(), killer, victim,
                                                                      DamageType::Physical, false, false);
                log << tick << " killer hits victim " << dealt << " health " << victim->health() << "\n";
            }
            // The credit is read on the same tick as the blows, while the victim is still in the
            // game.
            log << tick << " victim credit " << (victim->death().killer() == killer ? "killer" : "other") << "\n";
        }
        // Ends the fighting once the brute is dead, while the loop goes on updating so that the
        // corpse can fade and the victim can rise.
        if (watches[0].done() || brute->isDead()) continue;
        if (now >= nextSwing) {
            // The next swing is counted from the last planned one and not from now, so tick
            // rounding does not add up. The attack speed is in milliseconds. The first swing comes
            // on tick 0, as 0.05 is already past 0.
            nextSwing += float(hero->stats().get(CharacterStat::AttackSpeed)) / 1000.0f;
            const int32_t dealt = gCombatSystem->attack(brute, hero, nullptr, false, 1.0f);
            log << tick << " hero hits " << dealt << " health " << brute->health() << "\n";
        }
        // One blow a second, on ticks 5, 25, 45 and so on.
        if (tick % 20 == 5 && !brute->isDead()) {
            const int32_t dealt = gCombatSystem->applyFixedDamage(9, ally, brute, DamageType::Physical, false, false);
            log << tick << " ally hits " << dealt << " health " << brute->health() << "\n";
        }
        // The hero's follower lands the last blow once the brute is nearly down.
        if (!brute->isDead() && brute->health() * 4 <= brute->maxHealth()) {
            // The hate is written before the last blow, while the brute still lives. The branch
            // opens at a quarter of the health: with a maximum of 71, at 17 but not yet at 18.
            // Should resistance leave the brute standing, it can run again on a later tick.
            log << tick << " hate" << hateOf(brute, {{hero, "hero"}, {pet, "pet"}, {ally, "ally"}}) << "\n";
            const int32_t dealt =
                gCombatSystem->applyFixedDamage(brute->health(), pet, brute, DamageType::Physical, false, false);
            const Entity* credit = brute->death().killer();
            log << tick << " pet hits " << dealt << " credit "
                << (credit == hero   ? "hero"
                    : credit == pet  ? "pet"
                    : credit == ally ? "ally"
                                     : "none")
                << "\n";
        }
    }
    return log.str();
}

// A covenant of the tests: player-led or not, with a leader, and with a
// resurrection delay for its dead.
class FixtureCovenant : public TestCovenant {
public:
    bool isPlayerCovenant() const override { return playerLed; }
    Entity* getLeader() const override { return leader.get(); }
    // The same delay for every member, whoever is asked about. The fields are public, so a test
    // can change the covenant halfway through.
    float getResurrectTime(const Entity*) const override { return resurrectSeconds; }
    bool playerLed = true;
    SafePointer<Entity> leader;
    float resurrectSeconds = 0.0f;
};

FixtureCovenant* joinNewCovenant(std::initializer_list<Entity*> members) {
    auto* covenant = new FixtureCovenant();
    gGame->diplomacy().addCovenant(covenant);
    // The new covenant is taken to be the last one, so its index is the count less one. The
    // members are given that index and do not hold the pointer.
    const int32_t index = gGame->diplomacy().getCovenantCount() - 1;
    for (Entity* member : members) member->setCovenantIndex(index);
    return covenant;
}

// The listing covers 160 units around the spot, but the returned number counts every ground item
// in the whole entity table.
int32_t countGround(const WorldPosition& where, std::string& listing) {
    listing = groundAround(where, 160.0f);
    int32_t n = 0;
    for (const auto& slot : gGame->entityTable())
        if (dynamic_cast<const ItemGround*>(slot.entity)) ++n;
    return n;
}

TEST(ActorTest, MoneyFallsInOnePileUpTo50AndForPersonsElseInFive) {
    struct Case {
        const char* type;
        int32_t money;
        const char* ground;
    };
    // The cases stand on both sides of the limit: 50 stays whole, while 53 gives five piles of 53
    // / 5 = 10 and the remaining 3. A person's 53 stays in one pile, and no money leaves no pile.
    const Case cases[] = {
        {"MonsterFixtureBrute", 50, " Moneyx50"},
        {"MonsterFixtureBrute", 53, " Moneyx10 Moneyx10 Moneyx10 Moneyx10 Moneyx10 Moneyx3"},
        {"MonsterFixtureBrute", 4, " Moneyx4"},
        {"MonsterFixtureVillager", 53, " Moneyx53"},
        {"MonsterFixtureBrute", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.money));
        // A new world for each case, so piles from the case before cannot show up in the listing.
        MonsterWorld world;
        Actor* actor = spawnActor(c.type, 2, 5, 10);
        actor->stats().set(CharacterStat::Money, c.money);
        actor->death().dropMoney();
        std::string listing;
        countGround(actor->position(), listing);
        EXPECT_EQ(listing, c.ground);
        // Dropping the money takes it from the actor, so it cannot fall a second time.
        EXPECT_EQ(actor->stats().get(CharacterStat::Money), 0);
    }
}

TEST(ActorTest, TheCovenantThatDealtMostDamageTakesTheCredit) {
    MonsterWorld world;
    Actor* victim = spawnActor("MonsterFixtureBrute", 2, 5, 10);
    Actor* a = spawnActor("MonsterFixtureHater", 2, 6, 10);
    Actor* b = spawnActor("MonsterFixtureHater", 2, 4, 10);
    Actor* c = spawnActor("MonsterFixtureHater", 2, 5, 11);
    Actor* loner = spawnActor("MonsterFixtureHater", 2, 5, 9);
    FixtureCovenant* first = joinNewCovenant({a});
    FixtureCovenant* second = joinNewCovenant({b, c});
    first->leader = a;
    second->leader = b;
    // The most damage wins although another landed the last blow, and the
    // credit goes to the covenant's leader unless the attacker belongs to it.
    victim->death().recordDamage(30, a);
    // The two blows of the second covenant add up to 20 + 15 = 35, which beats the single blow of
    // 30, although no one of its members dealt more than that.
    victim->death().recordDamage(20, c);
    victim->death().recordDamage(15, b);
    EXPECT_EQ(victim->death().pickKillCredit(loner), b);
    EXPECT_EQ(victim->death().pickKillCredit(c), c);
    // The last attacker is the one recorded last and not the one passed to pickKillCredit.
    EXPECT_EQ(victim->death().lastAttacker(), b);
    // Equal damage: the covenant that damaged first.
    victim->death().clearDamageRecords();
    victim->death().recordDamage(10, c);
    victim->death().recordDamage(10, a);
    EXPECT_EQ(victim->death().pickKillCredit(loner), b);
    // An AI covenant whose leader is far off leaves the credit to the next.
    second->playerLed = false;
    // Moves the leader to the far corner of the hall. The damage is still even, so without this
    // distance its covenant would win again as the first in the records.
    b->storePosition(HallTiles::at(14, 14));
    EXPECT_EQ(victim->death().pickKillCredit(loner), a);
    // Without covenants: the attacker, or whom it follows.
    victim->death().clearDamageRecords();
    Sentient::attachFollower(-1, loner, a);
    // Clearing the records leaves the last attacker in place. That is still the one who dealt the
    // last 10, which the check on the victim's own death below relies on.
    EXPECT_EQ(victim->death().pickKillCredit(loner), a);
    // Its own death is credited to its last attacker.
    EXPECT_EQ(victim->death().pickKillCredit(victim), a);
}

TEST(ActorTest, AModellessMonsterLiesDeadOnTheTickAfterItsDeath) {
    MonsterWorld world;
    Actor* killer = spawnActor("MonsterFixtureKiller", 3, 5, 10);
    // The direct way from alive to dead in the next update holds for a monster without a model, so
    // this is asserted first.
    ASSERT_FALSE(killer->hasModel());
    killer->takeDamage(killer->health(), nullptr, false, false, false, false, false, false);
    ASSERT_TRUE(killer->isDead());
    // The blow marks the actor dead at once, but the death state changes only in the next update.
    EXPECT_EQ(killer->death().deathState(), Actor::Alive);
    gGame->update(kTick);
    EXPECT_EQ(killer->death().deathState(), Actor::Dead);
    EXPECT_TRUE(killer->death().deathTimer().running);
    EXPECT_FLOAT_EQ(killer->death().deathTimer().length, 8.0f);
}

TEST(ActorTest, AMemberItsCovenantCannotRaiseWaitsOutEachDelayInsteadOfRetryingEveryTick) {
    MonsterWorld world;
    Actor* villager = spawnActor("MonsterFixtureVillager", 3, 5, 10);
    FixtureCovenant* covenant = joinNewCovenant({villager});
    covenant->resurrectSeconds = 2.0f;
    // The covenant offers a delay, yet this member cannot be raised. The test depends on both
    // being true at the same time.
    ASSERT_FALSE(villager->death().canBeRaised());
    villager->takeDamage(villager->health(), nullptr, false, false, false, false, false, false);
    gGame->update(kTick);
    ASSERT_EQ(villager->death().deathState(), Actor::Dead);
    EXPECT_FLOAT_EQ(villager->death().deathTimer().length, 2.0f);
    // Past the delay it stays dead, and its timer runs the delay once more.
    for (int32_t tick = 0; tick < 41; ++tick) gGame->update(kTick);
    EXPECT_EQ(villager->death().deathState(), Actor::Dead);
    EXPECT_TRUE(villager->death().deathTimer().running);
    // Close to the full 2 s is left, so the timer was started anew and not left at its end.
    EXPECT_GT(villager->death().deathTimer().remaining, 1.8f);
    EXPECT_TRUE(villager->isDead());
}

TEST(ActorTest, TheDeathPartKeepsItsDamageRecordsByCovenantAndSaturatesTheirSums) {
    MonsterWorld world;
    Actor* victim = spawnActor("MonsterFixtureBrute", 2, 5, 10);
    Actor* member = spawnActor("MonsterFixtureHater", 2, 6, 10);
    Actor* other = spawnActor("MonsterFixtureHater", 2, 4, 10);
    Actor* loner = spawnActor("MonsterFixtureHater", 2, 5, 11);
    joinNewCovenant({member});
    joinNewCovenant({other});
    ActorDeath& death = victim->death();
    death.recordDamage(5, loner);
    // No covenant, no record: only the last attacker changes.
    EXPECT_TRUE(death.damageCovenants().empty());
    EXPECT_EQ(death.lastAttacker(), loner);
    // Only 3 below the largest value, so the 10 added for the same covenant two lines later would
    // overflow; the sum has to stop at INT32_MAX.
    death.recordDamage(INT32_MAX - 3, member);
    death.recordDamage(7, other);
    death.recordDamage(10, member);
    // The covenants and the amounts are two lists with matching places, in the order of first
    // damage. The size is asserted before either is indexed.
    ASSERT_EQ(death.damageCovenants().size(), 2u);
    EXPECT_EQ(death.damageCovenants()[0], member->getCovenant());
    EXPECT_EQ(death.damageAmounts()[0], INT32_MAX);
    EXPECT_EQ(death.damageAmounts()[1], 7);
    // Negative damage is summed like any other and may take the total below zero: 7 - 20 = -13. It
    // also makes its dealer the last attacker.
    death.recordDamage(-20, other);
    EXPECT_EQ(death.damageAmounts()[1], -13);
    EXPECT_EQ(death.lastAttacker(), other);
    death.clearDamageRecords();
    EXPECT_TRUE(death.damageCovenants().empty());
    EXPECT_TRUE(death.damageAmounts().empty());
    // Each actor's records are its own.
    EXPECT_TRUE(member->death().damageCovenants().empty());
    EXPECT_EQ(member->death().lastAttacker(), nullptr);
}

TEST(ActorTest, ACorpseIsRemovedOnlyWhenDeadAndNoCovenantWillRaiseIt) {
    MonsterWorld world;
    Actor* brute = spawnActor("MonsterFixtureBrute", 2, 5, 10);
    Actor* villager = spawnActor("MonsterFixtureVillager", 2, 6, 10);
    joinNewCovenant({villager})->resurrectSeconds = 2.0f;
    // Called on a living actor this must do nothing, so the state stays alive.
    brute->death().removeCorpse();
    EXPECT_EQ(brute->death().deathState(), Actor::Alive);
    for (Actor* actor : {brute, villager})
        actor->takeDamage(actor->health(), nullptr, false, false, false, false, false, false);
    gGame->update(kTick);
    ASSERT_EQ(villager->death().deathState(), Actor::Dead);
    // The villager is dead, but its covenant still gives a resurrect time above 0, so the corpse
    // has to stay.
    villager->death().removeCorpse();
    EXPECT_EQ(villager->death().deathState(), Actor::Dead);
    EXPECT_GT(villager->death().getCovenantResurrectTime(), 0.0f);
    // The brute has no covenant, so the same call removes its corpse at once and leaves it marked
    // as killed once.
    brute->death().removeCorpse();
    EXPECT_EQ(brute->death().deathState(), Actor::Removed);
    EXPECT_TRUE(brute->death().killedOnce());
}

TEST(ActorTest, DeathRoadScenario) {
    const std::string first = runDeathRoad();
    const std::string golden = fixturePath("server/monsters/death_road.log");
    // With the variable set, the log is first written over the golden file, so the comparison
    // below passes by itself. The stream is closed at the end of this statement, before the file
    // is read back.
    if (std::getenv("THORNVALE_WRITE_GOLDEN")) std::ofstream(golden) << first;
    EXPECT_EQ(first, readWholeFile(golden));
    // The second run in the same process would differ if the first had left anything behind that
    // the new world and the seed do not reset.
    EXPECT_EQ(runDeathRoad(), first);
}

}  // namespace
