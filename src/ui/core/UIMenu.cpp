/*
 * Runs one menu: it owns the widgets read from a menu file, passes drawing, updates and input on
 * to them, and runs the command lists tied to showing and hiding. Drawing, updates, mouse buttons
 * and tool-tips go through the menu's own widgets and then on to its active sub-menu. The widget
 * list stays in rising draw order, so drawing walks it forwards and hit tests walk it backwards,
 * topmost first. Commands climb the parent links and run at the outermost menu, so parent chains
 * must stay free of cycles.
 */
#include "ui/core/UIMenu.h"

#include <algorithm>
#include <cctype>

#include "engine/console/CommandSystem.h"
#include "engine/console/HostContracts.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/Print.h"
#include "engine/core/StringUtils.h"
#include "engine/core/TextParser.h"
#include "engine/core/WorldPosition.h"
#include "engine/resources/ResourceSystem.h"
#include "graphics/GraphicsSystem.h"
#include "sound/SoundSystem.h"
#include "ui/core/UISystem.h"
#include "ui/widgets/UIWidget.h"

namespace {
// A menu file is outside data: however many items it holds, reading stops
// here with a message instead of growing without end.
constexpr size_t kMaxItemsPerFile = 20000;
}  // namespace

// The system must let go first: forgetMenu reads the menu pointer of the widgets it remembers, so
// they still have to exist at that moment.
UIMenu::~UIMenu() {
    if (gUISystem) gUISystem->forgetMenu(this);
    deleteWidgets();
}

// The list is emptied before the first widget goes, so code reached from a widget's destructor
// finds no half-deleted entries here. The tabs point at the same widgets and do not own them, so
// they are cleared, not deleted.
void UIMenu::deleteWidgets() {
    std::vector<UIWidget*> doomed;
    doomed.swap(widgets);
    subMenuTabs.clear();
    for (UIWidget* widget : doomed) delete widget;
}

// The visible and pushed flags say that the menu was asked for; this adds whether the game's state
// lets it appear. A menu with hideWhenPaused therefore keeps visible set during a pause and comes
// back without a new show().
bool UIMenu::isShown() const {
    return UISystem::menuInGame(this) && UISystem::menuNotPausedAway(this) && (visible || pushed);
}

// Runs the showing steps without touching visible or pushed; the callers set those afterwards, so
// the start and end commands still see the old flags. firstShown is set before the commands run,
// so a nested show() no longer counts as the first.
void UIMenu::show() {
    const bool firstTime = !firstShown;
    firstShown = true;
    runCommands(showStartCommands);
    onShow(firstTime);
    // Goes by index because a widget's onShow may add or remove widgets, which would invalidate an
    // iterator.
    for (size_t i = 0; i < widgets.size(); ++i) widgets[i]->onShow(firstTime);
    runCommands(showEndCommands);
    if (loopSound.isSet() && gSoundSystem && gSoundSystem->initialised) {
        const int32_t owner = gameClient().localPlayerNumber();
        gSoundSystem->playSound(-1, loopSound, owner, true, WorldPosition(), 0.0f, 0.0f);
    }
    if (pausesGame) gameClient().autoPause();
    if (stopsLoadingScreen && gGraphicsSystem) gGraphicsSystem->clearLoadingScreen();
}

// Mirrors show(): the commands run first, while the menu still counts as shown, then the widgets
// are told, and last the pause and the loop sound are ended.
void UIMenu::hide() {
    runCommands(hideCommands);
    onHide();
    for (size_t i = 0; i < widgets.size(); ++i) widgets[i]->onHide();
    if (pausesGame) gameClient().autoUnpause();
    if (loopSound.isSet() && gSoundSystem) gSoundSystem->stopAllOfSound(loopSound);
}

// Setting the value it already has does nothing, so commands run on a change and not on repeated
// calls. With keepHover the widget under the mouse is not looked up again.
void UIMenu::setVisible(bool value, bool keepHover) {
    if (value == visible) return;
    if (value)
        show();
    else
        hide();
    // Set before the hover lookup below, because that lookup asks isShown() and would otherwise
    // work with the old state.
    visible = value;
    if (!keepHover && gUISystem) gUISystem->menuVisibilityChanged();
}

// A pushed menu has to leave through the system's stack, or its entry there would outlive the
// hiding. A menu both pushed and visible loses just its pushed state in one call.
void UIMenu::close() {
    if (pushed) {
        if (gUISystem) gUISystem->popMenu(this);
    } else if (visible) {
        setVisible(false);
    }
}

// Refuses null, the menu itself and its ancestors; the last two would close a loop in the parent
// chain that runCommands and menuCommand climb.
void UIMenu::addSubMenu(UIMenu* menu) {
    // A menu of its own sub-menus would draw itself without end.
    if (!menu || menu == this) return;
    for (const UIMenu* up = parent; up; up = up->parent)
        if (up == menu) return;
    subMenus.push_back(menu);
    menu->parent = this;
    // A sub-menu counts as visible from the moment it is added; whether it is drawn depends on
    // activeSubMenu. This goes past setVisible, so no hover lookup happens here.
    if (!menu->visible) {
        menu->show();
        menu->visible = true;
    }
}

// An index out of range leaves the current choice alone. Tab n belongs to sub-menu n, so with
// index 1 the second tab becomes selected and the others are cleared.
void UIMenu::selectSubMenu(int32_t index) {
    if (index < 0 || index >= int32_t(subMenus.size())) return;
    activeSubMenu = index;
    for (size_t i = 0; i < subMenuTabs.size(); ++i) subMenuTabs[i]->selected = int32_t(i) == index;
}

std::string UIMenu::subMenuName(int32_t n) const {
    const UIMenu* sub = getSubMenu(n);
    return sub ? sub->externalName : std::string();
}

// Also serves as the test for having an active sub-menu: the initial activeSubMenu of -1 gives
// null, and the callers stop there.
UIMenu* UIMenu::getSubMenu(int32_t index) const {
    if (index < 0 || index >= int32_t(subMenus.size())) return nullptr;
    return subMenus[size_t(index)];
}

// Call once the file is read, when the widgets and sub-menus are in place. Tabs are gathered in
// widget-list order, which follows drawOrder, and the first sub-menu becomes the active one if
// there is one.
void UIMenu::collectSubMenuTabs() {
    for (UIWidget* widget : widgets)
        if (widget->subMenuTab) {
            subMenuTabs.push_back(widget);
            selectSubMenu(0);
        }
}

void UIMenu::refreshAll() {
    // Sub-menu chains are bounded by the menu count against a cycle.
    const UIMenu* menu = this;
    // Depth runs from 0 to 64, so at most 65 menus are refreshed before the walk gives up.
    for (size_t depth = 0; menu && depth <= 64; ++depth) {
        for (UIWidget* widget : menu->widgets) widget->refreshContents();
        menu = menu->getSubMenu(menu->activeSubMenu);
    }
}

void UIMenu::onPlayerChanged() {
    runCommands(playerChangedCommands);
    for (size_t i = 0; i < widgets.size(); ++i) widgets[i]->refreshFromPlayer();
}

void UIMenu::forgetObject(const void* object) {
    for (UIWidget* widget : widgets) widget->forgetObject(object);
}

void UIMenu::unselectAll() {
    for (UIWidget* widget : widgets) widget->selected = false;
}

UIWidget* UIMenu::findWidget(const std::string& widgetName) const {
    for (UIWidget* widget : widgets)
        if (widget->internalName == widgetName) return widget;
    return nullptr;
}

// Inserts before the first widget whose drawOrder is equal or higher. With orders 1, 5, 5 in the
// list, a new 5 lands at index 1: it is drawn before the older fives and asked for input after
// them. The drawOrder must be known by now, since the list is not sorted again later.
void UIMenu::addWidget(UIWidget* widget) {
    auto at = std::find_if(widgets.begin(), widgets.end(),
                           [&](const UIWidget* other) { return other->drawOrder >= widget->drawOrder; });
    widgets.insert(at, widget);
}

void UIMenu::removeWidget(UIWidget* widget) {
    widgets.erase(std::remove(widgets.begin(), widgets.end(), widget), widgets.end());
}

bool UIMenu::mouseWheel(int32_t step) {
    if (!isShown() && !alwaysHandleInput) return false;
    for (size_t i = widgets.size(); i-- > 0;) {
        // A widget's handler may have shortened the list; indexes now past its end are skipped
        // until i is valid again.
        if (i >= widgets.size()) continue;
        if (widgets[i]->mouseWheel(step)) return true;
    }
    return false;
}

bool UIMenu::showsModel() {
    if (!isShown()) return false;
    for (UIWidget* widget : widgets)
        if (widget->isModelShown()) return true;
    return false;
}

// ---- The virtual operations ----

void UIMenu::draw() {
    if (!isShown()) return;
    for (size_t i = 0; i < widgets.size(); ++i) widgets[i]->draw();
    if (UIMenu* active = getSubMenu(activeSubMenu)) active->draw();
}

// Sends the update to the widgets and the active sub-menu, then asks for the pause again, so a
// pause lifted elsewhere is requested anew while the menu stays shown.
void UIMenu::update(float seconds) {
    if (!isShown()) return;
    for (size_t i = 0; i < widgets.size(); ++i) widgets[i]->update(seconds);
    if (UIMenu* active = getSubMenu(activeSubMenu)) active->update(seconds);
    if (pausesGame) gameClient().autoPause();
}

// The topmost widget is asked first and the first one to accept the key ends the search. With
// alwaysHandleInput the keys arrive even while the menu is hidden.
bool UIMenu::keyInput(int32_t key, bool down, bool repeat) {
    if (!isShown() && !alwaysHandleInput) return false;
    for (size_t i = widgets.size(); i-- > 0;) {
        if (i >= widgets.size()) continue;
        if (widgets[i]->handleKey(key, down, repeat)) return true;
    }
    return false;
}

bool UIMenu::mouseButton(int32_t button, bool down, int32_t x, int32_t y) {
    if (!isShown() && !alwaysHandleInput) return false;
    for (size_t i = widgets.size(); i-- > 0;) {
        // A click's commands may have changed this list.
        if (i >= widgets.size()) continue;
        if (widgets[i]->mouseButton(button, down, x, y)) return true;
    }
    if (UIMenu* active = getSubMenu(activeSubMenu)) return active->mouseButton(button, down, x, y);
    return false;
}

// Looks from the topmost widget down and fills the outputs from the first one that has a tip; a
// widget without one does not block those beneath it. The position and size describe the area the
// tip belongs to: the widget's protected zone if it has one, else its whole screen rectangle.
bool UIMenu::toolTipAt(int32_t x, int32_t y, std::string& text, std::string& extra, Vec2& tipPosition, Vec2& tipSize,
                       float& backgroundAlpha) {
    if (!isShown()) return false;
    for (size_t i = widgets.size(); i-- > 0;) {
        UIWidget* widget = widgets[i];
        if (!widget->isVisible(false) || !widget->containsPoint(x, y) || !widget->showHighlightInfo) continue;
        if (!widget->getToolTip(x, y, text, extra)) continue;
        if (widget->hasProtectedZone) {
            tipPosition = widget->getToolTipPosition();
            tipSize = widget->protectedZoneSize;
        } else {
            tipPosition = widget->getScreenPosition(false);
            tipSize = widget->getScreenSize();
        }
        backgroundAlpha = widget->highlightBackgroundAlpha;
        return true;
    }
    if (UIMenu* active = getSubMenu(activeSubMenu))
        return active->toolTipAt(x, y, text, extra, tipPosition, tipSize, backgroundAlpha);
    return false;
}

// Finds the topmost clickable widget at the point, own widgets before the active sub-menu's. With
// onlyHighlightable, help widgets are passed over and the search goes on beneath them.
UIWidget* UIMenu::widgetAt(int32_t x, int32_t y, bool onlyHighlightable) {
    if (!isShown()) return nullptr;
    for (size_t i = widgets.size(); i-- > 0;) {
        UIWidget* widget = widgets[i];
        if (widget->isVisible(false) && widget->canClick && widget->containsPoint(x, y) &&
            !(onlyHighlightable && widget->isHelp()))
            return widget;
    }
    if (UIMenu* active = getSubMenu(activeSubMenu)) return active->widgetAt(x, y, onlyHighlightable);
    return nullptr;
}

bool UIMenu::coversPoint(int32_t x, int32_t y) const {
    if (!isShown()) return false;
    for (UIWidget* widget : widgets)
        if (widget->isVisible(false) && widget->drawn && !widget->isHelp() &&
            (widget->textureHandle.isSet() || !widget->textureName.empty()) && widget->containsPoint(x, y))
            return true;
    const UIMenu* active = getSubMenu(activeSubMenu);
    return active && active->coversPoint(x, y);
}

// Applies one property as soon as it is read, so the order of lines in a menu file matters. An
// unknown key consumes nothing beyond itself; its value is then taken as the next item.
void UIMenu::readProperty(const std::string& key, TextParser& parser) {
    auto is = [&](const char* word) { return compareNoCaseC(key, word) == 0; };
    auto vec2 = [&] {
        Vec2 v;
        v.x = parser.floatOrZero(false);
        v.y = parser.floatOrZero(false);
        return v;
    };
    if (is("name")) {
        name = parser.readString(false);
    } else if (is("position")) {
        position = vec2();
    } else if (is("size")) {
        size = vec2();
    } else if (is("alwaysOnTop")) {
        alwaysOnTop = parser.boolOrFalse();
    } else if (is("alwaysOnBottom")) {
        alwaysOnBottom = parser.boolOrFalse();
    } else if (is("visible")) {
        // Takes effect at once: the show commands that run are those read so far, not ones further
        // down the file.
        setVisible(parser.boolOrFalse());
    } else if (is("addShowCommand") || is("addShowStartCommand")) {
        showStartCommands.push_back(parser.readString(false));
    } else if (is("addShowEndCommand")) {
        showEndCommands.push_back(parser.readString(false));
    } else if (is("addHideCommand")) {
        hideCommands.push_back(parser.readString(false));
    } else if (is("addPlayerChangedCommand")) {
        playerChangedCommands.push_back(parser.readString(false));
    } else if (is("addSubMenu")) {
        const std::string menuName = parser.readString(false);
        addSubMenu(gUISystem ? gUISystem->findMenu(menuName) : nullptr);
    } else if (is("fullScreen")) {
        fullScreen = parser.boolOrFalse();
    } else if (is("subMenu")) {
        subMenu = parser.boolOrFalse();
    } else if (is("allowedToReload")) {
        allowedToReload = parser.boolOrFalse();
    } else if (is("externalName")) {
        externalName = parser.readString(false);
    } else if (is("inGameOnly")) {
        // The key alone switches this on. No value is read, so whatever follows it is taken as the
        // next item; StopsLoadingScreen works the same way.
        inGameOnly = true;
    } else if (is("parent")) {
        const std::string menuName = parser.readString(false);
        UIMenu* found = gUISystem ? gUISystem->findMenu(menuName) : nullptr;
        // A menu that is its own ancestor would hand its commands round for ever.
        for (const UIMenu* up = found; up; up = up->parent)
            if (up == this) found = nullptr;
        parent = found;
    } else if (is("alwaysHandleInput")) {
        alwaysHandleInput = parser.boolOrFalse();
    } else if (is("pausesGame")) {
        pausesGame = parser.boolOrFalse();
    } else if (is("hideWhenPaused")) {
        hideWhenPaused = parser.boolOrFalse();
    } else if (is("MenuType")) {
        // The loader has already used the type to create the menu. The value is read here just to
        // step over it, or it would be taken for a property.
        parser.readString(false);
    } else if (is("Music")) {
        music = parser.readString(false);
    } else if (is("loopSound")) {
        const std::string soundName = parser.readString(false);
        if (gResourceSystem) gResourceSystem->request(soundName, loopSound);
    } else if (is("mergeWith")) {
        mergeWith = parser.readString(false);
    } else if (is("StopsLoadingScreen")) {
        stopsLoadingScreen = true;
    } else {
        printDeveloper("Unknown menu parm %s\n", key.c_str());
    }
}

// Hands the list to the outermost menu, so a menuCommand from a sub-menu acts on the whole menu
// and not on the panel it sits in.
void UIMenu::runCommands(const std::vector<std::string>& list) {
    if (parent) {
        parent->runCommands(list);
        return;
    }
    // The list may belong to a widget or menu that a command deletes.
    const std::vector<std::string> lines = list;
    for (const std::string& line : lines) menuCommand(line);
}

// Runs one line at the outermost menu. Lines that start with the exact word menuCommand are
// handled here, with the sub-command matched without regard to case; other lines go to the command
// system.
void UIMenu::menuCommand(const std::string& line) {
    if (parent) {
        parent->menuCommand(line);
        return;
    }
    std::string word;
    CommandArgs args;
    CommandSystem::splitLine(line, word, args);
    if (word != "menuCommand") {
        if (gCommandSystem) gCommandSystem->execute(line, -1, nullptr, false, true);
        return;
    }
    if (args.empty()) return;
    const std::string& sub = args[0];
    auto is = [&](const char* w) { return compareNoCaseC(sub, w) == 0; };
    if (is("selectSubMenu")) {
        if (args.size() < 2) return;
        const int32_t index = textToInt(args[1]);
        if (index >= 0) selectSubMenu(index);
    } else if (is("hide")) {
        close();
    } else if (is("unselectAll")) {
        unselectAll();
    } else if (is("saveUserVars")) {
        saveUserVars();
    } else if (is("applyUserVars")) {
        applyUserVars();
    } else if (is("restoreUserVars")) {
        restoreUserVars();
    } else if (is("resetToDefaultUserVars")) {
        resetToDefaultUserVars();
    }
}

// ---- The user-variable snapshot ----

void UIMenu::saveUserVars() {
    savedVarNames.clear();
    savedVarValues.clear();
    for (UIWidget* widget : widgets) {
        if (!widget->hasUserVar || !gUserVarSystem) continue;
        UserVar* var = widget->userVarRef.get();
        if (!var) continue;
        savedVarNames.push_back(var->name);
        savedVarValues.push_back(var->value);
    }
}

// The variables already hold their new values; this finds out whether one that needs a video
// restart differs from the snapshot. Case is ignored, so a change from "On" to "on" causes no
// restart.
void UIMenu::applyUserVars() {
    bool changed = false;
    for (size_t i = 0; i < savedVarNames.size() && gUserVarSystem; ++i) {
        const UserVar* var = gUserVarSystem->findVar(savedVarNames[i]);
        if (var && var->vidRestart && compareNoCase(var->value, savedVarValues[i]) != 0) changed = true;
    }
    // This is not a menuCommand line, so it passes through to the command system.
    if (changed) menuCommand("vidRestart");
}

void UIMenu::restoreUserVars() {
    for (size_t i = 0; i < savedVarNames.size() && gUserVarSystem; ++i)
        if (UserVar* var = gUserVarSystem->getVar(savedVarNames[i], savedVarValues[i])) var->setText(savedVarValues[i]);
}

void UIMenu::resetToDefaultUserVars() {
    for (size_t i = 0; i < savedVarNames.size() && gUserVarSystem; ++i)
        if (UserVar* var = gUserVarSystem->findVar(savedVarNames[i])) var->setText(var->defaultValue);
}

// ---- Reading ----

void UIMenu::readFile(TextParser& parser, UIMenu* menu, bool report) {
    // The parser's own source comes first because a merged file is read into another menu, whose
    // filePath would name the wrong file.
    const std::string file = parser.source.empty() ? menu->filePath : std::string(parser.source);
    // The line reading stopped on, counted only for the warning.
    auto stopped = [&](const char* why, size_t from = std::string::npos) {
        if (!report) return;
        // Clamped to the text's length, so the count below stays inside the buffer. For the text
        // "a\nb\n" stopped at offset 4, stepping back over the last break gives 3, one line break
        // lies before that, and the line is 2.
        size_t at = std::min(std::min(parser.position(), from), size_t(std::max(parser.length, 0)));
        // At the end of the text: the line of its last word, not the empty
        // one after its last line break.
        while (at > 0 && std::isspace(parser.start[at - 1])) --at;
        const int32_t line = 1 + int32_t(std::count(parser.start, parser.start + at, '\n'));
        printWarning("%s:%d: %s; the rest of the menu is not read\n", file.c_str(), line, why);
    };
    std::string token;
    size_t items = 0;
    while (parser.nextTokenString(token, true)) {
        // Widget blocks and properties count alike, one for each pass of the loop. Item 20000 is
        // still read; the next one ends the reading, and what was read before it stays in the
        // menu.
        if (++items > kMaxItemsPerFile) {
            printError("Menu %s has more than %zu items; the rest is not read\n", menu->filePath.c_str(),
                       kMaxItemsPerFile);
            return;
        }
        if (!UIWidget::isMenuText(token)) {
            stopped("no menu text");
            return;
        }
        UIWidget* widget = gUISystem ? gUISystem->createWidget(token) : nullptr;
        if (widget) {
            // The block is read before addWidget, which sorts by the drawOrder the block may set.
            // A widget whose block breaks off is still added and finished, so the menu owns it
            // before the early returns below.
            const UIWidget::BlockEnd end = widget->readBlock(parser);
            menu->addWidget(widget);
            widget->menu = menu;
            widget->finishLoading();
            if (end == UIWidget::BlockEnd::NotText) {
                stopped("no menu text");
                return;
            }
            if (end == UIWidget::BlockEnd::EndOfText) {
                stopped(formatString("the file ends inside a %s block", token.c_str()).c_str());
                return;
            }
        } else {
            menu->readProperty(token, parser);
        }
    }
    // A comment the file never closes hides the rest of it.
    if (parser.unclosedComment != std::string::npos)
        stopped("a comment opened here is never closed", parser.unclosedComment + 1);
}

// Replaces this menu's widgets with clones of the source's. Copying from itself is refused because
// the own widgets are deleted first and nothing would be left to clone.
void UIMenu::copyWidgetsFrom(const UIMenu* source) {
    if (!source || source == this) return;
    deleteWidgets();
    for (const UIWidget* widget : source->widgets) {
        UIWidget* copy = gUISystem ? gUISystem->cloneWidget(widget) : nullptr;
        if (!copy) continue;
        addWidget(copy);
        copy->menu = this;
        copy->finishLoading();
    }
}
