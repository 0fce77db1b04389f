// The sample pack's menus in the real window under Xvfb: the program starts
// on Main and Help, the mouse over New makes it the hovered widget in the
// hover colour, Options pushes its full-screen menu over Main, a reload
// typed at the console keeps it pushed and Back pops it.
#include <gtest/gtest.h>
#include <png.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/Application.h"
#include "app/WindowScript.h"
#include "app/XWindowTools.h"
#include "driver/Driver.h"
#include "graphics/GraphicsSystem.h"
#include "support/TestSupport.h"
#include "ui/core/UIMenu.h"
#include "ui/core/UISystem.h"
#include "ui/widgets/UIWidget.h"

namespace {
// Plays a user's session with real mouse and key events from a second thread, while the driver's
// frame callback looks at the interface's state. The two meet only in the atomics phase and done:
// the thread sets a phase once the event before it has had time to act, and the callback makes
// that phase's checks on each frame until the next. The findings gather in Seen and are judged
// after the run ends. A screenshot taken in the middle of the hover is then read back to check the
// drawn pixels too.
const std::string kContent = std::string(THORNVALE_SOURCE_DIR) + "/content";

bool haveTools() { return programOnPath("Xvfb") && programOnPath("xdotool"); }

// Builds the menu order anew on each call, so the answer holds for the current frame. The test
// takes Main's absence from it as the sign that a full-screen menu covers it.
bool inOrder(const char* name) {
    std::vector<UIMenu*> order;
    gUISystem->buildMenuOrder(false, order);
    for (const UIMenu* menu : order)
        if (menu->name == name) return true;
    return false;
}

// What the frames saw, phase by phase; the script thread moves the phase on.
enum Phase { Starting, Hovering, OptionsOpen, Reloaded, BackClicked, Done };

// Written by the frame callback alone and read after runDriver returns, so the fields need no
// locking. Each default fails its expectation, so a phase that no frame saw fails the test.
struct Seen {
    bool mainAndHelpAtStart = false;
    bool newHovered = false;
    bool hoverYellow = false;
    int cursorWhileHovering = -1;
    bool optionsOverMain = false;
    bool optionsAfterReload = false;
    bool backAtMain = false;
};

}  // namespace

TEST(MenuWindow, MainHoverOptionsReloadAndBack) {
    if (!haveTools()) GTEST_SKIP() << "needs Xvfb and xdotool (tools/install-deps.sh)";
    PrivateDisplay display;
    ASSERT_TRUE(display.ok());
    std::atomic<int> phase{Starting};
    std::atomic<bool> done{false};
    std::thread script;
    Seen seen;
    DriverOptions options;
    options.baseFolder = kContent;
    options.window = true;
    options.script = {"r_screenshotType 1"};
    options.frames = 100000000;
    options.afterFrame = [&](int frame) {
        if (frame == 0) {
            UIMenu* main = gUISystem->findMenu("Main");
            UIMenu* help = gUISystem->findMenu("Help");
            seen.mainAndHelpAtStart = main && help && main->isShown() && help->isShown();
            // Started from frame 0, when the menus can already be looked up. Its pauses add up to
            // 6.1 s, plus the time xdotool itself takes.
            script = std::thread([&] {
                pause(1000);
                // The middle of New's rectangle: (220 + 420) / 2 = 320 and (170 + 198) / 2 = 184.
                xdotool("mousemove " + at(320, 184));
                pause(800);
                phase = Hovering;
                // The pointer rests on New for another 500 ms, so that the picture shows the hover
                // colour.
                xdotool("key Print");
                pause(500);
                xdotool("mousemove " + at(320, 304));
                pause(300);
                xdotool("click 1");
                pause(600);
                phase = OptionsOpen;
                pause(300);
                xdotool("key grave");
                pause(300);
                xdotool("type --delay 30 'reloadMenus'");
                xdotool("key Return");
                pause(300);
                xdotool("key grave");
                pause(500);
                phase = Reloaded;
                pause(300);
                xdotool("mousemove " + at(410, 414));
                pause(300);
                xdotool("click 1");
                pause(600);
                phase = BackClicked;
                pause(300);
                done = true;
            });
        }
        switch (phase.load()) {
            case Hovering:
                // The pointer leaves New while this phase still runs, so frames with another
                // widget or none under it are passed over and don't undo the finding.
                if (UIWidget* hovered = gUISystem->hoverWidget; hovered && hovered->internalName == "New") {
                    seen.newHovered = true;
                    float colour[3];
                    hovered->textColour(1.0f, colour);
                    seen.hoverYellow = colour[0] > 0.9f && colour[1] > 0.9f && colour[2] < 0.1f;
                    seen.cursorWhileHovering = gGraphicsSystem->currentCursor;
                }
                break;
            case OptionsOpen: {
                UIMenu* optionsMenu = gUISystem->findMenu("Options");
                if (optionsMenu && optionsMenu->pushed && !inOrder("Main")) seen.optionsOverMain = true;
                break;
            }
            case Reloaded: {
                UIMenu* optionsMenu = gUISystem->findMenu("Options");
                // Back's click falls into this phase too: seen once is enough.
                if (optionsMenu && optionsMenu->pushed && !inOrder("Main")) seen.optionsAfterReload = true;
                break;
            }
            case BackClicked:
                // Assigned, not latched as in the phases before: the last frame decides, so Main
                // must still be back when the run ends.
                seen.backAtMain = gUISystem->menuStack.empty() && inOrder("Main");
                break;
            default:
                break;
        }
        // The frame bound ends the run if the script stalls, as options.frames is too large to do
        // so.
        if (done.load() || frame > 40000) gApp.running = false;
    };
    const DriverResult result = runDriver(options);
    done = true;
    // Joined before any ASSERT can return, since the thread uses this function's locals and
    // destroying a joinable std::thread terminates the program. It isn't joinable if frame 0 never
    // came.
    if (script.joinable()) script.join();
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(seen.mainAndHelpAtStart);
    EXPECT_TRUE(seen.newHovered);
    EXPECT_TRUE(seen.hoverYellow);
    EXPECT_EQ(seen.cursorWhileHovering, 1);
    EXPECT_TRUE(seen.optionsOverMain);
    EXPECT_TRUE(seen.optionsAfterReload);
    EXPECT_TRUE(seen.backAtMain);

    // New's text, hovered, in its rectangle (220, 170)-(420, 198): yellow
    // pixels. The picture leaves out the window's top two rows.
    int width = 0;
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(readPng(result.writableUserFolder + "/Screenshots/ss0000.png", width, rgb));
    int yellow = 0;
    // At 1.25 window pixels to a unit this covers rows 212 to 246 and columns 275 to 524; window
    // row 212 is row 210 of the picture.
    for (int y = int(170 * 1.25f); y < int(198 * 1.25f); ++y)
        for (int x = int(220 * 1.25f); x < int(420 * 1.25f); ++x) {
            const size_t i = (size_t(y - 2) * size_t(width) + size_t(x)) * 3;
            if (rgb[i] > 200 && rgb[i + 1] > 200 && rgb[i + 2] < 80) ++yellow;
        }
    EXPECT_GT(yellow, 20);
    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    // Without its first letter the word matches both "Error" and "error".
    EXPECT_EQ(log.find("rror"), std::string::npos) << log;
}
