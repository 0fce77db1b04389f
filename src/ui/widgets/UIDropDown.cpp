/*
 * Opens a list of choices below a field, either to set a bound user variable or to run a command
 * line. In both widgets a left press on the closed field makes activate enlarge the size and hold
 * the mouse; a later one picks the row under the cursor, if there is one, and close undoes both.
 * The box fills its rows from a list provider and scrolls them with a bar that finishLoading
 * makes; the menu gets its rows through addChoice and has no bar. Drawing and hit testing work out
 * the row places separately, so the two must be changed together.
 */
#include "ui/widgets/UIDropDown.h"

#include <algorithm>
#include <cmath>

#include "engine/console/UserVarSystem.h"
#include "engine/core/StringUtils.h"
#include "engine/core/TextParser.h"
#include "engine/core/WorldPosition.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/InputSystem.h"
#include "sound/SoundSystem.h"
#include "ui/widgets/UIScrollBar.h"
#include "ui/widgets/UITextSupport.h"
#include "ui/widgets/UIWidgetHost.h"

namespace {
// Requested into images in this order, so the index constants below must follow it.
const char* const kBoxImages[4] = {"Textures/UI/scrollbar_downarrow.tga", "Textures/UI/dropdown_bg.tga",
                                   "Textures/UI/dropdown_menu.tga", "Textures/UI/rows01.tga"};
constexpr int32_t kArrow = 0, kClosed = 1, kOpen = 2, kSeparator = 3;

int32_t mouseX() { return gInputSystem ? gInputSystem->cursorX : 0; }
int32_t mouseY() { return gInputSystem ? gInputSystem->cursorY : 0; }
}  // namespace

// ---------------------------------------------------------------- box

UIDropDownBox::UIDropDownBox() {
    canClick = true;
    if (gUIWidgetHost) gUIWidgetHost->copyDefaultHoverColor(hoverColor);
    hasHoverColor = true;
    for (int32_t i = 0; i < 4; ++i) uitext::requestImage(kBoxImages[i], images[i]);
    uitext::requestSystemSound("SoundNameUISelect", selectSound);
}

UIDropDownBox::~UIDropDownBox() = default;

UIWidget* UIDropDownBox::cloneSelf() const {
    // The bar pointer is dropped because that bar was made for the original; finishLoading makes
    // the copy its own. The copy also starts closed and without the mouse, whatever state the
    // original is in.
    auto* copy = new UIDropDownBox(*this);
    copy->mouseRepeating = false;
    copy->scrollBar = nullptr;
    copy->selected = copy->expanded = false;
    return copy;
}

// maxSize includes the field itself, so its height comes off first: a maxSize.y of 120 and a
// baseSize.y of 20 leave 100 for rows 20 high.
int32_t UIDropDownBox::rowCount() const { return uitext::rowsIn(maxSize.y - baseSize.y, baseSize.y); }

void UIDropDownBox::fillChoices() {
    choices.clear();
    if (!infoProc.empty() && gCommandSystem) gCommandSystem->fillList(choices, infoProc);
    // An entry without a value stands for its own text, so choose has something to store and
    // currentText something to match.
    for (ListEntry& choice : choices)
        if (choice.value.empty()) choice.value = choice.text;
    // The bar has to learn the new count after a refill, or its range would still be that of the
    // old list.
    if (scrollBar) scrollBar->setRange(int32_t(choices.size()), rowCount());
}

void UIDropDownBox::refreshContents() { fillChoices(); }

void UIDropDownBox::onShow(bool firstTime) {
    (void)firstTime;
    fillChoices();
}

void UIDropDownBox::update(float seconds) {
    (void)seconds;
    if (refreshEachFrame) refreshContents();
}

std::string UIDropDownBox::currentText() const {
    if (!hasUserVar || !gUserVarSystem || !gUserVarSystem->ready) return std::string();
    // The stored value is looked up without regard to case and the first match gives the text. A
    // value found in no entry leaves the field empty.
    const std::string value = getUserVarText();
    for (const ListEntry& choice : choices)
        if (compareNoCase(choice.value, value) == 0) return choice.text;
    return std::string();
}

int32_t UIDropDownBox::firstShown() const { return scrollBar ? scrollBar->scrollPosition : 0; }

int32_t UIDropDownBox::lastShown() const {
    // Worked in 64 bits so that a large scroll position cannot overflow the sum. Scrolled to 3
    // with 5 rows and 6 choices, the smaller of 7 and 5 is 5; with no choices the result is -1 and
    // the loop in draw does not run.
    const int64_t last = int64_t(firstShown()) + rowCount() - 1;
    return int32_t(std::min<int64_t>(last, int64_t(choices.size()) - 1));
}

// Rows start below the field and are as high as it. With the field at 100, a height of 20 and a
// scroll of 2, a y of 165 is 45 below the top at 120: floor(2.25) + 2 gives choice 4. The empty
// part under the last choice gives -1.
int32_t UIDropDownBox::choiceAt(int32_t x, int32_t y) const {
    const Vec2 p = getScreenPosition(false);
    if (float(x) < p.x || float(x) > p.x + baseSize.x) return -1;
    const float top = p.y + baseSize.y;
    // The negated test on the height keeps a zero, or a NaN, from reaching the division.
    if (float(y) < top || float(y) > top + maxSize.y || !(baseSize.y > 0.0f)) return -1;
    const int64_t index = int64_t(std::floor((float(y) - top) / baseSize.y)) + firstShown();
    return index > lastShown() ? -1 : int32_t(index);
}

void UIDropDownBox::choose(int32_t index) {
    if (index < 0 || index >= int32_t(choices.size())) return;
    // Copied: a select command may refill the choices.
    const std::string value = choices[size_t(index)].value;
    // The variable is set before the commands run, so they find the new value in it.
    setUserVarText(value);
    runCommands(selectCommands);
    uitext::playInterfaceSound(selectSound);
}

// Puts back what activate changed on opening: the size, both flags, the bar and the hold on the
// mouse.
void UIDropDownBox::close() {
    size = baseSize;
    selected = expanded = false;
    if (scrollBar) scrollBar->setVisible(false);
    releaseMouse();
}

// The first left press opens the list and a later one chooses from it. A press outside the rows
// chooses nothing but still closes the list.
void UIDropDownBox::activate(int32_t button, bool down, int32_t x, int32_t y) {
    (void)x, (void)y;
    if (button != 0 || !down) return;
    if (!selected) {
        size = maxSize;
        selected = expanded = true;
        if (scrollBar) scrollBar->setVisible(true);
        holdMouse();
        return;
    }
    // The bar is asked first because it can lie over the right end of the rows. A press it takes
    // leaves the list open, so the player can scroll before choosing.
    if (scrollBar && scrollBar->mouseButton(0, true, mouseX(), mouseY())) return;
    const int32_t index = choiceAt(mouseX(), mouseY());
    if (index != -1) choose(index);
    close();
}

bool UIDropDownBox::mouseButton(int32_t button, bool down, int32_t x, int32_t y) {
    // Held by a menu that is no longer shown: the next button closes it.
    if (mouseRepeating && !isVisible(true)) {
        close();
        return false;
    }
    return captureMouseButton(button, down, x, y);
}

void UIDropDownBox::finishLoading() {
    if (!menu) return;
    size = baseSize;
    arrowSize = Vec2{baseSize.y, baseSize.y};
    auto* bar = new UIScrollBar();
    // The bar takes the right 16 units of the open list and starts below the field, so it does not
    // cover the arrow. It stays hidden until activate opens the list.
    bar->position = Vec2{position.x + maxSize.x - 16.0f, position.y + baseSize.y};
    bar->size = Vec2{16.0f, maxSize.y - baseSize.y};
    bar->setVisible(false);
    bar->attachTo(*this);
    scrollBar = bar;
}

void UIDropDownBox::draw() {
    if (!isVisible(false) || !gGraphicsSystem) return;
    const Vec2 p = getScreenPosition(false);
    const Vec2 s = getScreenSize();
    float white[3];
    uitext::tableColour(0, white);
    // While open, size is maxSize, so the background spreads under the rows too. It is drawn first
    // to lie behind the texts and the arrow.
    gGraphicsSystem->drawImage(images[expanded ? kOpen : kClosed], p.x, p.y, p.x + s.x, p.y + s.y, white, 1.0f, false,
                               false, false);
    drawTextAt(p, currentText(), white, false);
    gGraphicsSystem->drawImage(images[kArrow], p.x + s.x - arrowSize.x, p.y, p.x + s.x, p.y + arrowSize.y, white, 1.0f,
                               false, false, false);
    if (!selected) return;
    if (expanded)
        gGraphicsSystem->drawImage(images[kSeparator], p.x, p.y + baseSize.y - 1.0f, p.x + baseSize.x,
                                   p.y + baseSize.y + 0.5f, white, 1.0f, false, false, false);
    const bool hovering = hasHoverColor && gUIWidgetHost && gUIWidgetHost->isHovered(this);
    const int32_t hovered = hovering ? choiceAt(mouseX(), mouseY()) : -1;
    const int32_t first = firstShown(), last = lastShown();
    // The first shown choice goes one row below the field's top, in step with choiceAt: with the
    // field at 100, rows of 20 and a scroll of 2, choice 4 lands at 100 + 20 * 3 = 160.
    for (int32_t i = std::max(first, 0); i <= last; ++i) {
        const Vec2 at{p.x, p.y + baseSize.y * float(i - first + 1)};
        drawTextAt(at, choices[size_t(i)].text, i == hovered ? hoverColor : white, false);
    }
}

bool UIDropDownBox::readProperty(const std::string& key, TextParser& parser) {
    auto is = [&](const char* word) { return compareNoCaseC(key, word) == 0; };
    if (is("baseSize"))
        baseSize = uitext::readPair(parser);
    else if (is("maxSize"))
        maxSize = uitext::readPair(parser);
    else if (is("infoProc"))
        infoProc = parser.readString(false);
    else if (is("refreshEachFrame"))
        refreshEachFrame = parser.boolOrFalse();
    else if (is("addSelectCommand"))
        selectCommands.push_back(parser.readString(false));
    else
        return UIWidget::readProperty(key, parser);
    // False for the keys taken here as well, since true would end the block.
    return false;
}

// ---------------------------------------------------------------- menu

UIDropDownMenu::UIDropDownMenu() {
    canClick = true;
    if (gGraphicsSystem) background = gGraphicsSystem->standardHandle(0);
    uitext::requestSystemSound("SoundNameUISelect", selectSound);
}

UIDropDownMenu::~UIDropDownMenu() = default;

UIWidget* UIDropDownMenu::cloneSelf() const {
    // The copy starts closed, and its size is reset with the flag because an open menu's size
    // includes its rows.
    auto* copy = new UIDropDownMenu(*this);
    copy->mouseRepeating = false;
    copy->selected = false;
    copy->size = copy->baseSize;
    return copy;
}

void UIDropDownMenu::addChoice(const std::string& caption, const std::string& command) {
    choices.emplace_back(caption, command);
}

// Depends on selected, so activate and close set the flag before they ask for the size. Just the
// height grows: a baseSize of 100 by 20 with three choices 15 high opens to 100 by 65.
Vec2 UIDropDownMenu::fullSize() const {
    if (!selected) return baseSize;
    return Vec2{baseSize.x, baseSize.y + choiceSize.y * float(choices.size())};
}

int32_t UIDropDownMenu::choiceAt(int32_t y) const {
    const float h = choiceSize.y;
    if (!(h > 0.0f)) return -1;
    const float top = getScreenPosition(false).y;
    // The first choiceSize.y below the top counts as the field, hence the 2. With the top at 100
    // and rows of 20, a y from 121 to 140 gives ceil 2 and so row 0, while 120 gives -1: a row
    // owns its lower edge and not its upper one.
    const double row = std::ceil((double(y) - double(top)) / double(h)) - 2.0;
    if (row < 0.0 || row >= double(choices.size())) return -1;
    return int32_t(row);
}

void UIDropDownMenu::runChoice(int32_t index) {
    if (index < 0 || index >= int32_t(choices.size())) return;
    // Copied: the command may change this menu.
    const std::string command = choices[size_t(index)].second;
    widgetCommand(command);
    // The command has run by now; these checks concern the sound alone.
    if (!gSoundSystem || !gSoundSystem->initialised || !selectSound.isSet()) return;
    if (SoundChannel* channel = gSoundSystem->findFreeChannel())
        gSoundSystem->startSound(WorldPosition(), channel, selectSound, uitext::localOwner(), -1, false, 0.0f, 0.0f);
}

void UIDropDownMenu::close() {
    selected = false;
    size = fullSize();
    releaseMouse();
}

void UIDropDownMenu::activate(int32_t button, bool down, int32_t x, int32_t y) {
    (void)x, (void)y;
    if (button != 0 || !down) return;
    if (!selected) {
        selected = true;
        size = fullSize();
        holdMouse();
        return;
    }
    // A height outside the rows runs nothing, and the menu closes either way.
    const int32_t index = choiceAt(mouseY());
    if (index != -1) runChoice(index);
    close();
}

bool UIDropDownMenu::mouseButton(int32_t button, bool down, int32_t x, int32_t y) {
    // Held by a menu that is no longer shown: the next button closes it.
    if (mouseRepeating && !isVisible(true)) {
        close();
        return false;
    }
    return captureMouseButton(button, down, x, y);
}

void UIDropDownMenu::draw() {
    if (!isVisible(false) || !gGraphicsSystem) return;
    const Vec2 p = getScreenPosition(false);
    const int32_t mx = mouseX(), my = mouseY();
    const bool mouseInside = containsPoint(mx, my);
    if (!selected) {
        drawTextAt(p, text, mouseInside ? hoverColor : color, false);
        return;
    }
    const float h = choiceSize.y;
    const auto n = float(choices.size());
    // The background fits the widest caption, which may be wider or narrower than baseSize.x, so
    // the captions are measured before it is drawn.
    float widest = 0.0f;
    for (const auto& choice : choices)
        widest = std::max(widest, gGraphicsSystem->measureText(choice.first, fontHandle).width);
    float white[3], red[3];
    uitext::tableColour(0, white);
    uitext::tableColour(1, red);
    gGraphicsSystem->drawImage(background, p.x, p.y + h, p.x + widest, p.y + h * (n + 1.0f), white, 1.0f, false, false,
                               false);
    drawTextAt(p, text, red, false);
    // choiceAt looks at the height alone, so the cursor must also be inside the widget before a
    // row is highlighted.
    const int32_t hovered = mouseInside ? choiceAt(my) : -1;
    for (size_t j = 0; j < choices.size(); ++j) {
        const Vec2 at{p.x, p.y + float(j + 1) * h};
        drawTextAt(at, choices[j].first, int32_t(j) == hovered ? hoverColor : color, false);
    }
}

bool UIDropDownMenu::readProperty(const std::string& key, TextParser& parser) {
    auto is = [&](const char* word) { return compareNoCaseC(key, word) == 0; };
    if (is("baseSize")) {
        baseSize = uitext::readPair(parser);
        size = baseSize;
    } else if (is("choiceSize")) {
        choiceSize = uitext::readPair(parser);
    } else if (is("addChoice")) {
        // Read in two statements because C++ does not fix the order in which call arguments are
        // evaluated, and the caption comes first in the menu file.
        const std::string caption = parser.readString(false);
        const std::string command = parser.readString(false);
        addChoice(caption, command);
    } else {
        return UIWidget::readProperty(key, parser);
    }
    return false;
}
