#pragma once
// The drawing passes of a shader: one ShaderStage per stage of its script,
// the one stage of a default shader, or the blended parts of a composite.
// The stage builder (installed as Shader::stageBuilder while the graphics
// live) makes them on the loader thread and asks for their textures.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/resources/Resource.h"
#include "engine/resources/Shader.h"

// How a stage feeds its colours to OpenGL.
namespace ColorArrayMode {
enum Value : int32_t { RgbArray = 0, RgbaArray = 1, ConstantRgb = 2, ConstantRgba = 3 };
}  // namespace ColorArrayMode

struct ShaderStage : StageDrawing {
    int32_t colorArrayMode = ColorArrayMode::ConstantRgb;
    // The first stage of a blended tile that mixes in constant colours keeps
    // its per-vertex colours for the later stages.
    bool savesColors = false;
    ResourceHandle texture;
    // Animation frames, shown at animRate frames a second.
    std::vector<ResourceHandle> frameTextures;
    float animRate = 0.0f;

    // The texture shown now: the frame of the shader's time when it keeps
    // one (useShaderTime), else of the running clock's seconds.
    const ResourceHandle& currentTexture(bool useShaderTime, float shaderTime) const;
    // The same at a given clock reading (seconds of the minute).
    const ResourceHandle& textureAt(bool useShaderTime, float shaderTime, float clockSeconds) const;
};

class ShaderStageList : public ShaderStages {
public:
    std::vector<ShaderStage> stages;
};

// A shader's stages; empty when the graphics built none.
const std::vector<ShaderStage>& stagesOf(const Shader& shader);

// The colour-array mode of a colour and an alpha generator. The Sphere
// kinds vary per vertex only with r_betterLighting on.
int32_t computeColorArrayMode(int32_t colorGen, int32_t alphaGen, bool forceAlpha, bool betterLighting);
// As above with r_betterLighting as it is set now.
int32_t computeColorArrayMode(int32_t colorGen, int32_t alphaGen, bool forceAlpha);
bool isSphereColorGen(int32_t colorGen);

// The frame of n shown at time t: floor(rate x t), wrapped into 0..n-1.
int32_t animationFrame(float rate, float t, int32_t frames);

// The stage builder: the stages of a script, the default stage of a load
// kind, or a blended tile's composite stages. Requests the textures.
void buildShaderStages(Shader& shader, const std::string& name, int32_t kind, const ShaderScript* script);
// The file a stage asks for by a texture name: its extension replaced by the
// one the graphics upload ("ctx" or "rtx").
std::string stageTextureName(const std::string& name);
