#pragma once
// Shader scripts (.sdr text under "Shaders/"): named blocks that describe the
// fixed-function state a surface is drawn with and its texture stages, one
// pass each. Read here without any graphics library, so that world
// generation and a server find the ground flags of a tile.
//
//   name {
//       cull None|Back|Front        deformVerts Type values...
//       sort SortType               testDepth/writeDepth/writeColor bool
//       depthFunc comparison        blendGroup name      dontBlend
//       stencilFunc comparison ref  stencilOp fail depthFail pass
//       useMipMaps/useFiltering/useShaderTime/highlightsSurface bool
//       BlocksCollision             BlocksSight
//       {   texture name            anim rate frame frame ...
//           clamp/clampU/clampV mode          blendFunc source dest
//           colorGen ColorGen [colour|wave]   alphaGen AlphaGen [value|wave]
//           uvMod UVMod values...             alphaTest comparison ref
//       }
//   }
// Keywords in any letter case; unknown words are skipped one token at a time.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/data/NameTable.h"

class TextParser;

// The OpenGL enumerants the scripts name. Kept as plain numbers: the graphics
// hand them to OpenGL unchanged.
namespace GlValue {
constexpr int32_t Zero = 0x0000;
constexpr int32_t One = 0x0001;
constexpr int32_t SrcColor = 0x0300;
constexpr int32_t OneMinusSrcColor = 0x0301;
constexpr int32_t SrcAlpha = 0x0302;
constexpr int32_t OneMinusSrcAlpha = 0x0303;
constexpr int32_t DstAlpha = 0x0304;
constexpr int32_t OneMinusDstAlpha = 0x0305;
constexpr int32_t DstColor = 0x0306;
constexpr int32_t OneMinusDstColor = 0x0307;
constexpr int32_t SrcAlphaSaturate = 0x0308;
constexpr int32_t Never = 0x0200;
constexpr int32_t Less = 0x0201;
constexpr int32_t Equal = 0x0202;
constexpr int32_t LEqual = 0x0203;
constexpr int32_t Greater = 0x0204;
constexpr int32_t NotEqual = 0x0205;
constexpr int32_t GEqual = 0x0206;
constexpr int32_t Always = 0x0207;
constexpr int32_t Keep = 0x1E00;
constexpr int32_t Replace = 0x1E01;
constexpr int32_t Incr = 0x1E02;
constexpr int32_t Decr = 0x1E03;
constexpr int32_t Invert = 0x150A;
constexpr int32_t Clamp = 0x2900;
constexpr int32_t Repeat = 0x2901;
constexpr int32_t ClampToEdge = 0x812F;
constexpr int32_t Front = 0x0404;
constexpr int32_t Back = 0x0405;
}  // namespace GlValue

namespace ColorGen {
enum Value : int32_t {
    Identity = 0,
    Vertex,
    VertexAndConstant,
    Constant,
    Origin,
    OriginAndConstant,
    Wave,
    WaveAndLineOfSight,
    CodeGenerated,
    SameAsPreviousStage,
    EntityLight,
    Saved,
    SavedAndConstant,
    Sphere,
    SphereAndConstant,
    SphereAndEntityLight,
    Count
};
}  // namespace ColorGen

namespace AlphaGen {
enum Value : int32_t { Identity = 0, Constant, Wave, CodeGenerated, StageGenerated, Count };
}  // namespace AlphaGen

namespace UVMod {
enum Value : int32_t { None = 0, Scroll, Scale, Offset, Rotate, Count };
}  // namespace UVMod

namespace DeformVertsType {
enum Value : int32_t { None = 0, Offset, Wave, Wind, MinZ, Count };
}  // namespace DeformVertsType

namespace SortType {
enum Value : int32_t { Opaque = 0, ShadowSetup, Shadow, Transparent, AdvancedTransparent, Additive, Count };
}  // namespace SortType

// The five keyword tables ("ColorGen", "AlphaGen", "UVMod",
// "DeformVertsType", "SortType"); an unknown word is reported and gives 0.
struct ShaderNameTables {
    ShaderNameTables();
    NameTable colorGen;
    NameTable alphaGen;
    NameTable uvMod;
    NameTable deformVerts;
    NameTable sortType;
};

// The fixed keyword sets; an unknown word gives a developer message and the
// set's default.
int32_t parseSourceBlend(const std::string& word);
int32_t parseDestBlend(const std::string& word);
int32_t parseComparison(const std::string& word);
int32_t parseStencilAction(const std::string& word);
int32_t parseClampMode(const std::string& word);

// What a script file's reader says about the file: each kind of fault once
// per file, as a warning that names the file and the line. Numbers that are
// not finite read as 0; stages, frames, modifiers and deforms past their
// bounds are dropped, as are the scripts of a file past its bound.
class ShaderScriptReport {
public:
    static constexpr size_t kMaxStages = 8;
    static constexpr size_t kMaxAnimFrames = 64;
    static constexpr size_t kMaxModifiers = 16;  // uvMod lines per stage, deformVerts per shader
    static constexpr size_t kMaxScriptsPerFile = 4096;

    enum Fault { NotFinite, Unclosed, NestedBlock, Cut, FaultCount };

    explicit ShaderScriptReport(std::string file) : file_(std::move(file)) {}
    // Once per kind: "file:line: what"; the line is that of the byte offset.
    void fault(Fault kind, const TextParser& parser, size_t offset, const std::string& what);
    // A number from the rest of the line; one that is not finite reads as 0.
    float number(TextParser& parser);

private:
    std::string file_;
    bool said_[FaultCount] = {};
};

// base + amplitude x sin(2 pi (t / 60 x frequency + phase + x)).
struct WaveParams {
    float base = 0.0f;
    float amplitude = 1.0f;
    float frequency = 1.0f;
    float phase = 0.0f;
    // The four numbers from the rest of the line, each 0 when missing.
    void read(TextParser& parser, ShaderScriptReport& report);
};

struct VertexDeform {
    int32_t type = DeformVertsType::None;
    float offsetAmount = 0.0f;  // Offset
    float spread = 0.0f;        // Wave, Wind
    WaveParams wave;            // Wave, Wind
    float minHeight = 0.0f;     // MinZ
};

struct UVModifier {
    int32_t type = UVMod::None;
    float scrollU = 0.0f;
    float scrollV = 0.0f;
    float scale = 0.0f;
    float offsetU = 0.0f;
    float offsetV = 0.0f;
    float rotation = 0.0f;  // degrees
};

// How a stage draws: blending, clamping, the colour and alpha generators, the
// texture-coordinate modifiers and the alpha test. A script's stage reads it
// and the graphics' stage draws with it.
struct StageDrawing {
    bool blending = false;
    int32_t sourceBlend = GlValue::One;
    int32_t destBlend = GlValue::Zero;
    int32_t clampU = GlValue::Clamp;
    int32_t clampV = GlValue::Clamp;
    int32_t colorGen = ColorGen::Identity;
    float constantColor[3] = {0.0f, 0.0f, 0.0f};
    WaveParams colorWave;
    int32_t alphaGen = AlphaGen::Identity;
    float constantAlpha = 0.0f;
    WaveParams alphaWave;
    std::vector<UVModifier> uvMods;
    bool alphaTest = false;
    int32_t alphaTestFunc = GlValue::Always;
    float alphaTestRef = 0.0f;
};

// One stage block of a script.
struct StageScript : StageDrawing {
    // Reads the block after its "{" up to its "}" (or the end of the text);
    // false when the text ended first.
    bool read(TextParser& parser, const ShaderNameTables& tables, ShaderScriptReport& report);

    std::string textureName;
    std::vector<std::string> animFrames;
    float animRate = 0.0f;  // frames per second
    // How the stage feeds colours (0 RGB array, 1 RGBA array, 2 constant RGB,
    // 3 constant RGBA); the stage builder of the graphics computes it.
    int32_t colorArrayMode = 2;
    bool needsNormals = false;
};

// What a shader carries besides its stages: every setting of a script but
// its name, and what a shader resource copies from it.
struct ShaderSettings {
    bool culling = true;
    int32_t culledFace = GlValue::Back;
    bool depthTest = true;
    bool depthWrite = true;
    int32_t depthFunc = GlValue::LEqual;
    bool colorWrite = true;
    bool deformsVertices = false;
    bool needsNormals = false;
    int32_t sortType = SortType::Opaque;
    // Load order over all scripts, shared with default and composite shaders.
    int32_t index = 0;
    // Ground tiles of one group blend as one surface.
    std::string blendGroup;
    int32_t blendGroupHash = 0;
    bool blendsWithNeighbours = true;
    std::vector<VertexDeform> deforms;
    bool stencilTest = false;
    int32_t stencilFunc = GlValue::Always;
    int32_t stencilRef = 0;
    int32_t stencilFail = GlValue::Keep;
    int32_t stencilDepthFail = GlValue::Keep;
    int32_t stencilPass = GlValue::Keep;
    bool useMipMaps = true;
    bool useFiltering = true;
    // Ground flags read by world generation.
    bool BlocksCollision = false;
    bool BlocksSight = false;
    bool useShaderTime = false;
    bool highlightsSurface = false;

    // Sets the group and its hash.
    void setBlendGroup(const std::string& group);
};

// One named block of a script file.
struct ShaderScript : ShaderSettings {
    // Reads the block after the name: one token taken as "{", then keywords
    // up to "}" (or the end of the text).
    void read(TextParser& parser, const ShaderNameTables& tables, ShaderScriptReport& report);

    std::string name;
    std::vector<std::unique_ptr<StageScript>> stages;
};

// The sum of the text's characters taken as signed bytes; 0 for "".
int32_t blendGroupHash(const std::string& group);
