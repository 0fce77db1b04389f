// The menu key and the game's menu in the real window, on an X server of the
// test's own, through xdotool alone: a new user, hero and world from the
// main menu; in town Stats, Skills, the Pack and its first bag (a right
// click on its place opens and closes it) opened by their buttons and closed
// one at a time by Escape, the top one first; M
// opens and closes the world map, Escape closes it too; with nothing left
// open Escape brings up the game's menu, which pauses the game: Resume and
// Escape leave it, Options and Back return to it, Save and exit leads to the
// main menu with Continue offered, Continue brings the hero back, and Quit
// ends the program. Each step waits for what it needs, never for a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Application.h"
#include "app/RoadSession.h"
#include "app/SystemTable.h"
#include "app/WindowScript.h"
#include "app/XWindowTools.h"
#include "client/ClientSystem.h"
#include "client/PlayerClient.h"
#include "driver/Driver.h"
#include "graphics/movie/MoviePlayer.h"
#include "ui/core/UIMenu.h"
#include "ui/core/UISystem.h"
#include "ui/widgets/UIWidget.h"

namespace {
using namespace road;

// A step that acts once (again on each call until the act could be done),
// then waits until the program shows what the act should bring.
Step actThen(const char* name, std::function<bool()> act, std::function<bool()> until) {
    return {name, [act, until, acted = false](int) mutable {
                if (!acted) {
                    acted = act();
                    return false;
                }
                return until();
            }};
}

Step keyThen(const char* name, const char* key, std::function<bool()> until) {
    return actThen(
        name,
        [key] {
            gPending.push_back(std::string("key ") + key);
            return true;
        },
        until);
}

bool widgetShown(const char* name) {
    UIWidget* w = gUISystem ? gUISystem->findWidget(name) : nullptr;
    return w && w->isVisible(true);
}

bool paused() { return gClientSystem && gClientSystem->isPaused(); }

// The panels the test opens, as the menu key should close them: the pushed
// bag window first, then the others in the interface's input order.
const std::vector<std::string> kPanels = {"bag0", "SkillTree", "Stats", "Inventory"};

std::vector<std::string> openPanels() {
    std::vector<std::string> open;
    for (const std::string& panel : kPanels)
        if (shown(panel.c_str())) open.push_back(panel);
    return open;
}

struct Seen {
    std::string heroName, heroBack;
    bool continueAtStart = true, continueAfterExit = false;
    bool pausedInTown = true, pausedByMenu = false, pausedAfterResume = true, pausedAfterContinue = true;
    bool mapClosedByM = false, mapClosedByEscape = false;
    bool menuOnPanelEscape = false;
    std::vector<std::string> closedInOrder;
    bool inGameAfterExit = true, characterSaved = false;
};

}  // namespace

TEST(GameMenuWindow, EscapeClosesPanelsThenTheMenuResumesSavesContinuesAndQuits) {
    if (!programOnPath("Xvfb") || !programOnPath("xdotool")) GTEST_SKIP() << "needs Xvfb and xdotool";
    PrivateDisplay display;
    ASSERT_TRUE(display.ok());
    TempFolder home("thornvale-gamemenu-");
    const std::string base = home.path + "/base";
    ASSERT_TRUE(layFixtureBase(base));
    ASSERT_TRUE(layFreshUserFolder(home.path));
    const std::string userFolder = home.path + "/Thornvale/User";
    Seen seen;

    // One Escape: exactly the panel on top closes, and no menu opens.
    auto escapeClosesOne = [&](const char* name) {
        auto before = std::make_shared<std::vector<std::string>>();
        return actThen(
            name,
            [before] {
                *before = openPanels();
                gPending.push_back("key Escape");
                return true;
            },
            [&seen, before] {
                const std::vector<std::string> now = openPanels();
                if (now.size() >= before->size()) return false;
                for (const std::string& panel : *before)
                    if (std::find(now.begin(), now.end(), panel) == now.end()) seen.closedInOrder.push_back(panel);
                if (shown("GameMenu")) seen.menuOnPanelEscape = true;
                return true;
            });
    };

    Session session;
    session.steps = {
        {"the splashes give way to the main menu",
         [&](int call) {
             if (gMoviePlayer && gMoviePlayer->idle() && shown("Main")) {
                 seen.continueAtStart = widgetShown("Main::Continue");
                 return true;
             }
             if (call % 10 == 0) xdotool("key shift");
             return false;
         }},
    };
    appendSteps(session.steps, newUserHeroAndWorld("Tester"));
    appendSteps(
        session.steps,
        {
            {"the hero in town",
             [&](int) {
                 if (!heroPlaced() || !shown("Hud")) return false;
                 seen.heroName = gClientSystem->hero->name();
                 return true;
             }},
            loaderSettles(),
            {"the game runs",
             [&](int) {
                 seen.pausedInTown = paused();
                 return true;
             }},

            // ---- Panels: opened by their buttons, closed by Escape ----
            actThen(
                "the Stats", [] { return clickUncovered("Hud::StatsButton"); }, [] { return shown("Stats"); }),
            actThen(
                "the Skills", [] { return clickUncovered("Hud::SkillTreeButton"); }, [] { return shown("SkillTree"); }),
            actThen(
                "the Pack", [] { return clickUncovered("Hud::InventoryButton"); }, [] { return shown("Inventory"); }),
            actThen(
                "its first bag", [] { return clickUncovered("Inventory::Bag0", 3); }, [] { return shown("bag0"); }),
            actThen(
                "a second right click closes it", [] { return clickUncovered("Inventory::Bag0", 3); },
                [] { return !shown("bag0"); }),
            actThen(
                "a third opens it again", [] { return clickUncovered("Inventory::Bag0", 3); },
                [] { return shown("bag0"); }),
            escapeClosesOne("Escape closes the top panel"),
            escapeClosesOne("Escape closes the next"),
            escapeClosesOne("Escape closes the third"),
            escapeClosesOne("Escape closes the last"),

            // ---- The world map on M and on Escape ----
            keyThen("M opens the map", "m", [] { return shown("WorldMap"); }),
            keyThen("M closes the map", "m",
                    [&] {
                        if (shown("WorldMap")) return false;
                        seen.mapClosedByM = true;
                        return true;
                    }),
            keyThen("M opens the map again", "m", [] { return shown("WorldMap"); }),
            keyThen("Escape closes the map", "Escape",
                    [&] {
                        if (shown("WorldMap")) return false;
                        seen.mapClosedByEscape = !shown("GameMenu");
                        return true;
                    }),

            // ---- The game's menu ----
            keyThen("Escape with nothing open brings the menu", "Escape",
                    [&] {
                        if (!shown("GameMenu")) return false;
                        seen.pausedByMenu = paused();
                        return true;
                    }),
            actThen(
                "Resume", [] { return clickWidget("GameMenu::Resume"); },
                [&] {
                    if (shown("GameMenu")) return false;
                    seen.pausedAfterResume = paused();
                    return true;
                }),
            keyThen("Escape brings it again", "Escape", [] { return shown("GameMenu"); }),
            keyThen("Escape leaves it", "Escape", [] { return !shown("GameMenu") && !paused(); }),
            keyThen("and brings it once more", "Escape", [] { return shown("GameMenu"); }),
            actThen(
                "Options", [] { return clickWidget("GameMenu::Options"); }, [] { return shown("Options"); }),
            actThen(
                "Back to the menu", [] { return clickWidget("Options::Back"); },
                [] { return !shown("Options") && shown("GameMenu"); }),
            actThen(
                "Save and exit", [] { return clickWidget("GameMenu::SaveAndExit"); },
                [&] {
                    if (!shown("Main")) return false;
                    seen.inGameAfterExit = gClientSystem->inGame || shown("Hud") || shown("GameMenu");
                    seen.continueAfterExit = widgetShown("Main::Continue");
                    seen.characterSaved = std::filesystem::exists(userFolder + "/chars/" + seen.heroName + ".chr");
                    return true;
                }),
            actThen(
                "Continue", [] { return clickWidget("Main::Continue"); },
                [&] {
                    if (!heroPlaced() || !shown("Hud")) return false;
                    seen.heroBack = gClientSystem->hero->name();
                    return true;
                }),
            loaderSettles(),
            {"the game runs again",
             [&](int) {
                 seen.pausedAfterContinue = paused();
                 return true;
             }},
            keyThen("Escape brings the menu", "Escape", [] { return shown("GameMenu"); }),
            actThen(
                "Quit", [] { return clickWidget("GameMenu::Quit"); }, [] { return false; }),
        });
    DriverOptions options;
    options.baseFolder = base;
    options.dataHome = home.path;
    options.window = true;
    options.skipIntro = false;
    options.frames = 100000000;
    // Every step but the last ends by itself: only Quit stops the frames
    // while the session still waits.
    options.afterFrame = [&](int) { session.frame(); };
    gSystems.options.randomSeed = 3;
    const DriverResult run = runDriver(options);
    gSystems.options.randomSeed = 0;
    gPending.clear();
    const std::string log = readWholeFile(userFolder + "/log.txt");
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_TRUE(session.failed.empty()) << "stuck at: " << session.failed << "\n" << log;
    EXPECT_EQ(session.at, session.steps.size() - 1) << "Quit ended the program";
    EXPECT_EQ(log.find("^c001"), std::string::npos) << "no error\n" << log;

    EXPECT_FALSE(seen.continueAtStart) << "a fresh user has nothing to continue";
    EXPECT_FALSE(seen.pausedInTown);
    EXPECT_EQ(seen.closedInOrder, kPanels);
    EXPECT_FALSE(seen.menuOnPanelEscape);
    EXPECT_TRUE(seen.mapClosedByM);
    EXPECT_TRUE(seen.mapClosedByEscape);
    EXPECT_TRUE(seen.pausedByMenu);
    EXPECT_FALSE(seen.pausedAfterResume);
    EXPECT_FALSE(seen.inGameAfterExit);
    EXPECT_TRUE(seen.continueAfterExit);
    EXPECT_TRUE(seen.characterSaved) << seen.heroName << ".chr";
    EXPECT_FALSE(seen.heroName.empty());
    EXPECT_EQ(seen.heroBack, seen.heroName);
    EXPECT_FALSE(seen.pausedAfterContinue);
}
