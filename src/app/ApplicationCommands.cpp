// The shell's commands that start, resume, leave and end games. Each is thin:
// it combines calls into the client host, the server host, the Game, the
// world and the menus, with the new-world settings in user variables.
#include <cstdlib>

#include "app/Application.h"
#include "client/ClientCommands.h"
#include "client/ClientSystem.h"
#include "client/GameClient.h"
#include "client/MasterServerClient.h"
#include "client/UserProfile.h"
#include "engine/console/CommandSystem.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/PlatformSystem.h"
#include "engine/core/Print.h"
#include "engine/core/StringUtils.h"
#include "engine/data/Database.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "graphics/GraphicsSystem.h"
#include "netplay/ServerHost.h"
#include "server/FallenHeroes.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/PlayerRoster.h"
#include "ui/core/UIMenu.h"
#include "ui/core/UISystem.h"
#include "worldgen/World.h"

namespace {
std::string var(const char* name) { return gUserVarSystem ? gUserVarSystem->textByName(name) : std::string(); }
bool varBool(const char* name) { return stringToInt(var(name)) != 0; }
void setVar(const char* name, const std::string& text) {
    if (!gUserVarSystem) return;
    if (UserVar* v = gUserVarSystem->getVar(name, "", true)) v->setText(text);
}

// The menus' own validator: on a refusal its message is in LastError.
bool verifyClass() { return clientcmd::verifyClass(); }

// The world difficulty of a new world: the menus' choice, or the user's own
// when the rules say so and a user is chosen.
int32_t newWorldDifficulty() {
    const int32_t chosen = worldDifficultyLevelFromName(var("WorldDifficultyLevel"));
    const UserProfile* profile = UserProfile::current();
    if (!gGameData || !gGameData->useUserDifficulty || !profile) return chosen;
    // The profile is a file of the user folder: a value that names no level
    // would be saved with the world and refuse it at the next load.
    if (profile->difficulty < 0 || profile->difficulty >= WorldDifficultyLevel::Count) {
        printWarning("User %s has difficulty %d, which names no level: the world starts Normal\n",
                     profile->userName.c_str(), profile->difficulty);
        return WorldDifficultyLevel::Normal;
    }
    return profile->difficulty;
}

// A failed character load is shown as a refused action; the menus stay.
void refuseCharacter() {
    if (gGameClient) gGameClient->showInvalidAction("", false);
}

void startCommand(const CommandArgs& args) {
    const std::string& what = args[0];
    const bool loaded = stringToInt(args[1]) != 0;
    const bool networked = stringToInt(args[2]) != 0;
    const bool listed = networked && varBool("InternetUIPath");
    if (gGraphicsSystem && gGraphicsSystem->initialised) {
        gGraphicsSystem->drawLoadingScreen();
        gGraphicsSystem->setCursor(7);
    }
    ClientSystem* client = gClientSystem;
    ServerHost* server = gServerHost;
    if (!client || !server) return;
    if (what == "client") {
        // A hero file that is there but unreadable keeps the game from starting.
        if (!client->loadGame(loaded)) {
            refuseCharacter();
            return;
        }
        if (!(client->socketSetUp && client->multiplayer)) client->setupSocket(true);
        if (gUISystem) {
            gUISystem->hideAllMenus();
            gUISystem->showDefaultMenus();
        }
        if (client->state == ClientState::Joined)
            client->sendReadyToConnect();
        else
            client->sendJoin(client->serverAddress, true);
        client->gameStarted = true;
        client->silenceTimer = ClientSystem::kSilenceAfterJoinSeconds;
        // A client-only start keeps resumeGameChar: only a game this program
        // hosts alone can be resumed.
        return;
    }
    if (what != "both") return;
    if (!client->loadGame(loaded)) {
        refuseCharacter();
        setVar("resumeGameChar", "");
        return;
    }
    const bool joinedOverNetwork = client->showMessages;
    if (joinedOverNetwork) {
        // The game is the joined server's: a server of our own beside it
        // would build its world into the one the join fills.
        if (!client->characterLoaded && !verifyClass()) return;
    } else if (client->characterLoaded) {
        server->start(networked, true, 0, 0, 0, 0, "", var("PlayerName"), 0);
    } else {
        const int32_t covenantLevel = int32_t(std::strtol(var("CovenantStartingLevel").c_str(), nullptr, 10));
        const int32_t covenantDifficulty = covenantDifficultyLevelFromName(var("CovenantDifficultyLevel"));
        const int32_t worldDifficulty = newWorldDifficulty();
        const int32_t numCovenants = stringToInt(var("NumCovenants"));
        std::string worldName = var("WorldName");
        if (worldName.empty()) worldName = "World";
        const int32_t monsterLevel = stringToInt(var("MonsterStartingLevel"));
        if (!verifyClass()) return;
        if (!isAdventureAvailable(worldName)) return;
        server->start(networked, false, covenantLevel, covenantDifficulty, worldDifficulty, numCovenants, worldName,
                      var("PlayerName"), monsterLevel);
    }
    if (gMasterServerClient) {
        // Only a server of our own is listed: a joined one lists itself.
        if (listed && !joinedOverNetwork) gMasterServerClient->startServerListing();
        gMasterServerClient->refreshServerListing();
    }
    const bool networkedNow = joinedOverNetwork ? true : server->networkMode;
    client->startGame(networkedNow, joinedOverNetwork);
    if (!networkedNow) setVar("resumeGameChar", var("PlayerName"));
}

void showMainAndHelp() {
    if (!gUISystem) return;
    gUISystem->resetToMainMenu();
    gUISystem->hideAllMenus();
    for (const char* name : {"Main", "Help"})
        if (UIMenu* menu = gUISystem->findMenu(name); menu && !menu->isShown()) gUISystem->setMenuVisible(name, true);
    gUISystem->menuVisibilityChanged();
}

void exitWithoutSave() {
    if (gClientSystem) gClientSystem->clearGameState();
    if (gServerHost) gServerHost->stop();
    if (gWorld) gWorld->reset();
    showMainAndHelp();
}

void startServer() {
    if (!gServerHost || !gClientSystem) return;
    gServerHost->setupSocket(true);
    gClientSystem->setupSocket(true);
    gClientSystem->sendJoin(gClientSystem->localServerAddress(), false);
    if (gMasterServerClient && varBool("ServerInternet")) gMasterServerClient->startServerListing();
}
}  // namespace

bool isAdventureAvailable(const std::string& name) {
    if (!gGameClient) return false;
    for (const DatabaseEntry* adventure : gGameClient->getAvailableAdventures())
        if (compareNoCase(adventure->name, name) == 0) return true;
    return false;
}

void saveGame(bool exportText) {
    if (!gGameData || !gGameData->usesSaveGames) return;
    if (gClientSystem) gClientSystem->saveGame(exportText);
    if (gFallenHeroes) gFallenHeroes->save();
    // The world goes with the host's own hero, under the hero's name, the
    // name Continue loads it by.
    if (gServerHost && gServerHost->running && gGame) {
        const auto* local = dynamic_cast<const Player*>(gGame->getEntity(gServerHost->getLocalPlayerIndex()));
        if (local) gGame->saveWorld(local->name());
    }
}

void registerGameCommands() {
    if (!gCommandSystem) return;
    gCommandSystem->registerCommand(&startCommand, "sii", "start", "startWhat loadedCharacter multiplayer",
                                    "Starts a game");
    gCommandSystem->registerCommand(
        [](const CommandArgs&) {
            const std::string name = var("resumeGameChar");
            if (name.empty()) return;
            setVar("PlayerName", name);
            startCommand({"both", "1", "0"});
            setVar("paused", "0");
            setVar("pausedAuto", "0");
        },
        "", "resumeGame", "", "Resumes the last game");
    gCommandSystem->registerCommand(
        [](const CommandArgs&) {
            saveGame(false);
            exitWithoutSave();
        },
        "", "saveAndExit", "", "Saves and exits game");
    gCommandSystem->registerCommand([](const CommandArgs&) { exitWithoutSave(); }, "", "exitWithoutSave", "",
                                    "Exits the game without saving");
    gCommandSystem->registerCommand([](const CommandArgs&) { startServer(); }, "", "startServer", "",
                                    "Starts a server");
    gCommandSystem->registerCommand(
        [](const CommandArgs&) {
            startServer();
            if (gMasterServerClient) gMasterServerClient->startServerListing();
        },
        "", "startInternetServer", "", "Starts an internet server");
    gCommandSystem->registerCommand(
        [](const CommandArgs&) {
            if (gServerHost) gServerHost->disconnectAll();
            saveGame(false);
            if (ClientSystem* c = gClientSystem) {
                c->clearGameState();
                c->sendSimpleMessage(11);
                if (gNetworkSystem) gNetworkSystem->logMessage("CS - Disconnect\n", c->serverAddress);
                c->socketSetUp = false;
                c->showMessages = false;
                c->state = ClientState::Idle;
                c->multiplayer = false;
                if (gUISystem) gUISystem->resetToMainMenu();
            }
            exitWithoutSave();
        },
        "", "disconnect", "", "Disconnects/Shuts down the server and/or client");
    gCommandSystem->registerCommand(
        [](const CommandArgs&) {
            if (gClientSystem) gClientSystem->leaveGame(true);
            exitWithoutSave();
        },
        "", "leaveGame", "", "Leaves the multiplayer game");
    gCommandSystem->registerCommand(
        [](const CommandArgs&) {
            if (!gServerHost || !gServerHost->running || !gServerHost->networkMode || !varBool("autoStartServer"))
                return;
            int32_t level = 0;
            if (gGame && !gGame->roster().players().empty()) {
                int32_t lowest = 0, average = 0, highest = 0;
                gGame->roster().getPlayerLevelStats(gGame->roster().players().front(), &lowest, &average, &highest);
                level = varBool("autoStartServerUseMin")   ? lowest
                        : varBool("autoStartServerUseMax") ? highest
                                                           : average;
            }
            setVar("MonsterStartingLevel", std::to_string(level + stringToInt(var("autoStartServerLevelChange"))));
            setVar("paused", "0");
            setVar("pausedAuto", "0");
            for (const char* line : {"hideMenu SetupWorld", "hideMenu LoseGame", "startNewWorld"})
                gCommandSystem->executeLine(line, true);
        },
        "", "tryAutoStart", "", "Tries to auto start the world");
}
