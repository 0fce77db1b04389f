// The status effect icons over the client's own mirrors: the first ten of
// twelve effects, the blink of a long effect running out against a clock
// moved by hand, a monster's enhancements alone, and the tool-tip's name,
// description and hunger line.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/ClientSystem.h"
#include "client/EntityClient.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "driver/HeadlessSystems.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/TextParser.h"
#include "engine/core/TimerSystem.h"
#include "engine/data/Database.h"
#include "engine/data/LocalizationTokens.h"
#include "engine/resources/ResourceSystem.h"
#include "gamedata/EnumNames.h"
#include "graphics/GraphicsSystem.h"
#include "support/GlRecorder.h"
#include "support/TestSupport.h"
#include "ui/core/UISystem.h"
#include "ui/widgets/UINameTables.h"
#include "ui/widgets/UIStatusEffectIcons.h"

namespace {
// The running clock, set by the test.
class HandClock : public TimerSystem {
public:
    uint32_t currentTimeMs() override { return 0; }
    // The clock is replaced whole, so no earlier time is left over when a test moves it backwards,
    // as the blink rows do from 11.1 to 0.75 seconds.
    void setSeconds(float seconds) {
        runClock = GameClock{};
        runClock.seconds = seconds;
        runClock.normalize();
    }
};

// The order matters to the tests: the two enhancements stand fourth and fifth, and IconPlainFive
// and IconPlainSix are the two that fall outside the first ten.
const char* const kTwelve[] = {"IconTwentySeconds",    "IconSixtySeconds", "IconForever",   "IconEnhancementFierce",
                               "IconEnhancementTough", "IconHungry",       "IconPlainOne",  "IconPlainTwo",
                               "IconPlainThree",       "IconPlainFour",    "IconPlainFive", "IconPlainSix"};

class StatusEffectIconsTest : public ::testing::Test {
protected:
    StatusEffectIconsTest()
        : env_(SystemsSetup{.base = fixturePath("ui/stats"),
                            .graphics = new HeadlessGraphicsSystem(),
                            .input = new HeadlessInputSystem(),
                            .console = true,
                            .registerCommands = true,
                            .colors = true,
                            .database = true,
                            .loadDatabase = true,
                            .rows = {"resources", "shaders", "graphics", "ui", "input", "gameData", "clientHost"},
                            .steps = {"resources", "shaders.register", "graphics.register"}}) {
        gUserVarSystem->setTextByName("autoBuildTextures", "0");
        gGraphicsSystem->initialize(nullptr);
        gUISystem->initialize();
        GameClient::setup();
        gClientSystem->hero = std::make_unique<PlayerClient>();
        hero_ = gClientSystem->hero.get();
        // The real timer is kept for the destructor to put back. The starting 0.25 seconds lies in
        // an even half-second, so a blinking icon would be shown at that time.
        savedTimer_ = gTimerSystem;
        gTimerSystem = &clock_;
        clock_.setSeconds(0.25f);
    }
    // This body runs before the members are destroyed, so the global timer stops pointing at
    // clock_ while clock_ still exists, and the hero and the game client go while env_ is still
    // there.
    ~StatusEffectIconsTest() override {
        gTimerSystem = savedTimer_;
        gClientSystem->hero.reset();
        delete gGameClient;
        gGameClient = nullptr;
    }
    // The entity gets the named effects, each with the seconds left given.
    static void giveEffects(EntityClient& e, const std::vector<std::string>& names, std::vector<int32_t> seconds = {}) {
        std::vector<int32_t> definitions, sources;
        for (const std::string& name : names) {
            const DatabaseEntry* entry = gDatabase->findEntry(name);
            // A failed ASSERT leaves this helper but not the test that called it. The entity then
            // keeps the effects it had.
            ASSERT_NE(entry, nullptr) << name;
            definitions.push_back(int32_t(entry->index));
            sources.push_back(0);
        }
        // Missing times are filled with 8 seconds, which is outside the five-second blink, so
        // effects given without times are drawn steadily. Times that were passed stay as they are:
        // three names with {8, 0, 40} keep those three.
        seconds.resize(names.size(), 8);
        e.applyStatusEffects(definitions, sources, seconds);
    }
    EntityClient& monster() {
        EntityClient* e = gGameClient->makeEntity(5);
        // The hero targets the new entity's number, which is how a widget of the Selected kind
        // finds it.
        hero_->target = 5;
        return *e;
    }
    // A widget of the menu files' kind, 16 high at (100, 50), looking at
    // the entity kind given.
    std::unique_ptr<UIStatusEffectIcons> widget(int32_t entityType, bool enhancementsOnly = false) {
        std::unique_ptr<UIStatusEffectIcons> w(
            dynamic_cast<UIStatusEffectIcons*>(gUISystem->createWidget("StatusEffectIcons")));
        // ASSERT cannot be used in a function that returns a value, so a failed creation is passed
        // on as null and the calling test stops on it.
        EXPECT_NE(w, nullptr);
        if (!w) return w;
        w->position = Vec2{100.0f, 50.0f};
        w->size = Vec2{200.0f, 16.0f};
        w->entityType = entityType;
        w->enhancementsOnly = enhancementsOnly;
        // This comes after the size is set because the icon size is worked out from the height: 16
        // high gives icons of 16, one every 18 units.
        w->finishLoading();
        gResourceSystem->waitUntilLoaded();
        return w;
    }
    // The icons one draw puts on screen: one shader batch each.
    static int drawnIcons(UIStatusEffectIcons& w) {
        // The recorder lives for this one draw, so calls from an earlier draw are not counted.
        GlRecorder recorder;
        w.draw();
        return recorder.count("drawElements");
    }
    // The callers draw after changing the effects and before calling this, so the names are those
    // of the effects just given.
    std::vector<std::string> shownEntries(const UIStatusEffectIcons& w) const {
        std::vector<std::string> out;
        for (int32_t i = 0; i < w.iconCount; ++i) out.push_back(w.icons[size_t(i)].entryName());
        return out;
    }

    // Declared first, so it is built before the constructor body uses the systems and is destroyed
    // after the other members.
    SystemsEnvironment env_;
    PlayerClient* hero_ = nullptr;
    HandClock clock_;
    TimerSystem* savedTimer_ = nullptr;
};
}  // namespace

TEST_F(StatusEffectIconsTest, TwelveEffectsShowTheFirstTenInTheirOrder) {
    giveEffects(*hero_, std::vector<std::string>(std::begin(kTwelve), std::end(kTwelve)));
    auto w = widget(UIEntity::PlayerClient);
    ASSERT_NE(w, nullptr);
    // Drawn once to load the icons, then counted.
    w->draw();
    gResourceSystem->waitUntilLoaded();
    EXPECT_EQ(drawnIcons(*w), 10);
    // The expected list ends with IconPlainFour, the tenth name. The order must be the entity's
    // own, without sorting.
    EXPECT_EQ(shownEntries(*w), std::vector<std::string>(std::begin(kTwelve), std::begin(kTwelve) + 10));

    // Fewer effects clear the records past them; none clears them all.
    giveEffects(*hero_, {"IconForever", "IconPlainOne"});
    EXPECT_EQ(drawnIcons(*w), 2);
    EXPECT_EQ(shownEntries(*w), (std::vector<std::string>{"IconForever", "IconPlainOne"}));
    // Both the entry and the icon handle are checked, so a record past the count may not keep a
    // leftover from the twelve effects before.
    for (int32_t i = 2; i < UIStatusEffectIcons::kMaxIcons; ++i) {
        EXPECT_EQ(w->icons[size_t(i)].getEntry(), nullptr) << i;
        EXPECT_FALSE(w->icons[size_t(i)].iconHandle.isSet()) << i;
    }
    // The widget now looks for a hero that no longer exists and has to come up empty. The
    // fixture's own pointer is cleared because it would dangle. The destructor's second reset then
    // finds nothing to delete.
    gClientSystem->hero.reset();
    hero_ = nullptr;
    EXPECT_EQ(drawnIcons(*w), 0);
    EXPECT_EQ(w->iconCount, 0);
    EXPECT_EQ(w->icons[0].getEntry(), nullptr);
}

// The half-second is the clock doubled and rounded down: 10.6 gives 21, which is odd and hidden,
// and 11.1 gives 22, which is even and shown. Rows with 5 and 6 seconds left at the same 0.75 mark
// the edge of the blink.
TEST_F(StatusEffectIconsTest, OnlyLongEffectsBlinkInTheirLastFiveSeconds) {
    auto w = widget(UIEntity::PlayerClient);
    ASSERT_NE(w, nullptr);
    struct Row {
        const char* effect;
        int32_t secondsLeft;
        float clock;
        bool shown;
    };
    const Row rows[] = {
        // 60 s: in its last five seconds hidden in every odd half-second.
        {"IconSixtySeconds", 5, 0.25f, true},
        {"IconSixtySeconds", 5, 0.75f, false},
        {"IconSixtySeconds", 4, 1.25f, true},
        {"IconSixtySeconds", 4, 1.75f, false},
        {"IconSixtySeconds", 1, 10.6f, false},
        {"IconSixtySeconds", 0, 11.1f, true},
        // Earlier than that it never blinks.
        {"IconSixtySeconds", 6, 0.75f, true},
        {"IconSixtySeconds", 40, 1.75f, true},
        // Shorter effects and those that last forever never do.
        {"IconTwentySeconds", 4, 0.75f, true},
        {"IconTwentySeconds", 1, 1.75f, true},
        {"IconForever", 0, 0.75f, true},
        {"IconForever", 3, 1.75f, true},
    };
    for (const Row& row : rows) {
        giveEffects(*hero_, {row.effect}, {row.secondsLeft});
        clock_.setSeconds(row.clock);
        // The first draw loads the icon and the second is counted. Both use the same clock, so an
        // icon due to be shown is already requested by the first.
        w->draw();
        gResourceSystem->waitUntilLoaded();
        EXPECT_EQ(drawnIcons(*w), row.shown ? 1 : 0) << row.effect << " " << row.secondsLeft << " at " << row.clock;
        // The widget's own answer for the icon has to agree with what was drawn.
        EXPECT_EQ(w->iconShownNow(0), row.shown) << row.effect << " " << row.secondsLeft << " at " << row.clock;
    }
}

TEST_F(StatusEffectIconsTest, EnhancementsOnlyShowsTheMonstersEnhancements) {
    EntityClient& target = monster();
    giveEffects(target, std::vector<std::string>(std::begin(kTwelve), std::end(kTwelve)));
    auto w = widget(UIEntity::Selected, true);
    ASSERT_NE(w, nullptr);
    w->draw();
    gResourceSystem->waitUntilLoaded();
    // Two of the twelve effects are enhancements, and the other ten must take up no place.
    EXPECT_EQ(drawnIcons(*w), 2);
    // The second takes its type from its base entry.
    EXPECT_EQ(shownEntries(*w), (std::vector<std::string>{"IconEnhancementFierce", "IconEnhancementTough"}));
    // The same widget without the key shows all ten.
    w->enhancementsOnly = false;
    // The flag was changed on the finished widget without another finishLoading, so it has to take
    // effect at the next draw.
    EXPECT_EQ(drawnIcons(*w), 10);

    // Enhancements after ten other effects still show.
    giveEffects(target, {});
    // The enhancements stand eleventh and twelfth here, so the filter must be applied before the
    // limit of ten: cutting first would leave none. They are also swapped compared with kTwelve,
    // which shows that the entity's order is followed.
    giveEffects(target, {"IconTwentySeconds", "IconSixtySeconds", "IconForever", "IconHungry", "IconPlainOne",
                         "IconPlainTwo", "IconPlainThree", "IconPlainFour", "IconPlainFive", "IconPlainSix",
                         "IconEnhancementTough", "IconEnhancementFierce"});
    w->enhancementsOnly = true;
    EXPECT_EQ(drawnIcons(*w), 2);
    EXPECT_EQ(shownEntries(*w), (std::vector<std::string>{"IconEnhancementTough", "IconEnhancementFierce"}));

    // An entity without enhancements shows nothing.
    giveEffects(target, {"IconPlainOne", "IconSixtySeconds", "IconHungry"});
    EXPECT_EQ(drawnIcons(*w), 0);
    // The count is checked besides the draw calls, because an icon hidden by its blink would also
    // draw nothing.
    EXPECT_EQ(w->iconCount, 0);
    // Nor does a widget whose target is gone.
    hero_->target = -1;
    EXPECT_EQ(drawnIcons(*w), 0);
}

TEST_F(StatusEffectIconsTest, TheToolTipNamesDescribesAndCountsHunger) {
    giveEffects(*hero_, {"IconPlainOne", "IconHungry", "IconSixtySeconds"}, {8, 0, 40});
    // A hunger of 130 is 30 above the limit of 100, and 30 is the number expected in the hunger
    // line further down.
    hero_->stats.set(CharacterStat::Hunger, 130);
    auto w = widget(UIEntity::PlayerClient);
    ASSERT_NE(w, nullptr);
    // Icons of 16 every 18 units from x 100: edges belong to the icon.
    struct Row {
        int32_t x, y;
        const char* name;  // null: no icon there
    };
    // Icon n spans x from 100 + 18n to 116 + 18n, both ends included, and y from 50 to 66. The
    // three effects thus cover 100 to 116, 118 to 134 and 136 to 152, leaving gaps at 117 and 153.
    // A fifth icon would start at 172, but there is none.
    const Row rows[] = {
        {100, 50, "PlainOne"}, {116, 66, "PlainOne"}, {117, 58, nullptr}, {118, 50, "Hungry"},
        {134, 66, "Hungry"},   {136, 58, "Sixty"},    {152, 58, "Sixty"}, {153, 58, nullptr},
        {99, 58, nullptr},     {120, 67, nullptr},    {120, 49, nullptr}, {172, 58, nullptr},
    };
    for (const Row& row : rows) {
        std::string text = "before", extra;
        // The test makes no draw of its own before this call, so finding the icon under a point
        // must not depend on one.
        const bool hit = w->getToolTip(row.x, row.y, text, extra);
        EXPECT_EQ(hit, row.name != nullptr) << row.x << "," << row.y;
        if (!row.name) {
            // A miss has to leave the caller's text untouched.
            EXPECT_EQ(text, "before") << row.x << "," << row.y;
            continue;
        }
        // Searching backwards from position 0 can match only at the start, so the name must be the
        // first line and must replace the earlier text.
        EXPECT_EQ(text.rfind(std::string(row.name) + "\n", 0), 0u) << row.x << "," << row.y << ": " << text;
    }
    std::string text, extra;
    ASSERT_TRUE(w->getToolTip(120, 58, text, extra));
    EXPECT_NE(text.find("Food is on your mind"), std::string::npos) << text;
    // The hunger line counts from the rules' limit of 100.
    const std::string hunger = makeLocToken("HungerPrint", "%d", 30);
    // This guards the subtraction below: with a shorter text it would wrap round and substr would
    // throw.
    ASSERT_GE(text.size(), hunger.size());
    EXPECT_EQ(text.substr(text.size() - hunger.size()), hunger) << text;
    text.clear();
    ASSERT_TRUE(w->getToolTip(140, 58, text, extra));
    EXPECT_NE(text.find("Lasts a minute"), std::string::npos) << text;
    // The hero is still just as hungry, but this point lies on the third icon, and the hunger line
    // belongs to the hunger effect alone.
    EXPECT_EQ(text.find("HungerPrint"), std::string::npos) << text;
}

TEST_F(StatusEffectIconsTest, SizesFromTheMenuFileGiveWayToTheWidgetsHeight) {
    // The name is written in lower case here and in mixed case in the fixture, and both must make
    // the same class of widget.
    std::unique_ptr<UIWidget> made(gUISystem->createWidget("statuseffecticons"));
    auto* w = dynamic_cast<UIStatusEffectIcons*>(made.get());
    ASSERT_NE(w, nullptr);
    const std::string block = "{\nsize 200 24\niconSize 40 40\niconOffset 5 9\nenhancementsOnly 1\n}\n";
    TextParser parser(block.data(), block.size());
    w->readBlock(parser);
    EXPECT_TRUE(w->enhancementsOnly);
    // Until finishLoading runs, the size read from the block is still in place.
    EXPECT_EQ(w->iconSize.x, 40.0f);
    // The height of 24 now overrides both keys of the block: the icons become 24 square, the step
    // becomes 24 + 2 = 26 across and 0 down, and neither 40 nor 5 and 9 remains.
    w->finishLoading();
    EXPECT_EQ(w->iconSize.x, 24.0f);
    EXPECT_EQ(w->iconSize.y, 24.0f);
    EXPECT_EQ(w->iconOffset.x, 26.0f);
    EXPECT_EQ(w->iconOffset.y, 0.0f);
    // A copy keeps its class and its keys.
    std::unique_ptr<UIWidget> copy(gUISystem->cloneWidget(w));
    auto* copied = dynamic_cast<UIStatusEffectIcons*>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_TRUE(copied->enhancementsOnly);
}
