/*
 * Owns the loaded menus and decides which of them are drawn, updated and offered input, and in
 * what order. initialize() reads the settings, then the menu files, then shows the main menu;
 * after that update() and the input calls run against an order that buildMenuOrder makes afresh,
 * topmost menu first. That order lives in one shared list, so a query made while a loop walks it
 * can rebuild it, and such loops go by index. The drag, focus, hover and repeat pointers do not
 * own their widgets and must be cleared before a widget or menu goes.
 */
#include "ui/core/UISystem.h"

#include <algorithm>
#include <cmath>

#include "engine/console/CommandSystem.h"
#include "engine/console/HostContracts.h"
#include "engine/core/ColorSystem.h"
#include "engine/core/Print.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/StringUtils.h"
#include "engine/core/TextParser.h"
#include "engine/core/TimerSystem.h"
#include "engine/core/WorldPosition.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/files/FilePaths.h"
#include "engine/files/FileSystem.h"
#include "engine/resources/ResourceSystem.h"
#include "gamedata/GameData.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/InputSystem.h"
#include "ui/core/UIBagMenu.h"
#include "ui/core/UIMapHooks.h"
#include "ui/core/UIMenu.h"
#include "ui/widgets/UIClientAccess.h"
#include "ui/widgets/UIHelp.h"
#include "ui/widgets/UINameTables.h"
#include "ui/widgets/UITextInput.h"
#include "ui/widgets/UIUseSlot.h"
#include "ui/widgets/UIWidget.h"
#include "ui/widgets/UIWidgetKinds.h"

UIMapHooks gUIMapHooks;
UISystem* gUISystem = nullptr;

namespace {
void colourFromText(std::string_view text, float out[3]) {
    const Color c = parseColor(std::string(text));
    out[0] = c.red, out[1] = c.green, out[2] = c.blue;
}
}  // namespace

// Installs this object as the host the widgets talk to and as the source of help topics.
UISystem::UISystem() {
    initUINameTables();
    gUIWidgetHost = this;
    HelpTopicList::installed = this;
}

// The globals are cleared only if they still point here, so a second system installed in the
// meantime keeps its place.
UISystem::~UISystem() {
    shutdown();
    if (gUIWidgetHost == this) gUIWidgetHost = nullptr;
    if (HelpTopicList::installed == this) HelpTopicList::installed = nullptr;
}

// ---- Life cycle ----

void UISystem::initialize() {
    // While this is false, menuVisibilityChanged does no lookup, so menus shown during loading do
    // not search a half-built list for the hovered widget.
    initialized = false;
    loadSettings();
    loadMenuFiles(false);
    registerVars();
    // Before Main shows: its show commands ("showMenu OverlayTop") need them.
    registerCommands();
    resetToMainMenu();
    if (DatabaseEntry* gameSystem = gDatabase ? gDatabase->findEntry("GameSystem") : nullptr) {
        const std::string soundName(gameSystem->getString("SoundNameNewHelpTopic"));
        if (!soundName.empty() && gResourceSystem) gResourceSystem->request(soundName, newHelpTopicSound);
    }
    initialized = true;
}

// Empties the order lists and the stacks first, then deletes the menus from a list of its own.
// Each menu's destructor calls forgetMenu while gUISystem is set, and that walks menus, which must
// not hold menus already deleted.
void UISystem::shutdown() {
    menuStack.clear();
    scratchStack.clear();
    sideStack.clear();
    menuOrder.clear();
    fullScreenOrder.clear();
    std::vector<UIMenu*> doomed;
    doomed.swap(menus);
    for (UIMenu* menu : doomed) delete menu;
    dragObject = focusWidget = hoverWidget = repeatWidget = nullptr;
    // Focus has just been dropped, so the private-key state has to follow.
    followFocusPrivacy();
    helpBottomMenu = helpTopMenu = nullptr;
    helpBottomWidget = helpTopWidget = nullptr;
    tipList.clear();
    newHelpTopicSound.release();
}

// Without a UISystem entry in the database the members keep the values they had.
void UISystem::loadSettings() {
    DatabaseEntry* entry = gDatabase ? gDatabase->findEntry("UISystem") : nullptr;
    if (!entry) return;
    auto vec2 = [&](const char* key) {
        const Vec2 v = parseVec2(entry->getString(key));
        return v;
    };
    auto colour = [&](const char* key, float out[3]) {
        const DatabaseText text = entry->getString(key);
        if (!entry->findValue(key)) {
            colourFromText("", out);
            return;
        }
        colourFromText(text, out);
    };
    centerTextPosition = vec2("CenterTextPosition");
    relationChangeTextPosition = vec2("RelationChangeTextPosition");
    eventsTextPosition = vec2("EventsTextPosition");
    fullUseSlotsOffset = vec2("FullUseSlotsOffset");
    helpTopicBasePosition = vec2("HelpTopicBasePosition");
    helpTopicButtonOffset = entry->getFloat("HelpTopicButtonOffset");
    helpTopicButtonSize = entry->getFloat("HelpTopicButtonSize");
    miniMapMaskPosition = vec2("MiniMapMaskPosition");
    miniMapMaskSize = vec2("MiniMapMaskSize");
    minRelationForColoring = entry->getFloat("MinRelationForColoring");
    maxRelationForColoring = entry->getFloat("MaxRelationForColoring");
    worldMapKeyPosition = vec2("WorldMapKeyPosition");
    worldMapKeyLineSpace = entry->getFloat("WorldMapKeyLineSpace");
    worldMapKeyMarkerSize = entry->getFloat("WorldMapKeyMarkerSize");
    worldMapKeyTextOffset = entry->getFloat("WorldMapKeyTextOffset");
    // The setting may give a bare name; the folder and the extension are added here.
    worldMapKeyFontName = ensureExtension(
        FileSystem::prependFolder("Fonts", std::string(entry->getString("WorldMapKeyFontName"))), "fnt");
    scrollbarUp = entry->getString("ScrollbarUp");
    scrollbarDown = entry->getString("ScrollbarDown");
    scrollbarLeft = entry->getString("ScrollbarLeft");
    scrollbarRight = entry->getString("ScrollbarRight");
    scrollbarBar = entry->getString("ScrollbarBar");
    scrollbarBackground = entry->getString("ScrollbarBackground");
    scrollbarBarHoriz = entry->getString("ScrollbarBarHoriz");
    scrollbarBackgroundHoriz = entry->getString("ScrollbarBackgroundHoriz");
    colour("DefaultHoverColor", defaultHoverColor);
    colour("DefaultSelectedColor", defaultSelectedColor);
    minBusyFrames = entry->getInt("MinBusyFrames");
    entry->getStringList("GameMenu", gameMenu);
    mouseFirstRepeatTime = entry->getFloat("MouseFirstRepeatTime");
    mouseOtherRepeatTime = entry->getFloat("MouseOtherRepeatTime");
    relationsCenter = vec2("RelationsCenter");
    relationsRadius = entry->getFloat("RelationsRadius");
    sideStackStart = vec2("SideStackStart");
    sideStackSpace = vec2("SideStackSpace");
    spaceBetweenTextLines = entry->getFloat("SpaceBetweenTextLines");
    relationPicturePos = vec2("RelationPicturePos");
    relationNamePos = vec2("RelationNamePos");
    showItemRarityOutlines = entry->getInt("ShowItemRarityOutlines") != 0;
    entry->getStringList("StartGameCommand", startGameCommand);
    eventTextOnTopOfUI = entry->getInt("EventTextOnTopOfUI") != 0;
    loadingScreenScale = entry->getFloat("LoadingScreenScale");
    // The graphics draw with two of these.
    if (gGraphicsSystem) {
        gGraphicsSystem->spaceBetweenTextLines = spaceBetweenTextLines;
        gGraphicsSystem->loadingScreenScale = loadingScreenScale;
        TextEventLayout& layout = gGraphicsSystem->textEventLayout;
        layout.eventsTextPosition = eventsTextPosition;
        layout.centerTextPosition = centerTextPosition;
        layout.fullUseSlotsOffset = fullUseSlotsOffset;
        layout.eventTextOnTopOfUI = eventTextOnTopOfUI;
    }
}

// ---- Factories ----

UIMenu* UISystem::createMenu(const std::string& typeName) {
    // Relations menus are built with the client's screens; until then they
    // are plain menus.
    if (compareNoCaseC(typeName, "Menu") == 0) return new UIMenu();
    if (compareNoCaseC(typeName, "BagMenu") == 0) return new UIBagMenu();
    if (compareNoCaseC(typeName, "RelationsMenu") == 0) return new UIMenu();
    return nullptr;
}

std::span<const char* const> UISystem::widgetTypes() {
    // The names of the one table of kinds, gathered on first use.
    static const std::vector<const char*> names = [] {
        std::vector<const char*> out;
        for (const UIWidgetKind& kind : widgetKinds()) out.push_back(kind.name);
        return out;
    }();
    return names;
}

// Null means that the name is no widget kind, which readFile takes as a sign to read it as a menu
// property. A kind without a make function gets a plain widget that still carries the kind's name.
UIWidget* UISystem::createWidget(const std::string& typeName) {
    const UIWidgetKind* kind = findWidgetKind(typeName);
    if (!kind) return nullptr;
    UIWidget* widget = kind->make ? kind->make() : new UIWidget();
    widget->typeName = kind->name;
    // Each such kind is reported once, however many widgets of it the files hold;
    // standInTypesReported remembers the names.
    if (!kind->make && std::string_view(kind->name) != "Widget" &&
        std::find(standInTypesReported.begin(), standInTypesReported.end(), kind->name) == standInTypesReported.end()) {
        standInTypesReported.emplace_back(kind->name);
        printDeveloper("Widget type %s is drawn as a plain widget for now\n", kind->name);
    }
    return widget;
}

UIWidget* UISystem::cloneWidget(const UIWidget* widget) {
    if (!widget) return nullptr;
    return widget->cloneSelf();
}

// ---- Loading the menu files ----

void UISystem::loadMenuFiles(bool reload) {
    std::vector<std::string> pushedNames;
    languageCount_ = -1;
    // The side stack, the help buttons and the pushed menus are cleared before the menus they
    // point to are replaced. The pushed ones are remembered by name because their pointers will
    // not survive.
    if (reload) {
        sideStack.clear();
        dropHelpTopicButtons();
        while (!menuStack.empty()) {
            pushedNames.push_back(menuStack.back()->name);
            popTopMenu();
        }
    }
    std::vector<std::string> files;
    if (gFileSystem) gFileSystem->listFiles("UI", "mnu", files, Asset, false, false, false, false);
    // The files are read in reverse alphabetical order, case ignored. This decides two things:
    // earlier entries in menus lie on top in buildMenuOrder, and a file can merge only into a menu
    // read before it. With a.mnu and b.mnu, b is read first, so a may merge into b but not the
    // other way round.
    std::sort(files.begin(), files.end(),
              [](const std::string& a, const std::string& b) { return compareNoCase(a, b) < 0; });
    std::reverse(files.begin(), files.end());
    for (const std::string& file : files) {
        const std::string path = "UI/" + file;
        UIMenu* old = reload ? findMenuByFile(path) : nullptr;
        if (old && !old->allowedToReload) continue;
        std::vector<char> bytes;
        if (!gFileSystem || !gFileSystem->loadFile(path, Asset, bytes)) {
            printWarning("%s: the file cannot be read; no menu is made from it\n", path.c_str());
            continue;
        }
        // This first parser just finds the type, which is needed to create the object. MenuType
        // counts only as the very first word; otherwise the menu is a plain one.
        TextParser parser(bytes.data(), bytes.size());
        std::string typeName = "Menu";
        std::string token;
        if (parser.nextTokenString(token, true) && compareNoCaseC(token, "MenuType") == 0)
            parser.nextTokenString(typeName, true);
        UIMenu* menu = createMenu(typeName);
        if (!menu) {
            printWarning("%s: Unknown menu type %s; no menu is made from it\n", path.c_str(), typeName.c_str());
            continue;
        }
        if (old) {
            // The new menu takes over the shown state before its file is read, so the file's show
            // commands do not run for it. A visible line in the file can still change that state
            // afterwards.
            const bool oldShown = old->isShown();
            if (oldShown != menu->visible) {
                if (oldShown)
                    menu->show();
                else
                    menu->hide();
                menu->visible = oldShown;
            }
            // Taken off the list before the delete, and the hover looked up again after it,
            // because the mouse may have been over a widget of the old menu.
            menus.erase(std::remove(menus.begin(), menus.end(), old), menus.end());
            delete old;
            menuVisibilityChanged();
        }
        menus.push_back(menu);
        menu->filePath = path;
        // A fresh parser starts at the beginning again, as the first one has already moved past
        // the type.
        TextParser whole(bytes.data(), bytes.size());
        whole.source = path;
        UIMenu::readFile(whole, menu);
        menu->collectSubMenuTabs();
        // The name of the target is known only after a complete reading, so the file has first
        // been read into a menu of its own. Its text is then read a second time into the target,
        // and the temporary menu is deleted.
        if (!menu->mergeWith.empty()) {
            UIMenu* target = findMenu(menu->mergeWith);
            // A menu merged into itself would be read into a menu about to go.
            if (target == menu) target = nullptr;
            menus.erase(std::remove(menus.begin(), menus.end(), menu), menus.end());
            if (!target)
                printWarning("%s: the menu %s it merges into is not loaded before it; the file is not used\n",
                             path.c_str(), menu->mergeWith.c_str());
            if (target) {
                TextParser again(bytes.data(), bytes.size());
                // The merged copy's own merge name is not the target's.
                const std::string keep = target->mergeWith;
                // Said once already, on the first reading.
                UIMenu::readFile(again, target, false);
                target->mergeWith = keep;
            }
            delete menu;
            menuVisibilityChanged();
        }
    }
    loadHelpTopics();
    // The help menus and their widgets are looked up again after each load, as a reload may have
    // replaced them. A widget named Help that is not a help widget is not used.
    helpBottomMenu = findMenu("HelpBottom");
    helpTopMenu = findMenu("HelpTop");
    helpBottomWidget = helpBottomMenu ? helpBottomMenu->findWidget("Help") : nullptr;
    if (helpBottomWidget && !helpBottomWidget->isHelp()) helpBottomWidget = nullptr;
    helpTopWidget = helpTopMenu ? helpTopMenu->findWidget("Help") : nullptr;
    if (helpTopWidget && !helpTopWidget->isHelp()) helpTopWidget = nullptr;
    if (reload)
        for (const std::string& pushedName : pushedNames) pushMenu(findMenu(pushedName));
    // Comes last, so the map finds the complete set of menus and no widget that is about to be
    // replaced.
    if (gUIMapHooks.menusLoaded) gUIMapHooks.menusLoaded();
}

// Removes what the system and the other menus remember of a menu about to go. It runs at the start
// of the menu's destructor, while its widgets can still be asked which menu they belong to.
void UISystem::forgetMenu(UIMenu* menu) {
    auto inMenu = [&](UIWidget*& widget) {
        if (widget && widget->menu == menu) widget = nullptr;
    };
    inMenu(dragObject);
    inMenu(focusWidget);
    inMenu(repeatWidget);
    inMenu(hoverWidget);
    inMenu(helpBottomWidget);
    inMenu(helpTopWidget);
    if (helpBottomMenu == menu) helpBottomMenu = nullptr;
    if (helpTopMenu == menu) helpTopMenu = nullptr;
    auto drop = [&](auto& list) { list.erase(std::remove(list.begin(), list.end(), menu), list.end()); };
    drop(menuStack);
    drop(scratchStack);
    drop(sideStack);
    drop(menuOrder);
    drop(fullScreenOrder);
    drop(helpTopicButtons);
    // Done before the loop below, so the menu being destroyed is not visited there.
    drop(menus);
    for (UIMenu* other : menus) {
        if (other->parent == menu) other->parent = nullptr;
        drop(other->subMenus);
        // Removing a sub-menu can leave the index past the end: with three sub-menus and index 2
        // active, two remain and the index becomes -1, meaning none.
        if (other->activeSubMenu >= int32_t(other->subMenus.size())) other->activeSubMenu = -1;
        for (UIWidget* widget : other->widgets)
            if (widget->parentWidget && widget->parentWidget->menu == menu) widget->parentWidget = nullptr;
    }
}

// ---- Order ----

bool UISystem::menuInGame(const UIMenu* menu) { return !menu->inGameOnly || gameClient().gameRunning(); }

bool UISystem::menuNotPausedAway(const UIMenu* menu) { return !menu->hideWhenPaused || !gameClient().gamePaused(); }

// Fills order with the topmost menu first: the always-on-top menus, the pushed ones from the top
// of the stack down, the ordinary ones, then the always-on-bottom ones. For input, hidden menus
// with alwaysHandleInput are included. Sub-menus are left out because their parent passes the
// calls on to them.
void UISystem::buildMenuOrder(bool forInput, std::vector<UIMenu*>& order) {
    order.clear();
    auto active = [&](const UIMenu* menu) {
        return (menuInGame(menu) && menuNotPausedAway(menu) && menu->visible) || (menu->alwaysHandleInput && forInput);
    };
    auto loose = [&](const UIMenu* menu) { return active(menu) && !menu->pushed && !menu->subMenu; };
    for (UIMenu* menu : menus)
        if (loose(menu) && menu->alwaysOnTop) order.push_back(menu);
    for (auto it = menuStack.rbegin(); it != menuStack.rend(); ++it) {
        order.push_back(*it);
        // A shown full-screen menu on the stack ends the list: pushed menus below it, ordinary
        // ones and even the always-on-bottom ones get nothing. With A pushed first and full-screen
        // B after it, A is left out.
        if ((*it)->isShownFullScreen()) return;
    }
    for (UIMenu* menu : menus) {
        if (!loose(menu) || menu->alwaysOnTop || menu->alwaysOnBottom) continue;
        order.push_back(menu);
        // A loose full-screen menu cuts off just the ordinary menus behind it; the
        // always-on-bottom ones are still added.
        if (menu->isShownFullScreen()) break;
    }
    for (UIMenu* menu : menus)
        if (loose(menu) && menu->alwaysOnBottom) order.push_back(menu);
}

// ---- Per frame ----

void UISystem::update(float dt) {
    // The reload waits for this point, before the frame begins to walk the menus it would delete.
    // The flag is cleared first, so a request made during the reload is kept for the next frame.
    if (menuReloadRequested) {
        menuReloadRequested = false;
        loadMenuFiles(true);
    }
    UIWidget* under = widgetUnderMouse(false);
    // The sound plays on the change to a new widget, not on staying over it or leaving to nothing.
    if (under != hoverWidget && under) under->playHoverSound();
    hoverWidget = under;
    if (gInputSystem) followCarry(gInputSystem->cursorX, gInputSystem->cursorY);
    buildMenuOrder(true, menuOrder);
    // The size is read again on each pass, since an update can delete a menu and forgetMenu then
    // shortens this very list.
    for (size_t i = 0; i < menuOrder.size(); ++i) menuOrder[i]->update(dt);
    if (repeatWidget && repeatWidget->mouseCanRepeat) {
        repeatTimer += dt;
        // The first repeat waits longer or shorter than the later ones, as the settings say. With
        // a first time of 0.5 and a timer at 0.53 the widget is clicked and 0.03 carries over to
        // the next wait. At most one click comes from a frame, however long it was.
        const float threshold = repeatCount == 0 ? mouseFirstRepeatTime : mouseOtherRepeatTime;
        if (repeatTimer > threshold) {
            // The counter and timer are settled before the click, because the click may end the
            // repeat or start one for another widget, whose fresh values must stand.
            UIWidget* widget = repeatWidget;
            ++repeatCount;
            repeatTimer -= threshold;
            widget->click(repeatButton, true);
        }
    }
}

void UISystem::updateAndDraw(float dt) {
    update(dt);
    buildMenuOrder(false, menuOrder);
    if (!drawUI.get() || !drawUI.boolValue()) return;
    // Walks from the last entry to the first, so the topmost menu is drawn over the others. The
    // check inside copes with a list that became shorter during a draw.
    for (size_t i = menuOrder.size(); i-- > 0;) {
        if (i >= menuOrder.size()) continue;
        menuOrder[i]->draw();
    }
}

// Looks at the whole menu list and does not build an order, so it also counts a full-screen menu
// that lies behind another. isFullScreenMenuShown asks only those in the drawing order.
bool UISystem::hasFullScreenMenu() const {
    return std::any_of(menus.begin(), menus.end(), [](const UIMenu* menu) { return menu->isShownFullScreen(); });
}

void UISystem::setCursorKind(int32_t kind) {
    // The window's cursor is only touched when the kind changes.
    if (gGraphicsSystem && gGraphicsSystem->currentCursor != kind) gGraphicsSystem->setCursor(kind);
}

// Draws the held object centred on the mouse, or else picks and draws the cursor image.
void UISystem::drawDragObjectAndCursor() {
    if (!gGraphicsSystem) return;
    const float mx = gInputSystem ? float(gInputSystem->cursorX) : 0.0f;
    const float my = gInputSystem ? float(gInputSystem->cursorY) : 0.0f;
    if (dragObject) {
        UIWidget* dragged = dragObject;
        const Vec2 savedPosition = dragged->position;
        UIWidgetMenu* savedMenu = dragged->menu;
        // The size is taken while the widget still has its menu. Without a menu its position is no
        // longer relative to one, so the mouse position can be used directly; position and menu
        // are put back right after the draw.
        const Vec2 s = dragged->getScreenSize();
        dragged->position = Vec2{mx - s.x / 2.0f, my - s.y / 2.0f};
        dragged->menu = nullptr;
        dragged->drawnAsDragObject = true;
        dragged->draw();
        dragged->position = savedPosition;
        dragged->menu = savedMenu;
        dragged->drawnAsDragObject = false;
        // Kind 7 stays up for a minimum number of frames so that it does not flicker. With
        // minBusyFrames at 3, the first three calls keep it and the fourth changes it.
        if (gGraphicsSystem->currentCursor == 7 && ++gGraphicsSystem->busyFrames <= minBusyFrames) return;
        setCursorKind(8);
        return;
    }
    const int32_t kind = chooseCursor();
    if (kind == 7) {
        gGraphicsSystem->busyFrames = 0;
        setCursorKind(7);
    } else if (gGraphicsSystem->currentCursor == 7) {
        if (++gGraphicsSystem->busyFrames > minBusyFrames) setCursorKind(kind);
    } else {
        setCursorKind(kind);
    }
    const int32_t shown = gGraphicsSystem->currentCursor;
    // The image is 32 units wide and high, so an offset of -16 centres kind 6 on the mouse; the
    // other kinds have their top left corner there.
    const float dx = shown == 6 ? -16.0f : 0.0f, dy = shown == 6 ? -16.0f : 0.0f;
    // When the window system can show this kind itself, drawing the image too would give two
    // cursors.
    if (ui_hardwareCursor.get() && ui_hardwareCursor.boolValue() && gGraphicsSystem->hasCursor(shown)) return;
    ResourceHandle image = gGraphicsSystem->cursorTexture(shown);
    // A pack without the cursor's image shows only the window's cursor.
    if (!image.isSet() || !gResourceSystem || !gResourceSystem->getResourceIfPresent(image.index)) return;
    const float white[3] = {1.0f, 1.0f, 1.0f};
    gGraphicsSystem->drawImage(image, mx + dx, my + dy, mx + dx + 32.0f, my + dy + 32.0f, white, 1.0f, false, false,
                               false);
}

// ---- Input ----

bool UISystem::keyInput(int32_t key, bool down, bool repeat) {
    if (key == 1) {
        // A held object goes back where it lies, and the key does nothing
        // else until it comes up.
        if (down && dragObject) {
            dragObject = nullptr;
            // The release belongs to the press that put the object back. Without this flag it
            // would go on to the modes or the menus as an event of its own.
            escapeReleaseTaken_ = true;
            return true;
        }
        if (escapeReleaseTaken_) {
            if (!down) escapeReleaseTaken_ = false;
            return true;
        }
        if (gameClient().throwMode()) {
            gameClient().endThrowMode();
            return true;
        }
        if (gameClient().fillMode()) {
            gameClient().endFillMode();
            return true;
        }
    }
    buildMenuOrder(true, menuOrder);
    for (size_t i = 0; i < menuOrder.size(); ++i)
        if (menuOrder[i]->keyInput(key, down, repeat)) return true;
    return false;
}

// Offers a button event in turn to the widget holding the mouse, to the held object's drop, to the
// menus from the top, and finally to the world. The outcome is left in dispatchConsumed_ for
// mouseButtonInput.
void UISystem::dispatchMouseButton(int32_t button, bool down, int32_t x, int32_t y) {
    dispatchConsumed_ = false;
    // A widget holding the mouse gets every button event, wherever it is.
    if (repeatWidget && repeatWidget->mouseRepeating && !repeatWidget->mouseCanRepeat &&
        repeatWidget->mouseButton(button, down, x, y)) {
        dispatchConsumed_ = true;
        return;
    }
    buildMenuOrder(true, menuOrder);
    if (down && dragObject && dragObject->acceptDrop(widgetUnderMouse(false))) {
        dispatchConsumed_ = true;
        return;
    }
    // Built again because widgetUnderMouse and the drop attempt above may have changed the shared
    // list or the menus themselves.
    buildMenuOrder(true, menuOrder);
    bool fullScreenSeen = false;
    for (size_t i = 0; i < menuOrder.size(); ++i) {
        UIMenu* menu = menuOrder[i];
        if (menu->isShownFullScreen()) fullScreenSeen = true;
        if (menu->mouseButton(button, down, x, y)) {
            dispatchConsumed_ = true;
            return;
        }
    }
    // While a full-screen menu was among those asked, there is no world to drop into, and the
    // object stays held.
    if (!fullScreenSeen && down && dragObject) {
        // Only a press over no menu reaches the world; one on a panel's
        // picture aims at no place, and the object goes back.
        if (pressOverMenu(x, y))
            dragObject = nullptr;
        else
            dragObject->clearSlot();
        dispatchConsumed_ = true;
    }
}

// Asks for pictures, not clickable widgets, so the background of a panel counts as covered
// although it takes no click.
bool UISystem::pressOverMenu(int32_t x, int32_t y) {
    buildMenuOrder(true, menuOrder);
    for (size_t i = 0; i < menuOrder.size(); ++i)
        if (menuOrder[i]->coversPoint(x, y)) return true;
    return false;
}

// Keeps track of an object picked up by a press that is still held down. If something else has
// ended or replaced the drag, the record is dropped. Once the mouse has left the object, left
// stays true even if the mouse returns.
void UISystem::followCarry(int32_t x, int32_t y) {
    if (!carry_.object) return;
    if (carry_.object != dragObject)
        carry_ = {};
    else if (!carry_.object->containsPoint(x, y))
        carry_.left = true;
}

// Ends a press-move-release drag. Returns false if this was a plain click, and the release is then
// handled like any other.
bool UISystem::releaseCarry(int32_t x, int32_t y) {
    UIWidget* const carried = carry_.object;
    // Checks the release point too, so a quick movement that no frame has seen still counts as
    // leaving.
    followCarry(x, y);
    // Let go where it was picked up, never carried off: a click, and the
    // object stays held for the next one.
    if (!carry_.object || !carry_.left) return false;
    // A drop is a click on a place (a slot, or a widget that takes it) or
    // on the world; over the rest of a panel or off the screen it goes back.
    float halfWidth = 320.0f;
    if (useWidescreenCentering() && gGraphicsSystem && gGraphicsSystem->height > 0)
        halfWidth *= float(gGraphicsSystem->width) / float(gGraphicsSystem->height) / 1.3333334f;
    const bool onScreen = float(x) >= 320.0f - halfWidth && float(x) < 320.0f + halfWidth && y >= 0 && y < 480;
    UIWidget* target = nullptr;
    if (onScreen) {
        buildMenuOrder(true, menuOrder);
        for (size_t i = 0; i < menuOrder.size() && !target; ++i) target = menuOrder[i]->widgetAt(x, y, false);
    }
    if (target && !target->isSlot() && !dynamic_cast<UIUseSlot*>(target))
        carried->acceptDrop(target);  // a party member's portrait may take it
    else if (target || (onScreen && !pressOverMenu(x, y)))
        dispatchMouseButton(0, true, x, y);
    // Whatever did not take the object leaves it where it was. If the drop put a different object
    // in hand, that one stays held.
    if (dragObject == carried) dragObject = nullptr;
    return true;
}

bool UISystem::mouseButtonInput(int32_t button, bool down, int32_t x, int32_t y) {
    // A release of button 0 may finish a carry. The record is cleared either way, since the press
    // it belonged to is over.
    if (button == 0 && !down && carry_.object) {
        const bool ended = releaseCarry(x, y);
        carry_ = {};
        if (ended) return true;
    }
    // Noted before the dispatch, so a press that itself switches a mode on does not end it at
    // once. The mode is cleared after the dispatch, so the widgets still see it while they handle
    // the press.
    const bool pressInMode = down && uiMode != 0;
    UIWidget* const held = dragObject;
    dispatchMouseButton(button, down, x, y);
    // A carry begins only when a press of button 0 goes from nothing held to something held. A
    // press with an object already in hand is the second click of a move and starts none.
    if (down) carry_ = button == 0 && !held && dragObject ? Carry{dragObject, false} : Carry{};
    if (pressInMode) uiMode = 0;
    return dispatchConsumed_;
}

bool UISystem::mouseWheel(int32_t step) {
    buildMenuOrder(true, menuOrder);
    for (size_t i = 0; i < menuOrder.size(); ++i)
        if (menuOrder[i]->mouseWheel(step)) return true;
    return false;
}

// ---- Queries ----

UIWidget* UISystem::widgetUnderMouse(bool onlyHighlightable) {
    if (!gInputSystem) return nullptr;
    buildMenuOrder(true, menuOrder);
    for (size_t i = 0; i < menuOrder.size(); ++i)
        if (UIWidget* widget = menuOrder[i]->widgetAt(gInputSystem->cursorX, gInputSystem->cursorY, onlyHighlightable))
            return widget;
    return nullptr;
}

bool UISystem::getToolTip(std::string& text, std::string& extra, Vec2& tipPosition, Vec2& tipSize,
                          float& backgroundAlpha) {
    // The maps answer first, each only while it has a tip.
    if (!gInputSystem) return false;
    if (gUIMapHooks.toolTip && gUIMapHooks.toolTip(text, tipPosition, tipSize, backgroundAlpha)) {
        // The map's hook has no extra text, so what the caller passed in is cleared.
        extra.clear();
        return true;
    }
    buildMenuOrder(false, menuOrder);
    for (size_t i = 0; i < menuOrder.size(); ++i)
        if (menuOrder[i]->toolTipAt(gInputSystem->cursorX, gInputSystem->cursorY, text, extra, tipPosition, tipSize,
                                    backgroundAlpha))
            return true;
    return false;
}

// Picks the cursor by priority: a held object, the world map, the armed modes, the interface, and
// last the entity under the mouse. The order matters, as an armed mode has to show even over a
// widget.
int32_t UISystem::chooseCursor() {
    if (dragObject) return 8;
    // While the world map is shown it chooses.
    if (const int32_t map = gUIMapHooks.worldMapCursor ? gUIMapHooks.worldMapCursor() : -1; map >= 0) return map;
    if (uiClient().repairModeArmed()) return 9;
    if (gameClient().throwMode()) return 10;
    if (gameClient().fillMode()) return 11;
    if (widgetUnderMouse(false) || isFullScreenMenuShown()) return 1;
    // A label under the mouse names the entity, else the hovered one does.
    auto* labels = dynamic_cast<UIHelp*>(helpBottomWidget);
    const int32_t labelled = labels ? labels->labelEntityUnderMouse() : -1;
    return cursorForEntityType(uiClient().entityCursorType(labelled));
}

// Types that no range names, such as 16, 17 or a negative one, get kind 1.
int32_t UISystem::cursorForEntityType(int32_t type) {
    if (type == 2) return 2;
    if (type == 10 || type == 11 || type == 23) return 3;
    if ((type >= 12 && type <= 15) || (type >= 18 && type <= 21)) return 4;
    if ((type >= 5 && type <= 9) || type == 22 || (type >= 24 && type <= 29)) return 6;
    return 1;
}

// The help menus are drawn only here, shown for the moment of their
// drawing: the frame puts the labels under the menus and the pop-up over
// them.
void UISystem::drawHelpPane(UIMenu* menu, float seconds) {
    if (!menu) return;
    const bool wasVisible = menu->visible;
    // Sets the flag directly and not through setVisible, which would look up the hovered widget on
    // each of these brief showings.
    if (!wasVisible) {
        menu->show();
        menu->visible = true;
    }
    menu->update(seconds);
    if (drawUI.get() && drawUI.boolValue()) menu->draw();
    // A command run during the update or the draw may have deleted this menu. The search compares
    // pointers without following them, and a menu no longer listed is not touched again.
    if (std::find(menus.begin(), menus.end(), menu) == menus.end()) return;
    menu->hide();
    menu->visible = false;
}

void UISystem::drawHelpTop(float seconds) { drawHelpPane(helpTopMenu, seconds); }

void UISystem::drawHelpBottom(float seconds) { drawHelpPane(helpBottomMenu, seconds); }

bool UISystem::toolTip(std::string& text, std::string& extra, Vec2& anchorPosition, Vec2& anchorSize, float& opacity) {
    return getToolTip(text, extra, anchorPosition, anchorSize, opacity);
}

// Chooses the cursor without drawing it. Kind 7 is kept until its minimum number of frames has
// passed, but they are counted in drawDragObjectAndCursor, not here.
void UISystem::updateCursor() {
    if (!gameClient().startupDone()) return;
    if (!gGraphicsSystem) return;
    const int32_t kind = chooseCursor();
    if (kind == 7) gGraphicsSystem->busyFrames = 0;
    if (gGraphicsSystem->currentCursor == 7 && kind != 7 && gGraphicsSystem->busyFrames <= minBusyFrames) return;
    setCursorKind(kind);
}

// Uses a list of its own, so it can be asked while a loop is walking menuOrder.
bool UISystem::isFullScreenMenuShown() {
    buildMenuOrder(false, fullScreenOrder);
    return std::any_of(fullScreenOrder.begin(), fullScreenOrder.end(),
                       [](const UIMenu* menu) { return menu->isShownFullScreen(); });
}

bool UISystem::isModelWidgetShown() {
    buildMenuOrder(false, menuOrder);
    for (size_t i = 0; i < menuOrder.size(); ++i)
        if (menuOrder[i]->showsModel()) return true;
    return false;
}

// The topmost menu that names any music decides; menus without a name are passed over.
std::string UISystem::currentMenuMusic() {
    buildMenuOrder(false, menuOrder);
    for (UIMenu* menu : menuOrder)
        if (!menu->music.empty()) return menu->music;
    return std::string();
}

// The gap must be strictly shorter than doubleClickTime; an equal one counts as two single clicks.
bool UISystem::isDoubleClick(const GameClock& previous, const GameClock& now) const {
    GameClock span = previous.difference(now);
    span.normalize();
    return span.isBefore(doubleClickTime);
}

std::string UISystem::caretText() { return UIWidget::blinkPhase(0.5f) ? "_" : ""; }

// Scales a random number to the list: with 4 tips, 0.6 gives 2.4 and so index 2. A value of
// exactly 1.0 would give 4, which the clamp turns into the last index, 3. Without a random system
// the first tip is returned.
std::string UISystem::randomTip() {
    if (tipList.empty()) return std::string();
    const float r = gRandomSystem ? gRandomSystem->randomFloat(0) : 0.0f;
    size_t index = size_t(std::floor(r * float(tipList.size())));
    if (index >= tipList.size()) index = tipList.size() - 1;
    return tipList[index];
}

std::string UISystem::nextTip() {
    if (tipList.empty()) return std::string();
    ++tipIndex;
    // Wraps to the first tip after the last. It also catches an index left over from a longer
    // list.
    if (tipIndex < 0 || tipIndex >= int32_t(tipList.size())) tipIndex = 0;
    return tipList[size_t(tipIndex)];
}

// ---- Menus by name ----

UIMenu* UISystem::findMenu(const std::string& menuName) const {
    for (UIMenu* menu : menus)
        if (menu->name == menuName) return menu;
    return nullptr;
}

// Splits at the first "::", so "Main::Play" asks for the widget Play in the menu Main.
UIWidget* UISystem::findWidget(const std::string& fullName) const {
    const size_t split = fullName.find("::");
    if (split == std::string::npos) return findWidgetIn(fullName, std::string());
    return findWidgetIn(fullName.substr(0, split), fullName.substr(split + 2));
}

UIWidget* UISystem::findWidgetIn(const std::string& menuName, const std::string& widgetName) const {
    UIMenu* menu = findMenu(menuName);
    if (!menu) {
        printError("Could not find menu %s\n", menuName.c_str());
        return nullptr;
    }
    UIWidget* widget = menu->findWidget(widgetName);
    if (!widget) printError("Could not find widget %s\n", widgetName.c_str());
    return widget;
}

UIMenu* UISystem::findMenuByFile(const std::string& path) const {
    for (UIMenu* menu : menus)
        if (menu->filePath == path) return menu;
    return nullptr;
}

// ---- Showing and hiding ----

void UISystem::menuVisibilityChanged() {
    // Sets the hovered widget silently. The next update then finds no change, so a menu opening
    // under a resting mouse plays no hover sound.
    if (initialized) hoverWidget = widgetUnderMouse(false);
}

void UISystem::setMenuVisible(const std::string& menuName, bool value) {
    if (UIMenu* menu = findMenu(menuName)) menu->setVisible(value);
}

// Acts on the visible flag alone: a menu shown because it is pushed stays as it is, and so does
// one that is visible but held back by the game's state.
void UISystem::toggleMenu(const std::string& menuName) {
    UIMenu* menu = findMenu(menuName);
    if (!menu) return;
    if (menu->isShown()) {
        if (menu->visible) menu->setVisible(false);
    } else if (!menu->visible) {
        menu->setVisible(true);
    }
}

// The menu is on the stack before its show commands run, so a menu they push lands above it. One
// that is already pushed is not shown a second time.
void UISystem::pushMenu(UIMenu* menu) {
    if (!menu) return;
    menuStack.push_back(menu);
    if (!menu->pushed) {
        menu->show();
        menu->pushed = true;
        menuVisibilityChanged();
    }
}

void UISystem::popTopMenu() {
    if (menuStack.empty()) return;
    UIMenu* menu = menuStack.back();
    menuStack.pop_back();
    if (menu->pushed) {
        menu->hide();
        menu->pushed = false;
        menuVisibilityChanged();
    }
}

// Takes a menu out of the stack wherever it lies. With A, B, C on the stack and B to go, C moves
// to the scratch list, B is removed and C returns, leaving A, C. A menu that is not there leaves
// the stack as it was.
void UISystem::popMenu(UIMenu* menu) {
    if (!menu) return;
    bool met = false;
    scratchStack.clear();
    while (!menuStack.empty()) {
        UIMenu* top = menuStack.back();
        menuStack.pop_back();
        if (top == menu) {
            met = true;
            break;
        }
        scratchStack.push_back(top);
    }
    while (!scratchStack.empty()) {
        menuStack.push_back(scratchStack.back());
        scratchStack.pop_back();
    }
    // Hidden only after the stack is whole again, because the hide commands may push or pop menus
    // themselves.
    if (met && menu->pushed) {
        menu->hide();
        menu->pushed = false;
        menuVisibilityChanged();
    }
}

void UISystem::pushMenuByName(const std::string& menuName) { pushMenu(findMenu(menuName)); }
void UISystem::popMenuByName(const std::string& menuName) { popMenu(findMenu(menuName)); }

void UISystem::pushPopMenu(const std::string& menuName) {
    UIMenu* menu = findMenu(menuName);
    if (!menu) return;
    if (menu->isShown())
        popMenu(menu);
    else
        pushMenu(menu);
}

void UISystem::hideAllMenus() {
    // Works through a copy, since hide commands can change menus. Each pointer is looked up in the
    // live list before use, as an earlier command may have deleted that menu.
    const std::vector<UIMenu*> all = menus;
    for (UIMenu* menu : all)
        if (std::find(menus.begin(), menus.end(), menu) != menus.end() && !menu->subMenu) menu->close();
}

// Closes what is open and drops the held object without moving it, then shows Main and Help if
// they exist.
void UISystem::resetToMainMenu() {
    hideAllMenus();
    dragObject = nullptr;
    for (const char* menuName : {"Main", "Help"}) {
        UIMenu* menu = findMenu(menuName);
        if (menu && !menu->visible) menu->setVisible(true);
    }
}

void UISystem::showDefaultMenus() {
    for (const std::string& menuName : gameMenu) {
        UIMenu* menu = findMenu(menuName);
        if (menu && !menu->visible) menu->setVisible(true);
    }
}

void UISystem::notifyPlayerChanged() {
    for (size_t i = 0; i < menus.size(); ++i) menus[i]->onPlayerChanged();
}

void UISystem::forgetObject(const void* object) {
    for (UIMenu* menu : menus) menu->forgetObject(object);
}

// The copy keeps the lines alive if a command deletes the owner of the list. Unlike
// UIMenu::runCommands, this goes straight to the command system, with no menu to handle
// menuCommand lines.
void UISystem::runCommandList(const std::vector<std::string>& list) {
    const std::vector<std::string> lines = list;
    for (const std::string& line : lines) runCommand(line);
}

void UISystem::runCommand(const std::string& line) {
    if (gCommandSystem) gCommandSystem->execute(line, -1, nullptr, false, true);
}

void UISystem::startMouseRepeat(UIWidget* widget, int32_t button) {
    // A repeated call for the same widget must not restart the timer, or the first repeat would
    // never come due.
    if (widget == repeatWidget) return;
    repeatWidget = widget;
    repeatTimer = 0.0f;
    repeatCount = 0;
    repeatButton = button;
}

// Ends the repeat only for the widget that holds it, so a late call from another one does no harm
// to it.
void UISystem::endMouseRepeat(const UIWidget* widget) {
    if (repeatWidget == widget) repeatWidget = nullptr;
}

// Clears the pointers to one widget by comparing addresses, so the widget is not read and may
// already be partly destroyed.
void UISystem::forgetWidget(const UIWidget* widget) {
    if (repeatWidget == widget) repeatWidget = nullptr;
    if (hoverWidget == widget) hoverWidget = nullptr;
    if (focusWidget == widget) focusWidget = nullptr;
    if (dragObject == widget) dragObject = nullptr;
    followFocusPrivacy();
}

void UISystem::giveKeyboardFocus(UIWidget* widget) {
    focusWidget = widget;
    followFocusPrivacy();
}

GameClock UISystem::clickClock() const { return gTimerSystem ? gTimerSystem->runClock : GameClock(); }

// Marks key codes as private while a password field has the focus. It works from focusWidget as it
// stands, so it must run after the pointer changes; with no focus the cast gives null and the mark
// is removed.
void UISystem::followFocusPrivacy() {
    if (!gInputSystem) return;
    const auto* field = dynamic_cast<const UITextInput*>(focusWidget);
    gInputSystem->keyCodesPrivate = field && field->password;
}

void UISystem::copyDefaultHoverColor(float out[3]) const { std::copy(defaultHoverColor, defaultHoverColor + 3, out); }

void UISystem::copyDefaultSelectedColor(float out[3]) const {
    std::copy(defaultSelectedColor, defaultSelectedColor + 3, out);
}

// The position in this table is the number the callers pass, so the entries must keep their order.
// Other numbers give an empty name.
std::string UISystem::scrollbarImage(int32_t which) const {
    const std::string* const images[] = {&scrollbarUp,
                                         &scrollbarDown,
                                         &scrollbarLeft,
                                         &scrollbarRight,
                                         &scrollbarBackground,
                                         &scrollbarBar,
                                         &scrollbarBackgroundHoriz,
                                         &scrollbarBarHoriz};
    if (which < 0 || which >= int32_t(std::size(images))) return {};
    return *images[which];
}

// Stacks the side menus upwards from the start point and opens a new column to the left when one
// would pass the top edge. With start (600, 400), space (10, 5) and three menus of 100 by 150, the
// positions are (600, 250), (600, 95) and (490, 250).
void UISystem::layoutSideStack() {
    float x = sideStackStart.x, y = sideStackStart.y, columnWidth = 0.0f;
    for (UIMenu* menu : sideStack) {
        const Vec2 s = menu->getSize();
        // A menu without height takes no room and adds no gap; its position is left alone.
        if (s.y == 0.0f) continue;
        if (y - s.y < 0.0f) {
            x -= sideStackSpace.x + columnWidth;
            y = sideStackStart.y;
            columnWidth = 0.0f;
        }
        y -= s.y;
        menu->position = Vec2{x, y};
        y -= sideStackSpace.y;
        // The widest menu so far sets how far left the next column begins, so columns do not
        // overlap.
        columnWidth = std::max(columnWidth, s.x);
    }
}

// True only for windows strictly wider than 4:3: 1920 by 1080 qualifies, 1024 by 768 does not. The
// height is checked first because it is the divisor.
bool UISystem::useWidescreenCentering() const {
    if (!ui_centerWidescreenUI.get() || !ui_centerWidescreenUI.boolValue() || !gGraphicsSystem ||
        gGraphicsSystem->height <= 0)
        return false;
    return float(gGraphicsSystem->width) / float(gGraphicsSystem->height) > 1.3333334f;
}

bool UISystem::isMenuShown(const std::string& menuName) const {
    const UIMenu* menu = findMenu(menuName);
    return menu && menu->isShown();
}
