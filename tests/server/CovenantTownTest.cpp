// A new world of the covenant fixture raises two rival covenants' towns; two
// upkeep periods pass; a player whose covenant is allied with the second
// rival looks on while a member of the first strikes a member of the
// second, which means war (and the player's covenant honours its alliance),
// then a raid between the rivals starts and stops. Every line equals the
// golden log, and two runs equal each other.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/data/DatabaseEntry.h"
#include "gamedata/CovenantDefinition.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterTypeDefinition.h"
#include "gamedata/NameTables.h"
#include "server/ActorCovenant.h"
#include "server/ClassedHero.h"
#include "server/CovenantWorld.h"
#include "server/Diplomacy.h"
#include "server/Player.h"
#include "server/TestCovenant.h"
#include "server/creatures/CombatSystem.h"
#include "server/creatures/Recruit.h"
#include "server/objects/Item.h"
#include "server/objects/ItemGround.h"
#include "shared/InventoryBase.h"
#include "support/TestSupport.h"

namespace {
// The scenario drives the global game through a fixed sequence of steps and writes what it
// observes into one text log, which the test then compares. Each step logs through the same
// stream, so the order of the calls in run() is part of the expected result. The world is created
// first, then the player joins, since the later steps rely on covenant indices 0 and 1 for the
// rivals and 2 for the player. Messages and sounds gather on the connection and the server between
// steps until heard() drains them into the log.
constexpr int32_t kTown = Covenant::kTownItemGroup;

// The casts drop the fraction towards zero, so x 12.9 and y 7.2 on level 3 print as 3/12,7.
std::string at(const WorldPosition& p) {
    std::ostringstream out;
    out << p.level << "/" << int32_t(p.x) << "," << int32_t(p.y);
    return out.str();
}

// Meant for one run per object: log_ is never emptied, so a second run() on the same instance
// would append to the first log.
class Scenario {
public:
    std::string run() {
        CovenantWorld world(1);
        world_ = &world;
        gGame->clear();
        gGame->createWorld(10, 1, 0, 2, "World", 1);
        // Logged before joinPlayer(), so these counts leave out the player's covenant.
        log_ << "covenants " << gGame->diplomacy().getCovenantCount() << " ai " << gGame->diplomacy().aiCovenantCount()
             << "\n";
        joinPlayer();
        for (int32_t i = 0; i < 2; ++i) dump(i);
        payUpkeep();
        allyAndStrike();
        raid();
        // The world is a local of run() and dies on return, so the pointer to it must not outlive
        // this call.
        world_ = nullptr;
        return log_.str();
    }

private:
    // Gives null when the covenant at that index is not an ActorCovenant, which dump() turns into
    // a test failure.
    ActorCovenant* rival(int32_t i) { return dynamic_cast<ActorCovenant*>(gGame->diplomacy().getCovenant(i)); }

    void joinPlayer() {
        hero_ = addClassedHero("WarriorMale", HallTiles::at(8, 3));
        connection_ = &world_->server().connect(hero_);
        auto* own = new TestCovenant();
        own->setDefinitionByName("Human");
        own->name = "Playershold";
        own->leader = hero_;
        // The covenant is registered before its index is read and given to the hero.
        // allyAndStrike() names this covenant by the literal 2, so it has to be the third one
        // added.
        gGame->diplomacy().addCovenant(own);
        hero_->setCovenantIndex(own->index);
        log_ << "player covenant " << own->index << "\n";
    }

    void dump(int32_t i) {
        ActorCovenant* c = rival(i);
        ASSERT_NE(c, nullptr);
        log_ << "covenant " << i << " " << c->getDefinition()->name << " site " << at(c->townPosition) << " difficulty "
             << c->getDifficultyLevel() << "\n";
        log_ << "  lifestone " << c->getLifestoneHealth() << "/" << c->getLifestoneMaxHealth() << " regen "
             << c->getLifestoneRegen() << "\n";
        for (int32_t p = 0; p < Covenant::kRelicSlots; ++p)
            log_ << "  pedestal " << p << " "
                 << (c->getPedestals()[size_t(p)] ? at(c->getPedestals()[size_t(p)]->position()) : "-") << "\n";
        // Empty slots are skipped but m still counts them, so the log shows the real slot number.
        // A member without an actor prints "-" and health 0.
        for (size_t m = 0; m < c->getMemberSlots().size(); ++m) {
            const Recruit* member = c->getMemberSlots()[m];
            if (!member) continue;
            const Actor* actor = member->actor.get();
            log_ << "  member " << m << (member->hero ? " leader " : " ")
                 << (actor && actor->monsterType() ? actor->monsterType()->entry->name : "-") << " level "
                 << member->getStat(CharacterStat::Level) << " health " << (actor ? actor->maxHealth() : 0) << "\n";
        }
        log_ << "  leader money " << (c->getLeader() ? c->getLeader()->getStat(CharacterStat::Money) : -1)
             << " crystals " << c->stats.get(CovenantStat::Money) << "\n";
        // Relic slots follow the guard slots in the town group. Subtracting 4 turns a slot into a
        // pedestal index, slot 4 giving 0 and slot 5 giving 1, so the literal must agree with
        // kGuardSlots.
        for (int32_t slot = Covenant::kGuardSlots; slot < Covenant::kGuardSlots + Covenant::kRelicSlots; ++slot) {
            const ItemBase* relic = c->getItem(kTown, slot);
            if (!relic) continue;
            const ItemGround* display = c->getRelicDisplays().size() > size_t(slot - 4)
                                            ? c->getRelicDisplays()[size_t(slot - 4)].get()
                                            : nullptr;
            const Entity* pedestal = c->getPedestals()[size_t(slot - 4)];
            // Prints 1 only when the display exists and is parented to the pedestal of the same
            // index, otherwise 0.
            log_ << "  relic " << slot << " " << relic->getEntry()->name << " on pedestal "
                 << (display && pedestal && display->parentEntity() == pedestal->entityNumber()) << "\n";
        }
        for (int32_t slot = 0; slot < ActorCovenant::kStoreSlots; ++slot)
            if (const ItemBase* item = c->getItem(ActorCovenant::kStoreGroup, slot))
                log_ << "  store " << slot << " " << item->getEntry()->name << "\n";
        log_ << "  multipliers lifestone " << c->getStatMultiplier(CovenantMultiplier::LifeStone) << " taxes "
             << c->getStatMultiplier(CovenantMultiplier::Taxes) << "\n";
        // Runs through 3 inclusive, so it also logs the covenant's stance towards itself and
        // towards an index beyond the three that treaties() compares.
        for (int32_t other = 0; other <= 3; ++other)
            log_ << "  toward " << other << " relation " << c->getRelation(other) << " treaty "
                 << gCovenantTreatyTable.nameAt(c->getTreaty(other)) << "\n";
    }

    void payUpkeep() {
        for (int32_t period = 0; period < 2; ++period) {
            // The first period is collected without moving the clock; the second first advances
            // the timers by one full tax period.
            if (period) gGame->diplomacy().tickTimers(gGameData->taxPeriod);
            gGame->diplomacy().collectUpkeep();
            for (int32_t i = 0; i < 2; ++i)
                log_ << "upkeep " << period << " covenant " << i << " income " << rival(i)->getIncome() << " crystals "
                     << rival(i)->stats.get(CovenantStat::Money) << "\n";
        }
    }

    // Logs only the texts containing "$$" but every sound, then clears both lists, so each call
    // reports just what arrived since the previous one.
    void heard() {
        for (const std::string& line : connection_->texts())
            if (line.find("$$") != std::string::npos) log_ << "heard " << line << "\n";
        connection_->texts().clear();
        for (const CapturingServer::Sound& sound : world_->server().sounds) log_ << "sound " << sound.name << "\n";
        world_->server().sounds.clear();
    }

    // Visits the pairs 0-1, 0-2 and 1-2 and logs each from both sides, so a treaty changed on one
    // side only would show.
    void treaties() {
        for (int32_t a = 0; a < 3; ++a)
            for (int32_t b = a + 1; b < 3; ++b)
                log_ << "treaty " << a << " " << b << " "
                     << gCovenantTreatyTable.nameAt(gGame->diplomacy().getCovenant(a)->getTreaty(b)) << " "
                     << gCovenantTreatyTable.nameAt(gGame->diplomacy().getCovenant(b)->getTreaty(a)) << "\n";
    }

    void allyAndStrike() {
        // Drains whatever is already waiting, so the next call shows only what the alliance
        // caused.
        heard();
        gGame->diplomacy().setTreaty(1, 2, CovenantTreaty::Alliance, true);
        heard();
        Actor* striker = rival(0)->getMemberEntity(0);
        Actor* victim = rival(1)->getMemberEntity(0);
        // A failed ASSERT returns from this helper alone, and it needs a function returning void,
        // which is why the steps write to log_ instead of returning text.
        ASSERT_NE(striker, nullptr);
        ASSERT_NE(victim, nullptr);
        int32_t blows = 0, dealt = 0;
        // A blow may deal nothing, so it is repeated until one does, 50 times at most. Two blows
        // for 0 and a third for 7 log "struck after 3 blows for 7".
        while (dealt == 0 && blows < 50) {
            // The towns stand apart: the blow is forced past its reach.
            dealt = gCombatSystem->attack(victim, striker, nullptr, true, 1.0f);
            ++blows;
        }
        log_ << "struck after " << blows << " blows for " << dealt << "\n";
        heard();
        treaties();
    }

    void raid() {
        rival(0)->raidTarget = 1;
        gGame->diplomacy().startRaid(0, 1);
        heard();
        treaties();
        gGame->diplomacy().stopRaid(0, 1);
        heard();
        treaties();
    }

    std::ostringstream log_;
    CovenantWorld* world_ = nullptr;
    Player* hero_ = nullptr;
    ServerConnection* connection_ = nullptr;
};

TEST(CovenantTownTest, ANewWorldRaisesTheRivalsTownsAndAStrikeDragsInTheAllies) {
    const std::string first = Scenario().run();
    const std::string golden = fixturePath("server/covenants/covenant_towns.log");
    // With the variable set, even to an empty value, the golden file is rewritten first. The
    // temporary stream closes at the end of this statement, so the read below sees the complete
    // new text.
    if (std::getenv("THORNVALE_WRITE_GOLDEN")) std::ofstream(golden) << first;
    EXPECT_EQ(first, readWholeFile(golden));
    // A fresh Scenario in the same process must give the same text, which catches state left over
    // from the first run.
    EXPECT_EQ(Scenario().run(), first);
}

}  // namespace
