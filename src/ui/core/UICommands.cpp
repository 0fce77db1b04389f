// The interface's user variables, their accessors and the console commands
// that menus and widgets drive it with.
#include "engine/console/CommandSystem.h"
#include "engine/console/UserVarSystem.h"
#include "engine/console/UserVarTable.h"
#include "engine/core/StringUtils.h"
#include "engine/core/TextParser.h"
#include "engine/core/WorldPosition.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/resources/ResourceSystem.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "graphics/GraphicsSystem.h"
#include "sound/SoundSystem.h"
#include "ui/core/UIMenu.h"
#include "ui/core/UISystem.h"
#include "ui/widgets/UIClientAccess.h"
#include "ui/widgets/UIHelp.h"
#include "ui/widgets/UIItemSlot.h"
#include "ui/widgets/UINameTables.h"
#include "ui/widgets/UIUseSlot.h"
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

// An argument that was not given reads as an empty string, so the callbacks can ask for any index
// without checking the count. The result refers either to the static string or into args, so it
// must not be kept after the command has run.
const std::string& arg(const CommandArgs& args, size_t index) {
    static const std::string kEmpty;
    return index < args.size() ? args[index] : kEmpty;
}

UISystem* ui() { return gUISystem; }
}  // namespace

// Without a user variable system nothing is bound, which is why the accessors below test get()
// before they read a value.
void UISystem::registerVars() {
    if (!gUserVarSystem) return;
    getVars(*this, kUserVars);
}

// An unbound variable counts as off here, although its default in the table is 1.
bool UISystem::showSimpleTips() const { return ui_showSimpleTips.get() && ui_showSimpleTips.boolValue(); }
namespace {
// A raid, ours or on us, hides the floating numbers when the player asks.
bool hiddenByRaid(const UserVarRef& hide) {
    // An unbound variable hides nothing, so the numbers then depend on their own switches alone.
    if (!hide.get() || !hide.boolValue()) return false;
    return uiClient().flag(UIFlag::CovenantBeingRaided) || uiClient().flag(UIFlag::CovenantRaiding);
}
}  // namespace
// The raid rule wins over the player's switch: with ui_showDamageNumbers at 1 and
// ui_hideNumbersDuringRaids at 1, a raid gives false, and the numbers return when the raid flags
// clear.
bool UISystem::showDamageNumbers() const {
    return !hiddenByRaid(ui_hideNumbersDuringRaids) && ui_showDamageNumbers.get() && ui_showDamageNumbers.boolValue();
}
bool UISystem::showXpNumbers() const {
    return !hiddenByRaid(ui_hideNumbersDuringRaids) && ui_showXpNumbers.get() && ui_showXpNumbers.boolValue();
}
// The game data decides first: when it turns auto attack off, or is not loaded, the player's
// variable has no say.
bool UISystem::autoAttackEnabled() const {
    if (!gGameData || !gGameData->autoAttack) return false;
    return ui_autoAttack.get() && ui_autoAttack.boolValue();
}
// The fallback 0 is the number that the getMouseWheelActions list gives to the zoom entry.
int32_t UISystem::getMouseWheelAction() const { return ui_mouseWheelAction.get() ? ui_mouseWheelAction.intValue() : 0; }
float UISystem::getEventTextAlpha() const { return ui_eventTextAlpha.get() ? ui_eventTextAlpha.floatValue() : 0.0f; }

// The callbacks capture no UISystem. Each one asks for the global it needs when it runs and does
// nothing while that is null, so the commands may be registered before the other systems exist.
// Only the command system itself has to be there already.
void UISystem::registerCommands() {
    CommandSystem* commands = gCommandSystem;
    if (!commands) return;
    commands->registerCommand(
        [](const CommandArgs& args) {
            if (!ui()) return;
            UIMenu* menu = ui()->findMenu(arg(args, 0));
            // A menu that is already visible is left as it is, so showing it twice does not start
            // it over.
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
            // No argument and an empty argument both mean the top menu; only a real name picks a
            // certain one.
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
            // The line is put together again with the command word in front and the widget's name
            // left out: "widgetCommand List scroll 2" reaches the widget List as "widgetCommand
            // scroll 2". The arguments are joined by single spaces, without quotes.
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
            // Unlike the line for a widget, this one begins with the command itself:
            // "sendCommandToMenu Shop sort 1" reaches the menu Shop as "sort 1". With fewer than
            // two arguments there is no command to send.
            std::string line = args[1];
            for (size_t i = 2; i < args.size(); ++i) line += " " + args[i];
            menu->menuCommand(line);
        },
        "sSSSSSS", "sendCommandToMenu", "menuName command parm1 parm2 parm3 parm4 parm5 parm6",
        "Sends a command to a menu", true);
    commands->registerCommand(
        [](const CommandArgs&) {
            if (ui()) ui()->requestMenuReload();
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
            if (UIWidget* widget = ui()->findWidget(arg(args, 0))) ui()->giveKeyboardFocus(widget);
        },
        "s", "setFocus", "widgetName", "Sets the focus to the specified widget", true);
    commands->registerCommand(
        [](const CommandArgs&) {
            if (!gGraphicsSystem) return;
            gGraphicsSystem->setCursor(7);
            gGraphicsSystem->busyFrames = 0;
        },
        "", "uiBusy", "", "Tells the ui that the system is busy", true);
    registerLaterCommands();
    // Each entry's value is the number ui_mouseWheelAction holds for it.
    commands->registerListProvider("getMouseWheelActions", [](std::vector<ListEntry>& list) {
        // The number follows the order of the texts, from "0" for zoom to "3" for the enemy in
        // sight. Reordering the texts would change what a stored ui_mouseWheelAction means, so a
        // new entry belongs at the end.
        int32_t number = 0;
        for (const char* text : {"$$MouseWheelActionZoom$$", "$$MouseWheelActionScrollEnemy$$",
                                 "$$MouseWheelActionScrollSkills$$", "$$MouseWheelActionScrollEnemyInSight$$"}) {
            ListEntry entry;
            entry.text = text;
            entry.value = formatString("%d", number++);
            list.push_back(std::move(entry));
        }
    });
}

// ---- Story texts ----

void UISystem::showStoryText(const std::string& fileName, const std::string& menuName) {
    // An empty file name changes nothing: the previous text stays and no menu opens, so callers
    // may pass on a missing database value. The text is set before the menu is pushed, so the menu
    // opens with the new one. An empty menu name sets the text alone.
    if (fileName.empty()) return;
    storyText = fileName;
    if (!menuName.empty()) runCommand("pushMenu " + menuName);
}

// Works on the Story menu only. The text is replaced even when the toggle closes the menu.
void UISystem::toggleStoryText(const std::string& fileName) {
    if (fileName.empty()) return;
    storyText = fileName;
    runCommand("toggleMenu Story");
}

// ---- Answers kept between frames ----

int32_t UISystem::supportedLanguageCount() {
    // A negative count means that nobody has asked yet. The list is filled once and its size kept,
    // even a size of 0, so the first call has to come after the provider of getSupportedLanguages
    // is registered.
    if (languageCount_ < 0) {
        std::vector<ListEntry> list;
        if (gCommandSystem) gCommandSystem->fillList(list, "getSupportedLanguages");
        languageCount_ = int32_t(list.size());
    }
    return languageCount_;
}

// A player who joined a network game without hosting it gets false at once. For others the disk is
// asked once per user name and the answer kept. A save file that appears or goes away later is
// noticed only when the name changes or adventureSaveKnown_ is cleared.
bool UISystem::haveUserAdventureSave() {
    UIClientAccess& client = uiClient();
    if (client.flag(UIFlag::NetworkGame) && !client.flag(UIFlag::Hosting)) return false;
    const std::string user = client.text(UIText::UserName, 0, 0, {});
    if (!adventureSaveKnown_ || user != adventureSaveUser_) {
        adventureSaveUser_ = user;
        adventureSaveKnown_ = true;
        // An empty user name gives no path, and so no save, without asking for a file.
        const std::string path = user.empty() ? std::string() : client.characterPath(user, ".wld");
        adventureSave_ = !path.empty() && client.userFileExists(path);
    }
    return adventureSave_;
}

// The labels of the bottom help pane.
bool UISystem::showingItems() {
    // The cast gives null both when there is no bottom pane and when the widget is of another
    // type; either way no labels are showing.
    auto* labels = dynamic_cast<UIHelp*>(helpBottomWidget);
    return labels && labels->itemLabelsShown();
}

// ---- The level a character is treated as having ----

namespace {
// Takes the hero's own level, or the user variable ParsedCharacterLevel while there is no hero.
// When modified is set, the shift from the game data is added. The result never goes below 0:
// level 3 with a shift of -5 gives 0.
int32_t parsedCharacterLevel(bool modified) {
    UIClientAccess& client = uiClient();
    int32_t level = client.hasHero() ? client.heroStat(CharacterStat::Level)
                                     : (gUserVarSystem ? gUserVarSystem->intByName("ParsedCharacterLevel") : 0);
    if (modified && gGameData) level += gGameData->parsedCharacterLevelShift;
    return level < 0 ? 0 : level;
}

// Null without an interface as well as with nothing under the mouse, so the callers need only one
// test.
UIWidget* mouseWidget() { return ui() ? ui()->widgetUnderMouse(false) : nullptr; }
}  // namespace

// While this is null the help topic commands go to runHelpTopicCommand; once set, it receives all
// of them instead.
UISystem::HelpTopicHandler UISystem::helpTopicHandler = nullptr;

// The second part of the registration, run from registerCommands. It holds the commands that act
// on the widget under the mouse, on the selected entity, on a character's level or on the help
// topics.
void UISystem::registerLaterCommands() {
    CommandSystem* commands = gCommandSystem;
    if (!commands) return;
    commands->registerCommand(
        [](const CommandArgs&) {
            if (!gUserVarSystem) return;
            const std::string path = uiClient().characterPath(gUserVarSystem->textByName("CovenantName"), "");
            // A covenant name that yields no path leaves CovenantDir as it was.
            if (!path.empty()) gUserVarSystem->getVar("CovenantDir")->setText(path);
        },
        "", "setCovenantDir", "", "Sets up the covenant directory", true);
    commands->registerCommand(
        [](const CommandArgs&) {
            if (!ui()) return;
            UIWidget* under = mouseWidget();
            // The widget under the mouse comes first. The selected entity's text is used only when
            // the widget gives no name, and when neither has one, showStoryText gets an empty name
            // and does nothing.
            std::string name = under ? under->getObjectName() : std::string();
            UIEntityInfo target;
            const bool hasTarget = uiClient().entity(UIEntity::Selected, 0, target);
            // While a vendor is selected, a slot of group 15 shows no history, not even the
            // vendor's own.
            if (under && under->isSlot() && under->slotGroup() == 15 && hasTarget && target.vendor) return;
            if (name.empty() && hasTarget && target.definition)
                name = std::string(target.definition->getString("TextFile"));
            ui()->showStoryText(name, "Story");
        },
        "", "showHistory", "", "Shows the history of the highlighted item", true);
    commands->registerCommand(
        [](const CommandArgs&) {
            if (!ui() || !gDatabase) return;
            const std::string adventure = uiClient().text(UIText::AdventureName, 0, 0, {});
            // The adventure's name is also the name of its database entry. Without a name or an
            // entry the Story menu is not toggled.
            const DatabaseEntry* entry = adventure.empty() ? nullptr : gDatabase->findEntry(adventure);
            if (entry) ui()->toggleStoryText(std::string(entry->getString("TextFile")));
        },
        "", "toggleWorldHistory", "", "Shows/hides the history for the world", true);
    commands->registerCommand(
        [](const CommandArgs&) {
            UIEntityInfo hero;
            // The entity can be found and still carry no definition, so both are tested before the
            // text is read.
            if (!ui() || !uiClient().hasHero() || !uiClient().entity(UIEntity::PlayerClient, 0, hero) ||
                !hero.definition)
                return;
            ui()->showStoryText(std::string(hero.definition->getString("TextFile")), "StoryCharacter");
        },
        "", "showCharHistory", "", "Shows the history of the current char", true);
    commands->registerCommand(
        [](const CommandArgs&) {
            UIEntityInfo target;
            if (!ui() || !uiClient().entity(UIEntity::Selected, 0, target) || !target.definition) return;
            const std::string textFile(target.definition->getString("RescueTextFile"));
            // Only the text is set; no menu is opened here. The text and the sound are
            // independent, so an entity may have either one without the other.
            if (!textFile.empty()) ui()->storyText = textFile;
            const std::string soundName(target.definition->getString("RescueSound"));
            if (soundName.empty() || !gSoundSystem || !gResourceSystem) return;
            ResourceHandle sound;
            gResourceSystem->request(soundName, sound);
            // Stopping and starting use the same channel number and entity number, so repeating
            // the command for one entity starts its sound over and does not lay a second one on
            // top.
            gSoundSystem->stopSound(-3, target.number);
            gSoundSystem->playSound(-3, sound, target.number, false, WorldPosition{}, 0.0f, 0.0f);
        },
        "", "showRescueText", "", "Shows the rescue text from the current selected entity", true);
    commands->registerCommand(
        [](const CommandArgs&) {
            UIWidget* under = mouseWidget();
            if (auto* slot = dynamic_cast<UIItemSlot*>(under)) {
                // An item slot gets both calls, the sale first, whatever kind of slot it is; this
                // command does not choose between them. Other widgets are handed to the client,
                // which knows nothing of the buy step here.
                slot->sell();
                slot->buy(UIItemSlot::kAnyGroup, -1);
            } else if (under) {
                uiClient().sellSlot(under);
            }
        },
        "", "sellHighlightedItem", "", "Sells the highlighted item", true);
    commands->registerCommand(
        [](const CommandArgs&) {
            UIWidget* under = mouseWidget();
            // What clearing means depends on the widget: an item slot drops its item on the
            // ground, a use slot only empties itself, and anything else is left to the client.
            if (auto* slot = dynamic_cast<UIItemSlot*>(under))
                slot->dropOnGround();
            else if (auto* useSlot = dynamic_cast<UIUseSlot*>(under))
                useSlot->clearUseSlot();
            else if (under)
                uiClient().clearSlot(under);
        },
        "", "clearSlot", "", "Clears the highlighted slot", true);
    commands->registerCommand(
        [](const CommandArgs& args) {
            if (!ui()) return;
            UIWidget* widget = ui()->findWidget(arg(args, 0));
            if (!widget) return;
            // The argument names speak of X, but both numbers are heights: they are applied to
            // position.y.
            const float start = float(textToInt(arg(args, 1)));
            const float end = float(textToInt(arg(args, 2)));
            const std::string& method = arg(args, 3);
            float fraction = 0.0f;
            // A method name that is not one of these two leaves the fraction at 0, which puts the
            // widget at the start position.
            if (method == "ParsedCharacterLevel" || method == "ParsedCharacterLevelModified")
                fraction = float(parsedCharacterLevel(method == "ParsedCharacterLevelModified")) / 100.0f;
            // Level 0 is the start and level 100 the end. With 100 and 300 as the ends, level 25
            // gives 100 + 200 * 0.25 = 150. The fraction is not limited, so a level above 100
            // moves the widget past the end.
            widget->position.y = start + (end - start) * fraction;
        },
        "sdds", "moveWidgetY", "widgetName startX endX MethodName",
        "Moves the widget to a different position based on the parameters", true);
    commands->registerCommand(
        [](const CommandArgs& args) {
            if (!gUserVarSystem) return;
            const std::string& name = arg(args, 0);
            const std::string& method = arg(args, 1);
            const bool newMin = method == "ParsedCharacterLevelNewMin";
            // An unknown method leaves the variable untouched. The NewMin form uses the unshifted
            // level, since only the Modified name asks for the shift.
            if (!newMin && method != "ParsedCharacterLevel" && method != "ParsedCharacterLevelModified") return;
            const int32_t level = parsedCharacterLevel(method == "ParsedCharacterLevelModified");
            // Integer division rounds the level down to an even number: 17 gives 2 * 8 = 16, and
            // 16 stays 16.
            const int32_t value = 2 * (level / 2);
            UserVar* var = gUserVarSystem->findVar(name);
            // The NewMin form only ever raises the variable. With a value of 16, a variable at 20
            // keeps its 20 and one at 10 becomes 16. A variable that does not exist yet is set as
            // well.
            if (newMin && var && var->intValue >= value) return;
            gUserVarSystem->setIntByName(name, value);
        },
        "ss", "calculateUserVar", "userVarName MethodName", "Sets the user var based on the method", true);
    commands->registerCommand(
        [](const CommandArgs& args) {
            if (!ui()) return;
            UIWidget* widget = ui()->findWidget(arg(args, 0));
            if (!widget) return;
            UserVar* var = gUserVarSystem ? gUserVarSystem->findVar(arg(args, 1)) : nullptr;
            // A variable that does not exist counts as 0, so the widget is then shown only if the
            // range takes in 0.
            const int32_t value = var ? var->intValue : 0;
            // Both ends belong to the range: with 1 and 10 the widget shows at 10 and hides at 11.
            widget->setVisible(textToInt(arg(args, 2)) <= value && value <= textToInt(arg(args, 3)));
        },
        "ssdd", "conditionalShowWidget", "widgetName userVarName min max", "Conditional shows or hides a widget", true);
    struct HelpCommand {
        const char* name;
        const char* types;
        const char* argumentNames;
        const char* help;
        bool internalOnly;
    };
    // These commands share one callback that passes the name on, so each name must match a string
    // that runHelpTopicCommand compares with; a name it does not know does nothing there.
    static const HelpCommand kHelpCommands[] = {
        {"addHelpTopic", "s", "helpTopicName", "Adds a help topic so the player can read it", true},
        {"readHelpTopic", "", "", "Marks that the player has read the current help topic", true},
        {"hideHelpTopicButton", "", "", "Hides the help topic button for the current help topic", true},
        {"readAllHelpTopics", "", "", "Marks that the player has read all of the help topics", false},
        {"resetAllHelpTopics", "", "", "Marks that the player has not read any of the help topics", false},
        {"repositionHelpTopics", "", "", "Reposition all of the help topics", true},
    };
    for (const HelpCommand& row : kHelpCommands) {
        // Each callback keeps its own copy of the name, because it runs long after this loop has
        // ended.
        const std::string name = row.name;
        commands->registerCommand(
            [name](const CommandArgs& args) {
                // The handler is looked up when the command runs, so it can be installed or
                // removed after the registration. It also works without an interface, which the
                // other branch needs.
                if (UISystem::helpTopicHandler)
                    UISystem::helpTopicHandler(name, args);
                else if (ui())
                    ui()->runHelpTopicCommand(name, args);
            },
            row.types, row.name, row.argumentNames, row.help, row.internalOnly);
    }
}
