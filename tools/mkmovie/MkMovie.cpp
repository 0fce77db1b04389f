// mkmovie: writes the sample pack's intro movie and the movie player's test
// clips: Ogg files with a Theora picture (moving colour bars over a
// gradient, the frame number drawn as a row of 16 black or white blocks
// along the top, most significant bit first) and a Vorbis tone sweep.
//
//   mkmovie CONTENT FIXTURES          writes Movies/intro.ogv under CONTENT
//                                     and the test clips into FIXTURES
//   mkmovie --check CONTENT FIXTURES  decodes the committed files and compares
//                                     their frame count, size, frame numbers
//                                     and the mean colour of every bar
//
// The encoders' bytes may change with their versions, so the check looks at
// the decoded pictures rather than at the bytes.
#include <theora/theoraenc.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "../common/GeneratorFiles.h"
#include "graphics/movie/MovieStream.h"

namespace {

// Theora codes frames in 16 by 16 blocks, and 320 by 240 is 20 by 15 of them. That is why
// encodeClip can give the frame and the picture the same size with zero offsets; another size must
// stay a multiple of 16 both ways.
constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 240;
constexpr int32_t kRate = 24;
constexpr int32_t kSampleRate = 22050;
// 16 bits can number frames 0 to 65535, and 320 / 16 gives blocks 20 texels wide. The width must
// stay divisible by this count, or drawFrame's block index would run past 15.
constexpr int32_t kBlockCount = 16;
constexpr int32_t kBlockHeight = 16;
constexpr int32_t kBarCount = 4;
constexpr int32_t kBarWidth = 48;
// The bars cover rows 48 to 167. Both edges are even, so halved chroma rows meet them exactly.
constexpr int32_t kBarTop = 48;
constexpr int32_t kBarBottom = 168;
constexpr uint8_t kBarColours[kBarCount][3] = {{200, 40, 40}, {40, 200, 40}, {40, 40, 200}, {200, 200, 40}};
// How far a decoded bar's mean may lie from its colour.
constexpr int32_t kBarTolerance = 10;

// One file to write and check. Its path is also its key in buildClips' maps.
struct Clip {
    std::string path;  // under the content or the fixture folder
    bool content = false;
    // Left 0 for a cut clip, whose length follows from the bytes kept.
    int32_t frames = 0;
    int32_t pixelFormat = TH_PF_420;
    bool sound = true;
    // A copy of another clip cut short: 1 inside its headers, 2 in the middle.
    int32_t cut = 0;
    // The path of the clip to cut. It must name an uncut fixture clip, because buildClips looks it
    // up in the fixtures map only.
    std::string source;
};

// Both writing and checking walk this one list, so a new entry is written and checked alike. The
// initialisers follow the order of Clip's fields.
const std::vector<Clip>& clips() {
    static const std::vector<Clip> list = {
        {"Movies/intro.ogv", true, 3 * kRate, TH_PF_420, true, 0, ""},
        {"clip-420.ogv", false, 2 * kRate, TH_PF_420, true, 0, ""},
        {"clip-422.ogv", false, kRate, TH_PF_422, true, 0, ""},
        {"clip-444.ogv", false, kRate, TH_PF_444, true, 0, ""},
        {"clip-silent.ogv", false, kRate, TH_PF_420, false, 0, ""},
        {"cut-in-headers.ogv", false, 0, TH_PF_420, true, 1, "clip-420.ogv"},
        {"cut-mid-stream.ogv", false, 0, TH_PF_420, true, 2, "clip-420.ogv"},
    };
    return list;
}

// The left edge of bar i in frame n: moving right 2 texels a frame, on even
// columns, the four never overlapping.
int32_t barLeft(int32_t bar, int32_t frame) { return (8 + 72 * bar + 2 * frame) % (kWidth - kBarWidth); }

// Integer BT.601 conversion to video range, where luma runs from 16 to 235. Adding 128 before the
// shift by 8 rounds to nearest. The red bar {200, 40, 40} gives y = (19488 >> 8) + 16 = 92, cb =
// (-5952 >> 8) + 128 = 104 and cr = (18048 >> 8) + 128 = 198; the negative shift rounds down, to
// -24.
void toYCbCr(const uint8_t rgb[3], int32_t& y, int32_t& cb, int32_t& cr) {
    const int32_t r = rgb[0], g = rgb[1], b = rgb[2];
    y = ((66 * r + 129 * g + 25 * b + 128) >> 8) + 16;
    cb = ((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128;
    cr = ((112 * r - 94 * g - 18 * b + 128) >> 8) + 128;
}

// The picture of frame n as full-resolution Y, Cb and Cr.
void drawFrame(int32_t frame, std::vector<uint8_t>& ys, std::vector<uint8_t>& cbs, std::vector<uint8_t>& crs) {
    ys.assign(size_t(kWidth * kHeight), 0);
    cbs.assign(ys.size(), 0);
    crs.assign(ys.size(), 0);
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            // The gradient stays well inside video range: luma goes from 40 in row 0 to 139 in row
            // 239, while blue rises from 108 to 147 and red falls from 144 to 113 across the
            // width.
            int32_t luma = 40 + y * 100 / kHeight;
            int32_t blue = 128 + (x - kWidth / 2) / 8;
            int32_t red = 128 - (x - kWidth / 2) / 10;
            if (y < kBlockHeight) {
                // Block 0 at the left takes bit 15 and block 15 takes bit 0. Frame 5, binary 101,
                // turns blocks 13 and 15 white, columns 260 to 279 and 300 to 319. frameNumberOf
                // reads the number back in the same order.
                const int32_t bit = (frame >> (kBlockCount - 1 - x / (kWidth / kBlockCount))) & 1;
                luma = bit ? 235 : 16;
                blue = red = 128;
            } else if (y >= kBarTop && y < kBarBottom) {
                // A bar replaces the gradient values set above. As the bars never overlap, at most
                // one matches a texel and their order doesn't matter.
                for (int32_t bar = 0; bar < kBarCount; ++bar) {
                    const int32_t left = barLeft(bar, frame);
                    if (x >= left && x < left + kBarWidth) toYCbCr(kBarColours[bar], luma, blue, red);
                }
            }
            const size_t at = size_t(y * kWidth + x);
            ys[at] = uint8_t(luma);
            cbs[at] = uint8_t(blue);
            crs[at] = uint8_t(red);
        }
    }
}

// A finished page held back until both streams are encoded, so that they can be interleaved by
// time.
struct TimedPage {
    double time;
    int32_t stream;  // 0 picture, 1 sound: picture first at equal times
    std::string bytes;
};

// Copies the page out, because an ogg_page only points into its stream's buffers, which later
// calls on that stream reuse.
std::string pageBytes(const ogg_page& page) {
    return std::string(reinterpret_cast<const char*>(page.header), size_t(page.header_len)) +
           std::string(reinterpret_cast<const char*>(page.body), size_t(page.body_len));
}

// The sound: a sweep from 300 to 1200 Hz at a third of full scale.
std::vector<float> toneSweep(int32_t samples) {
    std::vector<float> out(static_cast<size_t>(samples));
    // The phase is summed sample by sample, so the wave stays continuous while its frequency
    // rises. Computing it as frequency times time would sweep faster than intended.
    double phase = 0.0;
    for (int32_t i = 0; i < samples; ++i) {
        const double hertz = 300.0 + 900.0 * double(i) / double(samples);
        phase += 2.0 * 3.14159265358979 * hertz / kSampleRate;
        out[size_t(i)] = float(0.3 * std::sin(phase));
    }
    return out;
}

// Encodes one uncut clip in memory and returns the whole file. headerBytes receives the length of
// the header pages at its start, which buildClips needs to place the cuts.
std::string encodeClip(const Clip& clip, size_t& headerBytes) {
    std::string file;
    std::vector<TimedPage> pages;
    ogg_page page;
    ogg_packet packet;

    th_info info;
    th_info_init(&info);
    info.frame_width = kWidth;
    info.frame_height = kHeight;
    info.pic_width = kWidth;
    info.pic_height = kHeight;
    info.pic_x = 0;
    info.pic_y = 0;
    info.fps_numerator = kRate;
    info.fps_denominator = 1;
    info.aspect_numerator = 1;
    info.aspect_denominator = 1;
    info.colorspace = TH_CS_UNSPECIFIED;
    info.pixel_fmt = th_pixel_fmt(clip.pixelFormat);
    // With no target bitrate the encoder works at a constant quality, on Theora's scale of 0 to
    // 63.
    info.target_bitrate = 0;
    info.quality = 48;
    // The low 6 bits of a granule position count the frames since the last keyframe, and the bits
    // above them number the keyframe.
    info.keyframe_granule_shift = 6;
    th_enc_ctx* encoder = th_encode_alloc(&info);
    th_comment comment;
    th_comment_init(&comment);
    ogg_stream_state picture;
    // The serial numbers, 1 here and 2 for the sound, must differ for a reader to tell the streams
    // apart. Being fixed, they add no change between runs.
    ogg_stream_init(&picture, 1);

    // These stay uninitialised for a silent clip, so each use below must remain under a test of
    // clip.sound.
    vorbis_info soundInfo;
    vorbis_comment soundComment;
    vorbis_dsp_state soundDsp;
    vorbis_block soundBlock;
    ogg_stream_state sound;
    if (clip.sound) {
        vorbis_info_init(&soundInfo);
        vorbis_encode_init_vbr(&soundInfo, 1, kSampleRate, 0.1f);
        vorbis_comment_init(&soundComment);
        vorbis_analysis_init(&soundDsp, &soundInfo);
        vorbis_block_init(&soundDsp, &soundBlock);
        ogg_stream_init(&sound, 2);
    }

    // Each stream's first header alone on its first page, picture first;
    // then the other headers.
    bool first = true;
    // Must run until it returns 0 before the first frame goes in. Only the first header is flushed
    // here; the others wait in the picture stream, because Ogg wants the opening pages of both
    // streams ahead of any other page.
    while (th_encode_flushheader(encoder, &comment, &packet) > 0) {
        ogg_stream_packetin(&picture, &packet);
        if (first) {
            while (ogg_stream_flush(&picture, &page)) file += pageBytes(page);
            first = false;
        }
    }
    if (clip.sound) {
        ogg_packet identification, commentPacket, setup;
        vorbis_analysis_headerout(&soundDsp, &soundComment, &identification, &commentPacket, &setup);
        ogg_stream_packetin(&sound, &identification);
        while (ogg_stream_flush(&sound, &page)) file += pageBytes(page);
        ogg_stream_packetin(&sound, &commentPacket);
        ogg_stream_packetin(&sound, &setup);
    }
    while (ogg_stream_flush(&picture, &page)) file += pageBytes(page);
    if (clip.sound)
        while (ogg_stream_flush(&sound, &page)) file += pageBytes(page);
    // The flushes above emptied both streams, so this is an exact page boundary and picture or
    // sound data starts on a fresh page.
    headerBytes = file.size();

    std::vector<uint8_t> ys, cbs, crs;
    // 4:4:4 keeps chroma at 320 by 240, 4:2:2 halves the width to 160 by 240, and 4:2:0 halves
    // both to 160 by 120.
    const int32_t chromaWidth = clip.pixelFormat == TH_PF_444 ? kWidth : kWidth / 2;
    const int32_t chromaHeight = clip.pixelFormat == TH_PF_420 ? kHeight / 2 : kHeight;
    std::vector<uint8_t> cbPlane(size_t(chromaWidth * chromaHeight)), crPlane(cbPlane.size());
    double lastPictureTime = 0.0;
    for (int32_t frame = 0; frame < clip.frames; ++frame) {
        drawFrame(frame, ys, cbs, crs);
        const int32_t stepX = kWidth / chromaWidth, stepY = kHeight / chromaHeight;
        for (int32_t y = 0; y < chromaHeight; ++y) {
            for (int32_t x = 0; x < chromaWidth; ++x) {
                // Takes the top left texel of each group instead of an average. The bars start on
                // even columns and rows, so no chroma sample mixes a bar with the gradient.
                const size_t from = size_t(y * stepY * kWidth + x * stepX);
                cbPlane[size_t(y * chromaWidth + x)] = cbs[from];
                crPlane[size_t(y * chromaWidth + x)] = crs[from];
            }
        }
        th_ycbcr_buffer planes;
        planes[0] = {kWidth, kHeight, kWidth, ys.data()};
        planes[1] = {chromaWidth, chromaHeight, chromaWidth, cbPlane.data()};
        planes[2] = {chromaWidth, chromaHeight, chromaWidth, crPlane.data()};
        th_encode_ycbcr_in(encoder, planes);
        // Telling the encoder which frame is last lets it mark the final packet as the end of the
        // stream. For that frame the loop below also flushes, so a partly filled page isn't lost.
        const int last = frame + 1 == clip.frames ? 1 : 0;
        while (th_encode_packetout(encoder, last, &packet) > 0) ogg_stream_packetin(&picture, &packet);
        while (last ? ogg_stream_flush(&picture, &page) : ogg_stream_pageout(&picture, &page)) {
            const int64_t granule = ogg_page_granulepos(&page);
            // A granule position of -1 means that no packet ends on this page. The page then keeps
            // the time of the one before it, so times never go missing in the sort.
            if (granule >= 0) lastPictureTime = th_granule_time(encoder, granule);
            pages.push_back({lastPictureTime, 0, pageBytes(page)});
        }
    }

    if (clip.sound) {
        // Multiplies before dividing, since 22050 / 24 is not whole: 72 frames give 66150 samples,
        // exactly 3 seconds, where dividing first would give 66096.
        const int32_t samples = clip.frames * kSampleRate / kRate;
        const std::vector<float> sweep = toneSweep(samples);
        for (int32_t at = 0; at < samples; at += 1024) {
            // The last piece may be short: 66150 samples make 64 full pieces and one of 614.
            const int32_t count = std::min(1024, samples - at);
            float** buffer = vorbis_analysis_buffer(&soundDsp, count);
            std::copy(sweep.begin() + at, sweep.begin() + at + count, buffer[0]);
            vorbis_analysis_wrote(&soundDsp, count);
        }
        // Writing 0 samples marks the end of the sound. Without it the encoder would hold back the
        // tail and never mark a last packet.
        vorbis_analysis_wrote(&soundDsp, 0);
        // The time of the latest sound page. Pages left for the final flush get one second more,
        // which sorts them behind the sound pages already queued.
        double lastSoundTime = 0.0;
        while (vorbis_analysis_blockout(&soundDsp, &soundBlock) == 1) {
            // No packet is taken here because the block goes through the bitrate manager, and
            // vorbis_bitrate_flushpacket hands the packets out.
            vorbis_analysis(&soundBlock, nullptr);
            vorbis_bitrate_addblock(&soundBlock);
            while (vorbis_bitrate_flushpacket(&soundDsp, &packet)) {
                ogg_stream_packetin(&sound, &packet);
                while (ogg_stream_pageout(&sound, &page)) {
                    const int64_t granule = ogg_page_granulepos(&page);
                    if (granule >= 0) lastSoundTime = vorbis_granule_time(&soundDsp, granule);
                    pages.push_back({lastSoundTime, 1, pageBytes(page)});
                }
            }
        }
        while (ogg_stream_flush(&sound, &page)) pages.push_back({lastSoundTime + 1.0, 1, pageBytes(page)});
        // The block goes before the dsp state and the info last, because the earlier ones refer to
        // it.
        ogg_stream_clear(&sound);
        vorbis_block_clear(&soundBlock);
        vorbis_dsp_clear(&soundDsp);
        vorbis_comment_clear(&soundComment);
        vorbis_info_clear(&soundInfo);
    }
    // The two streams' pages in time order, each stream's own order kept.
    std::stable_sort(pages.begin(), pages.end(), [](const TimedPage& a, const TimedPage& b) {
        // Pages of one stream with equal times compare as equivalent, so the stable sort leaves
        // them as queued. A plain sort could swap them and break the stream.
        return a.time < b.time || (a.time == b.time && a.stream < b.stream);
    });
    for (const TimedPage& timed : pages) file += timed.bytes;
    ogg_stream_clear(&picture);
    th_comment_clear(&comment);
    th_encode_free(encoder);
    th_info_clear(&info);
    return file;
}

// Returns the content files and fills fixtures with the rest, both keyed by path. The uncut clips
// are encoded in a first pass, so a cut clip may stand anywhere in the list relative to its
// source.
std::map<std::string, std::string> buildClips(std::map<std::string, std::string>& fixtures) {
    std::map<std::string, std::string> content;
    std::map<std::string, size_t> headers;
    for (const Clip& clip : clips()) {
        if (clip.cut) continue;
        size_t headerBytes = 0;
        std::string bytes = encodeClip(clip, headerBytes);
        headers[clip.path] = headerBytes;
        (clip.content ? content : fixtures)[clip.path] = std::move(bytes);
    }
    for (const Clip& clip : clips()) {
        if (!clip.cut) continue;
        const std::string& source = fixtures[clip.source];
        // With 4000 header bytes in a file of 20000, cut 1 would keep 2000 bytes and cut 2 would
        // keep 4000 + 16000 / 2 = 12000. The cut ignores page boundaries, so the last page is
        // normally incomplete.
        const size_t keep = clip.cut == 1 ? headers[clip.source] / 2
                                          : headers[clip.source] + (source.size() - headers[clip.source]) / 2;
        // Adding this entry doesn't disturb the source reference, since a std::map never moves its
        // elements.
        fixtures[clip.path] = source.substr(0, keep);
    }
    return content;
}

// ---- The check ----

struct Decoded {
    bool opened = false;
    std::string reason;
    int32_t width = 0, height = 0, channels = 0, pixelFormat = -1;
    int32_t frames = 0;
    std::vector<int32_t> numbers;
    // Worst distance of a bar's mean from its colour, over all frames.
    int32_t worstBar = 0;
};

// Samples the green byte at the middle of each block, row 8 and columns 10, 30 and so on at width
// 320. Staying clear of the edges and splitting at 128 lets the number survive lossy coding.
int32_t frameNumberOf(const std::vector<uint8_t>& rgba, int32_t width) {
    int32_t number = 0;
    const int32_t blockWidth = width / kBlockCount;
    for (int32_t block = 0; block < kBlockCount; ++block) {
        const size_t at = (size_t(kBlockHeight / 2) * size_t(width) + size_t(block * blockWidth + blockWidth / 2)) * 4;
        number = number * 2 + (rgba[at + 1] > 128 ? 1 : 0);
    }
    return number;
}

Decoded decodeFile(const std::string& path) {
    Decoded out;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        // checkClips compares this exact word, so that an absent file doesn't pass as one cut
        // inside its headers.
        out.reason = "missing";
        return out;
    }
    MovieStream stream;
    out.opened =
        stream.open([file](char* buffer, size_t size) { return std::fread(buffer, 1, size, file); }, out.reason);
    if (out.opened) {
        const th_info& info = stream.videoInfo();
        out.width = int32_t(info.frame_width);
        out.height = int32_t(info.frame_height);
        out.channels = stream.soundChannels();
        out.pixelFormat = int32_t(info.pixel_fmt);
        std::vector<uint8_t> rgba(size_t(out.width) * size_t(out.height) * 4);
        double time = 0.0;
        for (;;) {
            // The sound is decoded but not compared; the pending count goes straight back as used.
            while (stream.decodeSoundPacket()) {
                float** samples = nullptr;
                stream.samplesUsed(stream.pendingSamples(&samples));
            }
            // With no picture packet at hand, more of the file is read and the sound gets its turn
            // again. The loop ends once nothing more can be read.
            if (!stream.decodeVideoPacket(time)) {
                if (!stream.readMore()) break;
                continue;
            }
            th_ycbcr_buffer planes;
            // A packet that yields no picture is not counted as a frame.
            if (!stream.decodedPlanes(planes)) continue;
            convertYCbCrToRgba(planes, out.width, out.height, int32_t(info.pixel_fmt), rgba.data());
            const int32_t number = frameNumberOf(rgba, out.width);
            out.numbers.push_back(number);
            ++out.frames;
            for (int32_t bar = 0; bar < kBarCount; ++bar) {
                int64_t sums[3] = {0, 0, 0};
                int64_t count = 0;
                // Places the bar by the number read from the picture, not by the count of frames
                // so far, so a skipped frame doesn't also show up as wrong colours. The margin of
                // 6 texels keeps blurred edges out, leaving 36 by 108 = 3888 texels.
                const int32_t left = barLeft(bar, number) + 6;
                for (int32_t y = kBarTop + 6; y < kBarBottom - 6; ++y) {
                    for (int32_t x = left; x < left + kBarWidth - 12; ++x) {
                        const uint8_t* texel = &rgba[(size_t(y) * size_t(out.width) + size_t(x)) * 4];
                        for (int c = 0; c < 3; ++c) sums[c] += texel[c];
                        ++count;
                    }
                }
                // Keeps the largest distance in any channel. A mean of 193 against 200 counts as
                // 7, within the tolerance of 10.
                for (int c = 0; c < 3; ++c)
                    out.worstBar = std::max(out.worstBar, std::abs(int32_t(sums[c] / count) - kBarColours[bar][c]));
            }
        }
    }
    std::fclose(file);
    return out;
}

// Prints each difference and returns how many there were. It goes on after a failure, so one run
// reports on the whole list.
int checkClips(const std::string& contentFolder, const std::string& fixtureFolder) {
    int failures = 0;
    auto fail = [&failures](const std::string& path, const std::string& what) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), what.c_str());
        ++failures;
    };
    for (const Clip& clip : clips()) {
        const std::string path = (clip.content ? contentFolder : fixtureFolder) + "/" + clip.path;
        const Decoded decoded = decodeFile(path);
        // This clip passes only if the file exists and the stream refuses to open it; there is
        // nothing further to compare.
        if (clip.cut == 1) {
            if (decoded.opened || decoded.reason == "missing") fail(clip.path, "should be cut inside its headers");
            continue;
        }
        if (!decoded.opened) {
            fail(clip.path, "does not open: " + decoded.reason);
            continue;
        }
        if (decoded.width != kWidth || decoded.height != kHeight) fail(clip.path, "wrong frame size");
        if (decoded.channels != (clip.sound ? 1 : 0)) fail(clip.path, "wrong sound channels");
        if (decoded.pixelFormat != clip.pixelFormat) fail(clip.path, "wrong pixel format");
        // Numbers must run from 0 without a gap. If frame 10 of 48 were lost, the 37 pictures
        // after it would each be reported, and the frame count as well.
        for (size_t i = 0; i < decoded.numbers.size(); ++i)
            if (decoded.numbers[i] != int32_t(i))
                fail(clip.path, "frame " + std::to_string(i) + " shows another number");
        const int32_t expected = clip.cut ? 0 : clip.frames;
        if (clip.cut == 2) {
            // 2 * kRate is the length of clip-420.ogv, the source of this cut. It must change
            // along with that clip's length or the choice of source.
            if (decoded.frames <= 0 || decoded.frames >= 2 * kRate) fail(clip.path, "not cut in the middle");
        } else if (decoded.frames != expected) {
            fail(clip.path, std::to_string(decoded.frames) + " frames, not " + std::to_string(expected));
        }
        if (decoded.worstBar > kBarTolerance)
            fail(clip.path, "a bar's colour is off by " + std::to_string(decoded.worstBar));
    }
    return failures;
}

}  // namespace

int main(int argc, char** argv) {
    // Drops the program name. --check counts only as the first argument, and what remains must be
    // exactly the two folders.
    std::vector<std::string> args(argv + 1, argv + argc);
    const bool check = !args.empty() && args.front() == "--check";
    if (check) args.erase(args.begin());
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: mkmovie CONTENT FIXTURES | mkmovie --check CONTENT FIXTURES\n");
        return 2;
    }
    if (check) {
        const int failures = checkClips(args[0], args[1]);
        if (failures) std::fprintf(stderr, "%d difference(s): run mkmovie to write the clips again\n", failures);
        // Exit status 1 means differences here or a failed write below, and 2 means wrong usage.
        return failures ? 1 : 0;
    }
    std::map<std::string, std::string> fixtures;
    const std::map<std::string, std::string> content = buildClips(fixtures);
    // The fixtures are written only if the content files succeeded.
    return writeFiles(args[0], content) && writeFiles(args[1], fixtures) ? 0 : 1;
}
