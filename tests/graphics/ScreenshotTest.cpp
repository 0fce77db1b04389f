// Screenshots and image files: numbered names, the size of the viewport less
// two pixels, the encoder of each type, the Targa layout, a file that cannot
// be written, and the generated effect textures against golden copies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/HeadlessSystems.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/RandomSystem.h"
#include "engine/files/FileSystem.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/ImageFiles.h"
#include "graphics/textures/TargaFile.h"
#include "support/GlRecorder.h"
#include "support/TestSupport.h"

namespace {
const std::string kGolden = std::string(THORNVALE_FIXTURES) + "/textures/generated/";

// Byte value at an index, repeating every 256 bytes within a block of 512 and altered by the block
// number: index 1 gives 7, index 512 gives 0 ^ 1 = 1. The recorder serves it as the pixels read
// back, so the expected image can be rebuilt without a real window.
uint8_t pattern(size_t index) { return uint8_t((index * 7) ^ (index >> 9)); }

// Rows follow each other without padding: at width 798 a row is 2394 bytes, not a multiple of
// four, so a padded read would shift each later row.
std::vector<uint8_t> patternPixels(int32_t w, int32_t h) {
    std::vector<uint8_t> pixels(size_t(w) * size_t(h) * 3);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = pattern(i);
    return pixels;
}

struct ShotRig {
    ShotRig()
        : env(SystemsSetup{.graphics = new HeadlessGraphicsSystem(),
                           .console = true,
                           .registerCommands = true,
                           .random = true,
                           .rows = {"graphics"},
                           .steps = {"graphics.register"}}) {
        // The systems must exist before this line. With the two pixels taken off, the shots below
        // are 798 x 598.
        gGraphicsSystem->viewport = ViewportRect{0.0f, 0.0f, 800.0f, 600.0f};
        recorder.pixelPattern = &pattern;
    }
    // Whole contents of a file in the writable folder; the tests take an empty result to mean that
    // nothing was written.
    std::string writable(const std::string& name) const {
        return readWholeFile(gFileSystem->getFolder(WritableUser) + "/" + name);
    }
    // Declared before the recorder, so the systems are built first and destroyed last.
    SystemsEnvironment env;
    GlRecorder recorder;
};
}  // namespace

TEST(Screenshots, NumberedJpegsOfTheViewportLessTwoPixels) {
    ShotRig rig;
    gGraphicsSystem->takeScreenshot();
    // The second shot must move on to number 0001 and not overwrite the first.
    gGraphicsSystem->takeScreenshot();
    const std::vector<GlCall> reads = rig.recorder.callsNamed("readPixels");
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(reads[0].args, (std::vector<double>{0, 0, 798, 598, double(GL_RGB)}));
    const std::string first = rig.writable("Screenshots/ss0000.jpg");
    ASSERT_FALSE(first.empty());
    EXPECT_FALSE(rig.writable("Screenshots/ss0001.jpg").empty());
    int32_t w = 0, h = 0;
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(decodeJpeg(reinterpret_cast<const uint8_t*>(first.data()), first.size(), w, h, pixels));
    EXPECT_EQ(w, 798);
    EXPECT_EQ(h, 598);
    EXPECT_EQ(pixels.size(), size_t(798) * 598 * 3);
    // Quality 75 for type 0.
    std::vector<char> expected;
    // JPEG is lossy, so the decoded pixels can't be compared with the pattern; encoding the same
    // pixels again and comparing bytes works. Width and height stand on either side of the pixels
    // here, unlike in the PNG and Targa encoders.
    ASSERT_TRUE(encodeJpeg(798, patternPixels(798, 598).data(), 598, 75, expected));
    EXPECT_EQ(first, std::string(expected.begin(), expected.end()));
    const std::string message =
        "Screenshot saved at " + gFileSystem->getFolder(WritableUser) + "/Screenshots/ss0001.jpg\n";
    EXPECT_NE(rig.env.log().find(message), std::string::npos);
}

TEST(Screenshots, EachTypeItsEncoder) {
    ShotRig rig;
    const std::vector<uint8_t> pixels = patternPixels(798, 598);
    struct Case {
        const char* type;
        const char* file;
        int32_t quality;  // JPEG; 0 for the others
    };
    // The order matters: both JPEG types share one run of numbers, so the second gets 0001, while
    // PNG and Targa each start at 0000.
    const Case cases[] = {{"3", "Screenshots/ss0000.jpg", 25},
                          {"7", "Screenshots/ss0001.jpg", 100},
                          {"1", "Screenshots/ss0000.png", 0},
                          {"2", "Screenshots/ss0000.tga", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        gUserVarSystem->setTextByName("r_screenshotType", c.type);
        gGraphicsSystem->takeScreenshot();
        const std::string written = rig.writable(c.file);
        std::vector<char> expected;
        if (c.quality > 0)
            ASSERT_TRUE(encodeJpeg(798, pixels.data(), 598, c.quality, expected));
        else if (std::string(c.type) == "1")
            ASSERT_TRUE(encodePng(pixels.data(), 798, 598, expected));
        else
            expected = encodeTga(798, 598, 3, pixels.data());
        EXPECT_EQ(written, std::string(expected.begin(), expected.end()));
    }
    // The PNG is a PNG: signature, then the header of a 798 x 598 RGB image.
    const std::string png = rig.writable("Screenshots/ss0000.png");
    ASSERT_GT(png.size(), 26u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    // The width is big-endian in bytes 16 to 19, so byte 19 holds the low part: 798 is 0x31E,
    // giving 0x1E.
    EXPECT_EQ(uint8_t(png[19]), 798 & 0xFF);
    EXPECT_EQ(uint8_t(png[25]), 2);  // colour type RGB
}

TEST(Screenshots, AFileThatCannotBeWrittenIsNotReportedAsSaved) {
    ShotRig rig;
    // A file where the folder should be: nothing can be made inside it.
    ASSERT_TRUE(gFileSystem->writeTextFile(WritableUser, "Screenshots", "in the way"));
    gGraphicsSystem->takeScreenshot();
    const std::string log = rig.env.log();
    EXPECT_NE(
        log.find("Could not save screenshot " + gFileSystem->getFolder(WritableUser) + "/Screenshots/ss0000.jpg\n"),
        std::string::npos);
    EXPECT_EQ(log.find("Screenshot saved at"), std::string::npos);
}

TEST(ImageFiles, TargaOfTwoPixelsAndDamagedJpegs) {
    SystemsEnvironment env(SystemsSetup{.console = true});
    const uint8_t pixels[6] = {255, 0, 0, 0, 0, 255};  // red, then blue
    // The height comes first and the width after the pixels: this is one row of two.
    ASSERT_TRUE(writeTga(1, 3, pixels, 2, "two.tga", WritableUser));
    const std::string bytes = readWholeFile(gFileSystem->getFolder(WritableUser) + "/two.tga");
    ASSERT_EQ(bytes.size(), 18u + 6u);
    // The explicit length keeps the zero bytes, which would otherwise end the string. The third
    // byte, 2, means uncompressed true colour.
    EXPECT_EQ(bytes.substr(0, 3), std::string("\0\0\2", 3));
    EXPECT_EQ(uint8_t(bytes[12]), 2);
    EXPECT_EQ(uint8_t(bytes[14]), 1);
    EXPECT_EQ(uint8_t(bytes[16]), 24);
    // Targa stores blue, green, red: red becomes 00 00 ff and blue ff 00 00.
    EXPECT_EQ(bytes.substr(18), std::string("\0\0\xff\xff\0\0", 6));
    // A damaged or truncated JPEG fails its read and leaves the outputs.
    std::vector<char> good;
    const std::vector<uint8_t> image = patternPixels(16, 8);
    ASSERT_TRUE(encodeJpeg(16, image.data(), 8, 90, good));
    int32_t w = -1, h = -1;
    std::vector<uint8_t> out;
    // Forty bytes can't hold even one 64-entry quantisation table, so the data ends inside the
    // headers.
    EXPECT_FALSE(decodeJpeg(reinterpret_cast<const uint8_t*>(good.data()), 40, w, h, out));
    EXPECT_FALSE(decodeJpeg(reinterpret_cast<const uint8_t*>("not a jpeg"), 10, w, h, out));
    EXPECT_EQ(w, -1);
    EXPECT_TRUE(out.empty());
    ASSERT_TRUE(decodeJpeg(reinterpret_cast<const uint8_t*>(good.data()), good.size(), w, h, out));
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 8);
    EXPECT_EQ(out.size(), size_t(16 * 8 * 3));
}

TEST(GeneratedTextures, MatchTheGoldenCopies) {
    ShotRig rig;
    // Seeding must come before generating, so that random draws start from a fixed state and the
    // bytes can be compared.
    gRandomSystem->seed(0, 1);
    gGraphicsSystem->generateTextures();
    for (const char* name : {"whiteSwipe.tga", "swipeSquare.tga", "whiteStar.tga", "noise.tga"}) {
        SCOPED_TRACE(name);
        const std::string written = rig.writable(name);
        // Without this check, a missing output and a missing golden copy could both read as empty
        // and pass as equal.
        ASSERT_FALSE(written.empty());
        EXPECT_TRUE(written == readWholeFile(kGolden + name));
    }
}
