#pragma once
// Our own small master server: logins over the secure channel, a zone list,
// the servers that report their status (dropped on ServerDown or when silent
// for 300 s), lists and name searches over them and some fixed rows, zone
// selection, and assisted joins to a listed server's game socket. The
// program (mastersrv) runs it on its own; tests poll it between frames.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/net/NetworkSystem.h"
#include "netplay/MasterChannel.h"
#include "netplay/MasterProtocol.h"

struct MasterServerOptions {
    std::string privateKey;
    MasterZoneList zones;
    std::vector<MasterServerRow> fixtureRows;
    int32_t protocol = 0;
    // The failure cases: answer nothing; refuse every login with this
    // result; answer the next request with NotLoggedIn.
    bool mute = false;
    int32_t refuse = 0;
    bool forget = false;
};

class MasterServer {
public:
    static constexpr float kListingSeconds = 300.0f;
    static constexpr size_t kMaxLogins = 4096;

    explicit MasterServer(MasterServerOptions options);
    ~MasterServer();
    MasterServer(const MasterServer&) = delete;
    MasterServer& operator=(const MasterServer&) = delete;

    // Binds the port on every address; false when it cannot.
    bool open(int32_t port);
    // Every waiting packet, then the listings' ages.
    void poll(float seconds);
    void handle(const SocketAddress& sender, BitStream& message);

    struct Login {
        int32_t id = -1;
        SocketAddress address;
        MasterChannel channel{true};
        int32_t zone = 0;
        bool listed = false;
        MasterServerStatus status;
        SocketAddress statusFrom;
        float silentFor = 0.0f;
    };
    Login* findLogin(int32_t id);
    std::vector<MasterServerRow> rows(const std::string& search) const;

    MasterServerOptions options;
    NetworkSocket socket;
    std::vector<std::unique_ptr<Login>> logins;
    int32_t nextId = 1;
    // What came and what was dropped, for the tests and the log.
    int32_t received = 0;
    int32_t dropped = 0;
    std::vector<std::string> log;

private:
    void note(const std::string& line);
    void send(BitStream& message, const SocketAddress& to);
    void notLoggedIn(const SocketAddress& to, int32_t id, bool gameSocket);
    void handleLogin(const SocketAddress& sender, BitStream& message);
};

// Reads the key, zone and row files of the program and the tests. Zones:
// "name host" per line. Rows: "first second name players maximum password
// level" per line, addresses as a.b.c.d:port, second "-" for none.
bool readMasterZones(const std::string& text, MasterZoneList& out);
bool readMasterRows(const std::string& text, std::vector<MasterServerRow>& out);
