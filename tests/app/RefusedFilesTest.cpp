// Damaged and hostile files planted in a copy of the content pack: each one
// is named in one warning that says what was refused or cut, what still
// plays says nothing, and the run goes on. The text files are in
// tests/fixtures/refused; the binary and the large ones are made here.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/Driver.h"
#include "engine/resources/ResourceSystem.h"
#include "sound/SoundTestSupport.h"

using namespace soundtest;

namespace {
const std::string kSource = THORNVALE_SOURCE_DIR;

// Bytes that are no text of any kind, the same on every run.
std::string noise(size_t size, uint32_t seed) {
    // A linear congruential step on uint32_t, where overflow wraps by definition, so a seed gives
    // the same bytes on every platform. The top byte is taken because the low bits of such a
    // generator repeat quickly: the lowest merely alternates.
    std::string out;
    for (size_t i = 0; i < size; ++i) {
        seed = seed * 1664525u + 1013904223u;
        out += char(seed >> 24);
    }
    return out;
}

// One Ogg page holding one packet, with its checksum.
std::string oggPage(const std::string& packet, uint8_t flags, uint32_t serial) {
    // The segment count has to fit in one byte, so the packet may hold at most 65024 bytes; one
    // more would need 256 lacing values and the count would wrap to 0.
    std::string page = "OggS";
    page += '\0';
    page += char(flags);
    for (int i = 0; i < 8; ++i) page += '\0';  // granule position
    put32(page, serial);
    put32(page, 0);  // sequence number
    put32(page, 0);  // checksum, filled below
    std::string lacing;
    size_t left = packet.size();
    // A lacing value below 255 ends the packet, so the loop also takes an exact 255 and leaves a
    // closing 0: 255 bytes give 255, 0, and 300 give 255, 45.
    while (left >= 255) {
        lacing += char(255);
        left -= 255;
    }
    lacing += char(left);
    page += char(lacing.size());
    page += lacing + packet;
    // Ogg's CRC starts at 0, goes high bit first and has no final inversion. It covers the whole
    // page while the checksum field still holds zeros, so it must run after everything is appended
    // and before the field is filled.
    uint32_t crc = 0;
    for (unsigned char byte : page) {
        crc ^= uint32_t(byte) << 24;
        for (int bit = 0; bit < 8; ++bit) crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    // The checksum sits after 4 + 1 + 1 + 8 + 4 + 4 = 22 bytes of header, lowest byte first.
    for (int i = 0; i < 4; ++i) page[size_t(22 + i)] = char((crc >> (8 * i)) & 0xFF);
    return page;
}

// The extensible format chunk of 16-bit PCM over the channels.
std::string extensibleFormat(int32_t channels) {
    std::string body = formatChunkBody(channels, 22050, 16, 0xFFFE);
    // The 22 counts what follows it: 2 + 4 + 2 + 14 bytes. A change to those fields has to keep
    // this sum.
    put16(body, 22);  // extra bytes
    put16(body, 16);  // valid bits
    put32(body, 0);   // channel mask
    put16(body, 1);   // sub-format: PCM
    // The length is given because the text starts with a zero byte; without it the string would
    // come out empty.
    body += std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    return chunk("fmt ", body);
}

// One expected outcome. The same name serves as the path to request, as the start of the log line,
// and as the list of files the log may mention.
struct Planted {
    std::string file;     // under Assets/
    int32_t line;         // named after the file; 0 for none
    std::string message;  // the one line naming the file says it; empty: no line names it
};

// The files made here, by name under Assets/.
std::vector<std::pair<std::string, std::string>> madeFiles() {
    const std::string samples(200, 'x');
    const std::string data = chunk("data", samples);
    // Assembled by hand because the size has to be false: it claims 4096 bytes, far more than the
    // short body and the data chunk behind it. The format fields themselves are good, so the
    // samples can still be played.
    std::string longFormat = "fmt ";
    put32(longFormat, 0x1000);
    longFormat += formatChunkBody(1, 22050, 16);
    std::string hugeChunk = "JUNK";
    // Adding the 8 bytes of chunk header to this size in 32 bits wraps round to 6, so careless
    // arithmetic would step to a place inside the file. The chunk stands before the format, which
    // leaves nothing to play by.
    put32(hugeChunk, 0xFFFFFFFEu);
    std::string nested = "zzRefused/deep\n{\n";
    for (int i = 0; i < 200000; ++i) nested += "{ ";
    nested += "\n";
    for (int i = 0; i < 200000; ++i) nested += "} ";
    nested += "\n}\n";
    std::string many;
    for (int i = 0; i <= 4096; ++i) many += "zzRefused/many" + std::to_string(i) + " { }\n";
    std::string bigBank;
    // 5000 members against a limit of 4096 leaves the 904 that the warning reports as cut.
    for (int i = 0; i < 5000; ++i) bigBank += "Sound Sounds/Items/coin1.wav\n";
    // The first half of a real stream keeps its opening, so half.ogg is expected to be called cut
    // short rather than not Vorbis.
    const std::string theme = contentFile("Sounds/Music/theme.ogg");
    // Sound Ogg pages around another codec: the refusal has to come from the packet, not from a
    // broken container.
    std::string opusHead = "OpusHead";
    opusHead += char(1);
    opusHead += char(2);
    put16(opusHead, 312);
    put32(opusHead, 48000);
    put16(opusHead, 0);
    opusHead += char(0);
    return {
        {"Sounds/Refused/formatPastEnd.wav", riff(longFormat + data)},
        {"Sounds/Refused/hugeChunk.wav", riff(hugeChunk + chunk("fmt ", formatChunkBody(1, 22050, 16)) + data)},
        {"Sounds/Refused/noChannels.wav", riff(chunk("fmt ", formatChunkBody(0, 22050, 16)) + data)},
        {"Sounds/Refused/noRate.wav", riff(chunk("fmt ", formatChunkBody(1, 0, 16)) + data)},
        {"Sounds/Refused/sevenChannels.wav", riff(chunk("fmt ", formatChunkBody(7, 22050, 16)) + data)},
        {"Sounds/Refused/24bit.wav", riff(chunk("fmt ", formatChunkBody(1, 22050, 24)) + data)},
        {"Sounds/Refused/float.wav", riff(chunk("fmt ", formatChunkBody(1, 22050, 32, 3)) + data)},
        {"Sounds/Refused/surround.wav", riff(extensibleFormat(6) + data)},
        {"Sounds/Refused/extensibleStereo.wav", riff(extensibleFormat(2) + data)},
        {"Sounds/Refused/opus.ogg", oggPage(opusHead, 0x02, 7) + oggPage("OpusTags", 0x04, 7)},
        {"Sounds/Refused/noise.ogg", noise(4000, 3)},
        {"Sounds/Refused/half.ogg", theme.substr(0, theme.size() / 2)},
        {"Sounds/Refused/big.snd", bigBank},
        {"Shaders/zz_nested.sdr", nested},
        {"Shaders/zz_many.sdr", many},
        {"UI/zz_noise.mnu", noise(3000, 5)},
        {"UI/zz_comment.mnu", "name RefusedComment\nWidget\n{\n    internalName First\n}\n/* " + noise(300, 7)},
        {"UI/zz_type.mnu", "MenuType Gallery\nname RefusedType\n"},
        {"UI/zz_merge.mnu", "mergeWith RefusedNobody\nname RefusedMerge\n"},
    };
}

// The number of the last line, counted from 1. Text ending in a line break counts the empty line
// after it, so "a\n" gives 2.
int32_t lineCount(const std::string& text) { return 1 + int32_t(std::count(text.begin(), text.end(), '\n')); }
}  // namespace

TEST(RefusedFiles, EachPlantedFileIsNamedInOneWarningAndWhatPlaysSaysNothing) {
    TempFolder base("thornvale-refused-");
    namespace fs = std::filesystem;
    // The second copy lays the fixtures over the content already there; without overwriting, a
    // file present in both would make it throw.
    const auto options = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
    fs::copy(kSource + "/content", base.path, options);
    fs::copy(kSource + "/tests/fixtures/refused", base.path, options);
    for (const auto& [name, bytes] : madeFiles()) ASSERT_TRUE(writeWholeFile(base.path + "/Assets/" + name, bytes));

    // The expected line is taken from the fixture itself, so the menu can grow or shrink without a
    // change to the table.
    const std::string cutMenu = readWholeFile(kSource + "/tests/fixtures/refused/Assets/UI/zz_cut.mnu");
    // The two loop banks name each other, and each must get a warning of its own.
    const std::vector<Planted> planted = {
        {"Sounds/Refused/formatPastEnd.wav", 0,
         "the \"fmt \" chunk runs past the end of the file; the samples after it are played"},
        {"Sounds/Refused/hugeChunk.wav", 0, "a chunk's size runs past the end of the file before the \"fmt \" chunk"},
        {"Sounds/Refused/noChannels.wav", 0, "no channels"},
        {"Sounds/Refused/noRate.wav", 0, "unsupported sample rate: 0 Hz"},
        {"Sounds/Refused/sevenChannels.wav", 0, "unsupported channel count: 7"},
        {"Sounds/Refused/24bit.wav", 0, "unsupported sample format: 24-bit"},
        {"Sounds/Refused/float.wav", 0, "unsupported sample format: 32-bit float"},
        {"Sounds/Refused/surround.wav", 0, "unsupported channel count: 6"},
        {"Sounds/Refused/extensibleStereo.wav", 0, ""},
        {"Sounds/Refused/opus.ogg", 0, "not Vorbis data"},
        {"Sounds/Refused/noise.ogg", 0, "not Vorbis data"},
        {"Sounds/Refused/half.ogg", 0, "the stream is cut short"},
        {"Sounds/Refused/self.snd", 0, "the bank lists itself; it plays nothing"},
        {"Sounds/Refused/loopA.snd", 0, "the bank lists itself through Sounds/Refused/loopB.snd; it plays nothing"},
        {"Sounds/Refused/loopB.snd", 0, "the bank lists itself through Sounds/Refused/loopA.snd; it plays nothing"},
        {"Sounds/Refused/numbers.snd", 0, "numbers that are not finite refused: Volume, Pitch, MinDist, MaxDist"},
        {"Sounds/Refused/big.snd", 0, "more than 4096 members; 904 cut"},
        {"Sounds/Refused/numbers.lsb", 0, "2 randomSound lines with numbers that are not finite refused"},
        {"Sounds/Refused/self.lsb", 0, "the bank lists itself; it plays nothing"},
        {"Shaders/zz_unclosed.sdr", 9,
         "the block of shader \"zzRefused/open\" is not closed before the end of the file"},
        {"Shaders/zz_numbers.sdr", 5, "a number that is not finite reads as 0"},
        {"Shaders/zz_stages.sdr", 36, "shader \"zzRefused/layers\" has more than 8 stages; the rest are not used"},
        {"Shaders/zz_nested.sdr", 3, "a block inside a stage is skipped"},
        {"Shaders/zz_many.sdr", 4097, "more than 4096 shaders; the rest of the file is not read"},
        {"UI/zz_noise.mnu", 1, "no menu text; the rest of the menu is not read"},
        {"UI/zz_cut.mnu", lineCount(cutMenu), "the file ends inside a Widget block; the rest of the menu is not read"},
        {"UI/zz_comment.mnu", 6, "a comment opened here is never closed; the rest of the menu is not read"},
        {"UI/zz_type.mnu", 0, "Unknown menu type Gallery; no menu is made from it"},
        {"UI/zz_merge.mnu", 0, "the menu RefusedNobody it merges into is not loaded before it; the file is not used"},
    };

    DriverOptions run;
    run.baseFolder = base.path;
    run.frames = 2;
    size_t samplesMade = 0;
    // The sounds are requested after the first frame, leaving another frame to run once the
    // damaged ones have been met. The lambda holds references to planted and samplesMade, which
    // outlive the run.
    run.afterFrame = [&](int frame) {
        if (frame != 0) return;
        // One handle per row, in the table's order. Rows that are not sounds keep an unrequested
        // handle, and the null check on the cast below passes over whatever yields no sound.
        std::vector<ResourceHandle> handles(planted.size());
        for (size_t i = 0; i < planted.size(); ++i)
            if (planted[i].file.rfind("Sounds/", 0) == 0) gResourceSystem->request(planted[i].file, handles[i]);
        // Without this wait a sound could still be loading when its buffer is checked, and the
        // count would depend on timing.
        gResourceSystem->waitUntilLoaded();
        for (const ResourceHandle& handle : handles) {
            auto* sample = dynamic_cast<SoundResource*>(gResourceSystem->getResourceIfPresent(handle.index));
            if (sample && !dynamic_cast<MusicResource*>(sample) && sample->driverBuffer) ++samplesMade;
        }
    };
    const DriverResult result = runDriver(run);
    EXPECT_EQ(result.exitCode, 0);
    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");

    for (const Planted& p : planted) {
        SCOPED_TRACE(p.file);
        // The lines about the file: those that start with its name.
        std::vector<std::string> lines;
        // Only a match at the start of a line counts. The warning for loopA.snd mentions loopB.snd
        // further along, which would otherwise give loopB.snd two lines.
        for (size_t at = log.find(p.file); at != std::string::npos; at = log.find(p.file, at + 1)) {
            if (at > 0 && log[at - 1] != '\n') continue;
            // On a last line without a line break the length comes out huge, and substr stops at
            // the end of the log.
            lines.push_back(log.substr(at, log.find('\n', at) - at));
        }
        if (p.message.empty()) {
            // The streamed text is evaluated only when the check fails, so front() is not called
            // on an empty list.
            EXPECT_TRUE(lines.empty()) << lines.front();
            continue;
        }
        // An assertion rather than an expectation, since lines[0] is read below; a wrong count
        // ends the whole test, with the log printed.
        ASSERT_EQ(lines.size(), 1u) << log;
        // With a line number this gives "Shaders/zz_numbers.sdr:5: a number that is not finite
        // reads as 0"; with 0 the name is followed directly by ": ".
        const std::string said = p.file + (p.line ? ":" + std::to_string(p.line) : "") + ": " + p.message;
        EXPECT_NE(lines[0].find(said), std::string::npos) << lines[0];
    }
    // The readers say nothing of the content's own files: every line about a
    // sound, shader or menu file names a planted one.
    for (size_t begin = 0, end; begin < log.size(); begin = end + 1) {
        end = log.find('\n', begin);
        if (end == std::string::npos) end = log.size();
        const std::string line = log.substr(begin, end - begin);
        const size_t colon = line.find(':');
        // A space before the first colon marks a sentence rather than a file name. If the line has
        // no space, find gives npos, which is not below colon, and the line is kept.
        if (colon == std::string::npos || line.find(' ') < colon) continue;
        // Cutting at the first colon also drops a line number, so "UI/zz_comment.mnu:6: ..." gives
        // the bare name.
        const std::string file = line.substr(0, colon);
        if (file.rfind("Sounds/", 0) != 0 && file.rfind("Shaders/", 0) != 0 && file.rfind("UI/", 0) != 0) continue;
        EXPECT_TRUE(std::any_of(planted.begin(), planted.end(), [&](const Planted& p) { return p.file == file; }))
            << line;
    }
    // What plays still plays: the stretched format chunk (with its warning)
    // and the extensible stereo file.
    EXPECT_EQ(samplesMade, 2u);
}
