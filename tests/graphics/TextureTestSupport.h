#pragma once
// What the texture tests share: texture files built byte by byte, the
// messages printed meanwhile, and the systems a texture lives with: a file
// system over a fresh tree, the resource loader and the graphics.
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "driver/HeadlessSystems.h"
#include "engine/core/Print.h"
#include "engine/files/TestFileTree.h"
#include "engine/resources/ResourceSystem.h"
#include "graphics/textures/TextureFiles.h"
#include "support/TestSupport.h"

namespace texturetest {

// A Targa file: the 18-byte header, the ID field, then the pixels as given.
inline std::string targa(uint8_t imageType, uint8_t colorMapType, uint8_t bits, uint16_t width, uint16_t height,
                         const std::string& pixels, const std::string& id = "") {
    std::string out(18, '\0');
    out[0] = char(id.size());
    out[1] = char(colorMapType);
    out[2] = char(imageType);
    out[12] = char(width & 0xff), out[13] = char(width >> 8);
    out[14] = char(height & 0xff), out[15] = char(height >> 8);
    out[16] = char(bits);
    return out + id + pixels;
}

// w x h pixels of bpp bytes (red first) from a painter.
template <typename Paint>
std::vector<uint8_t> pixels(int32_t w, int32_t h, int32_t bpp, Paint paint) {
    std::vector<uint8_t> out(size_t(w * h * bpp));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) paint(x, y, &out[size_t((y * w + x) * bpp)]);
    return out;
}

// The Targa file of red-first pixels (stored blue first).
inline std::string targaOf(int32_t w, int32_t h, int32_t bpp, const std::vector<uint8_t>& redFirst) {
    const std::vector<char> bytes = encodeTga(w, h, bpp, redFirst.data());
    return std::string(bytes.begin(), bytes.end());
}

// The full mip chain of a top level.
inline std::vector<uint8_t> chainOf(int32_t w, int32_t h, int32_t bpp, const std::vector<uint8_t>& top) {
    TextureRtx rtx;
    rtx.width = w;
    rtx.height = h;
    rtx.bytesPerPixel = bpp;
    rtx.sourcePixels = top.data();
    rtx.buildMipChain();
    return rtx.ownedChain;
}

inline std::string rtxFile(int32_t w, int32_t h, int32_t bpp, const std::vector<uint8_t>& top) {
    TextureRtx rtx;
    rtx.width = w;
    rtx.height = h;
    rtx.bytesPerPixel = bpp;
    rtx.sourcePixels = top.data();
    rtx.buildMipChain();
    const std::vector<uint8_t> bytes = rtx.fileImage();
    return std::string(bytes.begin(), bytes.end());
}

inline std::string ctxFile(int32_t w, int32_t h, int32_t bpp, const std::vector<uint8_t>& top) {
    const std::vector<uint8_t> chain = chainOf(w, h, bpp, top);
    std::vector<uint8_t> bytes;
    TextureCtx::encode(chain.data(), w, h, bpp, mipLevelCount(w, h), bytes);
    return std::string(bytes.begin(), bytes.end());
}

// The warnings and errors printed while it lives (from any thread), each
// passed on to the sink that was there.
class ErrorCapture {
public:
    ErrorCapture() : previous_(printSink()) {
        std::lock_guard<std::mutex> guard(mutex());
        lines().clear();
        previous() = previous_;
        setPrintSink(&capture);
    }
    ~ErrorCapture() { setPrintSink(previous_); }
    std::vector<std::string> take() {
        std::lock_guard<std::mutex> guard(mutex());
        std::vector<std::string> out;
        out.swap(lines());
        return out;
    }
    // Every message, errors or not, that contains needle.
    static int count(const std::string& needle) {
        std::lock_guard<std::mutex> guard(mutex());
        int n = 0;
        for (const std::string& line : all())
            if (line.find(needle) != std::string::npos) ++n;
        return n;
    }
    static void clearAll() {
        std::lock_guard<std::mutex> guard(mutex());
        all().clear();
    }

private:
    static void capture(int kind, const std::string& text) {
        {
            std::lock_guard<std::mutex> guard(mutex());
            if (kind == MessageWarning || kind == MessageError) lines().push_back(text);
            all().push_back(text);
        }
        if (PrintSink sink = previous()) sink(kind, text);
    }
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static std::vector<std::string>& lines() {
        static std::vector<std::string> l;
        return l;
    }
    static std::vector<std::string>& all() {
        static std::vector<std::string> l;
        return l;
    }
    static PrintSink& previous() {
        static PrintSink p = nullptr;
        return p;
    }
    PrintSink previous_;
};

// Platform, a file system over a fresh tree (Assets/, the user's writable
// assets in data/Assets), the console, the resource loader (running) and
// headless graphics with their commands, variables and texture kinds.
class TextureRows {
public:
    TextureRows() : TextureRows(makeTempFolder("thornvale-textures-")) {}
    ~TextureRows() {
        if (gResourceSystem && gResourceSystem->isRunning()) {
            gResourceSystem->setExiting();
            while (gResourceSystem->isRunning()) std::this_thread::yield();
        }
    }
    std::string asset(const std::string& relative) const { return root + "/Assets/" + relative; }
    std::string userAsset(const std::string& relative) const { return root + "/data/Assets/" + relative; }
    bool writeAsset(const std::string& relative, const std::string& bytes) const {
        return writeWholeFile(asset(relative), bytes);
    }
    void run(const std::string& line) { gCommandSystem->executeLine(line, false); }

    const std::string root;
    TreeFileSystem* const fs;
    HeadlessGraphicsSystem* const graphics;
    SystemsEnvironment env;

private:
    explicit TextureRows(const std::string& treeRoot)
        : root(treeRoot),
          fs(new TreeFileSystem(treeRoot)),
          graphics(new HeadlessGraphicsSystem()),
          env(SystemsSetup{.base = treeRoot,
                           .ownsBase = true,
                           .prefix = "thornvale-textures-",
                           .enterBase = false,
                           .dialogs = false,
                           .fileSystem = fs,
                           .graphics = graphics,
                           .console = true,
                           .registerCommands = true,
                           .rows = {"resources", "graphics"},
                           .steps = {"resources.register", "graphics.register"}}) {
        createFolders(root + "/Assets");
    }
};

}  // namespace texturetest
