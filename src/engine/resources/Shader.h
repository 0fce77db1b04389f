#pragma once
// The shader resource (kind "sdr"): the script of the requested name, or a
// default shaped by the request's load kind, or, for kind 2, a blend of
// several ground shaders ("BT 12 40.sdr"). The settings are built here; the
// graphics add the texture stages through the stage builder, which load
// calls last. Names ask for shaders through loadShader.
//
// Load kinds: 0 plain; 1 model surfaces, map shaders and area tiles; 2 blended
// tiles; 3 skins; 4 additive effects; 5 alpha-blended effects and sprites;
// 6 interface images and fonts; 7 tiled interface images; 8 mouse cursors.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/resources/Resource.h"
#include "engine/resources/ShaderScript.h"

namespace ShaderLoadKind {
enum Value : int32_t {
    Plain = 0,
    Tile = 1,
    BlendedTile = 2,
    Skin = 3,
    Additive = 4,
    AlphaBlended = 5,
    Interface = 6,
    TiledInterface = 7,
    Cursor = 8
};
}  // namespace ShaderLoadKind

// The drawing passes of a shader; the graphics derive their stage list.
class ShaderStages {
public:
    virtual ~ShaderStages() = default;
};

class Shader : public Resource, public ShaderSettings {
public:
    // What the graphics add to a shader being filled: its stages from the
    // script (null when none matched), or the default stage of the kind, or a
    // composite's stages. name is the request without its extension. Runs on
    // the loader thread under the shader system's lock.
    using StageBuilder = void (*)(Shader& shader, const std::string& name, int32_t kind, const ShaderScript* script);
    static StageBuilder stageBuilder;
    // The extension of the texture of a default shader ("ctx" or "rtx");
    // "rtx" until the graphics install their choice.
    using TextureExtension = std::string (*)();
    static TextureExtension textureExtension;

    // Fills the shader for a request; the script list must be locked. True
    // when a default or composite shader was built (it then needs an index).
    bool load(const std::string& name, int32_t kind);

    // 1 for a blended-tile composite, 0 otherwise: composites reload after
    // the shaders they are made of.
    int32_t reloadKey() const override { return blendedComposite ? 1 : 0; }
    bool isBlendedComposite() const { return blendedComposite; }

    bool blendedComposite = false;
    std::unique_ptr<ShaderStages> stages;
};

// The request name's extension cut: everything from the last "." of the
// last path component.
std::string cutShaderExtension(const std::string& name);
// The texture a default shader of that kind shows: the name with its
// extension replaced by the texture extension ("tga" for cursors).
std::string defaultShaderTexture(const std::string& name, int32_t kind);
// The shader handles a composite's name lists after "BT".
std::vector<int32_t> blendedTileHandles(const std::string& name);

// Asks for the shader of a texture or shader name with a load kind: the
// extension replaced by "sdr". An empty name leaves the handle as it was.
void loadShader(const std::string& name, ResourceHandle& handle, int32_t kind);
