// Actor records on the monster fixture: the world-save record round trips
// of a living, a dead and a person actor, streams written by hand at older
// versions, short and lying streams, the spawn record and the network state
// each client sees.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Print.h"
#include "engine/data/Database.h"
#include "engine/net/BitStream.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterArchetypeDefinition.h"
#include "server/Diplomacy.h"
#include "server/MonsterWorld.h"
#include "server/Player.h"
#include "server/Spawner.h"
#include "server/TestCovenant.h"
#include "server/creatures/Skill.h"
#include "server/creatures/StatusEffect.h"
#include "server/objects/Item.h"
#include "worldgen/SpawnSystem.h"

namespace {

// Sets an actor up straight from the fixture's type entry and hands it to the caller, who owns it.
// Tests pass restoring as true for an actor that a saved record is about to be loaded onto, and
// leave it false for one they mean to save.
std::unique_ptr<Actor> made(const char* typeName, int32_t level, bool restoring = false) {
    auto actor = std::make_unique<Actor>();
    actor->setupFromMonsterEntry(MonsterWorld::type(typeName), level, restoring);
    return actor;
}

// A spawn record of a type and level with nothing else: no skills, empty
// groups, no enhancements.
void writeBareSpawnRecord(BitStream& stream, const char* typeName, int32_t level) {
    // The stream holds bare values without names, so the order and width of each write must match
    // what Actor::readSpawnRecord reads. A field added to the spawn record has to be added here at
    // the same place.
    stream.writeString(typeName);
    stream.writeInt(32, level);
    stream.writeInt(32, 0);
    stream.writeInt(32, 0);
    stream.writeUInt(32, 1);
    // The number of groups goes first, then one item count per group, each zero here.
    stream.writeInt(32, InventoryBase::kGroupCount);
    for (int32_t g = 0; g < InventoryBase::kGroupCount; ++g) stream.writeInt(32, 0);
    stream.writeInt(32, 0);
    stream.rewind();
}

// The stream comes back rewound, so a caller can load from it at once.
BitStream saved(Actor& actor) {
    BitStream stream;
    actor.save(stream);
    stream.rewind();
    return stream;
}

// What the world loader does: a fresh actor of the type, restored, then its
// own record.
std::unique_ptr<Actor> loaded(const char* typeName, int32_t level, int32_t version, BitStream& stream, bool& ok) {
    // The actor is returned even when load fails, so the result travels through ok and callers
    // check that before they look at any field.
    auto actor = made(typeName, level, true);
    ok = actor->load(version, stream);
    return actor;
}

// Gives out a raw pointer that is not deleted here. Each caller passes it directly to an
// inventory's putItem and keeps no copy.
Item* makeItem(const char* name) {
    auto* item = new Item();
    item->setEntry(gDatabase->findEntry(name));
    item->applyModifiers();
    item->finishSetup();
    return item;
}

// A covenant of the tests that brings its dead back after a set delay.
class DelayCovenant : public TestCovenant {
public:
    // The entity is ignored, so one delay holds for every member of the covenant.
    float getResurrectTime(const Entity*) const override { return delay; }
    // Zero stands for a covenant that does not raise its dead. The test sets it before load, which
    // reads the delay when it fills the death timer.
    float delay = 0.0f;
};

class ActorRecordsTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test and destroys it after the test body, so actors
    // held as locals in a test are gone before the world is.
    MonsterWorld world_;
};

// The actor is moved away from its freshly made state field by field, so a value that matches
// after load must have come through the record and not from the setup of the type.
TEST_F(ActorRecordsTest, ALivingMonsterComesBackAsItWas) {
    auto brute = made("MonsterFixtureBrute", 6);
    brute->setHealth(brute->maxHealth() - 17);
    brute->stats().set(CharacterStat::Power, 33);
    brute->setMorale(0.375f);
    brute->setFlags(brute->flags() | EntityFlag::Hidden);
    brute->setCountsForLevelClear(false);
    brute->death().setKilledOnce(true);
    brute->setHomePosition(WorldPosition{0, 320.0f, 448.0f, true});
    brute->stats().set(CharacterStat::Money, 123);
    brute->addStatusEffectByName("EnhancementFixtureFury", brute.get(), 2.0f);
    gSpawnSystem->changeMonsterRarity(brute.get(), MonsterRarity::Rare);
    // Set a second time because the change to Rare may have moved the maximum. Staying 17 below it
    // makes a restored wound distinguishable from full health.
    brute->setHealth(brute->maxHealth() - 17);
    BitStream stream = saved(*brute);
    bool ok = false;
    auto back = loaded("MonsterFixtureBrute", 6, kSaveFileVersion, stream, ok);
    ASSERT_TRUE(ok);
    EXPECT_FALSE(stream.hasFailed());
    // No bits left over means that load consumed exactly what save wrote. A field added to only
    // one of the two would show up here or in the failure flag.
    EXPECT_EQ(stream.remainingBits(), 0);
    EXPECT_EQ(back->health(), brute->health());
    EXPECT_EQ(back->stats().get(CharacterStat::Power), 33);
    EXPECT_FLOAT_EQ(back->morale(), 0.375f);
    EXPECT_NE(back->flags() & EntityFlag::Hidden, 0u);
    EXPECT_FALSE(back->countsForLevelClear());
    EXPECT_TRUE(back->death().killedOnce());
    EXPECT_TRUE(back->hasHomePosition());
    EXPECT_EQ(back->homePosition().level, 0);
    EXPECT_FLOAT_EQ(back->homePosition().x, 320.0f);
    EXPECT_FLOAT_EQ(back->homePosition().y, 448.0f);
    EXPECT_EQ(back->stats().get(CharacterStat::Money), 123);
    EXPECT_EQ(back->seed(), brute->seed());
    EXPECT_EQ(back->monsterRarity(), MonsterRarity::Rare);
    // Rarity lives in two places, the number and the status effect that goes with it, so both are
    // checked.
    EXPECT_NE(back->findStatusEffectByName("EnhancementRarityRare"), nullptr);
    EXPECT_EQ(back->death().deathState(), Actor::Alive);
}

// A dead monster comes back dead, lying in nobody's way, its timer full: its
// covenant's resurrection delay when that is set, else its fade time.
TEST_F(ActorRecordsTest, ADeadMonsterComesBackDeadWithItsTimerFull) {
    struct Case {
        const char* name;
        bool inCovenant;
        float delay;
        float timer;
    };
    // The 8 seconds are the brute's DeathFadeTime. In the second row the covenant's 3 replaces it;
    // in the third the covenant answers 0, which counts as not set, and the timer falls back to 8.
    const Case cases[] = {
        {"no covenant: DeathFadeTime", false, 0.0f, 8.0f},
        {"a covenant that raises it in 3 s: 3 s", true, 3.0f, 3.0f},
        {"a covenant that does not raise it: DeathFadeTime", true, 0.0f, 8.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto brute = made("MonsterFixtureBrute", 3);
        // The test does nothing but bring the health to 0. The Dead state and the full timer
        // expected below are what load makes of such a record.
        brute->setHealth(0);
        BitStream stream = saved(*brute);
        // The loader's fresh actor, of a kind that stands in the way while
        // it lives, placed in its covenant by its maker.
        auto back = made("MonsterFixtureBrute", 3, true);
        // Made solid first, so that the check for not being solid proves that load cleared it.
        back->setSolid(true);
        if (c.inCovenant) {
            auto* covenant = new DelayCovenant();
            covenant->delay = c.delay;
            ASSERT_TRUE(gGame->diplomacy().addCovenant(covenant));
            // Has to come before load, which chooses the timer's length by the actor's covenant.
            // The index is read only once addCovenant has accepted the covenant.
            back->setCovenantIndex(covenant->index);
        }
        ASSERT_TRUE(back->load(kSaveFileVersion, stream));
        EXPECT_TRUE(back->isDead());
        EXPECT_EQ(back->death().deathState(), Actor::Dead);
        EXPECT_FALSE(back->solid());
        EXPECT_TRUE(back->death().deathTimer().running);
        EXPECT_FLOAT_EQ(back->death().deathTimer().length, c.timer);
        EXPECT_FLOAT_EQ(back->death().deathTimer().remaining, c.timer);
        // Takes the actor out of its covenant before it is destroyed at the end of this pass.
        back->setCovenantIndex(-1);
    }
}

TEST_F(ActorRecordsTest, APersonKeepsItsLevelStateAndPack) {
    auto villager = made("MonsterFixtureVillager", 4);
    // Made at level 4 and raised to 7, then restored below onto an actor made at level 1. The 7
    // found afterwards can therefore only come from the record.
    villager->raiseToLevel(7);
    ASSERT_EQ(villager->stats().get(CharacterStat::Level), 7);
    villager->setNameIndex(4242);
    // The Stats slot is where a person's mood is kept: the happiness of older records and of the
    // network state is compared with this same stat.
    villager->stats().set(CharacterStat::Stats, 61);
    villager->stats().set(CharacterStat::Hunger, 12);
    // The main group is given 8 slots before slot 3 is filled, so the index lies within its size.
    villager->inventory()->setGroupSize(InventoryGroupIndex::Main, 8);
    villager->inventory()->putItem(InventoryGroupIndex::Main, 3, makeItem("SwordFixture"));
    villager->setDonationRewardChance(0.25f);
    villager->setHealth(villager->maxHealth() - 5);
    BitStream stream = saved(*villager);
    bool ok = false;
    auto back = loaded("MonsterFixtureVillager", 1, kSaveFileVersion, stream, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(stream.remainingBits(), 0);
    EXPECT_EQ(back->stats().get(CharacterStat::Level), 7);
    EXPECT_EQ(back->health(), villager->health());
    EXPECT_EQ(back->nameIndex(), 4242);
    EXPECT_EQ(back->stats().get(CharacterStat::Stats), 61);
    EXPECT_EQ(back->stats().get(CharacterStat::Hunger), 12);
    const ItemBase* sword = back->getItem(InventoryGroupIndex::Main, 3);
    ASSERT_NE(sword, nullptr);
    EXPECT_EQ(sword->getEntry()->name, "SwordFixture");
    EXPECT_FLOAT_EQ(back->donationRewardChance(), 0.25f);
}

// The fields of an older world file, in their order, as the writer of that
// version wrote them.
struct OldRecord {
    // The version and person fields have no default and come first, so OldRecord{version, person}
    // sets just these two and leaves the rest at the values below, which the test then expects
    // back.
    int32_t version;
    bool person;
    int32_t level = 3, health = 20, power = 5;
    float morale = 0.5f;
    bool hidden = true;
    uint32_t nameIndex = 77;
    int32_t happiness = 40, hunger = 9;
    bool boss = false;
    uint32_t seed = 0xABCDu;

    // Each gate adds or drops a field at its place in the order. A monster at version 64, for
    // example, gets health, power, morale, the hidden flag, one effect and one personality, and
    // nothing after that, since the boss flag starts at 76 and the seed at 77.
    BitStream write() const {
        BitStream s;
        // For a person from version 66 on, the level stands before everything else, even the
        // health.
        if (person && version >= 66) s.writeInt(32, level);
        s.writeInt(32, health);
        s.writeInt(32, power);
        s.writeFloat(morale);
        if (version >= 52) s.writeBool(hidden);
        if (person) {
            s.writeUInt(32, nameIndex);
            // Present only below version 73. The test checks no value for it, but load still has
            // to step over it, or all later fields would be read from the wrong bit.
            if (version < 73) s.writeBool(true);
            if (version > 86) s.writeInt(32, happiness);
            if (version > 87) s.writeInt(32, hunger);
            if (version > 93) {
                s.writeInt(32, InventoryBase::kGroupCount);
                for (int32_t g = 0; g < InventoryBase::kGroupCount; ++g) s.writeInt(32, 0);
            }
            if (version > 100) s.writeFloat(0.5f);
        }
        if (version >= 53) {
            // A count of one, then the effect's name and a number that belongs to it.
            s.writeInt(32, 1);
            s.writeString("EnhancementFixtureFury");
            s.writeInt(32, 1);
        }
        if (version >= 64) {
            s.writeInt(32, 1);
            // A name the data does not hold. Load must read past it, still succeed and leave the
            // actor without personalities.
            s.writeString("PersonalityNobodyKnows");
        }
        // From 103 on the record carries a rarity number; from 76 to 102 it has just a yes or no
        // for being a boss. Version 90 with boss set writes a single true, which load must turn
        // into MonsterRarity::Boss.
        if (version >= 103)
            s.writeInt(32, boss ? MonsterRarity::Boss : 0);
        else if (version >= 76)
            s.writeBool(boss);
        if (version >= 77) s.writeUInt(32, seed);
        if (version >= 84) s.writeBool(false);
        // This one comes back as killedOnce, which the test expects to be true from version 85 on.
        if (version >= 85) s.writeBool(true);
        // The home position as level, x and y, followed by the money. All four share one gate, so
        // a file below 88 gives neither a home nor any money.
        if (version >= 88) {
            s.writeInt(32, 0);
            s.writeFloat(96.0f);
            s.writeFloat(160.0f);
            s.writeInt(32, 55);
        }
        s.rewind();
        return s;
    }
};

TEST_F(ActorRecordsTest, OlderFilesAreReadByTheirVersionGates) {
    // The versions fall on different sides of the gates: 52 is the last without effects, 64 the
    // first with personalities, 72 the last with the person's extra flag, 90 has mood, hunger and
    // home but no pack, and 100 has the pack as well.
    for (int32_t version : {52, 64, 72, 90, 100}) {
        for (bool person : {false, true}) {
            SCOPED_TRACE(testing::Message() << "version " << version << (person ? " person" : " monster"));
            OldRecord record{version, person};
            // Only version 90 plays the former boss. At 100 the flag is written as false, and the
            // older three have no such field, so those actors must stay Normal.
            record.boss = version == 90;
            BitStream stream = record.write();
            const char* type = person ? "MonsterFixtureVillager" : "MonsterFixtureBrute";
            auto actor = made(type, 3, true);
            // Made Rare beforehand, so the test can see that the Rare effect goes away when the
            // Boss effect arrives.
            if (version == 90) gSpawnSystem->changeMonsterRarity(actor.get(), MonsterRarity::Rare);
            // Kept from before load, because a record below version 77 has no seed and the actor
            // must then hold on to the one it was made with.
            const uint32_t madeSeed = actor->seed();
            ASSERT_TRUE(actor->load(version, stream));
            EXPECT_EQ(stream.remainingBits(), 0);
            EXPECT_EQ(actor->health(), 20);
            EXPECT_EQ(actor->stats().get(CharacterStat::Power), 5);
            EXPECT_NE(actor->flags() & EntityFlag::Hidden, 0u);
            EXPECT_EQ(actor->findStatusEffectByName("EnhancementFixtureFury") != nullptr, version >= 53);
            EXPECT_TRUE(actor->personalities().empty());
            EXPECT_EQ(actor->seed(), version >= 77 ? record.seed : madeSeed);
            EXPECT_EQ(actor->death().killedOnce(), version >= 85);
            EXPECT_EQ(actor->hasHomePosition(), version >= 88);
            EXPECT_EQ(actor->stats().get(CharacterStat::Money), version >= 88 ? 55 : 0);
            if (person) {
                EXPECT_EQ(actor->nameIndex(), 77);
                // Works in both directions: at 90 and 100 the stat must be 40, and at 52, 64 and
                // 72, where the record has no such field, it must be something else.
                EXPECT_EQ(actor->stats().get(CharacterStat::Stats) == 40, version > 86);
                EXPECT_EQ(actor->stats().get(CharacterStat::Hunger) == 9, version > 87);
                EXPECT_EQ(actor->stats().get(CharacterStat::Level), version >= 66 ? 3 : 3);
            }
            if (version == 90) {
                // A former boss: the Boss effect replaces the one it had.
                EXPECT_EQ(actor->monsterRarity(), MonsterRarity::Boss);
                EXPECT_NE(actor->findStatusEffectByName("EnhancementRarityBoss"), nullptr);
                EXPECT_EQ(actor->findStatusEffectByName("EnhancementRarityRare"), nullptr);
            } else {
                EXPECT_EQ(actor->monsterRarity(), MonsterRarity::Normal);
            }
        }
    }
}

TEST_F(ActorRecordsTest, ShortAndLyingStreamsChangeNothing) {
    auto brute = made("MonsterFixtureBrute", 5);
    brute->addStatusEffectByName("EnhancementFixtureFury", brute.get(), 1.0f);
    const BitStream whole = saved(*brute);
    const std::vector<uint8_t>& bytes = whole.bytes();
    // Every cut of the record fails and leaves the actor as it was.
    for (size_t cut = 0; cut < bytes.size(); cut += 3) {
        SCOPED_TRACE(cut);
        // The first cut is an empty stream and the last is one to three bytes short, so the
        // complete record is never tried here.
        BitStream shortStream;
        shortStream.appendBytes(bytes.data(), cut);
        shortStream.rewind();
        auto actor = made("MonsterFixtureBrute", 5, true);
        // A marker value. If load stored fields while still reading, a cut that falls after the
        // health would overwrite it, so load has to read everything before it changes the actor.
        actor->setHealth(11);
        EXPECT_FALSE(actor->load(kSaveFileVersion, shortStream));
        EXPECT_EQ(actor->health(), 11);
        EXPECT_EQ(actor->findStatusEffectByName("EnhancementFixtureFury"), nullptr);
    }
    // Counts beyond their bounds: 65 personalities, a person's pack of 35
    // groups.
    BitStream s;
    s.writeInt(32, 20);
    s.writeInt(32, 5);
    s.writeFloat(0.5f);
    s.writeBool(false);
    s.writeInt(32, 0);
    // The count is followed by as many names as it claims, so it does not lie about the data, only
    // goes beyond the bound.
    s.writeInt(32, 65);
    for (int32_t i = 0; i < 65; ++i) s.writeString("x");
    s.writeInt(32, 0);
    s.rewind();
    auto actor = made("MonsterFixtureBrute", 5, true);
    EXPECT_FALSE(actor->load(kSaveFileVersion, s));
    BitStream pack;
    // A person's record, so the level comes first, and the name index, mood and hunger, each 1,
    // stand between the hidden flag and the group count of 35.
    pack.writeInt(32, 3);
    pack.writeInt(32, 20);
    pack.writeInt(32, 5);
    pack.writeFloat(0.5f);
    pack.writeBool(false);
    pack.writeUInt(32, 1);
    pack.writeInt(32, 1);
    pack.writeInt(32, 1);
    pack.writeInt(32, 35);
    for (int32_t g = 0; g < 35; ++g) pack.writeInt(32, 0);
    pack.rewind();
    auto villager = made("MonsterFixtureVillager", 2, true);
    EXPECT_FALSE(villager->load(kSaveFileVersion, pack));
    // The name index was read before the bad group count. Finding it unset shows that a refusal
    // late in the record also undoes nothing halfway, because nothing was stored.
    EXPECT_NE(villager->nameIndex(), 1);
}

TEST_F(ActorRecordsTest, TheSpawnRecordMakesTheSameMonsterAgain) {
    auto brute = made("MonsterFixtureBrute", 7);
    brute->addOwnStatusEffect(gDatabase->findEntry("EnhancementFixtureHide"));
    brute->setMonsterRarity(MonsterRarity::Rare);
    brute->setNameIndex(99);
    brute->inventory()->putItem(InventoryGroupIndex::Equipment, EquipedLocation::HandPrimary, makeItem("SwordFixture"));
    BitStream stream;
    brute->writeSpawnRecord(stream);
    stream.rewind();
    // Left without any setup: readSpawnRecord has to find the type by the name in the stream and
    // set the actor up itself.
    Actor copy;
    ASSERT_TRUE(Actor::readSpawnRecord(&copy, stream, kSaveFileVersion));
    EXPECT_EQ(stream.remainingBits(), 0);
    EXPECT_EQ(copy.monsterType(), brute->monsterType());
    EXPECT_EQ(copy.stats().get(CharacterStat::Level), 7);
    EXPECT_EQ(copy.monsterRarity(), MonsterRarity::Rare);
    EXPECT_EQ(copy.nameIndex(), 99);
    EXPECT_NE(copy.findStatusEffectByName("EnhancementFixtureHide"), nullptr);
    const ItemBase* sword = copy.getItem(InventoryGroupIndex::Equipment, EquipedLocation::HandPrimary);
    ASSERT_NE(sword, nullptr);
    EXPECT_EQ(sword->getEntry()->name, "SwordFixture");
    // An ASSERT, because the loop below indexes both skill lists with the size of one. The skills
    // must also come back in the same order.
    ASSERT_EQ(copy.skills()->skills.size(), brute->skills()->skills.size());
    for (size_t i = 0; i < copy.skills()->skills.size(); ++i)
        EXPECT_EQ(copy.skills()->skills[i]->definition, brute->skills()->skills[i]->definition);
    EXPECT_EQ(copy.stats().get(CharacterStat::Skill3), brute->stats().get(CharacterStat::Skill3));
}

TEST_F(ActorRecordsTest, ARecordOfATypeTheDataNoLongerHoldMakesNoActor) {
    // Static so that the print sink's lambda can reach it without a capture. As it outlives the
    // test body, it is cleared before use.
    static std::vector<std::string> warnings;
    warnings.clear();
    setPrintSink([](int kind, const std::string& text) {
        if (kind == MessageWarning) warnings.push_back(text);
    });
    BitStream stream;
    writeBareSpawnRecord(stream, "MonsterLongGone", 3);
    Actor actor;
    EXPECT_FALSE(Actor::readSpawnRecord(&actor, stream, kSaveFileVersion));
    // The sink is removed before the ASSERT below, which would leave the test at once on failure
    // and skip any later clean-up.
    setPrintSink(nullptr);
    EXPECT_EQ(actor.monsterType(), nullptr);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("MonsterLongGone"), std::string::npos) << warnings[0];
}

TEST_F(ActorRecordsTest, ASpawnRecordsLevelIsBoundedAsLevellingUpIs) {
    static std::vector<std::string> warnings;
    struct Case {
        int32_t saved, made;
    };
    // The saved level is clamped to the range 0 to kLevelCap. 7 and the cap itself pass unchanged,
    // cap + 1 and 2147483647 come down to the cap, and the lowest int32_t comes up to 0. That one
    // is written as a subtraction because 2147483648 does not fit an int32_t.
    for (const Case c : {Case{7, 7}, Case{Sentient::kLevelCap, Sentient::kLevelCap},
                         Case{Sentient::kLevelCap + 1, Sentient::kLevelCap}, Case{2147483647, Sentient::kLevelCap},
                         Case{-2147483647 - 1, 0}}) {
        SCOPED_TRACE(c.saved);
        warnings.clear();
        setPrintSink([](int kind, const std::string& text) {
            if (kind == MessageWarning) warnings.push_back(text);
        });
        BitStream stream;
        writeBareSpawnRecord(stream, "MonsterFixtureBrute", c.saved);
        Actor actor;
        const bool read = Actor::readSpawnRecord(&actor, stream, kSaveFileVersion);
        setPrintSink(nullptr);
        ASSERT_TRUE(read);
        EXPECT_EQ(actor.stats().get(CharacterStat::Level), c.made);
        // Holds for the lowest row too: a monster made at level 0 must still have at least 1
        // health.
        EXPECT_GE(actor.maxHealth(), 1);
        // A clamped level gives exactly one warning and an unchanged one gives none, in which case
        // the loop below has nothing to check.
        ASSERT_EQ(warnings.size(), c.saved == c.made ? 0u : 1u);
        const std::string said = "of level " + std::to_string(c.saved) + " is made at level " + std::to_string(c.made);
        for (const std::string& warning : warnings) EXPECT_NE(warning.find(said), std::string::npos) << warning;
    }
}

TEST_F(ActorRecordsTest, TheNetworkStateShowsPurseAndMoodOnlyToTheOneTalking) {
    auto villager = made("MonsterFixtureVillager", 4);
    villager->stats().set(CharacterStat::Money, 250);
    villager->stats().set(CharacterStat::Stats, 70);
    villager->setNameIndex(5);
    // Overrides the action target, which lets a plain Player count as talking to the villager
    // without any conversation being started.
    struct Talking : Player {
        Entity* target = nullptr;
        Entity* getActionTarget() const override { return target; }
    };
    Talking talking, other;
    // The villager is declared before the players and so destroyed after them, which keeps this
    // pointer valid throughout. The other player's target stays null.
    talking.target = villager.get();
    struct Seen {
        int32_t movement, rarity, quests, level, money, happiness, attackSpeed;
        bool recruit, fighting;
        uint32_t nameIndex;
    };
    // Reads the fields in the order writeActorState puts them out, which differs from the order in
    // Seen. The two checks at its end fail if the writer gains or loses a field.
    auto read = [&](Player* receiver) {
        BitStream full;
        villager->writeActorState(full, receiver);
        full.rewind();
        Seen seen{};
        seen.movement = full.readInt(32);
        seen.recruit = full.readBool();
        seen.rarity = full.readInt(32);
        seen.quests = full.readInt(32);
        seen.nameIndex = full.readUInt(32);
        seen.level = full.readInt(32);
        seen.money = full.readInt(32);
        seen.happiness = full.readInt(32);
        seen.attackSpeed = full.readInt(32);
        seen.fighting = full.readBool();
        EXPECT_FALSE(full.hasFailed());
        EXPECT_EQ(full.remainingBits(), 0);
        return seen;
    };
    const Seen near = read(&talking);
    EXPECT_EQ(near.movement, 90);
    EXPECT_FALSE(near.recruit);
    EXPECT_EQ(near.rarity, 0);
    EXPECT_EQ(near.quests, 0);
    EXPECT_EQ(near.nameIndex, 5u);
    EXPECT_EQ(near.level, 4);
    EXPECT_EQ(near.money, 250);
    EXPECT_EQ(near.happiness, 70);
    EXPECT_EQ(near.attackSpeed, villager->stats().get(CharacterStat::AttackSpeed));
    EXPECT_FALSE(near.fighting);
    // The casts give both entries the type Player*, which the braced list needs. A null receiver
    // must get the same view as a player who is not talking: no purse and no mood, but still the
    // level.
    for (Player* receiver : {static_cast<Player*>(&other), static_cast<Player*>(nullptr)}) {
        const Seen far = read(receiver);
        EXPECT_EQ(far.money, 0);
        EXPECT_EQ(far.happiness, 0);
        EXPECT_EQ(far.level, 4);
    }
    // The fighting flag follows the hate list's current target: it was false in the first read and
    // turns true once a target is set, so the state is written afresh here.
    villager->hate().setCurrentTarget(&other);
    EXPECT_TRUE(read(&talking).fighting);
}

}  // namespace
