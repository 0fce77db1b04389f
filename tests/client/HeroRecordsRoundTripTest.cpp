// The hero's records both ways through one world: the client's new-character
// record equals the reference writer byte for byte and the server's Player
// reads it; the server's state record, read by the client's hero, equals the
// reference reader field for field.
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "client/PlayerClient.h"
#include "engine/console/UserVarSystem.h"
#include "engine/data/Database.h"
#include "engine/net/BitStream.h"
#include "engine/net/FieldRecord.h"
#include "server/HeroWorld.h"
#include "server/Quest.h"
#include "server/objects/Item.h"
#include "support/HeroRecords.h"
#include "worldgen/AreaFlagList.h"

namespace {
// The round-trip tests build one hero twice, as a PlayerClient and as a JoinRecord, write both
// into streams of equal packing and compare the bytes before a server Player reads the client's
// stream. expectStateAgrees covers the way back: the server's state record is copied, and the
// client's reader and the StateReader each consume a copy. The fixture holds the world and the
// bags both sides are built from, and swaps the game data's inventory size for the length of a
// test. A stream takes its packing before the first write and a rewind before it is read. The last
// test drives the delta records by hand.
constexpr int32_t kMain = 0;

// The client's bags as the server's would arrive: through the network form.
void copyBags(const Inventory& from, PlayerClient& hero) {
    BitStream b;
    from.write(b, false);
    b.rewind();
    // The group count comes first in the stream and has to be consumed here, or group 0 would be
    // read from the wrong place. ASSERT needs a function returning void, which loadedHero is not,
    // so these checks live in this helper; a failure ends the helper only.
    ASSERT_EQ(b.readInt(32), InventoryBase::kGroupCount);
    for (int32_t group = 0; group < InventoryBase::kGroupCount; ++group)
        ASSERT_TRUE(hero.inventory->readGroup(b, true, false, kSaveFileVersion, group));
}

// One flag per entry of the world's gate list: by level, or by sequence for
// the carried list.
std::vector<bool> gateFlags(bool sequence) {
    AreaFlagList list(sequence);
    // The list is filled by rebuild, so count() is asked after it. The tests activate no gate: the
    // flags are all false and only their number has to match what the client writes.
    list.rebuild();
    return std::vector<bool>(size_t(list.count()), false);
}

void expectSameBytes(const BitStream& a, const BitStream& b) {
    // Different lengths end the helper here, so the contents are compared only for streams of
    // equal size.
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(a.bytes(), b.bytes());
}

// Every field the client keeps against the reference reader's.
void expectSameState(const PlayerClient& hero, const PlayerStateRecord& r) {
    EXPECT_EQ(hero.entityNumber(), r.entityNumber);
    EXPECT_EQ(hero.modelFile, r.model);
    EXPECT_EQ(hero.stateAnimationPriority, r.animationState);
    // The record sends these stats in an order of its own, so position i goes through
    // kStateStatOrder to find which stat of the hero it belongs to.
    for (size_t i = 0; i < r.stats.size(); ++i)
        EXPECT_EQ(hero.stats.get(HeroRecords::kStateStatOrder[i]), r.stats[i]) << HeroRecords::kStateStatOrder[i];
    // The derived values lie in a row from stat 124: r.derived[0] is compared with stat 124,
    // r.derived[2] with stat 126.
    for (size_t i = 0; i < r.derived.size(); ++i) EXPECT_EQ(hero.stats.get(124 + int32_t(i)), r.derived[i]);
    EXPECT_EQ(hero.townGate.level, r.playerGate.level);
    EXPECT_EQ(hero.townGate.x, r.playerGate.x);
    EXPECT_EQ(hero.covenantGate.level, r.raidGate.level);
    for (size_t i = 0; i < r.skills.size(); ++i) EXPECT_EQ(hero.stats.get(10 + int32_t(i)), r.skills[i]);
    EXPECT_EQ(hero.flags(), r.entityFlags);
    EXPECT_EQ(hero.name(), r.name);
    EXPECT_EQ(hero.party, r.party);
    // Entry 2 is passed over because the client does not keep the number sent: it works it out
    // from entries 0 and 1, kills and deaths. The 17 kills without a death of the loaded hero give
    // 17 there, whatever the record says.
    for (size_t i = 0; i < r.funStats.size(); ++i)
        if (i != 2) {
            EXPECT_EQ(hero.funStats[i], r.funStats[i]) << i;
        }
    EXPECT_EQ(hero.entityStateMask, r.entityState);
    EXPECT_EQ(hero.rememberedTarget, r.autoTarget);
    EXPECT_EQ(hero.tradeRequestSender, r.tradeRequest);
    EXPECT_EQ(hero.openTrade, r.tradePartner);
    EXPECT_EQ(hero.currentOffer, r.tradeVersion);
    EXPECT_EQ(hero.otherFinalizedOffer, r.partnerTradeVersion);
    EXPECT_EQ(hero.knownLevels, r.visitedLevels);
    EXPECT_EQ(hero.playerFlags, r.playerFlags);
    EXPECT_EQ(hero.themeMusicIndex, r.combatMusic);
    EXPECT_EQ(hero.themeMusicFade, r.musicVolume);
    EXPECT_EQ(hero.stateFlag, r.finalFlag);
}

class HeroRecordsRoundTrip : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(world_.built());
        gGame->netRecords().buildBaselines();
        // The old size is kept before 12 replaces it, so that TearDown can put it back. Group 0 of
        // the bags gets the same 12 slots, and the sword goes to slot 2, where the tests look for
        // it again on the server and on the client.
        inventorySize_ = gGameData->inventorySize;
        gGameData->inventorySize = 12;
        bags_.setGroupSize(kMain, 12);
        bags_.putItem(kMain, 2, newFixtureItem("SwordFixture"));
    }
    void TearDown() override {
        // TearDown runs before the fixture's members are destroyed, so the world and its globals
        // still stand while they are reset. The bonus switch is turned on by the new-hero test
        // alone, but is reset here so that a failed ASSERT there cannot leave it on.
        gGameData->inventorySize = inventorySize_;
        gGameData->useNewCharSkillBonuses = false;
        for (const char* name : {"PlayerClass", "PlayerName", "HybridTree1", "HybridTree2"})
            gUserVarSystem->getVar(name)->setText("");
    }

    // A client hero loaded from its file that last played `adventure`, `world`.
    std::unique_ptr<PlayerClient> loadedHero(int32_t adventure, uint32_t worldNumber) {
        auto hero = std::make_unique<PlayerClient>();
        // This picks the form for an existing character and pairs with `existing` in loadedRecord;
        // the new-hero test leaves both at their defaults.
        hero->loadedFromFile = true;
        hero->setName("Bryn");
        hero->setMaxHealth(80);
        hero->setHealth(33);
        hero->stats.set(CharacterStat::Strength, 21);
        hero->stats.set(CharacterStat::Money, 1234);
        hero->stats.set(CharacterStat::Level, 4);
        hero->stats.set(CharacterStat::Class, fixtureWarriorClass());
        hero->funStats[CharacterFunStat::Kills] = 17;
        // The value travels in the field the reference record calls clientFlags, so loadedRecord
        // has to carry the same number.
        hero->randomValue = 0xC0FFEEu;
        hero->playerFlags[65] = true;
        hero->playerFlags[3] = true;
        hero->knownLevels.assign(size_t(gWorld->getLevelCount()), false);
        hero->knownLevels[1] = true;
        hero->townGate = WorldPosition{0, 320.0f, 96.5f, true};
        // These two are weighed against the world numbers given to writeNewCharacter. When both
        // match, gates and position go along; a seed that differs by 7 is enough to make it
        // another world.
        hero->lastAdventureNumber = adventure;
        hero->lastWorldNumber = worldNumber;
        hero->storePosition(HeroTiles::at(6, 10, HeroTiles::kField));
        copyBags(bags_, *hero);
        return hero;
    }

    // The same hero as the reference writer takes it.
    JoinRecord loadedRecord(bool sameWorld) const {
        JoinRecord r;
        r.existing = true;
        r.name = "Bryn";
        r.maxHealth = 80;
        r.health = 33;
        r.classIndex = fixtureWarriorClass();
        r.clientFlags = 0xC0FFEEu;
        // Stats not set below stay zero, and the fresh PlayerClient has to hold zero there too for
        // the bytes to agree. A stat added to loadedHero therefore needs its twin here.
        r.stats.assign(HeroRecords::kStatCount, 0);
        r.stats[CharacterStat::Strength] = 21;
        r.stats[CharacterStat::Money] = 1234;
        r.stats[CharacterStat::Level] = 4;
        r.stats[CharacterStat::Class] = fixtureWarriorClass();
        r.funStats.assign(HeroRecords::kFunStatCount, 0);
        r.funStats[CharacterFunStat::Kills] = 17;
        // The record only points at the fixture's bags, so they have to outlive it; the client's
        // hero got its own copy through copyBags.
        r.inventory = &bags_;
        r.playerFlags.assign(PlayerFlag::Count, false);
        r.playerFlags[65] = true;
        r.playerFlags[3] = true;
        // One decision drives three fields: this one, sameWorldFlags and hasPosition. They change
        // together because the client leaves out quests, gates and place together when the world
        // is another one.
        r.sameWorld = sameWorld;
        r.playerGate = WorldPosition{0, 320.0f, 96.5f, true};
        r.visitedLevels.assign(size_t(gWorld->getLevelCount()), false);
        r.visitedLevels[1] = true;
        r.worldId = gWorld->worldSizeEntry;
        // The stamp is that of the world the hero last played, which equals the joined one only in
        // the same-world case; the other-world test overwrites it.
        r.worldStamp = uint32_t(gWorld->seed);
        r.sameWorldFlags = sameWorld;
        r.activatedGates = gateFlags(false);
        r.carriedGates = gateFlags(true);
        r.hasPosition = sameWorld;
        r.position = HeroTiles::at(6, 10, HeroTiles::kField);
        return r;
    }

    // Gives a server hero at the start position, with no record read into it yet. Once added it
    // belongs to the running game, so callers end each round with deleteEntity and never delete
    // the pointer themselves.
    Player* freshServerHero() {
        auto* hero = new Player();
        gGame->addEntity(hero, 0, true);
        hero->storePosition(gGameData->getStartPosition());
        hero->storeOrigin(gGameData->getStartPosition());
        return hero;
    }

    // The server's state record of `hero` through the client's reader and
    // the reference reader, in the stream's form.
    // Delta coding is the exchange's own test; here both plain forms.
    void expectStateAgrees(Player* server, bool packed) {
        BitStream m;
        // The packing has to be set before writeCharacter, since it decides how each field is laid
        // down; the copy below takes it over for the reference reader.
        m.setBitPacked(packed);
        server->writeCharacter(m);
        // The copy is made before either side reads, so each reader has a position of its own and
        // one cannot move the other's.
        BitStream reference(m);
        reference.rewind();
        m.rewind();
        PlayerClient hero;
        // The hero is newly made, so whatever agrees afterwards came out of this record. The fault
        // text is null while nothing is wrong, hence the fallback to an empty string for the
        // message.
        ASSERT_TRUE(hero.readPlayerState(m)) << (hero.stateFault ? hero.stateFault : "");

        StateReader reader;
        ASSERT_TRUE(reader.read(reference));
        const PlayerStateRecord& r = reader.record;
        expectSameState(hero, r);
        // expectSameState does not look at the bags, so the item is checked here. The server's
        // hero must hold the sword in slot 2, which is true after reading a record made from
        // bags_.
        const ItemBase* sword = hero.getItem(kMain, 2);
        ASSERT_NE(sword, nullptr);
        EXPECT_EQ(sword->getEntry(), gDatabase->findEntry("SwordFixture"));
    }

    // Members are destroyed in reverse order, so with world_ first the bags and their sword go
    // while the world still stands.
    HeroWorld world_;
    Inventory bags_{nullptr};
    int32_t inventorySize_ = 0;
};
}  // namespace

TEST_F(HeroRecordsRoundTrip, LoadedHeroOfThisWorld) {
    for (const bool packed : {false, true}) {
        SCOPED_TRACE(packed ? "bit-packed" : "byte form");
        auto hero = loadedHero(gWorld->worldSizeEntry, uint32_t(gWorld->seed));
        BitStream mine, reference;
        mine.setBitPacked(packed);
        reference.setBitPacked(packed);
        hero->writeNewCharacter(mine, gWorld->worldSizeEntry, uint32_t(gWorld->seed));
        writeJoinRecord(reference, loadedRecord(true));
        expectSameBytes(mine, reference);

        // Writing left the position at the end of the stream; the server has to start from the
        // first byte.
        mine.rewind();
        Player* server = freshServerHero();
        ASSERT_TRUE(server->readCharacter(mine)) << world_.log();
        EXPECT_EQ(server->name(), "Bryn");
        EXPECT_EQ(server->stats().get(CharacterStat::Money), 1234);
        EXPECT_TRUE(server->isFlagSet(65));
        EXPECT_EQ(server->position().level, HeroTiles::kField);
        expectStateAgrees(server, packed);
        // Deleting the hero inside the loop gives the second packing a hero of its own, with
        // nothing left from the first.
        gGame->deleteEntity(server, true);
    }
}

TEST_F(HeroRecordsRoundTrip, LoadedHeroJoiningAnotherWorldBringsNoQuestsGatesOrPlace) {
    for (const bool packed : {false, true}) {
        SCOPED_TRACE(packed ? "bit-packed" : "byte form");
        // It last played another world: the one joined differs.
        auto hero = loadedHero(gWorld->worldSizeEntry, uint32_t(gWorld->seed) + 7u);
        // The slot is filled so that the -1 expected below proves that writeNewCharacter itself
        // clears the quests on the client's hero, and does not merely leave them out of the
        // stream.
        hero->questSlots[0] = 42;
        BitStream mine, reference;
        mine.setBitPacked(packed);
        reference.setBitPacked(packed);
        hero->writeNewCharacter(mine, gWorld->worldSizeEntry, uint32_t(gWorld->seed));
        JoinRecord r = loadedRecord(false);
        // loadedRecord fills in the joined world's seed, but the stream names the world the hero
        // comes from, so the stamp has to follow the 7 added above.
        r.worldStamp = uint32_t(gWorld->seed) + 7u;
        writeJoinRecord(reference, r);
        expectSameBytes(mine, reference);
        EXPECT_EQ(hero->questSlots[0], -1);

        mine.rewind();
        Player* server = freshServerHero();
        ASSERT_TRUE(server->readCharacter(mine)) << world_.log();
        EXPECT_EQ(server->stats().get(CharacterStat::Money), 1234);
        // Money and bags come along to another world, unlike quests, gates and place.
        ASSERT_NE(server->getItem(kMain, 2), nullptr);
        expectStateAgrees(server, packed);
        gGame->deleteEntity(server, true);
    }
}

TEST_F(HeroRecordsRoundTrip, NewHeroWithSkillBonusesAndChallenges) {
    gGameData->useNewCharSkillBonuses = true;
    // A new hero's class and name come from these variables: the PlayerClient below is given
    // neither, yet the server reads "Ann" and the warrior class.
    gUserVarSystem->getVar("PlayerClass")->setText("FixtureWarrior");
    gUserVarSystem->getVar("PlayerName")->setText("Ann");
    // The order is that of the record: entry i here belongs to r.challenges[i] and to
    // kChallengeBits[i], so a name moved here would switch on another bit.
    const char* challenges[] = {"PlayerHardcore", "PlayerLoner",   "PlayerCursed",         "PlayerEgo",
                                "PlayerUnlucky",  "PlayerPoverty", "PlayerHonorableDeath", "PlayerFragile",
                                "PlayerClumsy",   "PlayerLost",    "PlayerSemiHardcore",   "PlayerPrimaDonna",
                                "PlayerOnlyHope", "PlayerHunger"};
    // Every second challenge is on: entry 0 is "1", entry 1 is "0", entry 2 is "1". Neighbours
    // always differ, so a list shifted by one place cannot pass.
    for (int32_t i = 0; i < HeroRecords::kChallenges; ++i)
        gUserVarSystem->getVar(challenges[i])->setText(i % 2 == 0 ? "1" : "0");
    for (const bool packed : {false, true}) {
        SCOPED_TRACE(packed ? "bit-packed" : "byte form");
        PlayerClient hero;
        hero.randomValue = 0xA5A5F00Du;
        // One skill above zero becomes one bonus pair, {Skill1 + 2, 1}; the skills left at zero
        // must add no pair, or the bytes would differ.
        hero.stats.set(CharacterStat::Skill1 + 2, 1);
        BitStream mine, reference;
        mine.setBitPacked(packed);
        reference.setBitPacked(packed);
        hero.writeNewCharacter(mine, gWorld->worldSizeEntry, uint32_t(gWorld->seed));
        JoinRecord r;
        r.name = "Ann";
        r.classIndex = fixtureWarriorClass();
        r.clientFlags = 0xA5A5F00Du;
        r.bonuses = {{CharacterStat::Skill1 + 2, 1}};
        for (int32_t i = 0; i < HeroRecords::kChallenges; ++i) r.challenges[size_t(i)] = i % 2 == 0;
        writeJoinRecord(reference, r);
        expectSameBytes(mine, reference);

        mine.rewind();
        Player* server = freshServerHero();
        ASSERT_TRUE(server->readCharacter(mine)) << world_.log();
        EXPECT_EQ(server->name(), "Ann");
        EXPECT_EQ(server->stats().get(CharacterStat::Class), fixtureWarriorClass());
        EXPECT_EQ(server->clientFlags(), 0xA5A5F00Du);
        EXPECT_TRUE(server->isFlagSet(HeroRecords::kChallengeBits[0]));
        EXPECT_FALSE(server->isFlagSet(HeroRecords::kChallengeBits[1]));
        gGame->deleteEntity(server, true);
    }
    // TearDown clears only the class, name and tree variables, so the challenges are set back
    // here.
    for (const char* name : challenges) gUserVarSystem->getVar(name)->setText("0");
}

TEST_F(HeroRecordsRoundTrip, AcknowledgedUnchangedHeroReadsNoField) {
    // Empty bags: item records are read against the game client's own
    // baselines, which the exchange's tests bring.
    Player* server = world_.addHero(HeroTiles::at(5, 5, HeroTiles::kTown));
    server->setName("Dana");
    // Both sides need the same starting record for the first round, when neither has one of its
    // own. It stays with the game, so the test does not delete it.
    const FieldRecord* prototype = gGame->getBaseline(0);
    FieldRecord* sent = nullptr;
    FieldRecord* received = nullptr;
    PlayerClient hero;
    int32_t presentLast = -1;
    // Round 0 acknowledges nothing (-1) and is coded against the prototype; round 1 acknowledges 0
    // and is coded against round 0's record, round 2 against round 1's. The hero does not change
    // in between, so the last round must have no field present.
    for (int32_t stamp = 0; stamp < 3; ++stamp) {
        BitStream m;
        m.setBitPacked(true);
        m.setStamp(stamp);
        m.setAckStamp(stamp == 0 ? -1 : stamp - 1);
        m.setTrackAll(true);
        m.beginRecordWithStamps(sent ? sent : prototype, true);
        server->writeCharacter(m);
        m.stopRecording();
        // The present bits have to be computed before they are counted and before the record is
        // written, since both rest on them.
        m.record()->computePresentBits(false);
        presentLast = m.record()->countPresent();
        m.record()->write(false);
        // The previous record was the base of this one, so it is released only after the write;
        // takeRecord then hands over the new one for the next round.
        deleteFieldRecord(sent);
        sent = m.takeRecord();
        m.rewind();
        // The reader keeps its own chain of records. In each round its base must match the
        // writer's, because a field that was not sent takes its value from there.
        m.beginReadRecord(received ? received : prototype, true);
        ASSERT_TRUE(hero.readPlayerState(m)) << (hero.stateFault ? hero.stateFault : "");
        m.stopRecording();
        deleteFieldRecord(received);
        received = m.takeRecord();
    }
    EXPECT_EQ(presentLast, 0);
    // Nothing sent, nothing lost.
    EXPECT_EQ(hero.name(), "Dana");
    EXPECT_EQ(hero.entityNumber(), server->entityNumber());
    deleteFieldRecord(sent);
    deleteFieldRecord(received);
}
