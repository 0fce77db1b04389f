#pragma once
// What the server host asks of the master-server client, which lives on the
// client side: the client's row installs it and clears it at shutdown.
#include "engine/net/BitStream.h"
#include "engine/net/SocketAddress.h"

class MasterListing {
public:
    virtual ~MasterListing() = default;
    // The hosted server's status again, when it is listed.
    virtual void sendServerStatus() = 0;
    // The listing ends: ServerDown, when it is listed.
    virtual void endServerListing() = 0;
    // A Join was refused as ServerFull.
    virtual void noteServerFull() = 0;
    // Type 17 on the game socket: the address to invite, when the payload
    // comes from the master server and opens.
    virtual bool takeAssistedJoin(const SocketAddress& sender, BitStream& message, SocketAddress& invite) = 0;
    // Type 19 on a game socket.
    virtual void takeNotLoggedIn(const SocketAddress& sender, BitStream& message) = 0;
};

extern MasterListing* gMasterListing;
