// The conversion tools of the graphics system: the .ctx and .rtx files built
// from the Targa images (and from each other), Targa images made back from
// .ctx files, and the canvas enlargement of the artists' commands.
#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "engine/core/PlatformSystem.h"
#include "engine/core/Print.h"
#include "engine/core/StringUtils.h"
#include "engine/files/FilePaths.h"
#include "engine/files/FileSystem.h"
#include "engine/resources/ResourceSystem.h"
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

// The stale targets of a location's build, in the order the build takes
// them. Each is checked again when its turn comes: an earlier source of the
// same target may have made it meanwhile.
std::vector<TextureBuildItem> staleTextures(int32_t location, bool compressed) {
    std::vector<TextureBuildItem> items;
    if (!buildsLocation(location)) return items;
    const auto sources = compressed ? listSources(location, {"rtx", "tga"}) : listSources(location, {"ctx", "tga"});
    for (const auto& [source, extension] : sources) {
        TextureBuildItem item{source, extension, replaceExtension(source, compressed ? "ctx" : "rtx"), location,
                              compressed};
        if (gFileSystem->isFileNewer(item.source, item.target, compareLocationOf(location)))
            items.push_back(std::move(item));
    }
    return items;
}

void buildTexture(const TextureBuildItem& item) {
    const int32_t location = item.location;
    const std::string& source = item.source;
    const std::string& target = item.target;
    if (!gFileSystem || !gFileSystem->isFileNewer(source, target, compareLocationOf(location))) return;
    const int32_t output = outputLocationOf(location);
    if (item.compressed) {
        const std::string shown = gFileSystem->getFullPath(target, output);
        TargaImage image;
        TextureRtx rtx;
        if (item.extension == "tga") {
            if (!image.read(source, location)) return;
            if (image.header.width > kMaxTextureSide || image.header.height > kMaxTextureSide) {
                printError("Failed to compress/save texture %s\n", shown.c_str());
                return;
            }
            image.swapToRedFirst();
            rtx.width = image.header.width;
            rtx.height = image.header.height;
            rtx.bytesPerPixel = image.bytesPerPixel();
            rtx.sourcePixels = image.pixels;
            rtx.buildMipChain();
        } else if (!rtx.read(source, location)) {
            return;
        }
        if (TextureCtx::write(rtx.chain, rtx.width, rtx.height, rtx.bytesPerPixel, rtx.levelCount, target, output))
            printMessage("Created compressed texture %s\n", shown.c_str());
        else
            printError("Failed to compress/save texture %s\n", shown.c_str());
        return;
    }
    bool written = false;
    std::string shown = target;
    if (item.extension == "ctx") {
        TextureCtx ctx;
        if (!ctx.read(source, location)) return;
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

TextureBuildQueue::TextureBuildQueue(std::vector<TextureBuildItem> items)
    : items_(std::move(items)), done_(items_.size(), false) {
    for (size_t i = 0; i < items_.size(); ++i) byTarget_.emplace(pathKey(items_[i].target), i);
}

void TextureBuildQueue::prepare(const std::string& name) {
    std::lock_guard<std::mutex> guard(mutex_);
    const auto [first, last] = byTarget_.equal_range(pathKey(name));
    if (first == last) return;
    std::vector<size_t> pending;
    for (auto it = first; it != last; ++it)
        if (!done_[it->second]) pending.push_back(it->second);
    std::sort(pending.begin(), pending.end());
    for (size_t i : pending) buildLocked(i);
}

bool TextureBuildQueue::step() {
    std::lock_guard<std::mutex> guard(mutex_);
    while (next_ < items_.size() && done_[next_]) ++next_;
    if (next_ >= items_.size()) return false;
    buildLocked(next_++);
    return true;
}

void TextureBuildQueue::finish() {
    while (step()) {}
}

size_t TextureBuildQueue::remaining() {
    std::lock_guard<std::mutex> guard(mutex_);
    return size_t(std::count(done_.begin(), done_.end(), false));
}

void TextureBuildQueue::buildLocked(size_t index) {
    done_[index] = true;
    buildTexture(items_[index]);
}

void GraphicsSystem::buildCtxFiles(int32_t location) {
    finishTextureBuild();
    for (const TextureBuildItem& item : staleTextures(location, true)) buildTexture(item);
}

void GraphicsSystem::buildRtxFiles(int32_t location) {
    finishTextureBuild();
    for (const TextureBuildItem& item : staleTextures(location, false)) buildTexture(item);
}

void GraphicsSystem::startTextureBuild(bool compressed) {
    finishTextureBuild();
    std::vector<TextureBuildItem> items = staleTextures(Asset, compressed);
    for (TextureBuildItem& item : staleTextures(ExpansionAssets, compressed)) items.push_back(std::move(item));
    if (items.empty()) return;
    auto queue = std::make_shared<TextureBuildQueue>(std::move(items));
    // Without the loader's thread nothing would build them later.
    if (!gResourceSystem || !gResourceSystem->isRunning()) {
        queue->finish();
        return;
    }
    textureBuild_ = queue;
    gResourceSystem->setFileMaker(
        FileMaker{[queue](const std::string& name) { queue->prepare(name); }, [queue] { return queue->step(); }});
}

void GraphicsSystem::finishTextureBuild() {
    if (!textureBuild_) return;
    textureBuild_->finish();
    textureBuild_.reset();
    if (gResourceSystem) gResourceSystem->setFileMaker({});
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
