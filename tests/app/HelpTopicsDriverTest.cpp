// Help topics on the sample content through the real start-up: a new game
// offers its first topic (the button shows and the announcement sounds), a
// click on the button opens the topic's menu, and "Got it" marks the topic
// read, takes its button away and offers the next topic of its chain; the
// log stays clean.
#include <gtest/gtest.h>

#include <string>

#include "client/ClientSystem.h"
#include "client/PlayerClient.h"
#include "driver/Driver.h"
#include "engine/console/CommandSystem.h"
#include "engine/core/StringUtils.h"
#include "sound/SoundSystem.h"
#include "support/TestSupport.h"
#include "ui/core/UIMenu.h"
#include "ui/core/UISystem.h"
#include "ui/widgets/UIWidget.h"

namespace {
const std::string kContent = std::string(THORNVALE_SOURCE_DIR) + "/content";

// False as well while there is no interface yet or no menu of that name.
bool menuShown(const char* name) {
    const UIMenu* menu = gUISystem ? gUISystem->findMenu(name) : nullptr;
    return menu && menu->isShown();
}

// The middle of a widget on the interface's screen.
std::string pressAt(const UIWidget* widget, bool down) {
    const Vec2 p = widget->getScreenPosition(false);
    const Vec2 s = widget->getScreenSize();
    // Only builds the command line; the caller runs it. A widget at (300, 200) of size 41 by 20
    // pressed down gives "buttonPress 0 1 320 210", the half unit being cut off.
    return formatString("buttonPress 0 %d %d %d", down ? 1 : 0, int(p.x + s.x / 2.0f), int(p.y + s.y / 2.0f));
}
}  // namespace

TEST(HelpTopicsOnContent, ANewGameOffersItsFirstTopicAndReadingItOffersTheNext) {
    DriverOptions options;
    options.baseFolder = kContent;
    options.script = {"start both 0 0"};
    // The run lasts this many frames whatever happens, as the callback never stops it. A stage not
    // reached by then leaves its flags false, and the checks after the run report it.
    options.frames = 400;
    enum Stage { Waiting, ButtonDown, ButtonUp, ReadDown, ReadUp, Done };
    Stage stage = Waiting;
    // Below the first frame number, so the gate in the callback does not hold back the first step.
    int stageFrame = -1;
    bool offered = false, sounded = false, menuOpened = false, movementRead = false, combatOffered = false,
         movementGone = false;
    options.afterFrame = [&](int frame) {
        ClientSystem* client = gClientSystem;
        if (!client || !client->inGame || !client->hero || !gUISystem) return;
        UISystem& ui = *gUISystem;
        // Looked at before the stage gate and on each frame in the game, because a channel may
        // carry the sound only briefly; once heard, the flag stays set.
        if (gSoundSystem && ui.newHelpTopicSound.isSet())
            for (const SoundChannel& channel : gSoundSystem->channels)
                if (channel.inUse && channel.sound.get() == ui.newHelpTopicSound.get()) sounded = true;
        // Lets one step act per frame number, so a press and its release never fall into the same
        // frame.
        if (frame <= stageFrame) return;
        UIMenu* movement = ui.findMenu("MovementButton");
        switch (stage) {
            case Waiting:
                // Returning instead of breaking leaves stageFrame alone and simply tries again
                // next frame. The test for widgets guards the widgets[0] taken below.
                if (!movement || !movement->isShown() || movement->widgets.empty()) return;
                offered = true;
                gCommandSystem->executeLine(pressAt(movement->widgets[0], true), true);
                stage = ButtonDown;
                break;
            case ButtonDown:
                gCommandSystem->executeLine(pressAt(movement->widgets[0], false), true);
                stage = ButtonUp;
                break;
            case ButtonUp: {
                // The click has had a frame to take effect. If the menu or its button is not
                // there, the stages end early and the later flags stay false.
                menuOpened = menuShown("helpTopic");
                UIWidget* read = ui.findWidget("helpTopic::Read");
                if (!menuOpened || !read) {
                    stage = Done;
                    return;
                }
                gCommandSystem->executeLine(pressAt(read, true), true);
                stage = ReadDown;
                break;
            }
            case ReadDown:
                // The widget is looked up anew for the release rather than kept from the frame
                // before.
                gCommandSystem->executeLine(pressAt(ui.findWidget("helpTopic::Read"), false), true);
                stage = ReadUp;
                break;
            case ReadUp:
                // The topic's name is first turned into what the hero's record is asked with. All
                // three results are read together, one frame after the release.
                movementRead = client->hero->isHelpTopicSeen(ui.isHelpTopicKnown("Movement"));
                combatOffered = menuShown("CombatButton");
                // The button's menu must still be found and be hidden; a menu that no longer
                // exists would not count as put away.
                movementGone = movement && !movement->isShown() && !menuShown("helpTopic");
                stage = Done;
                break;
            case Done:
                return;
        }
        // Reached only by the steps that break, that is, those that acted in this frame.
        stageFrame = frame;
    };
    const DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    // Fatal, since without an offered topic no click was made and the checks below would say
    // nothing new.
    ASSERT_TRUE(offered) << "the game started and offered its first topic";
    EXPECT_TRUE(sounded) << "the new topic's sound played";
    EXPECT_TRUE(menuOpened) << "a click on the button opens the topic";
    EXPECT_TRUE(movementRead);
    EXPECT_TRUE(combatOffered);
    EXPECT_TRUE(movementGone) << "the read topic's button and menu are put away";
    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    EXPECT_EQ(log.find("^c005"), std::string::npos) << "no warning\n" << log;
    EXPECT_EQ(log.find("^c001"), std::string::npos) << "no error\n" << log;
}
