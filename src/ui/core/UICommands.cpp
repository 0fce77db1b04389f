// The interface's user variables, their accessors and the console commands
// that menus and widgets drive it with.
#include "engine/console/CommandSystem.h"
#include "engine/console/UserVarSystem.h"
#include "engine/console/UserVarTable.h"
#include "engine/core/StringUtils.h"
#include "engine/core/TextParser.h"
#include "gamedata/GameData.h"
#include "graphics/GraphicsSystem.h"
#include "ui/core/UIMenu.h"
#include "ui/core/UISystem.h"
#include "ui/widgets/UINameTables.h"
#include "ui/widgets/UIWidget.h"

namespace {
// The interface's user variables, made in this order.
const UserVarRow<UISystem> kUserVars[] = {
    {&UISystem::ui_inGameHealthBars, "ui_inGameHealthBars", "1"},
    {&UISystem::ui_playerHealthBar, "ui_playerHealthBar", "0"},
    {&UISystem::ui_showPlayerNames, "ui_showPlayerNames", "1"},
    {&UISystem::ui_hardwareCursor, "ui_hardwareCursor", "1"},
    {&UISystem::drawUI, "drawUI", "1"},
    {&UISystem::ui_showSimpleTips, "ui_showSimpleTips", "1"},
    {&UISystem::ui_constrainMouse, "ui_constrainMouse", "0"},
    {&UISystem::ui_showDamageNumbers, "ui_showDamageNumbers", "1"},
    {&UISystem::ui_showXpNumbers, "ui_showXpNumbers", "1"},
    {&UISystem::ui_hideNumbersDuringRaids, "ui_hideNumbersDuringRaids", "0"},
    {&UISystem::ui_showUseHints, "ui_showUseHints", "1"},
    {&UISystem::ui_maxTextEventsShown, "ui_maxTextEventsShown", "10"},
    {&UISystem::ui_autoAttack, "ui_autoAttack", "1"},
    {&UISystem::ui_disablePartyMemberDialog, "ui_disablePartyMemberDialog", "0"},
    {&UISystem::ui_canClickOnPets, "ui_canClickOnPets", "1"},
    {&UISystem::ui_useShowItemsToggle, "ui_useShowItemsToggle", "0"},
    {&UISystem::ui_useStayStillToggle, "ui_useStayStillToggle", "0"},
    {&UISystem::ui_mouseWheelAction, "ui_mouseWheelAction", "0"},
    {&UISystem::ui_pickupItemsOnlyByText, "ui_pickupItemsOnlyByText", "0"},
    {&UISystem::ui_centerWidescreenUI, "ui_centerWidescreenUI", "0"},
    {&UISystem::ui_hideCrappyItems, "ui_hideCrappyItems", "0"},
    {&UISystem::ui_toolTipDelay, "ui_toolTipDelay", "0.0"},
    {&UISystem::ui_eventTextAlpha, "ui_eventTextAlpha", "1.0"},
};

const std::string& arg(const CommandArgs& args, size_t index) {
    static const std::string kEmpty;
    return index < args.size() ? args[index] : kEmpty;
}

UISystem* ui() { return gUISystem; }
}  // namespace

void UISystem::registerVars() {
    if (!gUserVarSystem) return;
    getVars(*this, kUserVars);
}

bool UISystem::showSimpleTips() const { return ui_showSimpleTips.get() && ui_showSimpleTips.boolValue(); }
// Raids hide the numbers once covenants exist on the client.
bool UISystem::showDamageNumbers() const { return ui_showDamageNumbers.get() && ui_showDamageNumbers.boolValue(); }
bool UISystem::showXpNumbers() const { return ui_showXpNumbers.get() && ui_showXpNumbers.boolValue(); }
bool UISystem::autoAttackEnabled() const {
    if (!gGameData || !gGameData->autoAttack) return false;
    return ui_autoAttack.get() && ui_autoAttack.boolValue();
}
int32_t UISystem::getMouseWheelAction() const { return ui_mouseWheelAction.get() ? ui_mouseWheelAction.intValue() : 0; }
float UISystem::getEventTextAlpha() const { return ui_eventTextAlpha.get() ? ui_eventTextAlpha.floatValue() : 0.0f; }

void UISystem::registerCommands() {
    CommandSystem* commands = gCommandSystem;
    if (!commands) return;
    commands->registerCommand(
        [](const CommandArgs& args) {
            if (!ui()) return;
            UIMenu* menu = ui()->findMenu(arg(args, 0));
            if (menu && !menu->visible) menu->setVisible(true);
        },
        "s", "showMenu", "menuName", "Shows a menu", true);
    commands->registerCommand(
        [](const CommandArgs& args) {
            if (!ui()) return;
            if (UIMenu* menu = ui()->findMenu(arg(args, 0))) menu->close();
        },
        "s", "hideMenu", "menuName", "Hides a menu", true);
    commands->registerCommand(
        [](const CommandArgs& args) {
            if (ui()) ui()->pushMenuByName(arg(args, 0));
        },
        "s", "pushMenu", "menuName", "Pushes the menu on to the menu stack", true);
    commands->registerCommand(
        [](const CommandArgs& args) {
            if (!ui()) return;
            if (args.empty() || args[0].empty())
                ui()->popTopMenu();
            else
                ui()->popMenuByName(args[0]);
        },
        "S", "popMenu", "menuName", "Pops off the top menu on to the menu stack", true);
    commands->registerCommand(
        [](const CommandArgs& args) {
            if (ui()) ui()->toggleMenu(arg(args, 0));
        },
        "s", "toggleMenu", "menuName", "toggles a menus visibility", true);
    commands->registerCommand(
        [](const CommandArgs& args) {
            if (ui()) ui()->pushPopMenu(arg(args, 0));
        },
        "s", "pushPopMenu", "menuName", "toggles a menus visibility using push/pop", true);
    commands->registerCommand(
        [](const CommandArgs& args) {
            if (!ui()) return;
            if (UIWidget* widget = ui()->findWidget(arg(args, 0))) widget->refreshContents();
        },
        "s", "refreshWidget", "widgetName", "Refreshes a widget", true);
    commands->registerCommand(
        [](const CommandArgs& args) {
            if (!ui()) return;
            if (UIWidget* widget = ui()->findWidget(arg(args, 0))) widget->selected = textToInt(arg(args, 1)) != 0;
        },
        "sb", "selectWidget", "widgetName selected", "Selects or widget (or deselects)", true);
    commands->registerCommand(
        [](const CommandArgs& args) {
            if (!ui()) return;
            UIWidget* widget = ui()->findWidget(arg(args, 0));
            if (!widget) return;
            std::string line = "widgetCommand";
            for (size_t i = 1; i < args.size(); ++i) line += " " + args[i];
            widget->widgetCommand(line);
        },
        "ssSSSSSS", "widgetCommand", "widgetName widgetCommand parm1 parm2 parm3 parm4 parm5 parm6",
        "Sends a command to a widget", true);
    commands->registerCommand(
        [](const CommandArgs& args) {
            if (!ui() || args.size() < 2) return;
            UIMenu* menu = ui()->findMenu(args[0]);
            if (!menu) return;
            std::string line = args[1];
            for (size_t i = 2; i < args.size(); ++i) line += " " + args[i];
            menu->menuCommand(line);
        },
        "sSSSSSS", "sendCommandToMenu", "menuName command parm1 parm2 parm3 parm4 parm5 parm6",
        "Sends a command to a menu", true);
    commands->registerCommand(
        [](const CommandArgs&) {
            if (ui()) ui()->loadMenuFiles(true);
        },
        "", "reloadMenus", "", "Reloads all of the menus", false);
    commands->registerCommand(
        [](const CommandArgs& args) {
            if (ui()) ui()->uiMode = uiModeFromName(arg(args, 0));
        },
        "s", "setUIMode", "modeName", "Sets the UI mode", true);
    commands->registerCommand(
        [](const CommandArgs& args) {
            if (!ui()) return;
            if (UIWidget* widget = ui()->findWidget(arg(args, 0))) ui()->focusWidget = widget;
        },
        "s", "setFocus", "widgetName", "Sets the focus to the specified widget", true);
    commands->registerCommand(
        [](const CommandArgs&) {
            if (!gGraphicsSystem) return;
            gGraphicsSystem->setCursor(7);
            gGraphicsSystem->busyFrames = 0;
        },
        "", "uiBusy", "", "Tells the ui that the system is busy", true);
    commands->registerListProvider("getMouseWheelActions", [](std::vector<std::string>& list) {
        for (const char* text : {"$$MouseWheelActionZoom$$", "$$MouseWheelActionScrollEnemy$$",
                                 "$$MouseWheelActionScrollSkills$$", "$$MouseWheelActionScrollEnemyInSight$$"})
            list.emplace_back(text);
    });
}
