// Help topics: the topic list and chains of the database entry "HelpTopics",
// the row of blinking buttons that offer unread topics, and the commands the
// help-topic menus run.
#include <algorithm>

#include "engine/console/CommandSystem.h"
#include "engine/console/HostContracts.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/Print.h"
#include "engine/core/StringUtils.h"
#include "engine/core/TextParser.h"
#include "engine/core/WorldPosition.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "graphics/GraphicsSystem.h"
#include "sound/SoundSystem.h"
#include "ui/core/UIMenu.h"
#include "ui/core/UISystem.h"
#include "ui/widgets/UIClientAccess.h"
#include "ui/widgets/UINameTables.h"
#include "ui/widgets/UIWidget.h"

namespace {
constexpr const char* kButtonTexture = "Textures/Icons/questAvailable.tga";
// The announcement replaces an earlier one of its kind.
constexpr int32_t kNewTopicEventKind = 8;
constexpr float kNewTopicSeconds = 5.0f;

// Every place that makes or looks up a button's menu has to build the name here: the topic Trade
// has the menu TradeButton.
std::string buttonMenuName(const std::string& topic) { return topic + "Button"; }

// A click on a topic's button sets this variable, so the read and hide commands act on the topic
// clicked last.
std::string currentTopicVar() { return gUserVarSystem ? gUserVarSystem->textByName("helpTopic") : std::string(); }
}  // namespace

void UISystem::loadHelpTopics() {
    const DatabaseEntry* entry = gDatabase ? gDatabase->findEntry("HelpTopics") : nullptr;
    if (!entry) {
        printError("HelpTopics database entry not found!\n");
        return;
    }
    entry->getStringList("HelpTopic", helpTopicNames);
    startHelpTopic = entry->getString("StartHelpTopic");
    // nextHelpTopics runs parallel to helpTopicNames, one entry per topic. The topic Trade looks
    // for its successor under the key NextHelpTopicTrade; without that key its entry stays empty,
    // which marks the end of a chain.
    nextHelpTopics.assign(helpTopicNames.size(), std::string());
    for (size_t i = 0; i < helpTopicNames.size(); ++i) {
        const std::string key = "NextHelpTopic" + helpTopicNames[i];
        if (entry->findValue(key)) nextHelpTopics[i] = entry->getString(key);
    }
    entry->getStringList("QuickTip", tipList);
}

// Case is ignored and the first match wins. The -1 for an unknown name can go straight into
// nextHelpTopic, nameOf or addHelpTopic, which all check the range.
int32_t UISystem::isHelpTopicKnown(const std::string& topicName) const {
    for (size_t i = 0; i < helpTopicNames.size(); ++i)
        if (compareNoCase(helpTopicNames[i], topicName) == 0) return int32_t(i);
    return -1;
}

std::string UISystem::nextHelpTopic(int32_t topic) const {
    return topic >= 0 && size_t(topic) < nextHelpTopics.size() ? nextHelpTopics[size_t(topic)] : std::string();
}

std::string UISystem::nameOf(int32_t topic) const {
    return topic >= 0 && size_t(topic) < helpTopicNames.size() ? helpTopicNames[size_t(topic)] : std::string();
}

// Offers a topic through a small menu built in code, holding one blinking widget. Clicking it
// stores the topic in the variable helpTopic and then pushes the menu that reads it.
void UISystem::addHelpTopic(int32_t topic) {
    if (topic < 0 || size_t(topic) >= helpTopicNames.size()) return;
    const std::string& topicName = helpTopicNames[size_t(topic)];
    const std::string menuName = buttonMenuName(topicName);
    for (UIMenu* button : helpTopicButtons) {
        if (button->name != menuName) continue;
        // Made once per topic: a hidden button comes back, unannounced.
        if (!button->isShown()) {
            button->setVisible(true);
            repositionHelpTopics();
        }
        return;
    }

    auto* button = new UIMenu();
    button->name = menuName;
    auto* widget = new UIWidget();
    widget->name = widget->internalName = "Button";
    widget->size = Vec2{helpTopicButtonSize, helpTopicButtonSize};
    widget->setTexture(kButtonTexture);
    widget->highlightText = "$$HelpTopic$$ - $$HelpTitle" + topicName + "$$\n^c008$$LeftClickToRead$$";
    widget->canClick = true;
    // The name is one quoted token: a name holding spaces or quotes stays
    // the variable's value and never becomes commands of its own.
    widget->clickCommands = {"setUserVar helpTopic " + quoteToken(topicName, true), "pushMenu helpTopic"};
    widget->blinkCondition = UICondition::AlwaysTrue;
    widget->menu = button;
    button->addWidget(widget);
    widget->finishLoading();
    menus.push_back(button);
    // The button has to be visible and in helpTopicButtons before the row is laid out, because
    // repositionHelpTopics places only the shown buttons of that list.
    button->setVisible(true);
    helpTopicButtons.push_back(button);
    repositionHelpTopics();

    // With no sound system, no sound set or no free channel the topic arrives silently; the text
    // below does not depend on it.
    if (gSoundSystem && gSoundSystem->initialised && newHelpTopicSound.isSet())
        if (SoundChannel* channel = gSoundSystem->findFreeChannel())
            gSoundSystem->startSound(WorldPosition{-1, 0.0f, 0.0f, true}, channel, newHelpTopicSound,
                                     gameClient().localPlayerNumber(), 0, false, 0.0f, 0.0f);
    if (gGraphicsSystem)
        gGraphicsSystem->addTextEvent("$$NewHelpTopic$$", 320.0f, 120.0f, kNewTopicSeconds, kNewTopicEventKind, true,
                                      false);
}

void UISystem::repositionHelpTopics() {
    const auto shown = std::count_if(helpTopicButtons.begin(), helpTopicButtons.end(),
                                     [](const UIMenu* button) { return button->isShown(); });
    // Centres the row on the base position, with one offset of width per shown button. For a base
    // of 320, an offset of 40 and three buttons, x starts at 320 - 60 = 260 and the buttons stand
    // at 260, 300 and 340. Hidden ones take no room.
    float x = helpTopicBasePosition.x - float(shown) * helpTopicButtonOffset * 0.5f;
    for (UIMenu* button : helpTopicButtons) {
        if (!button->isShown()) continue;
        button->position = Vec2{x, helpTopicBasePosition.y};
        x += helpTopicButtonOffset;
    }
}

void UISystem::dropHelpTopicButtons() {
    // The list is emptied before anything is deleted, so a destructor that removes its menu from
    // the interface's lists cannot disturb the loop.
    std::vector<UIMenu*> doomed;
    doomed.swap(helpTopicButtons);
    // The destructor forgets the menu everywhere the interface holds it.
    for (UIMenu* button : doomed) delete button;
}

// The built-in handling of the help topic commands. Those that touch the hero's record of topics
// do nothing without a hero; hiding and repositioning work on the buttons alone.
void UISystem::runHelpTopicCommand(const std::string& command, const std::vector<std::string>& args) {
    UIClientAccess& client = uiClient();
    if (command == "addHelpTopic") {
        if (client.hasHero() && !args.empty()) client.showHelpTopic(args[0]);
    } else if (command == "readHelpTopic") {
        const int32_t topic = isHelpTopicKnown(currentTopicVar());
        if (client.hasHero()) client.markHelpTopicSeen(topic);
    } else if (command == "hideHelpTopicButton") {
        // The button is hidden, not deleted, so addHelpTopic can bring the same one back later.
        UIMenu* button = findMenu(buttonMenuName(currentTopicVar()));
        if (button && button->visible) button->setVisible(false);
    } else if (command == "readAllHelpTopics") {
        if (!client.hasHero()) return;
        client.markAllHelpTopicsSeen();
        // The loop walks a copy, so it stays valid even if hiding a button changes
        // helpTopicButtons.
        const std::vector<UIMenu*> buttons = helpTopicButtons;
        for (UIMenu* button : buttons)
            if (button->visible) button->setVisible(false);
    } else if (command == "resetAllHelpTopics") {
        if (client.hasHero()) client.resetHelpTopics();
    } else if (command == "repositionHelpTopics") {
        repositionHelpTopics();
    }
}
