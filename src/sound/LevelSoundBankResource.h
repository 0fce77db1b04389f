#pragma once
// The ambient sound of a level (".lsb"): random sounds that sound now and
// then somewhere around the player, and one continuous base sound.
#include <string>
#include <vector>

#include "engine/resources/Resource.h"

// One `randomSound` line of a level sound bank file.
struct RandomSoundLine {
    std::string sound;
    float delay = 0.0f;
    float interval = 0.0f;
    float chance = 0.0f;
    float minDistance = 0.0f;
    float maxDistance = 0.0f;
};

// Reads a ".lsb" text: the random-sound lines in file order and the base
// sound's name (the last `baseSound` line). Keys ignore letter case; a
// number missing on its line reads as 0; unknown tokens are skipped. A line
// with a number that is not finite is refused, and lines past the bank
// member bound are cut. Returns what was refused or cut, for one line about
// the file; empty when nothing was.
std::string parseLevelSoundBank(const char* text, int32_t size, std::vector<RandomSoundLine>& lines,
                                std::string& baseSound);

// A countdown of seconds that may be inactive.
struct SoundCountdown {
    bool active = false;
    float left = 0.0f;

    void start(float seconds) {
        active = true;
        left = seconds;
    }
    bool idle() const { return !active || left <= 0.0f; }
};

class LevelSoundBankResource : public Resource {
public:
    struct RandomSound {
        ResourceHandle sound;
        float delay = 0.0f;     // quiet time after the sound has played
        float interval = 0.0f;  // time between two chances
        float chance = 0.0f;    // per chance, 0 to 1
        float minDistance = 0.0f;
        float maxDistance = 0.0f;
        SoundCountdown quiet;
        SoundCountdown next;
    };

    // "lsb", in the Sound memory category; a missing file gives no resource.
    static void registerType();
    static Resource* create(const std::string& name, char* buffer, int32_t size, int32_t param);

    // Once a frame for the current level: counts down and plays the random
    // sounds whose chance comes up.
    void update(float seconds);
    // The looping base sound at the listener, fading in over 5 seconds.
    void startBaseSound();
    // Fades the base sound out over 5 seconds.
    void stopBaseSound();

    std::vector<RandomSound> randomSounds;
    std::string baseSoundName;
    ResourceHandle baseSound;
};
