// thornvale-driver BASE_FOLDER [--frames N] [--data-home DIR] [--script FILE] [--window] [--skip-intro]
// Runs the game on BASE_FOLDER, entering the script's console lines one per
// frame, and prints where its user files went. Headless unless --window.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver/Driver.h"

int main(int argc, char** argv) {
    DriverOptions options;
    options.keepDataHome = true;  // printed below for a look afterwards
    bool skipIntro = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--frames") && i + 1 < argc) {
            options.frames = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--script") && i + 1 < argc) {
            const char* path = argv[++i];
            if (!readScriptFile(path, options.script)) {
                std::fprintf(stderr, "Cannot read script %s\n", path);
                return 2;
            }
        } else if (!std::strcmp(argv[i], "--data-home") && i + 1 < argc) {
            options.dataHome = argv[++i];
        } else if (!std::strcmp(argv[i], "--window")) {
            options.window = true;
        } else if (!std::strcmp(argv[i], "--skip-intro")) {
            skipIntro = true;
        } else if (argv[i][0] != '-' && options.baseFolder.empty()) {
            options.baseFolder = argv[i];
        } else {
            std::fprintf(
                stderr,
                "usage: %s BASE_FOLDER [--frames N] [--data-home DIR] [--script FILE] [--window] [--skip-intro]\n",
                argv[0]);
            return 2;
        }
    }
    options.skipIntro = skipIntro;
    DriverResult result = runDriver(options);
    std::printf("frames run: %d\nuser folder: %s\n", result.framesRun, result.writableUserFolder.c_str());
    return result.exitCode;
}
