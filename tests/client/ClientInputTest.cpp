// The client host's input side: what the pause depends on, where the wheel
// goes, the key filters, the web opener's refusals, and which entity a
// screen point picks.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/ClientSystem.h"
#include "client/EntityClient.h"
#include "client/GameClient.h"
#include "client/InputRouting.h"
#include "client/PlayerClient.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/SystemInfo.h"
#include "engine/data/Database.h"
#include "gamedata/GameData.h"
#include "graphics/GraphicsSystem.h"
#include "support/TestSupport.h"

namespace {
// A machine's report that never gathers: only its window flags count here.
class StillSystemInfo : public SystemInfo {
public:
    void gatherReport() override {}
};

const WorldPosition kHeroAt{1, 1000.0f, 1000.0f, true};

class ClientInput : public ::testing::Test {
protected:
    static SystemsSetup setup() {
        SystemsSetup s = databaseSetup(fixturePath("client"), {"resources", "gameData", "clientHost", "gameClient"});
        s.prefix = "thornvale-clientinput-";
        s.steps = {"resources", "clientHost.register"};
        return s;
    }
    ClientInput() : env_(setup()) {
        gClientSystem->hero = std::make_unique<PlayerClient>();
        gClientSystem->hero->setEntityNumber(GameClient::kEntitySlots - 1);
        gClientSystem->hero->teleportTo(kHeroAt);
        gClientSystem->inGame = true;
        minSelection_ = gGameData->minSelectionSize;
        gSystemInfo = &info_;
    }
    ~ClientInput() override {
        gGameData->minSelectionSize = minSelection_;
        gSystemInfo = nullptr;
        gClientSystem->hero.reset();
    }
    static void setVar(const char* name, const char* value) { gUserVarSystem->getVar(name)->setText(value); }

    // A mirror of the entry standing at an offset from the hero.
    static EntityClient* place(int32_t slot, const char* entry, float dx, float dy) {
        EntityClient* e = gGameClient->makeEntity(slot);
        e->definition = int32_t(gDatabase->findEntry(entry)->index);
        e->definitionEntry = gDatabase->getEntry(e->definition);
        e->loadFromDatabase(e->definitionEntry);
        e->setMaxHealth(10);
        e->setHealth(10);
        e->fadeIn = 1.0f;
        e->storePosition(WorldPosition{kHeroAt.level, kHeroAt.x + dx, kHeroAt.y + dy, true});
        // Every one shows the knight's body.
        if (!e->model().isSet()) e->model() = bodySource()->model();
        return e;
    }
    static EntityClient* bodySource() {
        EntityClient* knight = gGameClient->getEntity(1400);
        return knight ? knight : place(1400, "TestKnight", 5000.0f, 5000.0f);
    }
    static Vec2 screenOf(const EntityClient& e) {
        const ScreenRect r = gClientSystem->getEntityScreenRect(e);
        return {(r.left + r.right) / 2.0f, (r.top + r.bottom) / 2.0f};
    }

    SystemsEnvironment env_;
    StillSystemInfo info_;
    float minSelection_ = 0.0f;
};
}  // namespace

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
        gClientSystem->state = c.twoNetworkPlayers ? ClientState::InGame : ClientState::Idle;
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
        ASSERT_NE(gSystemInfo, nullptr);
        gSystemInfo->windowActive = c.windowActive;
        EXPECT_EQ(gClientSystem->isPaused(), c.expected) << c.what;
    }
    gClientSystem->multiplayer = false;
    gClientSystem->state = ClientState::Idle;
    gClientSystem->playerList.slots.clear();
}

TEST_F(ClientInput, WheelModes) {
    setVar("zoom", "1.0");
    setVar("ui_mouseWheelAction", "0");
    // Zoom without a graphics system: nothing takes it.
    ASSERT_EQ(gGraphicsSystem, nullptr);
    EXPECT_FALSE(routeWheel(true));
    // Mode 2 rotates the use slots 20 to 22.
    auto& slots = gClientSystem->hero->useSlots;
    slots.assign(24, PlayerClient::UseSlot{});
    slots[20].kind = 0;
    slots[22].kind = 1;
    setVar("ui_mouseWheelAction", "2");
    EXPECT_TRUE(routeWheel(true));
    EXPECT_EQ(slots[20].kind, 1);
    EXPECT_EQ(slots[21].kind, 0);
    EXPECT_TRUE(routeWheel(false));
    EXPECT_EQ(slots[20].kind, 0);
    EXPECT_EQ(slots[22].kind, 1);
    setVar("ui_mouseWheelAction", "0");
}

TEST_F(ClientInput, WebOpenerTakesOnlyWebAddresses) {
    const char* refused[] = {"file:///etc/passwd", "javascript:alert(1)",  "ftp://example.org", "--help",
                             "http://a b",         "https://x\"; rm -rf ~"};
    for (const char* address : refused) EXPECT_FALSE(ClientSystem::openWebAddress(address)) << address;
}

TEST_F(ClientInput, PickingTable) {
    // The beasts have no size of their own: each is a 20-unit square.
    gGameData->minSelectionSize = 20.0f;
    // Two knights whose rectangles overlap: the nearer centre wins.
    EntityClient* a = place(10, "TestBeast", 200.0f, 200.0f);
    EntityClient* b = place(11, "TestBeast", 212.0f, 212.0f);
    const Vec2 pa = screenOf(*a), pb = screenOf(*b);
    ASSERT_GT(pb.x - pa.x, 10.0f);
    ASSERT_NE(gClientSystem->pickEntity(int32_t(pa.x), int32_t(pa.y), nullptr, false), nullptr);
    EXPECT_EQ(gClientSystem->pickEntity(int32_t(pa.x), int32_t(pa.y), nullptr, false), a);
    EXPECT_EQ(gClientSystem->pickEntity(int32_t(pb.x), int32_t(pb.y), nullptr, false), b);
    // Equal centres and weights: the earlier slot.
    EntityClient* twin = place(5, "TestBeast", 200.0f, 200.0f);
    EXPECT_EQ(gClientSystem->pickEntity(int32_t(pa.x), int32_t(pa.y), nullptr, false), twin);
    // Excluded, it is not picked.
    EXPECT_EQ(gClientSystem->pickEntity(int32_t(pa.x), int32_t(pa.y), twin, false), a);
    // An item (0.75) under the point loses to a creature (1.0) even when the
    // creature's centre lies farther off and its slot comes later.
    EntityClient* blade = place(2, "TestBlade", 200.0f, 200.0f);
    blade->model() = a->model();
    EXPECT_EQ(gClientSystem->pickEntity(int32_t(pb.x), int32_t(pb.y), nullptr, false), b);
    EXPECT_EQ(gClientSystem->pickEntity(int32_t(pa.x), int32_t(pa.y), nullptr, false), twin);
    twin->setHealth(0);
    a->setHealth(0);
    b->setHealth(0);
    EXPECT_EQ(gClientSystem->pickEntity(int32_t(pa.x), int32_t(pa.y), nullptr, false), blade);
    // The dead are not picked without corpses allowed.
    blade->fadeIn = 0.0f;
    EXPECT_EQ(gClientSystem->pickEntity(int32_t(pa.x), int32_t(pa.y), nullptr, true), nullptr);
    // Outside every rectangle: none; outside a game: none.
    EXPECT_EQ(gClientSystem->pickEntity(0, 0, nullptr, false), nullptr);
    gClientSystem->inGame = false;
    EXPECT_EQ(gClientSystem->pickEntity(int32_t(pb.x), int32_t(pb.y), nullptr, false), nullptr);
    gClientSystem->inGame = true;

    // MinSelectionSize widens a small rectangle on each side.
    gGameData->minSelectionSize = 300.0f;
    const ScreenRect wide = gClientSystem->getEntityScreenRect(*b);
    EXPECT_NEAR(wide.right - wide.left, 300.0f, 0.01f);
    EXPECT_NEAR(wide.bottom - wide.top, 300.0f, 0.01f);
    // A mirror without a model has no rectangle at all.
    EntityClient bare;
    const ScreenRect none = gClientSystem->getEntityScreenRect(bare);
    EXPECT_GT(none.left, none.right);
}
