#pragma once
// The picture behind every texture the game draws: read from a Targa image
// ("tga"), a raw chain ("rtx") or a compressed chain ("ctx") on the loader
// thread and uploaded into an OpenGL texture object under the context lock.
// It keeps its size and pixel depth, its GL name, RGBA copies of its
// smallest mip levels for colour lookups, and for load kind 8 the file.
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/resources/Resource.h"
#include "graphics/textures/TargaFile.h"

// What textures need of the graphics: their GL objects made and freed. The
// graphics system is it while it lives (installed by the table's row).
class TextureDevice {
public:
    virtual ~TextureDevice() = default;
    // A new texture object holding `levels` levels read one after the other
    // from pixels (GL_RGB, GL_RGBA or one of the three S3TC formats); its GL
    // name. Takes the context lock itself.
    virtual int32_t uploadTexture(const uint8_t* pixels, int32_t width, int32_t height, GLenum format,
                                  int32_t levels) = 0;
    // Deletes a texture object and frees its name.
    virtual void deleteTexture(int32_t name) = 0;
};

class TextureResource : public Resource {
public:
    // The load kind whose textures keep the file's bytes (the cursors are made
    // from them).
    static constexpr int32_t kKeepFileKind = 8;

    TextureResource() = default;
    ~TextureResource() override;

    // The create callbacks of the kinds "tga", "rtx" and "ctx": never null; a
    // file that fails its checks gives the placeholder.
    static Resource* loadTga(const std::string& name, char* bytes, int32_t size, int32_t loadKind);
    static Resource* loadRtx(const std::string& name, char* bytes, int32_t size, int32_t loadKind);
    static Resource* loadCtx(const std::string& name, char* bytes, int32_t size, int32_t loadKind);
    // For a missing file: a white 16 x 16 image crossed in red.
    static Resource* createPlaceholder(const std::string& name);
    // The device's upload; -1 without one.
    static int32_t upload(const uint8_t* pixels, int32_t width, int32_t height, GLenum format, int32_t levels);
    // Where textures are made; null without graphics.
    static TextureDevice* device;

    // For every kind in the layout of the Targa header; .rtx and .ctx
    // textures fill only the sides and the bits per pixel.
    TargaHeader header;
    int32_t glName = -1;
    // The graphics' frame counter when last bound while r_textureUsage is on.
    int32_t lastUsedFrame = -1;
    // RGBA copies of the 4 x 4, 2 x 2 and 1 x 1 levels; empty when absent.
    // The 1 x 1 level is the texture's average colour.
    std::vector<uint8_t> level4x4;
    std::vector<uint8_t> level2x2;
    std::vector<uint8_t> level1x1;
};
