// One fuzz input as a shader script file: read into a shader system of its
// own, every script found again by name, and shaders of every load kind
// built from it. Nothing here may crash, hang or trip a sanitizer.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/resources/Shader.h"
#include "engine/resources/ShaderSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

std::vector<std::vector<uint8_t>> fuzzSeeds() {
    const char* const texts[] = {
        "Textures/Tiles/rock\n{\n    BlocksCollision\n    BlocksSight\n    {\n        texture rock.tga\n"
        "        colorGen Vertex\n        clamp Repeat\n    }\n}\n",
        "a { cull Front deformVerts Wind 0.5 1 2 3 4 sort Additive stencilFunc Less 3 stencilOp Keep Zero Bogus\n"
        "{ anim 10 a.tga b.tga\n clampU ClampToEdge\n blendFunc One Zero colorGen Constant \"1 0 0\"\n"
        " alphaGen Wave 1 2 uvMod Rotate 45 alphaTest GEqual 0.5 }\n blendGroup g dontBlend }\nb {",
        "BT 1 2 3 { } \"\" { { { } } }",
    };
    std::vector<std::vector<uint8_t>> seeds;
    for (const char* text : texts) seeds.emplace_back(text, text + std::char_traits<char>::length(text));
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ShaderSystem system;
    system.readScriptText(reinterpret_cast<const char*>(data), size);
    ShaderSystem* previous = gShaderSystem;
    gShaderSystem = &system;
    for (int32_t i = 0; i < system.scriptCount(); ++i) {
        const ShaderScript* script = system.script(i);
        const ShaderScript* found = system.findScript(script->name);
        if (!found || found->index > script->index) std::abort();
        if (script->blendGroupHash != blendGroupHash(script->blendGroup)) std::abort();
    }
    const std::string name = system.scriptCount() > 0 ? system.script(0)->name : std::string(data, data + size);
    for (int32_t kind = 0; kind <= 8; ++kind) {
        Shader shader;
        shader.load(name + ".tga", kind);
    }
    blendedTileHandles(std::string(reinterpret_cast<const char*>(data), size));
    std::vector<std::string> textures;
    system.listShaderTextures("Textures", textures);
    gShaderSystem = previous;
    return 0;
}
