/*
 * Turns RGB pixels into JPEG or PNG bytes in memory, and JPEG bytes back into pixels. The write
 * functions encode first and open the file only if that succeeds, while readJpeg loads a whole
 * file before decoding it. Both libraries report a fatal error by a long jump, so each codec sets
 * its return point before the encoding or decoding calls and destroys the library's structures
 * there. Rows are flipped on the way, since the buffers begin with the bottom row and the files
 * with the top one.
 */
#include "graphics/ImageFiles.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <png.h>

#include "engine/files/FileSystem.h"

namespace {
// libjpeg's default error handler ends the program; a damaged file must
// only fail its own read.
struct JpegError {
    // Must stay the first member: info->err points at it, and jpegFail casts that pointer back to
    // the whole JpegError.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// libjpeg requires that this handler never return, so it jumps to the setjmp of the codec that is
// running.
void jpegFail(j_common_ptr info) {
    auto* error = reinterpret_cast<JpegError*>(info->err);
    std::longjmp(error->jump, 1);
}

// Swallows the warnings and trace messages that libjpeg would otherwise print while decoding.
void jpegQuiet(j_common_ptr, int) {}

bool writeWritable(const std::string& fileName, const std::vector<char>& bytes) {
    if (!gFileSystem) return false;
    FileHandle* file = gFileSystem->openFile(fileName, FileWrite, false, WritableUser);
    if (!file) return false;
    const bool written = gFileSystem->writeBytes(bytes, file);
    // The close comes first in the expression so that the file is closed even after a failed
    // write; a failed close also fails the call.
    return gFileSystem->closeFile(file) && written;
}

// libpng hands over the file in pieces; each is appended to the vector given to png_set_write_fn.
void pngWrite(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<char>*>(png_get_io_ptr(png));
    out->insert(out->end(), reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + length);
}

// There is nothing to flush, but a null pointer would make libpng use its own flush, which takes
// the output pointer for a FILE.
void pngFlush(png_structp) {}
}  // namespace

bool encodeJpeg(int32_t width, const uint8_t* pixels, int32_t height, int32_t quality, std::vector<char>& out) {
    if (width <= 0 || height <= 0 || !pixels) return false;
    jpeg_compress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    // Replaced after jpeg_std_error, which fills the whole table, and before the create call,
    // which can itself fail.
    error.manager.error_exit = jpegFail;
    // Null and zero make jpeg_mem_dest allocate the buffer itself; on success it is copied and
    // freed below.
    unsigned char* memory = nullptr;
    unsigned long memorySize = 0;
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        std::free(memory);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &memory, &memorySize);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Needs the input colour space set above, and must precede jpeg_set_quality, whose tables it
    // would otherwise reset.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    const size_t stride = size_t(width) * 3;
    while (info.next_scanline < info.image_height) {
        // The buffer's last row is the picture's top.
        JSAMPROW row = const_cast<JSAMPROW>(pixels + size_t(height - 1 - int32_t(info.next_scanline)) * stride);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // Only after jpeg_finish_compress do the pointer and size describe the complete image.
    out.assign(reinterpret_cast<const char*>(memory), reinterpret_cast<const char*>(memory) + memorySize);
    std::free(memory);
    return true;
}

bool encodePng(const uint8_t* pixels, int32_t width, int32_t height, std::vector<char>& out) {
    if (width <= 0 || height <= 0 || !pixels) return false;
    // The installed library's own version: 1.6 refuses structures asked for
    // by older version strings.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // pngWrite only appends, so old content has to go first. A failure after this point can leave
    // part of an image in the vector.
    out.clear();
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, pngWrite, pngFlush);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color_8 bits{};
    bits.red = bits.green = bits.blue = 8;
    png_set_sBIT(png, info, &bits);
    png_write_info(png, info);
    const size_t stride = size_t(width) * 3;
    for (int32_t row = height - 1; row >= 0; --row)
        png_write_row(png, const_cast<png_bytep>(pixels + size_t(row) * stride));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool writeJpeg(int32_t width, const uint8_t* pixels, int32_t height, const std::string& fileName, int32_t quality) {
    std::vector<char> bytes;
    return encodeJpeg(width, pixels, height, quality, bytes) && writeWritable(fileName, bytes);
}

bool writePng(const uint8_t* pixels, int32_t width, int32_t height, const std::string& fileName) {
    std::vector<char> bytes;
    return encodePng(pixels, width, height, bytes) && writeWritable(fileName, bytes);
}

bool decodeJpeg(const uint8_t* bytes, size_t size, int32_t& width, int32_t& height, std::vector<uint8_t>& pixels) {
    // The upper limit keeps the size intact in the cast below, where unsigned long may have only
    // 32 bits.
    if (!bytes || size == 0 || size > 0x7FFFFFFFu) return false;
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpegFail;
    error.manager.emit_message = jpegQuiet;
    // Filled here and swapped into the caller's buffer at the very end, so a failure midway leaves
    // the outputs alone.
    std::vector<uint8_t> decoded;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
    // The size is judged from the header, before memory is set aside for the pixels. The limit is
    // on area, not on sides: 16384 by 4096 just passes, 16384 by 4097 does not.
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || info.image_width == 0 || info.image_height == 0 ||
        int64_t(info.image_width) * int64_t(info.image_height) > kMaxJpegPixels) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // Always three bytes a pixel, whatever the file's components.
    info.out_color_space = JCS_RGB;
    // The colour space is chosen after the header is read, which sets a default, and before this
    // call, which fixes the output size used below.
    jpeg_start_decompress(&info);
    const size_t stride = size_t(info.output_width) * 3;
    decoded.resize(stride * info.output_height);
    while (info.output_scanline < info.output_height) {
        // With three rows, scanline 0 lands in row 2 and scanline 2 in row 0.
        JSAMPROW row = decoded.data() + size_t(info.output_height - 1 - info.output_scanline) * stride;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    width = int32_t(info.output_width);
    height = int32_t(info.output_height);
    jpeg_destroy_decompress(&info);
    pixels.swap(decoded);
    return true;
}

bool readJpeg(const std::string& fileName, int32_t& width, int32_t& height, std::vector<uint8_t>& pixels) {
    std::vector<char> bytes;
    if (!gFileSystem || !gFileSystem->loadFile(fileName, Base, bytes)) return false;
    return decodeJpeg(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), width, height, pixels);
}
