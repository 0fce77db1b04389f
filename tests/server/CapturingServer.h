#pragma once
// A server host for tests: hands each registered player a connection and
// keeps what the Game broadcasts.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "server/ServerSystem.h"

class CapturingServer : public ServerSystem {
public:
    struct Sound {
        std::string name;
        int32_t source;
        float range;
        bool ownerOnly;
    };

    ServerConnection* findConnection(const Player* player) override {
        for (size_t i = 0; i < players.size() && i < connections.size(); ++i)
            if (players[i] == player) return &connections[i];
        return nullptr;
    }
    void broadcastText(const std::string& text) override { broadcast.push_back(text); }
    void broadcastSound(const std::string& name, int32_t source, const WorldPosition&, float range, float,
                        bool ownerOnly) override {
        sounds.push_back({name, source, range, ownerOnly});
    }
    void queueEntityRemoval(int32_t number) override { removals.push_back(number); }
    // Client indexes are the order of connecting; a dropped connection is
    // recorded and keeps its place.
    ServerConnection* findConnectionByClient(int32_t client) override {
        return client >= 0 && size_t(client) < connections.size() ? &connections[size_t(client)] : nullptr;
    }
    int32_t clientIndexOf(const ServerConnection* connection) const override {
        for (size_t i = 0; i < connections.size(); ++i)
            if (&connections[i] == connection) return int32_t(i);
        return -1;
    }
    void disconnect(ServerConnection* connection) override { disconnected.push_back(clientIndexOf(connection)); }
    bool servesRemoteClients() const override { return remoteClients; }
    int32_t getLocalPlayerIndex() const override { return localPlayer; }
    // Files numbered by first use, as a host's handles would be.
    int32_t getSharedHandle(const std::string& fileName) override {
        if (fileName.empty()) return -1;
        for (size_t i = 0; i < sharedNames.size(); ++i)
            if (sharedNames[i] == fileName) return int32_t(i);
        sharedNames.push_back(fileName);
        return int32_t(sharedNames.size() - 1);
    }

    ServerConnection& connect(const Player* player) {
        players.push_back(player);
        connections.emplace_back();
        return connections.back();
    }

    std::vector<const Player*> players;
    std::deque<ServerConnection> connections;  // references stay valid
    std::vector<std::string> broadcast;
    std::vector<Sound> sounds;
    std::vector<int32_t> removals;
    std::vector<int32_t> disconnected;
    std::vector<std::string> sharedNames;
    // A networked game when set.
    bool remoteClients = false;
    // The entity number of the host's own player, -1 for none.
    int32_t localPlayer = -1;
};
