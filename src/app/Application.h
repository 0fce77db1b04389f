#pragma once
#include <cstdint>

#include "engine/core/TickAccumulator.h"

// The shell's own state: the running flag and the frame's timer readings. The
// grid settings of the game rules live with the maths (gGridSizeX, gGridSizeY,
// gGridOffset in engine/core/MathUtils.h).
struct ApplicationState {
    bool running = false;
    uint32_t previousReading = 0;
    uint32_t currentReading = 0;
    uint32_t frameMilliseconds = 0;
    // The server host's tick clock until the network layer owns it.
    TickAccumulator serverTicks;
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

// How long the frame's pacing step sleeps: the frame-rate limit's answer when
// it applies, else the 100 ms idle sleep.
uint32_t framePacingSleepMs(bool limitApplies, uint32_t limitMs);

// Runs appInit, frames while running, then appShutdown(true); the exit code.
int runApplication();
