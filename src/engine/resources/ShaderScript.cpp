#include "engine/resources/ShaderScript.h"

#include "engine/core/ColorSystem.h"
#include "engine/core/Print.h"
#include "engine/core/StringUtils.h"
#include "engine/core/TextParser.h"

namespace {
struct Word {
    const char* word;
    int32_t value;
};

template <size_t N>
bool findWord(const Word (&words)[N], const std::string& word, int32_t& value) {
    for (const Word& entry : words) {
        if (compareNoCaseC(word, entry.word) == 0) {
            value = entry.value;
            return true;
        }
    }
    return false;
}

void fillTable(NameTable& table, const char* kind, std::initializer_list<const char*> names) {
    table.init(kind, int32_t(names.size()));
    int32_t i = 0;
    for (const char* name : names) table.setName(i++, name);
}

bool is(const std::string& token, const char* word) { return compareNoCaseC(token, word) == 0; }

// Arguments stand on the keyword's line.
std::string argument(TextParser& parser) { return parser.readString(false); }
float floatArgument(TextParser& parser) { return parser.floatOrZero(false); }
bool boolArgument(TextParser& parser) { return parser.boolOrFalse(); }
}  // namespace

ShaderNameTables::ShaderNameTables() {
    fillTable(colorGen, "ColorGen",
              {"Identity", "Vertex", "VertexAndConstant", "Constant", "Origin", "OriginAndConstant", "Wave",
               "WaveAndLineOfSight", "CodeGenerated", "SameAsPreviousStage", "EntityLight", "Saved", "SavedAndConstant",
               "Sphere", "SphereAndConstant", "SphereAndEntityLight"});
    fillTable(alphaGen, "AlphaGen", {"Identity", "Constant", "Wave", "CodeGenerated", "StageGenerated"});
    fillTable(uvMod, "UVMod", {"None", "Scroll", "Scale", "Offset", "Rotate"});
    fillTable(deformVerts, "DeformVertsType", {"None", "Offset", "Wave", "Wind", "MinZ"});
    fillTable(sortType, "SortType",
              {"Opaque", "ShadowSetup", "Shadow", "Transparent", "AdvancedTransparent", "Additive"});
}

int32_t parseSourceBlend(const std::string& word) {
    static const Word kWords[] = {{"Zero", GlValue::Zero},
                                  {"One", GlValue::One},
                                  {"SrcAlpha", GlValue::SrcAlpha},
                                  {"OneMinusSrcAlpha", GlValue::OneMinusSrcAlpha},
                                  {"DstAlpha", GlValue::DstAlpha},
                                  {"OneMinusDstAlpha", GlValue::OneMinusDstAlpha},
                                  {"DstColor", GlValue::DstColor},
                                  {"OneMinusDstColor", GlValue::OneMinusDstColor},
                                  {"SrcAlphaSaturate", GlValue::SrcAlphaSaturate}};
    int32_t value = GlValue::One;
    if (!findWord(kWords, word, value)) printDeveloper("Unknown source blend %s\n", word.c_str());
    return value;
}

int32_t parseDestBlend(const std::string& word) {
    static const Word kWords[] = {{"Zero", GlValue::Zero},         {"One", GlValue::One},
                                  {"SrcColor", GlValue::SrcColor}, {"OneMinusSrcColor", GlValue::OneMinusSrcColor},
                                  {"SrcAlpha", GlValue::SrcAlpha}, {"OneMinusSrcAlpha", GlValue::OneMinusSrcAlpha},
                                  {"DstAlpha", GlValue::DstAlpha}, {"OneMinusDstAlpha", GlValue::OneMinusDstAlpha}};
    int32_t value = GlValue::One;
    if (!findWord(kWords, word, value)) printDeveloper("Unknown dest blend %s\n", word.c_str());
    return value;
}

int32_t parseComparison(const std::string& word) {
    static const Word kWords[] = {{"Never", GlValue::Never},     {"Less", GlValue::Less},
                                  {"Equal", GlValue::Equal},     {"LEqual", GlValue::LEqual},
                                  {"Greater", GlValue::Greater}, {"NotEqual", GlValue::NotEqual},
                                  {"GEqual", GlValue::GEqual},   {"Always", GlValue::Always}};
    int32_t value = GlValue::LEqual;
    if (!findWord(kWords, word, value)) printDeveloper("Unknown comparison func %s\n", word.c_str());
    return value;
}

int32_t parseStencilAction(const std::string& word) {
    static const Word kWords[] = {{"Keep", GlValue::Keep}, {"Zero", GlValue::Zero}, {"Replace", GlValue::Replace},
                                  {"Incr", GlValue::Incr}, {"Decr", GlValue::Decr}, {"Invert", GlValue::Invert}};
    int32_t value = GlValue::Keep;
    if (!findWord(kWords, word, value)) printDeveloper("Unknown stencil action %s\n", word.c_str());
    return value;
}

int32_t parseClampMode(const std::string& word) {
    static const Word kWords[] = {
        {"Clamp", GlValue::Clamp}, {"Repeat", GlValue::Repeat}, {"ClampToEdge", GlValue::ClampToEdge}};
    int32_t value = GlValue::Clamp;
    if (!findWord(kWords, word, value)) printDeveloper("Unknown Clamp Mode %s\n", word.c_str());
    return value;
}

void WaveParams::read(TextParser& parser) {
    base = floatArgument(parser);
    amplitude = floatArgument(parser);
    frequency = floatArgument(parser);
    phase = floatArgument(parser);
}

int32_t blendGroupHash(const std::string& group) {
    int32_t hash = 0;
    for (char c : group) hash += int32_t(static_cast<signed char>(c));
    return hash;
}

void ShaderSettings::setBlendGroup(const std::string& group) {
    blendGroup = group;
    blendGroupHash = ::blendGroupHash(group);
}

void StageScript::read(TextParser& parser, const ShaderNameTables& tables) {
    std::string token;
    while (parser.nextTokenString(token, true)) {
        if (token == "}") return;
        if (is(token, "texture")) {
            textureName = argument(parser);
        } else if (is(token, "anim")) {
            // The rate, then every further token of the line is a frame.
            animRate = floatArgument(parser);
            std::string frame;
            while (parser.nextTokenString(frame, false)) animFrames.push_back(frame);
        } else if (is(token, "clamp")) {
            clampU = clampV = parseClampMode(argument(parser));
        } else if (is(token, "clampU")) {
            clampU = parseClampMode(argument(parser));
        } else if (is(token, "clampV")) {
            clampV = parseClampMode(argument(parser));
        } else if (is(token, "blendFunc")) {
            blending = true;
            sourceBlend = parseSourceBlend(argument(parser));
            destBlend = parseDestBlend(argument(parser));
        } else if (is(token, "colorGen")) {
            colorGen = tables.colorGen.indexOf(argument(parser));
            switch (colorGen) {
                case ColorGen::VertexAndConstant:
                case ColorGen::Constant:
                case ColorGen::OriginAndConstant:
                case ColorGen::SavedAndConstant:
                case ColorGen::SphereAndConstant: {
                    const Color colour = parseColor(argument(parser));
                    constantColor[0] = colour.red;
                    constantColor[1] = colour.green;
                    constantColor[2] = colour.blue;
                    break;
                }
                case ColorGen::Wave:
                case ColorGen::WaveAndLineOfSight:
                    colorWave.read(parser);
                    break;
                default:
                    break;
            }
            if (colorGen == ColorGen::Sphere || colorGen == ColorGen::SphereAndConstant ||
                colorGen == ColorGen::SphereAndEntityLight)
                needsNormals = true;
        } else if (is(token, "alphaGen")) {
            alphaGen = tables.alphaGen.indexOf(argument(parser));
            if (alphaGen == AlphaGen::Constant)
                constantAlpha = floatArgument(parser);
            else if (alphaGen == AlphaGen::Wave)
                alphaWave.read(parser);
        } else if (is(token, "uvMod")) {
            UVModifier modifier;
            modifier.type = tables.uvMod.indexOf(argument(parser));
            switch (modifier.type) {
                case UVMod::Scroll:
                    modifier.scrollU = floatArgument(parser);
                    modifier.scrollV = floatArgument(parser);
                    break;
                case UVMod::Scale:
                    modifier.scale = floatArgument(parser);
                    break;
                case UVMod::Offset:
                    modifier.offsetU = floatArgument(parser);
                    modifier.offsetV = floatArgument(parser);
                    break;
                case UVMod::Rotate:
                    modifier.rotation = floatArgument(parser);
                    break;
                default:
                    break;
            }
            uvMods.push_back(modifier);
        } else if (is(token, "alphaTest")) {
            alphaTest = true;
            alphaTestFunc = parseComparison(argument(parser));
            alphaTestRef = floatArgument(parser);
        }
    }
}

void ShaderScript::read(TextParser& parser, const ShaderNameTables& tables) {
    std::string token;
    parser.nextTokenString(token, true);  // the opening brace, whatever it says
    while (parser.nextTokenString(token, true)) {
        if (token == "}") break;
        if (token == "{") {
            auto stage = std::make_unique<StageScript>();
            stage->read(parser, tables);
            if (stage->needsNormals) needsNormals = true;
            stages.push_back(std::move(stage));
        } else if (is(token, "cull")) {
            const std::string kind = argument(parser);
            if (is(kind, "None")) {
                culling = false;
            } else if (is(kind, "Back")) {
                culledFace = GlValue::Back;
            } else if (is(kind, "Front")) {
                culledFace = GlValue::Front;
            } else {
                printDeveloper("Unknown cull type %s\n", kind.c_str());
            }
        } else if (is(token, "deformVerts")) {
            deformsVertices = true;
            VertexDeform deform;
            deform.type = tables.deformVerts.indexOf(argument(parser));
            switch (deform.type) {
                case DeformVertsType::Offset:
                    deform.offsetAmount = floatArgument(parser);
                    break;
                case DeformVertsType::Wave:
                case DeformVertsType::Wind:
                    deform.spread = floatArgument(parser);
                    deform.wave.read(parser);
                    break;
                case DeformVertsType::MinZ:
                    deform.minHeight = floatArgument(parser);
                    break;
                default:
                    break;
            }
            deforms.push_back(deform);
        } else if (is(token, "sort")) {
            sortType = tables.sortType.indexOf(argument(parser));
        } else if (is(token, "testDepth")) {
            depthTest = boolArgument(parser);
        } else if (is(token, "writeDepth")) {
            depthWrite = boolArgument(parser);
        } else if (is(token, "depthFunc")) {
            depthFunc = parseComparison(argument(parser));
        } else if (is(token, "writeColor")) {
            colorWrite = boolArgument(parser);
        } else if (is(token, "blendGroup")) {
            blendGroup = argument(parser);
        } else if (is(token, "dontBlend")) {
            blendsWithNeighbours = false;
        } else if (is(token, "stencilFunc")) {
            stencilTest = true;
            stencilFunc = parseComparison(argument(parser));
            stencilRef = parser.intOrZero(false);
        } else if (is(token, "stencilOp")) {
            stencilFail = parseStencilAction(argument(parser));
            stencilDepthFail = parseStencilAction(argument(parser));
            stencilPass = parseStencilAction(argument(parser));
        } else if (is(token, "useMipMaps")) {
            useMipMaps = boolArgument(parser);
        } else if (is(token, "useFiltering")) {
            useFiltering = boolArgument(parser);
        } else if (is(token, "BlocksCollision")) {
            BlocksCollision = true;
        } else if (is(token, "BlocksSight")) {
            BlocksSight = true;
        } else if (is(token, "useShaderTime")) {
            useShaderTime = boolArgument(parser);
        } else if (is(token, "highlightsSurface")) {
            highlightsSurface = boolArgument(parser);
        }
    }
    // A script with stages is a ground of its own unless it names a group.
    if (blendGroup.empty() && !stages.empty()) blendGroup = name + ".sdr";
    setBlendGroup(blendGroup);
}
