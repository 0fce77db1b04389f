// The sound system over a driver of ten sources that records what it is
// asked: channels and sources, replacing and limits, pause and the inactive
// window, fades and music, positions, PCM streams, the start-up roads and
// the console's beep.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/console/CommandSystem.h"
#include "engine/console/DebugSystem.h"
#include "engine/core/SystemInfo.h"
#include "sound/SoundTestSupport.h"

using namespace soundtest;

namespace {
const std::string kMono = "Sounds/mono.wav";
const std::string kStereo = "Sounds/stereo.wav";
const std::string kMusic = "Sounds/Music/theme.ogg";

// The rows with a mono and a stereo sample, the theme music and banks.
struct Loaded : SoundRows {
    explicit Loaded(std::vector<std::string> moreRows = {}) : SoundRows(10, std::move(moreRows)) {
        // The files must be on disk before load, so writing comes first; money.snd also needs its
        // two coin files, or the bank would have nothing to play.
        writeAsset(kMono, waveFile(1, 16, 22050, 4000));
        writeAsset(kStereo, waveFile(2, 8, 22050, 4000));
        writeAsset(kMusic, contentFile("Sounds/Music/theme.ogg"));
        writeAsset("Sounds/Items/money.snd", contentFile("Sounds/Items/money.snd"));
        writeAsset("Sounds/Items/coin1.wav", contentFile("Sounds/Items/coin1.wav"));
        writeAsset("Sounds/Items/coin2.wav", contentFile("Sounds/Items/coin2.wav"));
        mono = load(kMono);
        stereo = load(kStereo);
        music = load(kMusic);
        money = load("Sounds/Items/money.snd");
    }
    // The order of arguments differs: playSound takes the key first and the owner after the sound.
    // The defaults of -1 mean no owner and a key that replaces nothing.
    void play(const ResourceHandle& sound, int32_t owner = -1, int32_t key = -1, bool loop = false) {
        gSoundSystem->playSound(key, sound, owner, loop, WorldPosition{}, 0.0f, 0.0f);
    }
    ResourceHandle mono, stereo, music, money;
};

// The game client's entities for the hooks: index to position.
std::map<int32_t, WorldPosition>& entities() {
    // One table for the whole test program, so a test that uses it must clear it first.
    static std::map<int32_t, WorldPosition> table;
    return table;
}
bool entityPosition(int32_t entity, WorldPosition& position) {
    auto it = entities().find(entity);
    if (it == entities().end()) return false;
    position = it->second;
    return true;
}
}  // namespace

// Ten sources are split in two: 0 and 1 for music, 2 to 9 for the rest, so eight effects fill
// their range. Music is then started in that full state to show that effects cannot take its
// place.
TEST(SoundSystem, MusicTakesSourcesZeroAndOneEverythingElseTwoToNineAndAFullRangeDropsTheNewSound) {
    Loaded rows;
    ASSERT_EQ(gSoundSystem->sourceCount, 10);
    ASSERT_EQ(gSoundSystem->channelCount, 256);
    for (int i = 0; i < 8; ++i) rows.play(rows.mono);
    EXPECT_EQ(rows.driver->played, (std::vector<int32_t>{2, 3, 4, 5, 6, 7, 8, 9}));
    // The channels are taken from 2 upward, 0 and 1 wait for music.
    EXPECT_EQ(rows.channelOf(2)->index, 2);
    EXPECT_FALSE(gSoundSystem->channels[0].inUse);

    // A ninth effect finds no source: it is dropped and the others go on.
    rows.play(rows.stereo);
    EXPECT_EQ(rows.driver->played.size(), 8u);
    EXPECT_EQ(rows.channelsInUse(), 8);
    rows.frame();
    EXPECT_EQ(rows.driver->countPlaying(), 8);

    // Music still has its own two sources, and alternates between them.
    gSoundSystem->playMusic(rows.music, 0.0f, 1.0f);
    EXPECT_EQ(rows.driver->played.back(), 0);
    EXPECT_EQ(gSoundSystem->musicChannel, 0);
    EXPECT_TRUE(rows.driver->sources[0].loop);
    // The second start takes the other music source; with a fade of 0 the old one is cut off and
    // its source marked free with -1.
    gSoundSystem->playMusic(rows.music, 0.0f, 1.0f);
    EXPECT_EQ(rows.driver->played.back(), 1);
    EXPECT_EQ(gSoundSystem->musicChannel, 1);
    EXPECT_FALSE(gSoundSystem->channels[0].inUse);  // the old music stopped at once
    EXPECT_EQ(gSoundSystem->sourceOwners[0], -1);

    // A finished sound frees its channel and source on the next frame.
    rows.driver->sources[5].playing = false;
    rows.frame();
    EXPECT_EQ(rows.channelOf(5), nullptr);
    rows.play(rows.stereo);
    EXPECT_EQ(rows.driver->played.back(), 5);
}

// Replacing needs an owner and a key above 0. The counts go from 1 to 3, 5 and 7 through the loop,
// below the eight effect sources, so none is dropped for want of a source.
TEST(SoundSystem, PlaySoundReplacesTheOwnersSoundOfAPositiveKeyOnly) {
    Loaded rows;
    rows.play(rows.mono, 12, 5);
    rows.play(rows.mono, 12, 5);
    EXPECT_EQ(rows.channelsInUse(), 1);
    ASSERT_NE(gSoundSystem->findChannel(12, 5), nullptr);
    // Key 0, a negative key, or no owner: both play.
    for (auto [owner, key] : {std::pair{12, 0}, std::pair{12, -1}, std::pair{-1, 5}}) {
        const int32_t before = rows.channelsInUse();
        rows.play(rows.mono, owner, key);
        rows.play(rows.mono, owner, key);
        EXPECT_EQ(rows.channelsInUse(), before + 2) << owner << " " << key;
    }
    // stopSound takes key, then owner; findChannel takes owner, then key.
    gSoundSystem->stopSound(5, 12);
    EXPECT_EQ(gSoundSystem->findChannel(12, 5), nullptr);
    gSoundSystem->stopAllOfSound(rows.mono);
    EXPECT_EQ(rows.channelsInUse(), 0);
}

// Two limits of a bank are tested: how many of its sounds may play together, and how many may
// start within 100 ms. A start over either limit is dropped.
TEST(SoundSystem, BankLimitsRefuseAThirdStartAndASecondWithinATenthOfASecond) {
    Loaded rows;
    // money.snd: MaxCount 2, volume 0.8 varied by 0.2.
    for (int i = 0; i < 3; ++i) rows.play(rows.money);
    EXPECT_EQ(rows.channelsInUse(), 2);
    for (const SoundChannel& channel : gSoundSystem->channels) {
        if (!channel.inUse) continue;
        EXPECT_GE(channel.volume, 0.6f);
        EXPECT_LT(channel.volume, 1.0f);
        EXPECT_EQ(channel.maxCount, 2);
    }
    gSoundSystem->stopAllOfSound(rows.money);

    rows.writeAsset("Sounds/once.snd", "Sound Sounds/mono.wav\nMaxCountStartedAtOnce 1\n");
    ResourceHandle once = rows.load("Sounds/once.snd");
    rows.play(once);
    // 50 ms after the first start the second is refused; at 50 + 60 = 110 ms the tenth of a second
    // is over and a start is taken again, next to the first.
    rows.frame(50);
    rows.play(once);
    EXPECT_EQ(rows.channelsInUse(), 1);
    rows.frame(60);
    rows.play(once);
    EXPECT_EQ(rows.channelsInUse(), 2);
}

// The ways to have nothing to play: a bank with no members, a missing wave, a missing bank, a bank
// whose only member is missing, and missing music. Each must be turned down without a source
// played or a channel in use.
TEST(SoundSystem, BanksWithoutMembersAndMissingFilesPlayNothing) {
    Loaded rows;
    rows.writeAsset("Sounds/empty.snd", "// no sound lines\nVolume 0.5\n");
    ResourceHandle empty = rows.load("Sounds/empty.snd");
    ResourceHandle missing = rows.load("Sounds/nowhere.wav");
    ResourceHandle missingBank = rows.load("Sounds/nowhere.snd");
    rows.writeAsset("Sounds/lost.snd", "Sound Sounds/nowhere.ogg\n");
    ResourceHandle lostMember = rows.load("Sounds/lost.snd");
    for (const ResourceHandle* sound : {&empty, &missing, &missingBank, &lostMember}) rows.play(*sound);
    gSoundSystem->playMusic(rows.load("Sounds/nowhere.ogg"), 0.0f, 1.0f);
    EXPECT_TRUE(rows.driver->played.empty());
    EXPECT_EQ(rows.channelsInUse(), 0);
    // Nothing was left holding a sound.
    for (const SoundChannel& channel : gSoundSystem->channels) EXPECT_FALSE(channel.sound.isSet());
}

// The kind of sample picks the type: mono is positional, stereo plain, ogg a stream, and key -3
// makes the same ogg dialog. Sources are handed out from 2, so sources 2 to 5 follow the order of
// the calls.
TEST(SoundSystem, SampleKindsDecideTypeAndPlacement) {
    Loaded rows;
    const WorldPosition at{-1, 30.0f, 0.0f, true};
    gSoundSystem->playSound(-1, rows.mono, -1, false, at, 40.0f, 0.0f);
    gSoundSystem->playSound(-1, rows.stereo, -1, false, at, 0.0f, 0.0f);
    gSoundSystem->playSound(-1, rows.music, -1, false, at, 0.0f, 0.0f);
    gSoundSystem->playSound(-3, rows.music, -1, false, at, 0.0f, 0.0f);
    EXPECT_EQ(rows.channelOf(2)->type, SoundTypePositional);
    EXPECT_EQ(rows.channelOf(3)->type, SoundTypePlain);
    EXPECT_EQ(rows.channelOf(4)->type, SoundTypeStream);
    EXPECT_EQ(rows.channelOf(5)->type, SoundTypeDialog);
    // The stereo sample is not placed; the others are, with their distances.
    EXPECT_TRUE(rows.driver->sources[2].positioned);
    EXPECT_FALSE(rows.driver->sources[3].positioned);
    EXPECT_TRUE(rows.driver->sources[4].positioned);
    EXPECT_FLOAT_EQ(rows.driver->sources[2].position.x, 30.0f);
    EXPECT_FLOAT_EQ(rows.driver->sources[2].minimum, 40.0f);
    // This call passed 0 as its minimum distance, so the default of 64 applies, while the mono
    // sound kept its 40.
    EXPECT_FLOAT_EQ(rows.driver->sources[4].minimum, 64.0f);
}

TEST(SoundSystem, LoopingEffectsFallSilentInPauseUnlessTheBankPlaysDuringPause) {
    Loaded rows;
    rows.writeAsset("Sounds/pauseless.snd", "Sound Sounds/mono.wav\nPlayDuringPause 1\n");
    ResourceHandle pauseless = rows.load("Sounds/pauseless.snd");
    // A static can be read by a hook that captures nothing. Its initialiser runs once per program,
    // so the line below resets it for a repeated run.
    static bool paused = false;
    paused = false;
    rows.client->paused = [] { return paused; };
    rows.play(rows.mono, -1, -1, true);                                              // source 2: a looping effect
    rows.play(rows.mono);                                                            // 3: a one-shot
    rows.play(pauseless, -1, -1, true);                                              // 4: looping, allowed in pause
    gSoundSystem->playSound(-3, rows.music, -1, true, WorldPosition{}, 0.0f, 0.0f);  // 5: looping dialog
    gSoundSystem->playMusic(rows.music, 0.0f, 1.0f);                                 // 0: music
    // Reads the gains in the order the five sounds were started; only the first value, the looping
    // effect, may drop to 0 in pause.
    auto gains = [&] {
        std::vector<float> out;
        for (int32_t source : {2, 3, 4, 5, 0}) out.push_back(rows.driver->sources[size_t(source)].gain);
        return out;
    };
    EXPECT_EQ(gains(), (std::vector<float>{1, 1, 1, 1, 1}));
    paused = true;
    rows.frame();
    EXPECT_EQ(gains(), (std::vector<float>{0, 1, 1, 1, 1}));
    paused = false;
    rows.frame();
    EXPECT_EQ(gains(), (std::vector<float>{1, 1, 1, 1, 1}));
}

TEST(SoundSystem, AnInactiveWindowSilencesTheListenerAndComingBackRestoresTheMasterVolume) {
    Loaded rows({"systemInfo"});
    rows.setVar("s_volumeMaster", "0.7");
    rows.frame();
    ASSERT_FALSE(rows.driver->masterGains.empty());
    EXPECT_FLOAT_EQ(rows.driver->masterGains.back(), 0.7f);
    // Two frames without the window must add just one entry, 0, to the recorded 0.7: the driver is
    // called on a change, not each frame.
    gSystemInfo->windowActive = false;
    rows.frame();
    rows.frame();
    // Set once on the change.
    EXPECT_EQ(rows.driver->masterGains.size(), 2u);
    EXPECT_FLOAT_EQ(rows.driver->masterGains.back(), 0.0f);
    // A new master volume waits for the window.
    rows.setVar("s_volumeMaster", "0.4");
    rows.frame();
    EXPECT_FLOAT_EQ(rows.driver->masterGains.back(), 0.0f);
    gSystemInfo->windowActive = true;
    rows.frame();
    EXPECT_FLOAT_EQ(rows.driver->masterGains.back(), 0.4f);
}

// A setting scales only its category: the music's own 0.8 times 0.5 gives 0.4, while the effect
// and the dialog stay at 1. Later 1 times 0.25 and 1 times 0.5 reach those two and the music keeps
// 0.4.
TEST(SoundSystem, VolumeSettingsReachTheirCategoriesAtOnce) {
    Loaded rows;
    rows.frame();
    rows.play(rows.mono, -1, -1, true);
    gSoundSystem->playSound(-3, rows.music, -1, true, WorldPosition{}, 0.0f, 0.0f);
    gSoundSystem->playMusic(rows.music, 0.0f, 0.8f);
    rows.setVar("s_volumeMusic", "0.5");
    rows.frame();
    EXPECT_FLOAT_EQ(rows.driver->sources[0].gain, 0.4f);
    EXPECT_FLOAT_EQ(rows.driver->sources[2].gain, 1.0f);
    EXPECT_FLOAT_EQ(rows.driver->sources[3].gain, 1.0f);
    rows.setVar("s_volumeSfx", "0.25");
    rows.setVar("s_volumeDialog", "0.5");
    rows.frame();
    EXPECT_FLOAT_EQ(rows.driver->sources[2].gain, 0.25f);
    EXPECT_FLOAT_EQ(rows.driver->sources[3].gain, 0.5f);
    EXPECT_FLOAT_EQ(rows.driver->sources[0].gain, 0.4f);
}

// Fade times are for a full change between 0 and 1, so a fade moves by the elapsed time over that
// time and stops at its target.
TEST(SoundSystem, MusicFadesOutInTwoSecondsAndFreesItsChannelAndFadesToAVolume) {
    Loaded rows;
    gSoundSystem->playMusic(rows.music, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ(rows.driver->sources[0].gain, 0.0f);
    rows.frame(500);
    EXPECT_NEAR(rows.driver->sources[0].gain, 0.5f, 1e-4f);
    rows.frame(600);
    EXPECT_FLOAT_EQ(rows.driver->sources[0].gain, 1.0f);  // ends at its volume

    gSoundSystem->fadeMusic(2.0f, 0.5f);  // a full-scale change would take 2 s
    rows.frame(500);
    EXPECT_NEAR(rows.driver->sources[0].gain, 0.75f, 1e-4f);
    // At half a unit per second 500 ms took 1.0 to 0.75; another 1000 ms would give 0.25, but the
    // fade stops at 0.5.
    rows.frame(1000);
    EXPECT_FLOAT_EQ(rows.driver->sources[0].gain, 0.5f);
    // A time of 0 sets the gain in the call itself, before a frame runs.
    gSoundSystem->fadeMusic(0.0f, 1.0f);
    EXPECT_FLOAT_EQ(rows.driver->sources[0].gain, 1.0f);

    gSoundSystem->stopMusic(2.0f);
    rows.frame(1000);
    EXPECT_NEAR(rows.driver->sources[0].gain, 0.5f, 1e-4f);
    EXPECT_TRUE(gSoundSystem->channels[0].inUse);
    // Only at the full 2 s does the channel go; until then it stays in use.
    rows.frame(1000);
    EXPECT_FALSE(gSoundSystem->channels[0].inUse);
    EXPECT_EQ(gSoundSystem->sourceOwners[0], -1);
    EXPECT_FALSE(rows.driver->sources[0].playing);
    // The next music takes the other channel.
    gSoundSystem->playMusic(rows.music, 0.0f, 1.0f);
    EXPECT_EQ(gSoundSystem->musicChannel, 1);
}

// A sound with an owner takes its position from the entity hook at the start and again in the
// frame. When the entity is gone a loop would have no natural end, so it is stopped; the one-shot
// may run out by itself, and the loop without an owner is left alone.
TEST(SoundSystem, SoundsFollowTheirOwnersAndALoopingOneEndsWithItsOwner) {
    Loaded rows;
    entities().clear();
    entities()[7] = WorldPosition{-1, 100.0f, 50.0f, true};
    rows.client->entity = &entityPosition;
    rows.play(rows.mono, 7, 1, true);    // the monster's ambient loop: source 2
    rows.play(rows.mono, 7, 2, false);   // a one-shot of it: source 3
    rows.play(rows.mono, -1, -1, true);  // a loop of no one: source 4
    EXPECT_FLOAT_EQ(rows.driver->sources[2].position.x, 100.0f);
    entities()[7].x = 140.0f;
    rows.frame();
    EXPECT_FLOAT_EQ(rows.driver->sources[2].position.x, 140.0f);
    entities().erase(7);
    rows.frame();
    EXPECT_EQ(rows.channelOf(2), nullptr);
    EXPECT_NE(rows.channelOf(3), nullptr);
    EXPECT_NE(rows.channelOf(4), nullptr);
}

TEST(SoundSystem, MoveOffListenerPutsNearSoundsTwoUnitsAway) {
    Loaded rows;
    rows.setVar("s_moveOffListener", "1");
    struct Case {
        float x, y, wantX, wantY;
    };
    // Each axis is treated alone: a value nearer than 2 moves to 2 with its sign kept, and the
    // rest stay. So 0.5, 0 becomes 2, 2, since 0 on the second axis counts as positive here, and
    // -3, 1.9 becomes -3, 2.
    for (const Case& c : {Case{0.5f, 0.0f, 2.0f, 2.0f}, Case{-1.0f, -0.5f, -2.0f, -2.0f}, Case{5.0f, 7.0f, 5.0f, 7.0f},
                          Case{-3.0f, 1.9f, -3.0f, 2.0f}}) {
        gSoundSystem->playSound(-1, rows.mono, -1, false, WorldPosition{-1, c.x, c.y, true}, 0.0f, 0.0f);
        const FakeSoundDriver::Source& source = rows.driver->sources[size_t(rows.driver->played.back())];
        EXPECT_FLOAT_EQ(source.position.x, c.wantX) << c.x << " " << c.y;
        EXPECT_FLOAT_EQ(source.position.y, c.wantY) << c.x << " " << c.y;
    }
    // Straight on the listener's line: a side of 2 chosen once per sound.
    gSoundSystem->playSound(-1, rows.mono, -1, true, WorldPosition{-1, 0.0f, 10.0f, true}, 0.0f, 0.0f);
    const int32_t source = rows.driver->played.back();
    // Either side is accepted, but it is remembered: a choice made anew each frame would make the
    // sound jump from one side to the other.
    const float side = rows.driver->sources[size_t(source)].position.x;
    EXPECT_EQ(std::fabs(side), 2.0f);
    for (int i = 0; i < 5; ++i) {
        rows.frame();
        EXPECT_EQ(rows.driver->sources[size_t(source)].position.x, side);
    }
}

// Twelve streams are opened one after another with only eight effect sources, so a close that
// failed to give its source back would make a later open fail.
TEST(SoundSystem, ClosedPcmStreamsGiveTheirChannelAndSourceBack) {
    Loaded rows;
    const int16_t block[64] = {};
    // More movies than there are sources for effects.
    for (int movie = 0; movie < 12; ++movie) {
        const int32_t stream = gSoundSystem->openPcmStream(gSoundSystem->findFreeChannel(), 2, 22050);
        ASSERT_GE(stream, 2) << movie;
        EXPECT_EQ(gSoundSystem->channels[size_t(stream)].type, SoundTypeDialog);
        EXPECT_TRUE(gSoundSystem->pcmStreamNeedsData(stream));
        // 32 frames of two channels are the 64 values of block.
        EXPECT_EQ(gSoundSystem->queuePcmData(stream, block, 32), 32);
        EXPECT_DOUBLE_EQ(gSoundSystem->pcmStreamPosition(stream), 0.5);
        rows.frame();  // the frame leaves a PCM stream to its caller
        EXPECT_TRUE(gSoundSystem->channels[size_t(stream)].inUse);
        gSoundSystem->closePcmStream(stream);
        EXPECT_EQ(rows.channelsInUse(), 0);
    }
    EXPECT_EQ(rows.driver->pcmStops, 12);
    // Indices outside the table, or of no stream, are refused.
    for (int32_t index : {-1, 256, 100}) {
        EXPECT_FALSE(gSoundSystem->pcmStreamNeedsData(index));
        EXPECT_EQ(gSoundSystem->queuePcmData(index, block, 32), 0);
        EXPECT_EQ(gSoundSystem->pcmStreamPosition(index), 0.0);
        gSoundSystem->closePcmStream(index);
    }
    rows.play(rows.mono);
    EXPECT_EQ(rows.channelsInUse(), 1);
}

// The driver is told the speaker type at start and again when the variable changes; 4 is Stereo.
// The statistics are written to the log in a frame while their variables are on.
TEST(SoundSystem, FrameStatisticsSpeakerTypeStreamsAndTheBusyCursor) {
    Loaded rows;
    EXPECT_EQ(rows.driver->speakerTypes, (std::vector<int32_t>{4}));
    EXPECT_EQ(gUserVarSystem->textByName("s_speakerType"), "Stereo");
    rows.setVar("s_cpuUsage", "1");
    rows.setVar("s_soundsPlaying", "1");
    rows.setVar("s_speakerType", "1");
    rows.play(rows.mono);
    rows.frame();
    EXPECT_EQ(rows.driver->speakerTypes, (std::vector<int32_t>{4, 1}));
    const std::string log = rows.env.log();
    EXPECT_NE(log.find("Sound CPU percent = 12.5%\n"), std::string::npos);
    EXPECT_NE(log.find("# sound playing = 1\n"), std::string::npos);
    const int32_t updates = rows.driver->streamUpdates;
    EXPECT_GT(updates, 0);
    static bool busy = false;
    // While the busy cursor shows, the frame must leave the streams alone, so the count stands
    // still; the first frame after it adds exactly one update. The hook belongs to the class, not
    // to one object.
    busy = true;
    SoundSystem::hooks.busyCursorShown = [] { return busy; };
    rows.frame();
    EXPECT_EQ(rows.driver->streamUpdates, updates);
    busy = false;
    rows.frame();
    EXPECT_EQ(rows.driver->streamUpdates, updates + 1);
}

// For the checked speaker types the position in the list is also the value, written as text, so
// Stereo at 4 has the value 4.
TEST(SoundSystem, ListProvidersNameSpeakerTypesAndDevices) {
    Loaded rows;
    std::vector<ListEntry> list;
    gCommandSystem->fillList(list, "getSpeakerTypes");
    ASSERT_EQ(list.size(), 9u);
    EXPECT_EQ(list[4].text, "Stereo");
    EXPECT_EQ(list[4].value, "4");
    EXPECT_EQ(list[8].text, "Prologic2Interior");
    EXPECT_EQ(list[8].value, "8");
    gCommandSystem->fillList(list, "getSoundDevices");
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list[0].text, "Default");
    EXPECT_EQ(list[0].value, "0");
    EXPECT_LE(list.size(), 3u);
}

TEST(SoundSystem, TheConsolesBeepPlaysWhenFoundAndSoundIsOn) {
    Loaded rows;
    // The console asks for the beep as it starts; the sound row gives the hook.
    gDebugSystem->start();
    gResourceSystem->waitUntilLoaded();
    playDebugBeep();
    EXPECT_TRUE(rows.driver->played.empty());  // the beep is missing
    rows.writeAsset("Sounds/debugBeep.ogg", contentFile("Sounds/debugBeep.ogg"));
    // The beep is not asked for again: reloading the ogg files is enough for the one requested at
    // the start.
    gResourceSystem->reloadExtension("ogg", true, -1);
    gResourceSystem->waitUntilLoaded();
    playDebugBeep();
    ASSERT_EQ(rows.driver->played.size(), 1u);
    const SoundChannel* channel = rows.channelOf(rows.driver->played.back());
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->type, SoundTypeStream);
    EXPECT_EQ(channel->owner, -1);  // no local player without a game
    EXPECT_EQ(gResourceSystem->slotName(channel->sound.index), "Sounds/debugBeep.ogg");
}

// initialize takes over the driver it is given: it deletes it when start-up fails and also when
// sound is switched off. Only the failure returns false; sound switched off returns true with
// initialised false, and later calls must do nothing.
TEST(SoundSystem, InitialSoundOffRunsSilentAndAFailingDriverIsAFailure) {
    SystemsEnvironment env(
        SystemsSetup{.dialogs = false, .console = true, .registerCommands = true, .rows = {"sound"}});
    bool deleted = false;
    {
        auto* driver = new FakeSoundDriver(10);
        driver->deleted = &deleted;
        driver->initWorks = false;
        EXPECT_FALSE(gSoundSystem->initialize(driver));
        EXPECT_TRUE(deleted);
        EXPECT_EQ(gSoundDriver.load(), nullptr);
    }
    EXPECT_FALSE(gSoundSystem->initialize(nullptr));
    gUserVarSystem->setTextByName("s_initSound", "0");
    deleted = false;
    auto* driver = new FakeSoundDriver(10);
    driver->deleted = &deleted;
    EXPECT_TRUE(gSoundSystem->initialize(driver));
    EXPECT_TRUE(deleted);  // no driver is kept
    EXPECT_FALSE(gSoundSystem->initialised);
    EXPECT_NE(env.log().find("Skipped sound system initialization\n"), std::string::npos);
    EXPECT_EQ(gUserVarSystem->findVar("s_speakerType"), nullptr);
    // Everything is silently nothing.
    ResourceHandle none;
    gSoundSystem->playSound(1, none, 1, false, WorldPosition{}, 0.0f, 0.0f);
    // With sound off callers get these refusals: a null channel, and -1 for a stream.
    EXPECT_EQ(gSoundSystem->findFreeChannel(), nullptr);
    EXPECT_EQ(gSoundSystem->openPcmStream(nullptr, 2, 22050), -1);
    gSoundSystem->update();
    playDebugBeep();
}
