/*
 * Runs the real start-up for a few frames on a throwaway base folder and tests the networking from
 * inside the running program. The folder's files must exist before runDriver, which reads them.
 * The frame callback does the live work, since the global systems are gone once runDriver returns;
 * it leaves its findings in local variables for the expectations at the end.
 */
#include <gtest/gtest.h>

#include "driver/Driver.h"
#include "engine/core/RandomSystem.h"
#include "engine/files/ZipMaker.h"
#include "engine/net/FieldRecord.h"
#include "engine/net/NetworkSystem.h"
#include "platform/linux/LinuxNetworkSystem.h"

// The real start-up makes the random streams, the record pool and the Linux
// network system; the network's variables answer the console; in-process
// messages pass between two sockets; shutdown deletes all three.
TEST(NetworkStartup, SystemsLiveFromStartToShutdown) {
    TempFolder baseFolder("thornvale-net-base-");
    const std::string& base = baseFolder.path;
    ASSERT_TRUE(writeWholeFile(base + "/User/default.cfg", "PortServer \"26600\"\n"));
    ASSERT_TRUE(
        writeWholeFile(base + "/Assets/Database/database.dbl", "rules.gdb 0\n"));  // the start-up loads the database
    // The game data need the rules' data version.
    ASSERT_TRUE(writeWholeFile(base + "/Assets/Database/rules.gdb", "GameSystem {\n    Version \"1.029\"\n}\n"));

    DriverOptions options;
    options.baseFolder = base;
    options.frames = 3;
    options.script = {"setUserVar n_simulateDuplicateMessages 1"};
    bool checked = false;
    size_t delivered = 0;
    int32_t serverPort = 0;
    options.afterFrame = [&](int frame) {
        // Working in one frame only keeps the count down to a single packet's deliveries.
        if (frame != 1) return;
        // dynamic_cast gives null for a null pointer as well as for another type, so the return
        // below also guards the dereference.
        checked = gRandomSystem && gFieldRecordPool && dynamic_cast<LinuxNetworkSystem*>(gNetworkSystem);
        if (!checked) return;
        NetworkSystem& net = *gNetworkSystem;
        serverPort = net.portOf(NetVarPortServer);
        net.init();
        NetworkSocket server, client;
        NetworkSocket::setAddress(server.address, serverPort, false, true);
        NetworkSocket::setAddress(client.address, net.portOf(NetVarPortClient), false, true);
        server.open(true);
        client.open(true);
        BitStream m;
        m.setBitPacked(true);
        m.writeUInt(8, 12);
        m.writeUInt(32, 77);
        net.sendPacket(m, client, server.address);
        // Drains the queue instead of reading once: one send with duplication on should arrive
        // twice, making delivered 2.
        while (server.hasData()) {
            SocketAddress from;
            BitStream got;
            net.receivePacket(from, got, server);
            if (got.bytes() == m.bytes() && from.isLoopbackMarker()) ++delivered;
        }
    };
    DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    // If this fails, serverPort and delivered are still 0, so the next two expectations fail with
    // it.
    EXPECT_TRUE(checked);
    EXPECT_EQ(serverPort, 26600) << "read from the configuration file";
    EXPECT_EQ(delivered, 2u) << "n_simulateDuplicateMessages set from the console";
    EXPECT_EQ(gNetworkSystem, nullptr);
    EXPECT_EQ(gFieldRecordPool, nullptr);
    EXPECT_EQ(gRandomSystem, nullptr);
}
