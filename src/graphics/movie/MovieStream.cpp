/*
 * Splits an Ogg file into one Theora stream and at most one Vorbis stream, decodes both packet by
 * packet, and turns decoded pictures into RGBA bytes. File bytes go from the reader into sync_,
 * leave it as pages, and wait in theoraStream_ and vorbisStream_ until a decode call takes a
 * packet. When a decode call returns false, the caller runs readMore and tries again, until the
 * file has ended. A successful open must come first; the ready flags record which library states
 * exist, so that close can release a half-opened movie.
 */
#include "graphics/movie/MovieStream.h"

#include <algorithm>
#include <cstring>

MovieStream::MovieStream() = default;

MovieStream::~MovieStream() { close(); }

// Also runs from open, before a new movie and after a refused one, so each library state is
// released under its own flag or pointer, which is then reset; a second call releases nothing
// twice. The Vorbis block and synthesis state go before vorbisInfo_, which the synthesis state
// refers to.
void MovieStream::close() {
    if (decoder_) th_decode_free(decoder_);
    decoder_ = nullptr;
    if (theoraSetup_) th_setup_free(theoraSetup_);
    theoraSetup_ = nullptr;
    if (theoraInfoReady_) {
        th_comment_clear(&theoraComment_);
        th_info_clear(&theoraInfo_);
    }
    theoraInfoReady_ = false;
    if (vorbisSynthesisReady_) {
        vorbis_block_clear(&vorbisBlock_);
        vorbis_dsp_clear(&vorbisDsp_);
    }
    vorbisSynthesisReady_ = false;
    if (vorbisInfoReady_) {
        vorbis_comment_clear(&vorbisComment_);
        vorbis_info_clear(&vorbisInfo_);
    }
    vorbisInfoReady_ = false;
    if (hasVideo_) ogg_stream_clear(&theoraStream_);
    if (hasSound_) ogg_stream_clear(&vorbisStream_);
    hasVideo_ = false;
    hasSound_ = false;
    if (syncReady_) ogg_sync_clear(&sync_);
    syncReady_ = false;
    atEnd_ = false;
    reader_ = nullptr;
}

// An empty read, or no room from the sync buffer, sets atEnd_: later calls return false without
// asking the reader again until open starts over.
bool MovieStream::readStep() {
    if (atEnd_) return false;
    char* buffer = ogg_sync_buffer(&sync_, long(kReadStep));
    const size_t count = buffer ? reader_(buffer, kReadStep) : 0;
    if (count == 0) {
        atEnd_ = true;
        return false;
    }
    // The minimum keeps the count told to libogg within the kReadStep bytes reserved above,
    // whatever number the reader returns.
    ogg_sync_wrote(&sync_, long(std::min(count, kReadStep)));
    return true;
}

// Moves whole pages from sync_ to the stream queues. A page cut off by the end of the last read
// stays in sync_ until readMore brings the rest.
void MovieStream::handPagesToStreams() {
    while (ogg_sync_pageout(&sync_, &page_) > 0) {
        // Pages of other streams are ignored (pagein refuses a foreign serial).
        if (hasVideo_) ogg_stream_pagein(&theoraStream_, &page_);
        if (hasSound_) ogg_stream_pagein(&vorbisStream_, &page_);
    }
}

bool MovieStream::readMore() {
    if (!readStep()) return false;
    handPagesToStreams();
    return true;
}

// Works in two phases: the beginning-of-stream pages pick the streams, then the remaining header
// packets are parsed. On failure it returns with the streams still held, and open clears them.
bool MovieStream::readHeaders(std::string& reason) {
    int32_t theoraHeaders = 0;
    int32_t vorbisHeaders = 0;
    ogg_packet packet;
    // The beginning-of-stream pages come first: each stream's first packet
    // says what it is.
    bool streamsStarting = true;
    // The first page that starts no stream has already left sync_, so it must be handed to the
    // streams after the loop, or the packets on it would be lost.
    bool pageWaiting = false;
    while (streamsStarting) {
        if (ogg_sync_pageout(&sync_, &page_) <= 0) {
            if (!readStep()) {
                reason = "the file ends inside its headers";
                return false;
            }
            continue;
        }
        if (!ogg_page_bos(&page_)) {
            streamsStarting = false;
            pageWaiting = true;
            break;
        }
        ogg_stream_state candidate;
        ogg_stream_init(&candidate, ogg_page_serialno(&page_));
        ogg_stream_pagein(&candidate, &page_);
        if (ogg_stream_packetout(&candidate, &packet) != 1) {
            ogg_stream_clear(&candidate);
            continue;
        }
        if (!hasVideo_ && th_decode_headerin(&theoraInfo_, &theoraComment_, &theoraSetup_, &packet) > 0) {
            // The byte copy hands the candidate's heap buffers to theoraStream_, so the candidate
            // must not be cleared on this path; hasVideo_ makes close release them. The sound
            // branch does the same.
            std::memcpy(&theoraStream_, &candidate, sizeof candidate);
            hasVideo_ = true;
            theoraHeaders = 1;
        } else if (!hasSound_ && vorbisHeaders == 0 &&
                   vorbis_synthesis_headerin(&vorbisInfo_, &vorbisComment_, &packet) == 0) {
            std::memcpy(&vorbisStream_, &candidate, sizeof candidate);
            hasSound_ = true;
            vorbisHeaders = 1;
        } else {
            // Neither kind, or a second stream of a kind already found.
            ogg_stream_clear(&candidate);
        }
    }
    if (pageWaiting) {
        if (hasVideo_) ogg_stream_pagein(&theoraStream_, &page_);
        if (hasSound_) ogg_stream_pagein(&vorbisStream_, &page_);
    }
    // Theora and Vorbis both have three header packets. The first came from the opening page, so
    // two remain per stream; counting to 3 leaves the data packets behind them queued for
    // decoding.
    while ((hasVideo_ && theoraHeaders < 3) || (hasSound_ && vorbisHeaders < 3)) {
        int result = 0;
        while (hasVideo_ && theoraHeaders < 3 && (result = ogg_stream_packetout(&theoraStream_, &packet)) != 0) {
            // A hole is fatal here, unlike during playback, because the decoder cannot be set up
            // with a header missing.
            if (result < 0 || th_decode_headerin(&theoraInfo_, &theoraComment_, &theoraSetup_, &packet) <= 0) {
                reason = "bad picture headers";
                return false;
            }
            ++theoraHeaders;
        }
        while (hasSound_ && vorbisHeaders < 3 && (result = ogg_stream_packetout(&vorbisStream_, &packet)) != 0) {
            if (result < 0 || vorbis_synthesis_headerin(&vorbisInfo_, &vorbisComment_, &packet) != 0) {
                reason = "bad sound headers";
                return false;
            }
            ++vorbisHeaders;
        }
        // Tested again after the queues are drained, so that a file which stops right after its
        // last header is not refused for lacking another page.
        if (!((hasVideo_ && theoraHeaders < 3) || (hasSound_ && vorbisHeaders < 3))) break;
        if (ogg_sync_pageout(&sync_, &page_) > 0) {
            if (hasVideo_) ogg_stream_pagein(&theoraStream_, &page_);
            if (hasSound_) ogg_stream_pagein(&vorbisStream_, &page_);
        } else if (!readStep()) {
            reason = "the file ends inside its headers";
            return false;
        }
    }
    return true;
}

bool MovieStream::open(Reader reader, std::string& reason) {
    close();
    reader_ = std::move(reader);
    ogg_sync_init(&sync_);
    syncReady_ = true;
    th_info_init(&theoraInfo_);
    th_comment_init(&theoraComment_);
    theoraInfoReady_ = true;
    vorbis_info_init(&vorbisInfo_);
    vorbis_comment_init(&vorbisComment_);
    vorbisInfoReady_ = true;

    bool accepted = readHeaders(reason);
    if (accepted && !hasVideo_) {
        reason = "no picture stream";
        accepted = false;
    }
    // The reserved value lies between the valid formats, so the upper bound alone would let it
    // through.
    if (accepted && (theoraInfo_.pixel_fmt == TH_PF_RSVD || theoraInfo_.pixel_fmt > TH_PF_444)) {
        reason = "unsupported pixel format";
        accepted = false;
    }
    if (accepted && (theoraInfo_.frame_width == 0 || theoraInfo_.frame_height == 0 ||
                     theoraInfo_.frame_width > kMaxFrameSide || theoraInfo_.frame_height > kMaxFrameSide)) {
        reason = "frame size out of range";
        accepted = false;
    }
    if (accepted) {
        decoder_ = th_decode_alloc(&theoraInfo_, theoraSetup_);
        if (!decoder_) {
            reason = "the picture decoder refused its setup";
            accepted = false;
        }
    }
    if (accepted && hasSound_) {
        if (vorbis_synthesis_init(&vorbisDsp_, &vorbisInfo_) != 0) {
            reason = "the sound decoder refused its setup";
            accepted = false;
        } else {
            vorbis_block_init(&vorbisDsp_, &vorbisBlock_);
            vorbisSynthesisReady_ = true;
        }
    }
    if (!accepted) {
        close();
        return false;
    }
    // Pages that were read along with the last headers are queued now, so the first decode calls
    // can find packets without another read.
    handPagesToStreams();
    return true;
}

// True means a packet was taken, not that samples are ready: one that fails synthesis is dropped
// and still counts, and the first good one yields no samples because Vorbis overlaps neighbouring
// blocks.
bool MovieStream::decodeSoundPacket() {
    if (!vorbisSynthesisReady_) return false;
    ogg_packet packet;
    int result;
    // A hole in the stream is reported once; the packets after it follow.
    while ((result = ogg_stream_packetout(&vorbisStream_, &packet)) < 0) {}
    if (result == 0) return false;
    if (vorbis_synthesis(&vorbisBlock_, &packet) == 0) vorbis_synthesis_blockin(&vorbisDsp_, &vorbisBlock_);
    return true;
}

// Points channels at the synthesis state's own buffers. The same samples come back until
// samplesUsed releases them.
int32_t MovieStream::pendingSamples(float*** channels) {
    if (!vorbisSynthesisReady_) return 0;
    const int count = vorbis_synthesis_pcmout(&vorbisDsp_, channels);
    return count > 0 ? int32_t(count) : 0;
}

void MovieStream::samplesUsed(int32_t count) {
    if (vorbisSynthesisReady_ && count > 0) vorbis_synthesis_read(&vorbisDsp_, count);
}

bool MovieStream::decodeVideoPacket(double& frameTime) {
    if (!decoder_) return false;
    ogg_packet packet;
    int result;
    while ((result = ogg_stream_packetout(&theoraStream_, &packet)) < 0) {}
    if (result == 0) return false;
    // Stays negative when the decoder rejects the packet, which the test below relies on.
    ogg_int64_t granule = -1;
    th_decode_packetin(decoder_, &packet, &granule);
    // A packet that did not decode keeps the last frame's time.
    if (granule >= 0) frameTime = th_granule_time(decoder_, granule);
    return true;
}

// The planes point into the decoder's memory, so use them before the next decodeVideoPacket or
// close.
bool MovieStream::decodedPlanes(th_ycbcr_buffer planes) {
    return decoder_ && th_decode_ycbcr_out(decoder_, planes) == 0;
}

namespace {

inline uint8_t clampByte(int32_t value) { return uint8_t(value < 0 ? 0 : (value > 255 ? 255 : value)); }

// The per-sample terms of the conversion, worked out once: a frame then
// costs a few table reads and adds per pixel.
struct ConversionTables {
    int16_t luma[256];
    int16_t red[256];   // from Cr
    int16_t blue[256];  // from Cb
    // Video black (16, 128, 128) gives luma 4768 >> 8 = 18 and chroma terms of -4640 >> 8 = -19,
    // so each channel sums to -1 and is clamped to 0. Luma 235 gives 273 - 19 = 254.
    ConversionTables() {
        for (int32_t i = 0; i < 256; ++i) {
            luma[i] = int16_t((298 * i) >> 8);
            red[i] = int16_t((409 * i - 56992) >> 8);
            blue[i] = int16_t((516 * i - 70688) >> 8);
        }
    }
};

const ConversionTables& conversionTables() {
    static const ConversionTables tables;
    return tables;
}

// A channel's value, its sum held to 0..255 by one table read: sums run
// from -277 to 535.
struct ClampTable {
    // Moves the lowest sum, -277, to entry 107. Through the shifted pointer of clampTable, indexes
    // -384 to 639 are valid.
    static constexpr int32_t kOffset = 384;
    uint8_t values[1024];
    ClampTable() {
        for (int32_t i = 0; i < 1024; ++i) values[i] = clampByte(i - kOffset);
    }
};

const uint8_t* clampTable() {
    static const ClampTable table;
    return table.values + ClampTable::kOffset;
}

// The red, green and blue terms are chroma offsets still to be added to luma c. Red sits in the
// low byte, so a little-endian machine stores R, G, B, A; memcpy lets out be unaligned.
inline void writePixel(uint8_t* out, const uint8_t* clamp, int32_t c, int32_t red, int32_t green, int32_t blue) {
    const uint32_t pixel =
        uint32_t(clamp[c + red]) | uint32_t(clamp[c + green]) << 8 | uint32_t(clamp[c + blue]) << 16 | 0xff000000u;
    std::memcpy(out, &pixel, 4);
}

}  // namespace

void convertYCbCrToRgba(const th_ycbcr_buffer planes, int32_t width, int32_t height, int32_t pixelFormat,
                        uint8_t* rgba) {
    const ConversionTables& tables = conversionTables();
    const uint8_t* clamp = clampTable();
    // Each chroma plane is read with the subsampling its format gives it.
    const int32_t xShift = pixelFormat == TH_PF_444 ? 0 : 1;
    const int32_t yShift = pixelFormat == TH_PF_420 ? 1 : 0;
    width = std::min(width, int32_t(planes[0].width));
    height = std::min(height, int32_t(planes[0].height));
    for (int32_t y = 0; y < height; ++y) {
        // The offset is signed because a Theora plane's stride may be negative.
        const unsigned char* luma = planes[0].data + ptrdiff_t(y) * planes[0].stride;
        const unsigned char* cb = planes[1].data + ptrdiff_t(y >> yShift) * planes[1].stride;
        const unsigned char* cr = planes[2].data + ptrdiff_t(y >> yShift) * planes[2].stride;
        uint8_t* out = rgba + size_t(y) * size_t(width) * 4;
        // One chroma sample covers 1 << xShift pixels of the row.
        const int32_t step = 1 << xShift;
        int32_t x = 0;
        // Takes whole chroma samples while they fit. With width 5 and step 2, samples 0 and 1
        // cover pixels 0 to 3, and the loop below draws pixel 4 from sample 2.
        for (int32_t sample = 0; x + step <= width; ++sample) {
            const int32_t blueSample = cb[sample];
            const int32_t redSample = cr[sample];
            const int32_t red = tables.red[redSample];
            // Green depends on both chroma samples, so it has no 256-entry table and is worked out
            // once per sample pair.
            const int32_t green = (34784 - 208 * redSample - 100 * blueSample) >> 8;
            const int32_t blue = tables.blue[blueSample];
            for (int32_t i = 0; i < step; ++i, ++x, out += 4)
                writePixel(out, clamp, tables.luma[luma[x]], red, green, blue);
        }
        for (; x < width; ++x, out += 4) {
            const int32_t blueSample = cb[x >> xShift];
            const int32_t redSample = cr[x >> xShift];
            writePixel(out, clamp, tables.luma[luma[x]], tables.red[redSample],
                       (34784 - 208 * redSample - 100 * blueSample) >> 8, tables.blue[blueSample]);
        }
    }
}
