// One fuzz input as up to three menu files of the folder "UI", read by the
// interface's loader and then reloaded. Whatever the files hold, every menu
// must keep a widget list sorted by drawOrder whose widgets point back at it,
// and no menu may be its own parent; every condition and text source they
// name answers.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "ui/core/UIMenu.h"
#include "ui/core/UISystem.h"
#include "ui/widgets/UIList.h"
#include "ui/widgets/UIScrollBar.h"
#include "ui/widgets/UIWidget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {
const char* const kSeparator = "\n#next\n";
const char* const kFiles[] = {"UI/c.mnu", "UI/b.mnu", "UI/a.mnu"};

void check() {
    for (const UIMenu* menu : gUISystem->menus) {
        if (menu->parent == menu) fuzzFail("a menu is its own parent");
        for (size_t i = 0; i < menu->widgets.size(); ++i) {
            if (menu->widgets[i]->menu != menu) fuzzFail("a widget points at another menu");
            if (i > 0 && menu->widgets[i - 1]->drawOrder > menu->widgets[i]->drawOrder)
                fuzzFail("widgets out of drawOrder");
        }
    }
}
}  // namespace

std::vector<std::vector<uint8_t>> fuzzSeeds() {
    std::vector<std::vector<uint8_t>> seeds;
    seeds.push_back(joinParts({"name Main\nvisible 1\nWidget { internalName New text \"$$New$$\" canClick 1 "
                               "position 10 10 size 100 20 addCommand \"pushMenu Options\" }\n",
                               "name Options\nfullScreen 1\nparent Main\naddSubMenu Main\n"
                               "Button { userVar ui_showDamageNumbers 1 1 drawOrder 2 }\n",
                               "mergeWith Main\nText { textSource PlayerName SpecifiedUserVar x 3 }\n"},
                              kSeparator));
    seeds.push_back(joinParts({"MenuType BagMenu name Self mergeWith Self Widget { drawOrder 5 } Widget {",
                               "name Loop parent Loop addSubMenu Loop visible 1 startsSelected 7",
                               "Help { internalName Help highlightRedirect Loop::Help parentWidget Loop::Help }"},
                              kSeparator));
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzSetUp();
    const std::vector<std::string> parts = fuzzSplit(data, size, kSeparator, 3);
    for (size_t i = 0; i < 3; ++i) {
        const std::string path = std::string("Assets/") + kFiles[i];
        if (i < parts.size())
            fuzzWriteFile(path, parts[i].data(), parts[i].size());
        else
            fuzzRemove(path);
    }
    gUISystem = new UISystem();
    gUISystem->loadMenuFiles(false);
    check();
    // Every named condition, entity and source answers without a game.
    for (UIMenu* menu : gUISystem->menus)
        for (UIWidget* widget : menu->widgets) {
            widget->isVisible(false);
            for (int32_t condition : {widget->blinkCondition, widget->glowCondition, widget->selectedCondition})
                widget->evaluateCondition(condition);
            widget->refreshText();
            widget->composeSourceText(widget->highlightTextSources);
            widget->applyColorSource();
            // The controls: a list read again and asked for rows, a bar
            // given a range and stepped and dragged.
            if (UIList* list = dynamic_cast<UIList*>(widget)) {
                list->refreshContents();
                list->itemAt(20, 20);
                list->select(0);
            }
            if (UIScrollBar* bar = dynamic_cast<UIScrollBar*>(widget)) {
                bar->setRange(7, 3);
                bar->step(UIScrollBar::TrackAfter);
                bar->drag(1e9f);
                bar->update(0.5f);
                bar->setRange(0, 0);
                bar->drag(-3.0f);
            }
        }
    gUISystem->loadMenuFiles(true);
    check();
    delete gUISystem;
    gUISystem = nullptr;
    return 0;
}
