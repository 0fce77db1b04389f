#pragma once
// The client host: the one object on the client side that talks to a server
// through the game protocol. It owns the client socket, walks the connection
// from the first Join to the first ServerData, resends what went unanswered,
// keeps the link alive, notices a silent server, carries the client's text
// commands, and runs the client's part of each frame.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/MasterServerClient.h"
#include "engine/console/HostContracts.h"
#include "engine/console/UserVarSystem.h"
#include "engine/net/FragmentAssembler.h"
#include "engine/net/NetworkSystem.h"
#include "engine/resources/Resource.h"
#include "graphics/ViewMath.h"
#include "netplay/BaselineStore.h"
#include "netplay/NetProtocol.h"
#include "netplay/TextCommandChannel.h"

class EntityClient;
class PlayerClient;
class PlayerCovenantClient;
class SkillTree;
struct ScreenRect;

enum class ClientState : int32_t {
    Idle = 0,
    Joining = 1,
    Joined = 2,
    ReadyToConnectSent = 3,
    Connecting = 4,
    ReadyToPlaySent = 5,
    InGame = 6,
};

// One server the browser found: for a LAN answer both addresses are its
// sender's; an internet row may name a second address to try.
struct ServerListEntry {
    SocketAddress alternate;
    SocketAddress primary;
    std::string text;
    int32_t serverId = -1;
};

// It answers the rest of the program as its game client while it lives.
class ClientSystem : public GameClientContract {
public:
    static constexpr float kStateSeconds = 5.0f;
    static constexpr float kRetrySeconds = 4.0f;
    static constexpr float kAliveSeconds = 10.0f;
    static constexpr float kSilenceSeconds = 60.0f;
    static constexpr float kSilenceAfterJoinSeconds = 90.0f;
    // The most shared handles a server may name.
    static constexpr int32_t kMaxSharedHandles = 65536;
    // Ports tried from PortClient on before the socket counts as failed.
    static constexpr int32_t kClientPortTries = 32;
    // The largest resource memory threshold m_maxThreshold may set, in MiB.
    static constexpr int32_t kMaxThresholdMiB = 2000;

    ClientSystem();
    ~ClientSystem();
    ClientSystem(const ClientSystem&) = delete;
    ClientSystem& operator=(const ClientSystem&) = delete;

    // The user variables and the client host's commands.
    void registerCommands();

    // ---- Connection ----
    void setupSocket(bool multiplayer);
    void startGame(bool multiplayer, bool networkJoin);
    void sendJoin(const SocketAddress& address, bool networkJoin);
    void sendReadyToConnect();
    void sendConnect(const SocketAddress& address, bool isResend);
    void sendToServer(BitStream& message, const SocketAddress& address);
    void sendSimpleMessage(int32_t type);
    void receiveAll();
    void handleServerMessage(const SocketAddress& sender, BitStream& message);
    bool isMessageAcceptable(int32_t type, const SocketAddress& sender) const;
    void updateConnection(float seconds);
    void retryJoin(int32_t retryCount);
    // Join to the host at the ports base+1 to base+9, then at the base port.
    void sendJoinToPortRange(const SocketAddress& address, bool networkJoin);
    void leaveGame(bool sendMessage);
    void disconnectFromServer(bool sendMessage, bool showMessage);
    void cmdCancelWaitingForServer();
    bool isConnected() const;
    bool isNetworkGame() const;
    void showNetworkMessage(const std::string& text);
    // The local host at the server port: 127.0.0.1, never this machine's
    // interface address, which may resolve to another loop-back address.
    SocketAddress localServerAddress() const;

    // ---- The server browser (ServerBrowser.cpp) ----
    // Answers count only this long after our FindServer, and the list never
    // grows past kMaxServerEntries, whatever a network sends.
    static constexpr float kFindAnswerSeconds = 10.0f;
    static constexpr int32_t kMaxServerEntries = 64;
    // Servers on this machine listen at the ports of n_lanServerPorts.
    static constexpr int32_t kMaxLanPorts = 8;
    void registerBrowserCommands();
    // FindServer to 127.0.0.1 at every LAN port, and while n_lanBroadcast
    // is set also to the broadcast address; the list starts empty.
    void sendFindServer();
    void handleFindServerResponse(const SocketAddress& sender, BitStream& message);
    // Appends the entry unless one with the same text and primary address
    // is there; the name is cut and cleaned as a hero's name.
    void formatServerEntry(const SocketAddress& alternate, const SocketAddress& primary, const std::string& name,
                           int32_t players, int32_t maxPlayers, bool passwordRequired, int32_t serverIdentifier,
                           int32_t level);
    static std::string serverEntryText(const std::string& name, int32_t players, int32_t maxPlayers,
                                       bool passwordRequired, int32_t level, int32_t localLevel);
    void clearServerList() { serverList.clear(); }
    void getAvailableServers(std::vector<ListEntry>& list) const;
    // The hero's level, else ParsedCharacterLevel.
    int32_t localCharacterLevel() const;
    void setServerAddressFromList();
    void setServerAddressFromIPAddress();
    void joinServer();
    void joinServerByIP();
    bool verifyIpAddress() const;
    // The first entry whose alternate or primary address is this one.
    int32_t findServerIdentifier(const SocketAddress& address) const;
    SocketAddress findAlternateAddress(const SocketAddress& address) const;
    SocketAddress findPrimaryAddress(const SocketAddress& address) const;
    // The valid ports of a n_lanServerPorts text, at most kMaxLanPorts.
    static std::vector<int32_t> parseLanPorts(const std::string& text);
    std::vector<ServerListEntry> serverList;
    // The master-server client of the program.
    std::unique_ptr<MasterServerClient> master;
    // Seconds since our last FindServer.
    float findServerAge = 1.0e9f;

    // ---- In game ----
    // Where command lines without a client handler go: to the server.
    void sendCommand(const std::string& line);
    void sendClientUpdate(float seconds);
    void resetSendTimer();
    void clearGameState();
    // Makes the covenant mirror (with its stash and history) and the local
    // hero, read from its character file when the rules keep characters or
    // existing is set. False, with nothing made, when the file is there but
    // newer or unreadable: the game must not start over it.
    bool loadGame(bool existing);
    // The covenant's stash and history, the character file, the hero's
    // stash and its play log, in that order.
    void saveGame(bool withTextExport);
    // Leaving a network game: up to this long for a ServerData that
    // acknowledges the last text command. False (with a log line) when none
    // came; true at once when nothing waits or the server is this program's.
    static constexpr float kLeaveAckSeconds = 2.0f;
    bool awaitCommandAcknowledgement(float seconds);
    // The player covenant mirror, made new and handed to the game client when
    // the rules use covenants (none otherwise, and any old one goes).
    PlayerCovenantClient* makeCovenantMirror();
    // None without covenants or outside a game.
    PlayerCovenantClient* covenantMirror() const;
    // Never in a game of more than one network player; else paused by hand,
    // automatically, at a lost game's end, or with the window inactive.
    bool isPaused() const;
    void autoPause();
    void autoUnpause();
    bool gameRunning() override { return inGame; }
    bool gamePaused() override { return isPaused(); }
    void forwardCommand(const std::string& line) override { sendCommand(line); }
    // Names a slot of the server's handles and takes the file's local
    // handle; only relative names inside the asset folders, indices below
    // kMaxSharedHandles.
    void setSharedHandle(int32_t index, const std::string& name);
    std::string getSharedHandleName(int32_t index) const;
    // The local resource handle of a server handle; -1 outside the table.
    int32_t getLocalHandle(int32_t index) const;
    // Plays each sound at its place, its source entity as the channel's
    // owner.
    void playSoundEvents(const std::vector<SoundEventRecord>& events);

    // ---- The player list ----
    int32_t getPlayerEntityIndex(int32_t i) const;
    std::string getPlayerListName(int32_t i) const;
    int32_t getPlayerLevel(int32_t i) const;
    int32_t getPlayerBarValue(int32_t i) const;
    int32_t getPlayerBarMax(int32_t i) const;
    std::string getPlayerLocationName(int32_t i) const;
    // The slot of a network game's player entity; -1 otherwise.
    int32_t findPlayerSlot(int32_t entity) const;
    bool isPlayerInGame(int32_t entity) const { return findPlayerSlot(entity) >= 0; }
    std::string getPlayerNameByEntity(int32_t entity) const;
    int32_t countPlayers() const;
    // One line per player: "  name (location)\n", the location only for a
    // slot placed on a level.
    void appendPlayerList(std::string& text) const;
    // "\n\n", the heading when anyone plays, then the list.
    void appendServerPlayers(std::string& text) const;
    // A listed player's name and/or "$$LevelAbrev$$ level class".
    void appendPlayerInfo(int32_t entity, bool withName, bool withLevel, std::string& text) const;

    // ---- The hero among the mirrors ----
    // The table's mirror of the local hero; none before its first record.
    EntityClient* getPlayerEntity() const;
    // The table's mirror of entity n; none outside the table. The hero
    // itself stands apart from its mirror until it is one.
    EntityClient* getEntityByIndex(int32_t n) const;
    // The hero's place while a game runs and the area editor is off, else
    // level -1.
    WorldPosition getPlayerPosition() const;
    // What the sound, the interface and the graphics ask of the client.
    int32_t localPlayerNumber() override;
    bool localPlayer(int32_t& entity, WorldPosition& position) override;
    bool entityPosition(int32_t entity, WorldPosition& position) override;

    // ---- Screen and world: the 640 x 480 interface space around the hero ----
    // The view as the graphics system would set it now (headless: from the
    // user variables); flat forces the isometric form.
    ViewParameters currentView(float zoom, bool flat) const;
    // The zoom of the user variable; raw leaves it unclamped.
    float currentZoom(bool raw) const;
    // A world position on the screen; in the perspective view through the
    // camera, (-10000, -10000) behind the eye.
    Vec2 worldToScreen(const WorldPosition& position, bool applyZoom, bool rawZoom) const;
    // A point at a height above a world position; false (and no point) when
    // it lies behind the eye of the perspective view.
    bool projectToScreen(const WorldPosition& position, float height, bool applyZoom, Vec2& out) const;
    // The ground offset from the hero under a screen point; (0, 0) when the
    // perspective view cannot find one.
    Vec2 screenToWorldOffset(float x, float y, bool forceIsometric) const;
    WorldPosition screenToWorld(float x, float y, bool keepFlag) const;
    WorldPosition screenToWorldForEditor(float x, float y, const WorldPosition& cameraPosition) const;

    // ---- Input and the hero's questions ----
    // A code of 256 or more is a virtual key, resolved through the bindings.
    bool isKeyDown(int32_t code) const;
    EntityClient* getTargetEntity(bool orRemembered) const;
    EntityClient* getPartyMember(int32_t n) const;
    // The entity under a screen point by pick weight, nearness of its
    // rectangle's centre and slot order; none outside a game.
    EntityClient* pickEntity(int32_t x, int32_t y, const EntityClient* exclude, bool allowCorpses) const;
    // The entity's rectangle on the screen over its current animation's
    // bounds at the frame shown (else its width and height), at least
    // MinSelectionSize on each side; empty without a model or with a corner
    // behind the eye.
    ScreenRect getEntityScreenRect(const EntityClient& entity) const;
    // The hero's hovered entity of this frame (-1 none).
    void updateHoveredEntity();
    // The class the interface was last told of.
    int32_t lastSeenClass = -1;
    // The world of the last ReadyToConnectResponse: the new-character
    // record names it.
    int32_t joinAdventureNumber = -1;
    uint32_t joinWorldNumber = 0;
    // Opens an http:// or https:// address with the desktop's opener, no
    // shell between; false for any other address.
    static bool openWebAddress(const std::string& address);

    // ---- The fake hero of the creation screens ----
    void buildFakePlayer();
    void setFakePlayerClass(const std::string& className);
    void deleteFakePlayer();
    // The user's creation values copied onto the fake hero.
    void updateFakePlayer();
    // The tree of the hero's class at the selected row of "PickSkillTree";
    // none without a hero, the menu or a selection.
    SkillTree* getChosenSkillTree() const;
    // The chosen tree's name into the variable `HybridTreeChoice` names.
    void setPlayerChosenHybridTree();
    // The class and row of the tree that variable names; Warrior's first row
    // when no class has it.
    void setDefaultPlayerChosenHybridTree();

    // ---- Debug overlays ----
    // One timed text of the frame, at a place of the interface space.
    struct OverlayText {
        std::string text;
        float x = 0.0f, y = 0.0f;
        float seconds = 0.0f;
        int32_t kind = 0;
        bool centred = false;
    };
    // Takes a timed text; the graphics system's text events install it.
    using TextEventPoster = void (*)(const OverlayText& text);
    static TextEventPoster textEventPoster;
    // This frame's overlays: the hero's place, the pause, the mouse.
    std::vector<OverlayText> debugOverlays() const;
    // Hands them to the poster, when one is installed.
    void postDebugOverlays() const;
    // Hands the hero's queued texts (the area names) to the poster and
    // empties the queue; they wait while no poster is installed.
    void postHeroTextEvents();

    // ---- The frame ----
    // The drawing step: every mirror of the table queues its surfaces.
    void renderEntities();
    // The visual step: every mirror's texts, bars and name plate; none while
    // a full-screen menu is shown.
    void updateEntityVisuals();
    // What the frame follows: the hero's place once connected with a game
    // running and its level known; its model for the in-the-way test.
    bool localView(WorldPosition& position) const;
    bool localHeroModel(ResourceHandle& model, WorldPosition& position, float& time, float& scale) const;
    // Input, then every waiting packet.
    void beginFrame();
    // Runs once a frame, before the hero's own step, while a mouse button
    // stays down for a repeat: the hero sets it on the press and takes it
    // away on the release.
    std::function<void()> heldButtonCallback;
    // Connection timers and the ClientData step.
    void update(float seconds);
    // Sound, the frame's picture, and the settings the server must hear of.
    void drawOverlay(float seconds);
    // Disconnect when in a network game, a moment for it to leave, the
    // socket closed.
    void shutdown();

    NetworkSocket socket;
    bool socketSetUp = false;
    bool multiplayer = false;
    SocketAddress serverAddress;
    ClientState state = ClientState::Idle;
    float stateTimer = 0.0f;
    bool resendsSuppressed = true;
    int32_t retryCount = 0;
    float aliveTimer = kAliveSeconds;
    float silenceTimer = kSilenceSeconds;
    uint32_t clientId = 0;
    bool showMessages = false;
    bool gameStarted = false;
    bool inGame = false;
    // The local player was loaded from a character file.
    bool characterLoaded = false;
    FragmentAssembler assembler;
    int32_t lastServerReceived = -1;
    int32_t lastServerApplied = -1;
    int32_t serverAck = -1;
    // The "Multiplayer" help topic is due at the first state of a network game.
    bool offerMultiplayerHelp = false;
    int32_t ownSequence = 0;
    TextCommandChannel channel;
    float sendTimer = 0.0f;
    int32_t currentLevel = 0;
    // The entity the player picked (-1 none).
    int32_t selectedEntity = -1;
    std::unique_ptr<PlayerClient> hero;
    PlayerList playerList;
    // The raid flags of the own covenant's last block: another covenant
    // raids it, and it raids one. Kept until the covenant mirror keeps them.
    bool covenantRaided = false, covenantRaiding = false;
    std::vector<std::string> sharedHandleNames;
    std::vector<ResourceHandle> sharedHandles;
    BaselineStore baselines;

private:
    void enterState(ClientState next);
    // A reader failed: the client leaves the server and says why.
    void dropBadMessage(int32_t type, const char* reason);
    void logSent(const std::string& text, const SocketAddress& address);
    // A refused join or a lost server: back to the menus, idle.
    void endConnection(bool showDisconnect);
    void handleJoinResponse(const SocketAddress& sender, BitStream& message);
    void handleReadyToConnectResponse(const SocketAddress& sender, BitStream& message);
    void handleConnectResponse(const SocketAddress& sender, BitStream& message);
    void handleServerData(const SocketAddress& sender, BitStream& message);
    void handleNewWorld(BitStream& message);
    void runServerCommands(const std::vector<TextCommand>& commands);
    const ServerListEntry* findServerEntry(const SocketAddress& address) const;
    // The server address from ServerIPAddress at the server port; false
    // when the text is no address.
    bool serverAddressFromText();

    UserVarRef sendFrameRate_;
    UserVarRef recvDataRate_;
    UserVarRef lowBandwidth_;
    UserVarRef maxThreshold_;
    UserVarRef networkMessage_;
    UserVarRef showEntnums_;
    UserVarRef showPlayerPosition_;
    UserVarRef showMousePosition_;
    UserVarRef pausedAuto_;
    UserVarRef paused_;
    UserVarRef pauseWhenInactive_;
    // The view's variables as the headless client reads them.
    mutable UserVarRef zoomVar_;
    mutable UserVarRef perspectiveVar_;
    mutable UserVarRef overheadVar_;
};

extern ClientSystem* gClientSystem;
