// The hero's two records against the client's halves of tests/support:
// the player state record decodes field for field and goes quiet once
// acknowledged, and join records round-trip, are cleaned or are refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/PlatformSystem.h"
#include "engine/data/Database.h"
#include "engine/net/BitStream.h"
#include "engine/net/FieldRecord.h"
#include "gamedata/CharacterClass.h"
#include "gamedata/SkillDefinition.h"
#include "server/HeroWorld.h"
#include "server/Player.h"
#include "server/Quest.h"
#include "server/creatures/Skill.h"
#include "server/objects/Item.h"
#include "support/HeroRecords.h"
#include "worldgen/AreaFlagList.h"

namespace {
// Sends heroes through writeCharacter and readCharacter and compares both ends. The state tests
// let a hero write itself, plain or against an earlier record, and decode the result or count the
// fields it carries. The join tests fill a JoinRecord, turn it into a stream with joinStream and
// let a freshly added hero read it. The two channel structs number their messages from 0 and own
// the last record sent, since the next message is coded against it. The fixture builds the world
// and its baselines first, and the tests remove the heroes they loop over, so that one round does
// not meet the hero of the round before.
constexpr int32_t kMain = 0;

// The town's start (tile 4, 9), where a hero without a place begins.
WorldPosition townStart() { return gGameData->getStartPosition(); }

// A hero as the server makes one for a Connect, not yet read.
Player* freshHero() {
    // The game holds the hero once it is added, so the tests end its life with gGame->deleteEntity
    // and not with delete.
    auto* hero = new Player();
    gGame->addEntity(hero, 0, true);
    // Place and origin are both put at the town's start, so a join that brings no usable position
    // leaves the hero on a level the tests can recognise.
    hero->storePosition(townStart());
    hero->storeOrigin(townStart());
    return hero;
}

// Writes the client's half of a join. The packing mode has to be set before the first write,
// because it decides how each value is laid out, and the rewind lets the server's half read from
// the first bit.
BitStream joinStream(const JoinRecord& record, bool packed) {
    BitStream stream;
    stream.setBitPacked(packed);
    writeJoinRecord(stream, record);
    stream.rewind();
    return stream;
}

// One state message to an acknowledging client: the record against the
// last one sent; how many fields it carries.
struct StateChannel {
    // Stands in for a previous record in the first message, while last is still null. It is
    // borrowed: the destructor frees last and leaves this alone.
    const FieldRecord* prototype = nullptr;
    FieldRecord* last = nullptr;
    // The number the next message will carry. Acknowledgements name these numbers, and -1 stands
    // for no message acknowledged yet.
    int32_t stamp = 0;
    ~StateChannel() { deleteFieldRecord(last); }
    // Returns the count of present fields, not the bytes, as the state tests ask only whether
    // something would be sent. A field changed in an earlier message still counts until a message
    // that carried it is acknowledged.
    int32_t send(Player* hero, int32_t acknowledged) {
        BitStream m;
        m.setBitPacked(true);
        // The message takes the present number and the counter moves on, so the first call sends
        // message 0 and the third sends message 2.
        m.setStamp(stamp++);
        m.setAckStamp(acknowledged);
        m.setTrackAll(true);
        m.beginRecordWithStamps(last ? last : prototype, true);
        hero->writeCharacter(m);
        m.stopRecording();
        // The present bits have to be computed before they are counted, and both steps come before
        // last is deleted, because this record was begun against it.
        m.record()->computePresentBits(false);
        const int32_t present = m.record()->countPresent();
        deleteFieldRecord(last);
        // The record passes from the stream to the channel here, which frees it at the next send
        // or in the destructor.
        last = m.takeRecord();
        return present;
    }
};

// The inventory's delta form written the plain way: every slot opens its
// optional record and closes it, an empty one too.
void writeSlotBySlot(const InventoryBase& inventory, BitStream& s) {
    // An item is coded against the item baseline, so both ways of writing a bag must use this same
    // one to give equal bytes.
    const FieldRecord* baseline = gGame->getBaseline(GameBase::kBaselineItem);
    s.writeInt(32, InventoryBase::kGroupCount);
    for (int32_t group = 0; group < InventoryBase::kGroupCount; ++group) {
        const InventorySlotGroup* g = inventory.getGroup(group);
        // A group that does not exist is written as one of 0 slots, and its slots then all go out
        // as empty records.
        const int32_t slotCount = g ? g->slotCount : 0;
        s.writeInt(32, slotCount);
        // Runs over the fixed number of network slots and not over the group's own size. A group
        // of 12 still opens and closes a record for slot 12 and those after it, which keeps the
        // layout the same when a group is resized.
        for (int32_t slot = 0; slot < InventoryBase::kNetworkSlots; ++slot) {
            const ItemBase* item = g && slot < slotCount ? g->itemAt(slot) : nullptr;
            // The flag says whether an item follows. The nested record is closed in either case,
            // so that opening and closing stay paired for an empty slot.
            s.record()->beginOptionalRecord(item != nullptr, baseline);
            if (item) item->write(s, false);
            s.record()->endNested();
        }
    }
}

// A run of messages, each against the one before; the last message's bytes.
struct DeltaChannel {
    FieldRecord* last = nullptr;
    int32_t stamp = 0;
    BitStream bytes;
    // The channel owns last, which is why copying is deleted below: two copies would free the same
    // record twice.
    ~DeltaChannel() { deleteFieldRecord(last); }
    // Has to be asked for, since declaring a copy constructor takes away the implicit default one.
    DeltaChannel() = default;
    DeltaChannel(const DeltaChannel&) = delete;
    DeltaChannel& operator=(const DeltaChannel&) = delete;
    // Takes the writing step as a parameter, so the same framing of stamps, acknowledgement and
    // previous record serves both ways of writing a bag and a difference can come only from the
    // writing itself.
    template <typename Write>
    void send(int32_t acknowledged, bool trackAll, const Write& write) {
        BitStream m;
        m.setBitPacked(true);
        m.setStamp(stamp++);
        m.setAckStamp(acknowledged);
        m.setTrackAll(trackAll);
        // For the first message last is null, so that one is begun without a previous record;
        // StateChannel uses a prototype there instead.
        m.beginRecordWithStamps(last, true);
        write(m);
        m.stopRecording();
        // While recording, the fields are gathered in the record; this call puts them into the
        // stream as bits. It must come before last is deleted, as the record is coded against it.
        m.record()->write(false);
        deleteFieldRecord(last);
        last = m.takeRecord();
        // Kept after the record has been taken out, so that a test can compare the finished bits
        // of two channels.
        bytes = m;
    }
};

// Fixture for the tests of both records. The world is a member and so is new for each test; the
// game rules changed through gGameData are put back in TearDown.
class PlayerRecords : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so the tests need not ask
        // again whether the world exists.
        ASSERT_TRUE(world_.built());
        // The tests fetch baselines with getBaseline, so these have to be built before any of them
        // starts.
        gGame->netRecords().buildBaselines();
        // A main group of 12, as the game's rules size a hero's.
        inventorySize_ = gGameData->inventorySize;
        gGameData->inventorySize = 12;
    }
    void TearDown() override {
        gGameData->inventorySize = inventorySize_;
        // The two switches go back to false, not to a remembered value, unlike the inventory size
        // above.
        gGameData->useNewCharSkillBonuses = false;
        gGameData->carryGatesToNextWorld = false;
    }

    // An existing hero of this world, as its client would send it.
    JoinRecord existingRecord() const {
        JoinRecord r;
        r.existing = true;
        r.name = "Bryn";
        r.classIndex = fixtureWarriorClass();
        r.maxHealth = 80;
        r.health = 33;
        // The lists get their full length before single entries are set, because the indexed
        // writes below need the entries to exist.
        r.stats.assign(HeroRecords::kStatCount, 0);
        r.stats[CharacterStat::Strength] = 21;
        r.stats[CharacterStat::Money] = 1234;
        r.stats[CharacterStat::Level] = 4;
        r.stats[CharacterStat::Class] = fixtureWarriorClass();
        r.funStats.assign(HeroRecords::kFunStatCount, 0);
        r.funStats[CharacterFunStat::Kills] = 17;
        r.funStats[CharacterFunStat::TimePlayedMilliSeconds] = 65432;
        r.playerFlags.assign(PlayerFlag::Count, false);
        // One flag by name and one by plain number; the round trip also checks that flag 4 stays
        // clear, which would catch flags shifted by one place.
        r.playerFlags[PlayerFlag::Hardcore] = true;
        r.playerFlags[3] = true;
        // The record claims to come from the running world. The world's id, its stamp and the
        // length of the visited list below are taken from gWorld so that the claim holds.
        r.sameWorld = true;
        r.visitedLevels.assign(size_t(gWorld->getLevelCount()), false);
        r.visitedLevels[1] = true;
        r.worldId = gWorld->worldSizeEntry;
        r.worldStamp = uint32_t(gWorld->seed);
        r.hasPosition = true;
        // A tile on the field level and not in the town, so a kept position can be told from one
        // that was reset to the start.
        r.position = HeroTiles::at(6, 10, HeroTiles::kField);
        return r;
    }

    HeroWorld world_;
    int32_t inventorySize_ = 0;
};

// The same hero is sent in byte form and then delta coded against the baseline, and both must
// decode to the same values. Nearly every field gets a value of its own, so two fields swapped or
// read one place off would show up.
TEST_F(PlayerRecords, StateRecordDecodesFieldForField) {
    for (const bool delta : {false, true}) {
        SCOPED_TRACE(delta ? "delta coded" : "byte form");
        Player* hero = world_.addHero(HeroTiles::at(5, 5, HeroTiles::kTown));
        hero->setName("Cai");
        // The stats are numbered by their place in the sent order: the first gets 100, the second
        // 101. The check below can then tell from a wrong value which field was read instead.
        for (size_t i = 0; i < HeroRecords::kStateStatOrder.size(); ++i)
            hero->stats().set(HeroRecords::kStateStatOrder[i], 100 + int32_t(i));
        // The 60 skill stats cycle through 0, 1 and 2, which mixes empty and filled skills.
        for (int32_t k = 0; k < 60; ++k) hero->stats().set(CharacterStat::Skill1 + k, k % 3);
        for (int32_t i = 0; i < HeroRecords::kFunStatCount; ++i) hero->funStats().set(i, 3 * i + 1);
        // Set after the loop, which would overwrite it. The value lies 1 ms short of 6 seconds to
        // show that the state record cuts to whole seconds: 5999 arrives as 5000.
        hero->funStats().set(CharacterFunStat::TimePlayedMilliSeconds, 5999);
        hero->playerGatePosition() = WorldPosition{0, 320.0f, 96.5f, true};
        hero->setFlag(PlayerFlag::Hardcore, true);
        hero->setFlag(PlayerFlag::Hunger, true);
        hero->visitedLevels().assign(size_t(gWorld->getLevelCount()), false);
        hero->visitedLevels()[1] = true;
        // The group gets its size before the item, as slot 3 has to exist to take the sword.
        hero->inventory()->setGroupSize(kMain, 12);
        hero->inventory()->putItem(kMain, 3, newFixtureItem("SwordFixture"));
        hero->setAnimationPriority(AnimationPriority::Override);

        BitStream m;
        m.setBitPacked(delta);
        const FieldRecord* baseline = gGame->getBaseline(0);
        // Only the delta form records. Recording has to start before writeCharacter, and the
        // fields reach the stream at the record's write call, after recording stops.
        if (delta) m.beginRecordWithStamps(baseline, true);
        hero->writeCharacter(m);
        if (delta) {
            m.stopRecording();
            m.record()->write(false);
        }
        m.rewind();
        StateReader reader;
        // The reader must start from the same baseline as the writer, because fields equal to it
        // are left out of the message and are filled in from it.
        if (delta) m.beginReadRecord(baseline, true);
        ASSERT_TRUE(reader.read(m));
        if (delta) m.stopRecording();
        const PlayerStateRecord& r = reader.record;

        EXPECT_EQ(r.entityNumber, hero->entityNumber());
        EXPECT_EQ(r.model, hero->modelName());
        EXPECT_EQ(r.animationState, AnimationPriority::Override);
        // Sent once: the next record carries no priority 1.
        EXPECT_EQ(hero->animationPriority(), AnimationPriority::None);
        for (size_t i = 0; i < r.stats.size(); ++i)
            EXPECT_EQ(r.stats[i], 100 + int32_t(i)) << kCharacterStatNames[HeroRecords::kStateStatOrder[i]];
        const CharacterClass* c = hero->characterClass();
        ASSERT_NE(c, nullptr);
        // The derived values travel as whole hundredths, so 2.0 arrives as 200.
        EXPECT_EQ(r.derived[2], 200);  // StunningBlow: 2.0
        // The expected value repeats the sum the hero makes: intelligence times the class's rate,
        // plus 5, in hundredths and rounded down. A product of 0.25 would give floor(5.25 * 100) =
        // 525.
        EXPECT_EQ(
            r.derived[0],
            int32_t(std::floor((hero->stats().get(CharacterStat::Intelligence) * c->criticalPerInt + 5.0f) * 100.0f)));
        EXPECT_EQ(r.derived[0], r.derived[4]);
        EXPECT_EQ(r.playerGate.level, 0);
        // Exact comparison is sound here, since 320 and 96.5 have exact binary forms and lose
        // nothing on the way.
        EXPECT_EQ(r.playerGate.x, 320.0f);
        EXPECT_EQ(r.playerGate.y, 96.5f);
        // No raid gate was set for this hero, and level -1 is how the record says so.
        EXPECT_EQ(r.raidGate.level, -1);
        for (int32_t k = 0; k < 60; ++k) EXPECT_EQ(r.skills[size_t(k)], k % 3);
        EXPECT_EQ(r.groupCount, 36);
        ASSERT_NE(reader.inventory.getItem(kMain, 3), nullptr);
        // Compares the database entry and not the item, because the reader builds an item of its
        // own from the message.
        EXPECT_EQ(reader.inventory.getItem(kMain, 3)->getEntry(), gDatabase->findEntry("SwordFixture"));
        EXPECT_EQ(reader.inventory.getGroup(kMain)->slotCount, 12);
        EXPECT_EQ(r.name, "Cai");
        EXPECT_TRUE(r.party.empty());
        for (int32_t i = 0; i < HeroRecords::kFunStatCount; ++i)
            EXPECT_EQ(r.funStats[size_t(i)], i == CharacterFunStat::TimePlayedMilliSeconds ? 5000 : 3 * i + 1) << i;
        for (const auto& quest : reader.quests) EXPECT_TRUE(quest->isEmpty());
        EXPECT_EQ(r.autoTarget, -1);
        EXPECT_EQ(r.tradeRequest, -1);
        EXPECT_EQ(r.tradePartner, -1);
        EXPECT_EQ(r.partnerTradeVersion, -1);
        EXPECT_EQ(r.visitedLevels, hero->visitedLevels());
        ASSERT_EQ(r.playerFlags.size(), size_t(PlayerFlag::Count));
        // Goes over the whole flag range, so a flag that turns up without being set fails as well
        // as a missing one.
        for (int32_t bit = 0; bit < PlayerFlag::Count; ++bit)
            EXPECT_EQ(r.playerFlags[size_t(bit)], bit == PlayerFlag::Hardcore || bit == PlayerFlag::Hunger) << bit;
        EXPECT_EQ(r.combatMusic, -1);
        EXPECT_EQ(r.musicVolume, 0.0f);
        EXPECT_TRUE(r.finalFlag);
        // The second round adds its own hero on the same tile, so this one has to go first.
        gGame->deleteEntity(hero, true);
    }
}

// Walks through the resend rule: a changed field goes out in each message until one that carried
// it is acknowledged. The number after a call is that message's stamp, and the second argument is
// the latest stamp the client has seen.
TEST_F(PlayerRecords, UnchangedHeroSendsNoFieldOnceAcknowledged) {
    Player* hero = world_.addHero(HeroTiles::at(5, 5, HeroTiles::kTown));
    hero->inventory()->setGroupSize(kMain, 12);
    hero->inventory()->putItem(kMain, 0, newFixtureItem("ShieldFixture"));
    StateChannel channel;
    // Must be set before the first send, where there is no last record to compare with.
    channel.prototype = gGame->getBaseline(0);
    EXPECT_GT(channel.send(hero, -1), 0);  // 0: the hero against the prototype
    EXPECT_GT(channel.send(hero, -1), 0);  // 1: resent, not yet acknowledged
    // Message 2 acknowledges message 1, which carried the whole hero, so nothing remains to be
    // sent.
    EXPECT_EQ(channel.send(hero, 1), 0);   // 2
    // The play clock runs within its second: nothing new.
    hero->funStats().add(CharacterFunStat::TimePlayedMilliSeconds, 400);
    // The added 400 ms do not change the whole seconds that the record carries, so the play clock
    // causes no traffic here.
    EXPECT_EQ(channel.send(hero, 2), 0);  // 3
    // One changed stack: sent until acknowledged, then quiet again.
    hero->inventory()->putItem(kMain, 1, newFixtureItem("SwordFixture"));
    // Messages 4 and 5 both acknowledge only message 3, sent before the sword was added, so both
    // carry it. Message 6 acknowledges 5 and is empty again.
    EXPECT_GT(channel.send(hero, 3), 0);  // 4
    EXPECT_GT(channel.send(hero, 3), 0);  // 5
    EXPECT_EQ(channel.send(hero, 5), 0);  // 6
}

TEST_F(PlayerRecords, NewHeroRoundTripsThroughTheJoinRecord) {
    gGameData->useNewCharSkillBonuses = true;
    for (const bool packed : {false, true}) {
        JoinRecord r;
        r.name = "Ann";
        r.classIndex = fixtureWarriorClass();
        r.skillTree1 = 1;
        r.skillTree2 = 2;
        // Fills the upper and lower halves of the 32 bits, the top bit included, so a field cut
        // short or treated as signed would come out changed.
        r.clientFlags = 0xA5A5F00Du;
        // Every other challenge is asked for, so a neighbour read by mistake gives the opposite
        // answer.
        for (int32_t i = 0; i < HeroRecords::kChallenges; ++i) r.challenges[size_t(i)] = i % 2 == 0;
        BitStream stream = joinStream(r, packed);
        Player* hero = freshHero();
        ASSERT_TRUE(hero->readCharacter(stream));
        EXPECT_EQ(hero->name(), "Ann");
        EXPECT_EQ(hero->stats().get(CharacterStat::Class), fixtureWarriorClass());
        EXPECT_EQ(hero->characterClass(), gGameData->getCharacterClass(fixtureWarriorClass()));
        EXPECT_EQ(hero->stats().get(CharacterStat::SkillTree1), 1);
        EXPECT_EQ(hero->stats().get(CharacterStat::SkillTree2), 2);
        EXPECT_EQ(hero->clientFlags(), 0xA5A5F00Du);
        // Without the expansion the last five challenges stay clear.
        const bool expansion = gPlatformSystem->expansionPresent;
        for (int32_t i = 0; i < HeroRecords::kChallenges; ++i) {
            // Challenges travel by their index in the list, while the hero keeps them as flag
            // bits; this table joins the two.
            const int32_t bit = HeroRecords::kChallengeBits[size_t(i)];
            EXPECT_EQ(hero->isFlagSet(bit), i % 2 == 0 && (bit < PlayerFlag::Lost || expansion)) << bit;
        }
        EXPECT_GT(hero->health(), 0);
        gGame->deleteEntity(hero, true);
    }
}

TEST_F(PlayerRecords, ExistingHeroRoundTripsThroughTheJoinRecord) {
    // Bags without an owner, which play the client's side. The record only points at them, so they
    // have to live until joinStream has written them; here they serve both packings.
    Inventory bags(nullptr);
    bags.setGroupSize(kMain, 12);
    bags.putItem(kMain, 2, newFixtureItem("SwordFixture"));
    for (const bool packed : {false, true}) {
        JoinRecord r = existingRecord();
        r.inventory = &bags;
        BitStream stream = joinStream(r, packed);
        Player* hero = freshHero();
        ASSERT_TRUE(hero->readCharacter(stream)) << world_.log();
        EXPECT_EQ(hero->name(), "Bryn");
        EXPECT_EQ(hero->stats().get(CharacterStat::Money), 1234);
        EXPECT_EQ(hero->stats().get(CharacterStat::Level), 4);
        EXPECT_EQ(hero->funStats().get(CharacterFunStat::Kills), 17);
        // The join record keeps the play time to the millisecond, where the state record would
        // give 65000 for the same hero.
        EXPECT_EQ(hero->funStats().get(CharacterFunStat::TimePlayedMilliSeconds), 65432);
        EXPECT_TRUE(hero->isFlagSet(PlayerFlag::Hardcore));
        EXPECT_TRUE(hero->isFlagSet(3));
        EXPECT_FALSE(hero->isFlagSet(4));
        EXPECT_EQ(hero->visitedLevels(), r.visitedLevels);
        EXPECT_EQ(hero->position().level, HeroTiles::kField);
        // Where it stood, on the grid a warp snaps to.
        EXPECT_NEAR(hero->position().x, r.position.x, gGameData->gridWidth);
        EXPECT_NEAR(hero->position().y, r.position.y, gGameData->gridHeight);
        ASSERT_NE(hero->getItem(kMain, 2), nullptr);
        EXPECT_EQ(hero->getItem(kMain, 2)->getEntry(), gDatabase->findEntry("SwordFixture"));
        // The saved health is kept as long as it fits under the maximum the server works out;
        // above that the maximum wins.
        EXPECT_EQ(hero->health(), std::min(33, hero->maxHealth()));
        gGame->deleteEntity(hero, true);
    }
}

// Each bound of the join record, broken: the record is refused or the hero
// comes out cleaned.
TEST_F(PlayerRecords, BrokenBoundsAreRefusedOrCleaned) {
    gGameData->useNewCharSkillBonuses = true;
    SkillDefinition* slam = gGameData->findSkill("SkillShieldSlam");
    ASSERT_NE(slam, nullptr);
    // Gives the skill an upper bound of 3 for the bonus and saved point cases below. Skill
    // definitions are shared game data, so the last line of the test sets it back to 0.
    slam->maxSkillLevel = 3;
    // The stat of the shield slam: its tree and slot in the class.
    Player* probe = freshHero();
    JoinRecord plain = existingRecord();
    plain.existing = false;
    BitStream plainStream = joinStream(plain, true);
    ASSERT_TRUE(probe->readCharacter(plainStream));
    int32_t slamStat = -1;
    // A skill's stat follows from its place: 20 stats per tree, counted from Skill1. Tree 1, skill
    // 4 would give Skill1 + 24.
    for (SkillBase* skill : probe->skills()->skills)
        if (skill->definition == slam) slamStat = CharacterStat::Skill1 + skill->treeIndex * 20 + skill->skillIndex;
    gGame->deleteEntity(probe, true);
    // If the skill was not found, slamStat is still -1 and the test stops here, before the cases
    // index the stats with it.
    ASSERT_GE(slamStat, CharacterStat::Skill1);

    // One way to break a record: change spoils a valid one, refused says whether readCharacter
    // must turn it down, and check looks at the hero that was accepted. An empty check means that
    // being accepted is all that is asked.
    struct Case {
        const char* what;
        std::function<void(JoinRecord&)> change;
        bool refused;
        std::function<void(const Player&)> check;
    };
    // In the first case the name loses its marks and keeps its letters: ^c123 goes as a whole,
    // then $$, ~, the angle brackets, @@ and the quote, which leaves Bryn. Health is clamped to 0
    // or the maximum, and an impossible position sends the hero to the town's start.
    const Case cases[] = {
        {"name marks", [](JoinRecord& r) { r.name = "^c123B$$r~<y>~n@@\""; }, false,
         [](const Player& h) { EXPECT_EQ(h.name(), "Bryn"); }},
        {"health above the maximum", [](JoinRecord& r) { r.health = 1 << 30; }, false,
         [](const Player& h) { EXPECT_EQ(h.health(), h.maxHealth()); }},
        {"negative health", [](JoinRecord& r) { r.health = -40; }, false,
         [](const Player& h) { EXPECT_EQ(h.health(), 0); }},
        {"position off the world", [](JoinRecord& r) { r.position.level = 999; }, false,
         [](const Player& h) { EXPECT_EQ(h.position().level, townStart().level); }},
        {"position not a number", [](JoinRecord& r) { r.position.x = std::nanf(""); }, false,
         [](const Player& h) { EXPECT_EQ(h.position().level, townStart().level); }},
        {"position in a wall", [](JoinRecord& r) { r.position = HeroTiles::at(0, 0, HeroTiles::kField); }, false,
         [](const Player& h) { EXPECT_EQ(h.position().level, townStart().level); }},
        {"visited levels past the world", [](JoinRecord& r) { r.visitedLevels.assign(5000, true); }, false,
         [](const Player& h) {
             // The record brings 5000 levels; the list is cut to the length of this world's and
             // the entries that fit are kept.
             EXPECT_EQ(h.visitedLevels().size(), size_t(gWorld->getLevelCount()));
             EXPECT_TRUE(h.visitedLevels()[0]);
         }},
        {"party past the raid size",
         [](JoinRecord& r) {
             // Makes the record carry its gate lists. Their lengths must match this world's, so
             // that the oversized party is the only thing wrong with it.
             r.sameWorldFlags = true;
             // One flag per entry of the world's lists of level gates: by
             // level, and the carried one by sequence.
             AreaFlagList byLevel(false), bySequence(true);
             byLevel.rebuild();
             bySequence.rebuild();
             r.activatedGates.assign(size_t(byLevel.count()), false);
             r.carriedGates.assign(size_t(bySequence.count()), false);
             // No check follows, as the case only asks that so long a party does not make the join
             // fail.
             r.party.assign(40000, 7);
         },
         false, nullptr},
        {"bonus count past the skill stats",
         [](JoinRecord& r) {
             // Bonuses belong to a new hero's join, so this case and the other bonus cases turn
             // the existing hero into a new one. With 60 skill stats, 61 bonuses cannot be right,
             // and the whole record is refused.
             r.existing = false;
             r.bonuses.assign(61, {CharacterStat::Skill1, 1});
         },
         true, nullptr},
        {"bonus on no skill stat",
         [](JoinRecord& r) {
             r.existing = false;
             r.bonuses = {{CharacterStat::Strength, 9}};
         },
         false,
         [](const Player& h) {
             // The bonus is ignored and the join goes on: strength still equals its base, without
             // the 9 points.
             EXPECT_EQ(h.stats().get(CharacterStat::Strength), h.stats().get(CharacterStat::BaseStrength));
         }},
        {"bonus above the skill's levels",
         [slamStat](JoinRecord& r) {
             // A bonus of 4 exceeds the skill's maximum of 3 and is dropped whole instead of being
             // cut to 3, which leaves the single point the new hero starts with.
             r.existing = false;
             r.bonuses = {{slamStat, 4}};
         },
         false, [slamStat](const Player& h) { EXPECT_EQ(h.stats().get(slamStat), 1); }},
        {"bonus within the skill's levels",
         [slamStat](JoinRecord& r) {
             // A bonus of 3 just fits and is added to the starting point: 1 + 3 = 4. The bound
             // applies to the bonus, not to the sum.
             r.existing = false;
             r.bonuses = {{slamStat, 3}};
         },
         false, [slamStat](const Player& h) { EXPECT_EQ(h.stats().get(slamStat), 4); }},
        // Each point over a skill's line would cost a stat pass on the refund.
        {"saved points above the skill's levels", [slamStat](JoinRecord& r) { r.stats[size_t(slamStat)] = INT32_MAX; },
         false, [slamStat](const Player& h) { EXPECT_EQ(h.stats().get(slamStat), 3); }},
        {"saved points on a skill without a maximum",
         [](JoinRecord& r) {
             // Without a maximum of its own the skill still gets a ceiling: the huge value has to
             // come out above 0 and below 10000. A negative count becomes 0.
             r.stats[CharacterStat::Skill60] = INT32_MAX - 1;
             r.stats[CharacterStat::Skill59] = -5;
         },
         false,
         [](const Player& h) {
             EXPECT_GT(h.stats().get(CharacterStat::Skill60), 0);
             EXPECT_LT(h.stats().get(CharacterStat::Skill60), 10000);
             EXPECT_EQ(h.stats().get(CharacterStat::Skill59), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a new valid record, so the changes do not add up.
        JoinRecord r = existingRecord();
        c.change(r);
        BitStream stream = joinStream(r, true);
        Player* hero = freshHero();
        EXPECT_EQ(hero->readCharacter(stream), !c.refused);
        // A refused hero is not checked here; that nothing is applied to it is the subject of the
        // next test.
        if (!c.refused && c.check) c.check(*hero);
        gGame->deleteEntity(hero, true);
    }
    slam->maxSkillLevel = 0;
}

// A record cut anywhere is refused, names the field in the log, and leaves
// the hero as it was.
TEST_F(PlayerRecords, ShortRecordIsRefusedWithNothingApplied) {
    Inventory bags(nullptr);
    bags.setGroupSize(kMain, 12);
    bags.putItem(kMain, 2, newFixtureItem("SwordFixture"));
    JoinRecord r = existingRecord();
    r.inventory = &bags;
    // Written in byte form, so that a cut at a byte falls between or inside plain fields.
    const BitStream whole = joinStream(r, false);
    // Cuts after 0, 3, 6 and more bytes, the empty stream included, and stays below the full size,
    // so each stream really lacks something.
    for (int32_t cut = 0; cut < whole.size(); cut += 3) {
        BitStream stream;
        stream.appendBytes(whole.data(), size_t(cut));
        stream.rewind();
        Player* hero = freshHero();
        // Remembered before reading, because a fresh hero may already hold money; the rule is that
        // it stays unchanged, not that it is 0.
        const int32_t money = hero->stats().get(CharacterStat::Money);
        ASSERT_FALSE(hero->readCharacter(stream)) << cut;
        EXPECT_EQ(hero->name(), "") << cut;
        EXPECT_EQ(hero->stats().get(CharacterStat::Money), money) << cut;
        // The item is among the things that must not be left behind when a later field turns out
        // to be missing.
        EXPECT_EQ(hero->getItem(kMain, 2), nullptr) << cut;
        EXPECT_EQ(hero->funStats().get(CharacterFunStat::Kills), 0) << cut;
        gGame->deleteEntity(hero, true);
    }
    // Cut inside the stats: the log names them.
    BitStream stream;
    stream.appendBytes(whole.data(), 100);
    stream.rewind();
    Player* hero = freshHero();
    EXPECT_FALSE(hero->readCharacter(stream));
    EXPECT_NE(world_.log().find("its stats field"), std::string::npos);
    gGame->deleteEntity(hero, true);
}
// The hero's bags go out with their empty slots logged in runs: the records
// and every message's bytes are those of opening and closing each slot's
// record, for an unchanged hero, changed stacks, slots emptied and filled, a
// group resized and acknowledgements that come late.
TEST_F(PlayerRecords, BagsGoOutAsSlotBySlot) {
    Player* hero = world_.addHero(HeroTiles::at(5, 5, HeroTiles::kTown));
    InventoryBase& bags = *hero->inventory();
    bags.setGroupSize(kMain, 12);
    // Slots 0, 1, 5 and 11 leave empty runs between filled slots and after the last one, the
    // places where logging in runs could go wrong.
    for (int32_t slot : {0, 1, 5, 11})
        bags.putItem(kMain, slot, newFixtureItem(slot % 2 ? "SwordFixture" : "ShieldFixture"));
    // Slot 1 is not cleared or refilled in either round, so this pointer stays good to the end of
    // the test.
    ItemBase* sword = bags.getItem(kMain, 1);
    for (const int32_t round : {0, 1}) {
        const bool trackAll = round == 0;
        SCOPED_TRACE(trackAll ? "every field tracked" : "untracked fields");
        // New channels for each round, so the stamps start again at 0 and the first message has no
        // record before it.
        DeltaChannel ours, plain;
        // Sends the bags as they now stand through both channels and compares the results. It
        // returns the number of present fields so that a caller can ask for none.
        auto step = [&](const char* what, int32_t lag) {
            SCOPED_TRACE(what);
            // The stamp is that of the message about to go out, so a lag of 0 acknowledges the one
            // just before it. The first message gets 0 - 1 - 0 = -1, nothing acknowledged; message
            // 3 with a lag of 1 gets 1. Both channels send once per step, so the number fits both.
            const int32_t acknowledged = ours.stamp - 1 - lag;
            ours.send(acknowledged, trackAll, [&](BitStream& m) { bags.write(m, false); });
            plain.send(acknowledged, trackAll, [&](BitStream& m) { writeSlotBySlot(bags, m); });
            // The bit count is compared too, since a difference within the padding of the last
            // byte would not show in the bytes.
            EXPECT_EQ(ours.bytes.bitCount(), plain.bytes.bitCount());
            EXPECT_EQ(ours.bytes.bytes(), plain.bytes.bytes());
            const auto x = ours.last->entries(), y = plain.last->entries();
            // The sizes are compared first, so memcmp runs only over two lists of equal length.
            EXPECT_TRUE(x.size() == y.size() && std::memcmp(x.data(), y.data(), x.size_bytes()) == 0)
                << "values, kinds and stamps";
            EXPECT_EQ(ours.last->nested().size(), plain.last->nested().size());
            return ours.last->countPresent();
        };
        step("the first message", 0);
        EXPECT_EQ(step("unchanged", 0), 0) << "nothing resent once acknowledged";
        sword->setStackCount(sword->stackCount + 1);
        EXPECT_GT(step("a stack changed", 0), 0);
        ItemBase* emptied = bags.getItem(kMain, 5 + round);
        bags.clearSlot(5 + round, kMain);
        // Clearing a slot leaves the item to the caller: here it is deleted, while the one taken
        // from slot 0 below is put into another slot.
        delete emptied;
        step("a slot emptied", 1);
        ItemBase* moved = bags.getItem(kMain, 0);
        bags.clearSlot(0, kMain);
        bags.putItem(kMain, 8 + round, moved);
        bags.putItem(kMain, 0, newFixtureItem("SwordFixture"));
        step("slots filled at both ends of runs", 2);
        bags.setGroupSize(kMain, 20);
        step("a group resized", 0);
        // Message 6 acknowledges only message 2, so the changes sent in 3 to 5 are still open. The
        // count is therefore not expected to be 0 until the next message, which acknowledges this
        // one.
        step("unchanged, acknowledged late", 3);
        EXPECT_EQ(step("unchanged", 0), 0);
        // Back to 12 slots, so that the second round starts with a group of the same size as the
        // first.
        bags.setGroupSize(kMain, 12);
    }
}
}  // namespace
