#pragma once
// The headless test driver: runs the real start-up road on a base folder with
// a fresh writable user folder, runs frames, and shuts down.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/TestSupport.h"  // makeTempFolder, readWholeFile

class GraphicsSystem;
class InputSystem;

struct DriverOptions {
    std::string baseFolder;     // the folder the game runs in (holds Assets/ and User/)
    std::string dataHome;       // XDG_DATA_HOME; a new temporary folder when empty
    bool keepDataHome = false;  // the new temporary folder stays when the result goes
    int frames = 3;             // frames to run before the running flag is cleared (at least one per script line)
    // Console lines, one entered before each frame as if typed into the debug
    // console (blank lines are skipped), each once the loader thread is idle;
    // a line beginning with '@' is a driver action (DriverActions.h).
    std::vector<std::string> script;
    // Called after each frame with its number (from 0), while every system lives.
    std::function<void(int frame)> afterFrame;
    // Opens the real game window (a display is needed: run under xvfb-run).
    // Without it nothing opens: graphics and input are the headless ones of
    // HeadlessSystems.h, and tests inject events into the input.
    bool window = false;
    // Before the run's frames: a key press each frame, through the real
    // input road, until no splash or movie holds the screen (at most
    // kIntroSkipFrames frames, not counted in framesRun). Tests start at the
    // menu; the command line asks for it with --skip-intro.
    bool skipIntro = true;
    // Taken over in place of the headless graphics and input (when not window).
    GraphicsSystem* graphics = nullptr;
    InputSystem* input = nullptr;
};

constexpr int kIntroSkipFrames = 100;

struct DriverResult {
    int exitCode = 0;
    int framesRun = 0;
    // Frames the intro skip ran.
    int introFramesSkipped = 0;
    std::string dataHome;
    std::string writableUserFolder;  // dataHome + "/Thornvale/User"
    // Removes a data home made for this run when the last copy goes.
    std::shared_ptr<void> madeDataHome;
};

// The lines of a script file; false when it cannot be read.
bool readScriptFile(const std::string& path, std::vector<std::string>& lines);

// Runs the program in this process; the working folder and the environment
// are put back afterwards.
DriverResult runDriver(const DriverOptions& options);

// What a test may change of the new-world choices; a negative value keeps the
// user variable's.
struct DriverWorldChoices {
    int32_t covenantStartingLevel = -1;
    int32_t numCovenants = -1;
    std::string adventure;  // empty: the WorldName variable, else "World"
    // Every random stream starts here, so a test meets the same world and
    // the same draws on every run.
    uint32_t randomSeed = 3;
};

class Player;

// A new hero of the class joined as the server host joins one from its
// Connect: a hero at the world's start reads the join record. nullptr, and
// nothing left in the game, when the record is refused.
Player* joinDriverHero(const std::string& className, const std::string& name);

// Starts a new single-player world on the server from the user variables, as
// the new-game command passes them, with every random stream seeded from the
// choices; false when the game did not start.
bool startDriverWorld(const DriverWorldChoices& choices = {});
// Every random stream from seed, seed + 1, ...: the same draws on every run.
void seedDriverStreams(uint32_t seed = 3);
