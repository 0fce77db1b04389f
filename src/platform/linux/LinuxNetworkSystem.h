#pragma once
// The Linux part of the network system: BSD sockets need no start-up.
#include "engine/net/NetworkSystem.h"

class LinuxNetworkSystem : public NetworkSystem {
public:
    // Nothing to start: the socket layer is always there.
    bool startup() override { return true; }
    void cleanup() override {}
    // Shuts the socket down for sending, then closes it.
    void closeSocket(NetworkSocket& socket) override;
};
