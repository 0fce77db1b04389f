// The inventory screens in the real window under Xvfb, on the inventory
// base: xdotool clicks and drags over the Hud's buttons and the slots of a
// single-player game over the loop-back. Each line the client queues is read off its
// command channel, each line the server's hero connection runs off the
// command's server handler; the window's picture shows the slots.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/Application.h"
#include "app/WindowScript.h"
#include "app/XWindowTools.h"
#include "client/ClientSystem.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "driver/Driver.h"
#include "engine/console/CommandSystem.h"
#include "engine/console/UserVarSystem.h"
#include "gamedata/GameData.h"
#include "graphics/GraphicsSystem.h"
#include "netplay/ServerHost.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/Vendor.h"
#include "server/objects/Item.h"
#include "sound/SoundSystem.h"
#include "ui/core/UIBagMenu.h"
#include "ui/core/UIMenu.h"
#include "ui/core/UISystem.h"
#include "ui/widgets/UIClientAccess.h"
#include "ui/widgets/UIItemSlot.h"
#include "ui/widgets/UIWidget.h"

namespace fs = std::filesystem;

namespace {
const std::string kContent = std::string(THORNVALE_SOURCE_DIR) + "/content";

// The fixture with the content pack's fonts, textures, sounds and shaders
// linked in beside its own files.
void makeBase(const std::string& base) {
    fs::copy(std::string(THORNVALE_FIXTURES) + "/ui/inventory", base, fs::copy_options::recursive);
    for (const char* folder : {"Fonts", "Textures", "Sounds"})
        fs::create_directory_symlink(kContent + "/Assets/" + folder, base + "/Assets/" + folder);
    for (const auto& shader : fs::directory_iterator(kContent + "/Assets/Shaders"))
        if (!fs::exists(base + "/Assets/Shaders/" + shader.path().filename().string()))
            fs::create_symlink(shader.path(), base + "/Assets/Shaders/" + shader.path().filename().string());
}

// The lines the server ran for the hero, rebuilt from their arguments.
std::vector<std::string> gServerLines;

void watchServerCommands() {
    for (const char* name : {"moveItem", "splitItem", "buyItem", "dropItem", "increaseSkill", "useSkill"}) {
        Command* command = gCommandSystem->findCommand(name);
        if (!command || !command->serverHandler) continue;
        command->serverHandler = [name, handler = command->serverHandler](const CommandArgs& args, int32_t client,
                                                                          CommandSender* player) {
            gServerLines.push_back(CommandSystem::buildLine(name, args));
            handler(args, client, player);
        };
    }
}

UIWidget* widget(const std::string& name) { return gUISystem ? gUISystem->findWidget(name) : nullptr; }
UIItemSlot* itemSlot(const std::string& name) { return dynamic_cast<UIItemSlot*>(widget(name)); }
bool menuShown(const char* name) {
    const UIMenu* menu = gUISystem->findMenu(name);
    return menu && menu->isShown();
}

// The mean colour of a widget's rectangle in the window's picture.
struct Colour {
    double r = 0, g = 0, b = 0;
};
double distance(const Colour& a, const Colour& b) {
    return std::sqrt((a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b));
}

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    bool grab() { return grabWindow(xWindowOf(gGraphicsSystem->windowHandle()), width, height, rgb); }
    // Inside the rectangle by a few pixels, clear of its outline.
    Colour mean(const UIWidget* w) const {
        Colour c;
        if (!w || rgb.empty()) return c;
        const Vec2 p = w->getScreenPosition(false), s = w->getScreenSize();
        int n = 0;
        for (int y = int((p.y + 4) * 1.25f); y < int((p.y + s.y - 4) * 1.25f) && y < height; ++y)
            for (int x = int((p.x + 4) * 1.25f); x < int((p.x + s.x - 4) * 1.25f) && x < width; ++x) {
                const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 3;
                c.r += rgb[i], c.g += rgb[i + 1], c.b += rgb[i + 2], ++n;
            }
        if (n > 0) c.r /= n, c.g /= n, c.b /= n;
        return c;
    }
};

// A script of steps the frames run in order: a step answers true when it is
// done, and fails the run when it takes longer than its seconds.
class WindowSession {
public:
    using Clock = std::chrono::steady_clock;
    struct Step {
        std::string what;
        std::function<bool()> run;
        double seconds = 20.0;
    };

    void add(const std::string& what, std::function<bool()> run, double seconds = 20.0) {
        steps_.push_back({what, std::move(run), seconds});
    }
    // Pointer moves, presses and keys through xdotool.
    void moveTo(const std::string& name) {
        add("move to " + name, [this, name] {
            const UIWidget* w = widget(name);
            if (!w) return false;
            const Vec2 p = w->getScreenPosition(false), s = w->getScreenSize();
            xdotool("mousemove " + at(p.x + s.x / 2, p.y + s.y / 2));
            return true;
        });
        waitFrames(3);
    }
    // A press on the widget, the pointer carried with the button held to the
    // middle of another widget or to an interface point (which may lie off
    // the window), and the release there. The window reads the pointer once
    // a frame and gives a button the place it last read, so each move waits
    // a few frames before the next button event.
    void drag(const std::string& from, const std::string& to, Vec2 point = {}) {
        moveTo(from);
        add("press on " + from, [] {
            xdotool("mousedown 1");
            return true;
        });
        until(
            "picked up from " + from, [] { return gUISystem->draggedWidget() != nullptr; }, 5.0);
        add("carry to " + (to.empty() ? "a point" : to), [to, point] {
            Vec2 p = point;
            if (!to.empty()) {
                const UIWidget* w = widget(to);
                if (!w) return false;
                p = w->getScreenPosition(false) + w->getScreenSize() * 0.5f;
            }
            xdotool("mousemove " + at(p.x, p.y));
            return true;
        });
        waitFrames(3);
        add("release", [] {
            xdotool("mouseup 1");
            return true;
        });
    }
    void click(const std::string& name, int button = 1) {
        moveTo(name);
        add("click " + name, [button] {
            xdotool("click " + std::to_string(button));
            return true;
        });
        waitFrames(3);
    }
    void waitFrames(int frames) {
        add("wait", [this, frames]() mutable { return --frames < 0; });
    }
    void until(const std::string& what, std::function<bool()> done, double seconds = 20.0) {
        add(what, std::move(done), seconds);
    }

    // The client's new lines, read off its channel after each frame.
    void watchClient() {
        if (!gClientSystem) return;
        // Lines leave the front of the queue when the server acknowledges
        // their tag; several may share one.
        int atTag = 0;
        for (const TextCommand& c : gClientSystem->channel.outgoing()) {
            if (c.tag < lastTag_) continue;
            if (c.tag > lastTag_) lastTag_ = c.tag, atTag = 0, seenAtTag_ = 0;
            if (++atTag > seenAtTag_) {
                seenAtTag_ = atTag;
                clientLines.push_back(c.line);
            }
        }
    }

    // One frame's turn; false once the script has ended or failed.
    bool frame() {
        watchClient();
        if (everyFrame) everyFrame();
        if (next_ >= steps_.size() || !failed.empty()) return false;
        Step& step = steps_[next_];
        if (!started_) startedAt_ = Clock::now(), started_ = true;
        if (step.run()) {
            ++next_, started_ = false, status.clear();
        } else if (std::chrono::duration<double>(Clock::now() - startedAt_).count() > step.seconds) {
            failed = step.what + (status.empty() ? "" : ": " + status);
        }
        return next_ < steps_.size() && failed.empty();
    }

    std::vector<std::string> clientLines;
    std::string failed;
    std::function<void()> everyFrame;
    int frames = 0;
    // What a waiting step saw last, for the failure's message.
    std::string status;

private:
    std::vector<Step> steps_;
    size_t next_ = 0;
    bool started_ = false;
    Clock::time_point startedAt_;
    int32_t lastTag_ = -1;
    int seenAtTag_ = 0;
};

size_t count(const std::vector<std::string>& lines, const std::string& line) {
    return size_t(std::count(lines.begin(), lines.end(), line));
}

Player* serverHero() {
    NetConnection* connection = gServerHost ? gServerHost->connectionAt(0) : nullptr;
    return connection ? connection->hero.get() : nullptr;
}

// Starts a single-player game of the class and waits until its hero stands
// in the town with the Hud shown and the pointer in the window.
void startGame(WindowSession& s, const char* playerClass) {
    s.add("start", [playerClass] {
        gUserVarSystem->setTextByName("PlayerClass", playerClass);
        gCommandSystem->executeLine("start both 0 0", true);
        watchServerCommands();
        return true;
    });
    s.until(
        "the hero stands in the town",
        [&s] {
            const PlayerClient* hero = gClientSystem ? gClientSystem->hero.get() : nullptr;
            s.status = "client state " + std::to_string(int(gClientSystem->state)) + (hero ? " hero" : "") +
                       (gClientSystem->inGame ? " in game" : "") + (serverHero() ? " server hero" : "") +
                       (menuShown("Hud") ? " Hud" : "");
            if (hero) s.status += " level " + std::to_string(hero->position().level);
            return hero && gClientSystem->inGame && hero->position().level >= 0 && serverHero() && menuShown("Hud");
        },
        60.0);
    s.waitFrames(20);
}

DriverResult runSession(WindowSession& s, const std::string& base) {
    DriverOptions options;
    options.baseFolder = base;
    options.window = true;
    options.frames = 100000000;
    options.afterFrame = [&](int frame) {
        s.frames = frame;
        if (!s.frame() || frame > 200000) gApp.running = false;
    };
    gServerLines.clear();
    return runDriver(options);
}
}  // namespace

TEST(InventoryWindow, EquipTheSwordSplitThePotionsAndTheVendorsRefusal) {
    if (!programOnPath("Xvfb") || !programOnPath("xdotool")) GTEST_SKIP() << "needs Xvfb and xdotool";
    PrivateDisplay display;
    ASSERT_TRUE(display.ok());
    TempFolder base("thornvale-inventory-");
    makeBase(base.path + "/base");

    WindowSession s;
    startGame(s, "FixtureWarrior");
    s.click("Hud::InventoryButton");
    s.until("the inventory shows", [] { return menuShown("Inventory"); });
    s.click("Inventory::Bag0", 3);
    UIItemSlot* sword = nullptr;
    s.until("bag0 shows the sword", [&] {
        sword = itemSlot("bag0::Slot0");
        return menuShown("bag0") && sword && sword->hasItem();
    });
    Picture before, after;
    s.until("the picture before", [&] { return before.grab(); });
    Colour swordColour, emptyHand;
    s.until("the slots' colours", [&] {
        swordColour = before.mean(widget("bag0::Slot0"));
        emptyHand = before.mean(widget("Inventory::EquipHandPrimary"));
        return true;
    });

    // Click the sword, move, click the hand.
    s.click("bag0::Slot0");
    bool picked = false;
    s.until(
        "the sword hangs on the pointer",
        [&] {
            s.status.clear();
            for (const ClientMessage& m : gGameClient->messages) s.status += " [" + m.text + "]";
            return picked = gUISystem->draggedWidget() != nullptr;
        },
        5.0);
    s.click("Inventory::EquipHandPrimary");
    bool dragEnded = false;
    s.until("the hand takes the sword", [&] {
        dragEnded = gUISystem->draggedWidget() == nullptr;
        const UIItemSlot* hand = itemSlot("Inventory::EquipHandPrimary");
        const UIItemSlot* bagSlot = itemSlot("bag0::Slot0");
        return count(gServerLines, "moveItem 2 0 1 14") == 1 && hand && hand->hasItem() && bagSlot &&
               !bagSlot->hasItem();
    });
    s.waitFrames(5);
    // The hand's icon may still be loading (a first start also builds the
    // textures meanwhile): pictures until the slots show it, for a while.
    Colour handAfter, bagAfter;
    int pictures = 0;
    s.until("the slots' colours after", [&] {
        if (!after.grab()) return false;
        handAfter = after.mean(widget("Inventory::EquipHandPrimary"));
        bagAfter = after.mean(widget("bag0::Slot0"));
        return (distance(handAfter, swordColour) < 4.0 && distance(bagAfter, emptyHand) < 4.0) || ++pictures > 40;
    });

    // Shift and a click on the five potions.
    s.moveTo("bag0::Slot1");
    s.add("shift down", [] {
        xdotool("keydown shift");
        return true;
    });
    s.waitFrames(3);
    s.add("click", [] {
        xdotool("click 1");
        return true;
    });
    s.waitFrames(3);
    s.add("shift up", [] {
        xdotool("keyup shift");
        return true;
    });
    s.until("the server splits the stack", [] { return count(gServerLines, "splitItem 2 1") == 1; });

    // The vendor beside the hero: its wares cost more than the hero's 2 gold.
    int32_t vendorNumber = -1;
    s.add("the vendor", [&] {
        Player* hero = serverHero();
        auto* vendor = new Vendor();
        WorldPosition where = hero->position();
        where.x += 48.0f;
        vendor->storePosition(where);
        vendor->setOrigin(where);
        vendor->setupFromMonsterEntry(gGameData->findMonsterType("VendorBasic"), 1, false);
        vendor->setAlwaysRelevant(true);
        if (gGame->addEntity(vendor, 0, false) < 0) {
            delete vendor;
            return false;
        }
        vendorNumber = vendor->entityNumber();
        return true;
    });
    s.until("the client sees the vendor and talks to it", [&] {
        EntityClient* vendor = gGameClient->getEntity(vendorNumber);
        s.status = "vendor " + std::to_string(vendorNumber);
        if (!vendor) return false;
        gClientSystem->hero->interactWithEntity(vendor, false);
        return true;
    });
    size_t linesBeforeBuy = 0;
    s.until("the wares show", [&] {
        s.status = menuShown("Buy-sell") ? "Buy-sell shown" : "no Buy-sell";
        Player* hero = serverHero();
        s.status += " action " + std::to_string(hero->actionCode()) +
                    (hero->getActionTarget() ? " on " + std::to_string(hero->getActionTarget()->entityNumber()) : "") +
                    " client kind " + std::to_string(gClientSystem->hero->getCursorType());
        if (auto* vendor = dynamic_cast<Vendor*>(gGame->getEntity(vendorNumber)))
            s.status += " stock " + std::to_string(vendor->inventory()->countItems(InventoryGroupIndex::Loot));
        const UIItemSlot* ware = itemSlot("Buy-sell::Ware0");
        linesBeforeBuy = s.clientLines.size();
        return menuShown("Buy-sell") && ware && ware->hasItem();
    });
    s.click("Buy-sell::Ware0", 3);
    s.waitFrames(10);
    bool refused = false;
    s.until("the refusal", [&] {
        for (const ClientMessage& m : gGameClient->messages)
            if (m.text == "$$CantAffordItem$$") refused = true;
        return refused;
    });

    const DriverResult result = runSession(s, base.path + "/base");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(s.failed, "") << readWholeFile(result.writableUserFolder + "/log.txt");
    EXPECT_TRUE(picked);
    EXPECT_TRUE(dragEnded);
    EXPECT_EQ(count(s.clientLines, "moveItem 2 0 1 14"), 1u);
    EXPECT_EQ(count(s.clientLines, "splitItem 2 1"), 1u);
    // The hand shows the sword's icon where the bag showed it, the bag slot
    // the empty hand's picture.
    EXPECT_GT(distance(swordColour, emptyHand), 10.0);
    EXPECT_LT(distance(handAfter, swordColour), 4.0);
    EXPECT_LT(distance(bagAfter, emptyHand), 4.0);
    EXPECT_TRUE(refused);
    ASSERT_LE(linesBeforeBuy, s.clientLines.size());
    for (size_t i = linesBeforeBuy; i < s.clientLines.size(); ++i)
        EXPECT_EQ(s.clientLines[i].rfind("buyItem", 0), std::string::npos) << s.clientLines[i];
    EXPECT_EQ(count(gServerLines, "moveItem 2 0 1 14"), 1u);
    gServerLines.clear();
}

TEST(InventoryWindow, BagSwapSkillIncreaseUseSlotAndHotKey) {
    if (!programOnPath("Xvfb") || !programOnPath("xdotool")) GTEST_SKIP() << "needs Xvfb and xdotool";
    PrivateDisplay display;
    ASSERT_TRUE(display.ok());
    TempFolder base("thornvale-inventory-");
    makeBase(base.path + "/base");

    WindowSession s;
    // The frames at which bag0's holder first held the 12-place bag and its
    // window first took the template of 12.
    int biggerBagAt = -1, biggerTemplateAt = -1;
    s.everyFrame = [&] {
        const auto* bag0 = dynamic_cast<const UIBagMenu*>(gUISystem ? gUISystem->findMenu("bag0") : nullptr);
        if (!bag0 || !gClientSystem || !gClientSystem->inGame) return;
        if (biggerBagAt < 0 && bag0->bagSize() == 12) biggerBagAt = s.frames;
        if (biggerTemplateAt < 0 && bag0->currentTemplate == "BagTemplate12") biggerTemplateAt = s.frames;
    };
    startGame(s, "FixtureTraveller");
    s.click("Hud::InventoryButton");
    s.click("Inventory::Bag0", 3);
    std::string templateBefore;
    s.until("bag0 shows its 8 places", [&] {
        const auto* bag0 = dynamic_cast<const UIBagMenu*>(gUISystem->findMenu("bag0"));
        if (!menuShown("bag0") || !bag0) return false;
        templateBefore = bag0->currentTemplate;
        return true;
    });
    // The first bag into the third (a bag dropped on a bag goes into it),
    // then the 12-place bag from the second holder into the empty first.
    s.click("Inventory::Bag0");
    s.click("Inventory::Bag2");
    s.until("the first holder is empty", [] { return count(gServerLines, "moveItem 0 0 0 2") == 1; });
    s.click("Inventory::Bag1");
    s.click("Inventory::Bag0");
    s.until("bag0 takes the template of 12", [&] { return biggerTemplateAt >= 0; });

    // One skill point: IncreaseSkill mode and a click on the tree's second
    // skill.
    s.click("Hud::SkillTreeButton");
    s.until("the skill tree shows", [] { return menuShown("SkillTree"); });
    s.click("Hud::IncreaseSkill");
    s.click("SkillTree0::Skill1");
    s.until("the server raises the skill", [] {
        UISkillView view;
        return count(gServerLines, "increaseSkill 0 1") == 1 && uiClient().heroSkill(0, 1, view) &&
               view.effectiveLevel == 1;
    });
    s.waitFrames(5);

    // The raised skill dragged to use slot 0.
    s.click("SkillTree0::Skill1");
    s.moveTo("Hud::UseSlot0");
    bool useSlotSound = false;
    s.add("click use slot 0", [&] {
        xdotool("click 1");
        return true;
    });
    PlayerClient::UseSlot record;
    s.until("use slot 0 holds the skill", [&] {
        record = gClientSystem->hero->getUseSlot(0);
        for (const SoundChannel& channel : gSoundSystem->channels)
            if (channel.inUse && channel.sound.name().find("useSlot") != std::string::npos) useSlotSound = true;
        return record.kind == 1;
    });
    // Its hot key, with the pointer over the ground.
    s.add("the pointer on the ground", [] {
        xdotool("mousemove " + at(320, 300));
        return true;
    });
    s.waitFrames(3);
    s.add("key 1", [] {
        xdotool("key 1");
        return true;
    });
    s.until("the skill's use goes out", [&] {
        for (const std::string& line : s.clientLines)
            if (line.rfind("useSkill 0 1 ", 0) == 0) return true;
        return false;
    });

    const DriverResult result = runSession(s, base.path + "/base");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(s.failed, "") << readWholeFile(result.writableUserFolder + "/log.txt");
    EXPECT_EQ(templateBefore, "BagTemplate8");
    EXPECT_EQ(count(s.clientLines, "moveItem 0 1 0 0"), 1u);
    ASSERT_GE(biggerBagAt, 0);
    EXPECT_LE(biggerTemplateAt - biggerBagAt, 1);
    EXPECT_EQ(count(s.clientLines, "increaseSkill 0 1 "), 1u);
    EXPECT_EQ(record.kind, 1);
    EXPECT_EQ(record.tree, 0);
    EXPECT_EQ(record.skill, 1);
    EXPECT_EQ(record.extra, -1);
    EXPECT_TRUE(useSlotSound);
    gServerLines.clear();
}

TEST(InventoryWindow, DragsEquipAndMoveAndAHeldItemGoesBack) {
    if (!programOnPath("Xvfb") || !programOnPath("xdotool")) GTEST_SKIP() << "needs Xvfb and xdotool";
    PrivateDisplay display;
    ASSERT_TRUE(display.ok());
    TempFolder base("thornvale-inventory-");
    makeBase(base.path + "/base");

    WindowSession s;
    startGame(s, "FixtureWarrior");
    s.click("Hud::InventoryButton");
    s.until("the inventory shows", [] { return menuShown("Inventory"); });
    s.click("Inventory::Bag0", 3);
    s.until("bag0 shows the sword and the potions", [] {
        const UIItemSlot* sword = itemSlot("bag0::Slot0");
        const UIItemSlot* potions = itemSlot("bag0::Slot1");
        return menuShown("bag0") && sword && sword->hasItem() && potions && potions->hasItem();
    });

    // Drags onto places send what a click there would; drags onto the
    // panel's title or off the window send nothing and leave the potions
    // where they lie.
    struct Drag {
        const char* from;
        const char* to;
        Vec2 point;
        const char* line;  // the one line sent, or none
        const char* holder;
    };
    const Drag drags[] = {
        {"bag0::Slot1", "bag0::Slot4", {}, "moveItem 2 1 2 4", "bag0::Slot4"},
        {"bag0::Slot0", "Inventory::EquipHandPrimary", {}, "moveItem 2 0 1 14", "Inventory::EquipHandPrimary"},
        {"bag0::Slot4", "Inventory::Title", {}, nullptr, "bag0::Slot4"},
        {"bag0::Slot4", "", {700, 240}, nullptr, "bag0::Slot4"},
    };
    // The client's item lines from the n-th line on.
    auto itemLinesFrom = [&s](size_t n) {
        std::vector<std::string> lines;
        for (size_t i = n; i < s.clientLines.size(); ++i)
            for (const char* verb : {"moveItem", "dropItem", "sellItem", "buyItem", "forceUse"})
                if (s.clientLines[i].rfind(verb, 0) == 0) lines.push_back(s.clientLines[i]);
        return lines;
    };
    std::vector<size_t> linesBefore(std::size(drags));
    std::vector<std::string> sentBack;
    for (size_t i = 0; i < std::size(drags); ++i) {
        const Drag d = drags[i];
        const std::string what = std::string(d.from) + " to " + (*d.to ? d.to : "off the window");
        s.add("before " + what, [&s, &linesBefore, i] {
            linesBefore[i] = s.clientLines.size();
            return true;
        });
        s.drag(d.from, d.to, d.point);
        s.until(what, [d] {
            const UIItemSlot* holder = itemSlot(d.holder);
            const UIItemSlot* source = itemSlot(d.from);
            if (gUISystem->draggedWidget() || !holder || !holder->hasItem()) return false;
            if (!d.line) return true;
            return count(gServerLines, d.line) == 1 && source && !source->hasItem();
        });
        // What goes back sends nothing, then or a little later.
        s.waitFrames(10);
        s.add("after " + what, [&linesBefore, &itemLinesFrom, &sentBack, i, d] {
            const std::vector<std::string> lines = itemLinesFrom(linesBefore[i]);
            if (!d.line) sentBack.insert(sentBack.end(), lines.begin(), lines.end());
            return true;
        });
    }

    // A click picks the potions up; Escape gives them back and leaves the
    // panels open.
    size_t linesBeforeEscape = 0;
    s.click("bag0::Slot4");
    s.until("the potions hang on the pointer", [&] {
        linesBeforeEscape = s.clientLines.size();
        return gUISystem->draggedWidget() == widget("bag0::Slot4");
    });
    s.add("Escape", [] {
        xdotool("key Escape");
        return true;
    });
    s.until(
        "the potions are back", [] { return gUISystem->draggedWidget() == nullptr; }, 5.0);
    s.waitFrames(10);
    bool panelsOpen = false, potionsThere = false;
    s.add("after Escape", [&] {
        panelsOpen = menuShown("Inventory") && menuShown("bag0");
        const UIItemSlot* potions = itemSlot("bag0::Slot4");
        potionsThere = potions && potions->hasItem();
        const std::vector<std::string> lines = itemLinesFrom(linesBeforeEscape);
        sentBack.insert(sentBack.end(), lines.begin(), lines.end());
        return true;
    });

    const DriverResult result = runSession(s, base.path + "/base");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(s.failed, "") << readWholeFile(result.writableUserFolder + "/log.txt");
    EXPECT_EQ(sentBack, std::vector<std::string>{});
    EXPECT_EQ(count(s.clientLines, "moveItem 2 1 2 4"), 1u);
    EXPECT_EQ(count(s.clientLines, "moveItem 2 0 1 14"), 1u);
    EXPECT_TRUE(panelsOpen);
    EXPECT_TRUE(potionsThere);
    gServerLines.clear();
}
