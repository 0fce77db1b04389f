#pragma once
// An Ogg file with a Theora picture stream and an optional Vorbis sound
// stream, read a step at a time: the container's pages, the decoders' state
// and the conversion of a decoded picture to RGBA. No GL and no sound here:
// the movie player, the movie generator's check and the benchmarks share it.
#include <ogg/ogg.h>
#include <theora/theoradec.h>
#include <vorbis/codec.h>

#include <cstdint>
#include <functional>
#include <string>

class MovieStream {
public:
    // Fills the buffer with up to size bytes: the count read, 0 at the end.
    using Reader = std::function<size_t(char* buffer, size_t size)>;

    // The bytes each read asks for.
    static constexpr size_t kReadStep = 4096;
    // A larger frame is refused: its side x side x 4 buffer size comes from the file.
    static constexpr uint32_t kMaxFrameSide = 4096;

    MovieStream();
    ~MovieStream();
    MovieStream(const MovieStream&) = delete;
    MovieStream& operator=(const MovieStream&) = delete;

    // Reads the headers of both streams and makes the decoders. False (with
    // the reason) when the headers cannot be read, no Theora stream is found,
    // or its pixel format or frame size is refused; everything is cleared then.
    bool open(Reader reader, std::string& reason);
    void close();

    bool hasVideo() const { return hasVideo_; }
    bool hasSound() const { return hasSound_; }
    const th_info& videoInfo() const { return theoraInfo_; }
    int32_t soundChannels() const { return hasSound_ ? vorbisInfo_.channels : 0; }
    int32_t soundRate() const { return hasSound_ ? int32_t(vorbisInfo_.rate) : 0; }

    // Takes the next sound packet into the synthesis; false when the stream
    // holds none (more file data is needed).
    bool decodeSoundPacket();
    // The decoded samples waiting (per channel), 0 when dry; and how many
    // of them were used.
    int32_t pendingSamples(float*** channels);
    void samplesUsed(int32_t count);

    // Takes the next picture packet and decodes it; its display time in
    // seconds. False when the stream holds none.
    bool decodeVideoPacket(double& frameTime);
    // The planes of the last decoded picture.
    bool decodedPlanes(th_ycbcr_buffer planes);

    // Reads one step of the file and hands every whole page to its stream;
    // false once the file has ended.
    bool readMore();
    bool atEnd() const { return atEnd_; }

private:
    bool readStep();
    void handPagesToStreams();
    bool readHeaders(std::string& reason);

    Reader reader_;
    bool atEnd_ = false;
    bool syncReady_ = false;
    ogg_sync_state sync_{};
    ogg_page page_{};
    ogg_stream_state theoraStream_{};
    ogg_stream_state vorbisStream_{};
    bool hasVideo_ = false;
    bool hasSound_ = false;
    th_info theoraInfo_{};
    th_comment theoraComment_{};
    th_setup_info* theoraSetup_ = nullptr;
    th_dec_ctx* decoder_ = nullptr;
    bool theoraInfoReady_ = false;
    vorbis_info vorbisInfo_{};
    vorbis_comment vorbisComment_{};
    vorbis_dsp_state vorbisDsp_{};
    vorbis_block vorbisBlock_{};
    bool vorbisInfoReady_ = false;
    bool vorbisSynthesisReady_ = false;
};

// Converts a decoded picture (frame width x height texels from the planes'
// origins) to RGBA rows of `width` texels, each chroma sample read with the
// plane's own subsampling (4:2:0, 4:2:2 or 4:4:4 by the Theora pixel format).
// Integer arithmetic: c = (298 Y) >> 8, red = c + ((409 Cr - 56992) >> 8),
// green = c + ((34784 - 208 Cr - 100 Cb) >> 8), blue = c + ((516 Cb - 70688) >> 8).
void convertYCbCrToRgba(const th_ycbcr_buffer planes, int32_t width, int32_t height, int32_t pixelFormat,
                        uint8_t* rgba);
