#include "driver/Driver.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "engine/core/shell/Application.h"

std::string makeTempFolder(const std::string& prefix) {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    if (!mkdtemp(buffer.data())) return std::string();
    return buffer.data();
}

std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

DriverResult runDriver(const DriverOptions& options) {
    DriverResult result;
    result.dataHome = options.dataHome.empty() ? makeTempFolder("thornvale-data-") : options.dataHome;
    result.writableUserFolder = result.dataHome + "/Thornvale/User";
    setenv("XDG_DATA_HOME", result.dataHome.c_str(), 1);
    setenv("THORNVALE_HEADLESS", "1", 1);
    if (!options.baseFolder.empty() && chdir(options.baseFolder.c_str()) != 0) {
        std::fprintf(stderr, "Cannot enter base folder %s\n", options.baseFolder.c_str());
        result.exitCode = 2;
        return result;
    }
    appInit();
    while (gApp.running && result.framesRun < options.frames) {
        appFrame();
        ++result.framesRun;
    }
    gApp.running = false;
    appShutdown(true);
    return result;
}
