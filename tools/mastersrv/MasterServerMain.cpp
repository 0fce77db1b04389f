// mastersrv: our master server as a program.
//   mastersrv --genkey DIR                      a new key pair in DIR
//   mastersrv --write-key-header PUBLIC HEADER  the program's built-in key
//   mastersrv --port N --key PRIVATE [--zones FILE] [--rows FILE]
//             [--mute] [--refuse N] [--forget]  serves until SIGTERM
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "MasterServer.h"
#include "netplay/NetProtocol.h"
#include "platform/linux/LinuxNetworkSystem.h"

namespace {
// The handler only sets this flag, and the serving loop reads it once a pass. A volatile
// sig_atomic_t is a type that a signal handler may write.
volatile std::sig_atomic_t gStop = 0;
void onSignal(int) { gStop = 1; }

// False only when the file cannot be opened; an empty file gives true and an empty string.
bool readFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    out = text.str();
    return true;
}

bool writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return bool(out);
}

// The key text of a key file: its first line that is no comment.
std::string keyText(const std::string& file) {
    std::istringstream in(file);
    std::string line;
    // Of the private key file that --genkey writes, the first line starts with # and is skipped,
    // so the second is returned.
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#') return line;
    return std::string();
}

// Returns 2 so that main can hand it straight on as the exit code; work that fails gives 1
// instead.
int usage() {
    std::fprintf(stderr,
                 "usage: mastersrv --genkey DIR | --write-key-header PUBLIC HEADER |\n"
                 "       mastersrv --port N --key PRIVATE [--zones FILE] [--rows FILE] [--mute] [--refuse N] "
                 "[--forget]\n");
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // The count must match exactly: --genkey without its folder, or with more after it, falls
    // through to the option loop, which does not know it and prints the usage.
    if (args.size() == 2 && args[0] == "--genkey") {
        const MasterKeyPair pair = makeMasterKeyPair();
        const bool ok = writeFile(args[1] + "/master.key",
                                  "# A test key: it guards nothing real and must never list real servers.\n" +
                                      pair.privateText + "\n") &&
                        writeFile(args[1] + "/master.pub", pair.publicText + "\n");
        return ok ? 0 : 1;
    }
    if (args.size() == 3 && args[0] == "--write-key-header") {
        std::string file;
        // A file that cannot be read goes on as an empty key, so one check and one message serve
        // both cases.
        const std::string key = readFile(args[1], file) ? keyText(file) : std::string();
        if (!isMasterPublicKey(key)) {
            std::fprintf(stderr, "mastersrv: %s holds no public key\n", args[1].c_str());
            return 1;
        }
        // The key goes between the quotes as it is, without escaping, so the check above has to
        // come first.
        const std::string header =
            "#pragma once\n"
            "// The master server's public key (written by mastersrv --write-key-header).\n"
            "inline constexpr const char* kMasterServerPublicKey =\n    \"" +
            key + "\";\n";
        return writeFile(args[2], header) ? 0 : 1;
    }
    MasterServerOptions options;
    options.protocol = protocolNumber(false);
    int32_t port = 26507;
    for (size_t i = 0; i < args.size(); ++i) {
        // An option that needs a value but stands last matches no branch and ends in the usage.
        // The value is taken whatever it looks like: "--port --mute" reads "--mute" as port 0,
        // which the range check after the loop refuses.
        const bool more = i + 1 < args.size();
        std::string file;
        if (args[i] == "--port" && more) {
            port = std::atoi(args[++i].c_str());
        } else if (args[i] == "--key" && more) {
            if (!readFile(args[++i], file)) return usage();
            options.privateKey = keyText(file);
        } else if (args[i] == "--zones" && more) {
            if (!readFile(args[++i], file) || !readMasterZones(file, options.zones)) return usage();
        } else if (args[i] == "--rows" && more) {
            if (!readFile(args[++i], file) || !readMasterRows(file, options.fixtureRows)) return usage();
        } else if (args[i] == "--refuse" && more) {
            options.refuse = std::atoi(args[++i].c_str());
        } else if (args[i] == "--mute") {
            options.mute = true;
        } else if (args[i] == "--forget") {
            options.forget = true;
        } else {
            return usage();
        }
    }
    if (options.privateKey.empty() || port < 1000 || port > 65535) return usage();
    LinuxNetworkSystem network;
    gNetworkSystem = &network;
    network.localOnly = false;
    // Locals are destroyed in reverse order, so the network declared above outlives the server.
    MasterServer server(options);
    if (!server.open(port)) {
        std::fprintf(stderr, "mastersrv: cannot bind port %d\n", port);
        return 1;
    }
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    std::printf("mastersrv: serving on port %d\n", port);
    // Output to a pipe or file is buffered in blocks; without the flush, whoever waits for this
    // line would not see it yet.
    std::fflush(stdout);
    size_t shown = 0;
    while (!gStop) {
        // The step matches the sleep below, so 300 silent seconds are about 30000 passes; time
        // spent working is not counted.
        server.poll(0.01f);
        for (; shown < server.log.size(); ++shown) std::printf("%s\n", server.log[shown].c_str());
        // Runs after the printing, so no line is lost. The count must go back to 0 too: left at
        // 900, it would hide the next 900 lines.
        if (server.log.size() >= 900) {
            server.log.clear();
            shown = 0;
        }
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    gNetworkSystem = nullptr;
    return 0;
}
