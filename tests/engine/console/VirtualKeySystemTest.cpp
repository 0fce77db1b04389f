/*
 * Checks how named actions are bound to keyboard keys and mouse buttons. The shared fixture starts
 * the systems with five actions taken from configuration lines, and a test may write its own
 * user.cfg before that. Actions are then looked up by name, bound, reset or written out, and the
 * tests compare the key code and device together, since code 0 or 1 means something else on the
 * mouse than on the keyboard. Binding and resetting also rewrite user.cfg.
 */
#include <fstream>

#include "engine/data/LocTestSupport.h"

namespace {
// Last key passed to clearKeyWentDown. It is at file scope because the lambda captures nothing,
// and -1 means not called yet.
int32_t gClearedKey = -1;
class KeyBindings : public LocTest {};
}  // namespace

TEST_F(KeyBindings, BindingsResolveThroughKeyNamesAndMouseButtons) {
    start();
    const VirtualKeySystem& keys = *gVirtualKeySystem;
    ASSERT_EQ(keys.virtualKeys().size(), 5u);
    // Names match in any case. With true the result is 256 plus the action's place in reading
    // order, which is the form the other calls take. With false the same first action gives 0.
    const int32_t jump = keys.findVirtualKey("virtualjump", true);
    EXPECT_EQ(jump, 256);  // the first action read
    EXPECT_EQ(keys.findVirtualKey("VirtualJump", false), 0);
    EXPECT_EQ(keys.findVirtualKey("Unknown", true), -1);
    EXPECT_EQ(keys.getBoundKeyCode(jump), 57);
    EXPECT_EQ(keys.getBoundDevice(jump), DeviceKeyboard);
    EXPECT_EQ(keys.getKeyName(jump), "Space");
    const int32_t shoot = keys.findVirtualKey("VirtualShoot", true);
    EXPECT_TRUE(keys.isBoundTo(shoot, 0, DeviceMouse));
    const int32_t zoom = keys.findVirtualKey("VirtualZoom", true);
    EXPECT_TRUE(keys.isBoundTo(zoom, 3, DeviceMouse));
    const int32_t nothing = keys.findVirtualKey("VirtualNothing", true);
    EXPECT_EQ(keys.getKeyName(nothing), "");
    // An action with an empty binding is known but has no key, shown by code -1.
    EXPECT_EQ(keys.getBoundKeyCode(nothing), -1);
    EXPECT_EQ(keys.getBoundKeyCode(keys.findVirtualKey("VirtualHome", true)), 199);
    // Codes below 256 and beyond the actions are no virtual keys.
    EXPECT_EQ(keys.getKeyName(57), "");
    EXPECT_EQ(keys.getBoundKeyCode(255), -1);
    EXPECT_EQ(keys.getBoundKeyCode(256 + 99), -1);
    // The device falls back to the keyboard even for a number that is no action, so it can't tell
    // whether something is bound. The code -1 does.
    EXPECT_EQ(keys.getBoundDevice(256 + 99), DeviceKeyboard);
    // This function doesn't resolve the name, although button 0 is written as LeftMouseButton in
    // bindings.
    EXPECT_EQ(mouseButtonIndex("LeftMouseButton"), -1);
    EXPECT_EQ(mouseButtonIndex("mousebutton5"), 4);
    EXPECT_EQ(mouseButtonName(1), "RightMouseButton");
    EXPECT_EQ(mouseButtonName(5), "");
}

TEST_F(KeyBindings, BindingRewritesUserCfgAndResetRestoresDefaultKeyAndDevice) {
    start();
    VirtualKeySystem& keys = *gVirtualKeySystem;
    VirtualKeySystem::clearKeyWentDown = [](int32_t key) { gClearedKey = key; };
    EXPECT_TRUE(keys.bindVirtualKey("VirtualJump", 30, DeviceKeyboard));
    // The hook is static and would otherwise stay installed after this test.
    VirtualKeySystem::clearKeyWentDown = nullptr;
    EXPECT_EQ(gClearedKey, 30);
    // Binding one action writes the whole file again: the saved variables, the other actions and
    // even those without a key.
    std::string cfg = readWholeFile(writable + "/user.cfg");
    EXPECT_NE(cfg.find("loc_language English\n"), std::string::npos);
    EXPECT_NE(cfg.find("VirtualKey VirtualJump \"A\"\n"), std::string::npos);
    EXPECT_NE(cfg.find("VirtualKey VirtualShoot \"LeftMouseButton\"\n"), std::string::npos);
    EXPECT_NE(cfg.find("VirtualKey VirtualNothing \"\"\n"), std::string::npos);

    // A second action on the same key: false, both keep it.
    EXPECT_FALSE(keys.bindVirtualKey("VirtualHome", 30, DeviceKeyboard));
    EXPECT_EQ(keys.getBoundKeyCode(keys.findVirtualKey("VirtualJump", true)), 30);
    EXPECT_EQ(keys.getBoundKeyCode(keys.findVirtualKey("VirtualHome", true)), 30);
    // A key without a name, or an unknown action, changes nothing.
    EXPECT_FALSE(keys.bindVirtualKey("NoSuchAction", 30, DeviceKeyboard));
    keys.bindVirtualKey("VirtualHome", 77, DeviceKeyboard);
    EXPECT_EQ(keys.getKeyName(keys.findVirtualKey("VirtualHome", true)), "A");
    // A keyboard action moved to the mouse.
    EXPECT_TRUE(keys.bindVirtualKey("VirtualJump", 1, DeviceMouse));
    // 256 is VirtualJump, the first action.
    EXPECT_EQ(keys.getKeyName(256), "RightMouseButton");

    // Jump has to return from mouse button 1 to keyboard code 57, so the default must remember the
    // device as well as the code.
    run("resetVirtualKeys");
    EXPECT_TRUE(keys.isBoundTo(256, 57, DeviceKeyboard));
    EXPECT_EQ(keys.getKeyName(256), "Space");
    EXPECT_TRUE(keys.isBoundTo(keys.findVirtualKey("VirtualHome", true), 199, DeviceKeyboard));
    EXPECT_TRUE(keys.isBoundTo(keys.findVirtualKey("VirtualShoot", true), 0, DeviceMouse));
    cfg = readWholeFile(writable + "/user.cfg");
    EXPECT_NE(cfg.find("VirtualKey VirtualJump \"Space\"\n"), std::string::npos);
}

TEST_F(KeyBindings, UserCfgOverridesTheBindingButNotTheDefault) {
    // Written before start(), which is when the configuration is read.
    std::ofstream(writable + "/user.cfg") << "VirtualKey VirtualJump \"Q\"\n"
                                          << "VirtualKey VirtualShoot \"Escape\"\n"
                                          << "VirtualKey VirtualNew \"MouseButton3\"\n";
    start();
    VirtualKeySystem& keys = *gVirtualKeySystem;
    EXPECT_TRUE(keys.isBoundTo(256, 16, DeviceKeyboard));
    const int32_t shoot = keys.findVirtualKey("VirtualShoot", true);
    // Escape moves this action from the mouse to the keyboard, and its code 1 must not be taken
    // for a mouse button.
    EXPECT_TRUE(keys.isBoundTo(shoot, 1, DeviceKeyboard));
    // An action first named in user.cfg takes that binding as its default.
    const int32_t fresh = keys.findVirtualKey("VirtualNew", true);
    // The five configured actions hold 256 to 260, so a new one gets 261.
    EXPECT_EQ(fresh, 256 + 5);
    EXPECT_TRUE(keys.isBoundTo(fresh, 2, DeviceMouse));
    keys.resetVirtualKeys();
    EXPECT_TRUE(keys.isBoundTo(256, 57, DeviceKeyboard));
    // The mouse default comes back on the mouse, not as keyboard code 0.
    EXPECT_TRUE(keys.isBoundTo(shoot, 0, DeviceMouse));
    EXPECT_EQ(keys.getKeyName(shoot), "LeftMouseButton");
    EXPECT_TRUE(keys.isBoundTo(fresh, 2, DeviceMouse));
}

TEST_F(KeyBindings, SavedBindingsReadBackExactly) {
    start();
    VirtualKeySystem& keys = *gVirtualKeySystem;
    // Quotes inside a text and a backslash at its end are the cases where careless quoting would
    // break the written line.
    keys.parseConfigLine({"VirtualQuote", "Say \"hi\""});
    keys.parseConfigLine({"VirtualSlash", "back\\"});
    EXPECT_FALSE(keys.runKeyCommand(57, true));  // no raw key has a command line
    std::string out;
    keys.writeConfig(out);
    // A copy, because the start() below replaces the key system and the reference keys must not be
    // used after it.
    const std::vector<VirtualKey> saved = keys.virtualKeys();
    // A new key system, without the configuration files, reads them back.
    start(true, false);
    gUserVarSystem->readConfigText(std::vector<char>(out.begin(), out.end()), false);
    const VirtualKeySystem& reread = *gVirtualKeySystem;
    ASSERT_EQ(reread.virtualKeys().size(), saved.size());
    for (size_t i = 0; i < saved.size(); ++i) {
        EXPECT_EQ(reread.virtualKeys()[i].name, saved[i].name);
        EXPECT_EQ(reread.virtualKeys()[i].bindingText, saved[i].bindingText);
    }
}
