// The textures of a pack through the real start-up with the real window: the
// first start builds a compressed copy of every Targa image into the user's
// writable asset folder, the second builds nothing; every image loads as a
// texture, the standard textures the GameSystem entry names among them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/XWindowTools.h"
#include "driver/Driver.h"
#include "engine/files/FilePaths.h"
#include "engine/resources/ResourceSystem.h"
#include "gamedata/GameData.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/textures/TargaFile.h"
#include "graphics/textures/TextureResource.h"

namespace {
const std::string kContent = std::string(THORNVALE_SOURCE_DIR) + "/content";

// Every .tga of a folder tree, relative to it.
std::vector<std::string> targaFilesUnder(const std::string& folder) {
    std::vector<std::string> names;
    // A missing folder gives an empty list instead of an exception from the iterator; the test's
    // check that images isn't empty then reports it.
    if (!std::filesystem::is_directory(folder)) return names;
    // Cutting folder.size() + 1 characters drops the folder and the slash after it, so folder must
    // come without a trailing slash: "/c/Assets/Textures/a.tga" under "/c/Assets" becomes
    // "Textures/a.tga".
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && hasExtension(entry.path().filename().string(), "tga"))
            names.push_back(entry.path().string().substr(folder.size() + 1));
    // Directory iteration has no fixed order; sorting keeps the script lines and the order of
    // checks the same from run to run.
    std::sort(names.begin(), names.end());
    return names;
}

// The sides and depth a Targa file's header gives.
TargaHeader headerOf(const std::string& path) {
    const std::string bytes = readWholeFile(path);
    TargaHeader header;
    checkTarga(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), header);
    return header;
}

// Keys looked up through getGameSystemString. The test compares the number of names found with the
// size of this array, so a key added here must also have a value in the content.
const char* const kTextureKeys[] = {"TextureNameWhite",
                                    "TextureNameUIBlack",
                                    "TextureNameCircle",
                                    "TextureNameX",
                                    "TextureNamePlus",
                                    "TextureNameMinus",
                                    "TextureNameMissingTile",
                                    "TextureNameEmptyTile",
                                    "TextureNameGradiantWhite",
                                    "TextureNameShadow",
                                    "TextureNameProjectedShadow",
                                    "TextureNameOutlineCyan",
                                    "TextureNameOutlineGreen",
                                    "TextureNameOutlineWhite",
                                    "TextureNameOutlineOrange",
                                    "TextureNameOutlineBlue",
                                    "TextureNameOutlineRed",
                                    "TextureNameEffectGlowSet",
                                    "TextureNameEffectGlowUnique",
                                    "TextureNameEffectGlowArtifact",
                                    "TextureNameEffectGlowLegendary",
                                    "TextureNameLoadingScreen"};
}  // namespace

TEST(TextureStartup, FirstStartBuildsEveryCompressedCopySecondStartNoneAndEveryImageLoads) {
    if (!programOnPath("Xvfb")) GTEST_SKIP() << "needs Xvfb (tools/install-deps.sh)";
    PrivateDisplay display;
    ASSERT_TRUE(display.ok());
    const std::vector<std::string> images = targaFilesUnder(kContent + "/Assets");
    ASSERT_FALSE(images.empty());
    // Both starts share this folder: empty at first, so that every copy has to be built, then
    // still holding those copies for the second start. It must outlive both runs.
    TempFolder dataHome("thornvale-texture-home-");

    DriverOptions options;
    options.baseFolder = kContent;
    options.dataHome = dataHome.path;
    options.window = true;
    // The model skins and sprite frames are shown by printResourceInfo.
    for (const std::string& image : images)
        if (image.rfind("Textures/Models/", 0) == 0 || image.rfind("Textures/Sprites/", 0) == 0)
            options.script.push_back("printResourceInfo " + image);
    // With 5 script lines this is 6, and the checks below run when the callback gets frame 5, the
    // last one.
    options.frames = int(options.script.size()) + 1;
    // The callback fills these while the game's globals are alive, and they are judged after the
    // run. If the last frame never comes, they keep their starting values and the expectations
    // fail.
    bool compressed = false;
    std::vector<std::string> standard;
    int loaded = 0;
    options.afterFrame = [&](int frame) {
        if (frame != options.frames - 1) return;
        compressed = gGraphicsSystem->uploadsCompressedTextures();
        for (const char* key : kTextureKeys) {
            const std::string name = gGameData->getGameSystemString(key);
            // An unnamed key is left out, so it shows up later as a count shorter than the key
            // list.
            if (!name.empty()) standard.push_back(name);
        }
        for (const std::string& image : images) {
            SCOPED_TRACE(image);
            const TargaHeader header = headerOf(kContent + "/Assets/" + image);
            // As a shader asks for it: the compressed copy.
            ResourceHandle handle;
            gResourceSystem->request(replaceExtension(image, "ctx"), handle, 1);
            // Null when the handle holds nothing or a resource of another kind, so one check
            // covers both.
            auto* texture = dynamic_cast<TextureResource*>(handle.get());
            // A fatal failure leaves only this callback, not the test: the remaining images are
            // skipped and loaded stays below the number of images.
            ASSERT_NE(texture, nullptr);
            EXPECT_EQ(texture->header.width, header.width);
            EXPECT_EQ(texture->header.height, header.height);
            EXPECT_EQ(texture->header.imageType, 0);  // not the Targa image nor the placeholder
            EXPECT_GE(texture->glName, 1024);
            // The 1x1 level is checked for square images only; others pass without a look at it.
            if (header.width == header.height) {
                EXPECT_EQ(texture->level1x1.size(), 4u);
            }
            ++loaded;
        }
    };
    const DriverResult first = runDriver(options);
    EXPECT_EQ(first.exitCode, 0);
    EXPECT_TRUE(compressed) << "Mesa offers compressed uploads";
    EXPECT_EQ(loaded, int(images.size()));
    // Every standard texture the entry names is one of the pack's images.
    EXPECT_EQ(standard.size(), std::size(kTextureKeys));
    // The names are compared as whole strings with paths relative to Assets, so folder, case and
    // the .tga ending must all match.
    for (const std::string& name : standard)
        EXPECT_TRUE(std::find(images.begin(), images.end(), name) != images.end()) << name;

    // Read before the second start, which writes its own log.txt under the same data home.
    const std::string log = readWholeFile(first.writableUserFolder + "/log.txt");
    const std::string made = "Created compressed texture " + dataHome.path + "/Thornvale/Assets/";
    // The total and the single match per image belong together: they rule out a copy built twice
    // as well as one built for a file outside the list. The line end in the search text keeps a
    // longer path from matching.
    EXPECT_EQ(countOccurrences(log, "Created compressed texture "), int(images.size()));
    for (const std::string& image : images)
        EXPECT_EQ(countOccurrences(log, made + replaceExtension(image, "ctx") + "\n"), 1) << image;
    for (const char* trouble : {"Incorrect", "Not enough pixel data", "Damaged texture", "Failed to compress",
                                "Couldn't", "doesn't exist", "has no resource kind"})
        EXPECT_EQ(log.find(trouble), std::string::npos) << trouble << "\n" << log;
    // Nothing was written into the pack.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kContent)) {
        const std::string path = entry.path().string();
        EXPECT_FALSE(hasExtension(path, "ctx") || hasExtension(path, "rtx")) << path;
    }

    // The same options go on to the second run, so dataHome stays. The callback is removed because
    // its frame test reads options.frames when called and would run the image checks again on
    // frame 1.
    options.script.clear();
    options.frames = 2;
    options.afterFrame = nullptr;
    const DriverResult second = runDriver(options);
    EXPECT_EQ(second.exitCode, 0);
    const std::string secondLog = readWholeFile(second.writableUserFolder + "/log.txt");
    EXPECT_EQ(countOccurrences(secondLog, "Created compressed texture"), 0) << secondLog;
}
