// The client host's input side: what the pause depends on, where the wheel
// and the clicks go, the key filters, the web opener's refusals, which
// entity a screen point picks and over what rectangle, and the overlays.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "client/ClientSystem.h"
#include "client/EntityClient.h"
#include "client/GameClient.h"
#include "client/InputRouting.h"
#include "client/PlayerClient.h"
#include "driver/HeadlessSystems.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/SystemInfo.h"
#include "engine/data/Database.h"
#include "engine/resources/AnimationResource.h"
#include "engine/resources/ModelResource.h"
#include "engine/resources/ResourceSystem.h"
#include "gamedata/GameData.h"
#include "graphics/GraphicsSystem.h"
#include "shared/EntityAnimation.h"
#include "support/TestSupport.h"

namespace {
// A machine's report that never gathers: only its window flags count here.
class StillSystemInfo : public SystemInfo {
public:
    // Leaving this empty means nothing overwrites windowActive, so the value a test puts there
    // holds until the test changes it.
    void gatherReport() override {}
};

// place() measures its offsets from this point, and the overlay test expects its numbers as text:
// level 1 at 1000, 1000 reads "1 1000.0 1000.0".
const WorldPosition kHeroAt{1, 1000.0f, 1000.0f, true};

// Every test gets a fresh instance: the environment comes up first, then a hero is placed and the
// host is told it is in a game. Hooks and globals outlive a test, so the destructor puts them
// back.
class ClientInput : public ::testing::Test {
protected:
    // Neither a graphics nor an input system is listed here. The wheel and overlay tests assert
    // that those globals are null, so adding one changes what they check.
    static SystemsSetup setup() {
        SystemsSetup s = databaseSetup(fixturePath("client"), {"resources", "gameData", "clientHost", "gameClient"});
        s.prefix = "thornvale-clientinput-";
        s.steps = {"resources", "clientHost.register"};
        return s;
    }
    // The hero takes the last entity number, far above the slots 2 to 20 in which the tests place
    // their mirrors, so that none of those is mistaken for it.
    ClientInput() : env_(setup()) {
        gClientSystem->hero = std::make_unique<PlayerClient>();
        gClientSystem->hero->setEntityNumber(GameClient::kEntitySlots - 1);
        gClientSystem->hero->teleportTo(kHeroAt);
        gClientSystem->inGame = true;
        // Picking tests change this setting in the shared game data, so the loaded value is kept
        // for the destructor.
        minSelection_ = gGameData->minSelectionSize;
        // The global points into the fixture itself and must be cleared before info_ is gone.
        gSystemInfo = &info_;
    }
    // The body runs before the members are destroyed, so env_ still holds the client host and the
    // game data touched here. It also runs when an ASSERT ends a test early, which is why the
    // hooks are cleared here and not only in the tests. The hero's button taker goes back to its
    // saved value, the other hooks to null.
    ~ClientInput() override {
        ClientSystem::textEventPoster = nullptr;
        worldMapButtonTaker = nullptr;
        editorButtonTaker = nullptr;
        editorKeyTaker = nullptr;
        heroButtonTaker = heroTaker_;
        gGameData->minSelectionSize = minSelection_;
        gSystemInfo = nullptr;
        gClientSystem->hero.reset();
    }
    // The result of getVar is used without a check, so the name must be one it finds.
    static void setVar(const char* name, const char* value) { gUserVarSystem->getVar(name)->setText(value); }

    // A mirror of the entry standing at an offset from the hero.
    static EntityClient* place(int32_t slot, const char* entry, float dx, float dy) {
        // The mirror is filled by hand instead of from a network record: definition first, then
        // what the database gives for it, then the state that picking looks at.
        EntityClient* e = gGameClient->makeEntity(slot);
        // The entry must exist in the fixture database, since the result of findEntry is not
        // checked.
        e->definition = int32_t(gDatabase->findEntry(entry)->index);
        e->definitionEntry = gDatabase->getEntry(e->definition);
        e->loadFromDatabase(e->definitionEntry);
        // Health has to be above 0, because picking passes over the dead unless told otherwise.
        e->setMaxHealth(10);
        e->setHealth(10);
        // A mirror whose fadeIn is 0 cannot be picked, as the end of the picking test shows.
        e->fadeIn = 1.0f;
        e->storePosition(WorldPosition{kHeroAt.level, kHeroAt.x + dx, kHeroAt.y + dy, true});
        // Every one shows the knight's body.
        if (!e->model().isSet()) e->model() = bodySource()->model();
        return e;
    }
    // This and place() call each other. An entry without a model asks here, and the first request
    // places a knight in slot 1400, whose own model ends the recursion; later requests find that
    // knight. It stands 5000 units off on both axes, clear of the points the tests pick at.
    static EntityClient* bodySource() {
        EntityClient* knight = gGameClient->getEntity(1400);
        return knight ? knight : place(1400, "TestKnight", 5000.0f, 5000.0f);
    }
    // The centre is only meaningful for a mirror that has a rectangle. Callers cut it to whole
    // pixels, which moves the point by less than one.
    static Vec2 screenOf(const EntityClient& e) {
        const ScreenRect r = gClientSystem->getEntityScreenRect(e);
        return {(r.left + r.right) / 2.0f, (r.top + r.bottom) / 2.0f};
    }

    // Declared first, so it is built before the other members and destroyed after them.
    SystemsEnvironment env_;
    StillSystemInfo info_;
    float minSelection_ = 0.0f;
    // Initializers run in the order of declaration, so this reads the hook after env_ has set up
    // the systems and keeps whatever taker they left.
    InputButtonHook heroTaker_ = heroButtonTaker;
};
}  // namespace

// Each row sets every input the pause depends on, so no row leans on the one before it. An
// inactive window pauses only together with pauseWhenInactive: the same window gives true with the
// variable at 1 and false with it at 0.
TEST_F(ClientInput, PauseTable) {
    struct Case {
        const char* what;
        bool inGame, twoNetworkPlayers, paused, pausedAuto, whenInactive, windowActive;
        bool expected;
    };
    const Case cases[] = {
        {"outside a game", false, false, true, false, true, true, false},
        {"paused by hand", true, false, true, false, false, true, true},
        {"paused automatically", true, false, false, true, false, true, true},
        {"two network players ignore paused", true, true, true, true, false, true, false},
        {"inactive window", true, false, false, false, true, false, true},
        {"inactive window, not wanted", true, false, false, false, false, false, false},
        {"nothing", true, false, false, false, true, true, false},
    };
    for (const Case& c : cases) {
        gClientSystem->inGame = c.inGame;
        gClientSystem->multiplayer = c.twoNetworkPlayers;
        // The row for two network players needs all three together: the multiplayer flag, the
        // InGame state and two entries in the player list.
        gClientSystem->state = c.twoNetworkPlayers ? ClientState::InGame : ClientState::Idle;
        // Without this the two entries of an earlier row would still count in the rows after it.
        gClientSystem->playerList.slots.clear();
        if (c.twoNetworkPlayers)
            for (int32_t entity : {3, 9}) {
                PlayerListEntry entry;
                entry.entity = entity;
                gClientSystem->playerList.slots.push_back(entry);
            }
        setVar("paused", c.paused ? "1" : "0");
        setVar("pausedAuto", c.pausedAuto ? "1" : "0");
        setVar("pauseWhenInactive", c.whenInactive ? "1" : "0");
        // The next line writes through this pointer, so a null stops the test here instead of
        // crashing it.
        ASSERT_NE(gSystemInfo, nullptr);
        gSystemInfo->windowActive = c.windowActive;
        EXPECT_EQ(gClientSystem->isPaused(), c.expected) << c.what;
    }
    // The destructor does not touch these three, so the test puts them back itself.
    gClientSystem->multiplayer = false;
    gClientSystem->state = ClientState::Idle;
    gClientSystem->playerList.slots.clear();
}

TEST_F(ClientInput, WheelModes) {
    setVar("zoom", "1.0");
    setVar("ui_mouseWheelAction", "0");
    // Zoom without a graphics system: nothing takes it.
    ASSERT_EQ(gGraphicsSystem, nullptr);
    // False tells the caller that the wheel step was not used.
    EXPECT_FALSE(routeWheel(true));
    // Mode 2 rotates the use slots 20 to 22.
    auto& slots = gClientSystem->hero->useSlots;
    // There have to be at least 23 slots for index 22 to exist.
    slots.assign(24, PlayerClient::UseSlot{});
    slots[20].kind = 0;
    slots[22].kind = 1;
    setVar("ui_mouseWheelAction", "2");
    // One step up moves 20 to 21, 21 to 22 and 22 round to 20. The kinds 0, unset, 1 become 1, 0,
    // unset.
    EXPECT_TRUE(routeWheel(true));
    EXPECT_EQ(slots[20].kind, 1);
    EXPECT_EQ(slots[21].kind, 0);
    // One step down is the exact inverse, so slots 20 and 22 hold 0 and 1 again.
    EXPECT_TRUE(routeWheel(false));
    EXPECT_EQ(slots[20].kind, 0);
    EXPECT_EQ(slots[22].kind, 1);
    setVar("ui_mouseWheelAction", "0");
}

TEST_F(ClientInput, WebOpenerTakesOnlyWebAddresses) {
    // The last two start with a web scheme and are still refused, so looking at the scheme alone
    // is not enough. The blanks and the quote in them have to count too.
    const char* refused[] = {"file:///etc/passwd", "javascript:alert(1)",  "ftp://example.org", "--help",
                             "http://a b",         "https://x\"; rm -rf ~"};
    for (const char* address : refused) EXPECT_FALSE(ClientSystem::openWebAddress(address)) << address;
}

TEST_F(ClientInput, PickingTable) {
    // The beasts have no size of their own: each is a 20-unit square.
    gGameData->minSelectionSize = 20.0f;
    // Two knights whose rectangles overlap: the nearer centre wins.
    EntityClient* a = place(10, "TestBeast", 200.0f, 200.0f);
    // Twelve units more on both axes change x + y by 24 and leave y - x alone. In the flat view at
    // zoom 1 that is 24 / root 2, about 17 pixels to the right and none up or down.
    EntityClient* b = place(11, "TestBeast", 212.0f, 212.0f);
    const Vec2 pa = screenOf(*a), pb = screenOf(*b);
    ASSERT_GT(pb.x - pa.x, 10.0f);
    ASSERT_NE(gClientSystem->pickEntity(int32_t(pa.x), int32_t(pa.y), nullptr, false), nullptr);
    EXPECT_EQ(gClientSystem->pickEntity(int32_t(pa.x), int32_t(pa.y), nullptr, false), a);
    EXPECT_EQ(gClientSystem->pickEntity(int32_t(pb.x), int32_t(pb.y), nullptr, false), b);
    // Equal centres and weights: the earlier slot.
    EntityClient* twin = place(5, "TestBeast", 200.0f, 200.0f);
    // Slot 5 comes before slot 10, although the twin was made later.
    EXPECT_EQ(gClientSystem->pickEntity(int32_t(pa.x), int32_t(pa.y), nullptr, false), twin);
    // Excluded, it is not picked.
    EXPECT_EQ(gClientSystem->pickEntity(int32_t(pa.x), int32_t(pa.y), twin, false), a);
    // An item (0.75) under the point loses to a creature (1.0) even when the
    // creature's centre lies farther off and its slot comes later.
    EntityClient* blade = place(2, "TestBlade", 200.0f, 200.0f);
    // With the same model at the same place the blade's rectangle matches the twin's, so size
    // cannot decide between them.
    blade->model() = a->model();
    EXPECT_EQ(gClientSystem->pickEntity(int32_t(pb.x), int32_t(pb.y), nullptr, false), b);
    // The blade in slot 2 shares this centre and comes before the twin in slot 5. Only the weight,
    // 1.0 against 0.75, can decide for the twin.
    EXPECT_EQ(gClientSystem->pickEntity(int32_t(pa.x), int32_t(pa.y), nullptr, false), twin);
    // With the three beasts dead, the blade is the one living mirror left under the point.
    twin->setHealth(0);
    a->setHealth(0);
    b->setHealth(0);
    EXPECT_EQ(gClientSystem->pickEntity(int32_t(pa.x), int32_t(pa.y), nullptr, false), blade);
    // The dead are not picked without corpses allowed.
    blade->fadeIn = 0.0f;
    // Once the blade's fadeIn is 0 nothing answers at this point, even with the last argument
    // true.
    EXPECT_EQ(gClientSystem->pickEntity(int32_t(pa.x), int32_t(pa.y), nullptr, true), nullptr);
    // Outside every rectangle: none; outside a game: none.
    EXPECT_EQ(gClientSystem->pickEntity(0, 0, nullptr, false), nullptr);
    gClientSystem->inGame = false;
    EXPECT_EQ(gClientSystem->pickEntity(int32_t(pb.x), int32_t(pb.y), nullptr, false), nullptr);
    gClientSystem->inGame = true;

    // MinSelectionSize widens a small rectangle on each side.
    gGameData->minSelectionSize = 300.0f;
    // The rectangle does not depend on health: b is dead by now and still measures 300 by 300.
    const ScreenRect wide = gClientSystem->getEntityScreenRect(*b);
    EXPECT_NEAR(wide.right - wide.left, 300.0f, 0.01f);
    EXPECT_NEAR(wide.bottom - wide.top, 300.0f, 0.01f);
    // A mirror without a model has no rectangle at all.
    EntityClient bare;
    const ScreenRect none = gClientSystem->getEntityScreenRect(bare);
    // A left edge beyond the right one is how a missing rectangle is told. Callers have to test
    // for it before they use a width or a centre.
    EXPECT_GT(none.left, none.right);
}

TEST_F(ClientInput, RectangleSpansTheAnimationBoundsAtItsFrame) {
    // One pixel is too small to widen any rectangle below, so the sizes measured come from the
    // body alone.
    gGameData->minSelectionSize = 1.0f;
    EntityClient* e = place(20, "TestKnight", 100.0f, -50.0f);
    // The body's animations and their frame boxes can be read only once the model has loaded.
    gResourceSystem->waitUntilLoaded();
    ASSERT_NE(e->bodyModel(), nullptr);
    // Radius and height make the box for an animation whose file has no bounds: 12 to each side
    // and flat, the same numbers that lo and hi start with below.
    e->setRadius(12.0f);
    e->setHeight(0.0f);
    // Facing +x, a quarter turn from the default: the body's axes lie along
    // the world's, and the flat view's extents do not depend on which way y
    // runs.
    e->orientation = 90.0f;
    struct Case {
        const char* animation;
        int32_t frame;
        float scale;
        // True where the animation's file is of version 2 or later and so carries a box for each
        // frame.
        bool bounds;
    };
    const Case cases[] = {
        {"idle", 0, 1.0f, true},   {"walk", 2, 1.0f, true},  {"walk", 2, 2.0f, true},
        {"attack", 2, 1.5f, true}, {"dead", 0, 1.0f, false}, {"dead", 0, 2.0f, false},
    };
    const float root2 = std::sqrt(2.0f);
    float idleWidth = 0.0f, walkWidth = 0.0f;
    for (const Case& c : cases) {
        ASSERT_TRUE(e->playAnimation(c.animation, 14, AnimationLoopMode::Loop, true)) << c.animation;
        // Steps of 5 ms until the wanted whole frame is reached. The cap of 400 steps, two
        // seconds, turns an animation that never gets there into a failed assertion instead of an
        // endless loop.
        for (int32_t step = 0; step < 400 && int32_t(e->animationTime()) < c.frame; ++step) e->advanceAnimation(0.005f);
        ASSERT_EQ(int32_t(e->animationTime()), c.frame) << c.animation;
        e->setScale(c.scale);
        float lo[3] = {-12.0f, -12.0f, 0.0f}, hi[3] = {12.0f, 12.0f, 0.0f};
        const AnimationResource* file = e->bodyModel()->animation(e->animation())->resource();
        ASSERT_NE(file, nullptr);
        // This checks the fixture's data, not the client: a file of the other kind would make the
        // row test the wrong branch.
        ASSERT_EQ(file->version() >= 2, c.bounds) << c.animation;
        if (c.bounds) {
            // The file's box for this frame replaces the one made from radius and height.
            file->frameLow(c.frame, lo);
            file->frameHigh(c.frame, hi);
        }
        // The flat view at zoom 1 puts x + y across the screen and y - x
        // and the height up it, each squashed by root 2.
        const float width = ((hi[0] + hi[1]) - (lo[0] + lo[1])) / root2 * c.scale;
        const float height = (((hi[1] - lo[1]) + (hi[0] - lo[0])) / root2 + (hi[2] - lo[2])) / root2 * c.scale;
        const ScreenRect r = gClientSystem->getEntityScreenRect(*e);
        EXPECT_NEAR(r.right - r.left, width, 0.02f) << c.animation << " x" << c.scale;
        EXPECT_NEAR(r.bottom - r.top, height, 0.02f) << c.animation << " x" << c.scale;
        // Only widths at scale 1 are kept, so the comparison after the loop sees the animation and
        // not the scale.
        if (c.scale == 1.0f && std::string(c.animation) == "idle") idleWidth = width;
        if (c.scale == 1.0f && std::string(c.animation) == "walk") walkWidth = width;
    }
    // The two animations' boxes differ: the rectangle follows the one shown.
    EXPECT_GT(walkWidth - idleWidth, 5.0f);

    // Through the perspective camera too; a body behind the eye has none.
    setVar("r_perspectiveView", "1");
    e->setScale(1.0f);
    // The perspective width has no short formula to compare with, so this returns the measured
    // width and the checks only compare one animation with another.
    auto widthShowing = [e](const char* animation, int32_t frame) {
        e->playAnimation(animation, 14, AnimationLoopMode::Loop, true);
        for (int32_t step = 0; step < 400 && int32_t(e->animationTime()) < frame; ++step) e->advanceAnimation(0.005f);
        const ScreenRect r = gClientSystem->getEntityScreenRect(*e);
        return r.right - r.left;
    };
    const float idle = widthShowing("idle", 0);
    EXPECT_GT(idle, 1.0f);
    EXPECT_GT(widthShowing("walk", 2) - idle, 2.0f);
    // Adding 2000 to x and taking 2000 from y leaves x + y as it was and lowers y - x by 4000. The
    // body moves straight down the view until it is behind the eye.
    e->storePosition(WorldPosition{kHeroAt.level, kHeroAt.x + 2000.0f, kHeroAt.y - 2000.0f, true});
    const ScreenRect behind = gClientSystem->getEntityScreenRect(*e);
    EXPECT_GT(behind.left, behind.right);
    setVar("r_perspectiveView", "0");
}

TEST_F(ClientInput, DebugOverlaysFollowTheirVariables) {
    std::vector<ClientSystem::OverlayText> posted;
    // The poster is a lambda without captures, so it reaches the local vector through this static
    // pointer.
    static std::vector<ClientSystem::OverlayText>* sink = nullptr;
    sink = &posted;
    ClientSystem::textEventPoster = [](const ClientSystem::OverlayText& text) { sink->push_back(text); };
    // An active window and the two variables at 0 leave "paused" as the one thing that can bring
    // up the pause text.
    gSystemInfo->windowActive = true;
    setVar("pauseWhenInactive", "0");
    setVar("pausedAuto", "0");
    struct Case {
        const char* what;
        bool position, paused, mouse;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"nothing asked", false, false, false, {}},
        {"the hero's place", true, false, false, {"1 1000.0 1000.0"}},
        {"paused", false, true, false, {"^f005$$Paused$$"}},
        {"all three in order", true, true, true, {"1 1000.0 1000.0", "^f005$$Paused$$", "37 412"}},
    };
    // The mouse overlay needs an input system, and the rows that ask for it supply their own.
    ASSERT_EQ(gInputSystem, nullptr);
    for (const Case& c : cases) {
        setVar("showPlayerPosition", c.position ? "1" : "0");
        setVar("paused", c.paused ? "1" : "0");
        setVar("showMousePosition", c.mouse ? "1" : "0");
        posted.clear();
        if (c.mouse) {
            // This lives on the stack, so the global must be null again before the block ends.
            HeadlessInputSystem input;
            input.cursorX = 37;
            input.cursorY = 412;
            gInputSystem = &input;
            gClientSystem->postDebugOverlays();
            gInputSystem = nullptr;
        } else {
            gClientSystem->postDebugOverlays();
        }
        // Whole lists are compared, so the order of posting counts as well as the texts.
        std::vector<std::string> texts;
        for (const auto& text : posted) texts.push_back(text.text);
        EXPECT_EQ(texts, c.expected) << c.what;
    }
    // Where and how long each shows.
    ASSERT_EQ(posted.size(), 3u);
    // The list is emptied only at the start of a row, so it still holds the three texts of the
    // last one, in the order place, pause, mouse.
    const ClientSystem::OverlayText& place = posted[0];
    EXPECT_EQ(std::make_tuple(place.x, place.y, place.seconds, place.kind, place.centred),
              std::make_tuple(10.0f, 30.0f, 1.5f, 3, false));
    const ClientSystem::OverlayText& pause = posted[1];
    EXPECT_EQ(std::make_tuple(pause.x, pause.y, pause.seconds, pause.kind, pause.centred),
              std::make_tuple(320.0f, 50.0f, 0.0f, 6, true));
    const ClientSystem::OverlayText& mouse = posted[2];
    EXPECT_EQ(std::make_tuple(mouse.x, mouse.y, mouse.seconds, mouse.kind, mouse.centred),
              std::make_tuple(10.0f, 30.0f, 1.5f, 3, false));
    // The vector is about to go out of scope, so the static pointer must not keep its address.
    sink = nullptr;
    for (const char* var : {"showPlayerPosition", "paused", "showMousePosition"}) setVar(var, "0");
}

TEST_F(ClientInput, WorldMapAndEditorTakeClicksBeforeTheHero) {
    // Static, because the takers below are lambdas without captures.
    static std::vector<std::string> takers;
    static bool mapTakes = false;
    // A static list survives a repeated run of the test in the same process.
    takers.clear();
    // Each taker notes its name and answers whether it used the click. Only the map's answer
    // varies, which shows whether a refusal passes the click on.
    worldMapButtonTaker = [](int32_t, bool, int32_t, int32_t) {
        takers.push_back("map");
        return mapTakes;
    };
    editorButtonTaker = [](int32_t, bool, int32_t, int32_t) {
        takers.push_back("editor");
        return true;
    };
    editorKeyTaker = [](int32_t, bool, bool) {
        takers.push_back("editor key");
        return true;
    };
    heroButtonTaker = [](int32_t, bool, int32_t, int32_t) {
        takers.push_back("hero");
        return true;
    };
    // The map takes the first click, so neither the editor nor the hero is asked.
    mapTakes = true;
    EXPECT_TRUE(routeButton(0, true, 300, 300));
    mapTakes = false;
    // Now the map declines and the editor takes it, which adds "map" and "editor" to the list.
    EXPECT_TRUE(routeButton(0, true, 300, 300));
    editorButtonTaker = nullptr;
    worldMapButtonTaker = nullptr;
    // Takers that are null are skipped, so the third click reaches the hero.
    EXPECT_TRUE(routeButton(0, true, 300, 300));
    // Keys have a hook of their own, which still answers although the editor's button hook is
    // null.
    EXPECT_TRUE(routeKey(30, true, false));
    EXPECT_EQ(takers, (std::vector<std::string>{"map", "map", "editor", "hero", "editor key"}));
}
