// The skill slots over a recording client: the lines they send, when the
// plus and minus buttons and the cost show, the tool-tip's cool-down line,
// the use result, the tree layout and the quick bar's basic attack.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/data/LocalizationTokens.h"
#include "gamedata/EnumNames.h"
#include "gamedata/SkillDefinition.h"
#include "support/TestSupport.h"
#include "ui/HeadlessUi.h"
#include "ui/core/UIMenu.h"
#include "ui/core/UISystem.h"
#include "ui/widgets/UIClientAccess.h"
#include "ui/widgets/UISkillSlot.h"
#include "ui/widgets/UIUseSlot.h"

namespace {
// A hero with the skills a test gives it; every line and use is recorded.
struct RecordingClient final : UIClientAccess {
    bool hero = true;
    std::map<int32_t, int32_t> stats;
    std::map<std::pair<int32_t, int32_t>, UISkillView> skills;
    std::pair<int32_t, int32_t> weaponSkill{0, 0};
    bool power = true;
    UISkillTargetView target;
    std::vector<std::string> lines, uses, messages, refusals;

    bool hasHero() override { return hero; }
    // A stat the test has not set reads as 0; count looks first, so that asking adds no entry.
    int32_t heroStat(int32_t stat) override { return stats.count(stat) ? stats[stat] : 0; }
    bool heroSkill(int32_t tree, int32_t index, UISkillView& out) override {
        auto found = skills.find({tree, index});
        if (!hero || found == skills.end()) return false;
        // The view is copied, so a later change through SkillRig::view reaches a slot when it asks
        // again, as update does.
        out = found->second;
        return true;
    }
    void weaponAttackSkill(int32_t& tree, int32_t& index) override {
        tree = weaponSkill.first;
        index = weaponSkill.second;
    }
    void sendCommand(const std::string& line) override { lines.push_back(line); }
    bool useHeroSkill(int32_t tree, int32_t index) override {
        if (!power) return false;
        uses.push_back(std::to_string(tree) + " " + std::to_string(index));
        return true;
    }
    bool skillTarget(int32_t, int32_t, UISkillTargetView& out) override {
        out = target;
        return true;
    }
    std::string heroPowerName() override { return "Rage"; }
    // The targeted recruit's skills: definition and level by list place.
    std::map<int32_t, std::pair<const SkillDefinition*, int32_t>> recruitSkills;
    bool recruitSkill(int32_t index, const SkillDefinition*& definition, int32_t& level) override {
        auto found = recruitSkills.find(index);
        if (found == recruitSkills.end()) return false;
        definition = found->second.first;
        level = found->second.second;
        return true;
    }
    bool recruitSkillText(int32_t index, std::string& text) override {
        if (!recruitSkills.count(index)) return false;
        text = "recruit skill " + std::to_string(index);
        return true;
    }
    void showInvalidAction(const std::string& text) override { refusals.push_back(text); }
};

// Sets up an interface with no skills and a recording client for one test. A test adds skills
// first and then makes slots, which look their skill up once when made; a later change to a view
// needs another update.
struct SkillRig {
    SkillRig() : env(headlessUiSetup(fixturePath("ui/empty"))) {
        gUISystem->initialize();
        setUIClientAccess(&client);
    }
    ~SkillRig() { setUIClientAccess(nullptr); }

    // A skill at (tree, index) of the definition, at a level.
    SkillDefinition& addSkill(int32_t tree, int32_t index, int32_t level) {
        // Held by pointer, so that a definition keeps its address when the vector grows: the views
        // keep raw pointers and callers keep the reference returned here.
        definitions.push_back(std::make_unique<SkillDefinition>());
        SkillDefinition& d = *definitions.back();
        d.baseName = "Cleave";
        d.maxSkillLevel = 10;
        d.baseCost = 1;
        UISkillView view;
        // The definition also serves as the skill object, so forgetObject can be given the
        // definition's address.
        view.object = &d;
        view.definition = &d;
        view.effectiveLevel = level;
        // The maximum stands both here and in the definition, so changing it in the definition
        // alone leaves this one at 10.
        view.maxLevel = 10;
        client.skills[{tree, index}] = view;
        return d;
    }
    // Adds an empty view when the address has none, which heroSkill would then report as a skill.
    // Call addSkill for the address first.
    UISkillView& view(int32_t tree, int32_t index) { return client.skills[{tree, index}]; }
    // A slot of the tree (or, with fullDisplay off, the quick bar's copy),
    // updated once.
    std::unique_ptr<UISkillSlot> slot(int32_t tree, int32_t index, bool fullDisplay = true) {
        auto made = std::make_unique<UISkillSlot>();
        made->fullDisplay = fullDisplay;
        // The address has to be set before the update, which fetches the skill that stands there.
        made->setSlotAddress(tree, index);
        made->update(0.0f);
        return made;
    }

    // Members are destroyed from the bottom up, so the environment outlives the client and the
    // definitions. Slots that a test declares after its rig go before all of them.
    SystemsEnvironment env;
    RecordingClient client;
    std::vector<std::unique_ptr<SkillDefinition>> definitions;
};

TEST(SkillSlot, ALeftClickSpendsAPointInTheIncreaseModeAndOtherwisePicksTheSkillUp) {
    SkillRig rig;
    rig.addSkill(0, 1, 1);
    rig.addSkill(0, 2, 1);
    auto cleave = rig.slot(0, 1);
    auto other = rig.slot(0, 2);

    gUISystem->uiMode = 1;
    cleave->activate(0, true, 0, 0);
    EXPECT_EQ(rig.client.lines, std::vector<std::string>{"increaseSkill 0 1 "});
    EXPECT_EQ(gUISystem->dragObject, nullptr);

    gUISystem->uiMode = 0;
    cleave->activate(0, true, 0, 0);
    EXPECT_EQ(gUISystem->dragObject, cleave.get());
    // A click on a skill slot while a skill is carried drops the carried one
    // and picks nothing up.
    other->activate(0, true, 0, 0);
    EXPECT_EQ(gUISystem->dragObject, nullptr);
    EXPECT_EQ(rig.client.lines.size(), 1u);

    // Nothing is carried at this point, so the empty hand after the click comes from canPickup and
    // not from a drop.
    other->canPickup = false;
    other->activate(0, true, 0, 0);
    EXPECT_EQ(gUISystem->dragObject, nullptr);
    cleave->activate(1, true, 0, 0);
    EXPECT_EQ(rig.client.uses, std::vector<std::string>{"0 1"});
}

TEST(SkillSlot, PlusMinusAndCostFollowLevelMaximumAndPoints) {
    struct Case {
        const char* what;
        int32_t level, maxSkillLevel, cost, points;
        bool basic;
        int32_t startingLevel;
        bool plus, minus;
        int32_t shownCost;
        bool affordable;
    };
    // Cost 3 is payable with exactly 3 points; with 2 it is still shown, but not as affordable.
    // Level 10 of 10 shows no cost, while a maximum of 0 means no limit, so level 40 can still
    // rise. The starting level is the floor for the minus button: 1 cannot go down, 2 can. A basic
    // skill has neither button.
    const Case cases[] = {
        {"cost equal to the points", 2, 10, 3, 3, false, 0, true, true, 3, true},
        {"cost above the points", 2, 10, 3, 2, false, 0, false, true, 3, false},
        {"at its maximum level", 10, 10, 1, 5, false, 0, false, true, 0, true},
        {"no maximum", 40, 0, 1, 5, false, 0, true, true, 1, true},
        {"a basic skill", 1, 10, 1, 5, true, 0, false, false, 0, true},
        {"at its starting level", 1, 10, 1, 5, false, 1, true, false, 1, true},
        {"above its starting level", 2, 10, 1, 5, false, 1, true, true, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SkillRig rig;
        SkillDefinition& d = rig.addSkill(1, 0, c.level);
        d.maxSkillLevel = c.maxSkillLevel;
        d.basicSkill = c.basic;
        d.startingSkillLevel = c.startingLevel;
        d.baseCost = c.cost;
        rig.view(1, 0).maxLevel = c.basic ? 1 : c.maxSkillLevel;
        rig.client.stats[CharacterStat::SkillPointsLeft] = c.points;
        auto slot = rig.slot(1, 0);
        UISkillSlotIncrease plus;
        UISkillSlotDecrease minus;
        // The buttons have no address of their own: they work on the slot that is their parent.
        plus.parentWidget = minus.parentWidget = slot.get();
        EXPECT_EQ(plus.canIncrease(), c.plus);
        EXPECT_EQ(minus.canDecrease(), c.minus);
        EXPECT_EQ(slot->shownCost(), c.shownCost);
        EXPECT_EQ(slot->costAffordable(), c.affordable);

        // Both are clicked in all cases, so a button that may not act must also send nothing. The
        // client only records the line, so minus is judged at the same level as plus.
        plus.activate(0, true, 0, 0);
        minus.activate(0, true, 0, 0);
        std::vector<std::string> expected;
        if (c.plus) expected.push_back("increaseSkill 1 0 ");
        if (c.minus) expected.push_back("decreaseSkill 1 0 ");
        EXPECT_EQ(rig.client.lines, expected);
        std::string text, extra;
        EXPECT_EQ(plus.getToolTip(0, 0, text, extra), c.plus);
        EXPECT_EQ(minus.getToolTip(0, 0, text, extra), c.minus);
    }
}

TEST(SkillSlot, ButtonsWithoutASkillSlotParentDoNothing) {
    SkillRig rig;
    rig.addSkill(0, 0, 3);
    // Level 3 and nine points would allow both buttons, so only the parent can be what stops them.
    rig.client.stats[CharacterStat::SkillPointsLeft] = 9;
    UIWidget notASlot;
    UISkillSlotIncrease plus;
    UISkillSlotDecrease minus;
    // One parent is missing and one is a widget of another class; a button has to tell both from a
    // real slot before it reads slot fields. The cast gives both list entries one type.
    for (UIWidget* parent : {static_cast<UIWidget*>(nullptr), &notASlot}) {
        plus.parentWidget = minus.parentWidget = parent;
        EXPECT_FALSE(plus.canIncrease());
        EXPECT_FALSE(minus.canDecrease());
        plus.activate(0, true, 0, 0);
        minus.activate(0, true, 0, 0);
    }
    EXPECT_TRUE(rig.client.lines.empty());
}

TEST(SkillSlot, MinimumAndMaximumPointsDecideWhetherTheSlotIsDrawn) {
    struct Case {
        int32_t minPoints, maxPoints, level;
        bool shown;
    };
    // A bound of -1 is off, and both bounds are inclusive: a minimum of 1 hides level 0 and shows
    // 1, a maximum of 0 shows 0 and hides 1, and 2 to 3 shows 3.
    const Case cases[] = {{1, -1, 0, false}, {1, -1, 1, true},  {-1, 0, 0, true},
                          {-1, 0, 1, false}, {-1, -1, 7, true}, {2, 3, 3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.minPoints << " " << c.maxPoints << " at " << c.level);
        SkillRig rig;
        rig.addSkill(0, 0, c.level);
        auto slot = rig.slot(0, 0);
        slot->minPointsToShow = c.minPoints;
        slot->maxPointsToShow = c.maxPoints;
        EXPECT_EQ(slot->levelShown(), c.shown);
    }
}

TEST(SkillSlot, TheQuickBarTipCountsTheCoolDownInWholeSeconds) {
    struct Case {
        float left;
        std::string line;
        bool hasLine;
    };
    // Time left is rounded up: 1.2 gives 2 in the plural line, 0.4 gives 1 and so the singular
    // line. At 0 the text searched for is the part both names share, so its absence rules out
    // both.
    const Case cases[] = {{1.2f, "\n" + makeLocToken("CantUseForAnotherXSeconds", "%d", 2), true},
                          {0.4f, "\n$$CantUseForAnotherSecond$$", true},
                          {0.0f, "CantUseForAnother", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.left);
        SkillRig rig;
        rig.addSkill(0, 3, 1);
        rig.view(0, 3).cooldownLeft = c.left;
        rig.client.target.valid = true;
        auto copy = rig.slot(0, 3, false);
        std::string text, extra;
        ASSERT_TRUE(copy->getToolTip(0, 0, text, extra));
        EXPECT_EQ(text.find(c.line) != std::string::npos, c.hasLine) << text;
        EXPECT_NE(text.find("^c001"), std::string::npos);
        // The tree's own slot says nothing of the cool-down.
        auto tree = rig.slot(0, 3, true);
        // The strings still hold the first tip, so this also needs getToolTip to replace their
        // content and not add to it.
        ASSERT_TRUE(tree->getToolTip(0, 0, text, extra));
        EXPECT_EQ(text.find("CantUseForAnother"), std::string::npos);
    }
}

TEST(SkillSlot, TheTipNamesWhatTheTargetLacks) {
    SkillRig rig;
    SkillDefinition& d = rig.addSkill(0, 0, 1);
    d.needsEnemy = d.needsDeadBody = d.needsLockAbleObject = true;
    rig.view(0, 0).powerCost = 5;
    auto copy = rig.slot(0, 0, false);
    std::string text, extra;
    ASSERT_TRUE(copy->getToolTip(0, 0, text, extra));
    // All five lines have to be there together: one thing lacking must not keep the others from
    // being named.
    for (const std::string& line :
         {makeLocToken("NotEnoughPower", "%s", "Rage"), std::string("$$NeedAnEnemy$$"),
          std::string("$$NeedsDeadBody$$"), std::string("$$NeedsLockableObject$$"), std::string("$$OutOfRange$$")})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in " << text;

    rig.client.stats[CharacterStat::Power] = 5;
    // The slot is not updated again, so the tip has to ask for the target when it is built.
    rig.client.target = UISkillTargetView{true, true, true, true, true};
    ASSERT_TRUE(copy->getToolTip(0, 0, text, extra));
    // The shared beginning of the enemy, dead body and lockable lines, so one search covers all
    // three.
    EXPECT_EQ(text.find("$$Need"), std::string::npos) << text;
    EXPECT_EQ(text.find("OutOfRange"), std::string::npos) << text;
}

TEST(SkillSlot, UseAnswersFalseForSkillsThatAlwaysWorkOrTargetTheUser) {
    // The result and the uses are separate: the second and third rows use the skill once and still
    // answer false. In the last row false means that the client refused, and nothing is recorded.
    // So false alone does not tell a caller that the skill was not used.
    struct Case {
        bool alwaysWorks, self, power, result;
        size_t uses;
    };
    const Case cases[] = {{false, false, true, true, 1},
                          {true, false, true, false, 1},
                          {false, true, true, false, 1},
                          {false, false, false, false, 0}};
    for (const Case& c : cases) {
        SkillRig rig;
        SkillDefinition& d = rig.addSkill(2, 4, 1);
        d.alwaysWorks = c.alwaysWorks;
        d.self = c.self;
        rig.client.power = c.power;
        auto slot = rig.slot(2, 4);
        EXPECT_EQ(slot->use(false), c.result);
        EXPECT_EQ(rig.client.uses.size(), c.uses);
    }
    SkillRig rig;
    UISkillSlot empty;
    EXPECT_FALSE(empty.use(false));
    EXPECT_TRUE(rig.client.uses.empty());
}

TEST(SkillSlot, FullDisplaySlotsStandOnTheirTreeFractions) {
    SkillRig rig;
    rig.addSkill(0, 0, 1);
    rig.view(0, 0).layoutX = 0.25f;
    rig.view(0, 0).layoutY = 0.5f;
    UIMenu tree;
    tree.size = Vec2{400.0f, 300.0f};
    auto slot = std::make_unique<UISkillSlot>();
    slot->menu = &tree;
    slot->size = Vec2{32.0f, 32.0f};
    // A start that differs from the expected result on both axes, so an update that moved nothing
    // would fail.
    slot->position = Vec2{5.0f, 5.0f};
    slot->setSlotAddress(0, 0);
    slot->update(0.0f);
    // The fraction gives the slot's centre, so half its size comes off: 100 - 16 = 84 across and
    // 150 - 16 = 134 down.
    EXPECT_FLOAT_EQ(slot->position.x, 400.0f * 0.25f - 16.0f);
    EXPECT_FLOAT_EQ(slot->position.y, 300.0f * 0.5f - 16.0f);

    // A hard-coded place keeps the menu file's position.
    rig.definitions.back()->hardCodedLocation = true;
    slot->position = Vec2{5.0f, 5.0f};
    slot->update(0.0f);
    EXPECT_FLOAT_EQ(slot->position.x, 5.0f);
    slot->menu = nullptr;
}

TEST(SkillSlot, OnlyTheQuickBarCopyOfTheBasicAttackFollowsTheWeapon) {
    SkillRig rig;
    // Both skills are basic attacks and the weapon points at the second, so following it shows as
    // index 5 instead of 0.
    rig.addSkill(0, 0, 1).basicAttack = true;
    rig.addSkill(0, 5, 1).basicAttack = true;
    rig.client.weaponSkill = {0, 5};
    auto tree = rig.slot(0, 0, true);
    int32_t kind = 0, container = 0, index = 0;
    tree->getSlotAddress(kind, container, index);
    EXPECT_EQ(index, 0);
    auto copy = rig.slot(0, 0, false);
    copy->getSlotAddress(kind, container, index);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(container, 0);
    EXPECT_EQ(index, 5);
}

TEST(SkillSlot, WithoutTheSkillTheSlotIsHiddenAndBlack) {
    SkillRig rig;
    auto slot = rig.slot(1, 7);
    EXPECT_FALSE(slot->isVisible(false));
    EXPECT_EQ(slot->textureName, "Textures/black.tga");
    std::string text, extra;
    EXPECT_FALSE(slot->getToolTip(0, 0, text, extra));
    slot->activate(0, true, 0, 0);
    EXPECT_EQ(gUISystem->dragObject, nullptr);

    // A skill the hero has not learned explains itself; a learned one does not.
    rig.addSkill(1, 7, 0);
    // Level 0 is enough for the slot to be visible: what hid it before was the lack of a view, not
    // of a level.
    slot->update(0.0f);
    EXPECT_TRUE(slot->isVisible(false));
    slot->explainUnavailable();
    ASSERT_EQ(rig.client.refusals.size(), 1u);
    EXPECT_NE(rig.client.refusals[0].find("DontHaveXSkill"), std::string::npos);
    rig.view(1, 7).effectiveLevel = 1;
    slot->update(0.0f);
    slot->explainUnavailable();
    EXPECT_EQ(rig.client.refusals.size(), 1u);
    // The owner forgets the skill: the slot lets go of it.
    slot->forgetObject(rig.definitions.back().get());
    // No update comes between, as the client still has the skill and the slot would fetch it
    // again.
    EXPECT_FALSE(slot->isVisible(false));
}

TEST(SkillSlot, TheRecruitSlotShowsTheTargetedRecruitsSkillAndLevel) {
    SkillRig rig;
    SkillDefinition& mend = rig.addSkill(0, 0, 1);
    mend.textureName = "Textures/Icons/skillMend.tga";
    rig.client.recruitSkills[1] = {&mend, 0};
    UISkillSlotRecruit slot;
    std::string text, extra;
    // Place 1 is the only one filled: -1 is no place at all, 0 and 2 are its empty neighbours.
    for (int32_t index : {-1, 0, 2}) {
        slot.skillIndex = index;
        slot.update(0.0f);
        EXPECT_EQ(slot.skillDefinition, nullptr) << index;
        // -1 marks an empty slot, because 0 is a level a recruit's skill can have.
        EXPECT_EQ(slot.recruitSkillLevel, -1) << index;
        EXPECT_EQ(slot.textureName, "Textures/black.tga") << index;
        EXPECT_FALSE(slot.getToolTip(0, 0, text, extra)) << index;
    }
    // Level 0 is a level too: the slot shows the skill and its "0".
    slot.skillIndex = 1;
    slot.update(0.0f);
    EXPECT_EQ(slot.skillDefinition, &mend);
    EXPECT_EQ(slot.recruitSkillLevel, 0);
    EXPECT_EQ(slot.textureName, "Textures/Icons/skillMend.tga");
    ASSERT_TRUE(slot.getToolTip(0, 0, text, extra));
    EXPECT_EQ(text, "recruit skill 1");
    // Without a targeted recruit the slot empties again.
    rig.client.recruitSkills.clear();
    // skillIndex is still 1, so the slot has to drop its definition and not keep the last one
    // found.
    slot.update(0.0f);
    EXPECT_EQ(slot.skillDefinition, nullptr);
    EXPECT_FALSE(slot.getToolTip(0, 0, text, extra));
}

TEST(SkillSlot, TheFactoryMakesEachClassAndClonesKeepTheSlotFields) {
    SkillRig rig;
    struct Case {
        const char* type;
        bool slot, increase, decrease, recruit;
    };
    // One cast may succeed for each type, so the table also shows that none of the four classes
    // derives from another.
    const Case cases[] = {{"SkillSlot", true, false, false, false},
                          {"SkillSlotIncrease", false, true, false, false},
                          {"SkillSlotDecrease", false, false, true, false},
                          {"SkillSlotRecruit", false, false, false, true}};
    for (const Case& c : cases) {
        std::unique_ptr<UIWidget> made(gUISystem->createWidget(c.type));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(dynamic_cast<UISkillSlot*>(made.get()) != nullptr, c.slot) << c.type;
        EXPECT_EQ(dynamic_cast<UISkillSlotIncrease*>(made.get()) != nullptr, c.increase) << c.type;
        EXPECT_EQ(dynamic_cast<UISkillSlotDecrease*>(made.get()) != nullptr, c.decrease) << c.type;
        EXPECT_EQ(dynamic_cast<UISkillSlotRecruit*>(made.get()) != nullptr, c.recruit) << c.type;
        EXPECT_TRUE(made->canClick || c.recruit) << c.type;
    }
    std::unique_ptr<UIWidget> made(gUISystem->createWidget("SkillSlot"));
    auto* slot = static_cast<UISkillSlot*>(made.get());
    EXPECT_EQ(slot->clickButton, 6);
    EXPECT_TRUE(slot->showHotKey);
    slot->setSlotAddress(2, 9);
    slot->fullDisplay = false;
    slot->minPointsToShow = 1;
    std::unique_ptr<UIWidget> clone(gUISystem->cloneWidget(slot));
    // The cast checks that the clone is of the slot's own class and not just a plain widget.
    auto* copy = dynamic_cast<UISkillSlot*>(clone.get());
    ASSERT_NE(copy, nullptr);
    int32_t kind = 0, container = 0, index = 0;
    copy->getSlotAddress(kind, container, index);
    EXPECT_EQ(std::make_pair(container, index), std::make_pair(2, 9));
    EXPECT_FALSE(copy->fullDisplay);
    EXPECT_EQ(copy->minPointsToShow, 1);
}
}  // namespace

namespace {
TEST(SkillSlot, TheContentSkillTreeWiresEveryButtonToItsSlot) {
    // Reads the content directory, not a fixture, so a change to the skill tree's menus there can
    // fail this test.
    SystemsEnvironment env(headlessUiSetup(fixturePath("../../content")));
    gUISystem->initialize();
    UIMenu* screen = gUISystem->findMenu("SkillTree");
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->subMenus.size(), 3u);
    for (int32_t tree = 0; tree < 3; ++tree) {
        EXPECT_EQ(screen->subMenus[size_t(tree)]->name, "SkillTree" + std::to_string(tree));
        for (int32_t index = 0; index < 4; ++index) {
            // A widget is found by menu and name joined by two colons: SkillTree0::Skill0, and
            // with Plus or Minus added its buttons.
            const std::string prefix = "SkillTree" + std::to_string(tree) + "::Skill" + std::to_string(index);
            SCOPED_TRACE(prefix);
            auto* slot = dynamic_cast<UISkillSlot*>(gUISystem->findWidget(prefix));
            ASSERT_NE(slot, nullptr);
            int32_t kind = 0, container = 0, at = 0;
            slot->getSlotAddress(kind, container, at);
            // The address comes from the loaded menu, so an entry copied with the wrong tree or
            // index is caught here.
            EXPECT_EQ(std::make_pair(container, at), std::make_pair(tree, index));
            EXPECT_TRUE(slot->fullDisplay);
            auto* plus = dynamic_cast<UISkillSlotIncrease*>(gUISystem->findWidget(prefix + "Plus"));
            auto* minus = dynamic_cast<UISkillSlotDecrease*>(gUISystem->findWidget(prefix + "Minus"));
            ASSERT_NE(plus, nullptr);
            ASSERT_NE(minus, nullptr);
            // The buttons act on their parent, so a wrong link would send another skill's address.
            EXPECT_EQ(plus->parentWidget, slot);
            EXPECT_EQ(minus->parentWidget, slot);
        }
    }
    // The log has gathered the load by now; neither message may stand in it for an unknown
    // parameter or widget.
    EXPECT_EQ(env.log().find("Unknown menu parm"), std::string::npos) << env.log();
    EXPECT_EQ(env.log().find("Unknown widget"), std::string::npos);
}
}  // namespace
