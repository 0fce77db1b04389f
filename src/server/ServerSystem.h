#pragma once
// The server host as the game sees it: the connections of the players and
// what is queued to them. The network play derives the real host; until one
// is installed in gServerSystem nothing is sent anywhere.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/WorldPosition.h"

class BitStream;
class Entity;
class Player;

// What the command gate keeps per connection: the lines it may still run,
// the lines it dropped in each of the last ten seconds, and when it may
// write its next log line.
struct CommandBudget {
    int32_t saved = 2;      // lines the connection may run now
    int64_t lastTick = -1;  // the tick the saving last grew
    std::array<int32_t, 10> dropsPerSecond{};
    std::array<int64_t, 10> dropSecond{};  // the second each count belongs to
    int64_t nextLogSecond = 0;             // no log line before this second
    int32_t unlogged = 0;                  // refusals since the last log line
};

// One connected client: its name (the player's) and its text commands.
class ServerConnection {
public:
    virtual ~ServerConnection() = default;
    // Appends a text command to the connection's outgoing list.
    virtual void queueText(const std::string& text) { texts_.push_back(text); }

    // ---- Fields' accessors ----
    const std::string& name() const { return name_; }
    void setName(const std::string& name) { name_ = name; }
    // The text commands queued and not yet sent.
    const std::vector<std::string>& texts() const { return texts_; }
    std::vector<std::string>& texts() { return texts_; }
    CommandBudget& commandBudget() { return commandBudget_; }

private:
    CommandBudget commandBudget_;
    std::string name_;
    std::vector<std::string> texts_;
};

class ServerSystem {
public:
    virtual ~ServerSystem() = default;
    // The player's connection; none for the local player of a single-player
    // game and for any entity that is no connected player.
    virtual ServerConnection* findConnection(const Player* player) {
        (void)player;
        return nullptr;
    }
    // The connection of a client index as the command registry passes it;
    // none when no client has that index.
    virtual ServerConnection* findConnectionByClient(int32_t clientIndex) {
        (void)clientIndex;
        return nullptr;
    }
    // The client index of a connection; -1 when it is none of ours.
    virtual int32_t clientIndexOf(const ServerConnection* connection) const {
        (void)connection;
        return -1;
    }
    // Drops a connection the game refuses to serve any longer (a flood). Its
    // player is let go as on a leave.
    virtual void disconnect(ServerConnection* connection) { (void)connection; }
    // Queues a text command to every connection.
    virtual void broadcastText(const std::string& text) { (void)text; }
    // A positioned sound for the source's connection and, unless ownerOnly,
    // every connection whose player is within range.
    virtual void broadcastSound(const std::string& name, int32_t sourceEntity, const WorldPosition& position,
                                float range, float volume, bool ownerOnly) {
        (void)name, (void)sourceEntity, (void)position, (void)range, (void)volume, (void)ownerOnly;
    }
    // Whether clients on other machines are served: lights then hold still,
    // since a flicker would be sent on every change. The server host of the
    // network play answers; a game without one serves nobody.
    virtual bool servesRemoteClients() const { return false; }
    // The entity number of the host's own player; -1 when it has none.
    virtual int32_t getLocalPlayerIndex() const { return -1; }
    // Tells every connection that knows the number that its entity is gone.
    virtual void queueEntityRemoval(int32_t entityNumber) { (void)entityNumber; }
    // Whether the entity must be sent to the player.
    virtual bool isEntityRelevant(const Entity* entity, ServerConnection* connection, const Player* player) {
        (void)entity, (void)connection, (void)player;
        return false;
    }
    // The index by which clients know a shared file (a model or a sound):
    // its resource handle. The network play tells its clients the table;
    // -1 here.
    virtual int32_t getSharedHandle(const std::string& fileName) {
        (void)fileName;
        return -1;
    }
    // The player list as the given player's client sees it: the world's
    // name, then the slots (a record list while the stream records). The
    // base has no connections: an empty list.
    virtual void writePlayerList(BitStream& stream, const Player* receivingPlayer);
};

// Null until a host is installed: nothing is sent.
extern ServerSystem* gServerSystem;
