// The hero's share of the shared stash file and its play log.
#include <cstdio>

#include "client/ClientSystem.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "client/SharedStashFiles.h"
#include "engine/core/ColorSystem.h"
#include "engine/core/StringUtils.h"
#include "engine/data/LocalizationSystem.h"
#include "engine/files/FileSystem.h"
#include "engine/files/UserFiles.h"
#include "gamedata/GameData.h"
#include "worldgen/World.h"

namespace {
bool sharedStashInUse() { return gGameData && gGameData->useSharedStash; }
}  // namespace

bool PlayerClient::saveSharedStash() {
    // A stand-in hero never owns the stash, and one whose stash was never
    // read would write empty bags over the player's items.
    if (!sharedStashInUse() || !sharedStashLoaded || fake || previewHero || !tableEntity()) return false;
    return sharedstash::saveHeroStash(*inventory);
}

void PlayerClient::loadSharedStash() {
    // Without the shared stash there is nothing to lose: the hero counts as
    // loaded, or its first state record would end the program.
    sharedStashLoaded = true;
    if (sharedStashInUse()) sharedstash::loadHeroStash(*inventory);
}

std::string PlayerClient::playLogPath() const {
    const std::string town = gWorld ? gWorld->getLevelName(0) : std::string();
    const uint32_t worldNumber = gClientSystem ? gClientSystem->joinWorldNumber : 0u;
    char number[16];
    std::snprintf(number, sizeof number, "%u", worldNumber);
    return userFilePath(name() + "-" + town + "-" + number, "txt", "Logs");
}

void PlayerClient::appendLogLine(const std::string& text) {
    if (text.empty()) return;
    std::string line = translateMessage(text);
    unescapeNewlines(line);
    stripColorCodes(line);
    if (line.empty()) return;
    const GameClock clock = gGameClient ? gGameClient->clock : GameClock{};
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, "%02lld:%02d:%02d - ", static_cast<long long>(clock.days) * 24 + clock.hours,
                  clock.minutes, int32_t(clock.seconds));
    line.insert(0, prefix);
    if (line.back() != '\n') line += '\n';
    // Between saves a busy server can say a great deal: the oldest lines
    // give way once the file cannot take them.
    if (pendingLogLines.size() >= kMaxPendingLogLines) flushMessageLog();
    if (pendingLogLines.size() >= kMaxPendingLogLines)
        pendingLogLines.erase(pendingLogLines.begin(), pendingLogLines.begin() + kMaxPendingLogLines / 4);
    pendingLogLines.push_back(std::move(line));
}

void PlayerClient::flushMessageLog() {
    if (fake || previewHero || !tableEntity() || !gFileSystem || pendingLogLines.empty()) return;
    const std::string path = playLogPath();
    FileHandle* file = path.empty() ? nullptr : gFileSystem->openFile(path, FileAppend, true, WritableUser);
    // Kept for the next flush when the file cannot be had now.
    if (!file) return;
    for (const std::string& line : pendingLogLines) gFileSystem->writeText(file, line);
    gFileSystem->closeFile(file);
    pendingLogLines.clear();
}
