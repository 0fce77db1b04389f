#pragma once
// One Ogg Vorbis decoder over a file held in memory: vorbisfile reads the
// stream source's bytes through callbacks, so nothing is copied and the file
// is never touched on disk.
#include <cstdint>
#include <memory>
#include <string>

struct OggVorbis_File;
struct StreamSource;

class VorbisStream {
public:
    VorbisStream();
    ~VorbisStream();
    VorbisStream(const VorbisStream&) = delete;
    VorbisStream& operator=(const VorbisStream&) = delete;

    // Opens the decoder over the source's bytes from their start; false when
    // they are no Ogg Vorbis stream. An open decoder is closed first.
    bool open(const StreamSource* source);
    void close();
    bool isOpen() const { return open_; }
    int32_t channels() const { return channels_; }
    int32_t rate() const { return rate_; }
    // Fills out with 16-bit signed samples until capacity bytes are there or
    // the decoder gives no more; the bytes decoded.
    int32_t decode(char* out, int32_t capacity, bool bigEndian);
    // Back to the first sample; false when the stream cannot seek.
    bool rewind();

    // Why a file held in memory would not play as a whole Ogg Vorbis stream
    // ("not Vorbis data", "the stream is cut short"); empty when it would.
    // Reads only the headers and the last pages.
    static std::string problem(const char* data, int32_t size);

private:
    // The decoder's read, seek, close and tell over the source's bytes.
    friend struct VorbisCallbacks;

    std::unique_ptr<OggVorbis_File> file_;
    const StreamSource* source_ = nullptr;
    int64_t offset_ = 0;
    int32_t channels_ = 0;
    int32_t rate_ = 0;
    bool open_ = false;
};
