// The client's game state between the messages: the rules' sounds, the game
// clock's step, the world's end once per game, the message queue, the
// covenants' rankings, leaders and relations, through records written as the
// server writes them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/ClientSystem.h"
#include "client/CovenantClient.h"
#include "client/GameClient.h"
#include "client/ItemClient.h"
#include "client/PlayerClient.h"
#include "client/QuestClient.h"
#include "client/RecruitClient.h"
#include "client/SkillClient.h"
#include "client/StatusEffectClient.h"
#include "engine/console/CommandSystem.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/RandomSystem.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/net/BitStream.h"
#include "engine/resources/ResourceSystem.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/NameTables.h"
#include "gamedata/QuestDefinition.h"
#include "gamedata/SkillDefinition.h"
#include "netplay/BaselineStore.h"
#include "shared/InventoryBase.h"
#include "sound/SoundSystem.h"
#include "support/TestSupport.h"

namespace {
// What the hooks of later client parts were asked.
std::vector<std::string> gCalls;

// Defaults to a running game at clock zero. The tests fill it by position, so StateRecord{{},
// true, false} is a zero clock with the win set, and StateRecord{c.from} is a clock with neither
// end. A new field has to go last, or those braces would fill the wrong members without an error.
struct StateRecord {
    GameClock clock;
    bool won = false;
    bool lost = false;
};

// A game-state block in byte form: the record, no removals, no entities.
void writeState(BitStream& s, const StateRecord& r) {
    // Nothing in the stream names its fields, so the order and the bit width of each write have to
    // agree with what the client reads. One value too many or too few shifts everything after it,
    // and the tests would then see wrong flags rather than a clear error.
    s.writeInt(32, r.clock.days);
    s.writeInt(32, r.clock.hours);
    s.writeInt(32, r.clock.minutes);
    s.writeFloat(r.clock.seconds);
    s.writeInt(32, 1);
    s.writeBool(r.won);
    s.writeBool(r.lost);
    s.writeInt(32, 0);  // covenants
    s.writeFloat(12.0f);
    s.writeInt(32, 100);
    s.writeInt(32, 0);  // NPCs
    s.writeInt(32, 0);  // quest slots
    for (int i = 0; i < 6; ++i) s.writeFloat(1.0f);
    s.writeInt(32, 0);  // world modifiers
    s.writeBool(false);
    s.writeBool(false);
    s.writeFloat(1.0f);
    s.writeFloat(1.0f);
    s.writeBool(false);  // removals
    // The list of entity records has no count in front of it. It ends with a slot number of -1 in
    // the same 12 bits that carry a slot, so an empty list is just this end mark.
    s.writeInt(12, -1);  // no entity records
}

// One covenant's stand toward another, as sent. The relation may lie outside 0 to 100 on purpose:
// the record edges send 120 and -5 and expect 100 and 0 to be stored.
struct Relation {
    float relation;
    int32_t treaty;
};

// One covenant record in the order the game state carries it.
void writeCovenant(BitStream& s, const std::string& name, bool destroyed, int32_t influence,
                   const std::vector<Relation>& relations, const std::vector<int32_t>& traits = {}) {
    // The arguments are the parts the tests vary; the rest is fixed filler that still has to be
    // there to keep the later fields in their places.
    s.writeInt(32, -1);
    s.writeString(name);
    s.writeInt(32, 0);
    s.writeFloat(100.0f);
    s.writeFloat(200.0f);
    s.writeBool(destroyed);
    s.writeInt(32, influence);
    s.writeInt(32, 0);
    s.writeInt(32, 0);
    s.writeInt(32, 0);
    for (int i = 0; i < 6; ++i) s.writeInt(32, 0);  // guard costs, people .. money
    s.writeInt(32, 0);                              // value
    s.writeInt(32, 10);
    s.writeInt(32, 20);
    // Unlike the traits further down, the relations carry no count, so the reader has to be told
    // how many there are. That number is the second argument of readRecord: 2 for a list of two, 1
    // for a list of one. The position is the other covenant's index, so the second entry is what
    // getRelation(1) returns.
    for (const Relation& r : relations) {
        s.writeFloat(r.relation);
        s.writeInt(32, r.treaty);
        s.writeInt(32, 0);
        for (int i = 0; i < 3; ++i) s.writeInt(32, 0);
        s.writeFloat(0.0f);
    }
    // CovenantRecordEdges expects this 3 in killCount. As it stands behind the relations, it also
    // shows that they were read at their right length.
    s.writeInt(32, 3);  // kills
    // The traits go out as plain numbers behind their count. A number that the game data do not
    // know may be written here, as the edge test does with 999.
    s.writeInt(32, int32_t(traits.size()));
    for (int32_t t : traits) s.writeInt(32, t);
    s.writeInt(32, 0);
    s.writeBool(false);
    s.writeInt(32, 0);
}

// Gives each test a running resource and sound system, a fresh game client in gGameClient and
// hooks that write what they were asked into gCalls. The environment is a member, so it is up
// before the constructor's body makes the client and goes down after the destructor's body has
// deleted it. Tests drive the client through apply or directly, then look at its fields, the sound
// channels and gCalls.
class GameClientTest : public ::testing::Test {
protected:
    static SystemsSetup setup() {
        SystemsSetup s = databaseSetup(fixturePath("client"), {"resources", "sound", "gameData"});
        s.prefix = "thornvale-gameclient-";
        // Replaces the list of start-up steps that databaseSetup returned, so the two systems
        // named here are the ones to be started, resources before sound.
        s.steps = {"resources", "sound"};
        return s;
    }
    // Made once the sound system runs, as the start-up makes it, so that the
    // sounds reach the driver.
    GameClientTest() : env_(setup()) {
        GameClient::setup();
        // The sounds must be there to be played.
        gResourceSystem->waitUntilLoaded();
        // The list is global and outlives a fixture, so without this a test would count the calls
        // of the one before it. It is emptied after the set-up, which keeps calls made during the
        // set-up out of the counts too.
        gCalls.clear();
        // Starts from empty hooks, so one that is not set below stays at its default instead of
        // keeping a function from elsewhere. The four below note a word for the kind of call and,
        // where there is one, its argument, which is the text that count looks for.
        GameClient::hooks = GameClient::Hooks{};
        GameClient::hooks.showHelpTopic = [](const std::string& t) { gCalls.push_back("help " + t); };
        GameClient::hooks.profileAdventureWon = [] { gCalls.push_back("profile won"); };
        GameClient::hooks.saveGame = [] { gCalls.push_back("save"); };
        GameClient::hooks.playVoiceLine = [](const std::string& t) { gCalls.push_back("voice " + t); };
        // Menus are opened through a console command and not through a hook. A command of the same
        // name therefore writes into the same list, so that menus and hooks can be counted alike.
        if (gCommandSystem)
            gCommandSystem->registerCommand([](const CommandArgs& a) { gCalls.push_back("showMenu " + a[0]); }, "s",
                                            "showMenu", "menuName", "");
    }
    ~GameClientTest() override {
        // The client has to go while the sound and resource systems still run, and members are
        // destroyed after this body. The pointer is cleared so that nothing reaches the deleted
        // client, and the hooks, being static, are emptied because they would otherwise stay for
        // the next test.
        delete gGameClient;
        gGameClient = nullptr;
        GameClient::hooks = GameClient::Hooks{};
    }

    // Sends one state through the whole path of a server message. The sequence number is raised
    // before the call, so the first state of a test has number 1 and each later one is higher than
    // the last. A failed ASSERT here leaves just this helper; the calling test goes on and fails
    // at its own checks as well.
    void apply(const StateRecord& r) {
        BitStream s;
        writeState(s, r);
        s.rewind();
        ASSERT_TRUE(gGameClient->readServerState(s, store_, ++sequence_));
    }
    // Whether a channel plays the sound.
    static bool playing(int32_t which) {
        // Channels are compared by the index of the sound resource, not by who started them. Two
        // of the rules' sounds that named the same file could not be told apart here, so tests
        // that compare sounds need different files in the fixture.
        const int32_t index = gGameClient->sound(which).index;
        for (const SoundChannel& c : gSoundSystem->channels)
            if (c.inUse && c.sound.index == index) return true;
        return false;
    }
    // Compares whole lines, so the argument has to be given too: "help Locks" counts, "help" alone
    // finds nothing.
    static int count(const std::string& call) {
        int n = 0;
        for (const std::string& c : gCalls) n += c == call;
        return n;
    }

    SystemsEnvironment env_;
    BaselineStore store_;
    int32_t sequence_ = 0;
};

TEST_F(GameClientTest, ReadsTheRulesSoundsMusicAndPrecacheList) {
    GameClient& game = *gGameClient;
    for (int32_t i = 0; i < GameSound::Count; ++i) {
        // kSoundKeys runs parallel to the GameSound numbers, so the key printed on a failure names
        // the rules entry that is missing. The ASSERT stands first because the name of an unset
        // sound would tell nothing.
        ASSERT_TRUE(game.sound(i).isSet()) << GameClient::kSoundKeys[i];
        EXPECT_NE(game.sound(i).name().find("Sounds/Interface/"), std::string::npos);
    }
    EXPECT_EQ(game.themeMusic, "Music/theme.ogg");
    EXPECT_FLOAT_EQ(game.musicFadeTime, 2.0f);
    ASSERT_EQ(game.precached.size(), 2u);
    EXPECT_EQ(game.precached[0].name(), "Sounds/covenantEliminated.ogg");
    // The log is searched over the whole start-up, so this also catches a missing file that
    // belongs to none of the fields checked above.
    EXPECT_EQ(countOccurrences(env_.log(), "Couldn't find"), 0) << env_.log();
}

TEST_F(GameClientTest, TheRulesFontsAreHeldFromConstructionOn) {
    // Two of the slots set, the others empty as a rules entry may leave them;
    // files of the fixture stand in for the fonts, the hold is what counts.
    const std::vector<std::string> before = gGameData->fontNames;
    // The constructor reads the names, so they have to be changed before the second client is
    // made. Of the eleven slots two are filled, which is why two holds are expected and not
    // eleven: an empty name takes no place in the list.
    gGameData->fontNames.assign(11, std::string());
    gGameData->fontNames[1] = "Sounds/Interface/useSlot.wav";
    gGameData->fontNames[4] = "Sounds/Interface/buyItem.wav";
    {
        GameClient other;
        ASSERT_EQ(other.precachedFonts.size(), 2u);
        EXPECT_EQ(other.precachedFonts[0].name(), "Sounds/Interface/useSlot.wav");
        EXPECT_EQ(other.precachedFonts[1].name(), "Sounds/Interface/buyItem.wav");
        // Reading the rules again keeps them.
        other.initFromDatabase();
        // Were the fonts added to the old list instead of replacing it, this would be 4.
        EXPECT_EQ(other.precachedFonts.size(), 2u);
    }
    gGameData->fontNames = before;
    // The fixture's client was built before the names were changed, so it shows what the fixture's
    // own rules hold.
    EXPECT_TRUE(gGameClient->precachedFonts.empty()) << "the fixture's rules name no font";
}

TEST_F(GameClientTest, WithoutTheRulesEntryEverythingStaysUnset) {
    Database* database = gDatabase;
    // The database is gone just for the constructor's run. It is put back before the first check,
    // since the fixture and its teardown go on using the global.
    gDatabase = nullptr;
    auto fresh = std::make_unique<GameClient>();
    gDatabase = database;
    EXPECT_NE(env_.log().find("GameSystem database entry not found!"), std::string::npos);
    for (int32_t i = 0; i < GameSound::Count; ++i) EXPECT_FALSE(fresh->sound(i).isSet());
    EXPECT_EQ(fresh->themeMusic, "");
    EXPECT_FLOAT_EQ(fresh->musicFadeTime, 0.0f);
}

TEST_F(GameClientTest, TheClockStepCountsGameSecondsAndNeverZero) {
    // Each case is a pair of clocks and the step expected between them. Over a minute, 59.75 to
    // 1:00.25 is 60.25 - 59.75 = 0.5; over a day, 86399.5 to 86400 seconds is 0.5 again. A
    // difference of 0 gives 1, and a difference of 3 is cut to 1.
    struct Case {
        GameClock from, to;
        float step;
    } cases[] = {
        {{0, 0, 0, 0.0f}, {0, 0, 0, 0.5f}, 0.5f},    {{0, 0, 0, 0.5f}, {0, 0, 0, 0.5f}, 1.0f},  // the same clock
        {{0, 0, 0, 59.75f}, {0, 0, 1, 0.25f}, 0.5f},                                            // over a minute
        {{0, 23, 59, 59.5f}, {1, 0, 0, 0.0f}, 0.5f},                                            // over a day
        {{0, 0, 0, 0.0f}, {0, 0, 0, 3.0f}, 1.0f},                                               // above a second
    };
    for (const Case& c : cases) {
        // The first state sets the clock to measure from. It produces a step as well, against the
        // last clock of the case before, but that one is not looked at.
        apply(StateRecord{c.from});
        apply(StateRecord{c.to});
        EXPECT_FLOAT_EQ(gGameClient->gameTimeStep, c.step) << c.to.minutes << ":" << c.to.seconds;
    }
}

TEST_F(GameClientTest, AWinTakesEffectTheFrameAfterItsRecordAndOnlyOnce) {
    GameClient& game = *gGameClient;
    // A record of a running game comes first, so that the client is in the game and whatever
    // entering it calls is out of gCalls before the win arrives.
    apply(StateRecord{});
    game.update(0.05f);
    EXPECT_TRUE(game.inGame);
    gCalls.clear();
    // While the record is read the win is pending: nothing in that frame.
    BitStream s;
    writeState(s, StateRecord{{}, true, false});
    s.rewind();
    // readGameState is called directly here, not through apply, to stop between reading the win
    // and acting on it. The flag is cleared by hand so that the check below proves that this
    // record set it.
    game.endPending = false;
    ASSERT_TRUE(game.readGameState(s));
    EXPECT_TRUE(game.endPending);
    EXPECT_FALSE(game.isGameWon());
    game.update(0.05f);
    EXPECT_TRUE(gCalls.empty());
    // Goes the full way through readServerState, after which the win is no longer pending and
    // isGameWon holds. The update that follows is the one that makes the calls.
    apply(StateRecord{{}, true, false});
    EXPECT_TRUE(game.isGameWon());
    game.update(0.05f);
    game.update(0.05f);
    // The server goes on sending the win in its later states. Two updates before this record and
    // one after it must still leave every count at 1.
    apply(StateRecord{{}, true, false});
    game.update(0.05f);
    EXPECT_EQ(count("help WonGame"), 1);
    EXPECT_EQ(count("profile won"), 1);
    EXPECT_EQ(count("voice WonGameText1"), 1);
    EXPECT_TRUE(playing(GameSound::WonGame));
    // Without ForceWin no menu, and no save without persistent characters.
    EXPECT_EQ(count("showMenu WinGame"), 0);
    EXPECT_EQ(count("save"), 0);
}

TEST_F(GameClientTest, ForceWinShowsTheWinMenuAndALossSavesAndShowsLoseGame) {
    GameClient& game = *gGameClient;
    gGameData->forceWin = true;
    // One state and one update are enough on this path; the waiting shown in the test above
    // belongs to readGameState alone.
    apply(StateRecord{{}, true, false});
    game.update(0.05f);
    EXPECT_EQ(count("showMenu WinGame"), 1);
    gGameData->forceWin = false;

    // The end of a game is handled once, so the win has to be forgotten before the same client can
    // take a loss. The calls are cleared as well, because the win has already left its own lines
    // there.
    game.reset();
    gCalls.clear();
    apply(StateRecord{{}, false, true});
    // Three frames with the same lost state: the save, the menu and the voice line may come from
    // the first of them, and the others must add nothing.
    for (int i = 0; i < 3; ++i) game.update(0.05f);
    EXPECT_EQ(count("save"), 1);
    EXPECT_EQ(count("showMenu LoseGame"), 1);
    EXPECT_EQ(count("voice LostGameText1"), 1);
    EXPECT_TRUE(playing(GameSound::LostGame));
    EXPECT_TRUE(game.isGameLost());
}

TEST_F(GameClientTest, MessagesByType) {
    GameClient& game = *gGameClient;
    // The columns after the text are the type, whether it is silent, and then what the message
    // must become: its place, id, time on screen, sound and whether it opens the help on locks.
    // The lower-case "$$doorstuck$$" shows that the lock texts are recognised whatever their case.
    struct Case {
        std::string text;
        int32_t type;
        bool silent;
        MessagePlace place;
        int32_t id;
        float seconds;
        int32_t sound;  // -1: none
        bool locks;
    } cases[] = {
        {"$$DoorLocked$$", 1, false, MessagePlace::List, 4, 30.0f, GameSound::MessageAlert, true},
        {"$$doorstuck$$", 5, false, MessagePlace::Centre, 0, 0.0f, -1, true},
        {"$$ChestLocked$$", 4, false, MessagePlace::Centre, 0, 0.0f, GameSound::InvalidAction, true},
        {"hello", 7, false, MessagePlace::List, 4, 30.0f, GameSound::ChatAlert, false},
        {"quiet", 3, true, MessagePlace::List, 4, 30.0f, -1, false},
        {"first", 2, false, MessagePlace::First, 8, 1.0f, -1, false},
        {"second", 6, false, MessagePlace::Second, 7, 1.0f, -1, false},
    };
    for (const Case& c : cases) {
        // Everything a case leaves behind is removed first. A sound still running from the message
        // before would count as played by this one.
        game.messages.clear();
        gCalls.clear();
        for (SoundChannel& ch : gSoundSystem->channels)
            if (ch.inUse) ch.stop();
        game.addMessage(c.text, c.type, c.silent, false);
        ASSERT_EQ(game.messages.size(), 1u) << c.text;
        const ClientMessage& m = game.messages.back();
        EXPECT_EQ(m.place, c.place) << c.text;
        EXPECT_EQ(m.id, c.id) << c.text;
        EXPECT_FLOAT_EQ(m.seconds, c.seconds) << c.text;
        // A line of type 7 gets the colour code "^c002" in front, so "hello" is kept as
        // "^c002hello". The other types keep their text as it came.
        EXPECT_EQ(m.text, c.type == 7 ? "^c002" + c.text : c.text);
        EXPECT_EQ(count("help Locks"), c.locks ? 1 : 0) << c.text;
        // All three sounds are looked at in each case, so a message that plays a wrong sound fails
        // as well as one that plays none. With -1 no sound matches and all three have to be still.
        for (int32_t s :
             {int32_t(GameSound::MessageAlert), int32_t(GameSound::ChatAlert), int32_t(GameSound::InvalidAction)})
            EXPECT_EQ(playing(s), s == c.sound) << c.text << " sound " << s;
    }
    // Types 2 and 6 replace their line; the list only grows.
    game.messages.clear();
    // "b" takes the place of "a", both being of type 2, while "c" and "d" each add a line to the
    // list: 1 + 2 = 3 messages, with "b" still at the front.
    game.addMessage("a", 2, false, false);
    game.addMessage("b", 2, false, false);
    game.addMessage("c", 1, true, false);
    game.addMessage("d", 1, true, false);
    ASSERT_EQ(game.messages.size(), 3u);
    EXPECT_EQ(game.messages[0].text, "b");
    // A long game's lines: only the latest are kept.
    for (int32_t i = 0; i < 1000; ++i) game.addMessage("line " + std::to_string(i), 1, true, false);
    ASSERT_EQ(game.messages.size(), GameClient::kMessagesKept);
    EXPECT_EQ(game.messages.back().text, "line 999");
}

TEST_F(GameClientTest, TheMsgCommandEchoesPassingLinesIntoTheList) {
    GameClient& game = *gGameClient;
    // One command of type 2 leaves two messages: the passing line itself and a copy in the list,
    // in that order.
    ASSERT_TRUE(gCommandSystem->executeLine("msg 2 \"$$Hit$$\" 0", true));
    ASSERT_EQ(game.messages.size(), 2u);
    EXPECT_EQ(game.messages[0].place, MessagePlace::First);
    EXPECT_EQ(game.messages[1].place, MessagePlace::List);
    game.messages.clear();
    // With this rule on, the copy is left out and the passing line alone remains.
    gGameData->sendOnlyChatMessages = true;
    ASSERT_TRUE(gCommandSystem->executeLine("msg 6 \"$$Hit$$\" 0", true));
    EXPECT_EQ(game.messages.size(), 1u);
    gGameData->sendOnlyChatMessages = false;
}

TEST_F(GameClientTest, RankingsPutTheHigherIndexFirstAmongEquals) {
    GameClient& game = *gGameClient;
    const int32_t influence[] = {5, 9, 5, 1};
    // With true, getCovenant makes the covenant if it is not there; with false it just looks,
    // which is why index 4 gives null below. Influences of 5, 9, 5 and 1 rank as 1, 2, 0, 3:
    // covenants 0 and 2 are equal, and the higher index goes first.
    for (int32_t i = 0; i < 4; ++i) game.getCovenant(i, true)->stats.set(CovenantStat::AbsoluteInfluence, influence[i]);
    EXPECT_EQ(game.getCovenant(4, false), nullptr);
    // The rankings are built in update, so influence set after it would not show until the next
    // one.
    game.update(0.05f);
    ASSERT_EQ(game.influenceRanking.size(), 4u);
    EXPECT_EQ(game.influenceRanking[0].first, 1);
    EXPECT_EQ(game.influenceRanking[1].first, 2);
    EXPECT_EQ(game.influenceRanking[2].first, 0);
    EXPECT_EQ(game.getInfluenceRank(3), 3);
    EXPECT_EQ(game.getInfluenceRank(7), -1);
    // Equal power everywhere: the highest index leads.
    EXPECT_EQ(game.getLeadingCovenant(), 3);
    // No power was set, so the order is 3, 2, 1, 0 and the last place belongs to covenant 0.
    // Places outside 0 to 3 give -1, as does a covenant without a rank.
    EXPECT_EQ(game.getPowerRankCovenant(3), 0);
    EXPECT_EQ(game.getPowerRankCovenant(4), -1);
    EXPECT_EQ(game.getPowerRankCovenant(-1), -1);
}

TEST_F(GameClientTest, LeaderChangesAnnounceOnlyBetweenTwoCovenants) {
    GameClient& game = *gGameClient;
    // The client takes ownership, so index and name have to be set before the move. Index 5 keeps
    // the player's covenant apart from covenants 0 and 1, whose lead is followed here.
    auto own = std::make_unique<CovenantClient>();
    own->index = 5;
    own->name = "Ours";
    game.setPlayerCovenant(std::move(own));
    game.update(0.05f);  // no covenants: leaders -1
    game.getCovenant(0, true)->name = "Alder";
    game.getCovenant(1, true)->name = "Birch";
    game.getCovenant(1, false)->stats.set(CovenantStat::AbsoluteInfluence, 10);
    game.update(31.0f);  // from none: remembered, not announced
    EXPECT_TRUE(game.messages.empty());
    EXPECT_EQ(game.influenceLeader, 1);
    // Alder's 20 now passes Birch's 10. The change is seen while the wait begun by the 31-second
    // update still runs, so it must be held back and not lost.
    game.getCovenant(0, false)->stats.set(CovenantStat::AbsoluteInfluence, 20);
    game.update(1.0f);  // the cooldown still runs
    EXPECT_TRUE(game.messages.empty());
    // 1 + 30 seconds have passed since the leader was last taken over, which is past the wait. The
    // name is wrapped in $$ like the text before it.
    game.update(30.0f);
    ASSERT_EQ(game.messages.size(), 1u);
    EXPECT_EQ(game.messages[0].text, "$$LeadingCovenantInInfluenceIsNow$$ $$Alder$$");
    // The reset removes the covenants, so the next update finds no leader. Going to none changes
    // influenceLeader to -1 without a message, just as coming from none did.
    game.reset();
    game.messages.clear();
    game.update(31.0f);  // to none: nothing
    EXPECT_TRUE(game.messages.empty());
    EXPECT_EQ(game.influenceLeader, -1);
}

TEST_F(GameClientTest, CovenantRecordEdges) {
    GameClient& game = *gGameClient;
    // The help on a low relation belongs to the crossing, not to the value: 46 to 45 opens it,
    // while 45 to 30 was low already and does not. For -5 the stored value is 0, and falling from
    // 50 to 0 crosses the line too.
    struct Case {
        const char* name;
        float before, now;
        float stored;
        bool lowRelationHelp;
    } cases[] = {
        {"clamped high", 50.0f, 120.0f, 100.0f, false},
        {"clamped low", 50.0f, -5.0f, 0.0f, true},
        {"46 to 45", 46.0f, 45.0f, 45.0f, true},
        {"45 to 30", 45.0f, 30.0f, 30.0f, false},
    };
    for (const Case& c : cases) {
        game.reset();
        gCalls.clear();
        CovenantClient* a = game.getCovenant(0, true);
        game.getCovenant(1, true);
        // Two records one after the other, because the help compares the new relation with the one
        // stored before. The first of each pair, 45 or more, must not open the help itself, as the
        // counts show.
        for (float relation : {c.before, c.now}) {
            BitStream s;
            writeCovenant(s, "Alder", false, 0, {{50.0f, 1}, {relation, 2}});
            s.rewind();
            ASSERT_TRUE(a->readRecord(s, 2)) << c.name;
        }
        EXPECT_FLOAT_EQ(a->getRelation(1), c.stored) << c.name;
        EXPECT_EQ(a->getTreaty(1), 2) << c.name;
        EXPECT_EQ(count("help LowRelation"), c.lowRelationHelp ? 1 : 0) << c.name;
    }
    // Destroyed in the first record: no sound; destroyed later: the sound once.
    const auto eliminatedPlays = [] {
        // Compared by name, since this sound is named by CovenantClient and has no number in
        // GameSound for playing to look up.
        for (const SoundChannel& ch : gSoundSystem->channels)
            if (ch.inUse && ch.sound.name() == CovenantClient::kEliminatedSoundName) return true;
        return false;
    };
    // The same destroyed record is read twice, once by a covenant nothing was known of and once by
    // one already seen alive. A player who joins late thus hears nothing of covenants that fell
    // earlier.
    for (bool seenAlive : {false, true}) {
        game.reset();
        for (SoundChannel& ch : gSoundSystem->channels)
            if (ch.inUse) ch.stop();
        CovenantClient* a = game.getCovenant(0, true);
        if (seenAlive) {
            BitStream s;
            writeCovenant(s, "Alder", false, 0, {{50.0f, 1}});
            s.rewind();
            ASSERT_TRUE(a->readRecord(s, 1));
        }
        BitStream s;
        // Influence 7 and the two traits are there to show that the rest of a destroyed covenant's
        // record is still read and stored.
        writeCovenant(s, "Alder", true, 7, {{50.0f, 1}}, {0, 999});
        s.rewind();
        ASSERT_TRUE(a->readRecord(s, 1));
        EXPECT_EQ(eliminatedPlays(), seenAlive);
        EXPECT_TRUE(a->destroyed);
        EXPECT_EQ(a->getInfluence(), 7);
        // Traits the data do not hold are left out.
        EXPECT_EQ(a->getTrait(0), nullptr);
        EXPECT_EQ(a->killCount, 3);
    }
}

TEST_F(GameClientTest, RelationsAsTheInterfaceShowsThem) {
    GameClient& game = *gGameClient;
    auto own = std::make_unique<CovenantClient>();
    own->index = 2;
    game.setPlayerCovenant(std::move(own));
    CovenantClient* a = game.getCovenant(0, true);
    CovenantClient* b = game.getCovenant(1, true);
    // The two sides hold different values so that the result shows how they are joined: (20 + 60)
    // / 2 = 40. With the player's covenant, index 2, the other side's 70 counts alone, whichever
    // way round the two are asked.
    a->setRelation(1, 20.0f);
    b->setRelation(0, 60.0f);
    a->setRelation(2, 70.0f);
    EXPECT_FLOAT_EQ(game.getCovenantRelation(0, 1), 40.0f);
    EXPECT_FLOAT_EQ(game.getCovenantRelation(2, 0), 70.0f);
    EXPECT_FLOAT_EQ(game.getCovenantRelation(0, 2), 70.0f);
    // A covenant's relation to itself is 0.5, a fixed answer on a different scale from the 0 to
    // 100 of the others.
    EXPECT_FLOAT_EQ(game.getCovenantRelation(2, 2), 0.5f);
    // A record not there yet starts at 50; one no record can hold counts 0.
    EXPECT_FLOAT_EQ(game.getCovenantRelation(2, 1), 50.0f);
    EXPECT_FLOAT_EQ(game.getCovenantRelation(0, 40), 0.0f);
    // Covenant 9 does not exist, so the treaty is that of a freshly made relation rather than an
    // error.
    EXPECT_EQ(game.getCovenantTreaty(9, 0), CovenantRelation{}.treaty);
}

TEST_F(GameClientTest, ResetLeavesTheGameAndShakeNeedsItsSetting) {
    GameClient& game = *gGameClient;
    apply(StateRecord{{1, 2, 3, 4.0f}});
    game.getCovenant(0, true);
    // The decay is taken off per second: half a second at 1.0 brings 2.0 down to 1.5. While the
    // setting is off, the same half second takes nothing off.
    game.shakeStrength = 2.0f;
    game.shakeDecay = 1.0f;
    // The set-up made the setting; turned off, the shake holds still.
    ASSERT_NE(gUserVarSystem->findVar("ui_canShakeScreen"), nullptr);
    gUserVarSystem->setTextByName("ui_canShakeScreen", "0");
    game.update(0.5f);
    EXPECT_FLOAT_EQ(game.shakeStrength, 2.0f);
    gUserVarSystem->setTextByName("ui_canShakeScreen", "1");
    game.update(0.5f);
    EXPECT_FLOAT_EQ(game.shakeStrength, 1.5f);
    // The clock and the covenant made above, and the shake still left at 1.5, give the reset
    // something to remove.
    game.reset();
    EXPECT_FALSE(game.inGame);
    EXPECT_EQ(game.covenantCount(), 0);
    EXPECT_FLOAT_EQ(game.timeOfDay, 12.0f);
    EXPECT_FLOAT_EQ(game.gameTimeStep, 1.0f);
    EXPECT_EQ(game.lastTypeCode, 16);
    EXPECT_FLOAT_EQ(game.shakeStrength, 0.0f);
}
}  // namespace

namespace {
// A full-state record of a plain entity (type 6) in byte form.
void writeEntity(BitStream& s, const WorldPosition& at, int32_t parent = -1, uint32_t flags = 0, float opacity = 1.0f,
                 int32_t definition = -1, uint32_t facing = 0) {
    // The optional arguments are the fields the tests change, written among fixed values at the
    // places where the record has them. As in the game state, no field is marked, so order and
    // widths have to follow the reader.
    s.writeInt(32, definition);
    s.writeUInt(32, flags);
    s.writeBool(false);
    s.writeInt(32, -1);
    // Two positions go out, the given one and an empty one. A position is sent as level, x and y,
    // so the fourth member of WorldPosition is not part of the record.
    for (const WorldPosition& p : {at, WorldPosition{}}) {
        s.writeInt(32, p.level);
        s.writeFloat(p.x);
        s.writeFloat(p.y);
    }
    s.writeInt(12, parent);
    s.writeInt(32, -1);
    for (int i = 0; i < 6; ++i) s.writeFloat(0.0f);
    s.writeBool(false);
    s.writeInt(32, -1);
    s.writeInt(32, 5);
    s.writeInt(32, 5);
    s.writeInt(32, 0);
    s.writeUInt(2, 0);
    s.writeInt(32, 0);
    // Three bits hold the facing, so 0 to 7 are the possible values, in steps of 45 degrees. A
    // larger number would not fit.
    s.writeUInt(3, facing);
    s.writeFloat(1.0f);
    s.writeFloat(opacity);
    s.writeBitSet(BitSet{});
    s.writeBool(false);
    s.writeInt(32, 0);
}

void receive(EntityClient& e, const WorldPosition& at, int32_t parent = -1, uint32_t flags = 0, float opacity = 1.0f,
             int32_t definition = -1, uint32_t facing = 0) {
    BitStream s;
    writeEntity(s, at, parent, flags, opacity, definition, facing);
    s.rewind();
    // The 6 has to be the type that writeEntity lays out, since the record itself does not carry
    // it. As in apply, a failure here ends this helper and not the test.
    ASSERT_TRUE(e.readRecord(s, 6));
}

TEST_F(GameClientTest, MirrorsGlideOverOneStepAndJumpFurtherThanATile) {
    GameClient& game = *gGameClient;
    const float tile = gGameData->tileSize;
    ASSERT_GT(tile, 0.0f);
    EntityClient* e = game.makeEntity(4);
    receive(*e, WorldPosition{0, 100.0f, 100.0f, true});
    EXPECT_FALSE(e->moving) << "a new mirror stands on its place at once";
    EXPECT_FLOAT_EQ(e->position().x, 100.0f);
    // Set by hand because no server state is applied in this test; the next record takes it as the
    // time its glide lasts.
    game.gameTimeStep = 0.5f;
    // Half a tile is short enough to glide. At 0.25 of the 0.5 seconds the mirror has covered half
    // of it, a quarter of a tile; after 0.55 seconds in all it stands on the goal and does not run
    // past it.
    receive(*e, WorldPosition{0, 100.0f + tile * 0.5f, 100.0f, true});
    EXPECT_TRUE(e->moving);
    EXPECT_FLOAT_EQ(e->position().x, 100.0f);
    game.update(0.25f);
    EXPECT_NEAR(e->position().x, 100.0f + tile * 0.25f, 0.01f) << "half way after half the step";
    game.update(0.3f);
    EXPECT_FALSE(e->moving);
    EXPECT_FLOAT_EQ(e->position().x, 100.0f + tile * 0.5f);
    // A warp further than a tile shows at once.
    receive(*e, WorldPosition{0, 400.0f + tile * 1.5f, 100.0f, true});
    EXPECT_FALSE(e->moving);
    EXPECT_FLOAT_EQ(e->position().x, 400.0f + tile * 1.5f);
    // Fading in at 2 a second up to the server's opacity.
    EntityClient* f = game.makeEntity(5);
    receive(*f, WorldPosition{0, 0.0f, 0.0f, true}, -1, 0, 0.5f);
    EXPECT_FLOAT_EQ(f->getOpacity(), 0.0f);
    // A tenth of a second at 2 a second gives 0.2. A full second more would reach 2.2, but the
    // server's 0.5 is the limit.
    game.update(0.1f);
    EXPECT_FLOAT_EQ(f->getOpacity(), 0.2f);
    game.update(1.0f);
    EXPECT_FLOAT_EQ(f->getOpacity(), 0.5f);
}

TEST_F(GameClientTest, ParentChainsEndAfterEightStepsAndLoopsCountAsNoParent) {
    GameClient& game = *gGameClient;
    // Each link is set on its own slot. In "eight deep" the walk from 1 passes 2 to 9, eight
    // steps, and ends, so slot 2 is the parent; one link more and the chain counts as having none.
    // A link to an empty slot also gives none, but is normal and is not logged.
    struct Case {
        const char* name;
        std::vector<std::pair<int32_t, int32_t>> links;  // slot -> parent
        int32_t asked;
        int32_t parent;  // -1: none
        bool warns;
    } cases[] = {
        {"plain", {{1, 2}, {2, -1}}, 1, 2, false},
        {"empty slot", {{1, 9}}, 1, -1, false},
        {"loop", {{1, 2}, {2, 1}}, 1, -1, true},
        {"onto itself", {{1, 1}}, 1, -1, true},
        {"eight deep", {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}, {8, 9}, {9, -1}}, 1, 2, false},
        {"nine deep", {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}, {8, 9}, {9, 10}, {10, -1}}, 1, -1, true},
    };
    for (const Case& c : cases) {
        game.reset();
        for (const auto& [slot, parent] : c.links) game.makeEntity(slot)->setParentEntity(parent);
        // The log keeps growing through the cases, so a case is judged by the difference and not
        // by the total.
        const size_t warningsBefore = size_t(countOccurrences(env_.log(), "shown without a parent"));
        EntityClient* e = game.getEntity(c.asked);
        // Several getters ask for the parent, frame after frame. Repeating them shows that a
        // broken chain is logged once and does not fill the log.
        for (int frame = 0; frame < 3; ++frame) {
            const EntityClient* parent = e->getParent();
            EXPECT_EQ(parent ? parent->entityNumber() : -1, c.parent) << c.name;
            e->getScale();
            e->getOpacity();
            e->isHiddenByOwner();
        }
        const size_t warnings = size_t(countOccurrences(env_.log(), "shown without a parent")) - warningsBefore;
        EXPECT_EQ(warnings, c.warns ? 1u : 0u) << c.name << "\n" << env_.log();
    }
    // Hidden, scaled and faded through the parent.
    game.reset();
    EntityClient* child = game.makeEntity(1);
    EntityClient* owner = game.makeEntity(2);
    child->setParentEntity(2);
    owner->setScale(3.0f);
    owner->storePosition(WorldPosition{0, 7.0f, 8.0f, true});
    // Both fades are at half, so the child shows 0.5 * 0.5 = 0.25. Scale multiplies in the same
    // way, 1 * 3 = 3, while the place is the owner's.
    child->fadeIn = 0.5f;
    owner->fadeIn = 0.5f;
    EXPECT_FLOAT_EQ(child->getScale(), 3.0f);
    EXPECT_FLOAT_EQ(child->getOpacity(), 0.25f);
    EXPECT_FLOAT_EQ(child->getWorldPosition().x, 7.0f);
    EXPECT_FALSE(child->isHiddenByOwner());
    owner->setFlags(EntityClient::kFlagHidden);
    EXPECT_TRUE(child->isHiddenByOwner());
}

// Gives the index to send for an entry, or one that finds nothing when the name is null or
// unknown. A misspelt name thus acts as a mirror without a definition and shows up as wrong keys,
// not as a crash.
int32_t indexOf(const char* entry) {
    const DatabaseEntry* e = entry ? gDatabase->findEntry(entry) : nullptr;
    return e ? int32_t(e->index) : 987654;  // no entry has that index
}

TEST_F(GameClientTest, MirrorsReadTheirDefinitionsKeysAndKeepDefaultsWithoutOne) {
    struct Case {
        const char* entry;  // null: an index that names no entry
        bool archetype, vendor, talks, gate, townGate, usable, noShadow, hideFromMiniMap, fakeAttach;
        bool canAttack, noDirectAttack, dontHighlight, blocksSight, alwaysUseMapShader;
        float pickRadius, iconHeight, turnSpeed;
        int32_t itemType;
        const char* skin;
    } cases[] = {
        {"TestTownsman", true,  true,  true,  false, false, false, false, false,           false,
         false,          false, false, false, false, 10.0f, 40.0f, 1.0f,  ItemType::Other, ""},
        {"TestGate", false, false,           false, true,  true,  true,  true,
         true,       true,  false,           false, false, false, false, 32.0f,
         0.0f,       0.5f,  ItemType::Other, ""},
        {"TestCrate",
         false,
         false,
         false,
         false,
         false,
         false,
         false,
         false,
         false,
         true,
         true,
         true,
         true,
         true,
         0.0f,
         0.0f,
         0.0f,
         ItemType::Potion,
         "Models/crate.skn"},
        {nullptr, false, false, false, false, false, false, false, false,           false,
         false,   false, false, false, false, 0.0f,  0.0f,  0.0f,  ItemType::Other, ""},
    };
    // One mirror goes through all definitions in turn, so a key that is not set back shows as a
    // value of the case before. The last case, with no entry, has to lose the crate's skin, item
    // type and flags again.
    EntityClient* e = gGameClient->makeEntity(4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry ? c.entry : "no entry");
        // Each record names another definition, so the keys are read anew.
        receive(*e, WorldPosition{0, 10.0f, 10.0f, true}, -1, 0, 1.0f, indexOf(c.entry));
        const EntityClientKeys& k = e->keys;
        EXPECT_EQ(k.archetype != nullptr, c.archetype);
        EXPECT_EQ(k.vendor, c.vendor);
        EXPECT_EQ(k.talks, c.talks);
        EXPECT_EQ(k.gate, c.gate);
        EXPECT_EQ(k.townGate, c.townGate);
        EXPECT_EQ(k.usableObject, c.usable);
        EXPECT_EQ(k.noShadow, c.noShadow);
        EXPECT_EQ(k.hideFromMiniMap, c.hideFromMiniMap);
        EXPECT_EQ(k.fakeAttach, c.fakeAttach);
        EXPECT_EQ(k.canAttack, c.canAttack);
        EXPECT_EQ(k.noDirectAttack, c.noDirectAttack);
        EXPECT_EQ(k.dontHighlight, c.dontHighlight);
        EXPECT_EQ(k.blocksSight, c.blocksSight);
        EXPECT_EQ(k.alwaysUseMapShader, c.alwaysUseMapShader);
        EXPECT_FLOAT_EQ(k.pickRadius(), c.pickRadius);
        EXPECT_FLOAT_EQ(k.iconHeight, c.iconHeight);
        EXPECT_FLOAT_EQ(k.turnSpeed, c.turnSpeed);
        EXPECT_EQ(k.itemType, c.itemType);
        EXPECT_EQ(k.skinName, c.skin);
    }
}

TEST_F(GameClientTest, MirrorsTurnTowardTheirFacingFastFirstThenSlowTheShorterWay) {
    // Rules: 540 degrees a second, 1080 while 90 or more are left.
    struct Case {
        const char* entry;
        uint32_t from, to;         // facings, 45 degrees each
        std::vector<float> after;  // the rotation after each 0.05 s
    } cases[] = {
        {"TestTownsman", 2, 4, {144.0f, 171.0f, 180.0f}},      // 54 fast, 27 slow, the rest
        {"TestTownsman", 0, 6, {306.0f, 279.0f, 270.0f}},      // through 0 the shorter way
        {"TestGate", 2, 3, {103.5f, 117.0f, 130.5f, 135.0f}},  // half the speed
        {"TestCrate", 0, 4, {180.0f}},                         // no speed: at once
        {nullptr, 1, 5, {225.0f}},                             // no definition: at once
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.entry ? c.entry : "no entry") + " " + std::to_string(c.from) + " to " +
                     std::to_string(c.to));
        // Without a reset, slot 4 would keep the facing of the case before, and the first record
        // would start a turn instead of setting the direction at once.
        gGameClient->reset();
        EntityClient* e = gGameClient->makeEntity(4);
        const WorldPosition at{0, 10.0f, 10.0f, true};
        receive(*e, at, -1, 0, 1.0f, indexOf(c.entry), c.from);
        EXPECT_FLOAT_EQ(e->orientation, float(c.from) * 45.0f) << "a new mirror faces its way at once";
        // The place is the same as in the first record, so nothing but the turn is at work in the
        // updates that follow.
        receive(*e, at, -1, 0, 1.0f, indexOf(c.entry), c.to);
        for (float expected : c.after) {
            e->update(0.05f);
            EXPECT_NEAR(e->orientation, expected, 0.01f);
        }
    }
}

TEST_F(GameClientTest, TheAppearanceSeedPicksTheLookFromTheClientsOwnStream) {
    EntityClient* e = gGameClient->makeEntity(4);
    receive(*e, WorldPosition{0, 10.0f, 10.0f, true}, -1, 0, 1.0f, indexOf("TestTownsman"));
    const uint32_t serverState = gRandomSystem ? gRandomSystem->state(RandomSeeded) : 0;
    // What stream 3 seeded with 7 draws: the texture first, then the scale.
    RandomSystem expected(1);
    // The expected look is drawn from a generator of the test's own, in the same order as the
    // client draws. Three textures make the pick a number from 0 to 2, and the factor lies between
    // 0.8 and 1.2. Swapping the two draws would change both results.
    expected.seed(RandomSeeded, 7);
    const char* textures[] = {"Textures/Heads/townsmanA.tga", "Textures/Heads/townsmanB.tga",
                              "Textures/Heads/townsmanC.tga"};
    const size_t pick = size_t(expected.randomFloat(RandomSeeded) * 3.0f);
    const float factor = 0.8f + expected.randomFloat(RandomSeeded) * 0.4f;
    e->setAppearanceSeed(7);
    EXPECT_EQ(e->appearanceTexture, textures[pick]);
    EXPECT_FLOAT_EQ(e->appearanceScale, factor);
    EXPECT_FLOAT_EQ(e->getScale(), factor) << "the look's factor on the server's scale";
    if (gRandomSystem) {
        EXPECT_EQ(gRandomSystem->state(RandomSeeded), serverState) << "the server's stream moved";
    }
    // The same seed rolls nothing; the same seed on another mirror gives the
    // same look.
    const uint32_t clientState = gGameClient->clientRandom().state(RandomSeeded);
    e->setAppearanceSeed(7);
    EXPECT_EQ(gGameClient->clientRandom().state(RandomSeeded), clientState);
    // By now the client's stream has been used, yet the second mirror has to match the first. The
    // look may depend on the seed alone and not on what was drawn before.
    EntityClient* twin = gGameClient->makeEntity(5);
    receive(*twin, WorldPosition{0, 20.0f, 10.0f, true}, -1, 0, 1.0f, indexOf("TestTownsman"));
    twin->setAppearanceSeed(7);
    EXPECT_EQ(twin->appearanceTexture, e->appearanceTexture);
    EXPECT_FLOAT_EQ(twin->appearanceScale, e->appearanceScale);
    // Without an archetype the seed is kept and the look stays plain.
    EntityClient* plain = gGameClient->makeEntity(6);
    receive(*plain, WorldPosition{0, 30.0f, 10.0f, true}, -1, 0, 1.0f, indexOf("TestGate"));
    plain->setAppearanceSeed(7);
    EXPECT_EQ(plain->appearanceSeed, 7);
    EXPECT_EQ(plain->appearanceTexture, "");
    EXPECT_FLOAT_EQ(plain->getScale(), 1.0f);
}
}  // namespace

namespace {
// Loads a fresh item from the named entry through the same call the client uses, so each case
// starts without sounds or values of another item.
std::unique_ptr<ItemClient> makeItem(const char* entry) {
    auto item = std::make_unique<ItemClient>();
    item->loadFromDatabase(gDatabase->findEntry(entry));
    return item;
}

TEST_F(GameClientTest, ItemMirrorEdges) {
    GameClient& game = *gGameClient;
    // Three different factors, so the result tells which one was taken: bread has the food price,
    // cider the drink price, and the potion and the blade the general one.
    game.foodPriceMultiplier = 0.5f;
    game.drinkPriceMultiplier = 0.25f;
    game.itemPriceMultiplier = 2.0f;
    struct Case {
        const char* entry;
        float value;
        bool useSound, dropSound, hint;
    } cases[] = {
        {"TestPotion", 2.0f, true, false, false},
        {"TestBread", 0.5f, false, false, false},
        {"TestCider", 0.25f, false, false, false},
        {"TestBlade", 2.0f, false, true, true},
    };
    for (const Case& c : cases) {
        auto item = makeItem(c.entry);
        EXPECT_FLOAT_EQ(item->getValueMultiplier(), c.value) << c.entry;
        EXPECT_EQ(item->useSound.isSet(), c.useSound) << c.entry;
        EXPECT_EQ(item->dropSound.isSet(), c.dropSound) << c.entry;
        EXPECT_EQ(item->showSkillHint, c.hint) << c.entry;
    }
    // A reload with an empty name lets the old sound go.
    auto potion = makeItem("TestPotion");
    // The same item object is loaded a second time, which is what makes the old sound a thing that
    // could be left over.
    potion->loadFromDatabase(gDatabase->findEntry("TestQuiet"));
    EXPECT_FALSE(potion->useSound.isSet());
}

TEST_F(GameClientTest, ItemsWaitForTheirTimerAndNeedAHero) {
    ClientSystem client;
    ClientSystem* before = gClientSystem;
    // Items ask the global client system for the hero and the channel. The test puts its own in
    // place and sets the former one back at the end, before the local object is destroyed.
    gClientSystem = &client;
    auto potion = makeItem("TestPotion");
    auto cider = makeItem("TestCider");
    EXPECT_FALSE(potion->canBeUsed()) << "no hero";
    client.hero = std::make_unique<PlayerClient>();
    EXPECT_TRUE(potion->canBeUsed());
    client.hero->itemTimers[ItemTimer::HealthPotion] = {true, 1.5f};
    EXPECT_FALSE(potion->canBeUsed());
    EXPECT_TRUE(cider->canBeUsed()) << "no timer of its own";
    // The timer is still marked as running but has no time left. The time decides, so the potion
    // can be used again.
    client.hero->itemTimers[ItemTimer::HealthPotion] = {true, 0.0f};
    EXPECT_TRUE(potion->canBeUsed());
    // The commands go to the server; the repair sounds without sounds of the item's own.
    for (SoundChannel& ch : gSoundSystem->channels)
        if (ch.inUse) ch.stop();
    cider->use(3, 4);
    cider->repair(5, 6);
    // Using and repairing change nothing on the client itself; they queue a text line with both
    // numbers in the order given.
    const std::vector<TextCommand>& queued = client.channel.outgoing();
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0].line, "useItem 3 4");
    EXPECT_EQ(queued[1].line, "repairItem 5 6");
    EXPECT_TRUE(playing(GameSound::ItemRepair));
    gClientSystem = before;
}
}  // namespace

namespace {
// Writes a recruit's update from an empty recruit, so its stats and inventory have the layout the
// reader expects without being spelled out here.
void writeRecruit(BitStream& s, int32_t entity, int32_t firstCount) {
    RecruitClient source;
    s.writeInt(32, -1);
    source.stats.writeValues(s);
    source.inventory->write(s, false);
    s.writeInt(32, entity);
    s.writeInt(32, firstCount);
    // At most four numbers follow, whatever the count says. A count of 100000 therefore promises
    // more than the stream holds, and -1 is written with nothing behind it; the reader has to
    // refuse both.
    for (int32_t i = 0; i < firstCount && i < 4; ++i) s.writeInt(32, i);
    s.writeUInt(32, 9);
    s.writeInt(32, 0);
}

TEST_F(GameClientTest, RecruitRecordEdges) {
    GameClient& game = *gGameClient;
    EntityClient* mirror = game.makeEntity(4);
    mirror->definition = int32_t(gDatabase->findEntry("TestBlade")->index);
    struct Case {
        const char* name;
        int32_t entity;
        int32_t firstCount;
        bool reads;
        const char* shown;
    } cases[] = {
        {"in the world", 4, 2, true, "Blade"},
        {"out of the world keeps its name", -1, 0, true, "Blade"},
        {"an empty slot keeps it too", 7, 0, true, "Blade"},
        {"a count past the bits left", 4, 100000, false, "Blade"},
        {"a negative count", 4, -1, false, "Blade"},
    };
    // One recruit goes through all the cases, and the order matters: the first gives it the name
    // "Blade" from the mirror in slot 4, and the later ones show that a missing mirror or a
    // refused record does not take it away.
    RecruitClient recruit;
    for (const Case& c : cases) {
        BitStream s;
        writeRecruit(s, c.entity, c.firstCount);
        s.rewind();
        EXPECT_EQ(recruit.readUpdate(s), c.reads) << c.name;
        EXPECT_EQ(recruit.name, c.shown) << c.name;
    }
    // A new look renames it.
    mirror->definition = int32_t(gDatabase->findEntry("TestPotion")->index);
    BitStream s;
    writeRecruit(s, 4, 0);
    s.rewind();
    ASSERT_TRUE(recruit.readUpdate(s));
    EXPECT_EQ(recruit.name, "");
    EXPECT_EQ(recruit.nameStamp, RecruitClient::nameStampOf(*mirror));
    EXPECT_EQ(recruit.nameIndex, 9u);
}
}  // namespace

namespace {
TEST_F(GameClientTest, SkillTreesSpreadRowsAndSkillsEvenly) {
    // With n skills in a row, skill i stands at (i + 1) / (n + 1), and rows are spread downward in
    // the same way. Costs 5, 1, 5 make two rows: the 1 is alone at the top, at (1/2, 1/3), and the
    // two fives share the lower one at 1/3 and 2/3 of the width.
    struct Case {
        const char* name;
        std::vector<int32_t> costs;  // one skill per cost, in list order
        std::vector<std::pair<float, float>> places;
    } cases[] = {
        {"one skill", {1}, {{0.5f, 0.5f}}},
        {"a row of three", {2, 2, 2}, {{0.25f, 0.5f}, {0.5f, 0.5f}, {0.75f, 0.5f}}},
        {"rows by cost, not by list order", {5, 1, 5}, {{1.0f / 3, 2.0f / 3}, {0.5f, 1.0f / 3}, {2.0f / 3, 2.0f / 3}}},
    };
    for (const Case& c : cases) {
        SkillListClient list;
        // Skills point to their definitions without owning them, so these are kept here until the
        // layout has read their costs.
        std::vector<std::unique_ptr<SkillDefinition>> definitions;
        for (int32_t cost : c.costs) {
            definitions.push_back(std::make_unique<SkillDefinition>());
            definitions.back()->baseCost = cost;
            SkillBase* skill = list.createSkill();
            skill->definition = definitions.back().get();
            skill->treeIndex = 1;
            list.skills.push_back(skill);
        }
        // A skill of another tree does not count.
        SkillBase* other = list.createSkill();
        // This skill is in the same list but in tree 0. It would shift the row of tree 1 if it
        // were counted there; in its own tree it is alone and lands in the middle.
        other->treeIndex = 0;
        list.skills.push_back(other);
        list.layout();
        for (size_t i = 0; i < c.places.size(); ++i) {
            const auto* skill = dynamic_cast<const SkillClient*>(list.skills[i]);
            ASSERT_NE(skill, nullptr);
            EXPECT_FLOAT_EQ(skill->x, c.places[i].first) << c.name << " " << i;
            EXPECT_FLOAT_EQ(skill->y, c.places[i].second) << c.name << " " << i;
        }
        const auto* alone = dynamic_cast<const SkillClient*>(other);
        EXPECT_FLOAT_EQ(alone->x, 0.5f);
        EXPECT_FLOAT_EQ(alone->y, 0.5f);
    }
}

TEST_F(GameClientTest, StatusEffectsReadTheirClientKeysEveryTime) {
    DatabaseEntry* freeze = gDatabase->findEntry("TestFreeze");
    DatabaseEntry* plain = gDatabase->findEntry("TestPlain");
    ASSERT_NE(freeze, nullptr);
    StatusEffectClient effect;
    effect.setEntry(freeze, 1, nullptr);
    EXPECT_TRUE(effect.victimShader.isSet());
    EXPECT_NE(effect.victimShader.name().find("Shaders/frozen"), std::string::npos);
    EXPECT_TRUE(effect.freezeAnim);
    EXPECT_TRUE(effect.victimShaderOnChild);
    EXPECT_FALSE(effect.showHunger);
    // The same entry again with a new stack: the count changes, the keys are read again.
    effect.freezeAnim = false;
    effect.setEntry(freeze, 3, nullptr);
    EXPECT_EQ(effect.count, 3);
    EXPECT_TRUE(effect.freezeAnim);
    // Another entry without a shader keeps the handle.
    const int32_t shader = effect.victimShader.index;
    effect.setEntry(plain, 1, nullptr);
    // The shader handle stays while the two flags follow the new entry, so a handle that is set
    // does not prove that the present entry names a shader.
    EXPECT_EQ(effect.victimShader.index, shader);
    EXPECT_FALSE(effect.freezeAnim);
    EXPECT_TRUE(effect.showHunger);
    effect.timeLeft = 2.5f;
    EXPECT_FLOAT_EQ(effect.getTimeLeft(), 2.5f);
}
}  // namespace

namespace {
// Collects the announcements' texts in order and passes over other messages. The time is checked
// with EXPECT, because gtest's ASSERT cannot be used in a function that returns a value.
std::vector<std::string> announcements() {
    std::vector<std::string> out;
    for (const ClientMessage& m : gGameClient->messages)
        if (m.place == MessagePlace::Announcement) {
            EXPECT_FLOAT_EQ(m.seconds, 5.0f);
            out.push_back(m.text);
        }
    return out;
}

TEST_F(GameClientTest, QuestAnnouncementEdges) {
    QuestDefinition definition;
    // When several flags are set, one text wins: complete goes before failed, and obsolete before
    // failed. The definition has an empty title, so the failed and obsolete texts begin with the
    // space that would follow it.
    struct Case {
        const char* name;
        bool reached, failed, obsolete;
        std::vector<std::string> shown;
    } cases[] = {
        {"complete", true, false, false, {"$$AnnounceQuestCompleted$$"}},
        {"complete and failed", true, true, false, {"$$AnnounceQuestCompleted$$"}},
        {"failed, empty title", false, true, false, {" $$AnnounceQuestFailed$$"}},
        {"obsolete", false, true, true, {" $$AnnounceQuestObsolete$$"}},
    };
    for (const Case& c : cases) {
        gGameClient->messages.clear();
        QuestClient quest;
        quest.definition = &definition;
        quest.goal = 3;
        quest.progress = c.reached ? 3 : 0;
        // Set equal to the progress so that no progress line joins the announcement under test.
        quest.lastShownProgress = quest.progress;
        quest.failed = c.failed;
        quest.obsolete = c.obsolete;
        quest.updateAnnouncements();
        // Called twice, as in two frames; a quest that announced itself again would give two texts
        // where one is expected.
        quest.updateAnnouncements();
        EXPECT_EQ(announcements(), c.shown) << c.name;
    }
    // Progress shows once per change, and not once complete.
    gGameClient->messages.clear();
    QuestClient quest;
    quest.definition = &definition;
    quest.goal = 3;
    quest.lastShownProgress = 0;
    // One step of three, so the quest is not complete and the line is about the progress. The
    // first call stores 1 as shown, and the second finds no difference.
    quest.progress = 1;
    quest.updateAnnouncements();
    quest.updateAnnouncements();
    EXPECT_EQ(announcements().size(), 1u);
    EXPECT_EQ(quest.lastShownProgress, 1);
}

TEST_F(GameClientTest, TheUseSlotTutorialNeedsASkillBeyondTheDefaultAndAnItem) {
    ClientSystem client;
    ClientSystem* before = gClientSystem;
    gClientSystem = &client;
    client.hero = std::make_unique<PlayerClient>();
    QuestDefinition definition;
    QuestClient quest;
    quest.definition = &definition;
    quest.questType = QuestType::TutorialUseSlot;
    quest.questId = 12;
    quest.goal = 1;
    using Slot = PlayerClient::UseSlot;
    // The first slot has its default skill and the second is empty, which is how a hero starts
    // out. That must not finish the tutorial, and nothing may be sent to the server.
    client.hero->useSlots = {Slot{1, 0, 0}, Slot{0, 0, 0}};
    quest.updateAnnouncements();
    EXPECT_FALSE(quest.isComplete()) << "the first slot's default skill alone";
    EXPECT_TRUE(client.channel.outgoing().empty());
    // The third slot holds what the first two lack, and the same call now completes the quest: the
    // client fills the progress itself, tells the server with the quest's id, and plays the sound.
    client.hero->useSlots.push_back(Slot{1, 2, 3});
    quest.updateAnnouncements();
    EXPECT_TRUE(quest.isComplete());
    ASSERT_EQ(client.channel.outgoing().size(), 1u);
    EXPECT_EQ(client.channel.outgoing()[0].line, "completeQuest 12");
    EXPECT_TRUE(playing(GameSound::QuestComplete));
    gClientSystem = before;
}
}  // namespace
