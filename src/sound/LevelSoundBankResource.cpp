/*
 * Turns the text of a level sound bank into a resource and plays it: random sounds around the
 * listener and one looping base sound. Parsing gives plain lines; create empties a bank that
 * contains itself, then requests the sounds that are left. From then on update drives the random
 * sounds through two countdowns each, while the base sound is started and stopped by separate
 * calls that meet through a shared channel key.
 */
#include "sound/LevelSoundBankResource.h"

#include <algorithm>
#include <cmath>

#include "engine/console/HostContracts.h"
#include "engine/core/Memory.h"
#include "engine/core/Print.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/StringUtils.h"
#include "engine/core/TextParser.h"
#include "engine/core/Vector.h"
#include "engine/resources/ResourceSystem.h"
#include "sound/SoundResources.h"
#include "sound/SoundSystem.h"

namespace {
constexpr float kBaseSoundFadeSeconds = 5.0f;
// Together with the player's entity this marks the base sound's channel, so stopBaseSound can find
// what startBaseSound began.
constexpr int32_t kBaseSoundKey = -2;

// Without a random system this is 0, so any chance above 0 comes up and the distance is the
// minimum.
float draw() { return gRandomSystem ? gRandomSystem->randomFloat(RandomGeneral) : 0.0f; }

// The local player's client entity; -1 without a game.
int32_t localPlayerEntity() {
    int32_t entity = -1;
    WorldPosition position;
    if (!gameClient().localPlayer(entity, position)) return -1;
    return entity;
}
}  // namespace

std::string parseLevelSoundBank(const char* text, int32_t size, std::vector<RandomSoundLine>& lines,
                                std::string& baseSound) {
    // Cleared before the early return, so the caller never keeps results of an earlier parse.
    lines.clear();
    baseSound.clear();
    if (!text || size <= 0) return "";
    TextParser parser(text, size_t(size));
    parser.source = "level sound bank";
    std::string key;
    size_t refused = 0;
    size_t cut = 0;
    while (parser.nextTokenString(key, true)) {
        if (compareNoCaseC(key, "randomSound") == 0) {
            RandomSoundLine line;
            // A quoted empty name is no sound either.
            if (!parser.nextTokenString(line.sound, false) || line.sound.empty()) continue;
            // The numbers are read with false to stay on this line, so a short line gives zeros
            // and does not swallow the next keyword.
            line.delay = parser.floatOrZero(false);
            line.interval = parser.floatOrZero(false);
            line.chance = parser.floatOrZero(false);
            line.minDistance = parser.floatOrZero(false);
            line.maxDistance = parser.floatOrZero(false);
            // Such a countdown or chance never settles, nor does such a place.
            if (!std::isfinite(line.delay) || !std::isfinite(line.interval) || !std::isfinite(line.chance) ||
                !std::isfinite(line.minDistance) || !std::isfinite(line.maxDistance)) {
                ++refused;
                continue;
            }
            // Parsing goes on past the bound, so the count of cut lines is complete and a later
            // baseSound is still found.
            if (lines.size() >= kMaxBankMembers) {
                ++cut;
                continue;
            }
            lines.push_back(line);
        } else if (compareNoCaseC(key, "baseSound") == 0) {
            // Read into a local first, so a baseSound line without a name leaves the earlier one
            // standing.
            std::string name;
            if (parser.nextTokenString(name, false)) baseSound = name;
        }
    }
    std::string problem;
    if (refused > 0) problem = formatString("%zu randomSound lines with numbers that are not finite refused", refused);
    if (cut > 0)
        problem += formatString("%smore than %zu randomSound lines; %zu cut", problem.empty() ? "" : "; ",
                                kMaxBankMembers, cut);
    return problem;
}

void LevelSoundBankResource::registerType() {
    if (gResourceSystem)
        gResourceSystem->registerType(&LevelSoundBankResource::create, nullptr, "lsb", MemorySound, true, "", false,
                                      nullptr);
}

Resource* LevelSoundBankResource::create(const std::string& name, char* buffer, int32_t size, int32_t param) {
    (void)param;
    auto* bank = new LevelSoundBankResource();
    std::vector<RandomSoundLine> lines;
    std::string problem = parseLevelSoundBank(buffer, size, lines, bank->baseSoundName);
    std::vector<std::string> listed;
    for (const RandomSoundLine& line : lines) listed.push_back(line.sound);
    if (!bank->baseSoundName.empty()) listed.push_back(bank->baseSoundName);
    // A bank that holds itself would never be freed: it plays nothing.
    if (const std::string loop = bankLoop(name, listed); !loop.empty()) {
        problem = loop == name ? "the bank lists itself; it plays nothing"
                               : "the bank lists itself through " + loop + "; it plays nothing";
        // Has to happen before the requests below, which would otherwise load the bank from within
        // itself.
        lines.clear();
        bank->baseSoundName.clear();
    }
    if (!problem.empty()) printWarning("%s: %s\n", name.c_str(), problem.c_str());
    // Sized once before the first request, so the handles passed by reference do not move while
    // the loop runs.
    bank->randomSounds.resize(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        RandomSound& sound = bank->randomSounds[i];
        if (gResourceSystem && !lines[i].sound.empty()) gResourceSystem->request(lines[i].sound, sound.sound);
        sound.delay = lines[i].delay;
        sound.interval = lines[i].interval;
        sound.chance = lines[i].chance;
        sound.minDistance = lines[i].minDistance;
        sound.maxDistance = lines[i].maxDistance;
    }
    if (gResourceSystem && !bank->baseSoundName.empty()) gResourceSystem->request(bank->baseSoundName, bank->baseSound);
    return bank;
}

void LevelSoundBankResource::update(float seconds) {
    for (RandomSound& sound : randomSounds) {
        // Both countdowns run side by side and stop at 0; neither waits for the other.
        for (SoundCountdown* countdown : {&sound.quiet, &sound.next})
            if (countdown->active) countdown->left = std::max(countdown->left - seconds, 0.0f);
        // Both start inactive, which counts as idle, so the first update already takes a chance.
        if (!sound.quiet.idle() || !sound.next.idle()) continue;
        // Restarted before the draw, so a miss waits too. With interval 10 and delay 30, a miss
        // tries again after 10 seconds and a hit after 30, the longer of the two.
        sound.next.start(sound.interval);
        if (sound.chance <= 0.0f || draw() >= sound.chance) continue;
        // Somewhere around the player on the ground, between the distances.
        const float distance = sound.minDistance + draw() * (sound.maxDistance - sound.minDistance);
        // Each axis is moved from 0..1 to -1..1, then normalised so that only the distance sets
        // how far away the sound is: 10 to 30 with a draw of 0.5 gives 20.
        const float x = 2.0f * draw() - 1.0f;
        const float y = 2.0f * draw() - 1.0f;
        Vec2 direction{x, y};
        vec2Normalize(direction);
        SoundSystem* system = gSoundSystem;
        // A sound that never loaded stays silent.
        if (system && sound.sound.isSet()) {
            const WorldPosition at = offsetWorldPosition(system->listenerPosition, direction * distance);
            if (SoundChannel* channel = system->findFreeChannel())
                system->startSound(at, channel, sound.sound, -1, -1, false, 0.0f, 0.0f);
        }
        // Starts whenever the chance came up, even if no channel was free or the sound is not set.
        sound.quiet.start(sound.delay);
    }
}

void LevelSoundBankResource::startBaseSound() {
    SoundSystem* system = gSoundSystem;
    // A call before the sound has loaded does nothing and is not remembered; the caller has to
    // call again.
    if (!system || !system->initialised || !baseSound.isSet() || !gResourceSystem ||
        !gResourceSystem->isSlotLoaded(baseSound.index))
        return;
    if (SoundChannel* channel = system->findFreeChannel())
        system->startSound(system->listenerPosition, channel, baseSound, localPlayerEntity(), kBaseSoundKey, true, 0.0f,
                           kBaseSoundFadeSeconds);
}

void LevelSoundBankResource::stopBaseSound() {
    SoundSystem* system = gSoundSystem;
    if (!system) return;
    // The lookup needs the same entity and key the sound was started with; without a match nothing
    // happens.
    if (SoundChannel* channel = system->findChannel(localPlayerEntity(), kBaseSoundKey))
        channel->fadeOut(kBaseSoundFadeSeconds);
}
