// The hero's state from its server: the record's bounds, what a change of it
// shows, the trade handshake, the bestiary and the flags.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "client/ClientSystem.h"
#include "client/CovenantClient.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "client/RecruitClient.h"
#include "engine/data/Database.h"
#include "engine/net/BitStream.h"
#include "support/TestSupport.h"

namespace {
// Player state records are put together by hand and fed to the client hero's readPlayerState, and
// the tests check what the hero, the trade view and the help topics make of them. StateFields
// holds what a test varies, stateRecord lays it out in stream order, and HeroState::read passes it
// to the hero held by gClientSystem. The topics arrive here through a hook that the fixture
// installs and takes away. Reads build on each other: a topic or a trade reset comes from the
// difference to the hero's earlier state, so their order within a test matters. The bestiary test
// calls the hero directly.
std::vector<std::string> gTopics;

// The fields a test changes; the rest go as zeros and empty lists.
struct StateFields {
    int32_t entityNumber = 7;
    std::string model = "Models/hero.mdl";
    int32_t level = 1;
    int32_t classIndex = 0;
    std::vector<int32_t> party;
    int32_t kills = 0, deaths = 0;
    int32_t offer = -1;
    int32_t openTrade = -1;
    // A count, not a list: the record carries that many cleared bits, which is all the test of the
    // bound needs.
    int32_t discoveredLevels = 3;
    // The highest flag a test sets is 73, so 80 entries leave room; a higher one would need a
    // longer list.
    std::vector<bool> flags = std::vector<bool>(80, false);
};

// A player state record in the byte form, in the server's order.
BitStream stateRecord(const StateFields& f) {
    BitStream s;
    // The fields carry no names, so order and width are the whole agreement with readPlayerState:
    // one write too many or too few shifts everything after it.
    s.writeInt(32, f.entityNumber);
    s.writeString(f.model);
    for (int32_t i = 0; i < 3; ++i) s.writeInt(32, 0);
    // 68 stats: Level is the 27th, Class the 35th.
    for (int32_t i = 0; i < 68; ++i) s.writeInt(32, i == 26 ? f.level : i == 34 ? f.classIndex : 0);
    // The town gate and the covenant gate, each a level followed by two coordinates.
    for (int32_t i = 0; i < 2; ++i) {
        s.writeInt(32, -1);
        s.writeFloat(0.0f);
        s.writeFloat(0.0f);
    }
    for (int32_t i = 0; i < 60; ++i) s.writeInt(32, 0);
    s.writeUInt(32, 0);
    // Bags and quests are written by empty objects of their own classes, so this helper need not
    // know their layout.
    InventoryClient().write(s, false);
    s.writeString("Eve");
    s.writeIntList(f.party);
    // Entry 2 is sent as zero on purpose of the count: the kills per death a test finds there must
    // have been worked out by the client.
    for (int32_t i = 0; i < 33; ++i) s.writeInt(32, i == 0 ? f.kills : i == 1 ? f.deaths : 0);
    s.writeUInt(32, 0);
    for (int32_t i = 0; i < PlayerClient::kQuestSlots; ++i) QuestClient().write(s, false);
    // The area flags: the fixture has no world, so no entries.
    s.writeInt(32, -1);  // remembered target
    s.writeInt(32, -1);  // trade request
    s.writeInt(32, f.openTrade);
    s.writeInt(32, f.offer);
    s.writeInt(32, -1);
    s.writeBitSet(std::vector<bool>(size_t(f.discoveredLevels), false));
    s.writeBitSet(f.flags);
    s.writeInt(32, -1);
    s.writeFloat(0.0f);
    s.writeBool(false);
    // The stream is handed back ready to read from its first field.
    s.rewind();
    return s;
}

class HeroState : public ::testing::Test {
protected:
    // Static, because it is called to initialise env_, before the fixture is fully built.
    static SystemsSetup setup() {
        SystemsSetup s = databaseSetup(fixturePath("client"), {"resources", "gameData", "clientHost"});
        s.prefix = "thornvale-herostate-";
        return s;
    }
    HeroState() : env_(setup()) {
        GameClient::setup();
        GameClient::hooks.showHelpTopic = [](const std::string& topic) { gTopics.push_back(topic); };
        gClientSystem->hero = std::make_unique<PlayerClient>();
        gTopics.clear();
    }
    ~HeroState() override {
        // The hook goes first, so nothing that happens during the teardown can add a topic. The
        // hero is released before the game client, and env_ last of all, since members are
        // destroyed after this body.
        GameClient::hooks.showHelpTopic = nullptr;
        gClientSystem->hero.reset();
        delete gGameClient;
        gGameClient = nullptr;
        gTopics.clear();
    }
    // Looked up anew at each call, so a test may replace the hero and go on using hero().
    static PlayerClient& hero() { return *gClientSystem->hero; }
    bool read(const StateFields& f) {
        BitStream s = stateRecord(f);
        return hero().readPlayerState(s);
    }

    SystemsEnvironment env_;
};
}  // namespace

TEST_F(HeroState, BrokenRecordsAreRefusedBeforeAnythingApplies) {
    struct Case {
        const char* what;
        std::function<void(StateFields&)> change;
        const char* fault;  // null: read, cleaned
    };
    // The cases sit on both sides of each bound: a party of 64 is read and 65 refused, 4096 levels
    // are read and 4097 refused. A bad list length or model path refuses the whole record, while
    // an entity number or class out of range is only replaced.
    const Case cases[] = {
        {"party of 64", [](StateFields& f) { f.party.assign(64, 3); }, nullptr},
        {"party of 65", [](StateFields& f) { f.party.assign(65, 3); }, "party"},
        {"4096 discovered levels", [](StateFields& f) { f.discoveredLevels = 4096; }, nullptr},
        {"4097 discovered levels", [](StateFields& f) { f.discoveredLevels = 4097; }, "discovered levels"},
        {"model above the assets", [](StateFields& f) { f.model = "Models/../../secret"; }, "model name"},
        {"absolute model", [](StateFields& f) { f.model = "/etc/passwd"; }, "model name"},
        {"entity number past the table", [](StateFields& f) { f.entityNumber = 1500; }, nullptr},
        {"class past the classes", [](StateFields& f) { f.classIndex = 999; }, nullptr},
    };
    for (const Case& c : cases) {
        // Each case gets a new hero, or a name, party or fault from the case before could pass for
        // its result.
        gClientSystem->hero = std::make_unique<PlayerClient>();
        StateFields f;
        c.change(f);
        const bool ok = read(f);
        EXPECT_EQ(ok, c.fault == nullptr) << c.what;
        if (c.fault) {
            ASSERT_NE(hero().stateFault, nullptr) << c.what;
            EXPECT_STREQ(hero().stateFault, c.fault) << c.what;
            // Nothing of it reached the hero.
            EXPECT_EQ(hero().name(), "") << c.what;
            EXPECT_TRUE(hero().party.empty()) << c.what;
        }
    }
    // The cleaned values.
    StateFields far;
    far.entityNumber = 1500;
    far.classIndex = 999;
    gClientSystem->hero = std::make_unique<PlayerClient>();
    ASSERT_TRUE(read(far));
    // The number 1500 comes out as -1, and class 999 as 0, so later lookups never see an index
    // past their table.
    EXPECT_EQ(hero().entityNumber(), -1);
    EXPECT_EQ(hero().stats.get(92), 0);
    // A record cut short is refused too.
    BitStream whole = stateRecord(StateFields{});
    BitStream cut;
    // The last three fields take more than six bytes, so the cut falls inside them. All that comes
    // before is well formed, and the refusal can only come from the data running out.
    cut.appendBytes(whole.data(), size_t(whole.size() - 6));
    cut.rewind();
    PlayerClient fresh;
    EXPECT_FALSE(fresh.readPlayerState(cut));
    EXPECT_NE(fresh.stateFault, nullptr);
}

TEST_F(HeroState, EdgeCases) {
    // A first record at level 1 shows nothing; 1 to 2 shows "LevelUp".
    ASSERT_TRUE(read(StateFields{}));
    EXPECT_TRUE(gTopics.empty());
    StateFields up;
    // The same hero lives through the whole test, so this read is measured against level 1 from
    // the one before.
    up.level = 2;
    ASSERT_TRUE(read(up));
    EXPECT_EQ(gTopics, std::vector<std::string>{"LevelUp"});

    // KillsPerDeath: kills without deaths, else the integer quotient.
    const int32_t table[][3] = {{7, 0, 7}, {7, 2, 3}, {0, 0, 0}, {5, 1, 5}};
    for (const auto& row : table) {
        StateFields f;
        // Level 2 is repeated in the records from here on, because the default of 1 would be
        // another change of level for this hero.
        f.level = 2;
        f.kills = row[0];
        f.deaths = row[1];
        ASSERT_TRUE(read(f));
        EXPECT_EQ(hero().funStats[2], row[2]) << row[0] << "/" << row[1];
    }

    // Finalizing, then a new offer from the server, undoes it silently.
    StateFields offer;
    offer.level = 2;
    offer.offer = 4;
    ASSERT_TRUE(read(offer));
    // The finalizing holds for offer 4 only. When the server then reports offer 5, the player
    // would be bound to terms not yet seen, so the mark falls and the timer starts at 2 seconds.
    hero().finalizeTrade();
    EXPECT_TRUE(hero().isTradeFinalized());
    offer.offer = 5;
    ASSERT_TRUE(read(offer));
    EXPECT_FALSE(hero().isTradeFinalized());
    EXPECT_FLOAT_EQ(hero().offerChangeTimer, 2.0f);

    // The tutorial bit shows its hints once, when it becomes set.
    gTopics.clear();
    StateFields tutorial;
    tutorial.level = 2;
    // Flag 0 is the tutorial bit, 65 the hardcore challenge and 73 the fragile one. Loner and
    // cursed stay clear and must be denied below.
    tutorial.flags[0] = true;
    tutorial.flags[65] = true;
    tutorial.flags[73] = true;
    ASSERT_TRUE(read(tutorial));
    // The second read finds the tutorial bit already set, so the list must still hold a single
    // topic.
    ASSERT_TRUE(read(tutorial));
    EXPECT_EQ(gTopics, std::vector<std::string>{"TutorialFinishedHints"});
    EXPECT_TRUE(hero().hasHardcoreChallenge());
    EXPECT_FALSE(hero().hasLonerChallenge());
    // Shared code asks any entity.
    const EntityBase& entity = hero();
    EXPECT_TRUE(entity.hasFragileChallenge());
    EXPECT_FALSE(entity.hasCursedChallenge());
}

TEST_F(HeroState, AnOpenedTradeStartsFromAFreshViewOnce) {
    GameClient& game = *gGameClient;
    // Refills the view before every step, so a view found empty afterwards was emptied by that
    // step's read and not by an earlier one.
    auto composeSome = [&] {
        game.tradeOffer = {ClientTradeTerm{0, 6, 500}};
        game.lastOfferReceived = ClientTradeOffer{2, {ClientTradeTerm{1, 1, 30}}};
        game.tradeCovenant = 3;
    };
    struct Step {
        const char* what;
        int32_t openTrade;
        bool viewReset;
    };
    // The view is reset when the partner changes to a real one: -1 to 9 and -1 to 11 do it, while
    // 9 to 9 and 9 to -1 leave it alone. The steps depend on each other and cannot be reordered.
    const Step steps[] = {
        {"no trade", -1, false},  {"a trade opens", 9, true},  {"the same trade goes on", 9, false},
        {"it closes", -1, false}, {"another opens", 11, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        composeSome();
        hero().tradeRequestPending = true;
        StateFields f;
        f.openTrade = step.openTrade;
        ASSERT_TRUE(read(f));
        EXPECT_EQ(hero().openTrade, step.openTrade);
        EXPECT_EQ(game.tradeOffer.empty(), step.viewReset);
        EXPECT_EQ(game.lastOfferReceived.terms.empty(), step.viewReset);
        EXPECT_EQ(game.tradeCovenant, step.viewReset ? -1 : 3);
        // A request still pending is settled by the trade that opens; in the other steps it stays.
        EXPECT_EQ(hero().tradeRequestPending, !step.viewReset);
    }
}

TEST_F(HeroState, BestiaryCountsNpcsAsHumansAndAnnouncesOnce) {
    const DatabaseIndex villager = gDatabase->findEntry("TestVillager")->index;
    const DatabaseIndex wolf = gDatabase->findEntry("TestWolf")->index;
    hero().recordKill(villager);
    hero().recordKill(villager);
    EXPECT_EQ(hero().getBestiaryKillRecord("ArchetypeHuman"), 2);
    // Kills of a villager are kept under the human archetype only, so its own name answers -1,
    // just as an unknown creature does.
    EXPECT_EQ(hero().getBestiaryKillRecord("TestVillager"), -1);
    EXPECT_EQ(hero().getBestiaryKillRecord("NoSuchCreature"), -1);
    hero().recordKill(wolf);
    hero().recordDeath(wolf);
    hero().recordKill(wolf);
    // Names are matched without regard to case. The kill, death and kill above give 2 kills and 1
    // death in the one entry.
    EXPECT_EQ(hero().getBestiaryKillRecord("testwolf"), 2);
    EXPECT_EQ(hero().getBestiaryDeathRecord("TestWolf"), 1);
    EXPECT_TRUE(hero().isInBestiary("TestWolf"));
    EXPECT_FALSE(hero().isInBestiary("ArchetypeHumanless"));
    const std::string log = env_.log();
    size_t count = 0;
    // Each search starts one character past the last hit, so repeated lines are all counted. The
    // wolf's first kill writes the line; its death and second kill must add none.
    for (size_t at = log.find("$$XAddedToBestiary$$ Wolf"); at != std::string::npos;
         at = log.find("$$XAddedToBestiary$$ Wolf", at + 1))
        ++count;
    EXPECT_EQ(count, 1u);
}

// The file's party list follows the party the server reports: each member
// by its covenant slot, in party order, a member without one (a pet) left
// out; before any state the loaded list stands.
TEST_F(HeroState, ThePartysRecruitSlotsFollowThePartyOnceTheServerToldIt) {
    CovenantClient covenant;
    covenant.recruits.resize(4);
    // Slot 1 stays empty, so the rebuild has to step over a null recruit; slot 3 holds entity 77,
    // which never joins the party.
    for (auto [slot, entity] : {std::pair{0, 40}, std::pair{2, 12}, std::pair{3, 77}}) {
        covenant.recruits[size_t(slot)] = std::make_unique<RecruitClient>();
        covenant.recruits[size_t(slot)]->entityNumber = entity;
    }
    hero().recruitSlots = {3, 1};
    hero().rebuildRecruitSlots(&covenant);
    EXPECT_EQ(hero().recruitSlots, (std::vector<int32_t>{3, 1}));

    StateFields f;
    // Entity 12 sits in slot 2, 55 in none and 40 in slot 0, which gives {2, 0}: the order is the
    // party's, not that of the slots.
    f.party = {12, 55, 40};
    ASSERT_TRUE(read(f));
    hero().rebuildRecruitSlots(&covenant);
    EXPECT_EQ(hero().recruitSlots, (std::vector<int32_t>{2, 0}));
    // Once the server has told the party, having no covenant empties the list; the loaded {3, 1}
    // does not come back.
    hero().rebuildRecruitSlots(nullptr);
    EXPECT_TRUE(hero().recruitSlots.empty());
}

TEST_F(HeroState, PartyAndQuestSlotQueries) {
    StateFields f;
    f.party = {12, 40};
    ASSERT_TRUE(read(f));
    // The index counts from zero in party order, so 1 is entity 40; 2 lies past the end and -1
    // before the start, and both answer -1.
    EXPECT_EQ(hero().getPartyMemberIndex(1), 40);
    EXPECT_EQ(hero().getPartyMemberIndex(2), -1);
    EXPECT_EQ(hero().getPartyMemberIndex(-1), -1);
    EXPECT_TRUE(hero().isPartyMember(12));
    EXPECT_FALSE(hero().isPartyMember(13));
    EXPECT_EQ(gClientSystem->getPartyMember(-1), nullptr);
    // An empty slot and one outside the range give the same answers, no quest, id -1 and empty
    // texts, so a caller need not check the slot first.
    for (int32_t slot : {0, 5, 6, -1}) {
        EXPECT_FALSE(hero().hasQuestInSlot(slot));
        EXPECT_EQ(hero().getQuestIdOfSlot(slot), -1);
        EXPECT_EQ(hero().getQuestSlotTitle(slot), "");
        EXPECT_EQ(hero().getQuestSlotText(slot), "");
    }
    EXPECT_EQ(hero().getQuestCount(), 0);
    EXPECT_FALSE(hero().hasFinishedQuest());
    EXPECT_FALSE(hero().isQuestSolved(12345));
}
