// Fuzz input as the command lines a client sends for its hero, through the
// server's command gate: nothing may crash or trip a sanitizer, the hero
// stays in the game, and no line of one client may run past its budget.
//
// Input: lines separated by "\n"; a line "#tick" runs one tick of the game.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "app/SystemTable.h"
#include "engine/console/CommandSystem.h"
#include "engine/data/Database.h"
#include "gamedata/GameData.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/ServerSystem.h"
#include "worldgen/World.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
std::vector<std::vector<uint8_t>> fuzzSeeds();

namespace {

// Two clients; the first has the hero.
class FuzzServer : public ServerSystem {
public:
    // The null check matters between inputs, when hero is null too: a null player would otherwise
    // match the first connection.
    ServerConnection* findConnection(const Player* player) override {
        return player && player == hero ? &connections[0] : nullptr;
    }
    // The range is checked before the cast, since -1 as a size_t would index far outside the two
    // connections.
    ServerConnection* findConnectionByClient(int32_t client) override {
        return client >= 0 && client < 2 ? &connections[size_t(client)] : nullptr;
    }
    // Compares addresses, so null or a connection from elsewhere gives -1, the same value dropped
    // holds when nobody was dropped.
    int32_t clientIndexOf(const ServerConnection* connection) const override {
        for (int32_t i = 0; i < 2; ++i)
            if (&connections[size_t(i)] == connection) return i;
        return -1;
    }
    void broadcastText(const std::string& text) override {
        for (ServerConnection& c : connections) c.queueText(text);
    }
    // Only the client's index is noted and the connection object stays usable; the input loop
    // reads dropped to skip that client's later lines.
    void disconnect(ServerConnection* connection) override { dropped = clientIndexOf(connection); }

    ServerConnection connections[2];
    Player* hero = nullptr;
    int32_t dropped = -1;
};

// Lives across inputs, so the hero, the dropped index, the budgets and the queued texts have to be
// reset for each one.
FuzzServer gServer;

std::vector<uint8_t> seedOf(const std::string& lines) { return std::vector<uint8_t>(lines.begin(), lines.end()); }

}  // namespace

std::vector<std::vector<uint8_t>> fuzzSeeds() {
    // Many numbers sit at or past a type's edge: 4294967295 does not fit an int32_t, 1e39 is
    // beyond a float and 1e999 beyond a double. Others are negative slots, missing or surplus
    // arguments, and escaped or empty quotes.
    const std::vector<std::string> lines = {
        "chat \"hello\"\nchat \"say \\\"hi\\\" $$Token$$\"\nchat \"\"\nchat a b c",
        "recruit -1 1\nrecruit 1500 1\nforceFood 4294967295\npickupEntity 0\nuseEntity 1499",
        "Raid 1 2 3 4 5 6 7 8 9 10 11 12\nRaid\nRaid 3\nkickout 99\nremoveNpc 1\nstopRaid",
        "WarpConfirm 0 nan 1\nWarpConfirm 0 1e999 2\nuseSkill 0 0 -1 0 1e39 5\nThrowObject 0 0 0 -1e40 3",
        "#tick\nmoveItem 0 0 99 99\nuseItem -1 -1\ndropItem 5 2147483647\nsplitItem 0 0\nshiftPowerupsDown",
        "switchPlaces\nresurrect\ngateTown 99\nentityInfo 0\npetStance 1\nconfirmWin\nalliedVictoryReject",
        "IncAtrb Strength\nDecAtrb \"\"\nincreaseSkill 0 99\ndecreaseSkill -1 0\ninvite 7\noffer 1 2 3 4 5 6",
        "moveItem 2 0 3 5\nmoveItem 2 -2147483648 2 2147483647\nmoveItem 15 0 2 0\nmoveItem 2 0 25 -7\n"
        "forceUse 0 15 0\nThrowObject 15 0 0 1e30 -1e30\nFillObject 15 0 0\ndropItem 16 0\nuseItem 35 99\n"
        "buyItem 15 99999 40 -5\nsellItem 36 0\nrepairItem -1 0\nsplitItem 15 0\nrecruit 0 1\nrecruit 0 1",
        "offer 0 -1 0 7 2 0 7 2 0 6 -5\nrequestTrade\nstartTrade\nfinalizeTrade 2147483647\nfinalizeTrade -1",
    };
    std::vector<std::vector<uint8_t>> seeds;
    for (const std::string& l : lines) seeds.push_back(seedOf(l));
    seeds.push_back(seedOf("chat \"" + std::string(2000, 'x') + "\""));
    // 300 commands without a single "#tick", so the budget is never refilled by game time and most
    // of the lines should be turned away.
    std::string flood;
    for (int32_t i = 0; i < 300; ++i) flood += "petStance 0\n";
    seeds.push_back(seedOf(flood));
    return seeds;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzCopyGameFixture();
    // Static because the systems must outlive this call: every later input runs on them.
    static SystemTable systems;
    systems.options.randomSeed = 1;
    systems.options.readConfigFiles = false;
    systems.createRows({"commands", "uservars", "colors", "random", "names", "fieldRecords", "resources", "database"});
    // The database is loaded between the two batches, so its entries are there when the game data
    // and the systems after it are created.
    gDatabase->load();
    systems.createRows({"listeners", "events", "sharedModels", "gameData", "world", "spawnSystem", "game", "combat",
                        "factions", "stats", "serverListeners"});
    gServerSystem = &gServer;
    gServer.connections[0].setName("Ann");
    gServer.connections[1].setName("Bob");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!gGame || !gCommandSystem) {
        std::fprintf(stderr, "The server commands target needs its systems: initialize first.\n");
        std::abort();
    }
    gGame->clear();
    gGame->setStarted(0);
    auto* hero = new Player();
    if (gGameData) hero->storePosition(gGameData->getStartPosition());
    if (gGame->addEntity(hero, 0, false) < 0) fuzzFail("no slot for the hero");
    gServer.hero = hero;
    gServer.dropped = -1;
    for (ServerConnection& c : gServer.connections) {
        // A fresh budget makes an input's result independent of the inputs before it; the bound
        // checked at the end counts from here.
        c.commandBudget() = CommandBudget{};
        c.texts().clear();
    }
    int32_t ran = 0;
    int64_t ticks = 0;
    for (const std::string& line : fuzzSplit(data, size, "\n", 256)) {
        if (line == "#tick") {
            gGame->update(0.05f);
            ++ticks;
            continue;
        }
        // The hero's client sends, unless the line asks for the other one.
        const bool other = !line.empty() && line[0] == '@';
        // A leading '@' is cut off and the rest goes to the second connection with no player:
        // "@chat hi" runs "chat hi" for a client without a hero.
        ServerConnection& c = gServer.connections[other ? 1 : 0];
        if (gServer.dropped == (other ? 1 : 0)) continue;
        // Only accepted lines of the hero's client are counted; refused ones and the other
        // client's do not use up the bound below.
        if (gGame->runClientCommand(other ? line.substr(1) : line, &c, other ? nullptr : gServer.hero) && !other) ++ran;
    }
    // Two lines are allowed up front and kCommandLinesPerTick more for each tick run, so an input
    // without ticks may have at most 2 accepted.
    if (ran > 2 + int32_t(ticks) * Game::kCommandLinesPerTick) fuzzFail("a client ran past its budget");
    if (gGame->getEntity(hero->entityNumber()) != hero) fuzzFail("a command took the hero out of the game");
    // Cleared before the game is, so findConnection cannot match a player of a finished input.
    gServer.hero = nullptr;
    gGame->clear();
    return 0;
}
