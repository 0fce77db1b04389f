#pragma once
// The window of one bag: one of the hero's four bags or a bag of the stash
// or container being used. Bags differ in size, so the window copies its
// widgets from the template menu of the size of the bag that is there now
// and points every item slot of the copy at the bag's inventory group.
#include <cstdint>
#include <string>
#include <vector>

#include "ui/core/UIMenu.h"

class UIBagMenu : public UIMenu {
public:
    UIBagMenu() = default;
    ~UIBagMenu() override = default;

    void update(float seconds) override;
    void onShow(bool firstTime) override;
    void onHide() override;
    void readProperty(const std::string& key, TextParser& parser) override;

    void setGroup(int32_t value);
    // The slots of the bag that opens the group; 0 without one.
    int32_t bagSize() const;
    // The first template of that size; empty for none.
    std::string templateFor(int32_t bagSlots) const;
    // Takes the widgets of the size's template when it is not the one in
    // use. Deleting the old widgets lets the interface forget them (drag,
    // hover, focus, repeat), so it never runs inside a widget loop.
    void applyTemplate(int32_t bagSlots);

    int32_t group = 0;
    std::vector<int32_t> templateSizes;
    std::vector<std::string> templateMenus;
    std::string currentTemplate;
};
