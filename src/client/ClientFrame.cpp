// The client host's frame and its in-game messages: input and receiving,
// the connection timers and ClientData, the drawing step, and shutting down.
#include <algorithm>

#include "client/ClientSystem.h"
#include "client/GameClient.h"
#include "client/InputRouting.h"
#include "client/PlayerClient.h"
#include "engine/console/CommandSystem.h"
#include "engine/core/Memory.h"
#include "engine/core/PlatformSystem.h"
#include "engine/core/Print.h"
#include "engine/core/StringUtils.h"
#include "engine/net/FieldRecord.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/InputSystem.h"
#include "graphics/effects/EffectSystem.h"
#include "graphics/lighting/LightingSystem.h"
#include "sound/SoundSystem.h"

namespace {
// One row for each setting: its console name and the text it starts with.
struct VarSpec {
    const char* name;
    const char* defaultText;
};
// The client host's settings.
constexpr VarSpec kVars[] = {
    {"n_clientSendFrameRate", "20"},
    {"n_clientRecvDataRate", "6000"},
    {"n_clientLowBandwidth", "0"},
    {"m_maxThreshold", "128"},
    {"NetworkMessage", ""},
    {"showEntnums", "0"},
    {"showPlayerPosition", "0"},
    {"showMousePosition", "0"},
    {"pausedAuto", "0"},
    {"paused", "0"},
    {"pauseWhenInactive", "1"},
};
}  // namespace

void ClientSystem::registerCommands() {
    if (gUserVarSystem) {
        // The order must match kVars row for row, as the loop below pairs them by index. A row
        // added there without an entry here would read past the end of this array.
        UserVarRef* refs[] = {&sendFrameRate_,  &recvDataRate_, &lowBandwidth_,       &maxThreshold_,
                              &networkMessage_, &showEntnums_,  &showPlayerPosition_, &showMousePosition_,
                              &pausedAuto_,     &paused_,       &pauseWhenInactive_};
        for (size_t i = 0; i < std::size(kVars); ++i)
            *refs[i] = gUserVarSystem->getVar(kVars[i].name, kVars[i].defaultText, true);
    }
    registerInputCommands();
    registerBrowserCommands();
    if (master) master->registerCommands();
    if (!gCommandSystem) return;
    gCommandSystem->registerCommand(
        [](const CommandArgs&) {
            if (gClientSystem) gClientSystem->cmdCancelWaitingForServer();
        },
        "", "cancelWaitingForServer", "", "Cancels waiting for the server to respond");
    // The server may issue this one itself: it sends an index and a name, and the client files the
    // name under that index.
    gCommandSystem->registerCommand(
        [](const CommandArgs& a) {
            if (gClientSystem) gClientSystem->setSharedHandle(stringToInt(a[0]), a[1]);
        },
        "is", "hnd", "index name", "Server/client shared handle", true, CommandAllowedFromServer);
}

// The line is queued under the current sequence number and leaves with a later outgoing message.
void ClientSystem::sendCommand(const std::string& line) { channel.queue(line, ownSequence); }

// Sets the wait before the next ClientData. The rate is held between 10 and 100 a second: 20 gives
// 0.05 seconds, while 5 is raised to 10 and gives 0.1.
void ClientSystem::resetSendTimer() {
    UserVar* var = sendFrameRate_.get();
    int32_t rate = var ? var->intValue : 20;
    const int32_t clamped = std::clamp(rate, 10, 100);
    // The corrected rate is written back so the console shows the one in use; an unchanged value
    // is not set again.
    if (clamped != rate && var) var->setInt(clamped);
    const bool local = (gNetworkSystem && gNetworkSystem->localOnly) || serverAddress.isLoopbackMarker();
    // A local server gets an update each frame: with the timer at zero the next countdown has
    // already run out.
    sendTimer = local ? 0.0f : 1.0f / float(clamped);
}

void ClientSystem::sendClientUpdate(float seconds) {
    // Nothing goes out before the game runs, nor in the ReadyToPlaySent state.
    if (!inGame || state == ClientState::ReadyToPlaySent) return;
    sendTimer -= seconds;
    if (sendTimer > 0.0f) return;
    BitStream m;
    m.setStamp(ownSequence);
    m.setAckStamp(serverAck);
    m.setTrackAll(true);
    m.setBitPacked(true);
    m.writeUInt(8, NetMessage::ClientData);
    // Carries the last server message received beside the client's own number, so each side can
    // tell what the other has seen.
    writeSequenceHead(m, SequenceHead{lastServerReceived, ownSequence});
    // The hero's place, facing, cursor kind and target: the server takes
    // the hero's action from the last two (a vendor's goods come with it).
    ClientUpdate update;
    if (hero) {
        update.cursor = hero->takeReportedAction();
        update.target = hero->getTargetIndex();
        update.moved = hero->movedThisFrame;
        update.level = hero->position().level;
        update.x = hero->position().x;
        update.y = hero->position().y;
        update.originLevel = hero->origin().level;
        update.originX = hero->origin().x;
        update.originY = hero->origin().y;
        // Keeps the facing within 0 to 7: 9 becomes 1 and -1 becomes 7.
        update.facing = hero->facing() & 7;
    }
    // The update is recorded against the previously stored one. The old baseline must be looked up
    // before the new record replaces it below, or the record would be compared with itself.
    m.beginRecordWithStamps(baselines.find(NetObjectType::ClientData, -1, gGameClient), false);
    writeClientUpdate(m, update);
    m.stopRecording();
    m.record()->write(false);
    baselines.store(NetObjectType::ClientData, -1, m.takeRecord());
    channel.writeOutgoing(m);
    sendToServer(m, serverAddress);
    // Raised only after sending, since the stamp, the sequence head and the channel's lines all
    // have to carry the same number.
    ++ownSequence;
    resetSendTimer();
}

void ClientSystem::beginFrame() {
    if (gInputSystem && gInputSystem->initialised) gInputSystem->update();
    // Input is read before the messages. Receiving starts as soon as the socket is set up, because
    // the connection has to be made before a game runs.
    if (gameStarted || socketSetUp) receiveAll();
}

// One step of the client: connection, game, hero, effects, hover, then the report to the server.
// The report goes last so that it carries where the hero has walked to in this step.
void ClientSystem::update(float seconds) {
    // A new frame's lights (the last ones stay while the game is paused).
    if (gLightingSystem) gLightingSystem->clear();
    updateConnection(seconds);
    if (master) master->update(seconds);
    if (inGame && gGameClient) {
        // While paused only the client's timers run.
        if (!isPaused())
            gGameClient->update(seconds);
        else
            gGameClient->updateTimers(seconds);
        if (hero && !isPaused()) {
            // A copy: the repeat may let the button go and drop the callback.
            if (heldButtonCallback) {
                // The copy keeps the function alive while it runs, even if it clears the member it
                // came from.
                const std::function<void()> held = heldButtonCallback;
                held();
            }
            // The hero walks ahead of the server's word.
            hero->update(seconds);
        }
    }
    // A negative level means the hero has no place; the last good level is then kept.
    if (inGame && hero && hero->position().level >= 0) currentLevel = hero->position().level;
    // The effects hold still while the player pauses (not for a menu).
    if (gEffectSystem) gEffectSystem->update(seconds);
    // Runs after the movement, so the pick under the cursor uses this frame's positions, and while
    // paused too.
    updateHoveredEntity();
    sendClientUpdate(seconds);
}

void ClientSystem::drawOverlay(float seconds) {
    // The table's mirror of the hero shows where the hero has walked to.
    if (inGame && hero) hero->copyFromTableEntity();
    postDebugOverlays();
    postHeroTextEvents();
    if (gSoundSystem) gSoundSystem->update();
    if (gGraphicsSystem && gGraphicsSystem->initialised) gGraphicsSystem->renderFrame(seconds);
    // The pressed marks are dropped only after the frame is drawn, so everything before this in
    // the frame can still see them.
    if (gInputSystem) gInputSystem->clearPressed();
    // Unreferenced resources go once tracked memory passes this many MiB.
    if (UserVar* limit = maxThreshold_.get(); limit && limit->changed) {
        limit->changed = false;
        // MiB to bytes: the default 128 becomes 134217728. The product is taken in 64 bits because
        // 2048 MiB would already overflow a 32-bit int.
        MemorySystem::setBudget(int64_t(std::min(limit->intValue, kMaxThresholdMiB)) * 1048576);
    }
    // The server hears of the client's own rate settings.
    if (UserVar* rate = recvDataRate_.get(); rate && rate->changed) {
        // The mark is cleared with or without a connection; the command is queued only while
        // connected.
        rate->changed = false;
        if (isConnected()) sendCommand("dataRate " + std::to_string(rate->intValue));
    }
    if (UserVar* low = lowBandwidth_.get(); low && low->changed) {
        low->changed = false;
        if (isConnected()) sendCommand("lowBand " + std::to_string(low->intValue));
    }
}

// Leaves a running multiplayer game first, then drops what the connection held. Saving comes
// before clearGameState, which would otherwise take away what is to be saved, and the disconnect
// message goes out while the socket is still open.
void ClientSystem::shutdown() {
    if (master) master->shutdown();
    if (multiplayer && state != ClientState::Idle) {
        saveGame(false);
        clearGameState();
        sendSimpleMessage(NetMessage::Disconnect);
        logSent("CS - Disconnect", serverAddress);
        socketSetUp = false;
        showMessages = false;
        state = ClientState::Idle;
        multiplayer = false;
    }
    // The pause lies between the disconnect message and the closing of the socket; it is taken
    // without a multiplayer game as well.
    if (gPlatformSystem) gPlatformSystem->sleep(100);
    if (gNetworkSystem) {
        // Packets held for this socket are forgotten before it closes, so none is left waiting on
        // a closed one.
        gNetworkSystem->forgetHeldPackets(socket);
        if (socket.isOpen) gNetworkSystem->closeSocket(socket);
    }
    channel.clear();
    sharedHandleNames.clear();
    sharedHandles.clear();
    baselines.clear();
    hero.reset();
}

// The output is written only on success; a caller's value survives a false answer.
bool ClientSystem::localView(WorldPosition& position) const {
    if (!isConnected()) return false;
    const WorldPosition at = getPlayerPosition();
    if (at.level < 0) return false;
    position = at;
    return true;
}

bool ClientSystem::localHeroModel(ResourceHandle& model, WorldPosition& position, float& time, float& scale) const {
    // The position may already be filled in when a missing model makes the answer false.
    if (!localView(position) || !hero->model().isSet()) return false;
    model = hero->model();
    time = hero->animationTime();
    scale = hero->getScale();
    return true;
}

void ClientSystem::renderEntities() {
    if (!gGameClient || !inGame) return;
    // Slots may be empty, so each is tested; the entities are drawn in slot order.
    for (int32_t n = 0; n < GameClient::kEntitySlots; ++n)
        if (EntityClient* e = gGameClient->getEntity(n)) e->render();
}
