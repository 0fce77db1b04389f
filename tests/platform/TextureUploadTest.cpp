// Textures in a real OpenGL context (on the display of the test run, under
// Xvfb): the names the graphics system gives out, compressed uploads through
// the driver's entry point, the filters, the small-level copies, unpadded rows
// of 3-byte pixels, and uploads from the loader thread.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/console/UserVarSystem.h"
#include "engine/core/Memory.h"
#include "engine/resources/ResourceSystem.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/TextureTestSupport.h"
#include "graphics/textures/TextureResource.h"
#include "platform/linux/LinuxGraphicsSystem.h"
#include "support/TestSupport.h"

using namespace texturetest;

namespace {
// Nearly each check here follows one path: a test builds ContextRows, which starts the loader and
// opens the window, then makes a texture either from raw pixels or by passing file bytes to a
// create callback through Made. What GL stored is then read back by texture name and compared with
// pixels computed in the test. GL calls written in the tests and helpers sit between enterContext
// and releaseContextLock, because the loader thread works in the same context. Without a display a
// test skips before it builds anything.
bool haveDisplay() {
    const char* display = std::getenv("DISPLAY");
    // An unset variable gives null and an empty one starts with its terminator; both count as no
    // display.
    return display && *display;
}

// The driver's compressed upload, counted.
PFNGLCOMPRESSEDTEXIMAGE2DARBPROC gRealCompressedUpload = nullptr;
// Counts one per uploaded level, across textures, until a test sets it back to 0.
int gCompressedLevels = 0;
// Its address is stored in the graphics system's extension pointer, so its signature and calling
// convention must match the driver's function. gRealCompressedUpload has to be set before the
// first call, since the call is passed on through it.
void APIENTRY countingCompressedUpload(GLenum target, GLint level, GLenum format, GLsizei w, GLsizei h, GLint border,
                                       GLsizei size, const void* data) {
    ++gCompressedLevels;
    gRealCompressedUpload(target, level, format, w, h, border, size, data);
}

// The window, its context and the loader.
struct ContextRows {
    // The env member is built before the body runs, and the body needs that order because it goes
    // straight to the global systems that env sets up.
    ContextRows()
        : env(SystemsSetup{.console = true,
                           .registerCommands = true,
                           .rows = {"timer", "resources", "systemInfo", "graphics", "input"},
                           .steps = {"graphics.register"}}) {
        gResourceSystem->init();
        gGraphicsSystem->initialize(nullptr);
    }
    // The loader thread must have stopped before env is torn down. Members are destroyed after
    // this body, so waiting here until isRunning turns false keeps the thread from working on
    // systems that are going away.
    ~ContextRows() {
        if (gResourceSystem && gResourceSystem->isRunning()) {
            gResourceSystem->setExiting();
            while (gResourceSystem->isRunning()) std::this_thread::yield();
        }
    }
    // A parameter of the texture object of that name, read in the context.
    GLint parameter(int32_t name, GLenum which, GLint level = -1) {
        GraphicsSystem& g = *gGraphicsSystem;
        g.enterContext();
        g.bindTexture(GLuint(name));
        GLint value = 0;
        // The default level of -1 asks for a parameter of the whole texture, such as a filter. A
        // level of 0 or more asks about that one image: GL_TEXTURE_WIDTH at level 8 of a 256-wide
        // chain gives 1.
        if (level < 0)
            glGetTexParameteriv(GL_TEXTURE_2D, which, &value);
        else
            glGetTexLevelParameteriv(GL_TEXTURE_2D, level, which, &value);
        g.releaseContextLock();
        return value;
    }
    // GL is not told how large the buffer is, so bytes must cover the whole level in the given
    // format: 2 x 2 in GL_RGB needs 12.
    std::vector<uint8_t> readBack(int32_t name, int32_t level, GLenum format, size_t bytes) {
        GraphicsSystem& g = *gGraphicsSystem;
        std::vector<uint8_t> out(bytes);
        g.enterContext();
        g.bindTexture(GLuint(name));
        // GL pads rows to 4 bytes by default when it writes pixels out. A row of two 3-byte pixels
        // would then take 8 bytes instead of 6, and the second row would run past a 12-byte
        // buffer. The default is put back afterwards for other users of the context.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, level, format, GL_UNSIGNED_BYTE, out.data());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        g.releaseContextLock();
        return out;
    }
    SystemsEnvironment env;
};

// A texture made by a create callback from a copy of bytes in the tracked heap.
struct Made {
    // The buffer has one owner after the create call: a resource with keepsBuffer set holds on to
    // it, and in the other cases, a null resource included, it is freed here. The texture pointer
    // stays null when the resource is null or of another type, so tests check it before use.
    Made(Resource* (*create)(const std::string&, char*, int32_t, int32_t), const std::string& bytes) {
        char* buffer = static_cast<char*>(allocMemory(bytes.size(), MemoryGraphics));
        std::copy(bytes.begin(), bytes.end(), buffer);
        resource = create("t", buffer, int32_t(bytes.size()), 0);
        texture = dynamic_cast<TextureResource*>(resource);
        if (!resource || !resource->keepsBuffer) freeMemory(buffer);
    }
    // The tests declare a Made after their ContextRows, so the resource is deleted while the
    // window and the systems still exist.
    ~Made() { delete resource; }
    Resource* resource = nullptr;
    TextureResource* texture = nullptr;
};
}  // namespace

TEST(TextureUpload, NamesCountFromTenTwentyFourAndComeBackMostRecentFirst) {
    if (!haveDisplay()) GTEST_SKIP() << "no display";
    ContextRows rows;
    const uint8_t pixel[4] = {1, 2, 3, 4};
    auto upload = [&] { return gGraphicsSystem->uploadTexture(pixel, 1, 1, GL_RGBA, 1); };
    EXPECT_EQ(upload(), 1024);
    EXPECT_EQ(upload(), 1025);
    // The order of deletion decides the order of reuse. 1025 is freed last and comes back first,
    // then 1024, and only when both are taken again does the count go on to 1026.
    gGraphicsSystem->deleteTexture(1024);
    gGraphicsSystem->deleteTexture(1025);
    gGraphicsSystem->enterContext();
    // Giving the name back is not enough; the GL object itself must be gone too.
    EXPECT_FALSE(glIsTexture(1024));
    gGraphicsSystem->releaseContextLock();
    EXPECT_EQ(upload(), 1025);
    EXPECT_EQ(upload(), 1024);
    EXPECT_EQ(upload(), 1026);
    gGraphicsSystem->enterContext();
    EXPECT_TRUE(glIsTexture(1024) && glIsTexture(1025) && glIsTexture(1026));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    gGraphicsSystem->releaseContextLock();
    // Deleting the bound texture leaves texture 0 bound: its name, given out
    // again, is bound anew for the upload.
    gGraphicsSystem->enterContext();
    gGraphicsSystem->bindTexture(GLuint(1026));
    gGraphicsSystem->releaseContextLock();
    gGraphicsSystem->deleteTexture(1026);
    // The pixel differs from the one first stored under 1026. Reading white back therefore shows
    // that the new data reached this texture and did not land in texture 0 because of a skipped
    // bind.
    const uint8_t white[3] = {255, 255, 255};
    EXPECT_EQ(gGraphicsSystem->uploadTexture(white, 1, 1, GL_RGB, 1), 1026);
    EXPECT_EQ(rows.readBack(1026, 0, GL_RGB, 3), (std::vector<uint8_t>{255, 255, 255}));
}

TEST(TextureUpload, CompressedFilesGoThroughTheDriversCompressedUpload) {
    if (!haveDisplay()) GTEST_SKIP() << "no display";
    ContextRows rows;
    ASSERT_NE(gGraphicsSystem->extensions.compressedTexImage2D, nullptr) << "Mesa offers S3TC";
    // The pointer is swapped before the first texture is loaded, so that its levels are counted,
    // and put back at the end of the test.
    gRealCompressedUpload = gGraphicsSystem->extensions.compressedTexImage2D;
    gGraphicsSystem->extensions.compressedTexImage2D = &countingCompressedUpload;
    gCompressedLevels = 0;
    const auto top256 = pixels(256, 256, 4, [](int32_t x, int32_t y, uint8_t* p) {
        p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = 90, p[3] = 255;
    });
    Made square(&TextureResource::loadCtx, ctxFile(256, 256, 4, top256));
    ASSERT_NE(square.texture, nullptr);
    // Halving 256 down to 1 gives 256, 128, 64, 32, 16, 8, 4, 2 and 1, which is nine levels with
    // one driver call each. The count is read before the second texture adds its own.
    EXPECT_EQ(gCompressedLevels, 9);
    EXPECT_EQ(rows.parameter(square.texture->glName, GL_TEXTURE_COMPRESSED, 0), GL_TRUE);
    EXPECT_EQ(rows.parameter(square.texture->glName, GL_TEXTURE_INTERNAL_FORMAT, 0),
              GLint(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT));
    EXPECT_EQ(rows.parameter(square.texture->glName, GL_TEXTURE_WIDTH, 8), 1);
    // The copies hold 4 bytes a pixel: 4 x 4 x 4 = 64, 2 x 2 x 4 = 16 and 1 x 1 x 4 = 4.
    EXPECT_EQ(square.texture->level4x4.size(), 64u);
    EXPECT_EQ(square.texture->level2x2.size(), 16u);
    EXPECT_EQ(square.texture->level1x1.size(), 4u);
    // The driver's decoding of level 0 agrees with ours but for its rounding.
    const std::vector<uint8_t> driver = rows.readBack(square.texture->glName, 0, GL_RGBA, 256 * 256 * 4);
    const std::string file = ctxFile(256, 256, 4, top256);
    TextureCtx ours;
    ASSERT_TRUE(ours.decode(reinterpret_cast<const uint8_t*>(file.data()), file.size()));
    // The largest difference of a single channel over the whole image; a step of up to 8 out of
    // 255 passes.
    int worst = 0;
    for (size_t i = 0; i < driver.size(); ++i) worst = std::max(worst, std::abs(int(driver[i]) - int(ours.decoded[i])));
    EXPECT_LE(worst, 8);

    const auto top128 = pixels(256, 128, 3, [](int32_t x, int32_t, uint8_t* p) { p[0] = p[1] = p[2] = uint8_t(x); });
    // Three channels carry no alpha, so DXT1 is expected instead of DXT5, and such a texture keeps
    // none of the small-level copies.
    Made flat(&TextureResource::loadCtx, ctxFile(256, 128, 3, top128));
    ASSERT_NE(flat.texture, nullptr);
    EXPECT_EQ(rows.parameter(flat.texture->glName, GL_TEXTURE_INTERNAL_FORMAT, 0),
              GLint(GL_COMPRESSED_RGBA_S3TC_DXT1_EXT));
    EXPECT_TRUE(flat.texture->level4x4.empty() && flat.texture->level2x2.empty() && flat.texture->level1x1.empty());
    gGraphicsSystem->extensions.compressedTexImage2D = gRealCompressedUpload;
    gGraphicsSystem->enterContext();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    gGraphicsSystem->releaseContextLock();
}

TEST(TextureUpload, FilteringQualityChoosesTheMinificationFilterOfChains) {
    if (!haveDisplay()) GTEST_SKIP() << "no display";
    ContextRows rows;
    const auto top = pixels(
        8, 8, 4, [](int32_t x, int32_t y, uint8_t* p) { p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = 0, p[3] = 255; });
    const std::string rtx = rtxFile(8, 8, 4, top), tga = targaOf(8, 8, 4, top);
    struct Case {
        const char* quality;
        // The minification filters expected for a texture with a chain and for one with a single
        // level. The second stays GL_LINEAR at each quality, because a mipmap filter on a texture
        // that lacks its smaller levels makes it incomplete in GL.
        GLint chain, single;
    };
    for (const Case& c : {Case{"0", GL_LINEAR, GL_LINEAR}, Case{"1", GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR},
                          Case{"2", GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR}}) {
        SCOPED_TRACE(c.quality);
        // The variable is set before both textures are made, and they are made anew in each round,
        // so the test does not depend on existing textures following a change.
        gUserVarSystem->setTextByName("filteringQuality", c.quality);
        Made withChain(&TextureResource::loadRtx, rtx);
        Made single(&TextureResource::loadTga, tga);
        ASSERT_TRUE(withChain.texture && single.texture);
        EXPECT_EQ(rows.parameter(withChain.texture->glName, GL_TEXTURE_MIN_FILTER), c.chain);
        EXPECT_EQ(rows.parameter(single.texture->glName, GL_TEXTURE_MIN_FILTER), c.single);
        EXPECT_EQ(rows.parameter(withChain.texture->glName, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
        EXPECT_EQ(rows.parameter(withChain.texture->glName, GL_TEXTURE_WRAP_S), GL_REPEAT);
        EXPECT_EQ(gGraphicsSystem->stateCache->wrapT, GLenum(GL_REPEAT));
    }
}

TEST(TextureUpload, RowsOfThreeBytePixelsAreReadUnpadded) {
    if (!haveDisplay()) GTEST_SKIP() << "no display";
    ContextRows rows;
    // 2 x 2 stored blue first as (10, 20, 30): red first (30, 20, 10).
    Made targaTexture(
        &TextureResource::loadTga,
        targa(2, 0, 24, 2, 2, std::string("\x0a\x14\x1e", 3) + "\x0a\x14\x1e" + "\x0a\x14\x1e" + "\x0a\x14\x1e"));
    ASSERT_NE(targaTexture.texture, nullptr);
    // The rows are 6 bytes long. Read with GL's default alignment of 4, the second row would start
    // at byte 8 instead of 6, and its first pixel would come out as (10, 30, 20).
    EXPECT_EQ(rows.readBack(targaTexture.texture->glName, 0, GL_RGB, 12),
              (std::vector<uint8_t>{30, 20, 10, 30, 20, 10, 30, 20, 10, 30, 20, 10}));
    EXPECT_EQ(rows.parameter(targaTexture.texture->glName, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    // Level 1 of a 24-bit chain is 2 x 2: rows of 6 bytes.
    const auto top = pixels(
        4, 4, 3, [](int32_t x, int32_t y, uint8_t* p) { p[0] = uint8_t(x * 40), p[1] = uint8_t(y * 40), p[2] = 7; });
    const std::vector<uint8_t> chain = chainOf(4, 4, 3, top);
    Made rtx(&TextureResource::loadRtx, rtxFile(4, 4, 3, top));
    ASSERT_NE(rtx.texture, nullptr);
    // Level 0 takes 4 x 4 x 3 = 48 bytes, so level 1 lies in bytes 48 to 59 of the expected chain.
    EXPECT_EQ(rows.readBack(rtx.texture->glName, 1, GL_RGB, 12),
              std::vector<uint8_t>(chain.begin() + 48, chain.begin() + 60));
}

// Blue-first pixels (as the glow pass hands its textures over) are 4 bytes
// each: every level of a chain starts where the one before it ended, and GL
// reads them back red first.
TEST(TextureUpload, ChainsOfBlueFirstPixelsAreReadFourBytesAPixel) {
    if (!haveDisplay()) GTEST_SKIP() << "no display";
    ContextRows rows;
    const auto top = pixels(4, 4, 4, [](int32_t x, int32_t y, uint8_t* p) {
        p[0] = uint8_t(x * 40), p[1] = uint8_t(y * 40), p[2] = 7, p[3] = uint8_t(200 + x);
    });
    const std::vector<uint8_t> chain = chainOf(4, 4, 4, top);
    const int32_t name = gGraphicsSystem->uploadTexture(chain.data(), 4, 4, GL_BGRA, 3);
    ASSERT_GT(name, 0);
    for (int32_t level = 0; level < 3; ++level) {
        // Level 0 is 4 x 4 x 4 = 64 bytes, level 1 is 2 x 2 x 4 = 16 bytes from 64, and level 2 is
        // one pixel from 80. Counting 3 bytes a pixel would wrongly start level 1 at 48.
        const size_t start = level == 0 ? 0 : level == 1 ? 64 : 80;
        const size_t bytes = level == 0 ? 64 : level == 1 ? 16 : 4;
        EXPECT_EQ(rows.readBack(name, level, GL_BGRA, bytes),
                  std::vector<uint8_t>(chain.begin() + ptrdiff_t(start), chain.begin() + ptrdiff_t(start + bytes)))
            << "level " << level;
    }
    const std::vector<uint8_t> redFirst = rows.readBack(name, 0, GL_RGBA, 64);
    // The second pixel has x = 1 and y = 0 and was stored as blue 40, green 0, red 7, alpha 201.
    // Red first, that reads 7, 0, 40, 201.
    EXPECT_EQ(std::vector<uint8_t>(redFirst.begin() + 4, redFirst.begin() + 8), (std::vector<uint8_t>{7, 0, 40, 201}));
    gGraphicsSystem->deleteTexture(name);
}

TEST(TextureUpload, TheLoaderUploadsTexturesWhileTheMainThreadDrawsFrames) {
    if (!haveDisplay()) GTEST_SKIP() << "no display";
    ContextRows rows;
    // File i has i in each of its bytes, so a texture that got another file's pixels shows up,
    // while channel order plays no part.
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(rows.env.writeFile("Assets/Textures/t" + std::to_string(i) + ".tga",
                                       targaOf(16, 16, 4, std::vector<uint8_t>(16 * 16 * 4, uint8_t(i)))));
    std::vector<ResourceHandle> handles(20);
    std::vector<int32_t> names;
    for (int i = 0; i < 20; ++i) {
        gResourceSystem->request("Textures/t" + std::to_string(i) + ".tga", handles[size_t(i)]);
        // A frame is drawn after each request without waiting for the load, which lets drawing and
        // uploading compete for the context.
        gGraphicsSystem->renderFrame(0.01f);
    }
    for (const ResourceHandle& handle : handles) {
        // Nothing before this waits for the loader, so the test relies on get() to hand back a
        // loaded texture.
        auto* texture = dynamic_cast<TextureResource*>(handle.get());
        ASSERT_NE(texture, nullptr);
        names.push_back(texture->glName);
    }
    gGraphicsSystem->enterContext();
    for (int32_t name : names) EXPECT_TRUE(glIsTexture(GLuint(name))) << name;
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    gGraphicsSystem->releaseContextLock();
    // The names were gathered in request order, so names[5] belongs to t5.tga and must hold
    // nothing but fives.
    EXPECT_EQ(rows.readBack(names[5], 0, GL_RGBA, 16 * 16 * 4), std::vector<uint8_t>(16 * 16 * 4, 5));
    EXPECT_EQ(gGraphicsSystem->contextDepth(), 0);
}
