#pragma once
// Frame profiler: while the user variable `profile` is above 0 it measures
// each frame and seventeen named sections of it; with `profile` 2 or more it
// prints a line per frame; at shutdown it prints averages and peaks.
#include <cstdint>
#include <string>

#include "engine/console/UserVarTable.h"

enum ProfileSectionIndex : int32_t {
    ProfileClientStart = 0,  // "ClSt"
    ProfileClientRun = 1,    // "ClRn", ended by the client's update
    ProfileClientEnd = 2,    // "ClEnd", ended by the client's overlay drawing
    ProfileServerStart = 3,  // "SrvSt", the server host's receive step
    ProfileServerRun = 4,    // "SrvRn", ended by the server's tick run
    ProfileServerEnd = 5,    // "SrvEnd", marked by the shell while the server host runs
    ProfileRender = 6,       // "Rend", the graphics frame
    ProfileGame = 7,         // "Gm", ended after each game tick
    ProfileUser1 = 8,        // "User1" to "User5": free for experiments
    // The game tick's and the server host's largest steps, each begun and
    // ended many times a frame.
    ProfileActorThink = 13,    // "Think", each actor's tick
    ProfileProjectiles = 14,   // "Proj", each projectile's tick
    ProfileStateMessage = 15,  // "SrvMsg", building a connection's state message
    ProfileNetworkSend = 16,   // "SrvSend", each message the server host sends
    ProfileSectionCount = 17
};

struct ProfileSection {
    std::string name;
    uint32_t start = 0;
    uint32_t end = 0;
    uint32_t frameTime = 0;    // milliseconds in the frame named by frameNumber
    uint32_t totalTime = 0;    // milliseconds over all profiled frames
    uint32_t highest = 0;      // the largest frameTime seen
    int32_t frameNumber = -1;  // frameCount at the last end; -1 until it first ends
    bool running = false;
};

class ProfileSystem {
public:
    ProfileSystem();

    // Registers `profile` (default "0").
    void registerCommands();
    void beginFrame();
    void endFrame();
    void beginSection(int32_t index);
    void endSection(int32_t index);
    // The shutdown report, when profiling was ever on.
    void printStats();

    const ProfileSection& section(int32_t index) const { return sections_[index]; }
    int32_t frameCount() const { return frameCount_; }
    uint32_t totalTime() const { return totalTime_; }
    uint32_t lastFrameTime() const { return lastFrameTime_; }
    bool enabled() const { return enabled_; }

private:
    uint32_t now() const;
    uint32_t elapsed(uint32_t earlier, uint32_t later) const;

    bool everEnabled_ = false;
    bool enabled_ = false;
    static const UserVarRow<ProfileSystem> kUserVars[];
    UserVarRef profile_;
    uint32_t frameStart_ = 0;
    uint32_t frameEnd_ = 0;
    uint32_t lastFrameTime_ = 0;
    uint32_t totalTime_ = 0;
    int32_t frameCount_ = 0;
    ProfileSection sections_[ProfileSectionCount];
};

extern ProfileSystem* gProfileSystem;

// Marks a section from construction to the end of the scope.
class ProfileScope {
public:
    explicit ProfileScope(int32_t index) : index_(index) {
        if (gProfileSystem) gProfileSystem->beginSection(index_);
    }
    ~ProfileScope() {
        if (gProfileSystem) gProfileSystem->endSection(index_);
    }
    ProfileScope(const ProfileScope&) = delete;
    ProfileScope& operator=(const ProfileScope&) = delete;

private:
    int32_t index_;
};
