#pragma once
// A model's skin (.skn text): which shader draws each surface of the mesh.
//
//   dir folder                          base folder of the shader files
//   surface number file [noHighlight]   one entry per line
//
// The shaders are loaded through the shader loader that the graphics install
// (modelShaderLoader); until then an entry keeps its shader's name and no
// handle.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/resources/Resource.h"

// How a model part asks for a shader: the name as the data writes it (a
// texture or shader file), the handle to fill and the request value (1 a
// model's map shader, 3 a skin's surface shaders).
using ModelShaderLoader = void (*)(const std::string& name, ResourceHandle& handle, int32_t value);
extern ModelShaderLoader gModelShaderLoader;
// Calls the installed loader; does nothing for an empty name or without one.
void loadModelShader(const std::string& name, ResourceHandle& handle, int32_t value);
// The shader resource a name stands for: its extension replaced by "sdr".
std::string shaderResourceName(const std::string& name);

struct SkinSurface {
    int32_t surface = 0;
    std::string shaderName;  // the file as the skin names it, folder included
    ResourceHandle shader;
    bool highlight = true;
};

class Skin : public Resource {
public:
    static Resource* create(const std::string& name, char* buffer, int32_t size, int32_t param);
    void parse(const char* text, int32_t size);

    // Null when the skin has no entry for that surface.
    SkinSurface* findSurface(int32_t number);
    // The entry's shader handle with a reference of its own; -1 when none.
    ResourceHandle surfaceShader(int32_t number);
    // Loads the named shader into the entry, appending one (highlighted)
    // when the surface has none.
    void setSurfaceShaderName(int32_t number, const std::string& name);
    // The entry refers to handle's shader, appending one when missing.
    void setSurfaceShader(int32_t number, const ResourceHandle& handle);
    // All entries become copies of the other skin's, each with its own reference.
    void copyFrom(const Skin& other);

    std::vector<SkinSurface> surfaces;

private:
    SkinSurface& entryFor(int32_t number);
};
