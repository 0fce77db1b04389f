#pragma once
// The master-server client: logs in to the master server of the chosen zone
// over the secure channel, keeps a hosted server listed with its status,
// asks for the internet server list or searches a server by name (filling
// the server browser), switches zones, asks for assisted joins and keeps the
// zone list in "zones.cfg". One per program, owned by the client host.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/net/NetworkSystem.h"
#include "netplay/MasterChannel.h"
#include "netplay/MasterListing.h"
#include "netplay/MasterProtocol.h"

namespace MasterRequest {
enum Value : int32_t { None = -1, Login = 0, Status = 2, List = 4, Zone = 8, Search = 10 };
}

enum class MasterState : int32_t { LoggedOut = 0, LoggingIn = 1, LoggedIn = 2, Failed = 3 };

class MasterServerClient : public MasterListing {
public:
    static constexpr float kResendSeconds = 5.0f;
    static constexpr float kGiveUpSeconds = 30.0f;
    static constexpr float kListCooldownSeconds = 5.0f;
    static constexpr float kSearchCooldownSeconds = 10.0f;
    static constexpr float kStatusSeconds = 120.0f;

    MasterServerClient();
    ~MasterServerClient() override;
    MasterServerClient(const MasterServerClient&) = delete;
    MasterServerClient& operator=(const MasterServerClient&) = delete;

    // The user variables, the commands and the zone list of the
    // configuration; installs this as the server host's listing.
    void registerCommands();
    void loadZones();

    void sendLogin(bool isResend, bool silent);
    void sendLogout();
    void sendListRequest(bool isResend);
    void sendSearch(bool isResend);
    void sendZoneSelect(bool isResend);
    void sendServerStatus() override;
    void sendServerDown();
    void sendAssistedJoin(const SocketAddress& address, int32_t serverIdentifier);
    void startServerListing();
    void refreshServerListing();
    void endServerListing() override;
    void noteServerFull() override;
    bool takeAssistedJoin(const SocketAddress& sender, BitStream& message, SocketAddress& invite) override;
    void takeNotLoggedIn(const SocketAddress& sender, BitStream& message) override;

    // The console command's work.
    void cmdLogin();
    void cmdCancelWaiting();
    bool canRequestList() const;
    bool canSearch() const;
    std::string getZoneName() const;
    // Ignored unless it comes from the master server with our identifier.
    void handleNotLoggedIn(const SocketAddress& sender, BitStream& message);
    void handleMessage(const SocketAddress& sender, BitStream& message);
    void update(float seconds);
    // Logout, a moment for it to leave, the socket closed.
    void shutdown();
    bool isLoggedIn() const { return state == MasterState::LoggedIn && loginId != -1; }

    // The master server of the zone used.
    SocketAddress masterAddress;
    NetworkSocket socket;
    bool socketSetUp = false;
    MasterState state = MasterState::LoggedOut;
    int32_t loginId = -1;
    uint32_t loginToken = 0;
    bool silent = false;
    int32_t pending = MasterRequest::None;
    float resendTimer = 0.0f;
    float giveUpTimer = 0.0f;
    int32_t deferred = MasterRequest::None;
    int32_t lastRequest = MasterRequest::None;
    float listCooldown = 0.0f;
    float searchCooldown = 0.0f;
    bool emptyAnswer = false;
    bool listed = false;
    int32_t refusals = 0;
    float statusTimer = 0.0f;
    int32_t lastLevelSent = -1;
    MasterZoneList zones;
    int32_t zoneUsed = 0;
    std::string lastError;
    MasterChannel channel;
    // The public key of the master server, Base32 text.
    std::string publicKey;

private:
    void setUpSocket();
    void loginFailed(int32_t result);
    void handleLoginReply(const SocketAddress& sender, BitStream& message);
    void handleServerList(BitStream& message);
    void handleZoneSelectReply(BitStream& message);
    void sendRequest(int32_t request);
    void send(BitStream& message);
    // The payload opened from a message of the master server; false when
    // it is not one or does not open.
    bool openPayload(const SocketAddress& sender, BitStream& message, BitStream& plain);
    bool fromMaster(const SocketAddress& sender) const;
    void writeZonesFile();
    void resolveMaster();
    void logMessage(const std::string& text, const SocketAddress& address);
};

extern MasterServerClient* gMasterServerClient;
