// The screens of a hero's growth and fall on the sample content through the
// real start-up: the stats screen and the Hud show the attribute points
// left while there are some, and the fallen hero's menu keeps its buttons
// clear of the lifestone's warnings at the screen's middle, which a fall
// brings.
#include <gtest/gtest.h>

#include <string>

#include "app/Application.h"
#include "client/ClientSystem.h"
#include "client/PlayerClient.h"
#include "driver/Driver.h"
#include "engine/console/CommandSystem.h"
#include "engine/core/StringUtils.h"
#include "engine/data/LocalizationSystem.h"
#include "gamedata/EnumNames.h"
#include "netplay/ServerHost.h"
#include "server/Player.h"
#include "ui/core/UIMenu.h"
#include "ui/core/UISystem.h"
#include "ui/widgets/UIWidget.h"

namespace {
// Two runs of the whole program, each steered by a hook that runs after every frame. The hook does
// nothing until the hero stands in the world on both halves, then moves through numbered steps
// kept in local variables. It changes the hero on the server and reads the result from the
// client's menus and widgets. Readings are stored in locals and judged only after the driver
// returns, so a step that was never reached shows up as an unset flag.
const std::string kContent = std::string(THORNVALE_SOURCE_DIR) + "/content";

bool shown(const char* name) {
    const UIMenu* menu = gUISystem ? gUISystem->findMenu(name) : nullptr;
    return menu && menu->isShown();
}

// Null while a warp waits for its confirmation, so callers hold off instead of changing a hero in
// mid-warp. The connection keeps the hero; callers fetch the pointer anew each frame.
Player* serverHero() {
    NetConnection* connection = gServerHost ? gServerHost->connectionAt(0) : nullptr;
    Player* hero = connection ? connection->hero.get() : nullptr;
    return hero && !hero->awaitingWarpConfirm() ? hero : nullptr;
}

bool heroPlaced() {
    return gClientSystem && gClientSystem->inGame && gClientSystem->hero && gClientSystem->getPlayerEntity() &&
           gClientSystem->hero->position().level >= 0 && serverHero();
}

// The text the widget draws from its sources.
std::string textOf(UIWidget* w) {
    // A missing widget gives a text that no expectation matches, so the test fails with a readable
    // message.
    if (!w) return "<none>";
    w->refreshText();
    // With no wide text after the refresh, the plain text is translated instead.
    if (w->wideText.empty()) return translateMessage(w->text);
    std::string text;
    wideToNarrow(w->wideText, text);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}
}  // namespace

TEST(GrowthScreensOnContent, StatsScreenAndHudShowThePointsLeftOnlyWhileThereAreSome) {
    DriverOptions options;
    options.baseFolder = kContent;
    options.script = {"start both 0 0"};
    options.frames = 3000;
    int step = 0, since = 0;
    bool shownWithPoints = false, hiddenWithout = false;
    std::string withPoints, hudWithPoints;
    options.afterFrame = [&](int frame) {
        Player* hero = serverHero();
        if (!heroPlaced() || !hero) return;
        UIWidget* points = gUISystem->findWidget("Stats::Points");
        switch (step) {
            case 0:
                hero->stats().set(CharacterStat::AttributePointsLeft, 7);
                // The command toggles, so it must run once: moving to step 1 in the same frame
                // keeps a second call from closing the menu.
                gCommandSystem->executeLine("toggleMenu Stats", true);
                since = frame;
                step = 1;
                return;
            case 1:
                // The mirror's stats follow a few frames behind the server's.
                if (frame - since < 30 || !shown("Stats")) return;
                shownWithPoints = points && points->isVisible(true);
                hudWithPoints = textOf(gUISystem->findWidget("Hud::AttributePoints"));
                withPoints = textOf(points);
                // Both texts are already copied, since taking the points away changes what the
                // widgets show. The menu stays open, so the next step tests the same widget.
                hero->stats().set(CharacterStat::AttributePointsLeft, 0);
                since = frame;
                step = 2;
                return;
            case 2:
                // The same wait for the mirror: with the points cleared at frame 100, the first
                // look is at frame 130.
                if (frame - since < 30) return;
                // A widget that can't be found leaves this false, so its absence doesn't pass for
                // being hidden.
                hiddenWithout = points && !points->isVisible(true);
                gApp.running = false;
                return;
        }
    };
    const DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(shownWithPoints);
    EXPECT_EQ(withPoints, "Points to spend: 7");
    // The Hud's own line says so too.
    EXPECT_EQ(hudWithPoints, "Points to spend");
    EXPECT_TRUE(hiddenWithout);
}

TEST(GrowthScreensOnContent, FallenHerosButtonsStandClearOfTheLifestonesWarnings) {
    DriverOptions options;
    options.baseFolder = kContent;
    options.script = {"start both 0 0"};
    options.frames = 3000;
    int step = 0, since = 0;
    bool menuShown = false;
    // A widget that isn't found leaves its zeros here, and the comparisons at the end then fail: a
    // top of 0 is not at least 250.
    float resurrectTop = 0.0f, closeTop = 0.0f, backgroundBottom = 0.0f, closeBottom = 0.0f;
    options.afterFrame = [&](int frame) {
        Player* hero = serverHero();
        if (!heroPlaced() || !hero) return;
        switch (step) {
            case 0:
                hero->setHealth(0);
                hero->die(nullptr);
                since = frame;
                step = 1;
                return;
            case 1: {
                if (!shown("PlayerDead")) {
                    // Gives up early if the menu never comes: after a fall at frame 200, the run
                    // ends at frame 801 with menuShown still false.
                    if (frame - since > 600) gApp.running = false;
                    return;
                }
                menuShown = true;
                UIWidget* resurrect = gUISystem->findWidget("PlayerDead::Resurrect");
                UIWidget* close = gUISystem->findWidget("PlayerDead::Close");
                UIWidget* background = gUISystem->findWidget("PlayerDead::Background");
                if (resurrect) resurrectTop = resurrect->getScreenPosition(false).y;
                if (close) {
                    closeTop = close->getScreenPosition(false).y;
                    // Screen y grows downwards, so the bottom edge is the top plus the height: 300
                    // and 30 give 330.
                    closeBottom = closeTop + close->getScreenSize().y;
                }
                if (background)
                    backgroundBottom = background->getScreenPosition(false).y + background->getScreenSize().y;
                gApp.running = false;
                return;
            }
        }
    };
    const DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    ASSERT_TRUE(menuShown);
    // The warnings' line is centred at 240 of the 480-high interface.
    EXPECT_GE(resurrectTop, 250.0f);
    EXPECT_GT(closeTop, resurrectTop);
    // The last button must also end within the menu's background, so moving the buttons down can't
    // push them out of it.
    EXPECT_LE(closeBottom, backgroundBottom);
}
