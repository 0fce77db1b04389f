/*
 * Maps named virtual keys to a keyboard key or mouse button and keeps those bindings in the user's
 * configuration. Configuration lines arrive through readBindingLine and store only text;
 * registerCommands then resolves that text into key codes and devices, so it has to run after the
 * files are read. Rebinding and resetting change the resolved entries and ask the user variable
 * system to save, which comes back through writeBindingLines. Callers name a virtual key by a code
 * that is its list position plus kFirstVirtualCode.
 */
#include "engine/console/VirtualKeySystem.h"

#include "engine/console/CommandSystem.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/StringUtils.h"
#include "engine/core/TextParser.h"

VirtualKeySystem* gVirtualKeySystem = nullptr;
const KeyNames* VirtualKeySystem::keyNames = nullptr;
VirtualKeySystem::ClearKeyHook VirtualKeySystem::clearKeyWentDown = nullptr;

namespace {
const char* const kMouseButtonNames[] = {"LeftMouseButton", "RightMouseButton", "MouseButton3", "MouseButton4",
                                         "MouseButton5"};
constexpr int32_t kMouseButtonCount = 5;
}  // namespace

std::string mouseButtonName(int32_t index) {
    if (index < 0 || index >= kMouseButtonCount) return std::string();
    return kMouseButtonNames[index];
}

int32_t mouseButtonIndex(const std::string& name) {
    // Starts at 1, so the left button's name yields -1 here; lookUpKey tests for that button
    // itself.
    for (int32_t i = 1; i < kMouseButtonCount; ++i)
        if (compareNoCaseC(name, kMouseButtonNames[i]) == 0) return i;
    return -1;
}

VirtualKeySystem::VirtualKeySystem() : rawKeyCommands_(size_t(kRawKeyCount)) {}

void VirtualKeySystem::readBindingLine(const std::vector<std::string>& tokens) {
    if (gVirtualKeySystem) gVirtualKeySystem->parseConfigLine(tokens);
}

void VirtualKeySystem::writeBindingLines(std::string& out) {
    if (gVirtualKeySystem) gVirtualKeySystem->writeConfig(out);
}

void VirtualKeySystem::parseConfigLine(const std::vector<std::string>& tokens) {
    if (tokens.empty() || tokens[0].empty()) return;
    std::string binding = tokens.size() > 1 ? tokens[1] : std::string();
    if (keyNames) {
        std::u16string wide;
        narrowToWide(binding, wide);
        binding = keyNames->toCodePageText(wide);
    }
    // Works with a position rather than a pointer, since adding an entry may move the whole list
    // in memory.
    int32_t position = findVirtualKey(tokens[0], false);
    if (position < 0) {
        VirtualKey key;
        key.name = tokens[0];
        virtualKeys_.push_back(key);
        position = int32_t(virtualKeys_.size()) - 1;
    }
    VirtualKey& key = virtualKeys_[size_t(position)];
    key.bindingText = binding;
    // The first binding that is not empty stays the default, while bindingText follows the latest
    // line. A default file binding "Space" and a user file binding "Enter" leave Enter active and
    // Space for a reset.
    if (key.defaultBindingText.empty()) key.defaultBindingText = binding;
}

void VirtualKeySystem::lookUpKey(const std::string& text, int32_t& keyCode, int32_t& device) {
    device = DeviceKeyboard;
    keyCode = keyNames ? keyNames->findKeyCode(text, false) : -1;
    if (keyCode != -1) return;
    device = DeviceMouse;
    // Text that names neither a key nor a button ends with code -1 and the mouse as device, so
    // callers must check the code before relying on the device.
    keyCode = compareNoCaseC(text, kMouseButtonNames[0]) == 0 ? 0 : mouseButtonIndex(text);
}

std::string VirtualKeySystem::nameOfKey(int32_t keyCode, int32_t device) {
    if (device != DeviceKeyboard) return mouseButtonName(keyCode);
    return keyNames ? keyNames->getKeyName(keyCode) : std::string();
}

void VirtualKeySystem::resolveBindings() {
    for (VirtualKey& key : virtualKeys_) {
        lookUpKey(key.bindingText, key.keyCode, key.device);
        // Text that matches no key is dropped, so an unbound entry shows and saves as empty.
        if (key.keyCode == -1) key.bindingText.clear();
        if (!key.defaultBindingText.empty()) {
            // The default keeps its device too, so that a reset restores both.
            lookUpKey(key.defaultBindingText, key.defaultKeyCode, key.defaultDevice);
            if (key.defaultKeyCode == -1) key.defaultDevice = DeviceKeyboard;
        }
    }
}

void VirtualKeySystem::registerCommands() {
    if (gCommandSystem) {
        gCommandSystem->registerCommand(
            [](const CommandArgs&) {
                if (gVirtualKeySystem) gVirtualKeySystem->resetVirtualKeys();
            },
            "", "resetVirtualKeys", "", "Resets the virtual keys back to their defaults");
    }
    resolveBindings();
}

int32_t VirtualKeySystem::findVirtualKey(const std::string& name, bool asCode) const {
    // Codes depend on the order in which entries were added, so reordering or removing entries
    // would make codes held elsewhere point at other keys.
    for (size_t i = 0; i < virtualKeys_.size(); ++i)
        if (compareNoCase(virtualKeys_[i].name, name) == 0) return int32_t(i) + (asCode ? kFirstVirtualCode : 0);
    return -1;
}

const VirtualKey* VirtualKeySystem::at(int32_t code) const {
    if (code < kFirstVirtualCode) return nullptr;
    const size_t position = size_t(code - kFirstVirtualCode);
    return position < virtualKeys_.size() ? &virtualKeys_[position] : nullptr;
}

std::string VirtualKeySystem::getKeyName(int32_t code) const {
    const VirtualKey* key = at(code);
    return key ? key->bindingText : std::string();
}

int32_t VirtualKeySystem::getBoundKeyCode(int32_t code) const {
    const VirtualKey* key = at(code);
    return key ? key->keyCode : -1;
}

int32_t VirtualKeySystem::getBoundDevice(int32_t code) const {
    const VirtualKey* key = at(code);
    return key ? key->device : DeviceKeyboard;
}

bool VirtualKeySystem::isBoundTo(int32_t code, int32_t keyCode, int32_t device) const {
    const VirtualKey* key = at(code);
    // The check for -1 keeps an unbound entry from matching a caller that passes -1 as its key.
    return key && key->keyCode != -1 && key->keyCode == keyCode && key->device == device;
}

void VirtualKeySystem::saveBindings() {
    if (gUserVarSystem) gUserVarSystem->saveUserConfig();
}

bool VirtualKeySystem::bindVirtualKey(const std::string& name, int32_t keyCode, int32_t device) {
    const int32_t position = findVirtualKey(name, false);
    if (position < 0) return false;
    VirtualKey& key = virtualKeys_[size_t(position)];
    const std::string keyName = nameOfKey(keyCode, device);
    // A key without a name cannot be written to the file, so the old binding is kept and the
    // conflict check below runs on that one.
    if (!keyName.empty()) {
        key.bindingText = keyName;
        key.device = device;
        key.keyCode = keyCode;
        saveBindings();
        if (device == DeviceKeyboard && keyCode < kRawKeyCount && clearKeyWentDown) clearKeyWentDown(keyCode);
    }
    if (key.keyCode == -1) return true;
    for (size_t i = 0; i < virtualKeys_.size(); ++i) {
        if (int32_t(i) == position) continue;
        // False here reports that another entry shares the key; the new binding has already been
        // stored and saved by then. An unknown virtual key name also returns false, but changes
        // nothing.
        if (virtualKeys_[i].keyCode == key.keyCode && virtualKeys_[i].device == key.device) return false;
    }
    return true;
}

void VirtualKeySystem::resetVirtualKeys() {
    for (VirtualKey& key : virtualKeys_) {
        if (key.keyCode == key.defaultKeyCode && key.device == key.defaultDevice) continue;
        key.keyCode = key.defaultKeyCode;
        key.device = key.defaultDevice;
        // The text is rebuilt from the restored code because the file stores names, not codes.
        key.bindingText = key.keyCode == -1 ? std::string() : nameOfKey(key.keyCode, key.device);
    }
    // Saved once after the loop, so a reset of many keys rewrites the file a single time.
    saveBindings();
}

void VirtualKeySystem::writeConfig(std::string& out) const {
    // Unbound entries are written as well, with an empty binding. Read after the defaults, such a
    // line clears the default binding, so a key the user left unbound stays unbound.
    for (const VirtualKey& key : virtualKeys_) {
        out += "VirtualKey " + quoteConfigToken(key.name) + " " + quoteToken(key.bindingText, true) + "\n";
    }
}

bool VirtualKeySystem::runKeyCommand(int32_t rawKey, bool pressed) {
    // Releases are refused, so a command runs on the press alone. The range check must come before
    // the list is indexed.
    if (!pressed || rawKey < 0 || rawKey >= kRawKeyCount) return false;
    const std::string& line = rawKeyCommands_[size_t(rawKey)];
    if (line.empty() || !gCommandSystem) return false;
    gCommandSystem->execute(line, 0, nullptr, false, false);
    // True means a command line was handed over, whatever came of running it.
    return true;
}
