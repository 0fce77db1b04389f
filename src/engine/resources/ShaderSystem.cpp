/*
 * Loads the shader scripts at start-up, keeps them in load order and serves the resource system's
 * requests for "sdr" shaders from its callbacks. registerCommands comes first, as it creates the
 * lock, registers the callbacks and fills the list. A script's index is its place in that list, so
 * loading must start from an empty one. The lock keeps a reload from replacing the scripts while
 * createShader is building a shader.
 */
#include "engine/resources/ShaderSystem.h"

#include <algorithm>

#include "engine/console/CommandSystem.h"
#include "engine/core/CriticalSection.h"
#include "engine/core/Memory.h"
#include "engine/core/StringUtils.h"
#include "engine/core/TextParser.h"
#include "engine/files/FilePaths.h"
#include "engine/files/FileSystem.h"
#include "engine/resources/ResourceSystem.h"
#include "engine/resources/Shader.h"

// The static callbacks and the console command have no object of their own and reach the system
// through this pointer.
ShaderSystem* gShaderSystem = nullptr;

ShaderSystem::ShaderSystem() = default;

ShaderSystem::~ShaderSystem() { shutdown(); }

void ShaderSystem::registerCommands() {
    // Created only once, so a repeated call keeps the lock that others may be holding.
    if (!lock_) lock_ = CriticalSection::create();
    // Both systems are optional: without them the scripts are still loaded for lookups.
    if (gResourceSystem)
        gResourceSystem->registerType(&ShaderSystem::createShader, nullptr, "sdr", MemoryGraphics, false, "", false,
                                      &ShaderSystem::blendedTileRedirect);
    if (gCommandSystem)
        gCommandSystem->registerCommand(
            [](const CommandArgs&) {
                if (gShaderSystem) gShaderSystem->reloadShaders();
            },
            "", "reloadShaders", "", "Reloads the shader files");
    loadScripts();
}

void ShaderSystem::shutdown() {
    freeScripts();
    delete lock_;
    // Cleared so that a second shutdown, such as the destructor's after an explicit one, deletes
    // nothing twice.
    lock_ = nullptr;
}

// Pointers handed out by findScript and script are dead after this.
void ShaderSystem::freeScripts() { scripts_.clear(); }

void ShaderSystem::loadScripts() {
    nextIndex_ = 0;
    if (!gFileSystem) return;
    std::vector<std::string> files;
    gFileSystem->listFiles("Shaders", "sdr", files, Asset, false, false, false, false);
    // The disk's order differs between machines; the numbering and which of
    // two equal names wins must not.
    std::stable_sort(files.begin(), files.end(),
                     [](const std::string& a, const std::string& b) { return compareNoCase(a, b) < 0; });
    // unique drops only neighbours, so it relies on the sort above using the same comparison.
    files.erase(std::unique(files.begin(), files.end(),
                            [](const std::string& a, const std::string& b) { return compareNoCase(a, b) == 0; }),
                files.end());
    for (const std::string& file : files) {
        std::vector<char> text;
        // A file that cannot be loaded is passed over and takes no index.
        if (!gFileSystem->loadFile("Shaders/" + file, Asset, text)) continue;
        readScriptText(text.data(), text.size(), "Shaders/" + file);
    }
}

void ShaderSystem::readScriptText(const char* text, size_t size, const std::string& file) {
    if (!text || size == 0) return;
    TextParser parser(text, size);
    parser.source = file;
    ShaderScriptReport report(file);
    std::string token;
    size_t read = 0;
    while (parser.nextTokenString(token, true)) {
        // Compares before counting up: 4096 shaders are read and the name of the next one ends the
        // file.
        if (read++ == ShaderScriptReport::kMaxScriptsPerFile) {
            report.fault(ShaderScriptReport::Cut, parser, parser.position(),
                         formatString("more than %zu shaders; the rest of the file is not read",
                                      ShaderScriptReport::kMaxScriptsPerFile));
            return;
        }
        auto script = std::make_unique<ShaderScript>();
        // Index and name are set before read, which uses the name in warnings and for the default
        // group.
        script->index = nextIndex_++;
        script->name = token;
        scripts_.push_back(std::move(script));
        scripts_.back()->read(parser, tables, report);
    }
}

// The first match in load order wins when two scripts share a name.
const ShaderScript* ShaderSystem::findScript(const std::string& name) const {
    for (const auto& script : scripts_)
        if (compareNoCase(script->name, name) == 0) return script.get();
    return nullptr;
}

// Indexes are also given out in createShader; those lie past the end of the list and give null
// here.
const ShaderScript* ShaderSystem::script(int32_t index) const {
    return index >= 0 && size_t(index) < scripts_.size() ? scripts_[size_t(index)].get() : nullptr;
}

void ShaderSystem::listShaderTextures(const std::string& folder, std::vector<std::string>& list) const {
    for (const auto& script : scripts_) {
        const size_t slash = script->name.find_last_of('/');
        const std::string own = slash == std::string::npos ? std::string() : script->name.substr(0, slash);
        // Matches the folder itself, not those below it: "Terrain/Grass" adds "Grass.tga" for
        // "Terrain". A name without a slash belongs to the empty folder.
        if (compareNoCase(own, folder) == 0) list.push_back(stripDirectories(script->name) + ".tga");
    }
}

void ShaderSystem::reloadShaders() {
    {
        // Freeing and loading share one hold of the lock, so no createShader sees a half-filled
        // list. It is released before the reloads below, because createShader takes it too and
        // waiting with it held would block loads on other threads.
        CriticalSectionGuard guard(lock_);
        freeScripts();
        loadScripts();
    }
    if (!gResourceSystem) return;
    // Composites read the shaders they are made of, so those come first.
    gResourceSystem->reloadExtension("sdr", true, 0);
    // Without this wait the second pass could start while the shaders of the first are still
    // loading.
    gResourceSystem->waitUntilLoaded();
    gResourceSystem->reloadExtension("sdr", true, 1);
}

void ShaderSystem::requestBlendedTileShader(const std::vector<int32_t>& handles, ResourceHandle& handle) {
    // The name carries the handles in order: 12 and 7 give "BT 12 7.sdr", which
    // blendedTileRedirect takes apart again.
    std::string name = "BT";
    for (int32_t shader : handles) appendFormat(name, " %d", shader);
    name += ".sdr";
    if (gResourceSystem) gResourceSystem->request(name, handle, ShaderLoadKind::BlendedTile);
}

Resource* ShaderSystem::createShader(const std::string& name, char* buffer, int32_t size, int32_t kind) {
    (void)buffer, (void)size;
    auto* shader = new Shader();
    ShaderSystem* self = gShaderSystem;
    CriticalSectionGuard guard(self ? self->lock_ : nullptr);
    // An index is used up only when load returns true. The shader is returned either way.
    if (shader->load(name, kind) && self) shader->index = self->takeIndex();
    return shader;
}

// Gives the first part that is still loading, or -1 when there is none to wait for. For "BT 12
// 7.sdr" with 12 loaded and 7 not, the answer is 7.
int32_t ShaderSystem::blendedTileRedirect(const std::string& name, int32_t kind) {
    if (kind != ShaderLoadKind::BlendedTile || !gResourceSystem) return -1;
    // A freed slot has no name: nobody waits for it.
    for (int32_t part : blendedTileHandles(name))
        if (part >= 0 && !gResourceSystem->isSlotLoaded(part) && !gResourceSystem->slotName(part).empty()) return part;
    return -1;
}
