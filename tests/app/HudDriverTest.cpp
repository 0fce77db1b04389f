// The Hud and the game's messages on the sample pack, through the real
// start-up in a new single-player game. The layout: the rectangles of the
// loaded Hud (its merged widgets, the mini-map's mask, the frame-rate and
// data-rate overlays and a row of offered help topics) stay on the screen
// and apart. The texts: what the item slots refuse with, the covenant
// leader's announcement, the levels' names and the join notice resolve to
// words, with no token or database entry name left showing. The leader's
// change is made on the client's mirror, not played.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "app/Application.h"
#include "client/ClientSystem.h"
#include "client/CovenantClient.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "driver/Driver.h"
#include "driver/HeadlessSystems.h"
#include "engine/console/CommandSystem.h"
#include "engine/data/LocalizationSystem.h"
#include "engine/data/LocalizationTokens.h"
#include "gamedata/EnumNames.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/OverlayPlaces.h"
#include "ui/core/UIMenu.h"
#include "ui/core/UISystem.h"
#include "ui/widgets/UIScrollBar.h"
#include "ui/widgets/UIWidget.h"
#include "worldgen/AreaDefinition.h"
#include "worldgen/Level.h"
#include "worldgen/World.h"

namespace {
const std::string kContent = std::string(THORNVALE_SOURCE_DIR) + "/content";

// Offered at once in the layout test: more than a new hero meets in its
// first hour.
const char* const kOfferedTopics[] = {"LowHealth", "Durability", "WaysBackToTown", "Stash",
                                      "Vendors",   "LevelUp",    "Money",          "Bags"};

struct Box {
    std::string name;
    float x = 0, y = 0, w = 0, h = 0;
    // Drawn beneath: the widgets inside it are its content.
    bool backdrop = false;
    bool overlaps(const Box& o) const { return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h; }
    bool holds(const Box& o) const { return x <= o.x && o.x + o.w <= x + w && y <= o.y && o.y + o.h <= y + h; }
    bool onScreen() const { return x >= 0 && y >= 0 && x + w <= 640 && y + h <= 480; }
};

std::ostream& operator<<(std::ostream& out, const Box& b) {
    return out << b.name << " (" << b.x << ", " << b.y << ") " << b.w << " x " << b.h;
}

Box boxOf(const UIWidget& w, const std::string& name) {
    const Vec2 p = w.getScreenPosition(true), s = w.getScreenSize();
    return {name, p.x, p.y, s.x, s.y, w.drawOrder < 0.0f};
}

Box overlayBox(const char* name, Vec2 at, const std::string& widestText) {
    GraphicsSystem& g = *gGraphicsSystem;
    const TextSize size = g.measureText(widestText, g.fontOfClass(kOverlayFontClass));
    return {name, at.x, at.y, size.width, size.height, false};
}

// The keys a produced text names, outermost only ("$$Key~<...>~$$" names Key).
std::vector<std::string> keysOf(const std::string& text) {
    std::vector<std::string> keys;
    size_t at = 0;
    while ((at = text.find(kLocTokenMark, at)) != std::string::npos) {
        at += 2;
        int depth = 0;
        size_t end = at;
        for (; end < text.size(); ++end) {
            if (text.compare(end, 2, kLocArgsOpen) == 0)
                ++depth, ++end;
            else if (text.compare(end, 2, kLocArgsClose) == 0)
                --depth, ++end;
            else if (depth == 0 && text.compare(end, 2, kLocTokenMark) == 0)
                break;
        }
        const std::string inside = text.substr(at, end - at);
        keys.push_back(inside.substr(0, inside.find(kLocArgsOpen)));
        at = end + 2;
    }
    return keys;
}

struct TextRow {
    TextRow(std::string w, std::string p) : what(std::move(w)), produced(std::move(p)) {}
    std::string what;
    std::string produced;
    // What the player reads, and the keys with no text in the language.
    std::string shown, untranslated;
};
}  // namespace

TEST(HudOnContent, TheHudsRectanglesStayOnTheScreenAndApart) {
    DriverOptions options;
    options.baseFolder = kContent;
    options.script = {"start both 0 0"};
    options.frames = 600;
    std::vector<Box> hud, overlays, topics;
    bool measured = false;
    int offeredAt = -1;
    options.afterFrame = [&](int frame) {
        ClientSystem* client = gClientSystem;
        if (measured || !client || !client->inGame || !client->hero || client->hero->position().level < 0) return;
        if (offeredAt < 0) {
            for (const char* topic : kOfferedTopics)
                gCommandSystem->executeLine(std::string("addHelpTopic ") + topic, true);
            static_cast<HeadlessGraphicsSystem*>(gGraphicsSystem)->loadStandardResources();
            offeredAt = frame;
            return;
        }
        const UIMenu* menu = gUISystem->findMenu("Hud");
        if (!menu) return;
        // A text's scroll bar lies inside its text and counts as its part.
        for (const UIWidget* w : menu->widgets)
            if (w->size.x > 0.0f && w->size.y > 0.0f && !dynamic_cast<const UIScrollBar*>(w))
                hud.push_back(boxOf(*w, "Hud::" + w->internalName));
        const Vec2 mask = gUISystem->miniMapMaskPosition, maskSize = gUISystem->miniMapMaskSize;
        overlays = {{"the mini-map's mask", mask.x, mask.y, maskSize.x, maskSize.y, false},
                    overlayBox("the frame rate", kFrameRateTextAt, "9999.9 fps"),
                    overlayBox("the data rate", kDataRateTextAt, "99999.9/99999.9 Bps")};
        for (const UIMenu* button : gUISystem->helpTopicButtons)
            if (button->isShown() && !button->widgets.empty())
                topics.push_back(boxOf(*button->widgets[0], button->name));
        measured = true;
        gApp.running = false;
    };
    const DriverResult result = runDriver(options);
    ASSERT_EQ(result.exitCode, 0);
    ASSERT_TRUE(measured) << "the game never started";

    // The names the issue's players met, so that a lost widget fails here.
    for (const char* name : {"Hud::HealthBar", "Hud::PowerBar", "Hud::MapButton", "Hud::StatsButton", "Hud::PlayerName",
                             "Hud::PlayerLevel", "Hud::IncreaseSkill"})
        EXPECT_TRUE(std::any_of(hud.begin(), hud.end(), [&](const Box& b) { return b.name == name; })) << name;
    EXPECT_GE(topics.size(), std::size(kOfferedTopics));
    for (const Box& b : overlays) EXPECT_GT(b.w * b.h, 0.0f) << b;

    std::vector<Box> all = hud;
    all.insert(all.end(), topics.begin(), topics.end());
    for (const Box& b : all) EXPECT_TRUE(b.onScreen()) << b;
    for (size_t i = 0; i < all.size(); ++i) {
        for (const Box& o : overlays) EXPECT_FALSE(all[i].overlaps(o)) << all[i] << " lies over " << o;
        for (size_t j = i + 1; j < all.size(); ++j) {
            const Box &a = all[i], &b = all[j];
            if ((a.backdrop && a.holds(b)) || (b.backdrop && b.holds(a))) continue;
            EXPECT_FALSE(a.overlaps(b)) << a << " lies over " << b;
        }
    }
}

TEST(HudOnContent, MessagesResolveToWordsWithNoKeyOrEntryNameShowing) {
    DriverOptions options;
    options.baseFolder = kContent;
    options.script = {"start both 0 0"};
    options.frames = 600;
    std::vector<TextRow> rows;
    std::vector<std::string> entryNames;
    std::string announced;
    bool done = false;
    options.afterFrame = [&](int) {
        ClientSystem* client = gClientSystem;
        GameClient* game = gGameClient;
        if (done || !client || !client->inGame || !client->hero || client->hero->position().level < 0 || !game) return;
        const CovenantClient* own = game->getPlayerCovenant();
        CovenantClient* rival = nullptr;
        for (int32_t i = 0; i < game->covenantCount(); ++i)
            if (CovenantClient* c = game->getCovenant(i, false); c && own && c->name != own->name) rival = c;
        if (!rival) return;
        for (const ClientMessage& m : game->messages)
            if (m.text.rfind("$$LeadingCovenantInPowerIsNow$$", 0) == 0 &&
                m.text.find(rival->name) != std::string::npos)
                announced = m.text;
        if (announced.empty()) {
            // A rival grown great on the mirror, and the player's own
            // covenant remembered as the leader: the next update announces
            // the rival, unless a record from the server comes first.
            rival->stats.set(CovenantStat::House, 1000000);
            game->powerLeader = own->index;
            game->leaderCooldown = ClientCooldown{};
            return;
        }
        for (int32_t i = 0; i < game->covenantCount(); ++i)
            if (const CovenantClient* c = game->getCovenant(i, false); c && c->name != own->name)
                entryNames.push_back(c->name);
        rows.push_back({"a rival's lead in power", announced});
        for (const char* key :
             {"BagIsFull", "CantPickupBagsWithItems", "CantTakeThisItem", "ItemMustStayInInventory", "CantSellItem",
              "CantSellBagsWithItems", "CanOnlySellGuardsToGuardVendor", "CanOnlySellItemsToVendor"})
            rows.push_back({std::string("an item slot refusing with ") + key, makeLocToken(key)});
        rows.push_back({"the join notice", makeLocToken("PlayerJoinedGame", "%s", client->hero->name().c_str())});
        for (int32_t i = 0; i < gWorld->getLevelCount(); ++i) {
            const Level* level = gWorld->getLevel(i);
            if (level && level->area && level->area->randomNamePrefixFile == "areaPrefix")
                rows.push_back({"level " + std::to_string(i) + "'s name", gWorld->getLevelName(i)});
        }
        for (TextRow& row : rows) {
            for (const std::string& key : keysOf(row.produced))
                if (!gLocalizationSystem->hasTranslation(key)) row.untranslated += key + " ";
            row.shown = translateMessage(row.produced);
        }
        done = true;
        gApp.running = false;
    };
    const DriverResult result = runDriver(options);
    ASSERT_EQ(result.exitCode, 0);
    ASSERT_TRUE(done) << "the game never started, or no rival was announced";
    ASSERT_TRUE(std::any_of(rows.begin(), rows.end(), [](const TextRow& r) { return r.what.find("level") == 0; }));
    for (const TextRow& row : rows) {
        EXPECT_EQ(row.untranslated, "") << row.what << ": " << row.produced;
        EXPECT_EQ(row.shown.find("$$"), std::string::npos) << row.what << ": " << row.shown;
        EXPECT_EQ(row.shown.find("##"), std::string::npos) << row.what << ": " << row.shown;
        for (const std::string& name : entryNames)
            EXPECT_EQ(row.shown.find(name), std::string::npos) << row.what << " names " << name << ": " << row.shown;
        // Two word lists make a level's name: two words.
        if (row.what.find("level") == 0) {
            EXPECT_TRUE(std::regex_match(row.shown, std::regex("[A-Z][a-z]+ [a-z]+"))) << row.what << ": " << row.shown;
        }
    }
}
