// Fuzz input as the text commands a server sends to a client in game, with
// mirrors in the table and a hero: nothing may crash or trip a sanitizer, no
// hero list or mirror list may grow past its bound, and the user's folder
// must hold no new or changed file afterwards (a server must not write there).
//
// Input: a mode byte; with bit 0 the rest is a text-command block as the
// exchange carries it, else lines separated by "\n".
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "app/SystemTable.h"
#include "client/ClientSystem.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "client/SkillClient.h"
#include "engine/console/CommandSystem.h"
#include "engine/data/Database.h"
#include "engine/net/BitStream.h"
#include "engine/net/NetworkSystem.h"
#include "gamedata/SkillDefinition.h"
#include "netplay/NetProtocol.h"
#include "netplay/ServerHost.h"
#include "server/Game.h"

// Runs arbitrary bytes through the client's command interpreter as if a server had sent them.
// Start-up builds the systems once and records the state of the writable home. Each input then
// puts the client back in game, becomes a list of lines, goes through executeFromServer, and is
// followed by one update and the bound checks. The systems outlive an input, so clientInGame has
// to run before the lines do.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
std::vector<std::vector<uint8_t>> fuzzSeeds();

namespace {
// The mirrors every input finds.
const int32_t kMirrors[] = {0, 1, 2, 7, 100, 1499};

using FolderState = std::map<std::string, std::pair<uintmax_t, int64_t>>;

// Every file under the writable home with its size and change time.
FolderState homeState() {
    FolderState state;
    std::error_code error;
    const std::string home = fuzzBaseFolder() + "/home";
    // The error_code overloads report a failure through error instead of throwing, so a home
    // folder that is absent gives an empty map and a failed step ends the walk with what was found
    // so far.
    for (auto it = std::filesystem::recursive_directory_iterator(home, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        struct stat st;
        if (stat(it->path().c_str(), &st) != 0) continue;
        // Seconds and nanoseconds are joined into one count, so a rewrite that keeps the size can
        // still show: 5 s and 7 ns become 5000000007.
        state[it->path().string()] = {uintmax_t(st.st_size),
                                      int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
    }
    return state;
}

// Taken once, after start-up has put the client in game, so files that start-up itself creates do
// not count as written by a server line.
FolderState gHomeBefore;
// Has static lifetime because the skill made for each input holds a pointer to it. Start-up sets
// its reuse time to 3 seconds.
SkillDefinition gSkill;

void clientInGame() {
    ClientSystem& client = *gClientSystem;
    client.clearGameState();
    client.loadGame(false);
    client.inGame = true;
    client.state = ClientState::InGame;
    client.channel.clear();
    gGameClient->inGame = true;
    PlayerClient& hero = *client.hero;
    hero.setEntityNumber(kMirrors[1]);
    // The checks after the lines rely on these numbers: four use slots here and two party members
    // below. Change them together.
    hero.useSlots.assign(4, PlayerClient::UseSlot{});
    hero.party = {kMirrors[2], kMirrors[3]};
    auto* skill = dynamic_cast<SkillClient*>(hero.skills.createSkill());
    skill->definition = &gSkill;
    skill->treeIndex = 0;
    skill->skillIndex = 1;
    hero.skills.skills.push_back(skill);
    // The hero's number, 1, and the party's, 2 and 7, come from this same list, so mirrors are
    // requested for them too.
    for (int32_t n : kMirrors) gGameClient->makeEntity(n);
}

// The leading 0 selects the newline-separated form when the target reads the seed.
std::vector<uint8_t> linesSeed(const std::string& lines) {
    std::vector<uint8_t> seed{0};
    seed.insert(seed.end(), lines.begin(), lines.end());
    return seed;
}
}  // namespace

std::vector<std::vector<uint8_t>> fuzzSeeds() {
    // Plain values stand beside extreme ones: 1500 is one above the highest mirror number, 1e39 is
    // above the largest float (about 3.4e38), and nan is no number at all.
    const std::vector<std::string> lines = {
        "dmg 2 17\ndmg 1500 3\ndmg -1 x\ndmg 5 \"$$GambleWin$$\"",
        "kill 12\ndeath 40\nkill -7",
        "timer 1 2.5 8\ntimer 2 nan 3\ntimer 7 -1 1\ntimer 100 1e39 2",
        "usedSkill 0 1 1\nusedSkill 9 99 1\nitemTimer 0 3.0\nitemTimer 4 2.0\nitemTimer 99 1.0",
        "warp 0 10.5 20.25\nwarp 999 1 1\nwarpDir 3\nwarpDir 12",
        "msg 3 \"$$Hello$$\" 1\ndipRes 1 0\nshake 2 0\nwonGameText \"You won\"\nadventureWon",
        "deleteCharacter\nsetUserVar UserName ../../x\nexportHtml character\nunlock Everything\nkeyPress 27 1 0",
        "offerToPlayer 1 2 3\nupdateTrade\nofferExpired 2\nnpcChat \"$$Hi$$\"\nadventureLost",
    };
    std::vector<std::vector<uint8_t>> seeds;
    for (const std::string& l : lines) seeds.push_back(linesSeed(l));
    BitStream block;
    // Has to match the packing the target sets before it reads a block, or the bits would be read
    // at other positions.
    block.setBitPacked(true);
    writeTextCommandBlock(block, {TextCommand{1, "dmg 0 \"^c002+5\""}, TextCommand{2, "timer 0 1.0 8"},
                                  TextCommand{3, "warp 0 100 200"}});
    std::vector<uint8_t> seed{1};
    seed.insert(seed.end(), block.data(), block.data() + block.size());
    seeds.push_back(seed);
    return seeds;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzCopyGameFixture();
    // Static, because the inputs go on using these systems after this function returns.
    static SystemTable systems;
    systems.options.randomSeed = 1;
    systems.options.readConfigFiles = false;
    systems.createRows({"commands", "uservars", "colors", "random", "names", "fieldRecords", "resources", "database",
                        "network", "clientHost", "serverHost", "gameClient"});
    // Loaded between the two groups of rows, so gameData and the rows after it are created with
    // the database already read.
    gDatabase->load();
    systems.createRows({"listeners", "events", "sharedModels", "gameData", "world", "spawnSystem", "game"});
    gNetworkSystem->registerVars();
    gClientSystem->registerCommands();
    gServerHost->registerCommands();
    gSkill.reuseTime = 3.0f;
    clientInGame();
    gHomeBefore = homeState();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!gClientSystem || !gGameClient || !gCommandSystem) {
        std::fprintf(stderr, "The client commands target needs its systems: initialize first.\n");
        std::abort();
    }
    if (size < 1) return 0;
    clientInGame();
    std::vector<std::string> lines;
    // Only the lowest bit counts, so mode 3 selects a block just as 1 does. A block that is
    // refused adds no lines, but the update and the checks still run.
    if (data[0] & 1) {
        BitStream block;
        block.setBitPacked(true);
        block.appendBytes(data + 1, size - 1);
        std::vector<TextCommand> commands;
        if (readTextCommandBlock(block, commands))
            for (TextCommand& c : commands) lines.push_back(std::move(c.line));
    } else {
        lines = fuzzSplit(data + 1, size - 1, "\n", 64);
    }
    for (const std::string& line : lines) gCommandSystem->executeFromServer(line);
    gGameClient->update(0.05f);

    const PlayerClient& hero = *gClientSystem->hero;
    if (hero.useSlots.size() != 4) fuzzFail("a server line changed the number of use slots");
    if (hero.party.size() != 2) fuzzFail("a server line changed the party");
    for (int32_t n : kMirrors)
        if (const EntityClient* e = gGameClient->getEntity(n); e && e->hitPrints.size() > EntityClient::kMaxHitPrints)
            fuzzFail("a mirror's hit prints grew past their bound");
    // Compares whole maps, so a file added, removed, resized or given another change time is a
    // finding.
    if (homeState() != gHomeBefore) fuzzFail("a server line wrote into the user's folder");
    gClientSystem->channel.clear();
    return 0;
}
