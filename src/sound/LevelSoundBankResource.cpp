#include "sound/LevelSoundBankResource.h"

#include <algorithm>

#include "engine/console/HostContracts.h"
#include "engine/core/Memory.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/StringUtils.h"
#include "engine/core/TextParser.h"
#include "engine/core/Vector.h"
#include "engine/resources/ResourceSystem.h"
#include "sound/SoundSystem.h"

namespace {
constexpr float kBaseSoundFadeSeconds = 5.0f;
constexpr int32_t kBaseSoundKey = -2;

float draw() { return gRandomSystem ? gRandomSystem->randomFloat(RandomGeneral) : 0.0f; }

// The local player's client entity; -1 without a game.
int32_t localPlayerEntity() {
    int32_t entity = -1;
    WorldPosition position;
    if (!gameClient().localPlayer(entity, position)) return -1;
    return entity;
}
}  // namespace

void parseLevelSoundBank(const char* text, int32_t size, std::vector<RandomSoundLine>& lines, std::string& baseSound) {
    lines.clear();
    baseSound.clear();
    if (!text || size <= 0) return;
    TextParser parser(text, size_t(size));
    parser.source = "level sound bank";
    std::string key;
    while (parser.nextTokenString(key, true)) {
        if (compareNoCaseC(key, "randomSound") == 0) {
            RandomSoundLine line;
            // A quoted empty name is no sound either.
            if (!parser.nextTokenString(line.sound, false) || line.sound.empty()) continue;
            line.delay = parser.floatOrZero(false);
            line.interval = parser.floatOrZero(false);
            line.chance = parser.floatOrZero(false);
            line.minDistance = parser.floatOrZero(false);
            line.maxDistance = parser.floatOrZero(false);
            lines.push_back(line);
        } else if (compareNoCaseC(key, "baseSound") == 0) {
            std::string name;
            if (parser.nextTokenString(name, false)) baseSound = name;
        }
    }
}

void LevelSoundBankResource::registerType() {
    if (gResourceSystem)
        gResourceSystem->registerType(&LevelSoundBankResource::create, nullptr, "lsb", MemorySound, true, "", false,
                                      nullptr);
}

Resource* LevelSoundBankResource::create(const std::string& name, char* buffer, int32_t size, int32_t param) {
    (void)name, (void)param;
    auto* bank = new LevelSoundBankResource();
    std::vector<RandomSoundLine> lines;
    parseLevelSoundBank(buffer, size, lines, bank->baseSoundName);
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
        for (SoundCountdown* countdown : {&sound.quiet, &sound.next})
            if (countdown->active) countdown->left = std::max(countdown->left - seconds, 0.0f);
        if (!sound.quiet.idle() || !sound.next.idle()) continue;
        sound.next.start(sound.interval);
        if (sound.chance <= 0.0f || draw() >= sound.chance) continue;
        // Somewhere around the player on the ground, between the distances.
        const float distance = sound.minDistance + draw() * (sound.maxDistance - sound.minDistance);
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
        sound.quiet.start(sound.delay);
    }
}

void LevelSoundBankResource::startBaseSound() {
    SoundSystem* system = gSoundSystem;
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
    if (SoundChannel* channel = system->findChannel(localPlayerEntity(), kBaseSoundKey))
        channel->fadeOut(kBaseSoundFadeSeconds);
}
