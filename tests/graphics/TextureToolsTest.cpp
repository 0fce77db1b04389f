// The conversion tools on a fixture tree: what each build makes, from what,
// where it goes (the user's writable asset folder, never the installed
// assets), what it reports, and that a second build makes nothing; the canvas
// enlargement; the builds of start-up.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "engine/console/CommandSystem.h"
#include "engine/console/UserVarSystem.h"
#include "engine/files/ZipMaker.h"
#include "engine/resources/Shader.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/TextureTestSupport.h"
#include "graphics/textures/TextureResource.h"

using namespace texturetest;

namespace {
// Pixels are red first. Alpha is written only for 4-byte pixels and is 255, so a 32-bit fixture is
// opaque unless a test overwrites it.
std::vector<uint8_t> solid(int32_t w, int32_t h, int32_t bpp, uint8_t r, uint8_t g, uint8_t b) {
    return pixels(w, h, bpp, [&](int32_t, int32_t, uint8_t* p) {
        p[0] = r, p[1] = g, p[2] = b;
        if (bpp == 4) p[3] = 255;
    });
}

// The decoded top level's first pixel of a .ctx file on disk.
std::vector<uint8_t> firstCtxPixel(const std::string& path) {
    const std::string bytes = readWholeFile(path);
    TextureCtx ctx;
    // A file that does not decode gives an empty vector. That equals no expected pixel, so the
    // comparison fails instead of reading past the data.
    if (!ctx.decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) return {};
    return std::vector<uint8_t>(ctx.decoded.begin(), ctx.decoded.begin() + ctx.bytesPerPixel);
}

bool exists(const std::string& path) {
    // A folder passes as well as a file, since only the success of stat counts.
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Every file under folder with that extension.
int countFiles(const std::string& folder, const std::string& extension) {
    int n = 0;
    std::vector<std::string> names;
    // The listing is asked by extension alone and is not told about folder. The stat below is what
    // limits the count to names present under it.
    gFileSystem->listFiles("", extension, names, Asset, true, true, false, true);
    (void)folder;
    for (const std::string& name : names) n += exists(folder + "/" + name) ? 1 : 0;
    return n;
}
}  // namespace

// Runs buildCtxs twice over one tree. Each source has its own colour or size, so the first pixel
// of a target tells which source it came from, and the printed lines tell what was made or
// refused.
TEST(TextureTools, BuildCtxsMakesEachOutOfDateFileOnceIntoTheUsersAssets) {
    TextureRows rows;
    ASSERT_TRUE(rows.writeAsset("Textures/a.tga", targaOf(8, 8, 4, solid(8, 8, 4, 0, 200, 0))));
    ASSERT_TRUE(rows.writeAsset("Textures/Sub/b.tga", targaOf(16, 8, 3, solid(16, 8, 3, 0, 0, 200))));
    // Both an .rtx and a Targa image: the .ctx comes from the .rtx.
    ASSERT_TRUE(rows.writeAsset("Textures/c.tga", targaOf(8, 8, 3, solid(8, 8, 3, 0, 0, 255))));
    // Red here against blue in c.tga: the pixel check on c.ctx below can pass only if the .rtx was
    // the source.
    ASSERT_TRUE(rows.writeAsset("Textures/c.rtx", rtxFile(8, 8, 3, solid(8, 8, 3, 248, 0, 0))));
    ASSERT_TRUE(rows.writeAsset("Textures/npot.tga", targaOf(6, 6, 3, solid(6, 6, 3, 1, 2, 3))));
    // Image type 10 is Targa's run-length form. The build passes over this file without a message:
    // the checks below allow for four files made and the one error about npot.
    ASSERT_TRUE(rows.writeAsset("Textures/broken.tga", targa(10, 0, 24, 2, 2, std::string(12, '\0'))));
    ASSERT_TRUE(
        writeZip(rows.asset("pack.zip"), {{"Textures/z.tga", targaOf(4, 4, 3, solid(4, 4, 3, 0, 252, 0)), false}}));
    // The file system was set up before pack.zip was written, so the archives have to be mounted
    // now for z.tga to be found.
    rows.fs->mountArchives();

    // The list behind count() is static and outlives each test. The constructor of ErrorCapture
    // empties only the warnings and errors, so the full list needs its own clearing.
    ErrorCapture::clearAll();
    // count() sees messages only while such an object lives, because its constructor installs the
    // sink that records them. It has to exist before the command runs.
    ErrorCapture errors;
    rows.run("buildCtxs");
    const std::string made = "Created compressed texture " + rows.root + "/data/Assets/Textures/";
    // The newline in the needle ends the name, so a longer name that starts the same way cannot
    // match.
    for (const char* name : {"a.ctx", "Sub/b.ctx", "c.ctx", "z.ctx"})
        EXPECT_EQ(ErrorCapture::count(made + name + "\n"), 1) << name;
    // The total catches what the loop cannot: a file made from broken.tga or npot.tga would raise
    // it above four.
    EXPECT_EQ(ErrorCapture::count("Created compressed texture"), 4);
    // take() also empties the list, so the check after the second run sees that run's messages
    // alone.
    EXPECT_EQ(errors.take(), std::vector<std::string>{"Failed to compress/save texture " + rows.root +
                                                      "/data/Assets/Textures/npot.ctx\n"});
    // Decoded colours keep five bits of red and blue and six of green. 248 is a multiple of 8, 252
    // and 200 are multiples of 4, and 200 also of 8, so these come back unchanged.
    EXPECT_EQ(firstCtxPixel(rows.userAsset("Textures/c.ctx")), (std::vector<uint8_t>{248, 0, 0}));
    EXPECT_EQ(firstCtxPixel(rows.userAsset("Textures/z.ctx")), (std::vector<uint8_t>{0, 252, 0}));
    EXPECT_EQ(firstCtxPixel(rows.userAsset("Textures/a.ctx")), (std::vector<uint8_t>{0, 200, 0, 255}));
    EXPECT_FALSE(exists(rows.asset("Textures/a.ctx")));

    // Every target is newer than its source now.
    ErrorCapture::clearAll();
    rows.run("buildCtxs");
    EXPECT_EQ(ErrorCapture::count("Created compressed texture"), 0);
    EXPECT_EQ(errors.take().size(), 1u);  // the image without power-of-two sides, again
}

TEST(TextureTools, BuildRtxsAndBuildTgasReportOnlyWhatTheyWrote) {
    TextureRows rows;
    const std::vector<uint8_t> top = solid(8, 8, 4, 10, 20, 30);
    ASSERT_TRUE(rows.writeAsset("Textures/d.ctx", ctxFile(8, 8, 4, top)));
    ASSERT_TRUE(rows.writeAsset("Textures/e.tga", targaOf(8, 4, 3, solid(8, 4, 3, 40, 50, 60))));
    ASSERT_TRUE(rows.writeAsset("Textures/npot.tga", targaOf(6, 3, 3, solid(6, 3, 3, 1, 2, 3))));
    // The header promises 8 x 8 x 3 = 192 bytes of pixels and five follow. Neither command may
    // make a file from it or print a warning or error.
    ASSERT_TRUE(rows.writeAsset("Textures/broken.tga", targa(2, 0, 24, 8, 8, "short")));
    ASSERT_TRUE(rows.writeAsset("Textures/g.ctx", ctxFile(8, 8, 4, top)));
    // g has both sources. The line expected for it below ends in .rtx, which is how a .ctx source
    // is shown; a Targa source would give "Textures/g".
    ASSERT_TRUE(rows.writeAsset("Textures/g.tga", targaOf(8, 8, 4, top)));

    ErrorCapture::clearAll();
    ErrorCapture errors;
    rows.run("buildRtxs");
    // A Targa source's name is shown without its extension.
    for (const char* line : {"Textures/d.rtx", "Textures/g.rtx", "Textures/e", "Textures/npot"})
        EXPECT_EQ(ErrorCapture::count(std::string("Created compressed texture ") + line + "\n"), 1) << line;
    EXPECT_EQ(ErrorCapture::count("Created compressed texture"), 4);
    TextureRtx rtx;
    // The .rtx build takes sides that are no powers of two, which the .ctx build refuses. Reading
    // through AssetUserWritable also shows where the file went.
    ASSERT_TRUE(rtx.read("Textures/npot.rtx", AssetUserWritable));
    EXPECT_EQ(rtx.levelCount, 3);  // 6 x 3, 3 x 1, 1 x 1
    // The name works without its extension too.
    ASSERT_TRUE(rtx.read("Textures/d", AssetUserWritable));
    // The source was a .ctx, so its rounding shows: red 10 becomes 8, green 20 stays, blue 30
    // becomes 24.
    EXPECT_EQ(std::vector<uint8_t>(rtx.chain, rtx.chain + 4), (std::vector<uint8_t>{8, 20, 24, 255}));

    ErrorCapture::clearAll();
    rows.run("buildTgas");
    // Only d lacks a Targa image. The others have one already, and even the short broken.tga is
    // not replaced.
    EXPECT_EQ(ErrorCapture::count("Created tga texture"), 1);
    EXPECT_EQ(ErrorCapture::count("Created tga texture Textures/d.tga\n"), 1);
    const std::string made = readWholeFile(rows.userAsset("Textures/d.tga"));
    ASSERT_EQ(made.size(), 18u + 8 * 8 * 4);
    // Byte 16 is the depth, 0x20 = 32 bits, and byte 17 the descriptor, 0. The length is passed
    // because the string holds a zero byte.
    EXPECT_EQ(made.substr(16, 2), std::string("\x20\x00", 2));
    EXPECT_EQ(made.substr(18, 4), "\x18\x14\x08\xff");  // blue first
    EXPECT_TRUE(errors.take().empty());
}

TEST(TextureTools, ConvertTextureCentresTheImageOnATransparentCanvas) {
    TextureRows rows;
    // 100 x 50, 24 bits: the pixel (0, 0) is (1, 2, 3), (1, 0) the key colour.
    std::vector<uint8_t> image = solid(100, 50, 3, 9, 9, 9);
    image[0] = 1, image[1] = 2, image[2] = 3;
    // A pixel of (170, 170, 170) in a 24-bit image turns fully transparent. It sits beside an
    // ordinary pixel so that both outcomes can be checked side by side.
    image[3] = image[4] = image[5] = 170;
    const std::string original = targaOf(100, 50, 3, image);
    ASSERT_TRUE(rows.writeAsset("Textures/w.tga", original));

    ErrorCapture::clearAll();
    ErrorCapture capture;
    // Width 64 is below 100, but height 64 is enough for 50: only the width is reported, and one
    // side too small is enough to write nothing.
    rows.run("convertTexture Textures/w.tga 64 64");
    EXPECT_EQ(ErrorCapture::count("New width (64) smaller than old width (100) \n"), 1);
    EXPECT_EQ(ErrorCapture::count("New height"), 0);
    EXPECT_FALSE(exists(rows.userAsset("Textures/w.tga")));

    rows.run("convertTexture Textures/w.tga 128 64");
    const std::string out = readWholeFile(rows.userAsset("Textures/w.tga"));
    ASSERT_EQ(out.size(), 18u + 128 * 64 * 4);
    // Bytes 12 to 16 of the header: width 0x0080 = 128 and height 0x0040 = 64, low byte first,
    // then 32 bits. The output has alpha although the source had none.
    EXPECT_EQ(out.substr(12, 5), std::string("\x80\x00\x40\x00\x20", 5));
    auto at = [&](int x, int y) { return out.substr(18 + size_t(y * 128 + x) * 4, 4); };
    // The margins are (128 - 100) / 2 = 14 and (64 - 50) / 2 = 7, so the image's (0, 0) lands on
    // (14, 7) and its last pixel (99, 49) on (113, 56).
    EXPECT_EQ(at(14, 7), "\x03\x02\x01\xff");    // stored blue first, now opaque
    EXPECT_EQ(at(15, 7), std::string(4, '\0'));  // the key colour
    EXPECT_EQ(at(13, 7), std::string(4, '\0'));  // the canvas
    EXPECT_EQ(at(113, 56), "\x09\x09\x09\xff");  // the image's last pixel
    EXPECT_EQ(at(114, 56), std::string(4, '\0'));
    // The result goes to the user's folder under the same relative name; the installed image keeps
    // its bytes.
    EXPECT_EQ(readWholeFile(rows.asset("Textures/w.tga")), original);

    // A 32-bit image keeps its alpha; a short file is left alone.
    std::vector<uint8_t> translucent = solid(2, 2, 4, 50, 60, 70);
    translucent[3] = 77;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(rows.writeAsset("Rocks/Rock/Rock00" + std::to_string(i) + ".tga", targaOf(2, 2, 4, translucent)));
    }
    // Twenty bytes are the 18-byte header and two of the 16 pixel bytes.
    ASSERT_TRUE(rows.writeAsset("Rocks/Rock/Rock003.tga", targaOf(2, 2, 4, translucent).substr(0, 20)));
    rows.run("convertTextureDirectory Rocks Rock 4 4 4");
    for (int i = 0; i < 3; ++i) {
        const std::string rock = readWholeFile(rows.userAsset("Rocks/Rock/Rock00" + std::to_string(i) + ".tga"));
        ASSERT_EQ(rock.size(), 18u + 4 * 4 * 4) << i;
        // A 2 x 2 image on a 4 x 4 canvas has a margin of 1, so its first pixel is at (1, 1). Blue
        // first, (50, 60, 70, 77) is stored as 46 3c 32 4d.
        EXPECT_EQ(rock.substr(18 + (1 * 4 + 1) * 4, 4), "\x46\x3c\x32\x4d");
    }
    EXPECT_FALSE(exists(rows.userAsset("Rocks/Rock/Rock003.tga")));
}

TEST(TextureTools, StartUpBuildsWhatTheDriverUploadsAndReloadTexturesTakesTheNewFiles) {
    TextureRows rows;
    ASSERT_TRUE(rows.writeAsset("Textures/a.tga", targaOf(8, 8, 4, solid(8, 8, 4, 0, 200, 0))));

    // Without the compressed upload: .rtx files, and shaders ask for them.
    // The loader's thread builds them; what it has left is made here.
    gGraphicsSystem->initialize(nullptr);
    // The loader may still be at work when initialize returns. Checking for files before this call
    // would depend on how far it had got.
    gGraphicsSystem->finishTextureBuild();
    EXPECT_TRUE(exists(rows.userAsset("Textures/a.rtx")));
    EXPECT_FALSE(exists(rows.userAsset("Textures/a.ctx")));
    EXPECT_EQ(Shader::textureExtension(), "rtx");

    // A .ctx asked for before it exists is the Targa image's texture.
    ResourceHandle handle;
    gResourceSystem->request("Textures/a.ctx", handle);
    auto* before = dynamic_cast<TextureResource*>(handle.get());
    ASSERT_NE(before, nullptr);
    // Type 2 and an empty 1 x 1 level mark a texture read from the Targa image; type 0 and a
    // filled level mark one read from a built file.
    EXPECT_EQ(before->header.imageType, 2);
    EXPECT_TRUE(before->level1x1.empty());
    rows.run("reloadTextures");
    // The resource is fetched from the handle again, since reloading may replace the object that
    // before points to.
    auto* after = dynamic_cast<TextureResource*>(handle.get());
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->header.imageType, 0);
    EXPECT_EQ(after->level1x1, (std::vector<uint8_t>{0, 200, 0, 255}));

    // With it: .ctx files (compressedTextures on), none with autoBuildTextures off.
    rows.graphics->extensions.compressedTexImage2D = [](GLenum, GLint, GLenum, GLsizei, GLsizei, GLint, GLsizei,
                                                        const void*) {};
    ASSERT_TRUE(rows.writeAsset("Textures/b.tga", targaOf(4, 4, 3, solid(4, 4, 3, 1, 1, 1))));
    gUserVarSystem->setTextByName("autoBuildTextures", "0");
    // The new image b.tga has no target yet, so this restart would have something to build if the
    // variable did not forbid it.
    rows.graphics->restartVideo();
    EXPECT_FALSE(exists(rows.userAsset("Textures/b.ctx")));
    gUserVarSystem->setTextByName("autoBuildTextures", "1");
    rows.graphics->restartVideo();
    gGraphicsSystem->finishTextureBuild();
    EXPECT_TRUE(exists(rows.userAsset("Textures/b.ctx")));
    EXPECT_FALSE(exists(rows.userAsset("Textures/b.rtx")));
    EXPECT_EQ(Shader::textureExtension(), "ctx");
    gUserVarSystem->setTextByName("compressedTextures", "0");
    // The extension follows the variable at once, with no restart in between.
    EXPECT_EQ(Shader::textureExtension(), "rtx");
    // After all these builds the installed folder still holds no .ctx or .rtx file.
    EXPECT_EQ(countFiles(rows.root + "/Assets", "ctx") + countFiles(rows.root + "/Assets", "rtx"), 0);
}

TEST(TextureTools, StartUpBuildRunsOnTheLoadersThreadAsksFirstAndMakesWhatTheCommandMakes) {
    TextureRows rows;
    // A stub that does nothing is enough: having the entry point set is what makes start-up choose
    // .ctx files.
    rows.graphics->extensions.compressedTexImage2D = [](GLenum, GLint, GLenum, GLsizei, GLsizei, GLint, GLsizei,
                                                        const void*) {};
    const std::vector<std::string> targets = {"Textures/a.ctx", "Textures/b.ctx", "Textures/c.ctx",
                                              "Textures/Sub/d.ctx"};
    ASSERT_TRUE(rows.writeAsset("Textures/a.tga", targaOf(8, 8, 4, solid(8, 8, 4, 0, 200, 0))));
    ASSERT_TRUE(rows.writeAsset("Textures/b.tga", targaOf(16, 8, 3, solid(16, 8, 3, 0, 0, 200))));
    ASSERT_TRUE(rows.writeAsset("Textures/c.tga", targaOf(8, 8, 3, solid(8, 8, 3, 0, 0, 255))));
    ASSERT_TRUE(rows.writeAsset("Textures/c.rtx", rtxFile(8, 8, 3, solid(8, 8, 3, 248, 0, 0))));
    ASSERT_TRUE(rows.writeAsset("Textures/Sub/d.tga", targaOf(32, 32, 4, solid(32, 32, 4, 9, 99, 199))));
    // The test is about the loader's own thread, so it has to be running before initialize hands
    // it the work.
    ASSERT_TRUE(gResourceSystem->isRunning());

    ErrorCapture::clearAll();
    ErrorCapture errors;
    gGraphicsSystem->initialize(nullptr);
    // Asked for at once: made before it is read, never the Targa image's texture.
    ResourceHandle handle;
    gResourceSystem->request("Textures/Sub/d.ctx", handle);
    auto* asked = dynamic_cast<TextureResource*>(handle.get());
    ASSERT_NE(asked, nullptr);
    // Type 0 shows that the built file was read. The Targa image would have given type 2, as in
    // the test before.
    EXPECT_EQ(asked->header.imageType, 0);
    // The 1 x 1 level keeps the exact colour. Rounded like the decoded top level, (9, 99, 199)
    // would read (8, 96, 192).
    EXPECT_EQ(asked->level1x1, (std::vector<uint8_t>{9, 99, 199, 255}));
    handle.release();
    // The rest without being asked.
    for (int i = 0; i < 1000 && gGraphicsSystem->texturesLeftToBuild() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The wait above ends after 1000 x 10 ms, about ten seconds, so a stalled loader fails here
    // instead of hanging. This has to come before finishTextureBuild, which makes whatever is left
    // on the calling thread and would hide the stall.
    EXPECT_EQ(gGraphicsSystem->texturesLeftToBuild(), 0u);
    gGraphicsSystem->finishTextureBuild();
    // Four in all: the texture asked for ahead of its turn is not built a second time.
    EXPECT_EQ(ErrorCapture::count("Created compressed texture"), 4);
    std::vector<std::string> threadMade;
    for (const std::string& target : targets) {
        EXPECT_EQ(ErrorCapture::count("Created compressed texture " + rows.userAsset(target) + "\n"), 1) << target;
        // The bytes are kept because the files are removed further down, before the command makes
        // them anew.
        threadMade.push_back(readWholeFile(rows.userAsset(target)));
    }
    // The .rtx came first, as the command takes it.
    EXPECT_EQ(firstCtxPixel(rows.userAsset("Textures/c.ctx")), (std::vector<uint8_t>{248, 0, 0}));

    // A later start builds nothing.
    ErrorCapture::clearAll();
    rows.graphics->restartVideo();
    EXPECT_EQ(gGraphicsSystem->texturesLeftToBuild(), 0u);
    gGraphicsSystem->finishTextureBuild();
    EXPECT_EQ(ErrorCapture::count("Created compressed texture"), 0);

    // The command on this thread makes the same bytes.
    for (const std::string& target : targets) std::remove(rows.userAsset(target).c_str());
    // With the targets still in place the command would find them up to date and make nothing, and
    // the comparison below would only read the loader's files again.
    rows.run("buildCtxs");
    for (size_t i = 0; i < targets.size(); ++i)
        EXPECT_EQ(readWholeFile(rows.userAsset(targets[i])), threadMade[i]) << targets[i];
}

TEST(TextureTools, CommandsAndVariablesAreRegisteredWithTheirDefaults) {
    TextureRows rows;
    struct Expected {
        const char* name;
        const char* argTypes;
        const char* help;
    };
    // The argument types have one letter for each argument: "sii" fits convertTexture with a name
    // and two sizes, "ssiii" the directory form with two names and three numbers.
    for (const Expected& e : {Expected{"convertTexture", "sii", "Converts a texture"},
                              Expected{"convertTextureDirectory", "ssiii", "Converts a full texture directory"},
                              Expected{"buildRtxs", "", "Builds all of the rtx files"},
                              Expected{"buildCtxs", "", "Builds all of the ctx files"},
                              Expected{"buildTgas", "", "Builds all of the tga files"},
                              Expected{"reloadTextures", "", "Reloads the texture files"}}) {
        const Command* command = gCommandSystem->findCommand(e.name);
        ASSERT_NE(command, nullptr) << e.name;
        EXPECT_EQ(command->argTypes, e.argTypes);
        EXPECT_EQ(command->help, e.help);
        EXPECT_EQ(command->flags & CommandAllowedFromServer, 0u) << "a server may not rewrite files here";
    }
    // Values are compared as text. The tree is new and nothing here sets a variable, so these are
    // the values given at registration.
    for (const auto& [name, value] :
         {std::pair{"autoBuildTextures", "1"}, std::pair{"compressedTextures", "1"}, std::pair{"filteringQuality", "1"},
          std::pair{"r_textureUsage", "0"}, std::pair{"r_trisRendered", "0"}})
        EXPECT_EQ(gUserVarSystem->textByName(name), value) << name;
}
