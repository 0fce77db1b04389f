#pragma once
#include <cstdint>
#include <string>

// The shell's own state: the running flag and the frame's timer readings. The
// grid settings of the game rules live with the maths (gGridSizeX, gGridSizeY,
// gGridOffset in engine/core/MathUtils.h).
struct ApplicationState {
    bool running = false;
    uint32_t previousReading = 0;
    uint32_t currentReading = 0;
    uint32_t frameMilliseconds = 0;
    uint64_t framesRun = 0;
};

extern ApplicationState gApp;
// The frame's milliseconds, as other per-frame code reads them.
extern uint32_t& frameMilliseconds;

// Makes the systems of the bootstrap stage of the system table.
void createPlatformSystems();
void appInit();
void appFrame();
void appShutdown(bool saveFirst);
void registerSystemCommands();
// quit and the other commands of the shell itself.
void registerApplicationCommands();
// The commands that start, resume, leave and end games.
void registerGameCommands();
// Saves the local player's files (and with exportText its text export) when
// the game keeps saves.
void saveGame(bool exportText);
// An adventure of that name can be played.
bool isAdventureAvailable(const std::string& name);

// How long the frame's pacing step sleeps: the frame-rate limit's answer when
// it applies, else the 100 ms idle sleep.
uint32_t framePacingSleepMs(bool limitApplies, uint32_t limitMs);

// Runs appInit, frames while running, then appShutdown(true); the exit code.
int runApplication();
