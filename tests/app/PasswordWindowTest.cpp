// A password typed on the real keyboard under Xvfb with i_debug on: the
// sample pack with the edit fields' test menu added, "secret" typed into its
// password field, then one letter into a plain field. The password shows as
// stars and reaches its variable, while log.txt and user.cfg hold neither
// the word nor its letters' key codes; the plain field's key is still logged.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include "app/Application.h"
#include "app/WindowScript.h"
#include "app/XWindowTools.h"
#include "driver/Driver.h"
#include "engine/console/UserVarSystem.h"
#include "graphics/InputSystem.h"
#include "ui/core/UIMenu.h"
#include "ui/core/UISystem.h"
#include "ui/widgets/UIWidget.h"

TEST(PasswordWindow, TypedPasswordLeavesNoTraceWhileAPlainFieldLogsItsKey) {
    if (!programOnPath("Xvfb") || !programOnPath("xdotool"))
        GTEST_SKIP() << "needs Xvfb and xdotool (tools/install-deps.sh)";
    TempFolder base("thornvale-password-");
    std::filesystem::copy(std::string(THORNVALE_SOURCE_DIR) + "/content", base.path,
                          std::filesystem::copy_options::recursive);
    // Full screen, so that the main menu's background under it takes no click.
    const std::string fields = readWholeFile(fixturePath("ui/controls/fields/Assets/UI/fields.mnu"));
    ASSERT_TRUE(writeFileTree(base.path, {{"Assets/UI/90_fields.mnu", fields + "\nfullScreen 1\n"}}));
    PrivateDisplay display;
    ASSERT_TRUE(display.ok());
    std::atomic<bool> done{false};
    std::thread script;
    DriverOptions options;
    options.baseFolder = base.path;
    options.window = true;
    options.script = {"developer 1", "i_debug 1"};
    options.frames = 100000000;
    std::string hidden, plain, shown;
    bool focusedSecret = false, privateWhileSecret = false;
    options.afterFrame = [&](int frame) {
        if (frame == 3) {
            gUISystem->pushMenuByName("Fields");
            script = std::thread([&] {
                pause(1000);
                // The fields stand at (10, 70) and (10, 100), 100 x 20.
                xdotool("mousemove " + at(40, 80));
                pause(300);
                xdotool("click 1");
                pause(400);
                xdotool("key --delay 150 s e c r e t");
                pause(600);
                xdotool("mousemove " + at(40, 110));
                pause(300);
                xdotool("click 1");
                pause(400);
                xdotool("key a");
                pause(600);
                done = true;
            });
        }
        hidden = gUserVarSystem->textByName("fld_hidden");
        plain = gUserVarSystem->textByName("fld_plain");
        if (const UIWidget* field = gUISystem->findWidget("Fields::Secret")) {
            if (gUISystem->focusWidget == field) {
                focusedSecret = true;
                privateWhileSecret = gInputSystem->keyCodesPrivate;
            }
            if (hidden == "secret" && plain.empty()) shown = field->text;
        }
        if (done.load() || frame > 40000) gApp.running = false;
    };
    const DriverResult result = runDriver(options);
    done = true;
    if (script.joinable()) script.join();
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(hidden, "secret");
    EXPECT_EQ(plain, "a");
    EXPECT_EQ(shown.substr(0, 6), "******") << shown;
    EXPECT_EQ(shown.find("secret"), std::string::npos) << shown;
    EXPECT_TRUE(focusedSecret);
    EXPECT_TRUE(privateWhileSecret);

    std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    // The one line that may name the word is the field's own notice.
    for (size_t at = log.find(" holds a secret "); at != std::string::npos; at = log.find(" holds a secret "))
        log.erase(at, 16);
    const std::string userCfg = readWholeFile(result.writableUserFolder + "/user.cfg");
    EXPECT_NE(userCfg.find("fld_plain"), std::string::npos) << "the plain field is saved: " << userCfg;
    for (const std::string& text : {log, userCfg}) EXPECT_EQ(text.find("secret"), std::string::npos) << text;
    EXPECT_EQ(userCfg.find("fld_hidden"), std::string::npos) << userCfg;
    // s, e, c, r and t; the plain field's a is 30.
    for (const int code : {31, 18, 46, 19, 20})
        EXPECT_EQ(log.find("Keypress code - " + std::to_string(code) + "\n"), std::string::npos) << code << log;
    EXPECT_NE(log.find("Keypress code - 30\n"), std::string::npos) << log;
}
