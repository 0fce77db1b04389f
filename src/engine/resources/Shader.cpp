/*
 * Turns a requested name and load kind into a filled shader. loadShader rewrites the name to end
 * in ".sdr" and queues it with the kind as its parameter; load later picks one of three sources
 * for the settings: a blend, a matching script or the defaults of the kind. Whichever was picked,
 * the installed stage builder then runs on the result. Names pass through cutShaderExtension on
 * both sides, so scripts are looked up without an extension.
 */
#include "engine/resources/Shader.h"

#include "engine/core/TextParser.h"
#include "engine/resources/ResourceSystem.h"
#include "engine/resources/ShaderSystem.h"

Shader::StageBuilder Shader::stageBuilder = nullptr;
Shader::TextureExtension Shader::textureExtension = nullptr;

namespace {
// No composite blends more than the tiles around one tile; a longer name is
// not one of ours.
constexpr size_t kMaxBlendedParts = 64;

// The shader-level defaults of a shader no script describes.
void applyKindDefaults(ShaderSettings& shader, int32_t kind) {
    switch (kind) {
        case ShaderLoadKind::Tile:
            shader.culling = false;
            break;
        case ShaderLoadKind::Skin:
            shader.needsNormals = true;
            break;
        case ShaderLoadKind::Additive:
            shader.culling = false;
            shader.depthWrite = false;
            shader.sortType = SortType::Additive;
            break;
        case ShaderLoadKind::AlphaBlended:
            shader.culling = false;
            shader.depthWrite = false;
            shader.sortType = SortType::Transparent;
            break;
        case ShaderLoadKind::Interface:
        case ShaderLoadKind::TiledInterface:
        case ShaderLoadKind::Cursor:
            shader.culling = false;
            shader.depthTest = false;
            shader.depthWrite = false;
            shader.useMipMaps = false;
            shader.sortType = SortType::Transparent;
            break;
        default:
            break;
    }
}
}  // namespace

std::string cutShaderExtension(const std::string& name) {
    const size_t slash = name.find_last_of("/\\");
    const size_t dot = name.find_last_of('.');
    // A dot before the last slash belongs to a folder: "a.b/wall" stays whole, while
    // "a.b/wall.tga" becomes "a.b/wall".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name;
    return name.substr(0, dot);
}

std::string defaultShaderTexture(const std::string& name, int32_t kind) {
    std::string extension = "tga";
    if (kind != ShaderLoadKind::Cursor) extension = Shader::textureExtension ? Shader::textureExtension() : "rtx";
    return cutShaderExtension(name) + "." + extension;
}

std::vector<int32_t> blendedTileHandles(const std::string& name) {
    const std::string text = cutShaderExtension(name);
    TextParser parser(text.data(), text.size());
    std::vector<int32_t> handles;
    std::string token;
    // The leading word is read only to be dropped: "BT 12 40.sdr" gives 12 and 40, and an empty
    // name gives an empty list.
    if (!parser.nextTokenString(token, false)) return handles;  // "BT"
    while (handles.size() < kMaxBlendedParts && parser.nextTokenString(token, false))
        handles.push_back(textToInt(token));
    return handles;
}

bool Shader::load(const std::string& requested, int32_t kind) {
    const std::string name = cutShaderExtension(requested);
    const ShaderScript* script = nullptr;
    bool built = true;
    if (kind == ShaderLoadKind::BlendedTile) {
        blendedComposite = true;
        culling = false;
    } else if (gShaderSystem && (script = gShaderSystem->findScript(name))) {
        // Only the settings part is assigned, so the resource's own state, blendedComposite and
        // stages keep their values.
        static_cast<ShaderSettings&>(*this) = *script;
        built = false;
    } else {
        applyKindDefaults(*this, kind);
        setBlendGroup(defaultShaderTexture(name, kind));
    }
    // Must stay last, since the builder receives the shader with its settings chosen; script is
    // null for composites and defaults.
    if (stageBuilder) stageBuilder(*this, name, kind, script);
    return built;
}

void loadShader(const std::string& name, ResourceHandle& handle, int32_t kind) {
    // Without the empty check, the name would become ".sdr" and be requested as a real file.
    if (name.empty() || !gResourceSystem) return;
    gResourceSystem->request(cutShaderExtension(name) + ".sdr", handle, kind);
}
