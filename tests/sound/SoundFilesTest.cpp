// The readers of the sound files: RIFF WAVE chunks and their damage, the
// sound bank and level sound bank texts, and the resources they make.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/RandomSystem.h"
#include "sound/LevelSoundBankResource.h"
#include "sound/SoundTestSupport.h"
#include "sound/WaveFile.h"

using namespace soundtest;

// Damage before the sample data ends in an error with no samples, while data that merely stop
// early still count as Ok with what is there.
TEST(WaveFile, ChunkWalkAndFormatChecksFailClosed) {
    // One channel of 16 bits, so a sample is 2 bytes and the 100 data bytes below make 50 samples.
    const std::string fmtMono16 = chunk("fmt ", formatChunkBody(1, 22050, 16));
    const std::string samples(100, 'x');
    // Only the id and the size are written here; the table adds the 100 real bytes behind it, so
    // the claimed size must be lowered to what the file holds.
    std::string hugeData = "data";
    put32(hugeData, 0x7FFFFFF0u);
    // As a signed 32-bit number this size is below zero; adding it to the read position would move
    // the walk backwards, so the walk must end there, before the valid format chunk that follows.
    std::string negativeChunk = "JUNK";
    put32(negativeChunk, 0x80000000u);
    std::string pastEnd = "JUNK";
    put32(pastEnd, 1000);
    struct Case {
        const char* what;
        std::string file;
        WaveResult result;
        int32_t sampleCount;
        bool cut;
    };
    // The data cut short keep 44 + 40 bytes: 12 of RIFF header, 24 of format chunk and 8 of data
    // chunk header, then 40 data bytes, or 20 samples. The format chunk cut at 30 bytes keeps 12 +
    // 8 bytes of headers and only 10 of its 16 body bytes. The odd chunk of 3 bytes has one pad
    // byte; without skipping it the next chunk id would be read one byte off.
    const std::vector<Case> cases = {
        {"plain", riff(fmtMono16 + chunk("data", samples)), WaveResult::Ok, 50, false},
        {"an odd-sized chunk and its pad byte before the format",
         riff(chunk("odd ", "abc") + fmtMono16 + chunk("data", samples)), WaveResult::Ok, 50, false},
        {"a LIST chunk between format and data",
         riff(fmtMono16 + chunk("LIST", "INFOISFT\x05\0\0\0abcde") + chunk("data", samples)), WaveResult::Ok, 50,
         false},
        {"a format chunk of 18 bytes",
         riff(chunk("fmt ", formatChunkBody(1, 22050, 16) + "\0\0") + chunk("data", samples)), WaveResult::Ok, 50,
         false},
        {"data cut short", riff(fmtMono16 + chunk("data", samples)).substr(0, 44 + 40), WaveResult::Ok, 20, true},
        {"data claiming 2 GB", riff(fmtMono16 + hugeData + samples), WaveResult::Ok, 50, true},
        {"4 bits", riff(chunk("fmt ", formatChunkBody(1, 22050, 4)) + chunk("data", samples)),
         WaveResult::UnsupportedBits, 0, false},
        {"24 bits", riff(chunk("fmt ", formatChunkBody(1, 22050, 24)) + chunk("data", samples)),
         WaveResult::UnsupportedBits, 0, false},
        {"a short format chunk",
         riff(chunk("fmt ", formatChunkBody(1, 22050, 16).substr(0, 12)) + chunk("data", samples)),
         WaveResult::ShortFormat, 0, false},
        {"a format chunk cut by the end of the file", riff(chunk("fmt ", formatChunkBody(1, 22050, 16))).substr(0, 30),
         WaveResult::ShortFormat, 0, false},
        {"no data", riff(fmtMono16), WaveResult::NoData, 0, false},
        {"no format", riff(chunk("data", samples)), WaveResult::NoFormat, 0, false},
        {"a chunk size negative as 32 bits", riff(negativeChunk + fmtMono16 + chunk("data", samples)),
         WaveResult::NoFormat, 0, false},
        {"a chunk running past the end", riff(pastEnd + fmtMono16 + chunk("data", samples)), WaveResult::NoFormat, 0,
         false},
        {"not WAVE", "RIFF\x10\0\0\0AVI " + fmtMono16, WaveResult::NotWave, 0, false},
        {"too short for a header", "RIFF\x04\0\0\0WA", WaveResult::NotWave, 0, false},
        {"empty", "", WaveResult::NotWave, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The samples pointer leads into these bytes, so they must outlive wave.
        std::string bytes = c.file;
        WaveData wave;
        EXPECT_EQ(readWave(bytes.data(), int32_t(bytes.size()), wave), c.result);
        EXPECT_EQ(wave.sampleCount, c.sampleCount);
        EXPECT_EQ(wave.dataCut, c.cut);
        if (c.result == WaveResult::Ok) {
            EXPECT_EQ(wave.channels, 1);
            EXPECT_EQ(wave.sampleRate, 22050);
            EXPECT_EQ(wave.samples[0], 'x');
            // The samples must end inside the buffer, whatever size the chunk claimed. The count
            // is widened to 64 bits before the multiplication.
            EXPECT_LE(wave.samples + int64_t(wave.sampleCount) * 2, bytes.data() + bytes.size());
        }
    }
}

// First the reader alone, then files loaded as resources. sampleCount counts the values of all
// channels together: 64 bytes of 8-bit stereo are 64 samples, and 60 bytes of 16-bit data in three
// channels are 30, not 10.
TEST(WaveFile, ThreeChannelsAndCompressedDataAreReadButNotEveryKindPlays) {
    // The format tag is not looked at: a compressed file reads as samples.
    std::string compressed = riff(chunk("fmt ", formatChunkBody(2, 11025, 8, 2)) + chunk("data", std::string(64, 'y')));
    WaveData wave;
    ASSERT_EQ(readWave(compressed.data(), int32_t(compressed.size()), wave), WaveResult::Ok);
    EXPECT_EQ(wave.formatTag, 2);
    EXPECT_EQ(wave.sampleCount, 64);
    std::string three = riff(chunk("fmt ", formatChunkBody(3, 22050, 16)) + chunk("data", std::string(60, 'z')));
    ASSERT_EQ(readWave(three.data(), int32_t(three.size()), wave), WaveResult::Ok);
    EXPECT_EQ(wave.channels, 3);
    EXPECT_EQ(wave.sampleCount, 30);

    // As resources with sound on: a sample kind the driver takes gets a
    // buffer, three channels get none; the file's bytes are not kept.
    SoundRows rows;
    rows.writeAsset("Sounds/three.wav", three);
    rows.writeAsset("Sounds/mono.wav", waveFile(1, 8, 11025, 30));
    // 60 bytes less 44 of headers leave 16 data bytes, which are 8 samples of 16 bits.
    rows.writeAsset("Sounds/cut.wav", waveFile(1, 16, 11025, 30).substr(0, 60));
    rows.writeAsset("Sounds/bad.wav", "RIFF nonsense");
    struct Case {
        const char* name;
        int32_t samples;
        bool buffer;
    };
    for (const Case& c : {Case{"Sounds/three.wav", 30, false}, Case{"Sounds/mono.wav", 30, true},
                          Case{"Sounds/cut.wav", 8, true}, Case{"Sounds/bad.wav", 0, false}}) {
        SCOPED_TRACE(c.name);
        ResourceHandle handle = rows.load(c.name);
        auto* sound = dynamic_cast<SoundResource*>(handle.get());
        ASSERT_NE(sound, nullptr);
        // Missing means that there is no file. bad.wav exists but cannot be read, so it is not
        // missing and has 0 samples and no buffer.
        EXPECT_FALSE(sound->missing);
        EXPECT_EQ(sound->sampleCount, c.samples);
        EXPECT_EQ(sound->driverBuffer != 0, c.buffer);
        EXPECT_EQ(sound->sampleData, nullptr);
        EXPECT_EQ(sound->buffer, nullptr);
    }
    EXPECT_NE(rows.env.log().find("Sounds/cut.wav: the sample data run past the end of the file"), std::string::npos);
    // A missing file gives a placeholder marked missing.
    ResourceHandle missing = rows.load("Sounds/none.wav");
    auto* placeholder = dynamic_cast<SoundResource*>(missing.get());
    ASSERT_NE(placeholder, nullptr);
    EXPECT_TRUE(placeholder->missing);
}

// Each row parses one text into fresh default settings and compares the settings, the member list
// and the returned problem text, which is empty when nothing was refused.
TEST(SoundBankFile, KeysNumbersAndUnknownTokens) {
    struct Case {
        const char* what;
        std::string text;
        SoundBankSettings want;
        std::vector<std::string> members;
        std::string problem = "";
    };
    SoundBankSettings defaults;
    SoundBankSettings money = defaults;
    money.maxCount = 2;
    money.volume = 0.8f;
    money.volumeVariation = 0.2f;
    SoundBankSettings all{.minDist = 10,
                          .maxDist = 20,
                          .volume = 0.5f,
                          .volumeVariation = 0.1f,
                          .pitch = 2,
                          .pitchVariation = 0.3f,
                          .playDuringPause = true,
                          .maxCount = 3,
                          .maxCountStartedAtOnce = 1};
    // A key without its number stores 0 and not the default. PlayDuringPause also reads 0, which
    // matches the default of false, so it needs no line here.
    SoundBankSettings zeroed = defaults;
    zeroed.minDist = 0;
    zeroed.volume = 0;
    zeroed.maxCount = 0;
    // A line can hold several keys: after the unknown Echo and its 3 the parser still picks up
    // Volume. In the last row Volume nan is refused and the later Volume 0.8 still counts; 1e999
    // overflows a float to infinity and is refused like inf. The refused keys are reported in file
    // order.
    const std::vector<Case> cases = {
        {"the sample content's money bank",
         contentFile("Sounds/Items/money.snd"),
         money,
         {"Sounds/Items/coin1.wav", "Sounds/Items/coin2.wav"}},
        {"every key, any letter case",
         "sound a.wav\nMINDIST 10\nmaxdist 20\nVolume 0.5\nVolumeVariation 0.1\nPitch 2\nPitchVariation 0.3\n"
         "PlayDuringPause 1\nMaxCount 3\nMaxCountStartedAtOnce 1\nSound \"b c.ogg\"\n",
         all,
         {"a.wav", "b c.ogg"}},
        {"keys without their numbers read 0", "MinDist\nVolume\nMaxCount\nPlayDuringPause\nSound\n", zeroed, {}},
        {"unknown tokens are skipped",
         "Echo 3 Volume 0.8 // a comment\nSound x.wav Loud\nMaxCount 2\n"
         "/* Sound y.wav */ VolumeVariation 0.2\n",
         money,
         {"x.wav"}},
        {"empty", "", defaults, {}},
        {"numbers that are not finite keep the defaults",
         "Volume nan\nVolume 0.8\nPitch inf\nMaxCount 2\nVolumeVariation 0.2\nMinDist -inf\nMaxDist 1e999\n"
         "PitchVariation NAN\nSound x.wav\n",
         money,
         {"x.wav"},
         "numbers that are not finite refused: Volume, Pitch, MinDist, MaxDist, PitchVariation"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SoundBankSettings got;
        std::vector<std::string> members;
        EXPECT_EQ(parseSoundBank(c.text.data(), int32_t(c.text.size()), got, members), c.problem);
        EXPECT_EQ(members, c.members);
        EXPECT_FLOAT_EQ(got.minDist, c.want.minDist);
        EXPECT_FLOAT_EQ(got.maxDist, c.want.maxDist);
        EXPECT_FLOAT_EQ(got.volume, c.want.volume);
        EXPECT_FLOAT_EQ(got.volumeVariation, c.want.volumeVariation);
        EXPECT_FLOAT_EQ(got.pitch, c.want.pitch);
        EXPECT_FLOAT_EQ(got.pitchVariation, c.want.pitchVariation);
        EXPECT_EQ(got.playDuringPause, c.want.playDuringPause);
        EXPECT_EQ(got.maxCount, c.want.maxCount);
        EXPECT_EQ(got.maxCountStartedAtOnce, c.want.maxCountStartedAtOnce);
    }
}

// Unlike in a sound bank, a number that is not finite costs the whole line here and not just the
// one value.
TEST(LevelSoundBankFile, RandomAndBaseSoundLines) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::vector<float>> numbers;  // delay, interval, chance, min, max
        std::vector<std::string> sounds;
        std::string base;
        std::string problem = "";
    };
    // Numbers missing at the end of a line become 0, so a.wav 4 2 gives 4, 2, 0, 0, 0, and a sixth
    // number is ignored. A randomSound without a name must not take the next line's first word as
    // its name. In the last row a.wav and c.wav are refused, which makes the 2 in the problem
    // text, and b.wav between them stays.
    const std::vector<Case> cases = {
        {"the heath",
         contentFile("Sounds/heath.lsb"),
         {{10, 2, 0.5f, 100, 300}, {6, 3, 0.3f, 50, 200}},
         {"Sounds/Ambient/crow.wav", "Sounds/Ambient/cricket.wav"},
         "Sounds/Ambient/wind.wav"},
        {"missing numbers count as 0",
         "RANDOMSOUND a.wav 4 2\nrandomSound b.wav\nBaseSound c.ogg\n",
         {{4, 2, 0, 0, 0}, {0, 0, 0, 0, 0}},
         {"a.wav", "b.wav"},
         "c.ogg"},
        {"unknown tokens and a name-less line",
         "wind 3\nrandomSound\nrandomSound d.wav 1 2 3 4 5 6\nbaseSound\n",
         {{1, 2, 3, 4, 5}},
         {"d.wav"},
         ""},
        {"an empty quoted name", "randomSound \"\" 1 2 3 4 5\nrandomSound e.wav 7\n", {{7, 0, 0, 0, 0}}, {"e.wav"}, ""},
        {"empty", "", {}, {}, ""},
        {"a line with a number that is not finite is refused",
         "randomSound a.wav 1 2 nan 4 5\nrandomSound b.wav 1 2 0.5 4 5\nrandomSound c.wav inf\n",
         {{1, 2, 0.5f, 4, 5}},
         {"b.wav"},
         "",
         "2 randomSound lines with numbers that are not finite refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<RandomSoundLine> lines;
        std::string base;
        EXPECT_EQ(parseLevelSoundBank(c.text.data(), int32_t(c.text.size()), lines, base), c.problem);
        // An ASSERT, because the loop indexes the expected tables by the number of parsed lines.
        ASSERT_EQ(lines.size(), c.sounds.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].sound, c.sounds[i]);
            const std::vector<float> got{lines[i].delay, lines[i].interval, lines[i].chance, lines[i].minDistance,
                                         lines[i].maxDistance};
            EXPECT_EQ(got, c.numbers[i]);
        }
        EXPECT_EQ(base, c.base);
    }
}

// The expected ticks are worked out first from a copy of the random stream, then the bank runs for
// 100 ticks and must play on just those. Any other draw from that stream in between would break
// the match.
TEST(LevelSoundBank, RandomSoundsPlayOnTheirTicksAroundThePlayer) {
    SoundRows rows;
    rows.writeAsset("Sounds/crow.wav", waveFile(1, 16, 22050, 400));
    rows.writeAsset("Sounds/wind.wav", waveFile(1, 16, 22050, 400));
    rows.writeAsset("Sounds/heath.lsb", "randomSound Sounds/crow.wav 10 2 0.5 100 300\nbaseSound Sounds/wind.wav\n");
    rows.writeAsset("Sounds/lost.lsb", "randomSound Sounds/never.wav 0 0.5 1 1 2\n");
    ResourceHandle handle = rows.load("Sounds/heath.lsb");
    auto* bank = dynamic_cast<LevelSoundBankResource*>(gResourceSystem->getResourceIfPresent(handle.index));
    ASSERT_NE(bank, nullptr);
    ASSERT_EQ(bank->randomSounds.size(), 1u);

    // The draws of the rule, made on a copy of the general stream: every 2 s
    // a chance of one half; a sound is followed by 10 quiet seconds.
    RandomSystem copy(gRandomSystem->state(RandomGeneral));
    copy.seed(RandomGeneral, gRandomSystem->state(RandomGeneral));
    std::vector<int> expected;
    for (int tick = 0, nextCheck = 0; tick < 100; ++tick) {
        if (tick != nextCheck) continue;
        nextCheck = tick + 4;  // 2 s of 0.5 s ticks
        if (copy.randomFloat(RandomGeneral) < 0.5f) {
            // A hit costs three more draws, and they must be consumed here as well, or the next
            // chance draw would read the wrong number of the stream.
            for (int i = 0; i < 3; ++i) copy.randomFloat(RandomGeneral);
            expected.push_back(tick);
            // 10 s are 20 ticks, counted from the hit and not added to the interval: after a hit
            // at tick 0 the next check is at tick 20, after a miss at tick 4. So 100 ticks hold at
            // most five sounds.
            nextCheck = tick + 20;  // the quiet 10 s outlast the interval
        }
    }
    // Without a hit the comparison below would pass with two empty lists and prove nothing.
    ASSERT_FALSE(expected.empty());

    std::vector<int> playedAt;
    for (int tick = 0; tick < 100; ++tick) {
        const size_t before = rows.driver->played.size();
        bank->update(0.5f);
        if (rows.driver->played.size() > before) {
            playedAt.push_back(tick);
            // played holds source numbers, so its last entry leads to the position of the sound
            // just started. The distance is measured from the origin, and the lower bound allows
            // for rounding.
            const WorldPosition3& at = rows.driver->sources[size_t(rows.driver->played.back())].position;
            const float distance = std::sqrt(at.x * at.x + at.y * at.y);
            EXPECT_GE(distance, 100.0f - 1e-3f);
            EXPECT_LT(distance, 300.0f);
        }
        rows.frame(500);
    }
    EXPECT_EQ(playedAt, expected);

    // A sound whose file is missing never plays, however sure its chance.
    ResourceHandle lostHandle = rows.load("Sounds/lost.lsb");
    auto* lost = dynamic_cast<LevelSoundBankResource*>(gResourceSystem->getResourceIfPresent(lostHandle.index));
    ASSERT_NE(lost, nullptr);
    const size_t before = rows.driver->played.size();
    for (int tick = 0; tick < 10; ++tick) lost->update(0.5f);
    EXPECT_EQ(rows.driver->played.size(), before);
}

// The base sound fades over 5 s each way: 2500 ms after the start the volume is half, another 2500
// ms complete it, and 5000 ms after the stop the channel is free again.
TEST(LevelSoundBank, TheBaseSoundLoopsWithAFadeAndFadesOut) {
    SoundRows rows;
    rows.writeAsset("Sounds/wind.wav", waveFile(1, 16, 22050, 400));
    rows.writeAsset("Sounds/quiet.lsb", "baseSound Sounds/wind.wav\n");
    ResourceHandle handle = rows.load("Sounds/quiet.lsb");
    auto* bank = dynamic_cast<LevelSoundBankResource*>(gResourceSystem->getResourceIfPresent(handle.index));
    ASSERT_NE(bank, nullptr);
    gResourceSystem->waitUntilLoaded();
    bank->startBaseSound();
    SoundChannel* channel = gSoundSystem->findChannel(-1, -2);
    ASSERT_NE(channel, nullptr);
    EXPECT_TRUE(channel->looping);
    EXPECT_TRUE(channel->fadingUp);
    rows.frame(2500);
    EXPECT_NEAR(channel->volume, 0.5f, 1e-3f);
    rows.frame(2500);
    bank->stopBaseSound();
    EXPECT_TRUE(channel->fadingOut);
    rows.frame(5000);
    EXPECT_FALSE(channel->inUse);
    // A missing level bank is no resource at all.
    ResourceHandle none = rows.load("Sounds/none.lsb");
    EXPECT_EQ(gResourceSystem->getResourceIfPresent(none.index), nullptr);
}

// Loading must find a bank that reaches itself, directly or through others, and empty it, because
// choosing a member could otherwise go round without end. Nesting without a circle stays allowed,
// and a list over the limit is cut rather than refused.
TEST(SoundBank, BanksThatListThemselvesPlayNothingAndLongOnesAreCut) {
    SoundRows rows;
    rows.writeAsset("Sounds/coin.wav", waveFile(1, 16, 22050, 400));
    // Backslash and other letter case still name the same file, so this is a bank listing itself.
    // The good coin line does not rescue it: the bank ends with 0 members.
    rows.writeAsset("Sounds/self.snd", "Sound sounds\\SELF.snd\nSound Sounds/coin.wav\n");
    // The circle a, b, c and back to a runs through both kinds of bank, sound banks and a level
    // bank.
    rows.writeAsset("Sounds/a.snd", "Sound Sounds/coin.wav\nSound Sounds/b.snd\n");
    rows.writeAsset("Sounds/b.snd", "Sound Sounds/c.lsb\n");
    rows.writeAsset("Sounds/c.lsb", "baseSound Sounds/a.snd\n");
    // A bank of banks that does not come back is left as it is.
    rows.writeAsset("Sounds/outer.snd", "Sound Sounds/inner.snd\nSound Sounds/coin.wav\n");
    rows.writeAsset("Sounds/inner.snd", "Sound Sounds/coin.wav\n");
    std::string longBank;
    // The limit is 4096, so 4106 lines are written and 10 must be cut.
    for (size_t i = 0; i < kMaxBankMembers + 10; ++i) longBank += "Sound Sounds/coin.wav\n";
    rows.writeAsset("Sounds/long.snd", longBank);
    struct Case {
        const char* name;
        size_t members;
    };
    for (const Case& c : {Case{"Sounds/self.snd", 0}, Case{"Sounds/a.snd", 0}, Case{"Sounds/outer.snd", 2},
                          Case{"Sounds/long.snd", kMaxBankMembers}}) {
        SCOPED_TRACE(c.name);
        ResourceHandle handle = rows.load(c.name);
        auto* bank = dynamic_cast<SoundBankResource*>(handle.get());
        ASSERT_NE(bank, nullptr);
        EXPECT_EQ(bank->members.size(), c.members);
    }
    ResourceHandle level = rows.load("Sounds/c.lsb");
    auto* levelBank = dynamic_cast<LevelSoundBankResource*>(gResourceSystem->getResourceIfPresent(level.index));
    ASSERT_NE(levelBank, nullptr);
    // A level bank in the circle loses its base sound instead of a member list.
    EXPECT_FALSE(levelBank->baseSound.isSet());
    const std::string log = rows.env.log();
    for (const char* line : {"Sounds/self.snd: the bank lists itself; it plays nothing\n",
                             "Sounds/a.snd: the bank lists itself through Sounds/b.snd; it plays nothing\n",
                             "Sounds/c.lsb: the bank lists itself through Sounds/a.snd; it plays nothing\n",
                             "Sounds/long.snd: more than 4096 members; 10 cut\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << log;
    EXPECT_EQ(log.find("outer.snd"), std::string::npos) << log;
}
