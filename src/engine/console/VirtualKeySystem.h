#pragma once
// Key bindings: named game actions (virtual keys) mapped to keyboard keys or
// mouse buttons. The names and their default keys come from the "VirtualKey"
// lines of the configuration files; rebinding writes them to "user.cfg".
// Keyboard keys are DirectInput key codes, the data format of the key names
// in "keyNames.loc".
#include <cstdint>
#include <string>
#include <vector>

enum InputDevice : int32_t { DeviceKeyboard = 0, DeviceMouse = 1 };

// Mouse buttons by index: "LeftMouseButton", "RightMouseButton",
// "MouseButton3", "MouseButton4", "MouseButton5"; "" for other indexes.
std::string mouseButtonName(int32_t index);
// 1-4 for the last four names (letter case ignored); -1 for any other name,
// "LeftMouseButton" included (its callers test that name themselves).
int32_t mouseButtonIndex(const std::string& name);

struct VirtualKey {
    std::string name;         // as written in the configuration files
    std::string bindingText;  // the bound key's name; "" when unbound
    int32_t device = DeviceKeyboard;
    int32_t keyCode = -1;            // key code or mouse button index; -1 unbound
    std::string defaultBindingText;  // the first binding ever read
    int32_t defaultKeyCode = -1;
    int32_t defaultDevice = DeviceKeyboard;
};

// What the bindings need of the localisation: the key names of the
// language's keyNames.loc and its code page. The localisation implements it.
class KeyNames {
public:
    virtual ~KeyNames() = default;
    virtual std::string toCodePageText(const std::u16string& text) const = 0;
    virtual std::string getKeyName(int32_t code) const = 0;
    // The first code whose name matches; not found: 2 with fallback, else -1.
    virtual int32_t findKeyCode(const std::string& name, bool fallback) const = 0;
};

class VirtualKeySystem {
public:
    // Installed by the localisation while it lives; without it no key has a
    // name and texts pass through unchanged.
    static const KeyNames* keyNames;

    static constexpr int32_t kRawKeyCount = 256;
    // Virtual-key codes are this plus the action's position.
    static constexpr int32_t kFirstVirtualCode = 256;

    // Clears the input system's went-down-this-frame flag of a key, so that
    // the press that chose a binding does not also trigger the action.
    // Installed by the input system.
    using ClearKeyHook = void (*)(int32_t keyCode);
    static ClearKeyHook clearKeyWentDown;

    VirtualKeySystem();

    // The tokens after "VirtualKey" of a configuration line: action name, key
    // name. Reached through UserVarSystem::keyBindingReader.
    void parseConfigLine(const std::vector<std::string>& tokens);
    // Registers resetVirtualKeys, then resolves every binding.
    void registerCommands();
    // Turns each binding's key name into a device and code.
    void resolveBindings();

    // Position of the action (letter case ignored), or its virtual-key code
    // with asCode; -1 when there is none.
    int32_t findVirtualKey(const std::string& name, bool asCode) const;
    std::string getKeyName(int32_t code) const;
    int32_t getBoundKeyCode(int32_t code) const;
    int32_t getBoundDevice(int32_t code) const;
    bool isBoundTo(int32_t code, int32_t keyCode, int32_t device) const;

    // Rebinds an action and saves "user.cfg". False for an unknown action, or
    // when another action is bound to the same key (both keep their binding).
    bool bindVirtualKey(const std::string& name, int32_t keyCode, int32_t device);
    // Every action back to its default key and device; saves "user.cfg" once.
    void resetVirtualKeys();
    // One "VirtualKey name "key"" line per action.
    void writeConfig(std::string& out) const;

    // Runs the command line of a raw key on its press; true when one ran.
    bool runKeyCommand(int32_t rawKey, bool pressed);

    const std::vector<VirtualKey>& virtualKeys() const { return virtualKeys_; }

    // The hooks the bootstrap installs into the user variables.
    static void readBindingLine(const std::vector<std::string>& tokens);
    static void writeBindingLines(std::string& out);

private:
    const VirtualKey* at(int32_t code) const;
    // Keyboard key code of a key name, else the mouse button (device 1);
    // -1 when it is neither.
    static void lookUpKey(const std::string& text, int32_t& keyCode, int32_t& device);
    static std::string nameOfKey(int32_t keyCode, int32_t device);
    static void saveBindings();

    std::vector<std::string> rawKeyCommands_;
    std::vector<VirtualKey> virtualKeys_;
};

extern VirtualKeySystem* gVirtualKeySystem;
