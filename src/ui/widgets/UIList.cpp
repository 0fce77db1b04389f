/*
 * Keeps a vector of text rows in step with its source, draws the part that fits, and turns a press
 * into a selection, a command or a toggled mark. refresh() rebuilds the rows and gives their
 * number to the scroll bar; drawing and hit tests read the first row back from that bar, so both
 * agree on which item lies where. select() publishes the choice through user variables. Until
 * finishLoading() has made the bar, which takes a menu, the list shows its rows from 0.
 */
#include "ui/widgets/UIList.h"

#include <algorithm>

#include "engine/core/ColorSystem.h"
#include "engine/core/Print.h"
#include "engine/core/StringUtils.h"
#include "engine/core/TextParser.h"
#include "graphics/GraphicsSystem.h"
#include "ui/widgets/UIScrollBar.h"
#include "ui/widgets/UITextSupport.h"
#include "ui/widgets/UIWidgetHost.h"

namespace {
using uitext::variablesLoaded;
using uitext::wholePart;

// The name without its extension: from the last "." after the last "/".
std::string withoutExtension(const std::string& name) {
    // The slash test keeps a dot in a folder name from counting: "a.b/readme" stays whole, while
    // "maps/town.v2.txt" becomes "maps/town.v2".
    const size_t slash = name.rfind('/');
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name;
    return name.substr(0, dot);
}

// Has to cover all fields of Item, as sameEntries() does: a field left out would let a changed
// entry keep its old row on screen.
bool sameItem(const UIList::Item& a, const UIList::Item& b) {
    return a.enabled == b.enabled && a.text == b.text && a.value == b.value && a.toolTip == b.toolTip &&
           a.toolTipExtra == b.toolTipExtra;
}
}  // namespace

UIList::UIList() = default;
UIList::~UIList() = default;

UIWidget* UIList::cloneSelf() const {
    UIList* copy = new UIList(*this);
    copy->mouseRepeating = false;
    // The copy makes its own bar when it is placed in a menu.
    copy->scrollBar = nullptr;
    return copy;
}

// ---- Items ----

int32_t UIList::rowCount() const { return itemHeight > 0 ? wholePart(double(size.y) / itemHeight) : 0; }

// Can be -1, because a bar told of zero items without resetOnChange ends there; itemAt() and
// draw() therefore test for negative indexes.
int32_t UIList::firstRow() const { return scrollBar ? scrollBar->scrollPosition : 0; }

bool UIList::sameEntries(const std::vector<ListEntry>& entries) const {
    if (entries.size() != items.size()) return false;
    for (size_t i = 0; i < entries.size(); ++i) {
        const ListEntry& e = entries[i];
        const Item& item = items[i];
        if (e.enabled != item.enabled || e.text != item.text || e.value != item.value || e.toolTip != item.toolTip ||
            e.toolTipExtra != item.toolTipExtra)
            return false;
    }
    return true;
}

bool UIList::sameAsShown(const std::vector<Item>& fresh) const {
    return fresh.size() == items.size() && std::equal(fresh.begin(), fresh.end(), items.begin(), sameItem);
}

void UIList::refresh() {
    std::vector<Item> fresh;
    if (!infoProc.empty()) {
        scratch_.clear();
        if (gCommandSystem) gCommandSystem->fillList(scratch_, infoProc);
        // Compared where they are: an unchanged provider costs no copies.
        if (!sameEntries(scratch_)) {
            fresh.reserve(scratch_.size());
            for (ListEntry& entry : scratch_)
                fresh.push_back(Item{std::move(entry.text), std::move(entry.value), std::move(entry.toolTip),
                                     std::move(entry.toolTipExtra), entry.enabled});
            items = std::move(fresh);
        }
    } else {
        if (directoryVar.isValid(false) && variablesLoaded()) directory = directoryVar.text();
        std::vector<std::string> names;
        if (gFileSystem) gFileSystem->listFiles(directory, extension, names, fileLocation, false, false, true, false);
        // The folder's own order never shows.
        std::sort(names.begin(), names.end(),
                  [](const std::string& a, const std::string& b) { return compareNoCase(a, b) < 0; });
        fresh.reserve(names.size());
        for (const std::string& name : names) fresh.push_back(Item{withoutExtension(name), {}, {}, {}, true});
        // Unchanged names keep the items as they are: a list refreshed every
        // frame rebuilds only when its folder changed.
        if (!sameAsShown(fresh)) items = std::move(fresh);
    }
    // Marks belong to row numbers, not to entries: after a reorder the mark on row 3 is still on
    // row 3. Rows added at the end start unmarked, and marks beyond a shorter end are lost.
    if (canSelectMultiple) multiSelection.resize(items.size(), false);
    // Called even when the items are unchanged, since the height may differ; the bar ignores equal
    // numbers, so refreshing each frame does not throw away the scroll position.
    if (scrollBar) scrollBar->setRange(int32_t(items.size()), rowCount());
}

void UIList::select(int32_t index) {
    if (items.empty() || index < 0 || index >= int32_t(items.size())) return;
    selectedIndex = index;
    const Item& item = items[size_t(index)];
    // File rows have an empty value, so a folder list publishes a name only while userVarHoldsName
    // is true.
    setUserVarText(userVarHoldsName ? item.text : item.value);
    if (itemSelectedUserVar.isValid(false) && variablesLoaded()) itemSelectedUserVar.setText("1");
}

int32_t UIList::itemAt(int32_t x, int32_t y) const {
    if (!containsPoint(x, y) || itemHeight <= 0) return -1;
    const int64_t top = wholePart(getScreenPosition(false).y);
    // With top 100, itemHeight 10 and first row 3, y 125 gives 25 / 10 = 2, plus 3 is item 5. A
    // point below the last item gives an index past the end and so -1.
    const int64_t index = (int64_t(y) - top) / itemHeight + firstRow();
    return index >= 0 && index < int64_t(items.size()) ? int32_t(index) : -1;
}

bool UIList::getSelectedValue(std::string& out) const {
    if (selectedIndex < 0 || selectedIndex >= int32_t(items.size())) return false;
    out = items[size_t(selectedIndex)].value;
    return true;
}

// Without multiple selection the result holds exactly one string, empty when nothing is selected;
// with it the result may hold none at all.
void UIList::getSelectedValues(std::vector<std::string>& out) const {
    out.clear();
    if (canSelectMultiple) {
        for (size_t i = 0; i < items.size() && i < multiSelection.size(); ++i)
            if (multiSelection[i]) out.push_back(items[i].value);
        return;
    }
    std::string value;
    getSelectedValue(value);
    out.push_back(value);
}

// ---- Per frame ----

std::string UIList::rowText(int32_t i) const {
    if (i < 0 || i >= int32_t(items.size())) return {};
    const Item& item = items[size_t(i)];
    // multiSelection may be shorter than items, since refresh() sizes it only for
    // canSelectMultiple; hence the size test before the read. Being chosen outranks being
    // disabled.
    const bool chosen = i == selectedIndex || (size_t(i) < multiSelection.size() && multiSelection[size_t(i)]);
    if (chosen) return colorCode(1) + "^l000" + item.text;
    if (!item.enabled) return colorCode(4) + item.text;
    return item.text;
}

void UIList::draw() {
    if (!isVisible(false)) return;
    const Vec2 p = getScreenPosition(false);
    const float h = getScreenSize().y;
    if (itemHeight <= 0) return;
    const int32_t rows = wholePart(double(h) / itemHeight);
    float y = 0.0f;
    int32_t drawnRows = 0;
    for (int32_t i = firstRow(); drawnRows < rows && y + float(itemHeight) <= h && i >= 0 && i < int32_t(items.size());
         ++i) {
        const Item& item = items[size_t(i)];
        const bool plain =
            item.enabled && i != selectedIndex && !(size_t(i) < multiSelection.size() && multiSelection[size_t(i)]);
        // A plain row draws its text as it is, without a copy.
        if (plain)
            drawTextAt(Vec2{p.x, p.y + y}, item.text, color, useTextBackdrop);
        else
            drawTextAt(Vec2{p.x, p.y + y}, rowText(i), color, useTextBackdrop);
        y += float(itemHeight);
        ++drawnRows;
    }
}

void UIList::update(float seconds) {
    (void)seconds;
    // Goes through refreshContents() so that the selection is settled too. While a row is selected
    // its user variable is thus written again each frame, over whatever else was put there.
    if (refreshEachFrame) refreshContents();
}

void UIList::refreshContents() {
    refresh();
    const int32_t n = int32_t(items.size());
    // With row 7 selected and five items left, row 4 becomes selected. An empty list keeps the old
    // index, so code reading selectedIndex must check it against items.
    if (selectedIndex != -1 && selectedIndex >= n) {
        if (n >= 1) select(n - 1);
    } else if (selectedIndex >= 0) {
        select(selectedIndex);
    }
}

void UIList::setVisible(bool value) {
    UIWidget::setVisible(value);
    if (scrollBar) scrollBar->setVisible(value);
}

void UIList::onShow(bool firstTime) {
    (void)firstTime;
    refresh();
    // Has to come before select(0) below, which sets it to "1"; the other way round a preselected
    // row would read as no selection.
    if (itemSelectedUserVar.isValid(false) && variablesLoaded()) itemSelectedUserVar.setText("0");
    selectedIndex = -1;
    if (selectFirstItem) select(0);
}

// ---- Input ----

void UIList::activate(int32_t button, bool down, int32_t x, int32_t y) {
    if (button != 0 || !down) return;
    const int32_t i = itemAt(x, y);
    if (i < 0 || !items[size_t(i)].enabled) return;
    if (runCommandOnSelect) {
        const std::string& value = items[size_t(i)].value;
        // One command per value: a line break would start another.
        if (value.find_first_of("\r\n") != std::string::npos) {
            printDeveloper("List %s: a value holding a line break is not run\n", name.c_str());
            return;
        }
        widgetCommand(value);
        return;
    }
    if (canSelectMultiple) {
        if (size_t(i) < multiSelection.size()) multiSelection[size_t(i)] = !multiSelection[size_t(i)];
        return;
    }
    select(i);
    const GameClock now = gUIWidgetHost ? gUIWidgetHost->clickClock() : GameClock();
    // select(i) has already run, so this asks whether the previous click was on the same row. The
    // time is stored afterwards in either case, so a third quick click is measured against the
    // second.
    if (!doubleClickRedirect.empty() && lastClickIndex == selectedIndex && gUIWidgetHost &&
        gUIWidgetHost->isDoubleClick(lastClickTime, now)) {
        if (UIWidget* target = gUIWidgetHost->findWidget(doubleClickRedirect)) {
            target->click(0, true);
            target->click(0, false);
        }
    }
    lastClickTime = now;
    lastClickIndex = selectedIndex;
}

bool UIList::getToolTip(int32_t x, int32_t y, std::string& tip, std::string& extra) {
    if (scrollBar && !scrollBar->hiddenForFit() && scrollBar->containsPoint(x, y)) return false;
    const int32_t i = itemAt(x, y);
    if (i < 0) return false;
    tip = items[size_t(i)].toolTip;
    extra = items[size_t(i)].toolTipExtra;
    return true;
}

// ---- Loading ----

void UIList::finishLoading() {
    if (!menu || scrollBar) return;
    UIScrollBar* bar = new UIScrollBar();
    // One nonzero number among the four is enough to take them all, with the offset counted from
    // the list's own position; a size left at zero then stays zero.
    if (scrollBarOffset.x != 0.0f || scrollBarOffset.y != 0.0f || scrollBarSize.x != 0.0f || scrollBarSize.y != 0.0f) {
        bar->position = Vec2{position.x + scrollBarOffset.x, position.y + scrollBarOffset.y};
        bar->size = scrollBarSize;
    } else {
        bar->placeBeside(getScreenSize(), position);
    }
    bar->typeName = "ScrollBar";
    // Copied once, ahead of the first setRange(), where resetOnChange decides whether the position
    // returns to 0. Position and size must also be set by now, because attachTo() computes the
    // track from them.
    bar->resetOnShow = resetOnShow;
    bar->resetOnChange = resetOnChange;
    bar->attachTo(*this);
    scrollBar = bar;
}

bool UIList::readProperty(const std::string& key, TextParser& parser) {
    auto is = [&](const char* word) { return compareNoCaseC(key, word) == 0; };
    auto flag = [&](bool& out) {
        out = parser.boolOrFalse();
        return false;
    };
    if (is("directory")) {
        directory = parser.readString(false);
    } else if (is("extension")) {
        extension = parser.readString(false);
    } else if (is("fileType")) {
        fileLocation = compareNoCaseC(parser.readString(false), "user") == 0 ? WritableUser : Asset;
    } else if (is("itemHeight")) {
        const int32_t height = parser.intOrZero(false);
        // Zero and negative heights become 10, so a menu file cannot leave the list without rows
        // to divide by.
        itemHeight = height > 0 ? height : 10;
    } else if (is("directoryVar")) {
        const std::string varName = parser.readString(false);
        if (gUserVarSystem) directoryVar = gUserVarSystem->getVar(varName, std::string());
    } else if (is("ItemSelectedUserVar")) {
        const std::string varName = parser.readString(false);
        if (gUserVarSystem) itemSelectedUserVar = gUserVarSystem->getVar(varName, std::string());
    } else if (is("infoProc")) {
        infoProc = parser.readString(false);
    } else if (is("refreshEachFrame")) {
        return flag(refreshEachFrame);
    } else if (is("canSelectMultiple")) {
        return flag(canSelectMultiple);
    } else if (is("runCommandOnSelect")) {
        return flag(runCommandOnSelect);
    } else if (is("scrollBarOffset")) {
        scrollBarOffset = uitext::readPair(parser);
    } else if (is("scrollBarSize")) {
        scrollBarSize = uitext::readPair(parser);
    } else if (is("userVarHoldsName")) {
        return flag(userVarHoldsName);
    } else if (is("doubleClickRedirect")) {
        doubleClickRedirect = parser.readString(false);
    } else if (is("selectFirstItem")) {
        return flag(selectFirstItem);
    } else if (is("resetOnChange")) {
        return flag(resetOnChange);
    } else if (is("resetOnShow")) {
        return flag(resetOnShow);
    } else {
        return UIWidget::readProperty(key, parser);
    }
    return false;
}
