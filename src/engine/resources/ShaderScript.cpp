/*
 * Turns the text of one shader block into plain settings, with a parser that moves forward through
 * the text. ShaderScript::read takes the shader's own keywords and hands each inner "{" to
 * StageScript::read, which stops after the matching "}" so that the shader can go on from there.
 * Both share the parser, the name tables and one ShaderScriptReport, which holds the limits and
 * prints the warnings. Words become numbers through the name tables, whose order must equal the
 * enums, or through the fixed parse functions, which fall back to a default. What was read before
 * a text ends early is kept.
 */
#include "engine/resources/ShaderScript.h"

#include <algorithm>
#include <cmath>

#include "engine/core/ColorSystem.h"
#include "engine/core/Print.h"
#include "engine/core/StringUtils.h"
#include "engine/core/TextParser.h"

namespace {
// The word is only pointed to, which is enough because the sets below are static tables of string
// literals.
struct Word {
    const char* word;
    int32_t value;
};

// The array's length comes from its type, so a set can grow without a count to keep in step. On a
// miss value is left as it was, so the caller puts its default there first.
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

// A name's place in the list becomes its number, from 0: in the uvMod list "Scroll" stands second
// and gets 1, which is UVMod::Scroll.
void fillTable(NameTable& table, const char* kind, std::initializer_list<const char*> names) {
    table.init(kind, int32_t(names.size()));
    int32_t i = 0;
    for (const char* name : names) table.setName(i++, name);
}

// Ignores letter case, which is what lets keywords be written in any case.
bool is(const std::string& token, const char* word) { return compareNoCaseC(token, word) == 0; }

// Arguments stand on the keyword's line.
std::string argument(TextParser& parser) { return parser.readString(false); }
bool boolArgument(TextParser& parser) { return parser.boolOrFalse(); }

// The line of a byte offset, from 1. Counted only for a warning.
int32_t lineOf(const TextParser& parser, size_t offset) {
    // Without a text there is nothing to count, and the pointer sum below needs a real start.
    if (!parser.start) return 1;
    const size_t end = std::min(offset, size_t(std::max(parser.length, 0)));
    return 1 + int32_t(std::count(parser.start, parser.start + end, '\n'));
}

// Skips a block that the grammar has no place for, braces matched, after
// its "{"; false when the text ended inside it.
bool skipBlock(TextParser& parser) {
    std::string token;
    // Starts at 1 for the brace the caller has already taken. In "a { b } }" the depth goes 2, 1,
    // 0, so the second "}" ends the block.
    size_t depth = 1;
    while (parser.nextTokenString(token, true)) {
        if (token == "{") ++depth;
        if (token == "}" && --depth == 0) return true;
    }
    return false;
}
}  // namespace

void ShaderScriptReport::fault(Fault kind, const TextParser& parser, size_t offset, const std::string& what) {
    // Limits the printing alone: callers still replace or drop the bad input each time. The flag
    // is per kind and not per message, so after a warning about too many frames, too many stages
    // in the same file pass silently, both being Cut.
    if (said_[kind]) return;
    said_[kind] = true;
    printWarning("%s:%d: %s\n", file_.c_str(), lineOf(parser, offset), what.c_str());
}

float ShaderScriptReport::number(TextParser& parser) {
    // Taken before the number is read, so the warning counts lines up to where the reading began.
    const size_t at = parser.position();
    const float value = parser.floatOrZero(false);
    // Stops both infinities and NaN here, before they can spread through the sums made with the
    // settings.
    if (std::isfinite(value)) return value;
    fault(NotFinite, parser, at, "a number that is not finite reads as 0");
    return 0.0f;
}

ShaderNameTables::ShaderNameTables() {
    // The order must equal enum ColorGen, because the readers compare the index with the enum
    // values directly. A new generator has to be put at the same place in both; the same holds for
    // the other tables and their enums.
    fillTable(colorGen, "ColorGen",
              {"Identity", "Vertex", "VertexAndConstant", "Constant", "Origin", "OriginAndConstant", "Wave",
               "WaveAndLineOfSight", "CodeGenerated", "SameAsPreviousStage", "EntityLight", "Saved", "SavedAndConstant",
               "Sphere", "SphereAndConstant", "SphereAndEntityLight"});
    // An unknown word gives 0, so the first name of each table is also its fallback: Identity for
    // the generators, None for modifiers and deforms, Opaque for the sort type.
    fillTable(alphaGen, "AlphaGen", {"Identity", "Constant", "Wave", "CodeGenerated", "StageGenerated"});
    fillTable(uvMod, "UVMod", {"None", "Scroll", "Scale", "Offset", "Rotate"});
    fillTable(deformVerts, "DeformVertsType", {"None", "Offset", "Wave", "Wind", "MinZ"});
    fillTable(sortType, "SortType",
              {"Opaque", "ShadowSetup", "Shadow", "Transparent", "AdvancedTransparent", "Additive"});
}

// Takes DstColor, OneMinusDstColor and SrcAlphaSaturate, which the dest set lacks, but not
// SrcColor or OneMinusSrcColor: "SrcColor" as a source is unknown and gives One.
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
    // The fallback differs from the Zero a stage starts with: after an unknown dest word the
    // background is added in full, while a stage without a blendFunc line keeps Zero.
    int32_t value = GlValue::One;
    if (!findWord(kWords, word, value)) printDeveloper("Unknown dest blend %s\n", word.c_str());
    return value;
}

// Serves depthFunc, stencilFunc and alphaTest alike, so a change to the set or its fallback
// reaches all three.
int32_t parseComparison(const std::string& word) {
    static const Word kWords[] = {{"Never", GlValue::Never},     {"Less", GlValue::Less},
                                  {"Equal", GlValue::Equal},     {"LEqual", GlValue::LEqual},
                                  {"Greater", GlValue::Greater}, {"NotEqual", GlValue::NotEqual},
                                  {"GEqual", GlValue::GEqual},   {"Always", GlValue::Always}};
    // For the stencil and alpha tests this is not the starting value, which is Always: an unknown
    // word there makes the test LEqual, not one that passes everything.
    int32_t value = GlValue::LEqual;
    if (!findWord(kWords, word, value)) printDeveloper("Unknown comparison func %s\n", word.c_str());
    return value;
}

int32_t parseStencilAction(const std::string& word) {
    static const Word kWords[] = {{"Keep", GlValue::Keep}, {"Zero", GlValue::Zero}, {"Replace", GlValue::Replace},
                                  {"Incr", GlValue::Incr}, {"Decr", GlValue::Decr}, {"Invert", GlValue::Invert}};
    // Keep leaves the stencil buffer untouched, so an unknown word changes no stencil values.
    int32_t value = GlValue::Keep;
    if (!findWord(kWords, word, value)) printDeveloper("Unknown stencil action %s\n", word.c_str());
    return value;
}

int32_t parseClampMode(const std::string& word) {
    static const Word kWords[] = {
        {"Clamp", GlValue::Clamp}, {"Repeat", GlValue::Repeat}, {"ClampToEdge", GlValue::ClampToEdge}};
    // The same value clampU and clampV start with, so an unknown word on a first clamp line
    // changes nothing.
    int32_t value = GlValue::Clamp;
    if (!findWord(kWords, word, value)) printDeveloper("Unknown Clamp Mode %s\n", word.c_str());
    return value;
}

// The order of the four calls is the order of the numbers in the script. Missing numbers overwrite
// the starting values with 0: "Wave 0.5" gives base 0.5 and amplitude 0, so a steady 0.5, not a
// wave of amplitude 1.
void WaveParams::read(TextParser& parser, ShaderScriptReport& report) {
    base = report.number(parser);
    amplitude = report.number(parser);
    frequency = report.number(parser);
    phase = report.number(parser);
}

int32_t blendGroupHash(const std::string& group) {
    int32_t hash = 0;
    // The cast makes bytes from 128 up count as negative on every platform, whether plain char is
    // signed there or not. Order does not matter: "ab" and "ba" both give 97 + 98 = 195, so equal
    // hashes do not prove equal groups.
    for (char c : group) hash += int32_t(static_cast<signed char>(c));
    return hash;
}

void ShaderSettings::setBlendGroup(const std::string& group) {
    blendGroup = group;
    // The leading :: is needed because the member of the same name hides the function. The group
    // passed in may be the member itself, as at the end of ShaderScript::read; assigning a string
    // to itself leaves it whole.
    blendGroupHash = ::blendGroupHash(group);
}

// Expects the opening "{" to be taken already. A token that matches no branch is dropped alone, so
// the words after an unknown keyword are each tried as keywords too.
bool StageScript::read(TextParser& parser, const ShaderNameTables& tables, ShaderScriptReport& report) {
    std::string token;
    while (parser.nextTokenString(token, true)) {
        if (token == "}") return true;
        if (token == "{") {
            // No block belongs here: skipped whole, so that its closing
            // braces do not end this stage and the shader early.
            report.fault(ShaderScriptReport::NestedBlock, parser, parser.position(),
                         "a block inside a stage is skipped");
            // A false here means the text ended inside the inner block, so this stage is unclosed
            // as well.
            if (!skipBlock(parser)) return false;
        } else if (is(token, "texture")) {
            textureName = argument(parser);
        } else if (is(token, "anim")) {
            // The rate, then every further token of the line is a frame.
            animRate = report.number(parser);
            std::string frame;
            // The false keeps the loop on this line. Frames past the limit are still taken from
            // the parser, otherwise a frame named like a keyword would be read as one.
            while (parser.nextTokenString(frame, false)) {
                // The list is not emptied first: a second anim line adds its frames to the earlier
                // ones and replaces the rate.
                if (animFrames.size() < ShaderScriptReport::kMaxAnimFrames)
                    animFrames.push_back(frame);
                else
                    report.fault(ShaderScriptReport::Cut, parser, parser.position(),
                                 formatString("more than %zu animation frames; the rest are not used",
                                              ShaderScriptReport::kMaxAnimFrames));
            }
        } else if (is(token, "clamp")) {
            // Sets both axes, so a clampU or clampV line counts only after this one; placed
            // before, it is overwritten.
            clampU = clampV = parseClampMode(argument(parser));
        } else if (is(token, "clampU")) {
            clampU = parseClampMode(argument(parser));
        } else if (is(token, "clampV")) {
            clampV = parseClampMode(argument(parser));
        } else if (is(token, "blendFunc")) {
            blending = true;
            // Two statements fix the order in which the words are taken: source first, then dest.
            sourceBlend = parseSourceBlend(argument(parser));
            destBlend = parseDestBlend(argument(parser));
        } else if (is(token, "colorGen")) {
            colorGen = tables.colorGen.indexOf(argument(parser));
            // The generator decides what else is taken from the line: a colour, four wave numbers
            // or nothing.
            switch (colorGen) {
                case ColorGen::VertexAndConstant:
                case ColorGen::Constant:
                case ColorGen::OriginAndConstant:
                case ColorGen::SavedAndConstant:
                case ColorGen::SphereAndConstant: {
                    const size_t at = parser.position();
                    const Color colour = parseColor(argument(parser));
                    constantColor[0] = colour.red;
                    constantColor[1] = colour.green;
                    constantColor[2] = colour.blue;
                    // The colour does not pass through report.number, so its parts are checked
                    // here by the same rule, each part on its own.
                    for (float& part : constantColor) {
                        if (std::isfinite(part)) continue;
                        report.fault(ShaderScriptReport::NotFinite, parser, at,
                                     "a number that is not finite reads as 0");
                        part = 0.0f;
                    }
                    break;
                }
                case ColorGen::Wave:
                case ColorGen::WaveAndLineOfSight:
                    colorWave.read(parser, report);
                    break;
                default:
                    break;
            }
            // Tells the drawing side that this stage needs vertex normals; ShaderScript::read
            // passes the flag up to the shader.
            if (colorGen == ColorGen::Sphere || colorGen == ColorGen::SphereAndConstant ||
                colorGen == ColorGen::SphereAndEntityLight)
                needsNormals = true;
        } else if (is(token, "alphaGen")) {
            alphaGen = tables.alphaGen.indexOf(argument(parser));
            if (alphaGen == AlphaGen::Constant)
                constantAlpha = report.number(parser);
            else if (alphaGen == AlphaGen::Wave)
                alphaWave.read(parser, report);
        } else if (is(token, "uvMod")) {
            // Fresh for each line, so the fields that do not belong to its type stay 0.
            UVModifier modifier;
            modifier.type = tables.uvMod.indexOf(argument(parser));
            switch (modifier.type) {
                case UVMod::Scroll:
                    modifier.scrollU = report.number(parser);
                    modifier.scrollV = report.number(parser);
                    break;
                case UVMod::Scale:
                    modifier.scale = report.number(parser);
                    break;
                case UVMod::Offset:
                    modifier.offsetU = report.number(parser);
                    modifier.offsetV = report.number(parser);
                    break;
                case UVMod::Rotate:
                    modifier.rotation = report.number(parser);
                    break;
                default:
                    break;
            }
            // The numbers were taken from the line before this check, so a dropped modifier leaves
            // none behind. A modifier of type None takes a place in the list too.
            if (uvMods.size() < ShaderScriptReport::kMaxModifiers)
                uvMods.push_back(modifier);
            else
                report.fault(ShaderScriptReport::Cut, parser, parser.position(),
                             formatString("more than %zu uvMod lines in a stage; the rest are not used",
                                          ShaderScriptReport::kMaxModifiers));
        } else if (is(token, "alphaTest")) {
            alphaTest = true;
            alphaTestFunc = parseComparison(argument(parser));
            alphaTestRef = report.number(parser);
        }
    }
    // The text ended before the "}". The caller keeps the stage, if there is room, and reports the
    // shader as unclosed.
    return false;
}

// The name must be set before the call: the warnings quote it and the default blend group is built
// from it.
void ShaderScript::read(TextParser& parser, const ShaderNameTables& tables, ShaderScriptReport& report) {
    std::string token;
    // Remembered for the unclosed warning, which is known only at the end of the text but should
    // point to where the block began.
    const size_t opened = parser.position();
    parser.nextTokenString(token, true);  // the opening brace, whatever it says
    bool closed = false;
    while (parser.nextTokenString(token, true)) {
        if (token == "}") {
            closed = true;
            break;
        }
        if (token == "{") {
            const size_t at = parser.position();
            auto stage = std::make_unique<StageScript>();
            // Read even when the list is full: the parser has to get past the stage's "}", or the
            // stage's contents would be taken as shader keywords and its brace would end the
            // shader.
            const bool stageClosed = stage->read(parser, tables, report);
            if (stages.size() < ShaderScriptReport::kMaxStages) {
                // Only a stage that is kept counts: one past the limit is never drawn and must not
                // ask for normals.
                if (stage->needsNormals) needsNormals = true;
                stages.push_back(std::move(stage));
            } else {
                report.fault(ShaderScriptReport::Cut, parser, at,
                             formatString("shader \"%s\" has more than %zu stages; the rest are not used", name.c_str(),
                                          ShaderScriptReport::kMaxStages));
            }
            // The text is used up. Leaving with closed still false brings the warning after the
            // loop.
            if (!stageClosed) break;
        } else if (is(token, "cull")) {
            const std::string kind = argument(parser);
            if (is(kind, "None")) {
                // Culling starts out on, so Back and Front only choose the face and None is the
                // word that turns it off.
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
                    deform.offsetAmount = report.number(parser);
                    break;
                case DeformVertsType::Wave:
                case DeformVertsType::Wind:
                    // The spread stands before the wave's own numbers: "Wave 100 0 2 0.5 0" gives
                    // spread 100, base 0, amplitude 2, frequency 0.5 and phase 0.
                    deform.spread = report.number(parser);
                    deform.wave.read(parser, report);
                    break;
                case DeformVertsType::MinZ:
                    deform.minHeight = report.number(parser);
                    break;
                default:
                    break;
            }
            if (deforms.size() < ShaderScriptReport::kMaxModifiers)
                deforms.push_back(deform);
            else
                report.fault(ShaderScriptReport::Cut, parser, parser.position(),
                             formatString("shader \"%s\" has more than %zu deformVerts lines; the rest are not used",
                                          name.c_str(), ShaderScriptReport::kMaxModifiers));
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
            // Only the text is stored here. The hash waits until the block is read, when the
            // default group may still take its place.
            blendGroup = argument(parser);
        } else if (is(token, "dontBlend")) {
            blendsWithNeighbours = false;
        } else if (is(token, "stencilFunc")) {
            stencilTest = true;
            stencilFunc = parseComparison(argument(parser));
            stencilRef = parser.intOrZero(false);
        } else if (is(token, "stencilOp")) {
            // One word for each outcome in turn: stencil test failed, depth test failed, both
            // passed.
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
    if (!closed)
        report.fault(ShaderScriptReport::Unclosed, parser, opened,
                     "the block of shader \"" + name + "\" is not closed before the end of the file");
    // A script with stages is a ground of its own unless it names a group.
    if (blendGroup.empty() && !stages.empty()) blendGroup = name + ".sdr";
    // Goes through the setter to bring the hash in step with the final group. A shader "grass"
    // with one stage and no blendGroup line gets "grass.sdr"; one without stages keeps an empty
    // group and hash 0.
    setBlendGroup(blendGroup);
}
