/*
 * Times whole frames and numbered sections within them, then reports figures per frame and
 * overall. beginFrame decides whether the frame is measured, and the section calls and endFrame
 * obey that decision until the next beginFrame. Each section adds up its begin/end pairs in its
 * own record, stamped with the shared frame counter. endFrame advances that counter, so a section
 * must end before endFrame to be counted in the right frame.
 */
#include "engine/console/ProfileSystem.h"

#include "engine/core/Print.h"
#include "engine/core/StringUtils.h"
#include "engine/core/TimerSystem.h"

ProfileSystem* gProfileSystem = nullptr;

const UserVarRow<ProfileSystem> ProfileSystem::kUserVars[] = {
    {&ProfileSystem::profile_, "profile", "0"},
};

namespace {
const char* const kSectionNames[ProfileSectionCount] = {"ClSt",  "ClRn",  "ClEnd", "SrvSt",  "SrvRn",  "SrvEnd",
                                                        "Rend",  "Gm",    "User1", "User2",  "User3",  "User4",
                                                        "User5", "Think", "Proj",  "SrvMsg", "SrvSend"};

// The sections that level 2 leaves out: the client's and the server host's.
bool isNetworkSection(int32_t index) {
    // The first comparison relies on the client and server sections holding the enum values 0 to 5
    // without a gap.
    return index <= ProfileServerEnd || index == ProfileStateMessage || index == ProfileNetworkSend;
}
}  // namespace

ProfileSystem::ProfileSystem() {
    for (int32_t i = 0; i < ProfileSectionCount; ++i) sections_[i].name = kSectionNames[i];
}

void ProfileSystem::registerCommands() { getVars(*this, kUserVars); }

uint32_t ProfileSystem::now() const { return gTimerSystem ? gTimerSystem->currentTimeMs() : 0; }

uint32_t ProfileSystem::elapsed(uint32_t earlier, uint32_t later) const {
    return elapsedMs(earlier, later, gTimerSystem ? gTimerSystem->wrapValue : 4294967295u);
}

void ProfileSystem::beginFrame() {
    UserVar* profile = profile_.get();
    enabled_ = profile && profile->intValue > 0;
    if (!enabled_) return;
    everEnabled_ = true;
    frameStart_ = now();
}

void ProfileSystem::beginSection(int32_t index) {
    if (!enabled_ || index < 0 || index >= ProfileSectionCount) return;
    ProfileSection& s = sections_[index];
    s.start = now();
    s.running = true;
    // A section may run many times a frame, so its time is cleared only when its last end belongs
    // to another frame. Two runs of 3 ms and 4 ms in one frame give 7.
    if (s.frameNumber != frameCount_) s.frameTime = 0;
}

void ProfileSystem::endSection(int32_t index) {
    if (!enabled_ || index < 0 || index >= ProfileSectionCount) return;
    ProfileSection& s = sections_[index];
    s.end = now();
    uint32_t time = elapsed(s.start, s.end);
    s.frameTime += time;
    s.totalTime += time;
    if (s.frameTime > s.highest) s.highest = s.frameTime;
    s.frameNumber = frameCount_;
    s.running = false;
}

void ProfileSystem::endFrame() {
    if (!enabled_) return;
    frameEnd_ = now();
    uint32_t time = elapsed(frameStart_, frameEnd_);
    ++frameCount_;
    totalTime_ += time;
    lastFrameTime_ = time;

    UserVar* profile = profile_.get();
    const int32_t level = profile ? profile->intValue : 0;
    if (level < 2) return;
    printMessage("Profiling Frame Data\n");
    std::string line;
    double average = double(totalTime_) / double(frameCount_);
    // The average already includes this frame: after nine frames of 10 ms, one of 50 ms gives 140
    // / 10 = 14, and 50 exceeds 42, so it is marked.
    if (average > 0.0 && double(lastFrameTime_) > 3.0 * average) line += "SPIKE";
    appendFormat(line, "  Total - %d", int(lastFrameTime_));
    for (int32_t i = 0; i < ProfileSectionCount; ++i) {
        const ProfileSection& s = sections_[i];
        // The counter has already moved on, so a section that ended in this frame is stamped one
        // less.
        if (s.frameNumber + 1 != frameCount_) continue;
        if (level == 2 && isNetworkSection(i)) continue;
        appendFormat(line, ", %s-%d", s.name.c_str(), int(s.frameTime));
    }
    line += "\n";
    printMessage("%s", line.c_str());
}

void ProfileSystem::printStats() {
    if (!everEnabled_) return;
    printMessage("Overall Profiling Data\n");
    double frames = double(frameCount_);
    printMessage("  Average Frame time - %.1f\n", frameCount_ ? double(totalTime_) / frames : 0.0);
    for (const ProfileSection& s : sections_) {
        if (s.frameNumber == -1) continue;
        // Divides by all profiled frames, including those where the section did not run: 100 ms
        // spent in 10 of 50 frames shows as 2.0.
        printMessage("  %s average - %.1f\n", s.name.c_str(), frameCount_ ? double(s.totalTime) / frames : 0.0);
        printMessage("  %s highest - %d\n", s.name.c_str(), int(s.highest));
    }
}
