// The conversion tools of the graphics system: the .ctx and .rtx files built
// from the Targa images (and from each other), Targa images made back from
// .ctx files, and the canvas enlargement of the artists' commands.
#include <cstring>
#include <initializer_list>

#include "engine/core/PlatformSystem.h"
#include "engine/core/Print.h"
#include "engine/core/StringUtils.h"
#include "engine/files/FilePaths.h"
#include "engine/files/FileSystem.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/textures/TextureFiles.h"

namespace {
// A run never writes the installed folders: what a build of them makes goes
// to the user's writable asset folder, which the game reads before them.
int32_t outputLocationOf(int32_t location) {
    return location == Asset || location == ExpansionAssets ? AssetUserWritable : location;
}

// Where a source and its target are compared: the installed folders as the
// game reads them (expansion, user's writable assets, installed assets).
int32_t compareLocationOf(int32_t location) { return location == ExpansionAssets ? Asset : location; }

// An absent expansion is never read.
bool buildsLocation(int32_t location) {
    if (!gFileSystem) return false;
    return location != ExpansionAssets || (gPlatformSystem && gPlatformSystem->expansionPresent);
}

// Every file of each extension in the location and its sub-folders, archives
// included, relative to the location; the first extension's files first.
// Names whose extension is not exactly the listed one (two dots) are left
// out: the game never asks for them under that extension.
std::vector<std::pair<std::string, std::string>> listSources(int32_t location,
                                                             std::initializer_list<const char*> extensions) {
    std::vector<std::pair<std::string, std::string>> sources;
    for (const char* extension : extensions) {
        std::vector<std::string> files;
        gFileSystem->listFiles("", extension, files, location, true, true, false, false);
        for (const std::string& file : files)
            if (hasExtension(file, extension)) sources.emplace_back(file, extension);
    }
    return sources;
}

bool canOpen(const std::string& path, int32_t location) {
    FileHandle* file = gFileSystem->openFile(path, FileRead, false, location);
    if (!file) return false;
    gFileSystem->closeFile(file);
    return true;
}
}  // namespace

void GraphicsSystem::buildCtxFiles(int32_t location) {
    if (!buildsLocation(location)) return;
    const int32_t output = outputLocationOf(location);
    for (const auto& [source, extension] : listSources(location, {"rtx", "tga"})) {
        const std::string target = replaceExtension(source, "ctx");
        if (!gFileSystem->isFileNewer(source, target, compareLocationOf(location))) continue;
        const std::string shown = gFileSystem->getFullPath(target, output);
        TargaImage image;
        TextureRtx rtx;
        if (extension == "tga") {
            if (!image.read(source, location)) continue;
            if (image.header.width > kMaxTextureSide || image.header.height > kMaxTextureSide) {
                printError("Failed to compress/save texture %s\n", shown.c_str());
                continue;
            }
            image.swapToRedFirst();
            rtx.width = image.header.width;
            rtx.height = image.header.height;
            rtx.bytesPerPixel = image.bytesPerPixel();
            rtx.sourcePixels = image.pixels;
            rtx.buildMipChain();
        } else if (!rtx.read(source, location)) {
            continue;
        }
        if (TextureCtx::write(rtx.chain, rtx.width, rtx.height, rtx.bytesPerPixel, rtx.levelCount, target, output))
            printMessage("Created compressed texture %s\n", shown.c_str());
        else
            printError("Failed to compress/save texture %s\n", shown.c_str());
    }
}

void GraphicsSystem::buildRtxFiles(int32_t location) {
    if (!buildsLocation(location)) return;
    const int32_t output = outputLocationOf(location);
    for (const auto& [source, extension] : listSources(location, {"ctx", "tga"})) {
        const std::string target = replaceExtension(source, "rtx");
        if (!gFileSystem->isFileNewer(source, target, compareLocationOf(location))) continue;
        bool written = false;
        std::string shown = target;
        if (extension == "ctx") {
            TextureCtx ctx;
            if (!ctx.read(source, location)) continue;
            TextureRtx rtx;
            rtx.width = ctx.width;
            rtx.height = ctx.height;
            rtx.bytesPerPixel = ctx.bytesPerPixel;
            rtx.sourcePixels = ctx.decoded.data();
            rtx.buildMipChain();
            written = rtx.write(target, output);
        } else {
            shown = removeExtension(source);
            written = convertTgaToRtx(shown, location, output);
        }
        // Only what was written is reported as made.
        if (written) printMessage("Created compressed texture %s\n", shown.c_str());
    }
}

void GraphicsSystem::buildTgaFiles() {
    if (!buildsLocation(Asset)) return;
    for (const auto& [source, extension] : listSources(Asset, {"ctx"})) {
        (void)extension;
        const std::string target = replaceExtension(source, "tga");
        if (canOpen(target, Asset)) continue;
        TextureCtx ctx;
        if (!ctx.read(source, Asset)) continue;
        if (writeTga(ctx.height, ctx.bytesPerPixel, ctx.decoded.data(), ctx.width, target, outputLocationOf(Asset)))
            printMessage("Created tga texture %s\n", target.c_str());
    }
}

void GraphicsSystem::enlargeCanvas(const std::string& path, int32_t newWidth, int32_t newHeight) {
    std::vector<char> bytes;
    if (!gFileSystem || !gFileSystem->loadFile(path, Asset, bytes)) return;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    TargaHeader header;
    if (checkTarga(data, bytes.size(), header) != 0) return;
    const int32_t oldWidth = header.width, oldHeight = header.height;
    if (newWidth < oldWidth) printMessage("New width (%d) smaller than old width (%d) \n", newWidth, oldWidth);
    if (newHeight < oldHeight) printMessage("New height (%d) smaller than old height (%d) \n", newHeight, oldHeight);
    if (newWidth < oldWidth || newHeight < oldHeight) return;
    // The header holds 16-bit sides, and a larger file could not be loaded.
    const size_t start = targaPixelOffset(header);
    if (newWidth > 65535 || newHeight > 65535 ||
        uint64_t(start) + uint64_t(newWidth) * uint64_t(newHeight) * 4 > uint64_t(FileSystem::kMaxLoadSize))
        return;

    std::vector<char> out(start + size_t(newWidth) * size_t(newHeight) * 4, 0);
    std::memcpy(out.data(), bytes.data(), start);
    out[12] = char(newWidth & 0xff);
    out[13] = char(newWidth >> 8);
    out[14] = char(newHeight & 0xff);
    out[15] = char(newHeight >> 8);
    out[16] = 32;
    const int32_t bpp = header.bitsPerPixel / 8;
    const int32_t left = newWidth / 2 - oldWidth / 2, top = newHeight / 2 - oldHeight / 2;
    for (int32_t row = 0; row < oldHeight; ++row) {
        for (int32_t column = 0; column < oldWidth; ++column) {
            const uint8_t* from = data + start + (size_t(row) * size_t(oldWidth) + size_t(column)) * size_t(bpp);
            char* to = out.data() + start + (size_t(row + top) * size_t(newWidth) + size_t(column + left)) * 4;
            // The key colour becomes transparent black.
            if (from[0] == 170 && from[1] == 170 && from[2] == 170) continue;
            to[0] = char(from[0]);
            to[1] = char(from[1]);
            to[2] = char(from[2]);
            to[3] = char(bpp == 4 ? from[3] : 255);
        }
    }
    FileHandle* file = gFileSystem->openFile(path, FileWrite, false, outputLocationOf(Asset));
    if (!file) return;
    gFileSystem->writeBytes(out, file);
    gFileSystem->closeFile(file);
}

void GraphicsSystem::convertTextureDirectory(const std::string& directory, const std::string& textureName,
                                             int32_t count, int32_t newWidth, int32_t newHeight) {
    const std::string base = directory + "/" + textureName + "/" + textureName;
    for (int32_t i = 0; i < count; ++i) enlargeCanvas(base + formatString("%03d.tga", i), newWidth, newHeight);
}
