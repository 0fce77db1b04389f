#pragma once
// What the scripted sessions of the first road share: xdotool steps taken
// one every few frames, clicks on widgets and on entities where the window
// draws them, the server's view of the hero, screenshots through the
// player's key, and steps that each wait for what they need.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/Application.h"
#include "app/SystemTable.h"
#include "app/WindowScript.h"
#include "app/XWindowTools.h"
#include "client/ClientSystem.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "driver/Driver.h"
#include "engine/core/StringUtils.h"
#include "engine/data/Database.h"
#include "engine/data/LocalizationSystem.h"
#include "engine/resources/ResourceSystem.h"
#include "graphics/GraphicsSystem.h"
#include "netplay/ServerHost.h"
#include "server/Player.h"
#include "server/objects/Item.h"
#include "shared/InventoryBase.h"
#include "support/TestSupport.h"
#include "ui/core/UIMenu.h"
#include "ui/core/UISystem.h"
#include "ui/widgets/UIItemSlot.h"
#include "ui/widgets/UIStatValue.h"
#include "ui/widgets/UIWidget.h"
#include "worldgen/Level.h"
#include "worldgen/World.h"

namespace road {
inline const std::string kContent = std::string(THORNVALE_SOURCE_DIR) + "/content";
inline const std::string kFixture = std::string(THORNVALE_SOURCE_DIR) + "/tests/fixtures/e2e";
// The scripted session's base folder: the sample pack copied into a folder
// of the test's own, so that nothing the program does can reach content/,
// with the fixture's files laid over it.
inline bool layFixtureBase(const std::string& into) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::copy(kContent, into, fs::copy_options::recursive, error);
    if (error) return false;
    fs::copy(kFixture + "/Assets", into + "/Assets", fs::copy_options::recursive | fs::copy_options::overwrite_existing,
             error);
    return !error;
}

// A fresh machine's user folder: only the fixture's settings in it.
inline bool layFreshUserFolder(const std::string& dataHome) {
    std::error_code error;
    std::filesystem::create_directories(dataHome + "/Thornvale/User", error);
    if (error) return false;
    return std::filesystem::copy_file(kFixture + "/user.cfg", dataHome + "/Thornvale/User/user.cfg", error);
}

// Any one step that takes longer has failed, once it has also been asked
// kStepCalls times: a step counts its own calls (a click every so many), and
// on a loaded machine those come slowly. A step asked fewer times fails
// after kStepSecondsAtMost.
inline constexpr double kStepSeconds = 120.0;
inline constexpr int kStepCalls = 1000;
inline constexpr double kStepSecondsAtMost = 480.0;

inline unsigned long window() { return gGraphicsSystem ? xWindowOf(gGraphicsSystem->windowHandle()) : 0; }

// A point of the 640 x 480 interface as a point of the window.
inline std::string windowPoint(float x, float y) {
    const float sx = float(gGraphicsSystem->getWindowWidth()) / 640.0f;
    const float sy = float(gGraphicsSystem->getWindowHeight()) / 480.0f;
    return std::to_string(window()) + " " + std::to_string(int(std::lround(x * sx))) + " " +
           std::to_string(int(std::lround(y * sy)));
}

// What the session still has to type or press, one thing every few frames:
// the input reads the pointer once a frame, so a press must come frames
// after the move that aims it.
inline std::deque<std::string> gPending;

inline void clickAt(float x, float y, int button = 1) {
    gPending.push_back("mousemove --window " + windowPoint(x, y));
    gPending.push_back("click " + std::to_string(button));
}

inline bool shown(const char* menu) {
    const UIMenu* m = gUISystem ? gUISystem->findMenu(menu) : nullptr;
    return m && m->isShown();
}

// A click on the middle of a button; false while it is not on the screen.
inline bool clickWidget(const std::string& name, int button = 1) {
    UIWidget* w = gUISystem ? gUISystem->findWidget(name) : nullptr;
    if (!w || !w->isVisible(true)) return false;
    const Vec2 p = w->getScreenPosition(false);
    const Vec2 s = w->getScreenSize();
    clickAt(p.x + s.x / 2.0f, p.y + s.y / 2.0f, button);
    return true;
}

// The middle of an entity as the window draws it, in the interface's
// 640 x 480; false while its mirror is missing or drawn beyond the screen's
// edges, where no pointer reaches.
inline bool entityPoint(int32_t number, float& x, float& y) {
    const EntityClient* mirror = gGameClient ? gGameClient->getEntity(number) : nullptr;
    if (!mirror) return false;
    const ScreenRect r = gClientSystem->getEntityScreenRect(*mirror);
    if (!(r.right > r.left) || !(r.bottom > r.top)) return false;
    x = (r.left + r.right) / 2.0f;
    y = (r.top + r.bottom) / 2.0f;
    return x >= 0.0f && x < 640.0f && y >= 0.0f && y < 480.0f;
}

// The widget a pointer at the point finds (defined below).
inline UIWidget* topWidgetAt(float x, float y);

// A click on the middle of an entity as the window draws it; false while
// its mirror is not on the screen or a widget covers its middle (the click
// would go to the widget).
inline bool clickEntity(int32_t number) {
    float x = 0.0f, y = 0.0f;
    if (!entityPoint(number, x, y) || topWidgetAt(x, y)) return false;
    clickAt(x, y);
    return true;
}

// The hero's health bar stands on the screen, filled from the hero's
// health.
inline bool healthBarShown() {
    auto* bar = dynamic_cast<UIStatBar*>(gUISystem ? gUISystem->findWidget("Hud::HealthBar") : nullptr);
    return bar && bar->isVisible(true) && bar->maxValue() > 0;
}

// A click on a part of an entity that nothing else covers, as a player aims
// past a monster standing in front of it; false while no part shows.
inline bool clickWhereShown(int32_t number) {
    const EntityClient* mirror = gGameClient ? gGameClient->getEntity(number) : nullptr;
    if (!mirror || !gClientSystem->hero) return false;
    const ScreenRect r = gClientSystem->getEntityScreenRect(*mirror);
    for (int32_t i = 0; i < 25; ++i) {
        // From the middle outwards.
        const int32_t k = (i + 12) % 25;
        const float x = r.left + (r.right - r.left) * (0.1f + 0.2f * float(k % 5));
        const float y = r.top + (r.bottom - r.top) * (0.1f + 0.2f * float(k / 5));
        if (x < 0.0f || y < 0.0f || x >= 640.0f || y >= 480.0f) continue;
        // A widget there takes the click: a help topic's button over the
        // entity opens the topic's window, which then covers the panels.
        if (topWidgetAt(x, y)) continue;
        if (gClientSystem->pickEntity(int32_t(x), int32_t(y), gClientSystem->hero.get(), false) == mirror) {
            clickAt(x, y);
            return true;
        }
    }
    return false;
}

// A point of the interface that a shown panel covers: a click there goes to
// the panel, not to the world.
inline bool coveredByPanel(float x, float y) {
    if (!gUISystem) return false;
    for (const char* name : {"Inventory", "bag0", "bag1", "bag2", "bag3", "Stats", "Skills"}) {
        UIMenu* menu = gUISystem->findMenu(name);
        if (!menu || !menu->isShown()) continue;
        for (UIWidget* w : menu->widgets) {
            if (!w || !w->isVisible(true)) continue;
            const Vec2 p = w->getScreenPosition(false), s = w->getScreenSize();
            if (x >= p.x && y >= p.y && x < p.x + s.x && y < p.y + s.y) return true;
        }
    }
    return false;
}

// A point of the interface where the ground shows clear of the Hud's bars
// and buttons: a press there reaches the world.
inline bool onTheGround(float x, float y) { return x >= 40.0f && x <= 600.0f && y >= 50.0f && y <= 370.0f; }

// The share of the way from a point of the screen towards another that
// stays on the ground.
inline float alongTheGround(const Vec2& from, float dx, float dy) {
    float t = 1.0f;
    if (from.x + dx * t < 40.0f) t = (40.0f - from.x) / dx;
    if (from.x + dx * t > 600.0f) t = (600.0f - from.x) / dx;
    if (from.y + dy * t < 50.0f) t = (50.0f - from.y) / dy;
    if (from.y + dy * t > 370.0f) t = (370.0f - from.y) / dy;
    return t;
}

// A click on the ground towards a point of the screen, as far along as the
// ground shows: the point may lie beyond the window.
inline void clickTowards(const Vec2& point) {
    const Vec2 hero = gClientSystem->worldToScreen(gClientSystem->hero->position(), true, false);
    const float dx = point.x - hero.x, dy = point.y - hero.y;
    const float t = alongTheGround(hero, dx, dy);
    clickAt(hero.x + dx * t, hero.y + dy * t);
}

// A walk by clicks on the ground towards a place, as a player walks to
// something beyond the screen's edge: a click where the place shows, or on
// the ground part of the way there; when the hero stops short, a click a
// little to one side or the other.
struct ClickWalk {
    WorldPosition lastSpot;
    int32_t stuck = 0, clicks = 0;
    // Where a held press on a target went down (screen pixels).
    float pressX = -1.0e9f, pressY = -1.0e9f;
};

// True once the client's hero stands within reach of the place; else a
// click now and then.
inline bool walkByClicks(int call, ClickWalk& walk, const WorldPosition& goal, float reach) {
    if (!gClientSystem || !gClientSystem->hero) return false;
    const WorldPosition at = gClientSystem->hero->position();
    if (at.level != goal.level) return false;
    const Vec2 d = at.offsetTo(goal);
    const float gap = std::sqrt(d.x * d.x + d.y * d.y);
    if (gap <= reach) return true;
    if (call % 40 != 0) return false;
    // The hero moved too little since the last click: it is turned aside.
    const Vec2 moved = walk.lastSpot.offsetTo(at);
    if (walk.clicks > 0 && std::sqrt(moved.x * moved.x + moved.y * moved.y) < 8.0f)
        ++walk.stuck;
    else if (walk.stuck > 0)
        --walk.stuck;
    walk.lastSpot = at;
    ++walk.clicks;
    const Vec2 hero = gClientSystem->worldToScreen(at, true, false);
    const Vec2 there = gClientSystem->worldToScreen(goal, true, false);
    float dx = there.x - hero.x, dy = there.y - hero.y;
    if (walk.stuck > 0) {
        const float turn = (walk.stuck % 2 ? 1.0f : -1.0f) * 0.6f * float(std::min(walk.stuck, 4));
        const float c = std::cos(turn), s = std::sin(turn);
        const float rx = dx * c - dy * s, ry = dx * s + dy * c;
        dx = rx;
        dy = ry;
    }
    // As far along the line as the ground shows, clear of the Hud.
    const float t = alongTheGround(hero, dx, dy);
    float x = hero.x + dx * t, y = hero.y + dy * t;
    for (int32_t i = 0; i < 8 && coveredByPanel(x, y); ++i) {
        x = hero.x + (x - hero.x) * 0.7f;
        y = hero.y + (y - hero.y) * 0.7f;
    }
    clickAt(x, y);
    return false;
}

// The widget a pointer at the point finds: the first menu of the input
// order that has one there.
inline UIWidget* topWidgetAt(float x, float y) {
    std::vector<UIMenu*> order;
    gUISystem->buildMenuOrder(true, order);
    for (UIMenu* menu : order)
        if (UIWidget* w = menu->widgetAt(int32_t(x), int32_t(y), false)) return w;
    return nullptr;
}

// A click on a point of the widget that nothing else covers, as a player
// aims; false while no such point shows.
inline bool clickUncovered(const std::string& name, int button = 1) {
    UIWidget* w = gUISystem ? gUISystem->findWidget(name) : nullptr;
    if (!w || !w->isVisible(true)) return false;
    const Vec2 p = w->getScreenPosition(false);
    const Vec2 s = w->getScreenSize();
    for (int32_t i = 0; i < 25; ++i) {
        // From the middle outwards.
        const int32_t k = (i + 12) % 25;
        const float x = p.x + s.x * (0.1f + 0.2f * float(k % 5)), y = p.y + s.y * (0.1f + 0.2f * float(k / 5));
        if (topWidgetAt(x, y) == w) {
            clickAt(x, y, button);
            return true;
        }
    }
    return false;
}

// The middle of a widget as a point of the window; empty while it is not
// on the screen.
inline std::string widgetMiddle(const std::string& name) {
    UIWidget* w = gUISystem ? gUISystem->findWidget(name) : nullptr;
    if (!w || !w->isVisible(true)) return {};
    const Vec2 p = w->getScreenPosition(false), s = w->getScreenSize();
    return windowPoint(p.x + s.x / 2.0f, p.y + s.y / 2.0f);
}

inline bool slotHolds(const std::string& name) {
    auto* slot = dynamic_cast<UIItemSlot*>(gUISystem ? gUISystem->findWidget(name) : nullptr);
    return slot && slot->isVisible(true) && slot->hasItem();
}

inline void typeText(const std::string& text) { gPending.push_back("type --delay 60 '" + text + "'"); }

inline Player* serverHero() {
    NetConnection* connection = gServerHost ? gServerHost->connectionAt(0) : nullptr;
    Player* hero = connection ? connection->hero.get() : nullptr;
    return hero && !hero->awaitingWarpConfirm() ? hero : nullptr;
}

// The server's hero of this program's own player, warped or not.
inline Player* joinedHero() {
    NetConnection* connection = gServerHost ? gServerHost->connectionAt(0) : nullptr;
    return connection ? connection->hero.get() : nullptr;
}

// The server's hero is waiting for the client to confirm a warp.
inline bool warpPending() {
    Player* hero = joinedHero();
    return hero && hero->awaitingWarpConfirm();
}

// The hero stands in the world, its mirror placed by the join's warp.
inline bool heroPlaced() {
    return gClientSystem && gClientSystem->inGame && gClientSystem->hero && gClientSystem->getPlayerEntity() &&
           gClientSystem->hero->position().level >= 0 && serverHero();
}

// The pieces of an entry the hero carries: on the belt, in the hands and
// in the bags, as the server has them.
inline int32_t carried(Player& hero, const DatabaseEntry* entry) {
    int32_t pieces = 0;
    for (int32_t group = InventoryGroupIndex::Main; group <= InventoryGroupIndex::Bag4; ++group) {
        const InventorySlotGroup* g = hero.inventory()->InventoryBase::getGroup(group);
        for (int32_t slot = 0; g && slot < g->slotCount; ++slot)
            if (const ItemBase* item = g->itemAt(slot); item && item->getEntry() == entry)
                pieces += std::max(item->stackCount, 1);
    }
    return pieces;
}

inline int32_t money(Player& hero) { return hero.stats().get(CharacterStat::Money); }
// How a screenshot looks: the spread of its middle's brightness.
struct Picture {
    bool read = false;
    double mean = 0.0, variance = 0.0;
};

inline Picture lookAt(const std::string& path) {
    Picture picture;
    int width = 0;
    std::vector<uint8_t> rgb;
    if (!readPng(path, width, rgb) || width <= 0) return picture;
    const int height = int(rgb.size() / 3 / size_t(width));
    double sum = 0.0, squares = 0.0;
    int count = 0;
    for (int y = height / 4; y < height * 3 / 4; ++y)
        for (int x = width / 4; x < width * 3 / 4; ++x) {
            const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 3;
            const double l = 0.299 * rgb[i] + 0.587 * rgb[i + 1] + 0.114 * rgb[i + 2];
            sum += l;
            squares += l * l;
            ++count;
        }
    picture.read = count > 0;
    if (count > 0) {
        picture.mean = sum / count;
        picture.variance = squares / count - picture.mean * picture.mean;
    }
    return picture;
}

// The steps of one run: each is called once a frame until it says it is
// done; the first call of a step may act, the later ones wait.
struct Step {
    const char* name;
    std::function<bool(int call)> run;
};

// From the main menu's New to a started world by clicks and typing, as a
// new user goes: the user of the name, a female hero with a drawn name in
// the covenant Thorns, the new world's defaults.
inline std::vector<Step> newUserHeroAndWorld(const std::string& user) {
    return {
        {"New: no user yet, so the users", [](int) { return clickWidget("Main::New"); }},
        {"New User", [](int) { return shown("Users") && clickWidget("Users::NewUser"); }},
        {"the user's name",
         [user](int) {
             if (!shown("NewUser") || !clickWidget("NewUser::Name")) return false;
             typeText(user);
             return true;
         }},
        {"the user accepted", [](int) { return clickWidget("NewUser::Accept"); }},
        {"New hero", [](int) { return shown("Characters") && clickWidget("Characters::New"); }},
        {"appearance and name",
         [](int) {
             if (!shown("NewCharacter") || !clickWidget("NewCharacter::Female")) return false;
             clickWidget("NewCharacter::RandomName");
             clickWidget("NewCharacter::Covenant");
             typeText("Thorns");
             return true;
         }},
        {"the hero accepted", [](int) { return clickWidget("NewCharacter::Accept"); }},
        {"the world started", [](int) { return shown("NewWorld") && clickWidget("NewWorld::Start"); }},
    };
}

// Steps added after those already listed.
inline void appendSteps(std::vector<Step>& steps, std::vector<Step> more) {
    for (Step& step : more) steps.push_back(std::move(step));
}

// A click now and then where the widget shows uncovered, until what it
// should bring shows: a toggle is clicked again only while it has not.
inline Step clickUntil(const char* name, std::string widget, std::function<bool()> done, int button = 1) {
    return {name, [widget = std::move(widget), done = std::move(done), button](int call) {
                if (done()) return true;
                if (call % 60 == 0) clickUncovered(widget, button);
                return false;
            }};
}

// Escape now and then until the wanted thing shows.
inline Step escapeUntil(const char* name, std::function<bool()> done) {
    return {name, [done = std::move(done)](int call) {
                if (done()) return true;
                if (call % 40 == 0) gPending.push_back("key Escape");
                return false;
            }};
}

struct Session {
    std::vector<Step> steps;
    size_t at = 0;
    int call = 0;
    std::chrono::steady_clock::time_point since = std::chrono::steady_clock::now();
    std::string failed;
    int quiet = 0;

    void frame() {
        if (at >= steps.size() || !failed.empty()) {
            gApp.running = false;
            return;
        }
        if (++quiet < 4) return;
        if (!gPending.empty()) {
            xdotool(gPending.front());
            gPending.pop_front();
            quiet = 0;
            return;
        }
        // A step's first call may act on the hero, which the server keeps
        // from the session while a warp waits for its confirmation.
        if (call == 0 && warpPending()) return;
        if (steps[at].run(call++)) {
            ++at;
            call = 0;
            since = std::chrono::steady_clock::now();
        } else if (const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
                   took > kStepSeconds && (call >= kStepCalls || took > kStepSecondsAtMost)) {
            failed = steps[at].name;
            gApp.running = false;
        }
    }
};

// A screenshot through the player's key: done once its file reads whole.
struct Shot {
    std::string userFolder;
    int taken = 0;
    std::string path() const { return userFolder + formatString("/Screenshots/ss%04d.png", taken - 1); }
    bool take(int call) {
        if (call == 0) {
            xdotool("key Print");
            ++taken;
        }
        int width = 0;
        std::vector<uint8_t> rgb;
        return readPng(path(), width, rgb);
    }
};

// A screenshot step: done once the picture reads back, kept in into.
inline Step shotStep(const char* name, Shot& shot, Picture& into) {
    return {name, [&shot, &into](int call) {
                if (!shot.take(call)) return false;
                into = lookAt(shot.path());
                return true;
            }};
}

// A crude sword in the hero's main hand, in place of whatever it held.
inline void armWithSword(Player& hero) {
    auto* sword = new Item();
    sword->setEntry(gDatabase->findEntry("Sword1-Crude"));
    sword->finishSetup();
    ItemBase* held = hero.inventory()->getItem(InventoryGroupIndex::Equipment, EquipedLocation::HandPrimary);
    hero.inventory()->clearSlot(EquipedLocation::HandPrimary, InventoryGroupIndex::Equipment);
    delete held;
    hero.inventory()->putItem(InventoryGroupIndex::Equipment, EquipedLocation::HandPrimary, sword);
    hero.refreshAfterEquipmentChange();
}

// A step that arms the hero and puts it on the heath, where the monsters
// are (the town holds none); done once it stands off the town's level.
inline Step toTheHeathArmed(const char* name, const WorldPosition& townStart) {
    return {name, [&townStart](int call) {
                Player* hero = serverHero();
                if (!hero) return false;
                if (call == 0) {
                    armWithSword(*hero);
                    const Level* heath = gWorld->findLevelOfArea(gDatabase->findEntry("AreaBrackenreach"));
                    if (!heath) return false;
                    hero->warpTo(WorldPosition{heath->index, 1536.0f, 1536.0f, true});
                    return false;
                }
                return heroPlaced() && hero->position().level != townStart.level;
            }};
}

// A press on a target that moves: let go on one call, pressed again at its
// point now on the next.
inline void pressAgainAt(float x, float y, bool& pressing) {
    if (pressing) {
        gPending.push_back("mouseup 1");
        pressing = false;
    } else {
        gPending.push_back("mousemove --window " + windowPoint(x, y));
        gPending.push_back("mousedown 1");
        pressing = true;
    }
}

// What a widget shows: a text box its wrapped lines, a plain widget its
// translated text.
inline std::string shownText(const UIWidget* w) {
    if (!w) return "<none>";
    if (w->wideText.empty()) return translateMessage(w->text);
    std::string text;
    wideToNarrow(w->wideText, text);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// Frames for the loader to bring in what the new picture asks for.
inline Step loaderSettles(int frames = 30) {
    return {"the loader settles", [frames](int call) {
                if (gResourceSystem) gResourceSystem->waitUntilLoaded();
                return call >= frames;
            }};
}

// A session from the driver's quick start ("start both 0 0") in the real
// window on a base folder, past the intro, with the same world and the same
// draws on every run; answers the run and the program's log.
struct SessionRun {
    DriverResult result;
    std::string log;
};
inline SessionRun runQuickStartSession(const std::string& base, const std::string& dataHome, Shot& shot,
                                       Session& session, bool& pressing) {
    DriverOptions options;
    options.baseFolder = base;
    options.dataHome = dataHome;
    options.window = true;
    options.skipIntro = true;
    options.script = {"start both 0 0"};
    options.frames = 100000000;
    options.afterFrame = [&](int) {
        if (shot.userFolder.empty()) shot.userFolder = dataHome + "/Thornvale/User";
        session.frame();
    };
    gSystems.options.randomSeed = 3;
    SessionRun run;
    run.result = runDriver(options);
    gSystems.options.randomSeed = 0;
    if (pressing) xdotool("mouseup 1");
    pressing = false;
    gPending.clear();
    run.log = readWholeFile(dataHome + "/Thornvale/User/log.txt");
    return run;
}

}  // namespace road
