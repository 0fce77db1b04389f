// Factions and a covenant on the covenant fixture, seed 1, on the capturing
// host: a hero kills three mirelings and the factions think less of the
// wayfarers; a covenant of three members made from their records sees its
// lifestone worn down by a mireling's bites, warned of at each mark, healed
// past the marks and broken; a member of a second covenant strikes one of
// the first and the two are at war. Every line equals the golden log, and a
// second run writes the same.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/RandomSystem.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "gamedata/EnumNames.h"
#include "gamedata/NameTables.h"
#include "server/Actor.h"
#include "server/ClassedHero.h"
#include "server/CovenantWorld.h"
#include "server/Diplomacy.h"
#include "server/Player.h"
#include "server/TestCovenant.h"
#include "server/creatures/CombatSystem.h"
#include "server/creatures/Recruit.h"
#include "server/creatures/StatusEffect.h"
#include "server/objects/Item.h"
#include "shared/InventoryBase.h"
#include "support/TestSupport.h"

namespace {

// A covenant that owns its records and counts its falls.
class ScenarioCovenant : public TestCovenant {
public:
    // The covenant holds its records as plain pointers, and this is where they are freed. A record
    // must not be deleted elsewhere once it has been added.
    ~ScenarioCovenant() override {
        for (Recruit* member : members) delete member;
    }
    // Counts the call and leaves the members in place, so the log can show how often the covenant
    // fell.
    void releaseMembers() override { ++falls; }
    int32_t falls = 0;
};

// The cast drops the fraction of the seconds: 12.9 is written as 12, which keeps the log's lines
// short and stable.
std::string clockText(const GameClock& c) {
    return std::to_string(c.days) + ":" + std::to_string(c.hours) + ":" + std::to_string(c.minutes) + ":" +
           std::to_string(int32_t(c.seconds));
}

// Keeps the effects whose names begin with "Enhancement". Each name gets a leading space, so the
// result can be appended straight to a log line and is empty when nothing matches.
std::string effectsOf(const Actor& actor) {
    std::string out;
    for (const StatusEffect* effect : actor.statusEffects())
        if (effect->getEntry()->name.rfind("Enhancement", 0) == 0) out += " " + effect->getEntry()->name;
    return out;
}

// Walks the equipment slots in rising order up to None, which is excluded, and skips empty ones.
// Equal texts therefore mean the same item names in the same slots, which is how a member is
// compared with its record.
std::string itemsOf(const InventoryBase& inventory) {
    std::string out;
    for (int32_t slot = 0; slot < EquipedLocation::None; ++slot)
        if (const ItemBase* item = inventory.getItem(InventoryGroupIndex::Equipment, slot))
            out += " " + std::to_string(slot) + "=" + item->getEntry()->name;
    return out;
}

// Plays the story step by step into log_. The steps share the pointers below: makeCovenant sets
// home_, stone_ and biter_ for the later ones. An object is good for one run, because the log is
// not cleared between runs.
class Scenario {
public:
    std::string run() {
        // The world is local to this call, so the pointers kept in the members are of use only
        // until it returns. The log text is all that leaves.
        CovenantWorld world(1);
        world_ = &world;
        hero_ = addClassedHero("WarriorMale", HallTiles::at(3, 3));
        connection_ = &world.server().connect(hero_);
        // The order is fixed: the lifestone must exist before it is worn down, the rival's strike
        // needs a living member of the first covenant, and the break comes last because it takes
        // the stone to zero.
        killMirelings();
        makeCovenant();
        wearDownLifestone();
        strikeAcrossCovenants();
        breakLifestone();
        world_ = nullptr;
        return log_.str();
    }

private:
    // Clears the other texts along with the lifestone's, so a message is logged once, next to the
    // step that caused it.
    void heard() {
        for (const std::string& line : connection_->texts())
            if (line.find("Lifestone") != std::string::npos) log_ << "heard " << line << "\n";
        connection_->texts().clear();
    }

    // Logs how the three factions regard the wayfarers, not the reverse. Called once before the
    // kills and after each of the three, it writes twelve lines.
    void reputations() {
        const int32_t wayfarers = CovenantWorld::faction("FactionWayfarers");
        for (const char* name : {"FactionMirefolk", "FactionRestless", "FactionTown"})
            log_ << "reputation " << name << " FactionWayfarers "
                 << gFactionSystem->getReputation(CovenantWorld::faction(name), wayfarers) << "\n";
    }

    void killMirelings() {
        reputations();
        const char* types[] = {"MonsterMirelingWhelp", "MonsterMirelingWhelp", "MonsterMirelingSkulker"};
        for (int32_t i = 0; i < 3; ++i) {
            // Each stands beside the hero, where the last one fell.
            Actor* mireling = CovenantWorld::spawn(types[i], 2, 4, 3);
            int32_t blows = 0;
            // The cap ends the loop if the blows stop doing harm; the log line would then show 400
            // blows and dead 0.
            while (!mireling->isDead() && blows < 400) {
                // The target comes first and the attacker second, here and in the other calls to
                // attack.
                gCombatSystem->attack(mireling, hero_, nullptr, false, 1.0f);
                ++blows;
            }
            log_ << "kill " << types[i] << " blows " << blows << " dead " << mireling->isDead() << "\n";
            reputations();
        }
    }

    void makeCovenant() {
        home_ = new ScenarioCovenant();
        home_->name = "Emberhold";
        // Added before the records are made, since they copy the covenant's index.
        gGame->diplomacy().addCovenant(home_);
        const char* types[] = {"MonsterCovenantWarrior", "MonsterCovenantWarrior", "MonsterCovenantRogue"};
        for (int32_t i = 0; i < 3; ++i) {
            // The levels come out as 3, 4 and 5, and the first record alone is marked as the hero.
            Recruit* record = recordOf(types[i], 3 + i, i == 0);
            record->covenantIndex = home_->index;
            home_->addMemberRecord(record);
            Actor* member = record->spawnActor(home_, true);
            record->placeActor(HallTiles::at(6 + i, 5));
            log_ << "member " << i << " " << types[i] << " level " << member->getStat(CharacterStat::Level) << " items"
                 << itemsOf(*member->inventory()) << " effects" << effectsOf(*member) << "\n";
            // The spawned member must carry the record's numbers and not ones rolled anew for its
            // type.
            for (int32_t stat :
                 {int32_t(CharacterStat::Level), int32_t(CharacterStat::BaseStrength), int32_t(CharacterStat::Xp)})
                EXPECT_EQ(member->getStat(stat), record->stats.get(stat)) << i << " " << stat;
            EXPECT_EQ(itemsOf(*member->inventory()), itemsOf(*record->inventory)) << i;
            // A one-way check: each effect in the record must be on the member, while the member
            // may have more.
            for (DatabaseIndex kept : record->statusEffects)
                EXPECT_NE(effectsOf(*member).find(gDatabase->getEntry(kept)->name), std::string::npos) << i;
        }
        stone_ = new Entity();
        stone_->storePosition(HallTiles::at(9, 4));
        gGame->addEntity(stone_, 0, false);
        stone_->setMaxHealth(900);
        stone_->setHealth(900);
        home_->setLifestone(stone_);
        biter_ = CovenantWorld::spawn("MonsterMirelingSkulker", 6, 10, 4);
    }

    // A person of the type raised to the level with a sword and a mark,
    // captured as a record and let go from the world.
    Recruit* recordOf(const char* type, int32_t level, bool hero) {
        // The source is a throwaway: it is spawned, equipped, copied into the record and deleted
        // again before the method returns.
        Actor* source = CovenantWorld::spawn(type, level, 12, 3);
        auto* sword = new Item();
        sword->setEntry(gDatabase->findEntry("SwordFixture"));
        sword->finishSetup();
        source->inventory()->putItem(InventoryGroupIndex::Equipment, EquipedLocation::HandPrimary, sword);
        source->addOwnStatusEffect(gDatabase->findEntry("EnhancementFixtureFury"));
        auto* record = new Recruit();
        record->hero = hero;
        record->captureFrom(source);
        // Assigned after the capture, so the list holds this one effect whatever the capture put
        // there.
        record->statusEffects = {gDatabase->findEntry("EnhancementFixtureFury")->index};
        record->nameIndex = uint32_t(source->nameIndex());
        // Must come after the last read from source. The record outlives it and belongs to the
        // caller until a covenant takes it.
        gGame->deleteEntity(source, true);
        return record;
    }

    // Bites until the stone's health is at most the mark; the covenant ticks
    // after each.
    void biteDownTo(int32_t mark) {
        int32_t bites = 0;
        // Health is tested before a bite, so the last one may carry it below the mark. The cap of
        // 2000 ends the loop if the mark is out of reach.
        while (stone_->health() > mark && bites < 2000) {
            gCombatSystem->attack(stone_, biter_, nullptr, false, 4.0f);
            // Updating between bites lets the covenant see each new health value, and its warnings
            // are collected before the next bite.
            home_->update(0.05f);
            ++bites;
            heard();
        }
        log_ << "bitten " << bites << " health " << stone_->health() << " destroyed " << home_->destroyed << "\n";
    }

    void regenerateTo(int32_t mark) {
        int32_t ticks = 0;
        // The cap is 20000 ticks of 0.05 s, or 1000 s of covenant time. Without regeneration the
        // loop would run to it.
        while (stone_->health() < mark && ticks < 20000) {
            home_->update(0.05f);
            ++ticks;
            heard();
        }
        log_ << "regenerated " << ticks << " health " << stone_->health() << " mark " << home_->getAnnouncedFraction()
             << "\n";
    }

    void wearDownLifestone() {
        // Of 900 health, 440 is just under half and 220 just under a quarter.
        biteDownTo(440);
        biteDownTo(220);
        home_->setLifestoneRegen(600);
        regenerateTo(252);
        // Regeneration is still on here, so the updates between bites heal the stone and the
        // logged bite count includes making up for that. The stone then climbs from about 215 to
        // 279, or 31% of its health.
        biteDownTo(215);
        regenerateTo(279);
        // Turned off so that the final bites are not working against healing.
        home_->setLifestoneRegen(0);
    }

    void strikeAcrossCovenants() {
        rival_ = new ScenarioCovenant();
        rival_->name = "Thornwatch";
        gGame->diplomacy().addCovenant(rival_);
        Recruit* record = recordOf("MonsterCovenantRogue", 5, false);
        record->covenantIndex = rival_->index;
        rival_->addMemberRecord(record);
        Actor* striker = record->spawnActor(rival_, true);
        record->placeActor(HallTiles::at(7, 6));
        // Moves the clock on so that the treaty times in the log can be told from the world's
        // starting time. Seven more minutes may pass the hour, as 55 + 7 = 62 does, hence the
        // normalize.
        gGame->clock().minutes += 7;
        gGame->clock().normalize();
        Actor* victim = home_->getMemberSlots()[1]->actor.get();
        int32_t blows = 0;
        int32_t dealt = 0;
        // A blow may deal nothing, so the striker tries until one does harm, at most 50 times.
        while (dealt == 0 && blows < 50) {
            dealt = gCombatSystem->attack(victim, striker, nullptr, false, 1.0f);
            ++blows;
        }
        // Each covenant keeps its own treaty and time toward the other, so both sides are logged.
        for (Covenant* c : {static_cast<Covenant*>(home_), static_cast<Covenant*>(rival_)}) {
            const int32_t other = c == home_ ? rival_->index : home_->index;
            log_ << "treaty " << c->name << " " << gCovenantTreatyTable.nameAt(c->getTreaty(other)) << " since "
                 << clockText(c->getTreatyTime(other)) << "\n";
        }
        log_ << "struck after " << blows << " blows for " << dealt << "\n";
    }

    void breakLifestone() {
        biteDownTo(0);
        // Two more hits on a stone already bitten down, one through combat and one straight to the
        // covenant. The count of falls logged next covers all of them.
        gCombatSystem->attack(stone_, biter_, nullptr, false, 4.0f);
        home_->onAttack(stone_, biter_, 10, false);
        log_ << "falls " << home_->falls << " glow " << stone_->lightFalloff() << "\n";
    }

    std::ostringstream log_;
    CovenantWorld* world_ = nullptr;
    Player* hero_ = nullptr;
    ServerConnection* connection_ = nullptr;
    ScenarioCovenant* home_ = nullptr;
    ScenarioCovenant* rival_ = nullptr;
    Entity* stone_ = nullptr;
    Actor* biter_ = nullptr;
};

TEST(FactionCovenantTest, KillsMoveReputationsALifestoneWarnsAndFallsAndAStrikeMeansWar) {
    const std::string first = Scenario().run();
    const std::string golden = fixturePath("server/covenants/factions_lifestone.log");
    // With the variable set, the log is rewritten first and the comparison below reads it back.
    // The temporary stream closes at the end of the statement, so the file is complete by then.
    if (std::getenv("THORNVALE_WRITE_GOLDEN")) std::ofstream(golden) << first;
    EXPECT_EQ(first, readWholeFile(golden));
    // A new Scenario in the same process: state left behind in the global systems by the first run
    // would show as a difference.
    EXPECT_EQ(Scenario().run(), first);
}

}  // namespace
