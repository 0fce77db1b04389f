// The help pop-up in the real window under Xvfb, on the sample pack in a
// single-player game: with the inventory and the first bag open, the
// pointer rests on an item of the bag; the framed tool-tip appears only once
// ui_toolTipDelay has passed, and its white frame lies in the picture where
// the pop-up placed its box.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/Application.h"
#include "app/WindowScript.h"
#include "app/XWindowTools.h"
#include "client/ClientSystem.h"
#include "client/PlayerClient.h"
#include "driver/Driver.h"
#include "engine/console/CommandSystem.h"
#include "engine/console/UserVarSystem.h"
#include "graphics/GraphicsSystem.h"
#include "ui/core/UIMenu.h"
#include "ui/core/UISystem.h"
#include "ui/widgets/UIHelp.h"
#include "ui/widgets/UIItemSlot.h"

namespace {
const std::string kContent = std::string(THORNVALE_SOURCE_DIR) + "/content";
using Clock = std::chrono::steady_clock;

// A name that no menu bears counts as not shown. gUISystem is used without a check, so the stages
// ask only after the client's game and hero are known to exist.
bool menuShown(const char* name) {
    const UIMenu* menu = gUISystem->findMenu(name);
    return menu && menu->isShown();
}

// Half the size added to the position aims at the widget's middle, so small rounding cannot put
// the pointer on a neighbour.
void pointAt(const UIWidget* w) {
    const Vec2 p = w->getScreenPosition(false), s = w->getScreenSize();
    xdotool("mousemove " + at(p.x + s.x / 2, p.y + s.y / 2));
}

// The picture's pixel at an interface point, as 0..255 per channel.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    // Interface units become picture pixels by the factor 1.25, cut down to whole pixels: the
    // point (100, 40) is pixel (125, 50), which in a picture 800 wide starts at byte (50 * 800 +
    // 125) * 3 = 120375. A point outside the picture is not white, which also keeps the index
    // within rgb. Each channel needs only to exceed 190, so a slightly shaded white still passes.
    bool white(float x, float y) const {
        const int px = int(x * 1.25f), py = int(y * 1.25f);
        if (px < 0 || py < 0 || px >= width || py >= height) return false;
        const size_t i = (size_t(py) * size_t(width) + size_t(px)) * 3;
        return rgb[i] > 190 && rgb[i + 1] > 190 && rgb[i + 2] > 190;
    }
};
}  // namespace

TEST(HelpPopupWindow, BagItemTipShowsAfterTheDelayInItsFrame) {
    if (!programOnPath("Xvfb") || !programOnPath("xdotool")) GTEST_SKIP() << "needs Xvfb and xdotool";
    PrivateDisplay display;
    ASSERT_TRUE(display.ok());
    // The stages run in this order and never go back; each waits for its condition over as many
    // frames as it needs, acts once and hands on through next.
    enum class Stage { Start, InGame, Inventory, Bag, Hover, Shown, Done };
    Stage stage = Stage::Start;
    int stageFrame = 0;
    // Both are borrowed from the interface: the Bag stage finds them, Hover and Shown use them,
    // and they are not touched once the run is over.
    UIItemSlot* slot = nullptr;
    UIHelp* help = nullptr;
    Clock::time_point hoverAt, stageAt = Clock::now();
    double secondsToShow = 0.0;
    std::string failed, tip;
    Vec2 textPosition, textSize, margin;
    Picture picture;
    DriverOptions options;
    options.baseFolder = kContent;
    options.window = true;
    // Far more frames than the test needs: the run ends when the callback clears gApp.running, not
    // by this count.
    options.frames = 100000000;
    options.afterFrame = [&](int frame) {
        // Resets the frame mark and the clock together, so the frame waits and the time limit
        // below both count from the stage's own start.
        auto next = [&](Stage s) { stage = s, stageFrame = frame, stageAt = Clock::now(); };
        // Each stage has 90 seconds of its own; the number in the message is the enum's, so 4
        // means Hover.
        if (std::chrono::duration<double>(Clock::now() - stageAt).count() > 90.0)
            failed = "stuck at stage " + std::to_string(int(stage));
        // Success and failure both leave here. A failure set inside a stage is seen on the next
        // frame, one from the time limit at once.
        if (!failed.empty() || stage == Stage::Done) {
            gApp.running = false;
            return;
        }
        switch (stage) {
            case Stage::Start:
                if (frame < 5) return;
                // Set before the game starts, so the delay is in force long before the pointer
                // rests on the slot.
                gUserVarSystem->setTextByName("ui_toolTipDelay", "0.6");
                gCommandSystem->executeLine("start both 0 0", true);
                next(Stage::InGame);
                return;
            case Stage::InGame: {
                const PlayerClient* hero = gClientSystem ? gClientSystem->hero.get() : nullptr;
                if (!hero || !gClientSystem->inGame || hero->position().level < 0 || !menuShown("Hud")) return;
                // Thirty frames are counted from the start command, not from the moment the Hud
                // appears.
                if (frame - stageFrame < 30) return;
                gCommandSystem->executeLine("toggleMenu Inventory", true);
                next(Stage::Inventory);
                return;
            }
            case Stage::Inventory:
                if (!menuShown("Inventory") || frame - stageFrame < 5) return;
                gCommandSystem->executeLine("toggleMenu bag0", true);
                next(Stage::Bag);
                return;
            case Stage::Bag:
                if (!menuShown("bag0") || frame - stageFrame < 10) return;
                // Takes the first of the twelve slots that holds an item; a widget of another type
                // gives null from the cast and is passed over.
                for (int i = 0; i < 12 && !slot; ++i) {
                    auto* s = dynamic_cast<UIItemSlot*>(gUISystem->findWidget("bag0::Slot" + std::to_string(i)));
                    if (s && s->hasItem()) slot = s;
                }
                help = dynamic_cast<UIHelp*>(gUISystem->helpTopWidget);
                if (!slot || !help) {
                    failed = slot ? "no help pop-up" : "the first bag holds no item";
                    return;
                }
                pointAt(slot);
                // Taken once the pointer command has returned, so the time it needs is not counted
                // as part of the delay.
                hoverAt = Clock::now();
                next(Stage::Hover);
                return;
            case Stage::Hover: {
                // The widget's text is what it drew last: cleared each frame,
                // it holds the slot's tip once the pop-up draws it.
                std::string expected, extra;
                slot->getToolTip(0, 0, expected, extra);
                // An empty expected text must not count as a match, since the pop-up's text is
                // emptied here on each waiting frame and would equal it at once.
                if (expected.empty() || help->text != expected) {
                    help->text.clear();
                    return;
                }
                secondsToShow = std::chrono::duration<double>(Clock::now() - hoverAt).count();
                tip = expected;
                next(Stage::Shown);
                return;
            }
            case Stage::Shown:
                // Ten frames pass between the text's first match and the grab. The frame after a
                // grab finds the picture filled and moves on to Done.
                if (frame - stageFrame < 10) return;
                if (!picture.rgb.empty()) {
                    next(Stage::Done);
                    return;
                }
                // The box is read in the same callback as the picture is taken, so the two belong
                // to the same moment.
                textPosition = help->getScreenPosition(false);
                textSize = help->getScreenSize();
                margin = help->margin;
                if (!grabWindow(xWindowOf(gGraphicsSystem->windowHandle()), picture.width, picture.height, picture.rgb))
                    failed = "no picture";
                return;
            case Stage::Done:
                return;
        }
    };
    const DriverResult result = runDriver(options);
    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    // Checked first, as a run that broke off leaves the values below at their defaults.
    ASSERT_EQ(failed, "") << log;
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_FALSE(tip.empty());
    // The bound lies a tenth of a second under the 0.6 that was set, leaving room for the
    // measuring; no upper bound is checked.
    EXPECT_GE(secondsToShow, 0.5) << "shown before the delay ran out";
    ASSERT_FALSE(picture.rgb.empty());
    // The outer box: the text less and plus the margins; its 7-unit frame
    // is white at every side's middle, and the box is more than its frame.
    const float left = textPosition.x - margin.x, top = textPosition.y - margin.y;
    // With text at (100, 50), size 80 by 20 and margins of 10, the box runs from (90, 40) to (190,
    // 80) and its middle is (140, 60).
    const float right = textPosition.x + textSize.x + margin.x, bottom = textPosition.y + textSize.y + margin.y;
    const float midX = (left + right) / 2.0f, midY = (top + bottom) / 2.0f;
    // The four samples lie 2 or 3 units inside the outer edge, well within the 7-unit frame even
    // after rounding to pixels.
    EXPECT_TRUE(picture.white(midX, top + 2.0f)) << "top edge";
    EXPECT_TRUE(picture.white(midX, bottom - 3.0f)) << "bottom edge";
    EXPECT_TRUE(picture.white(left + 2.0f, midY)) << "left edge";
    EXPECT_TRUE(picture.white(right - 3.0f, midY)) << "right edge";
    // Two frame sides of 7 units make 14; anything wider has room between them.
    EXPECT_GT(right - left, 14.0f);
    EXPECT_GT(bottom - top, 14.0f);
    // Without its first letter the word matches both "Error" and "error".
    EXPECT_EQ(log.find("rror"), std::string::npos) << log;
    EXPECT_EQ(log.find("^c005"), std::string::npos) << log;
}
