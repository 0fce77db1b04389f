// Factions on the covenant fixture: the relation levels by the thresholds,
// covenants and heroes, what a kill does to the reputations, war and peace,
// and the reputations' world-file record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/data/Database.h"
#include "engine/net/BitStream.h"
#include "gamedata/NameTables.h"
#include "server/ClassedHero.h"
#include "server/Covenant.h"
#include "server/CovenantWorld.h"
#include "server/Diplomacy.h"
#include "server/Entity.h"
#include "server/Player.h"
#include "server/TestCovenant.h"

namespace {

// Checks the faction system by setting up reputations, covenants or wars and reading back levels,
// numbers or whole snapshots. A reputation has a direction: the first faction's view of the
// second, which may differ from the view the other way. Creatures, heroes and covenant members are
// spawned into the fixture's hall and judged by their faction or covenant. The world is built anew
// for each test, so changes to the global faction system do not carry over, and records() gives a
// text snapshot for before-and-after comparisons.
class FactionSystemTest : public ::testing::Test {
protected:
    FactionSystem& factions() { return *gFactionSystem; }
    static int32_t f(const char* name) { return CovenantWorld::faction(name); }
    // Returns a covenant already added, so its index is ready for join and setTreaty. The check is
    // an EXPECT because an ASSERT cannot stand in a function that returns a value.
    Covenant* covenant() {
        auto* covenant = new TestCovenant();
        EXPECT_TRUE(gGame->diplomacy().addCovenant(covenant));
        return covenant;
    }
    // Sets the index on the entity and adds no member record; the relation and kill rules tested
    // here need no more.
    static void join(Entity* entity, Covenant* covenant) { entity->setCovenantIndex(covenant->index); }
    // Every faction's records as one line per record, for comparisons.
    std::vector<std::string> records() {
        // A line reads like "FactionKiln FactionMirefolk 50.000000 war". Lines follow the
        // factions' order and then each one's record order, so two snapshots are equal when the
        // records, their order, the values to six decimals and the war marks agree.
        std::vector<std::string> lines;
        for (int32_t i = 0; i < factions().factionCount(); ++i)
            for (const FactionReputation& r : factions().getFaction(i)->reputations)
                lines.push_back(factions().getFactionEntryName(i) + " " + factions().getFactionEntryName(r.other) +
                                " " + std::to_string(r.reputation) + (r.atWar ? " war" : ""));
        return lines;
    }

    CovenantWorld world_;
};

TEST_F(FactionSystemTest, FactionsAndSettingsComeFromTheDatabase) {
    ASSERT_TRUE(world_.built());
    EXPECT_EQ(factions().factionCount(), 5);
    EXPECT_EQ(factions().getFactionEntryName(factions().playerFaction()), "FactionWayfarers");
    EXPECT_EQ(factions().getFactionEntryName(factions().npcFaction()), "FactionTown");
    EXPECT_EQ(factions().getFactionName(f("FactionMirefolk")), "Mirefolk");
    EXPECT_EQ(factions().changePerKill(), -10.0f);
    EXPECT_FLOAT_EQ(factions().getReputation(f("FactionMirefolk"), f("FactionRestless")), 10.0f);
    EXPECT_FLOAT_EQ(factions().getReputation(f("FactionTown"), f("FactionWayfarers")), 70.0f);
    // No record: the default; a faction with itself: 100; unknowns: 50.
    EXPECT_FLOAT_EQ(factions().getReputation(f("FactionKiln"), f("FactionRestless")), 50.0f);
    EXPECT_FLOAT_EQ(factions().getReputation(f("FactionKiln"), f("FactionKiln")), 100.0f);
    EXPECT_FLOAT_EQ(factions().getReputation(-1, f("FactionKiln")), 50.0f);
    EXPECT_FLOAT_EQ(factions().getReputation(f("FactionKiln"), 99), 50.0f);
    // A stored record wins over the built-in 100 for a faction with itself.
    factions().setReputationRecord(f("FactionKiln"), f("FactionKiln"), 30.0f);
    EXPECT_FLOAT_EQ(factions().getReputation(f("FactionKiln"), f("FactionKiln")), 30.0f);
    EXPECT_TRUE(factions().canGoToWar(f("FactionMirefolk"), f("FactionRestless")));
    EXPECT_FALSE(factions().canGoToWar(f("FactionMirefolk"), f("FactionKiln")));
    // Works from creature types: the whelp belongs to the mirefolk and the townsperson to the
    // town, so 10 is how the mirefolk see the town.
    EXPECT_FLOAT_EQ(factions().getReputationBetween(CovenantWorld::type("MonsterMirelingWhelp"),
                                                    CovenantWorld::type("MonsterTownsperson")),
                    10.0f);
    // Quest rewards stay within 0..100.
    factions().changeReputation(f("FactionTown"), f("FactionWayfarers"), 45.0f);
    // 70 + 45 would be 115, so the upper bound applies.
    EXPECT_FLOAT_EQ(factions().getReputation(f("FactionTown"), f("FactionWayfarers")), 100.0f);
    factions().changeReputation(f("FactionKiln"), f("FactionTown"), -15.0f);
    // A drop of 15 ends at exactly 0, the lower bound.
    EXPECT_FLOAT_EQ(factions().getReputation(f("FactionKiln"), f("FactionTown")), 0.0f);
}

TEST_F(FactionSystemTest, ThresholdsTurnReputationsIntoLevels) {
    Actor* mireling = CovenantWorld::spawn("MonsterMirelingWhelp", 2, 3, 3);
    Actor* villager = CovenantWorld::spawn("MonsterTownsperson", 2, 5, 3);
    // Each level spans 20 points and its lower edge belongs to it: 19.9 is still level 0 and 20.0
    // is level 1. Values outside 0..100 fall into the end levels, as -5 and 130 show.
    const struct {
        float reputation;
        int32_t level;
    } kRows[] = {{-5.0f, 0}, {19.9f, 0}, {20.0f, 1}, {39.9f, 1}, {40.0f, 2},
                 {59.9f, 2}, {60.0f, 3}, {79.9f, 3}, {80.0f, 4}, {130.0f, 4}};
    for (const auto& row : kRows) {
        factions().setReputationRecord(f("FactionMirefolk"), f("FactionTown"), row.reputation);
        // The same number is checked through two creatures and directly, so both ways must use the
        // same thresholds.
        EXPECT_EQ(factions().getRelationLevel(mireling, villager), row.level) << row.reputation;
        EXPECT_EQ(factions().reputationToLevel(row.reputation), row.level) << row.reputation;
    }
    // The other way round goes by the town's own default.
    EXPECT_EQ(factions().getRelationLevel(villager, mireling), 2);
}

TEST_F(FactionSystemTest, RelationLevelsOfCreaturesHeroesAndCovenants) {
    Actor* mireling = CovenantWorld::spawn("MonsterMirelingWhelp", 2, 3, 3);
    Actor* kin = CovenantWorld::spawn("MonsterMirelingSkulker", 2, 4, 3);
    Actor* villager = CovenantWorld::spawn("MonsterTownsperson", 2, 5, 3);
    Player* hero = addClassedHero("Warrior", HallTiles::at(6, 3));
    Actor* memberA = CovenantWorld::spawn("MonsterMirelingWhelp", 2, 3, 5);
    Actor* fellowA = CovenantWorld::spawn("MonsterTownsperson", 2, 4, 5);
    Actor* memberB = CovenantWorld::spawn("MonsterMirelingWhelp", 2, 5, 5);
    Covenant* a = covenant();
    Covenant* b = covenant();
    // memberA is a mireling and fellowA a townsperson. Their creature factions differ, so the
    // level 4 expected below can come only from the shared covenant.
    join(memberA, a);
    join(fellowA, a);
    join(memberB, b);
    Entity plain;

    // The subject judges the object, so swapping the two can change the level: the mireling sees
    // the hero at 0, the hero sees the mireling at 2. A covenant member counts as one of the
    // player faction toward outsiders, which is why memberA, itself a mireling, sees another
    // mireling at 2 and not at 4.
    const struct {
        const char* name;
        const Entity* subject;
        const Entity* object;
        int32_t level;
    } kRows[] = {
        {"missing", nullptr, mireling, 2},
        {"not a creature", mireling, &plain, 2},
        {"own faction", mireling, kin, 4},
        {"a mireling hates a hero: the player faction", mireling, hero, 0},
        {"a hero by the player faction's default", hero, mireling, 2},
        {"a hero likes the town", hero, villager, 3},
        {"same covenant", memberA, fellowA, 4},
        {"covenants at peace", memberA, memberB, 2},
        {"a member likes the town", memberA, villager, 3},
        {"a member likes a hero of no covenant", memberA, hero, 3},
        {"a member judges a mireling as the player faction", memberA, mireling, 2},
        {"a mireling judges a member as the player faction", mireling, memberA, 0},
        {"the town judges a member as the player faction", villager, memberB, 3},
    };
    for (const auto& row : kRows)
        EXPECT_EQ(factions().getRelationLevel(row.subject, row.object), row.level) << row.name;

    // Set on one covenant alone; the other's treaty stays as it was, which the last check of this
    // test relies on.
    a->setTreaty(b->index, CovenantTreaty::War);
    EXPECT_EQ(factions().getRelationLevel(memberA, memberB), 0);
    // Replaces the war. A raid gives the same level 0, against 2 at peace.
    a->setTreaty(b->index, CovenantTreaty::Raid);
    EXPECT_EQ(factions().getRelationLevel(memberA, memberB), 0);
    // Each side goes by its own treaty.
    EXPECT_EQ(factions().getRelationLevel(memberB, memberA), 2);
}

TEST_F(FactionSystemTest, WarOverridesReputationUntilPeace) {
    Actor* mireling = CovenantWorld::spawn("MonsterMirelingWhelp", 2, 3, 3);
    Actor* villager = CovenantWorld::spawn("MonsterTownsperson", 2, 5, 3);
    const int32_t mire = f("FactionMirefolk"), town = f("FactionTown"), kiln = f("FactionKiln");
    // 90 would mean level 4 by itself, so the 0 expected below must come from the war.
    factions().setReputationRecord(mire, town, 90.0f);
    // One declaration puts both directions at war.
    factions().declareWar(mire, town);
    EXPECT_TRUE(factions().areAtWar(mire, town));
    EXPECT_TRUE(factions().areAtWar(town, mire));
    EXPECT_EQ(factions().getRelationLevel(mireling, villager), 0);
    // A declaration makes a missing record at 50.
    factions().declareWar(kiln, mire);
    EXPECT_FLOAT_EQ(factions().getReputation(kiln, mire), 50.0f);
    // An unknown faction is passed over: no war comes of it.
    factions().declareWar(kiln, -1);
    EXPECT_FALSE(factions().areAtWar(kiln, -1));

    const MonsterTypeDefinition* whelp = CovenantWorld::type("MonsterMirelingWhelp");
    const MonsterTypeDefinition* townsperson = CovenantWorld::type("MonsterTownsperson");
    // Without a second type there is nothing to end. The war is still on afterwards, or the next
    // call could not return true.
    EXPECT_FALSE(gGame->endWarBetween(whelp, nullptr));
    EXPECT_TRUE(gGame->endWarBetween(whelp, townsperson));
    EXPECT_FALSE(factions().areAtWar(mire, town));
    EXPECT_FALSE(factions().areAtWar(town, mire));
    // The result tells whether a war was ended, so a repeat returns false.
    EXPECT_FALSE(gGame->endWarBetween(whelp, townsperson));
    // The reputation of 90 was kept through the war and counts again, giving level 4.
    EXPECT_EQ(factions().getRelationLevel(mireling, villager), 4);
    // Peace is made for the one pair; the mirefolk's war with the kiln goes on.
    EXPECT_TRUE(factions().areAtWar(kiln, mire));
}

TEST_F(FactionSystemTest, AFactionChangeLastsAsLongAsItsEffect) {
    Actor* mireling = CovenantWorld::spawn("MonsterMirelingWhelp", 2, 3, 3);
    Actor* villager = CovenantWorld::spawn("MonsterTownsperson", 2, 5, 3);
    DatabaseEntry* charm = gDatabase->findEntry("StatusEffectFixtureCharm");
    DatabaseEntry* lost = gDatabase->findEntry("StatusEffectFixtureLostCharm");
    ASSERT_TRUE(charm && lost);
    mireling->addStatusEffect(charm, nullptr, 1.0f);
    EXPECT_EQ(mireling->factionIndex(), f("FactionTown"));
    // The villager now sees one of its own faction, hence 4, where an uncharmed mireling gets 2 by
    // the town's default.
    EXPECT_EQ(factions().getRelationLevel(villager, mireling), 4);
    // Ending the effect gives back the faction held before it.
    mireling->discardStatusEffects(charm, nullptr);
    EXPECT_EQ(mireling->factionIndex(), f("FactionMirefolk"));
    // A faction without an entry leaves the holder's own in place.
    mireling->addStatusEffect(lost, nullptr, 1.0f);
    EXPECT_EQ(mireling->factionIndex(), f("FactionMirefolk"));
    // Ending an effect that changed nothing must leave the faction alone too.
    mireling->discardStatusEffects(lost, nullptr);
    EXPECT_EQ(mireling->factionIndex(), f("FactionMirefolk"));
}

TEST_F(FactionSystemTest, KillsMoveTheReputationsOfTheVictimsFriends) {
    // A hero (the wayfarers) kills a mireling. The mirefolk lose 10 toward the
    // wayfarers; the restless, who like the mirefolk at 80 and the wayfarers
    // at 50, lose 80% of it; the kiln like the mirefolk at 40 only, the town
    // at 10: both keep theirs; the wayfarers like the mirefolk no more than
    // themselves.
    const int32_t mire = f("FactionMirefolk"), way = f("FactionWayfarers");
    // These four records put the restless and the kiln on either side of the rule: fond enough of
    // the mirefolk to take offence, or not.
    factions().setReputationRecord(f("FactionRestless"), mire, 80.0f);
    factions().setReputationRecord(f("FactionRestless"), way, 50.0f);
    factions().setReputationRecord(f("FactionKiln"), mire, 40.0f);
    factions().setReputationRecord(f("FactionKiln"), way, 30.0f);
    Actor* mireling = CovenantWorld::spawn("MonsterMirelingWhelp", 2, 3, 3);
    Player* hero = addClassedHero("Warrior", HallTiles::at(6, 3));

    // The killer comes first and the victim second.
    notifyGameSystems(hero, mireling);
    // The mirefolk go from 10 to 0. The restless take 80% of the -10, which is -8, and go from 50
    // to 42. The other three rows are the values held before the kill.
    const struct {
        const char* faction;
        float towardWayfarers;
    } kRows[] = {{"FactionMirefolk", 0.0f},
                 {"FactionRestless", 42.0f},
                 {"FactionKiln", 30.0f},
                 {"FactionTown", 70.0f},
                 {"FactionWayfarers", 100.0f}};
    for (const auto& row : kRows)
        EXPECT_FLOAT_EQ(factions().getReputation(f(row.faction), way), row.towardWayfarers) << row.faction;

    // Unclamped: the next kill takes the mirefolk below 0.
    notifyGameSystems(hero, mireling);
    // changeReputation stops at 0, but a kill does not: 0 - 10 is stored as -10.
    EXPECT_FLOAT_EQ(factions().getReputation(mire, way), -10.0f);
    // A suppressed kill changes nothing.
    factions().onKill(hero, mireling, 1);
    EXPECT_FLOAT_EQ(factions().getReputation(mire, way), -10.0f);
}

TEST_F(FactionSystemTest, KillsBetweenCovenantMembersOrOfFactionlessCreaturesChangeNothing) {
    Actor* memberA = CovenantWorld::spawn("MonsterMirelingWhelp", 2, 3, 5);
    Actor* memberB = CovenantWorld::spawn("MonsterTownsperson", 2, 5, 5);
    Covenant* a = covenant();
    Covenant* b = covenant();
    join(memberA, a);
    join(memberB, b);
    Actor* mireling = CovenantWorld::spawn("MonsterMirelingWhelp", 2, 3, 3);
    Actor* factionless = CovenantWorld::spawn("MonsterMirelingWhelp", 2, 4, 3);
    // An index of -1 stands for no faction.
    factionless->setFactionIndex(-1);
    // Taken after the set-up and before the first kill, so that a difference can come only from
    // the calls below.
    const std::vector<std::string> before = records();

    // Both pairs are tried with the roles swapped, since killer and victim are treated
    // differently.
    notifyGameSystems(memberA, memberB);
    notifyGameSystems(memberB, memberA);
    notifyGameSystems(factionless, mireling);
    notifyGameSystems(mireling, factionless);
    // A missing victim must be tolerated as well and leave the records untouched.
    factions().applyKillToReputations(mireling, nullptr, -10.0f);
    EXPECT_EQ(records(), before);

    // A member killing a mireling counts as the player faction.
    notifyGameSystems(memberA, mireling);
    EXPECT_FLOAT_EQ(factions().getReputation(f("FactionMirefolk"), f("FactionWayfarers")), 0.0f);
}

TEST_F(FactionSystemTest, ReputationsSurviveTheWorldFileInBothStreamModes) {
    const int32_t mire = f("FactionMirefolk"), town = f("FactionTown"), kiln = f("FactionKiln");
    // The three changes cover what a record can hold: a fractional value, 10 + 25.5 = 35.5; a war
    // mark on a record that the declaration itself creates; and a negative value.
    factions().changeReputation(mire, town, 25.5f);
    factions().declareWar(kiln, mire);
    factions().setReputationRecord(town, kiln, -12.25f);
    const std::vector<std::string> changed = records();
    // The load at the end of the first round brings the changed records back, so the second round
    // saves the same state in the other mode.
    for (const bool packed : {false, true}) {
        BitStream stream;
        // The mode is set before the first write, and the same stream object is read back, so
        // writing and reading agree on it.
        stream.setBitPacked(packed);
        factions().saveReputations(stream);
        // The world reset restores the database's values first.
        gGame->diplomacy().reloadFactions();
        // Proves that the reset undid the changes. Without this, a load that did nothing could
        // pass the comparison below.
        EXPECT_NE(records(), changed);
        // Reading starts again from the first byte written.
        stream.rewind();
        ASSERT_TRUE(factions().loadReputations(stream)) << packed;
        EXPECT_EQ(records(), changed) << packed;
    }
}

TEST_F(FactionSystemTest, ASavedFactionThatIsGoneIsIgnored) {
    BitStream stream;
    // The record's layout: the number of factions, then for each its name, the number of its
    // records, and per record the other faction's name, the reputation and the war mark.
    stream.writeUInt(32, 2);
    // This faction's record must still be read through although it is dropped; otherwise the
    // reader would take its remains for the next faction's name.
    stream.writeString("FactionLongGone");
    stream.writeUInt(32, 1);
    stream.writeString("FactionTown");
    stream.writeFloat(5.0f);
    stream.writeBool(true);
    stream.writeString("FactionTown");
    stream.writeUInt(32, 2);
    // The same case one level down: a known faction with a record about a missing one. It is
    // skipped, and the mirefolk record after it must still arrive.
    stream.writeString("FactionLongGone");
    stream.writeFloat(7.0f);
    stream.writeBool(true);
    stream.writeString("FactionMirefolk");
    stream.writeFloat(33.0f);
    stream.writeBool(true);
    stream.rewind();

    ASSERT_TRUE(factions().loadReputations(stream));
    EXPECT_EQ(factions().factionCount(), 5);
    // Loading must not create a faction from a name it finds in the file.
    EXPECT_EQ(factions().findFaction("FactionLongGone"), -1);
    EXPECT_FLOAT_EQ(factions().getReputation(f("FactionTown"), f("FactionMirefolk")), 33.0f);
    EXPECT_TRUE(factions().areAtWar(f("FactionTown"), f("FactionMirefolk")));
    // The loaded mark holds for the town's side alone, unlike declareWar, which sets both.
    EXPECT_FALSE(factions().areAtWar(f("FactionMirefolk"), f("FactionTown")));
    // A pair the file does not mention keeps the value it had before the load.
    EXPECT_FLOAT_EQ(factions().getReputation(f("FactionTown"), f("FactionWayfarers")), 70.0f);
}

TEST_F(FactionSystemTest, AStreamThatDoesNotReadWholeChangesNothing) {
    BitStream good;
    // Makes the saved state differ from the reset one, so a load that applied part of the data
    // would show in the snapshot.
    factions().setReputationRecord(f("FactionTown"), f("FactionKiln"), 3.0f);
    factions().saveReputations(good);
    // Goes back to the database's values after saving, so the stream and the live records now
    // disagree.
    gGame->diplomacy().reloadFactions();
    const std::vector<std::string> before = records();
    // Refers to the stream's own buffer, so good must stay alive while the rows are built; the
    // first row takes a copy.
    const std::vector<uint8_t>& bytes = good.bytes();

    // The first row begins with well-formed records and fails near its end, so nothing may be
    // applied until the whole stream has been read. The others give counts that must be refused.
    const struct {
        const char* name;
        std::vector<uint8_t> data;
    } kRows[] = {
        {"cut short", std::vector<uint8_t>(bytes.begin(), bytes.end() - 3)},
        {"a faction count past the bound", {0x01, 0x10, 0x00, 0x00}},
        {"a faction count past the bytes", {0x20, 0x00, 0x00, 0x00}},
        {"a record count past the bytes", {0x01, 0x00, 0x00, 0x00, 'F', 0x00, 0xFF, 0x00, 0x00, 0x00}},
    };
    for (const auto& row : kRows) {
        // A new stream for each row, so no read position or data is left from the last one.
        BitStream stream;
        stream.appendBytes(row.data.data(), row.data.size());
        stream.rewind();
        EXPECT_FALSE(factions().loadReputations(stream)) << row.name;
        // Compared inside the loop, so a change is reported under the row that made it.
        EXPECT_EQ(records(), before) << row.name;
    }
}

}  // namespace
