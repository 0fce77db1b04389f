#include "sound/VorbisStream.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "sound/SoundDriver.h"

struct VorbisCallbacks {
    static size_t read(void* ptr, size_t size, size_t count, void* data) {
        VorbisStream* self = static_cast<VorbisStream*>(data);
        const StreamSource* source = self->source_;
        if (!source || !source->data || size == 0 || self->offset_ >= source->size) return 0;
        const size_t left = size_t(source->size - self->offset_);
        // size x count, less at the end; never multiplied past what is left.
        const size_t wanted = count > left / size ? left : size * count;
        std::memcpy(ptr, source->data + self->offset_, wanted);
        self->offset_ += int64_t(wanted);
        return wanted;
    }

    static int seek(void* data, ogg_int64_t offset, int whence) {
        VorbisStream* self = static_cast<VorbisStream*>(data);
        if (!self->source_) return -1;
        int64_t base = 0;
        if (whence == SEEK_CUR)
            base = self->offset_;
        else if (whence == SEEK_END)
            base = self->source_->size;
        else if (whence != SEEK_SET)
            return -1;
        int64_t target = 0;
        if (__builtin_add_overflow(base, int64_t(offset), &target) || target < 0) return -1;
        self->offset_ = target;
        return 0;
    }

    // The bytes belong to the music resource: nothing to free.
    static int close(void* data) { return static_cast<VorbisStream*>(data)->source_ ? 0 : -1; }

    static long tell(void* data) { return long(static_cast<VorbisStream*>(data)->offset_); }
};

VorbisStream::VorbisStream() : file_(std::make_unique<OggVorbis_File>()) {}

VorbisStream::~VorbisStream() { close(); }

bool VorbisStream::open(const StreamSource* source) {
    close();
    source_ = source;
    offset_ = 0;
    if (!source) return false;
    const ov_callbacks callbacks{&VorbisCallbacks::read, &VorbisCallbacks::seek, &VorbisCallbacks::close,
                                 &VorbisCallbacks::tell};
    std::memset(file_.get(), 0, sizeof(OggVorbis_File));
    if (ov_open_callbacks(this, file_.get(), nullptr, 0, callbacks) != 0) {
        // A failed open has already cleared what it made.
        source_ = nullptr;
        return false;
    }
    open_ = true;
    const vorbis_info* info = ov_info(file_.get(), -1);
    channels_ = info ? info->channels : 0;
    rate_ = info ? int32_t(info->rate) : 0;
    return true;
}

void VorbisStream::close() {
    if (open_) ov_clear(file_.get());
    open_ = false;
    source_ = nullptr;
    offset_ = 0;
    channels_ = 0;
    rate_ = 0;
}

int32_t VorbisStream::decode(char* out, int32_t capacity, bool bigEndian) {
    if (!open_ || !out) return 0;
    int32_t filled = 0;
    while (filled < capacity) {
        int section = 0;
        const long got = ov_read(file_.get(), out + filled, capacity - filled, bigEndian ? 1 : 0, 2, 1, &section);
        if (got <= 0) break;
        filled += int32_t(got);
    }
    return filled;
}

bool VorbisStream::rewind() { return open_ && ov_pcm_seek(file_.get(), 0) == 0; }

namespace {
// An Ogg page is at most 27 + 255 + 255 * 255 bytes: the last whole page of a
// file lies within its last two such spans.
constexpr int32_t kTailBytes = 2 * (27 + 255 + 255 * 255);

const char* openErrorText(int error) {
    switch (error) {
        case OV_ENOTVORBIS:
            return "not Vorbis data";
        case OV_EVERSION:
            return "a Vorbis version this program does not read";
        case OV_EBADHEADER:
            return "a damaged Vorbis header";
        case OV_EREAD:
            return "no Ogg pages";
        default:
            return "not readable as Ogg Vorbis";
    }
}

// Whether the last whole page of the bytes ends its stream: a file cut short
// ends on a page without the end-of-stream mark, or on part of one.
bool endsWithStreamEnd(const char* data, int32_t size) {
    const int32_t tail = std::min(size, kTailBytes);
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* into = ogg_sync_buffer(&sync, tail);
    bool ended = false;
    if (into) {
        std::memcpy(into, data + (size - tail), size_t(tail));
        ogg_sync_wrote(&sync, tail);
        ogg_page page;
        // A negative answer is bytes skipped to find the next page.
        for (int got; (got = ogg_sync_pageout(&sync, &page)) != 0;)
            if (got > 0) ended = ogg_page_eos(&page) != 0;
    }
    ogg_sync_clear(&sync);
    return ended;
}
}  // namespace

std::string VorbisStream::problem(const char* data, int32_t size) {
    if (!data || size <= 0) return "an empty file";
    StreamSource source{data, size};
    VorbisStream stream;
    stream.source_ = &source;
    const ov_callbacks callbacks{&VorbisCallbacks::read, &VorbisCallbacks::seek, &VorbisCallbacks::close,
                                 &VorbisCallbacks::tell};
    std::memset(stream.file_.get(), 0, sizeof(OggVorbis_File));
    // Headers only: no seeking through the whole file.
    const int error = ov_test_callbacks(&stream, stream.file_.get(), nullptr, 0, callbacks);
    if (error != 0) {
        stream.source_ = nullptr;
        return openErrorText(error);
    }
    ov_clear(stream.file_.get());
    stream.source_ = nullptr;
    if (!endsWithStreamEnd(data, size)) return "the stream is cut short";
    return "";
}
