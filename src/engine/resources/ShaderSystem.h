#pragma once
// The shader system: every script of "Shaders/*.sdr" read at start-up and on
// reloadShaders, the resource kind "sdr" whose resources are Shaders, and the
// counter that numbers scripts and the shaders built without one. Its lock
// keeps a reload from freeing the scripts while the loader builds a shader.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/resources/ShaderScript.h"

class CriticalSection;
class Resource;
class ResourceHandle;

class ShaderSystem {
public:
    ShaderSystem();
    ~ShaderSystem();
    ShaderSystem(const ShaderSystem&) = delete;
    ShaderSystem& operator=(const ShaderSystem&) = delete;

    // Creates the lock, registers the kind "sdr" and reloadShaders, reads
    // the scripts.
    void registerCommands();
    // Frees the scripts and the lock.
    void shutdown();

    // Reads every script file, the counter starting at 0. Files are taken in
    // name order (letter case ignored), so the numbering is the same on
    // every machine.
    void loadScripts();
    // Appends the scripts of one file's text to the list; `file` names it in
    // the warnings about it.
    void readScriptText(const char* text, size_t size, const std::string& file = "shader script");
    // The first script of that name in load order (letter case ignored), or null.
    const ShaderScript* findScript(const std::string& name) const;
    // For each script whose folder (before its last "/") is folder: its bare
    // name + ".tga".
    void listShaderTextures(const std::string& folder, std::vector<std::string>& list) const;
    // Reads the scripts again, then rebuilds the loaded shaders: the ordinary
    // ones first, the blended-tile composites once those are done.
    void reloadShaders();

    // The shader of the blend of these ground shaders: "BT" + " %d" per
    // handle + ".sdr", with load kind 2.
    static void requestBlendedTileShader(const std::vector<int32_t>& handles, ResourceHandle& handle);
    // The kind's create operation (on the loader thread).
    static Resource* createShader(const std::string& name, char* buffer, int32_t size, int32_t kind);
    // The kind's redirect: for a composite, the first part not loaded yet; -1
    // when every part is loaded or for other kinds.
    static int32_t blendedTileRedirect(const std::string& name, int32_t kind);

    int32_t scriptCount() const { return int32_t(scripts_.size()); }
    const ShaderScript* script(int32_t index) const;
    // The next number of the counter.
    int32_t takeIndex() { return nextIndex_++; }
    int32_t nextIndex() const { return nextIndex_; }
    CriticalSection* lock() const { return lock_; }

    ShaderNameTables tables;

private:
    void freeScripts();

    std::vector<std::unique_ptr<ShaderScript>> scripts_;
    int32_t nextIndex_ = 0;
    CriticalSection* lock_ = nullptr;
};

extern ShaderSystem* gShaderSystem;
