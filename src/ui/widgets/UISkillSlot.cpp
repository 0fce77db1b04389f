/*
 * Shows single skills as icons and turns clicks on them into use, drag or point commands. A slot's
 * update fetches a fresh view of its skill from the client; draw, the tooltip and the plus and
 * minus buttons then read that stored view. The buttons hold no skill of their own: they reach the
 * slot through their parent widget and repeat their own test before drawing, explaining or acting.
 * Points are changed by sending a request, so a new level appears only once the view has been
 * fetched again. The recruit's slot works apart from these and only displays.
 */
#include "ui/widgets/UISkillSlot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/ColorSystem.h"
#include "engine/core/StringUtils.h"
#include "engine/core/TextParser.h"
#include "engine/data/LocalizationTokens.h"
#include "engine/resources/ResourceSystem.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/SkillDefinition.h"
#include "graphics/GraphicsSystem.h"
#include "ui/widgets/UINameTables.h"
#include "ui/widgets/UITextSupport.h"
#include "ui/widgets/UIUseSlot.h"
#include "ui/widgets/UIWidgetHost.h"

namespace {
using uitext::requestImage;

// The interface mode in which a left click on a skill spends a point.
constexpr int32_t kIncreaseSkillMode = 1;
// A button number no mouse has: the click commands never run, and both
// buttons reach activate.
constexpr int32_t kNoClickButton = 6;

void namedColour(const char* name, float out[3]) { uitext::tableColour(colorTypeFromName(name), out); }

// Sixteen bytes are enough for the longest value, the eleven characters of -2147483648 and the
// terminator.
std::string number(int32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return text;
}

// Builds the text of a point command: increaseSkill with tree 1 and index 4 gives "increaseSkill 1
// 4 ", with a space at the end.
std::string skillLine(const char* command, int32_t tree, int32_t index) {
    char line[64];
    std::snprintf(line, sizeof line, "%s %d %d ", command, tree, index);
    return line;
}

// The slot font: the game data's third font, or its first with fewer.
void useSlotFont(UIWidget& widget) {
    // Without game data or with an empty font list the widget keeps its font. Past this line entry
    // 0 exists, so the fallback stays in range.
    if (!gGameData || gGameData->fontNames.empty()) return;
    widget.setFont(gGameData->getFontName(gGameData->fontNames.size() >= 3 ? 2 : 0));
}

// Null both for a button without a parent and for a parent of another kind.
UISkillSlot* parentSkillSlot(UIWidget* parent) { return dynamic_cast<UISkillSlot*>(parent); }

void playSkillIncreaseSound() {
    ResourceHandle sound;
    uitext::requestSystemSound("SoundNameSkillIncrease", sound);
    uitext::playInterfaceSound(sound);
}
}  // namespace

// ---- The skill slot ----

UISkillSlot::UISkillSlot() {
    canClick = true;
    showHotKey = true;
    clickButton = kNoClickButton;
    useSlotFont(*this);
    // Without a graphics system the wipe handle stays as constructed.
    if (gGraphicsSystem) wipeImage = gGraphicsSystem->standardHandle(0);
    requestImage("Textures/outline2.tga", outlineShader);
}

UISkillSlot::UISkillSlot(const UISkillSlot&) = default;

// update queues the help hint under the address of textureHandle, so the hint is withdrawn by that
// same address while the member still exists.
UISkillSlot::~UISkillSlot() {
    // A ready hint may still show the icon.
    uiClient().removeHelpHint(&textureHandle);
    wipeImage.release();
    outlineShader.release();
}

UIWidget* UISkillSlot::cloneSelf() const {
    UISkillSlot* copy = new UISkillSlot(*this);
    // A copy made while the mouse is held on the original must not start out as held too.
    copy->mouseRepeating = false;
    return copy;
}

// Keys match in any letter case. A key handled here returns false; the others go on to the base
// widget.
bool UISkillSlot::readProperty(const std::string& key, TextParser& parser) {
    auto is = [&](const char* word) { return compareNoCaseC(key, word) == 0; };
    if (is("skillIndex")) {
        // The key takes two numbers and the tree comes first: 2 5 means skill 5 of tree 2.
        // Swapping the reads would swap the address.
        tree = parser.intOrZero(false);
        skillIndex = parser.intOrZero(false);
    } else if (is("canPickup")) {
        canPickup = parser.boolOrFalse();
    } else if (is("minPointsToShow")) {
        minPointsToShow = parser.intOrZero(false);
    } else if (is("maxPointsToShow")) {
        maxPointsToShow = parser.intOrZero(false);
    } else if (is("iconOnly")) {
        iconOnly = parser.boolOrFalse();
    } else if (is("hideNumbers")) {
        hideNumbers = parser.boolOrFalse();
    } else if (is("manaHint")) {
        manaHint = parser.boolOrFalse();
    } else if (is("outlineShader")) {
        requestImage(parser.readString(false), outlineShader);
    } else if (is("fullDisplay")) {
        fullDisplay = parser.boolOrFalse();
    } else {
        return UIWidget::readProperty(key, parser);
    }
    return false;
}

// A skill's address uses the tree as its container, the same order in which setSlotAddress takes
// it back.
void UISkillSlot::getSlotAddress(int32_t& kind, int32_t& container, int32_t& index) {
    kind = int32_t(SlotKind::Skill);
    container = tree;
    index = skillIndex;
}

// Only the address changes here. The stored view still describes the former skill until
// refreshSkill runs.
void UISkillSlot::setSlotAddress(int32_t container, int32_t index) {
    tree = container;
    skillIndex = index;
}

// The whole view goes, not just the object pointer, because its other fields describe that same
// object. isVisible then hides the slot.
void UISkillSlot::forgetObject(const void* object) {
    if (object && object == skill.object) skill = UISkillView{};
}

bool UISkillSlot::isVisible(bool checkMenu) { return UIWidget::isVisible(checkMenu) && skill.object; }

bool UISkillSlot::isPassiveSkill() { return skill.object && skill.definition && skill.definition->passive; }

// A skill the hero can see but has no level in counts as not learned, and an address of -1 never
// does.
bool UISkillSlot::hasLearnedSkill() const {
    return uiClient().hasHero() && tree != -1 && skillIndex != -1 && skill.object && skill.effectiveLevel > 0;
}

// A skill tied to a stat requirement costs no skill points, so it yields 0. Otherwise the cost
// grows with the level: base 2 and increase 1 at level 3 give 2 + 3 * 1 = 5. The maximum level
// plays no part here; shownCost and canIncrease test it themselves.
int32_t UISkillSlot::nextPointCost(const UISkillView& view) {
    const SkillDefinition* d = view.definition;
    if (!d || d->statReq != CharacterStat::None) return 0;
    return d->baseCost + view.effectiveLevel * d->costIncreasePerLevel;
}

// Both bounds are inclusive and -1 leaves one open. With 1 and 3, levels 1 to 3 are drawn, while 0
// and 4 are not.
bool UISkillSlot::levelShown() const {
    const int32_t level = skill.effectiveLevel;
    return (minPointsToShow == -1 || level >= minPointsToShow) && (maxPointsToShow == -1 || level <= maxPointsToShow);
}

int32_t UISkillSlot::shownCost() const {
    if (!skill.definition || skill.definition->basicSkill) return 0;
    // A maxLevel of 0 means no limit, so it must not be compared with the level: 0 <= 0 would hide
    // the cost of an unlearned skill.
    if (skill.maxLevel != 0 && skill.maxLevel <= skill.effectiveLevel) return 0;
    return std::max(0, nextPointCost(skill));
}

// Having exactly the cost is enough: 3 points pay for a cost of 3.
bool UISkillSlot::costAffordable() const {
    return uiClient().heroStat(CharacterStat::SkillPointsLeft) >= nextPointCost(skill);
}

// The result is relative to the menu. The layout fractions name the centre of the slot, so half
// its size is taken off: 0.5 of a menu 800 wide, with a slot 64 wide, gives 400 - 32 = 368.
// Outside the full display, or for a skill with a hard-coded location, this slot's own position is
// returned whatever view was passed.
Vec2 UISkillSlot::layoutPosition(const UISkillView& view) const {
    if (!view.object) return Vec2{0.0f, 0.0f};
    if (inFullDisplay() && view.definition && !view.definition->hardCodedLocation && menu) {
        const Vec2 area = menu->menuSize();
        const Vec2 s = getScreenSize();
        return Vec2{view.layoutX * area.x - s.x * 0.5f, view.layoutY * area.y - s.y * 0.5f};
    }
    return position;
}

// The view is emptied first and again after a failed lookup, so neither the former skill nor a
// half-filled answer remains.
void UISkillSlot::refreshSkill() {
    skill = UISkillView{};
    UIClientAccess& client = uiClient();
    if (!client.hasHero()) return;
    if (client.heroSkill(tree, skillIndex, skill) && skill.object)
        position = layoutPosition(skill);
    else
        skill = UISkillView{};
}

// The lookup must come first, since texture, tint and hint are all taken from the fresh view.
// Without a hero the old view is left standing, and draw and getToolTip therefore ask for the hero
// again.
void UISkillSlot::update(float seconds) {
    (void)seconds;
    UIClientAccess& client = uiClient();
    if (!client.hasHero()) return;
    refreshSkill();
    if (!skill.object || !skill.definition) {
        setTexture("Textures/black.tga");
        return;
    }
    const SkillDefinition& d = *skill.definition;
    setTexture(d.textureName);
    const int32_t power = client.heroStat(CharacterStat::Power);
    // In the full display the tint warns only of missing power, and only with manaHint set.
    // Elsewhere white needs a learned skill with a usable value of 0; any other value gives light
    // red.
    if (inFullDisplay())
        namedColour(manaHint && skill.powerCost > power ? "LightRed" : "White", color);
    else
        namedColour(hasLearnedSkill() && skill.usable == 0 ? "White" : "LightRed", color);
    if (d.showSkillHint && hasLearnedSkill()) {
        const bool ready = skill.statesMatch && skill.powerCost <= power && skill.cooldownLeft <= 0.0f;
        // The hint is queued only on the change to ready. When a cooldown runs out it appears
        // once, and later updates add none until the skill has been seen unready again.
        if (ready && !wasReady) client.queueHelpHint(&textureHandle);
        wasReady = ready;
    }
    // The quick bar's basic attack follows the equipped weapon.
    if (!inFullDisplay() && d.basicAttack) {
        int32_t weaponTree = -1, weaponSkill = -1;
        client.weaponAttackSkill(weaponTree, weaponSkill);
        // Comparing first means the quick bar saves on a change of weapon skill, not on every
        // update.
        if (weaponTree != tree || weaponSkill != skillIndex) {
            // The view and the icon set above still belong to the former skill; the next update
            // fetches the new one.
            setSlotAddress(weaponTree, weaponSkill);
            // The quick bar keeps the new skill in the hero's record.
            if (auto* useSlot = dynamic_cast<UIUseSlot*>(parentWidget)) useSlot->saveToPlayer();
        }
    }
}

void UISkillSlot::draw() {
    if (!isVisible(false) || !uiClient().hasHero() || !gGraphicsSystem) return;
    if (!levelShown()) return;
    const int32_t level = skill.effectiveLevel;
    // The icon goes down first because the wipe, outline and numbers are painted over it.
    UIWidget::draw();
    if (iconOnly) return;
    const Vec2 p = getScreenPosition(false);
    const Vec2 s = getScreenSize();
    // The wipe darkens the part of the icon given by the cooldown fraction, and is left out once
    // that reaches 0.
    if (skill.cooldownFraction > 0.0f) {
        float black[3];
        namedColour("Black", black);
        gGraphicsSystem->drawClockWipe(wipeImage, p.x, p.y, s.x, s.y, black, 0.75f, skill.cooldownFraction);
    }
    if (!skill.definition) return;
    const SkillDefinition& d = *skill.definition;
    float colour[3];
    if (hasLearnedSkill()) {
        namedColour("Gold", colour);
        gGraphicsSystem->drawImage(outlineShader, p.x, p.y, p.x + s.x, p.y + s.y, colour, 1.0f, false, false, false);
        if (inFullDisplay() && !d.basicSkill && !hideNumbers) {
            const std::string levelText = number(level);
            textAlignment = textOrientationFromName("Center");
            const ResourceHandle& font = gGraphicsSystem->standardHandle(3);
            const TextSize t = gGraphicsSystem->measureText(levelText, font);
            // Puts the level into the lower right corner by its measured size. A slot at x 100, 64
            // wide, with text 10 wide starts it at 100 + 64 - 10 - 1 = 153.
            const float x = p.x + s.x - t.width - 1.0f, y = p.y + s.y - t.height + 1.0f;
            namedColour("White", colour);
            gGraphicsSystem->drawText(levelText, font, x, y, colour, true, 1.0f);
            gGraphicsSystem->drawText(levelText, font, x, y, colour, false, 1.0f);
        }
    }
    // What follows, the cost and the frame around linked skills, belongs to the tree's full
    // display alone.
    if (!inFullDisplay() || hideNumbers) return;
    // A cost of 0 prints nothing, so free, basic and fully raised skills show no number.
    if (const int32_t cost = shownCost()) {
        textAlignment = textOrientationFromName("BottomLeft");
        namedColour(costAffordable() ? "Green" : "Red", colour);
        drawTextAt(Vec2{p.x + s.x + 8.0f, p.y + s.y * 0.35f}, number(cost), colour, true);
    }
    UISkillView linked;
    // Only the skill marked as the linked end draws the frame, and only if its partner can be
    // looked up.
    if (d.linkedEnd && skill.linkedTree != -1 && uiClient().heroSkill(skill.linkedTree, skill.linkedIndex, linked) &&
        linked.object) {
        const Vec2 a = layoutPosition(skill), b = layoutPosition(linked);
        // The slot further left supplies the first corner and the other one the second. Slots at x
        // 40 and 200, 64 wide in a menu at 0, give a frame from 37 to 267. The menu position is
        // added because layoutPosition leaves it out.
        const Vec2 first = b.x <= a.x ? b : a, second = b.x <= a.x ? a : b;
        const Vec2 m = menu ? menu->menuPosition() : Vec2{0.0f, 0.0f};
        namedColour("White", colour);
        gGraphicsSystem->drawRect2D(Vec2{first.x + m.x - 3.0f, first.y + m.y - 3.0f},
                                    Vec2{second.x + m.x + s.x + 3.0f, second.y + m.y + s.y + 3.0f}, 1.0f, colour);
    }
}

// The description is fetched by address, while the reasons against using the skill come from the
// stored view and a fresh look at the target. Those reasons are added outside the full display
// only, and several can appear together.
bool UISkillSlot::getToolTip(int32_t x, int32_t y, std::string& text, std::string& extra) {
    UIClientAccess& client = uiClient();
    if (!skill.object || !skill.definition || iconOnly || !client.hasHero()) return false;
    const SkillDefinition& d = *skill.definition;
    text = client.heroSkillText(tree, skillIndex, UIClientAccess::SkillText::Description);
    text += "\n" + hotKeyText("$$use$$");
    if (!inFullDisplay()) {
        UISkillTargetView target;
        client.skillTarget(tree, skillIndex, target);
        text += "^c001";
        // Rounding up keeps a line on show until the cooldown is over: 0.3 seconds left reads as
        // one second, 1.2 as two, and 0 adds nothing.
        const int32_t seconds = int32_t(std::ceil(skill.cooldownLeft));
        if (seconds == 1)
            text += "\n$$CantUseForAnotherSecond$$";
        else if (seconds >= 2)
            text += "\n" + makeLocToken("CantUseForAnotherXSeconds", "%d", seconds);
        if (skill.powerCost > client.heroStat(CharacterStat::Power))
            text += "\n" + makeLocToken("NotEnoughPower", "%s", client.heroPowerName().c_str());
        if (d.needsEnemy && !target.enemyUnderCursor) text += "\n$$NeedAnEnemy$$";
        // No target and a target that is not a corpse lead to the same line; the lock test below
        // works alike.
        if (d.needsDeadBody && !(target.hasTarget && target.corpse)) text += "\n$$NeedsDeadBody$$";
        if (d.needsLockAbleObject && !(target.hasTarget && target.lockable)) text += "\n$$NeedsLockableObject$$";
        if (!target.valid) text += "\n$$OutOfRange$$";
        text += "^c145";
    }
    // Asking for the tooltip also brings up help topics that fit the skill.
    if (skill.affectsCombatPercents) client.showHelpTopic("FindCombatPercents");
    if (skill.givesDistraction) client.showHelpTopic("Distractions");
    if (d.requiredEntityStateOne != 0) client.showHelpTopic("StateRequirements");
    UIWidget::getToolTip(x, y, text, extra);
    return true;
}

void UISkillSlot::activate(int32_t button, bool down, int32_t x, int32_t y) {
    (void)down, (void)x, (void)y;
    if (button == 0) {
        // The increase mode comes before dragging, so in it a left click sends the command and
        // neither picks up nor drops a skill.
        if (gUIWidgetHost && gUIWidgetHost->interfaceMode() == kIncreaseSkillMode) {
            uiClient().sendCommand(skillLine("increaseSkill", tree, skillIndex));
            return;
        }
        // A click while a skill is carried only drops it; picking up this one takes another click.
        // Carried objects that are not skill slots do not stop the pick-up.
        UIWidget* dragged = uiDragObject();
        if (dynamic_cast<UISkillSlot*>(dragged))
            setUIDragObject(nullptr);
        else if (skill.object && canPickup)
            setUIDragObject(this);
    } else if (button == 1) {
        use(false);
    }
}

// False does not always mean failure: it is also returned after a successful use of a skill that
// always works or targets the hero. A used skill whose definition cannot be found returns true.
bool UISkillSlot::use(bool repeat) {
    (void)repeat;
    UIClientAccess& client = uiClient();
    if (tree == -1 || skillIndex == -1 || !client.hasHero()) return false;
    if (!client.useHeroSkill(tree, skillIndex)) return false;
    UISkillView view;
    if (!client.heroSkill(tree, skillIndex, view) || !view.definition) return true;
    return !(view.definition->alwaysWorks || view.definition->self);
}

// Silent for a learned skill, and for an empty slot, which has no name to put into the message.
void UISkillSlot::explainUnavailable() {
    if (hasLearnedSkill() || !skill.object || !skill.definition) return;
    uiClient().showInvalidAction(makeLocToken("DontHaveXSkill", "%s", skill.definition->baseName.c_str()));
}

// ---- Plus and minus ----

bool UISkillSlotIncrease::canIncrease() {
    UISkillSlot* slot = parentSkillSlot(parentWidget);
    if (!slot || !slot->skill.object || !slot->skill.definition || !uiClient().hasHero()) return false;
    const SkillDefinition& d = *slot->skill.definition;
    // A basic skill can be raised once at most, whatever maximum its definition gives.
    const int32_t max = d.basicSkill ? 1 : d.maxSkillLevel;
    // A maxLevel of 0 in the view lifts the limit. Level 5 of 5 is refused when maxLevel is 5 but
    // passes when it is 0.
    if (!(slot->skill.effectiveLevel < max || slot->skill.maxLevel == 0)) return false;
    return UISkillSlot::nextPointCost(slot->skill) <= uiClient().heroStat(CharacterStat::SkillPointsLeft);
}

// Points can be taken back only down to the starting level: with a start of 1, level 2 can drop
// and level 1 cannot. Basic skills never drop.
bool UISkillSlotDecrease::canDecrease() {
    UISkillSlot* slot = parentSkillSlot(parentWidget);
    if (!slot || !slot->skill.object || !slot->skill.definition || !uiClient().hasHero()) return false;
    const SkillDefinition& d = *slot->skill.definition;
    return !d.basicSkill && slot->skill.effectiveLevel > d.startingSkillLevel;
}

// Only the drawing is skipped when no point can be spent. Clicks and tooltips do not pass through
// here, so they make the same test themselves.
void UISkillSlotIncrease::draw() {
    if (canIncrease()) UIWidget::draw();
}

void UISkillSlotDecrease::draw() {
    if (canDecrease()) UIWidget::draw();
}

UIWidget* UISkillSlotIncrease::cloneSelf() const {
    UISkillSlotIncrease* copy = new UISkillSlotIncrease(*this);
    copy->mouseRepeating = false;
    return copy;
}

bool UISkillSlotIncrease::getToolTip(int32_t x, int32_t y, std::string& text, std::string& extra) {
    (void)x, (void)y, (void)extra;
    if (!canIncrease()) return false;
    // canIncrease has just found a parent slot with a definition, so both can be used without
    // another test.
    const UISkillSlot& slot = *parentSkillSlot(parentWidget);
    text = makeLocToken("LeftClickToIncreaseXByY", "%s %d", slot.skill.definition->baseName.c_str(), 1) + "\n" +
           uiClient().heroSkillText(slot.tree, slot.skillIndex, UIClientAccess::SkillText::Cost);
    return true;
}

bool UISkillSlotDecrease::getToolTip(int32_t x, int32_t y, std::string& text, std::string& extra) {
    (void)x, (void)y, (void)extra;
    if (!canDecrease()) return false;
    const UISkillSlot& slot = *parentSkillSlot(parentWidget);
    text = makeLocToken("SkillDecreaseClick", "%s", slot.skill.definition->baseName.c_str()) + "\n" +
           uiClient().heroSkillText(slot.tree, slot.skillIndex, UIClientAccess::SkillText::Refund);
    return true;
}

void UISkillSlotIncrease::activate(int32_t button, bool down, int32_t x, int32_t y) {
    (void)down, (void)x, (void)y;
    if (button != 0 || !canIncrease()) return;
    const UISkillSlot& slot = *parentSkillSlot(parentWidget);
    // The command is sent only when the template hero did not take the point, so one click never
    // does both. The sound plays either way.
    if (!uiClient().raiseTemplateHeroSkill(slot.tree, slot.skillIndex))
        uiClient().sendCommand(skillLine("increaseSkill", slot.tree, slot.skillIndex));
    playSkillIncreaseSound();
}

void UISkillSlotDecrease::activate(int32_t button, bool down, int32_t x, int32_t y) {
    (void)down, (void)x, (void)y;
    if (button != 0 || !canDecrease()) return;
    const UISkillSlot& slot = *parentSkillSlot(parentWidget);
    // Taking a point back goes out as a command in every case, and shares the sound of the plus
    // button.
    uiClient().sendCommand(skillLine("decreaseSkill", slot.tree, slot.skillIndex));
    playSkillIncreaseSound();
}

// ---- The recruit's skill ----

UISkillSlotRecruit::UISkillSlotRecruit() { requestImage("Textures/outline.tga", outlineShader); }

UISkillSlotRecruit::UISkillSlotRecruit(const UISkillSlotRecruit&) = default;

UISkillSlotRecruit::~UISkillSlotRecruit() { outlineShader.release(); }

UIWidget* UISkillSlotRecruit::cloneSelf() const {
    UISkillSlotRecruit* copy = new UISkillSlotRecruit(*this);
    copy->mouseRepeating = false;
    return copy;
}

// Takes a single number, unlike the hero's slot, because a recruit's skill is addressed without a
// tree.
bool UISkillSlotRecruit::readProperty(const std::string& key, TextParser& parser) {
    if (compareNoCaseC(key, "skillIndex") != 0) return UIWidget::readProperty(key, parser);
    skillIndex = parser.intOrZero(false);
    return false;
}

// The old result is cleared before the lookup, so a recruit no longer targeted leaves nothing
// behind. The answer goes through locals and is kept only when the lookup succeeds and yields a
// definition; draw and the tooltip rely on that pointer.
void UISkillSlotRecruit::update(float seconds) {
    (void)seconds;
    skillDefinition = nullptr;
    recruitSkillLevel = -1;
    const SkillDefinition* found = nullptr;
    int32_t level = -1;
    if (uiClient().recruitSkill(skillIndex, found, level) && found) {
        skillDefinition = found;
        recruitSkillLevel = level;
    }
    setTexture(skillDefinition ? skillDefinition->textureName : std::string("Textures/black.tga"));
}

void UISkillSlotRecruit::draw() {
    if (!isVisible(false) || !skillDefinition || !gGraphicsSystem) return;
    UIWidget::draw();
    const Vec2 p = getScreenPosition(false);
    const Vec2 s = getScreenSize();
    float colour[3];
    // The outline needs a level above 0, but the number below is printed for level 0 too.
    if (recruitSkillLevel > 0) {
        namedColour("Gold", colour);
        gGraphicsSystem->drawImage(outlineShader, p.x, p.y, p.x + s.x, p.y + s.y, colour, 1.0f, false, false, false);
    }
    namedColour("White", colour);
    drawTextAt(Vec2{p.x + s.x * 0.5f, p.y + s.y}, number(recruitSkillLevel), colour, true);
}

bool UISkillSlotRecruit::getToolTip(int32_t x, int32_t y, std::string& text, std::string& extra) {
    (void)x, (void)y, (void)extra;
    if (!skillDefinition) return false;
    return uiClient().recruitSkillText(skillIndex, text);
}
