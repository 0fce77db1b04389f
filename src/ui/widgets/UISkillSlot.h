#pragma once
// The skill slots: one skill of the local hero shown by its icon (in the
// skill tree, on the quick bar or carried under the mouse), the plus and
// minus buttons that spend and take back its points, and one skill of the
// recruit the hero targets.
#include <cstdint>
#include <string>

#include "engine/resources/Resource.h"
#include "ui/widgets/UIClientAccess.h"
#include "ui/widgets/UISlotBase.h"

class SkillDefinition;

class UISkillSlot : public UISlotBase {
public:
    UISkillSlot();
    ~UISkillSlot() override;
    UISkillSlot(const UISkillSlot&);
    UISkillSlot& operator=(const UISkillSlot&) = delete;

    void draw() override;
    void update(float seconds) override;
    void activate(int32_t button, bool down, int32_t x, int32_t y) override;
    bool getToolTip(int32_t x, int32_t y, std::string& text, std::string& extra) override;
    void forgetObject(const void* object) override;
    bool isVisible(bool checkMenu) override;
    bool readProperty(const std::string& key, TextParser& parser) override;
    bool isPassiveSkill() override;
    UIWidget* cloneSelf() const override;

    void getSlotAddress(int32_t& kind, int32_t& container, int32_t& index) override;
    void setSlotAddress(int32_t container, int32_t index) override;
    void clearSlotAddress() override { setSlotAddress(-1, -1); }
    int32_t getObjectId() override { return -1; }
    void setObjectById(int32_t id) override { (void)id; }
    bool refreshObject() override { return true; }
    void explainUnavailable() override;
    bool use(bool repeat) override;

    // Shown in the tree's full picture: not the quick bar's copy, not dragged.
    bool inFullDisplay() const { return fullDisplay && !drawnAsDragObject; }
    bool hasLearnedSkill() const;
    // Looks the skill up again and, when found, moves the slot to its place.
    void refreshSkill();
    // Where the slot of a skill stands: centred on the skill's tree fractions
    // of the menu in full display, else where it is.
    Vec2 layoutPosition(const UISkillView& view) const;
    // Drawn at the skill's level, by minPointsToShow and maxPointsToShow.
    bool levelShown() const;
    // The next point's cost as the tree shows it beside the slot; 0 for none
    // (a basic skill, a skill at its maximum, a free point).
    int32_t shownCost() const;
    // The hero has the skill points for the next point (drawn green, else red).
    bool costAffordable() const;
    // The skill points the next point costs.
    static int32_t nextPointCost(const UISkillView& view);

    int32_t tree = -1;
    int32_t skillIndex = -1;
    // The skill as the last update found it; `skill.object` is null for none.
    UISkillView skill;
    bool canPickup = true;
    int32_t minPointsToShow = -1, maxPointsToShow = -1;
    bool iconOnly = false;
    bool hideNumbers = false;
    bool manaHint = false;
    ResourceHandle wipeImage;
    ResourceHandle outlineShader;
};

// The plus and minus buttons beside a skill slot (their parent widget).
class UISkillSlotIncrease : public UIWidget {
public:
    UISkillSlotIncrease() { canClick = true; }
    UISkillSlotIncrease(const UISkillSlotIncrease&) = default;
    UISkillSlotIncrease& operator=(const UISkillSlotIncrease&) = delete;
    void draw() override;
    void activate(int32_t button, bool down, int32_t x, int32_t y) override;
    bool getToolTip(int32_t x, int32_t y, std::string& text, std::string& extra) override;
    UIWidget* cloneSelf() const override;
    bool canIncrease();
};

class UISkillSlotDecrease : public UIWidget {
public:
    UISkillSlotDecrease() { canClick = true; }
    UISkillSlotDecrease(const UISkillSlotDecrease&) = default;
    UISkillSlotDecrease& operator=(const UISkillSlotDecrease&) = delete;
    void draw() override;
    void activate(int32_t button, bool down, int32_t x, int32_t y) override;
    bool getToolTip(int32_t x, int32_t y, std::string& text, std::string& extra) override;
    bool canDecrease();
};

// One skill of the targeted recruit, with the recruit's level in it.
class UISkillSlotRecruit : public UIWidget {
public:
    UISkillSlotRecruit();
    ~UISkillSlotRecruit() override;
    UISkillSlotRecruit(const UISkillSlotRecruit&);
    UISkillSlotRecruit& operator=(const UISkillSlotRecruit&) = delete;
    void draw() override;
    void update(float seconds) override;
    bool getToolTip(int32_t x, int32_t y, std::string& text, std::string& extra) override;
    bool readProperty(const std::string& key, TextParser& parser) override;
    UIWidget* cloneSelf() const override;

    int32_t skillIndex = -1;
    const SkillDefinition* skillDefinition = nullptr;
    int32_t recruitSkillLevel = -1;
    ResourceHandle outlineShader;
};
