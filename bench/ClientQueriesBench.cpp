// The client's answers to the server and the interface: the 100 text
// commands of one ServerData (hit prints, timers and messages) run through
// the command registry into a full table of mirrors.
//   targets: the 100 server lines <= 0.3 ms
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "client/GameClient.h"
#include "engine/console/CommandSystem.h"
#include "engine/core/StringUtils.h"
#include "support/TestSupport.h"

namespace {
SystemsSetup setup() {
    SystemsSetup s = databaseSetup(fixturePath("client"), {"resources", "gameData", "gameClient"});
    s.prefix = "thornvale-clientqueriesbench-";
    s.steps = {"resources"};
    return s;
}

// One ServerData's worth of lines, as the server writes them.
std::vector<std::string> serverLines() {
    std::vector<std::string> lines;
    for (int32_t i = 0; i < 40; ++i)
        lines.push_back(i % 2 ? formatString("dmg %d %d", i * 37, 10 + i)
                              : formatString("dmg %d $$CritHitPrint~%%d~%d$$", i * 37, 20 + i));
    for (int32_t i = 0; i < 30; ++i) lines.push_back(formatString("timer %d %f %d", i * 41, 1.5 + i * 0.1, i % 9));
    for (int32_t i = 0; i < 30; ++i)
        lines.push_back(formatString("msg %d \"$$QuestProgress$$ %d\" 0", i % 2 ? 3 : 2, i));
    return lines;
}

void BM_ServerLinesOfOneServerData(benchmark::State& state) {
    SystemsEnvironment env(setup());
    GameClient& game = *gGameClient;
    for (int32_t n = 0; n < GameClient::kEntitySlots; ++n) game.makeEntity(n);
    const std::vector<std::string> lines = serverLines();
    for (auto _ : state) {
        for (const std::string& line : lines) gCommandSystem->executeFromServer(line);
        // The message queue empties as the text events show it.
        game.messages.clear();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(lines.size()));
}
BENCHMARK(BM_ServerLinesOfOneServerData)->Unit(benchmark::kMicrosecond);
}  // namespace
