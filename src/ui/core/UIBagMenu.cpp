/*
 * Keeps a bag window in step with the bag it shows. Each update of a shown window asks for the
 * bag's size, closes the window when that is 0, and otherwise swaps in the widgets of the matching
 * template and hides the slots beyond the size. Showing and hiding also enter the window in the
 * interface's side stack or take it out, and the stack is then laid out again.
 */
#include "ui/core/UIBagMenu.h"

#include <algorithm>

#include "engine/core/StringUtils.h"
#include "engine/core/TextParser.h"
#include "gamedata/EnumNames.h"
#include "ui/core/UISystem.h"
#include "ui/widgets/UIClientAccess.h"
#include "ui/widgets/UIItemSlot.h"

// The bag is itself an item, so its size is read from the place that holds it: Bag1 is place 0 of
// the main group, LootBag1 place 0 of the loot group. A group outside both ranges falls back to
// place 0 of the main group.
int32_t UIBagMenu::bagSize() const {
    if (!uiClient().hasHero()) return 0;
    int32_t holderGroup = InventoryGroupIndex::Main, holder = 0;
    if (group >= InventoryGroupIndex::Bag1 && group <= InventoryGroupIndex::Bag4) {
        holder = group - InventoryGroupIndex::Bag1;
    } else if (group >= InventoryGroupIndex::LootBag1 && group <= InventoryGroupIndex::LootBag8) {
        holderGroup = InventoryGroupIndex::Loot;
        holder = group - InventoryGroupIndex::LootBag1;
    }
    UIItemInfo bag;
    return uiClient().item(holderGroup, holder, bag) ? bag.bagSize : 0;
}

std::string UIBagMenu::templateFor(int32_t bagSlots) const {
    for (size_t i = 0; i < templateSizes.size() && i < templateMenus.size(); ++i)
        if (templateSizes[i] == bagSlots) return templateMenus[i];
    return std::string();
}

void UIBagMenu::setGroup(int32_t value) {
    group = value;
    for (UIWidget* widget : widgets)
        if (auto* slot = dynamic_cast<UIItemSlot*>(widget)) {
            slot->group = value;
            slot->itemSlotType = ItemSlotType::General;
        }
}

void UIBagMenu::applyTemplate(int32_t bagSlots) {
    const std::string menuName = templateFor(bagSlots);
    if (menuName == currentTemplate) return;
    // The name is kept before the menu is looked up, so a template that is not found is tried once
    // and not on every frame.
    currentTemplate = menuName;
    const UIMenu* source = gUISystem ? gUISystem->findMenu(menuName) : nullptr;
    if (!source || source == this) return;
    copyWidgetsFrom(source);
    size = source->size;
    // The copied slots are new widgets and do not know this window's group yet.
    setGroup(group);
}

void UIBagMenu::update(float seconds) {
    UIMenu::update(seconds);
    if (!isShown()) return;
    const int32_t bagSlots = bagSize();
    if (bagSlots == 0) {
        // The bag was taken away.
        if (gUISystem) gUISystem->popMenu(this);
        return;
    }
    applyTemplate(bagSlots);
    // Slot indexes count from 0: a bag of 12 shows slots 0 to 11.
    for (UIWidget* widget : widgets)
        if (auto* slot = dynamic_cast<UIItemSlot*>(widget)) slot->visible = slot->index < bagSlots;
}

void UIBagMenu::onShow(bool firstTime) {
    UIMenu::onShow(firstTime);
    applyTemplate(bagSize());
    if (!gUISystem) return;
    // A window that is shown again while still in the stack must not be entered twice.
    if (std::find(gUISystem->sideStack.begin(), gUISystem->sideStack.end(), this) == gUISystem->sideStack.end())
        gUISystem->sideStack.push_back(this);
    gUISystem->layoutSideStack();
}

void UIBagMenu::onHide() {
    UIMenu::onHide();
    if (!gUISystem) return;
    auto& stack = gUISystem->sideStack;
    stack.erase(std::remove(stack.begin(), stack.end(), this), stack.end());
    gUISystem->layoutSideStack();
}

void UIBagMenu::readProperty(const std::string& key, TextParser& parser) {
    if (compareNoCaseC(key, "group") == 0) {
        setGroup(inventoryGroupIndexFromName(parser.readString(false)));
    } else if (compareNoCaseC(key, "bagTemplate") == 0) {
        const int32_t bagSlots = textToInt(parser.readString(false));
        const std::string menuName = parser.readString(false);
        templateSizes.push_back(bagSlots);
        templateMenus.push_back(menuName);
    } else {
        UIMenu::readProperty(key, parser);
    }
}
