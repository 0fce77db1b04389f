/*
 * Builds the list of drawing stages a shader keeps, and answers which texture and colour-array
 * mode a stage uses. buildShaderStages picks one of three routes: a composite of other shaders for
 * a blended tile, one stage per script stage, or a single default stage shaped by the load kind.
 * The routes request textures or copy the handles of the parts, and store a colour-array mode with
 * each stage. Drawing code later reads the list through stagesOf and picks animation frames with
 * textureAt or currentTexture.
 */
#include "graphics/shaders/ShaderStage.h"

#include <cmath>

#include "engine/console/UserVarSystem.h"
#include "engine/core/StringUtils.h"
#include "engine/core/TimerSystem.h"
#include "engine/resources/ResourceSystem.h"
#include "engine/resources/ShaderSystem.h"

namespace {
// Returned by reference wherever a shader has no list, so it must outlive those references and
// stay empty.
const std::vector<ShaderStage> kNoStages;

// Copies the StageDrawing part of the script as a whole, then adds what is derived from it.
// Animation frames take precedence: with them present, the single texture is not requested.
ShaderStage stageFromScript(const StageScript& script) {
    ShaderStage stage;
    static_cast<StageDrawing&>(stage) = script;
    stage.colorArrayMode = computeColorArrayMode(stage.colorGen, stage.alphaGen, false);
    if (!script.animFrames.empty()) {
        stage.animRate = script.animRate;
        // Sized for the full animation first, so a frame with an empty name keeps a default handle
        // and the frames after it keep their numbers.
        stage.frameTextures.resize(script.animFrames.size());
        for (size_t i = 0; i < script.animFrames.size(); ++i)
            if (gResourceSystem && !script.animFrames[i].empty())
                gResourceSystem->request(stageTextureName(script.animFrames[i]), stage.frameTextures[i],
                                         ShaderLoadKind::Plain);
    } else if (gResourceSystem && !script.textureName.empty()) {
        gResourceSystem->request(stageTextureName(script.textureName), stage.texture, ShaderLoadKind::Plain);
    }
    return stage;
}

// The one stage of a shader no script describes, shaped by the load kind.
ShaderStage defaultStage(const std::string& name, int32_t kind) {
    ShaderStage stage;
    switch (kind) {
        case ShaderLoadKind::Tile:
            stage.colorGen = ColorGen::Vertex;
            stage.clampU = stage.clampV = GlValue::Repeat;
            break;
        case ShaderLoadKind::Skin:
            stage.colorGen = ColorGen::Sphere;
            stage.clampU = stage.clampV = GlValue::Repeat;
            break;
        case ShaderLoadKind::Additive:
        case ShaderLoadKind::AlphaBlended:
        case ShaderLoadKind::Interface:
        case ShaderLoadKind::TiledInterface:
        case ShaderLoadKind::Cursor:
            stage.blending = true;
            stage.sourceBlend = kind == ShaderLoadKind::Additive ? GlValue::One : GlValue::SrcAlpha;
            stage.destBlend = kind == ShaderLoadKind::Additive ? GlValue::One : GlValue::OneMinusSrcAlpha;
            stage.colorGen = ColorGen::CodeGenerated;
            stage.alphaGen = AlphaGen::CodeGenerated;
            // The >= test depends on the numeric order of ShaderLoadKind: blended kinds numbered
            // below Interface get Clamp. Renumbering the kinds changes the wrapping here.
            stage.clampU = stage.clampV = kind == ShaderLoadKind::TiledInterface ? GlValue::Repeat
                                          : kind >= ShaderLoadKind::Interface    ? GlValue::ClampToEdge
                                                                                 : GlValue::Clamp;
            break;
        default:
            break;
    }
    stage.colorArrayMode = computeColorArrayMode(stage.colorGen, stage.alphaGen, false);
    if (gResourceSystem) gResourceSystem->request(defaultShaderTexture(name, kind), stage.texture, kind);
    return stage;
}

bool usesConstantColor(int32_t colorGen) {
    return colorGen == ColorGen::Constant || colorGen == ColorGen::VertexAndConstant;
}

// A blended tile: one stage per part shader, each showing the texture of
// that shader's first stage, the later ones blended over the first by the
// tile's per-stage alpha.
void buildComposite(const std::string& name, std::vector<ShaderStage>& stages) {
    if (!gResourceSystem) return;
    bool usesConstants = false;
    for (int32_t handle : blendedTileHandles(name)) {
        const std::string partName = gResourceSystem->slotName(handle);
        // A freed slot, or this composite itself (a name no level makes):
        // waiting for it would never end.
        if (partName.empty() || compareNoCase(cutShaderExtension(partName), name) == 0) continue;
        // The reference is added by hand because the index is put into part directly.
        gResourceSystem->addRef(handle);
        ResourceHandle part;
        part.index = handle;
        const auto* shader = dynamic_cast<const Shader*>(gResourceSystem->getResourceIfPresent(handle));
        const std::vector<ShaderStage>& partStages = shader ? stagesOf(*shader) : kNoStages;
        const bool first = stages.empty();
        ShaderStage stage;
        // Copies just the handle shown at this moment, so an animated part stays at the frame that
        // was current when the composite was built. A part without stages still adds a stage, with
        // no texture.
        if (!partStages.empty()) stage.texture = partStages.front().currentTexture(false, 0.0f);
        stage.colorGen = ColorGen::Vertex;
        stage.clampU = stage.clampV = GlValue::Repeat;
        // The first part kept is drawn opaque. Later ones reuse its colours and differ in alpha,
        // which comes from the per-stage lists.
        if (!first) {
            stage.blending = true;
            stage.sourceBlend = GlValue::SrcAlpha;
            stage.destBlend = GlValue::OneMinusSrcAlpha;
            stage.alphaGen = AlphaGen::StageGenerated;
            stage.colorGen = ColorGen::SameAsPreviousStage;
        }
        if (!partStages.empty() && usesConstantColor(partStages.front().colorGen)) {
            for (int i = 0; i < 3; ++i) stage.constantColor[i] = partStages.front().constantColor[i];
            stage.colorGen = first ? ColorGen::VertexAndConstant : ColorGen::SavedAndConstant;
            usesConstants = true;
        }
        stage.colorArrayMode = computeColorArrayMode(stage.colorGen, stage.alphaGen, false);
        stages.push_back(std::move(stage));
    }
    // Without constant colours the later stages can keep reusing the colour array as it stands.
    // With them, a stage may overwrite that array with tinted colours, so the first stage saves
    // its own and the others start from the saved ones. For plain, constant, plain parts, the
    // third would otherwise show the second's tint.
    if (!usesConstants || stages.empty()) return;
    stages.front().savesColors = true;
    stages.front().colorArrayMode = ColorArrayMode::RgbArray;
    for (size_t i = 1; i < stages.size(); ++i) {
        if (stages[i].colorGen == ColorGen::SameAsPreviousStage) stages[i].colorGen = ColorGen::Saved;
        stages[i].colorArrayMode = ColorArrayMode::RgbaArray;
    }
}
}  // namespace

// Rate 10 at t 0.75 with 4 frames gives floor(7.5) = 7, wrapped to 7 - 4 * 1 = 3. A value of -1
// wraps to 3 as well. Fewer than two frames, or a value that is not finite, give frame 0.
int32_t animationFrame(float rate, float t, int32_t frames) {
    if (frames < 2) return 0;
    double f = std::floor(double(rate * t));
    if (!std::isfinite(f)) return 0;
    if (f < 0.0 || f > double(frames - 1)) f -= double(frames) * std::floor(f / double(frames));
    // Rounding at the edge of a huge value may leave it one past the end.
    const int32_t frame = int32_t(f);
    return frame < 0 || frame >= frames ? 0 : frame;
}

const ResourceHandle& ShaderStage::textureAt(bool useShaderTime, float shaderTime, float clockSeconds) const {
    if (frameTextures.empty()) return texture;
    const float t = useShaderTime ? shaderTime : clockSeconds;
    return frameTextures[size_t(animationFrame(animRate, t, int32_t(frameTextures.size())))];
}

const ResourceHandle& ShaderStage::currentTexture(bool useShaderTime, float shaderTime) const {
    return textureAt(useShaderTime, shaderTime, gTimerSystem ? gTimerSystem->runClock.seconds : 0.0f);
}

// A shader with no list, or one of another type, fails the cast and gets the empty list. The
// reference lasts until the shader's stages are replaced.
const std::vector<ShaderStage>& stagesOf(const Shader& shader) {
    const auto* list = dynamic_cast<const ShaderStageList*>(shader.stages.get());
    return list ? list->stages : kNoStages;
}

bool isSphereColorGen(int32_t colorGen) {
    return colorGen == ColorGen::Sphere || colorGen == ColorGen::SphereAndConstant ||
           colorGen == ColorGen::SphereAndEntityLight;
}

// Two questions choose among the four modes: does the colour or alpha vary per vertex, and is
// alpha needed? Constant colour with forced alpha gives ConstantRgba; Vertex with constant alpha
// gives RgbaArray. SameAsPreviousStage does not count as varying, so it gets an array through its
// alpha generator.
int32_t computeColorArrayMode(int32_t colorGen, int32_t alphaGen, bool forceAlpha, bool betterLighting) {
    const bool varies = colorGen == ColorGen::Vertex || colorGen == ColorGen::VertexAndConstant ||
                        colorGen == ColorGen::CodeGenerated || colorGen == ColorGen::Saved ||
                        colorGen == ColorGen::SavedAndConstant || (isSphereColorGen(colorGen) && betterLighting) ||
                        alphaGen == AlphaGen::CodeGenerated || alphaGen == AlphaGen::StageGenerated;
    const bool alpha = alphaGen == AlphaGen::Constant || alphaGen == AlphaGen::Wave ||
                       alphaGen == AlphaGen::CodeGenerated || alphaGen == AlphaGen::StageGenerated || forceAlpha;
    if (alpha) return varies ? ColorArrayMode::RgbaArray : ColorArrayMode::ConstantRgba;
    return varies ? ColorArrayMode::RgbArray : ColorArrayMode::ConstantRgb;
}

// A missing variable system or variable counts as off. Stages built here store the answer of that
// moment; later changes of the option do not reach the stored mode.
int32_t computeColorArrayMode(int32_t colorGen, int32_t alphaGen, bool forceAlpha) {
    // The graphics system's option, through its user variable.
    const UserVar* option = gUserVarSystem ? gUserVarSystem->findVar("r_betterLighting") : nullptr;
    const bool betterLighting = option && option->intValue != 0;
    return computeColorArrayMode(colorGen, alphaGen, forceAlpha, betterLighting);
}

std::string stageTextureName(const std::string& name) { return defaultShaderTexture(name, ShaderLoadKind::Plain); }

// A blended tile is tested first, so a script passed with it is ignored. The new list replaces the
// old one after it is complete.
void buildShaderStages(Shader& shader, const std::string& name, int32_t kind, const ShaderScript* script) {
    auto list = std::make_unique<ShaderStageList>();
    if (kind == ShaderLoadKind::BlendedTile) {
        buildComposite(name, list->stages);
    } else if (script) {
        list->stages.reserve(script->stages.size());
        for (const auto& stage : script->stages) list->stages.push_back(stageFromScript(*stage));
    } else {
        list->stages.push_back(defaultStage(name, kind));
    }
    shader.stages = std::move(list);
}
