/*
 * Plays sounds, music and pushed PCM on a fixed table of channels, each tied to one driver source
 * while it sounds. Starting fills an idle channel from the resource, gets a source, sets the
 * driver up and marks the channel in use last; stopping gives the source back. Channels 0 and 1
 * are kept for music, and the search for a free channel begins at 2. Once per frame, update
 * applies mute, volumes and pause, moves fades and positions on, releases finished sounds and
 * refills the streams. Nothing plays until initialize has set initialised.
 */
#include "sound/SoundSystem.h"

#include <cmath>

#include "engine/console/CommandSystem.h"
#include "engine/console/HostContracts.h"
#include "engine/console/UserVarTable.h"
#include "engine/core/Print.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/StringUtils.h"
#include "engine/core/SystemInfo.h"
#include "engine/core/TimerSystem.h"
#include "engine/resources/ResourceSystem.h"
#include "sound/LevelSoundBankResource.h"
#include "sound/OpenALDriver.h"
#include "sound/SoundResources.h"

SoundSystem* gSoundSystem = nullptr;
SoundSystem::Hooks SoundSystem::hooks;

// The index in this table is the number that setSpeakerType takes and that the getSpeakerTypes
// list hands out, so the order must stay as it is.
const char* const SoundSystem::kSpeakerTypeNames[kSpeakerTypeCount] = {
    "Dolby", "HeadPhones", "Mono", "Quad", "Stereo", "Surround", "Dts", "Prologic2", "Prologic2Interior"};

namespace {
// The sound system's user variables, made in this order when it starts
// (s_speakerType once the driver runs).
const UserVarRow<SoundSystem> kUserVars[] = {
    {&SoundSystem::s_cpuUsage, "s_cpuUsage", "0"},
    {&SoundSystem::s_soundsPlaying, "s_soundsPlaying", "0"},
    {&SoundSystem::s_initSound, "s_initSound", "1"},
    {&SoundSystem::s_moveOffListener, "s_moveOffListener", "0"},
    {&SoundSystem::s_volumeMaster, "s_volumeMaster", "1.0"},
    {&SoundSystem::s_volumeSfx, "s_volumeSfx", "1.0"},
    {&SoundSystem::s_volumeMusic, "s_volumeMusic", "1.0"},
    {&SoundSystem::s_volumeDialog, "s_volumeDialog", "1.0"},
    {&SoundSystem::s_soundDevice, "s_soundDevice", "0"},
};

// Fades and the limit on starts at once run on the real time since start,
// which goes on while the game is paused.
constexpr float kStartedAtOnceSeconds = 0.1f;
constexpr float kMoveOffDistance = 2.0f;

// The difference runs from the clock it is called on to its argument, so swapping the two would
// turn the sign.
float secondsSince(const GameClock& then) { return then.difference(soundClockNow()).totalSeconds(); }

// The types that follow the s_volumeSfx gain and that a pause can silence; dialog and music have
// gains of their own.
bool isEffect(int32_t type) { return type == SoundTypePositional || type == SoundTypePlain || type == SoundTypeStream; }
}  // namespace

// Without a timer the result is the same default clock each time, so no time passes and fades
// stand still.
GameClock soundClockNow() { return gTimerSystem ? gTimerSystem->runClock : GameClock{}; }

// ---------------------------------------------------------------- channels

void SoundChannel::reset() {
    // Puts the channel back to its starting values, except for index and system, which initialize
    // sets once. It neither stops the driver nor gives a source back, so it is meant for a channel
    // that is not in use.
    source = -1;
    driverHandle = -1;
    buffer = 0;
    stream = nullptr;
    sound.release();
    inUse = false;
    minDistance = 64.0f;
    maxDistance = 10000.0f;
    volume = 1.0f;
    sampleRate = 0;
    pitch = 1.0f;
    owner = -1;
    key = -1;
    type = SoundTypePositional;
    looping = false;
    playDuringPause = false;
    position = WorldPosition{};
    fadingOut = fadingUp = fadingDown = false;
    fadeTime = GameClock{};
    fadeRate = 0.0f;
    fadeTarget = 1.0f;
    sidePush = 0.0f;
    maxCount = 0;
    maxCountStartedAtOnce = 0;
    startTime = GameClock{};
}

// What the channel carries tells how to stop it: a stream record, neither stream nor buffer for
// PCM pushed by a caller, or a sample buffer. A second call finds inUse false and does nothing, so
// callers need not check first.
void SoundChannel::stop() {
    if (!inUse) return;
    SoundDriver* driver = system ? system->driver_ : nullptr;
    if (driver) {
        if (stream)
            driver->stopStream(driverHandle, stream);
        else if (!buffer)
            driver->stopPcmStream(driverHandle);
        else
            driver->stopSample(driverHandle);
    }
    inUse = false;
    // Needs the source number, so it comes before source is set to -1. It also comes after the
    // driver has been told to stop, because another channel may claim the source from here on.
    if (system) system->freeSource(source, index);
    source = -1;
    sound.release();
}

// The rate is taken from the present volume, so silence comes after the given time: 0.6 over 3
// seconds falls by 0.2 a second. Without a time it falls by the whole volume in one second. The
// channel stays in use until advanceFade reaches 0 and stops it.
void SoundChannel::fadeOut(float seconds) {
    fadingOut = true;
    fadeTime = soundClockNow();
    fadeRate = seconds > 0.0f ? -volume / seconds : -volume;
}

void SoundChannel::fadeTo(float seconds, float target) {
    // Asking again for the same target is ignored, so repeated calls do not restart a running
    // fade.
    if (target == fadeTarget) return;
    if (seconds <= 0.0f) {
        volume = target;
        fadeTarget = target;
        fadingUp = fadingDown = false;
        // A jump needs no clock, so the new gain goes to the driver here and not through
        // advanceFade.
        if (inUse && system && system->driver_) system->driver_->setGain(driverHandle, system->effectiveGain(*this));
        return;
    }
    fadeTarget = target;
    fadeTime = soundClockNow();
    // Both rates are one full unit of volume per `seconds`, whatever the distance: from 0.4 to 1.0
    // with 2 seconds the volume rises 0.5 a second and arrives after 1.2 seconds.
    if (target >= volume) {
        fadingUp = true;
        fadingDown = false;
        fadeRate = 1.0f / seconds;
    } else {
        fadingDown = true;
        fadingUp = false;
        fadeRate = -1.0f / seconds;
    }
}

// ---------------------------------------------------------------- start and end

SoundSystem::~SoundSystem() {
    // Stopping the channels goes through the driver, so this comes before releaseDriver clears
    // them. If shutdown has already run, the channels are idle and driver_ is null, and it can run
    // again without effect.
    shutdown();
    releaseDriver();
}

void SoundSystem::registerCommands() {
    // The types are registered before the console is looked for, so sounds can be loaded without a
    // command system too.
    SoundBankResource::registerType();
    SoundResource::registerType();
    LevelSoundBankResource::registerType();
    if (!gCommandSystem) return;
    // The entries' order is their value: the index of the speaker type or
    // the s_soundDevice choice.
    auto add = [](std::vector<ListEntry>& list, const std::string& text) {
        ListEntry entry;
        entry.text = text;
        // Read before the push, so the first entry gets the value 0 and the next one 1.
        entry.value = formatString("%d", int32_t(list.size()));
        list.push_back(std::move(entry));
    };
    // `add` is captured by value, because the providers can be called after this function has
    // returned.
    gCommandSystem->registerListProvider("getSpeakerTypes", [add](std::vector<ListEntry>& list) {
        for (const char* name : kSpeakerTypeNames) add(list, name);
    });
    gCommandSystem->registerListProvider("getSoundDevices", [add](std::vector<ListEntry>& list) {
        add(list, "Default");
        const std::vector<std::string> devices = enumerateSoundDevices();
        // At most two devices follow "Default", which gives the values 0 to 2.
        for (size_t i = 0; i < devices.size() && i < 2; ++i) add(list, devices[i]);
    });
}

// Takes over the driver on each path past the null test: it is deleted when sound is turned off or
// init fails, and otherwise kept until shutdown. Sound turned off counts as success but does not
// set initialised, so the play calls return at once.
bool SoundSystem::initialize(SoundDriver* driver) {
    if (!driver) return false;
    getVars(*this, kUserVars);
    masterGain = sfxGain = musicGain = dialogGain = 1.0f;
    if (s_initSound.isValid(false) && s_initSound.intValue() == 0) {
        printWarning("Skipped sound system initialization\n");
        delete driver;
        return true;
    }
    driver_ = driver;
    gSoundDriver = driver;
    if (!driver->init()) {
        // Both pointers were set before init ran, so they are cleared before the delete and
        // nothing is left pointing at the freed driver.
        gSoundDriver = nullptr;
        driver_ = nullptr;
        delete driver;
        return false;
    }
    sourceCount = driver->getChannelCount();
    printMessage("Sound system initialized\n");
    driver->afterInit();
    channels.assign(size_t(kChannelCount), SoundChannel{});
    for (int32_t i = 0; i < kChannelCount; ++i) {
        // stop gives the source back under this index and reaches the driver through system, so
        // both are needed before a channel is first used. The table keeps its size until
        // releaseDriver, so pointers to channels stay good while sound runs.
        channels[size_t(i)].index = i;
        channels[size_t(i)].system = this;
    }
    channelCount = kChannelCount;
    // One entry per source: the channel that holds it, or -1 when it is free. A negative count
    // from the driver makes an empty table, and then no source can be claimed.
    sourceOwners.assign(size_t(std::max(sourceCount, 0)), -1);
    // Entry 4 of kSpeakerTypeNames is "Stereo".
    speakerType = 4;
    if (gUserVarSystem) s_speakerType = gUserVarSystem->getVar("s_speakerType", kSpeakerTypeNames[4]);
    driver->setSpeakerType(speakerType);
    // Set last, because the loader's thread takes this flag as leave to use the driver.
    initialised = true;
    return true;
}

void SoundSystem::shutdown() {
    // The channels stop while the driver still exists, since stop calls into it.
    for (SoundChannel& channel : channels) channel.stop();
    if (driver_) {
        driver_->shutdown();
        // Cleared before the delete, so resources destroyed later find null and skip their driver
        // calls.
        gSoundDriver = nullptr;
        delete driver_;
        driver_ = nullptr;
    }
    initialised = false;
}

void SoundSystem::releaseDriver() {
    // Expects shutdown to have run: clearing the table destroys the channels without a word to the
    // driver.
    channels.clear();
    channels.shrink_to_fit();
    sourceOwners.clear();
    channelCount = 0;
    debugBeep_.release();
}

// ---------------------------------------------------------------- frame

void SoundSystem::update() {
    if (!initialised || !driver_) return;
    const bool active = !gSystemInfo || gSystemInfo->windowActive;
    // Muting uses the master gain alone, so the channels play on and keep their own gains while
    // the window is inactive. The flag makes each change of state reach the driver once.
    if (!active && !mutedWhileInactive) {
        mutedWhileInactive = true;
        driver_->setMasterGain(0.0f);
    } else if (active && mutedWhileInactive) {
        mutedWhileInactive = false;
        driver_->setMasterGain(masterGain);
    }
    // While muted, a new master volume is only remembered; the branch above sends it when the
    // window becomes active again. Taking the changed flag down keeps the work to the frames in
    // which a volume really changed.
    if (UserVar* var = s_volumeMaster.get(); var && var->changed) {
        masterGain = var->floatValue;
        var->changed = false;
        if (!mutedWhileInactive) driver_->setMasterGain(masterGain);
    }
    if (UserVar* var = s_volumeSfx.get(); var && var->changed) {
        sfxGain = var->floatValue;
        var->changed = false;
        refreshGains(true, false, false);
    }
    if (UserVar* var = s_volumeMusic.get(); var && var->changed) {
        musicGain = var->floatValue;
        var->changed = false;
        refreshGains(false, false, true);
    }
    if (UserVar* var = s_volumeDialog.get(); var && var->changed) {
        dialogGain = var->floatValue;
        var->changed = false;
        refreshGains(false, true, false);
    }
    const bool gamePaused = gameClient().gamePaused();
    // In effectiveGain the pause touches effects alone, so only they are refreshed, and only when
    // the pause begins or ends.
    if (gamePaused != paused) {
        paused = gamePaused;
        refreshGains(true, false, false);
    }

    if (s_cpuUsage.isValid(false) && s_cpuUsage.intValue() != 0)
        printMessage("Sound CPU percent = %.1f%%\n", double(driver_->getCpuUsage()));
    if (s_soundsPlaying.isValid(false) && s_soundsPlaying.intValue() != 0)
        printMessage("# sound playing = %d\n", driver_->countPlaying());

    // The end of a sound is noticed here, so it holds its channel and source until the next pass
    // of this loop.
    for (SoundChannel& channel : channels)
        if (channel.inUse) updateChannel(channel);

    if (UserVar* var = s_speakerType.get(); var && var->changed) {
        speakerType = var->intValue;
        var->changed = false;
        driver_->setSpeakerType(speakerType);
    }

    int32_t entity = -1;
    WorldPosition player;
    // Without a local player the listener goes to the default position.
    listenerPosition = gameClient().localPlayer(entity, player) ? player : WorldPosition{};
    driver_->setListener(makeWorldPosition(listenerPosition));

    // The queues are not refilled while the busy cursor is shown. A hook that is not set counts as
    // not shown.
    if (!(hooks.busyCursorShown && hooks.busyCursorShown())) driver_->updateStreams();
}

// Multiplies the channel's volume by the gain of its category: 0.5 with an sfxGain of 0.8 gives
// 0.4. The master gain is not in it, as that goes to the driver separately. The pause leaves
// channel.volume alone, so a silenced loop comes back at its old level.
float SoundSystem::effectiveGain(const SoundChannel& channel) const {
    // Only looping effects fall silent in pause: dialog and music go on.
    if (channel.looping && paused && !channel.playDuringPause && isEffect(channel.type)) return 0.0f;
    switch (channel.type) {
        case SoundTypeDialog:
            return channel.volume * dialogGain;
        case SoundTypeMusic:
            return channel.volume * musicGain;
        default:
            return channel.volume * sfxGain;
    }
}

// Asks for the player at each call and does not use the position kept by update; without a player
// it gives the default position.
WorldPosition3 SoundSystem::listenerReference() {
    int32_t entity = -1;
    WorldPosition player;
    if (gameClient().localPlayer(entity, player)) return makeWorldPosition(player);
    return WorldPosition3{};
}

void SoundSystem::refreshGains(bool effects, bool dialog, bool music) {
    for (SoundChannel& channel : channels) {
        // An idle channel may still hold an old driverHandle, and its source may belong to another
        // channel by now.
        if (!channel.inUse) continue;
        const bool refresh = (effects && isEffect(channel.type)) || (dialog && channel.type == SoundTypeDialog) ||
                             (music && channel.type == SoundTypeMusic);
        if (refresh) driver_->setGain(channel.driverHandle, effectiveGain(channel));
    }
}

bool SoundSystem::ownerIsEntity(int32_t owner) const {
    WorldPosition ignored;
    // The position is thrown away; what counts is that the lookup succeeds.
    return owner >= 0 && gameClient().entityPosition(owner, ignored);
}

void SoundSystem::updateChannel(SoundChannel& channel) {
    if (channel.fadingOut || channel.fadingUp || channel.fadingDown) {
        advanceFade(channel);
        // advanceFade may have finished a fade-out and stopped the channel, so its handle must not
        // be used any further.
        if (!channel.inUse) return;
    }
    // A PCM stream is its caller's.
    if (!channel.buffer && !channel.stream) return;
    if (driver_->isPlaying(channel.driverHandle)) {
        updatePosition(channel);
        // A looping sound ends with its owner; one without an owner goes on.
        if (channel.looping && channel.owner >= 0 && !ownerIsEntity(channel.owner)) channel.stop();
    } else {
        // A sound that has run to its end is released here, which frees its channel and source for
        // the next one.
        channel.stop();
    }
}

void SoundSystem::advanceFade(SoundChannel& channel) {
    const GameClock now = soundClockNow();
    // fadeTime is the moment of the last step, so only the time since then is added: a rate of 0.5
    // a second over 0.1 seconds adds 0.05. A long frame can overshoot, so the branches below set
    // the volume to its end value once it is passed.
    channel.volume += channel.fadeRate * channel.fadeTime.difference(now).totalSeconds();
    channel.fadeTime = now;
    if (channel.fadingUp && channel.volume >= channel.fadeTarget) {
        channel.volume = channel.fadeTarget;
        channel.fadingUp = false;
    } else if (channel.fadingOut && channel.volume <= 0.0f) {
        channel.fadingOut = false;
        channel.volume = 0.0f;
        channel.stop();
        // The source has just been given back, so the setGain at the end must not run.
        return;
    } else if (channel.fadingDown && channel.volume <= channel.fadeTarget) {
        channel.volume = channel.fadeTarget;
        channel.fadingDown = false;
    }
    driver_->setGain(channel.driverHandle, effectiveGain(channel));
}

void SoundSystem::updatePosition(SoundChannel& channel) {
    if (!driver_->isPositional(channel.type)) return;
    WorldPosition owned;
    // The sound follows its owner while the owner can be found. After that the last position
    // stays, so a sound that does not loop plays out where its owner was last seen.
    if (channel.owner >= 0 && gameClient().entityPosition(channel.owner, owned)) channel.position = owned;
    WorldPosition placed = channel.position;
    if (s_moveOffListener.isValid(false) && s_moveOffListener.intValue() != 0) {
        // Nothing sits on the listener: closer than 2 units on an axis, it
        // moves out to 2 on its side.
        const Vec2 d = listenerPosition.offsetTo(placed);
        Vec2 moved = d;
        if (d.y >= 0.0f && d.y < kMoveOffDistance)
            moved.y = kMoveOffDistance;
        else if (d.y < 0.0f && d.y > -kMoveOffDistance)
            moved.y = -kMoveOffDistance;
        if (d.x > 0.0f && d.x < kMoveOffDistance) {
            moved.x = kMoveOffDistance;
        } else if (d.x < 0.0f && d.x > -kMoveOffDistance) {
            moved.x = -kMoveOffDistance;
        } else if (d.x == 0.0f) {
            // An offset of exactly 0 has no side to keep, so one is drawn and remembered in
            // sidePush. Drawing again each frame would make the sound jump from side to side.
            if (channel.sidePush == 0.0f) {
                const float r = gRandomSystem ? gRandomSystem->randomFloat(RandomGeneral) : 0.0f;
                channel.sidePush = r < 0.5f ? kMoveOffDistance : -kMoveOffDistance;
            }
            moved.x = channel.sidePush;
        }
        // Only the change is added: an offset of (0.5, -1) becomes (2, -2), so the placed point
        // moves by (1.5, -1). channel.position itself is not pushed, so the shift does not add up
        // over the frames.
        placed.x += moved.x - d.x;
        placed.y += moved.y - d.y;
    }
    driver_->setPosition(channel.driverHandle, makeWorldPosition(placed));
}

// ---------------------------------------------------------------- sources

int32_t SoundSystem::claimSource(int32_t type, int32_t channel) {
    // Takes the lowest free source of the type's range and enters the channel as its holder. The
    // answer is -1 when all are taken, and a range that reaches past the table ends the search.
    const SourceRange range = driver_->channelRange(type);
    for (int32_t i = 0; i < range.count; ++i) {
        const int32_t source = range.first + i;
        if (source < 0 || source >= int32_t(sourceOwners.size())) break;
        if (sourceOwners[size_t(source)] == -1) {
            sourceOwners[size_t(source)] = channel;
            return source;
        }
    }
    return -1;
}

void SoundSystem::freeSource(int32_t source, int32_t channel) {
    // The holder is compared so that a channel cannot free a source that has passed to another
    // one. A source of -1 is ignored.
    if (source >= 0 && source < int32_t(sourceOwners.size()) && sourceOwners[size_t(source)] == channel)
        sourceOwners[size_t(source)] = -1;
}

// ---------------------------------------------------------------- playing

SoundChannel* SoundSystem::findFreeChannel() {
    // The search starts at 2 because playMusic uses channels 0 and 1. Finding a channel does not
    // reserve it: it stays free until the start that follows sets inUse.
    for (size_t i = 2; i < channels.size(); ++i)
        if (!channels[i].inUse) return &channels[i];
    return nullptr;
}

void SoundSystem::startSound(const WorldPosition& position, SoundChannel* channel, const ResourceHandle& sound,
                             int32_t owner, int32_t key, bool loop, float minDistance, float fadeIn) {
    // The caller picks the channel, which has to be idle. Each early return leaves inUse false, so
    // a sound that cannot play takes up no channel, and inUse tells the caller whether it started.
    if (!initialised || !driver_ || !channel || channel->inUse || !sound.isSet() || !gResourceSystem) return;
    // A resource that is not present is not waited for: the call ends and nothing is queued for
    // later.
    auto* resource = dynamic_cast<BaseSoundResource*>(gResourceSystem->getResourceIfPresent(sound.index));
    if (!resource || resource->missing) return;
    channel->reset();
    const Resource* toPlay = resource;
    if (auto* bank = dynamic_cast<SoundBankResource*>(resource)) {
        channel->minDistance = bank->settings.minDist;
        channel->maxDistance = bank->settings.maxDist;
        channel->volume = bank->drawVolume();
        channel->pitch = bank->drawPitch();
        channel->playDuringPause = bank->settings.playDuringPause;
        channel->maxCount = bank->settings.maxCount;
        channel->maxCountStartedAtOnce = bank->settings.maxCountStartedAtOnce;
        const ResourceHandle* member = bank->pickMember();
        toPlay = member ? gResourceSystem->getResourceIfPresent(member->index) : nullptr;
    }
    // A member that is itself a bank fails this cast, so a bank inside a bank plays nothing. The
    // null from an empty bank or an absent member ends here as well.
    auto* sample = dynamic_cast<const SoundResource*>(toPlay);
    if (!sample || sample->missing) return;
    // MusicResource derives from SoundResource, so the cast above lets both through and this one
    // tells them apart.
    if (auto* music = dynamic_cast<const MusicResource*>(sample)) {
        channel->type = SoundTypeStream;
        channel->stream = music->stream;
    } else {
        channel->type = sample->stereo ? SoundTypePlain : SoundTypePositional;
        channel->buffer = sample->driverBuffer;
        channel->sampleRate = sample->sampleRate;
    }

    // Limits of a bank, counted over the channels that play it.
    if (channel->maxCount > 0 || channel->maxCountStartedAtOnce > 0) {
        // This channel is not in use yet and does not count itself: with a maxCount of 3, a third
        // sound starts while two play, and a fourth is turned away. Channels keep the handle of
        // the bank and not of the member, so different members count together.
        int32_t playing = 0;
        int32_t justStarted = 0;
        for (size_t i = 2; i < channels.size(); ++i) {
            const SoundChannel& other = channels[i];
            if (!other.inUse || other.sound.index != sound.index) continue;
            ++playing;
            if (secondsSince(other.startTime) < kStartedAtOnceSeconds) ++justStarted;
        }
        if (channel->maxCount > 0 && playing >= channel->maxCount) return;
        if (channel->maxCountStartedAtOnce > 0 && justStarted >= channel->maxCountStartedAtOnce) return;
    }

    channel->owner = owner;
    channel->key = key;
    channel->looping = loop;
    channel->sound = sound;
    channel->position = position;
    channel->startTime = soundClockNow();
    // A distance from the caller beats the one from the bank; 0 leaves the bank's or the default.
    if (minDistance > 0.0f) channel->minDistance = minDistance;
    if (fadeIn > 0.0f) {
        // The volume set so far becomes the goal, and the fade climbs from 0 by 1 / fadeIn a
        // second: with a fadeIn of 2 and a volume of 0.5 it arrives after 1 second.
        channel->fadeTarget = channel->volume;
        channel->volume = 0.0f;
        channel->fadeRate = 1.0f / fadeIn;
        channel->fadeTime = channel->startTime;
        channel->fadingUp = true;
    }

    const bool isStream = channel->type == SoundTypeStream;
    // Catches resources loaded while sound was off and samples the driver has no buffer for. The
    // handle is released, so an idle channel does not hold on to the resource.
    if ((isStream && !channel->stream) || (!isStream && !channel->buffer)) {
        channel->sound.release();
        return;
    }
    if (isStream) {
        // When the driver does not let two sources share a stream, the older playback gives way to
        // the new one.
        if (!driver_->allowsSharedStreams())
            for (size_t i = 2; i < channels.size(); ++i)
                if (channels[i].inUse && channels[i].sound.index == sound.index) channels[i].stop();
        // Done before the source is claimed and the gain worked out, as both go by the type. Such
        // a stream follows the dialog volume and is not silenced by a pause.
        if (key == -3) channel->type = SoundTypeDialog;
    }
    // No sound is cut off to make room.
    channel->source = claimSource(channel->type, channel->index);
    if (channel->source < 0) {
        channel->sound.release();
        return;
    }
    // From here on the driver is addressed by the returned handle; channel->source is kept for
    // giving the source back.
    channel->driverHandle = isStream ? driver_->prepareStream(channel->source, channel->stream)
                                     : driver_->prepareSample(channel->source, channel->buffer);
    // Position, distances, pitch and gain are set before playback begins, so the sound does not
    // start with the settings of whatever used the source before.
    if (driver_->isPositional(channel->type)) {
        updatePosition(*channel);
        driver_->setDistances(channel->driverHandle, channel->minDistance, channel->maxDistance);
    }
    driver_->setPitch(channel->driverHandle, channel->sampleRate, channel->pitch);
    driver_->setGain(channel->driverHandle, effectiveGain(*channel));
    if (isStream) {
        driver_->setStreamLooping(channel->driverHandle, channel->stream, loop);
        driver_->playStream(channel->driverHandle, channel->stream);
    } else {
        driver_->setLooping(channel->driverHandle, loop);
        driver_->playSample(channel->driverHandle, channel->buffer);
    }
    // Set once the driver has been told to play. Until here the frame update, the bank limits and
    // the channel searches pass this channel over.
    channel->inUse = true;
}

void SoundSystem::playSound(int32_t key, const ResourceHandle& sound, int32_t owner, bool loop,
                            const WorldPosition& position, float minDistance, float fadeIn) {
    if (!initialised || !sound.isSet()) return;
    // An owner has one sound for each positive key, and a new one replaces it. With owner -1 or a
    // key of 0 or less, sounds overlap. Stopping first can also free the very channel that is
    // found next.
    if (owner != -1 && key > 0) stopSound(key, owner);
    if (SoundChannel* channel = findFreeChannel())
        startSound(position, channel, sound, owner, key, loop, minDistance, fadeIn);
}

void SoundSystem::stopSound(int32_t key, int32_t owner) {
    if (SoundChannel* channel = findChannel(owner, key)) channel->stop();
}

SoundChannel* SoundSystem::findChannel(int32_t owner, int32_t key) {
    // A channel that is fading out does not match, so it runs out undisturbed when the same owner
    // and key are stopped or started again.
    for (SoundChannel& channel : channels)
        if (channel.inUse && !channel.fadingOut && channel.owner == owner && channel.key == key) return &channel;
    return nullptr;
}

void SoundSystem::stopAllOfSound(const ResourceHandle& sound) {
    if (!sound.isSet()) return;
    // A sound started from a bank is matched by the bank's handle; the handle of the member that
    // plays does not find it.
    for (SoundChannel& channel : channels)
        if (channel.inUse && channel.sound.index == sound.index) channel.stop();
}

// ---------------------------------------------------------------- music

void SoundSystem::playMusic(const ResourceHandle& music, float fadeIn, float volume) {
    if (!initialised || !driver_ || !music.isSet() || !gResourceSystem) return;
    auto* resource = dynamic_cast<MusicResource*>(gResourceSystem->getResourceIfPresent(music.index));
    // These tests come before the running track is stopped, so music that is absent or has no
    // stream leaves the old track playing.
    if (!resource || resource->missing || !resource->stream) return;
    if (musicChannel >= 0) channels[size_t(musicChannel)].stop();
    // The two music channels take turns: -1 leads to 0, 0 to 1, and 1 back to 0.
    const int32_t next = musicChannel < 0 ? 0 : 1 - musicChannel;
    SoundChannel& channel = channels[size_t(next)];
    channel.stop();
    channel.reset();
    channel.volume = volume;
    channel.fadeTarget = volume;
    channel.sound = music;
    channel.type = SoundTypeMusic;
    channel.stream = resource->stream;
    // Each music channel has its own source of the music range.
    const SourceRange range = driver_->channelRange(SoundTypeMusic);
    // The source is fixed by the channel: with a range that starts at 0, channel 1 gets source 1.
    // A range too short for it means the track does not start and musicChannel keeps its value.
    const int32_t source = range.first + next;
    if (next >= range.count || source < 0 || source >= int32_t(sourceOwners.size())) {
        channel.sound.release();
        return;
    }
    channel.source = source;
    // Entered directly and not through claimSource, since there is no choice of source here.
    // freeSource compares this entry, so without it the source would not be given back.
    sourceOwners[size_t(source)] = next;
    channel.startTime = soundClockNow();
    channel.driverHandle = driver_->prepareStream(source, channel.stream);
    if (fadeIn > 0.0f) {
        // fadeTarget already holds the wanted volume. The gain is sent as 0 before playback
        // begins, so the track does not burst in at the source's old level.
        channel.volume = 0.0f;
        channel.fadeRate = 1.0f / fadeIn;
        channel.fadeTime = channel.startTime;
        channel.fadingUp = true;
        driver_->setGain(channel.driverHandle, 0.0f);
    } else {
        driver_->setGain(channel.driverHandle, effectiveGain(channel));
    }
    driver_->setStreamLooping(channel.driverHandle, channel.stream, true);
    driver_->playStream(channel.driverHandle, channel.stream);
    channel.looping = true;
    channel.inUse = true;
    // Changed only once the track has started; stopMusic and fadeMusic act on this channel.
    musicChannel = next;
}

void SoundSystem::stopMusic(float fadeOut) {
    if (!initialised || musicChannel < 0) return;
    SoundChannel& channel = channels[size_t(musicChannel)];
    // musicChannel keeps its number after a track has stopped, so inUse is what tells whether
    // there is still something to stop.
    if (!channel.inUse) return;
    if (fadeOut > 0.0f)
        channel.fadeOut(fadeOut);
    else
        channel.stop();
}

void SoundSystem::fadeMusic(float seconds, float volume) {
    if (!initialised || musicChannel < 0) return;
    SoundChannel& channel = channels[size_t(musicChannel)];
    if (channel.inUse) channel.fadeTo(seconds, volume);
}

// ---------------------------------------------------------------- PCM streams

int32_t SoundSystem::openPcmStream(SoundChannel* channel, int32_t channelCount, int32_t sampleRate) {
    // Like startSound, this needs an idle channel from the caller, and it sets inUse only at the
    // end. A failure gives -1 and leaves the channel free.
    if (!initialised || !driver_ || !channel || channel->inUse) return -1;
    // After the reset both buffer and stream are empty, and that marks the channel as a PCM
    // stream: updateChannel then leaves it alone even when it runs dry, and stop picks the
    // matching driver call.
    channel->reset();
    channel->type = SoundTypeDialog;
    channel->sampleRate = sampleRate;
    channel->source = claimSource(SoundTypeDialog, channel->index);
    if (channel->source < 0) return -1;
    channel->driverHandle = driver_->openPcmStream(channel->source, channelCount, sampleRate);
    driver_->setPitch(channel->driverHandle, channel->sampleRate, channel->pitch);
    driver_->setGain(channel->driverHandle, effectiveGain(*channel));
    driver_->setStreamLooping(channel->driverHandle, nullptr, false);
    driver_->beginPcmStream(channel->driverHandle);
    channel->startTime = soundClockNow();
    channel->inUse = true;
    // The caller passes this index to the PCM calls below; it is the channel's number and not the
    // source's.
    return channel->index;
}

SoundChannel* SoundSystem::pcmChannel(int32_t index) {
    // Guards the PCM calls: the -1 of a failed open, an index outside the table and a stopped
    // channel all give null, which the callers turn into false, 0 or no action.
    if (!initialised || !driver_ || index < 0 || index >= int32_t(channels.size())) return nullptr;
    SoundChannel& channel = channels[size_t(index)];
    return channel.inUse ? &channel : nullptr;
}

bool SoundSystem::pcmStreamNeedsData(int32_t index) {
    SoundChannel* channel = pcmChannel(index);
    return channel && driver_->pcmStreamNeedsData(channel->driverHandle);
}

int32_t SoundSystem::queuePcmData(int32_t index, const int16_t* samples, int32_t frames) {
    SoundChannel* channel = pcmChannel(index);
    // A closed stream takes 0 frames, the same answer as when no buffer is free.
    return channel ? driver_->queuePcmData(channel->driverHandle, samples, frames) : 0;
}

double SoundSystem::pcmStreamPosition(int32_t index) {
    SoundChannel* channel = pcmChannel(index);
    return channel ? driver_->pcmStreamPosition(channel->driverHandle) : 0.0;
}

void SoundSystem::closePcmStream(int32_t index) {
    // Stopping frees the channel and its source: a channel kept claimed
    // after each movie would leave effects without sources before long.
    if (SoundChannel* channel = pcmChannel(index)) channel->stop();
}

// ---------------------------------------------------------------- the console's beep

void SoundSystem::requestDebugBeep() {
    // Requested ahead of use, because startSound plays only what is already present. The handle is
    // held until releaseDriver.
    if (gResourceSystem) gResourceSystem->request(kDebugBeepName, debugBeep_);
}

void SoundSystem::playDebugBeep() {
    if (!initialised || !debugBeep_.isSet()) return;
    SoundChannel* channel = findFreeChannel();
    if (!channel) return;
    int32_t entity = -1;
    WorldPosition position;
    // The failed lookup may have written to entity; -1 makes sure the beep has no owner.
    if (!gameClient().localPlayer(entity, position)) entity = -1;
    // With key -1 and no loop, beeps overlap and do not replace one another, and each ends by
    // itself.
    startSound(position, channel, debugBeep_, entity, -1, false, 0.0f, 0.0f);
}
