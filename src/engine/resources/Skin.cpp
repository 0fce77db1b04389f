/*
 * Reads a skin text into a list of surface entries and asks the installed loader for the shader of
 * each. Parsing and renaming both request shaders through loadModelShader, while setSurfaceShader
 * takes over a handle that the caller already has. Entries are found by surface number in list
 * order, so the first one wins when a text names a surface twice.
 */
#include "engine/resources/Skin.h"

#include "engine/core/StringUtils.h"
#include "engine/core/TextParser.h"
#include "engine/files/FilePaths.h"

ModelShaderLoader gModelShaderLoader = nullptr;

void loadModelShader(const std::string& name, ResourceHandle& handle, int32_t value) {
    if (name.empty() || !gModelShaderLoader) return;
    gModelShaderLoader(name, handle, value);
}

// "walls/brick.tga" gives "walls/brick.sdr"; an empty name stays empty rather than becoming a bare
// ".sdr".
std::string shaderResourceName(const std::string& name) {
    if (name.empty()) return std::string();
    return removeExtension(name) + ".sdr";
}

Resource* Skin::create(const std::string& name, char* buffer, int32_t size, int32_t param) {
    (void)name, (void)param;
    auto* skin = new Skin();
    skin->parse(buffer, size);
    return skin;
}

// "dir" folder, then per line "surface" number file [noHighlight]; keys in
// any letter case, unknown tokens skipped.
void Skin::parse(const char* text, int32_t size) {
    surfaces.clear();
    if (!text || size <= 0) return;
    TextParser parser(text, size_t(size));
    std::string folder;
    std::string token;
    while (parser.nextTokenString(token, true)) {
        if (compareNoCaseC(token, "dir") == 0) {
            // The folder holds for the surface lines after it until the next "dir"; a "dir"
            // without a value goes back to no folder. "models\orc" becomes "models/orc/", ready to
            // be put in front of a file name.
            folder.clear();
            parser.nextTokenString(folder, false);
            replaceChar(folder, '\\', '/');
            if (!folder.empty() && folder.back() != '/') folder += '/';
        } else if (compareNoCaseC(token, "surface") == 0) {
            SkinSurface entry;
            entry.surface = parser.intOrZero(false);
            std::string file;
            parser.nextTokenString(file, false);
            std::string flag;
            entry.highlight = !(parser.nextTokenString(flag, false) && compareNoCaseC(flag, "noHighlight") == 0);
            entry.shaderName = file.empty() ? std::string() : folder + file;
            surfaces.push_back(std::move(entry));
            // Requested after the entry is in the list, so the loader fills the handle stored
            // there and not that of the moved-from local.
            loadModelShader(surfaces.back().shaderName, surfaces.back().shader, 3);
        }
    }
}

SkinSurface* Skin::findSurface(int32_t number) {
    for (SkinSurface& entry : surfaces)
        if (entry.surface == number) return &entry;
    return nullptr;
}

ResourceHandle Skin::surfaceShader(int32_t number) {
    SkinSurface* entry = findSurface(number);
    return entry ? entry->shader : ResourceHandle();
}

// The reference points into the vector and holds only until the next entry is appended.
SkinSurface& Skin::entryFor(int32_t number) {
    if (SkinSurface* entry = findSurface(number)) return *entry;
    SkinSurface entry;
    entry.surface = number;
    surfaces.push_back(std::move(entry));
    return surfaces.back();
}

void Skin::setSurfaceShaderName(int32_t number, const std::string& name) {
    SkinSurface& entry = entryFor(number);
    entry.shaderName = name;
    // Dropped first, because loadModelShader leaves the handle alone for an empty name or without
    // a loader, and the old shader would stay under the new name.
    entry.shader.release();
    loadModelShader(name, entry.shader, 3);
}

void Skin::setSurfaceShader(int32_t number, const ResourceHandle& handle) {
    SkinSurface& entry = entryFor(number);
    entry.shader = handle;
    entry.shaderName = handle.name();
}

void Skin::copyFrom(const Skin& other) {
    if (&other == this) return;
    surfaces = other.surfaces;  // handle copies take their own references
}
