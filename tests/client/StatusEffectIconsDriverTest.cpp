// The Hud's status effect icons on the sample content through the real
// start-up: a game of both halves in which the warrior's shout lands on the
// hero; the client's mirror shows it, the Hud's icon row takes it and the
// next frame draws its icon. Every icon loads: the log stays clean.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/Application.h"
#include "client/ClientSystem.h"
#include "client/EntityClient.h"
#include "client/PlayerClient.h"
#include "driver/Driver.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/textures/TextureResource.h"
#include "netplay/ServerHost.h"
#include "server/Player.h"
#include "support/GlRecorder.h"
#include "ui/core/UIMenu.h"
#include "ui/core/UISystem.h"
#include "ui/widgets/UIStatusEffectIcons.h"

namespace {
const std::string kContent = std::string(THORNVALE_SOURCE_DIR) + "/content";
}  // namespace

// The script and the callback do the work. The callback runs after a frame, takes at most one step
// of Join, Shown, Recorded and Done per call, and leaves its findings in the locals above, which
// are checked once runDriver has returned.
TEST(StatusEffectIconsOnContent, AnEffectOnTheHeroIsDrawnAsItsIcon) {
    DriverOptions options;
    options.baseFolder = kContent;
    options.script = {"start both 0 0"};
    options.frames = 2000;
    enum class Step { Join, Shown, Recorded, Done } step = Step::Join;
    std::unique_ptr<GlRecorder> recorder;
    UIStatusEffectIcons* icons = nullptr;
    std::string shownEntry;
    bool hudShown = false, iconBound = false, iconDrawn = false;
    double glName = -1.0;
    options.afterFrame = [&](int frame) {
        (void)frame;
        ClientSystem* client = gClientSystem;
        // These guards hold the steps back until the client is in the game with a hero and its
        // entity. Once Done, later calls do nothing.
        if (step == Step::Done || !client || !client->inGame || !client->hero || !client->getPlayerEntity()) return;
        NetConnection* connection = gServerHost ? gServerHost->connectionAt(0) : nullptr;
        Player* server = connection ? connection->hero.get() : nullptr;
        if (!server || client->hero->position().level < 0 || server->awaitingWarpConfirm()) return;
        switch (step) {
            case Step::Join:
                // The effect goes to the server's player, not to the client's mirror, so the icon
                // can show up only if the effect travels from one half to the other.
                server->addStatusEffectByName("StatusEffectHoldTheLine", server, 1.0f);
                step = Step::Shown;
                return;
            case Step::Shown: {
                icons = dynamic_cast<UIStatusEffectIcons*>(gUISystem->findWidget("Hud::HeroStatusEffects"));
                // The effect may take some frames to arrive, so the step stays at Shown and the
                // lookup is repeated on the next call.
                if (!icons || icons->iconCount < 1) return;
                const TextureResource* texture = gGraphicsSystem->getShaderTexture(icons->icons[0].iconHandle);
                if (!texture || texture->glName <= 0) return;  // still loading
                shownEntry = icons->icons[0].entryName();
                glName = double(texture->glName);
                const UIMenu* hud = gUISystem->findMenu("Hud");
                hudShown = hud && hud->isShown();
                // The next whole frame is recorded.
                recorder = std::make_unique<GlRecorder>();
                step = Step::Recorded;
                return;
            }
            case Step::Recorded: {
                // The texture bound last is tracked because a draw counts only while the icon is
                // the one bound. With a glName of 9, the calls bind 7, draw, bind 9, draw make the
                // second draw count and not the first. The start value of -1 matches no loaded
                // texture, as glName was checked to be above zero.
                double bound = -1.0;
                for (const GlCall& call : recorder->calls) {
                    if (call.name == "bindTexture" && call.args.size() > 1) {
                        bound = call.args[1];
                        iconBound = iconBound || bound == glName;
                    }
                    if (call.name == "drawElements" && bound == glName) iconDrawn = true;
                }
                // The calls belong to the recorder, so they are read before it is destroyed.
                recorder.reset();
                step = Step::Done;
                gApp.running = false;
                return;
            }
            default:
                return;
        }
    };
    const DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    // A run that ends before the icon came up stops at an earlier step and fails here.
    EXPECT_EQ(step, Step::Done);
    EXPECT_EQ(shownEntry, "StatusEffectHoldTheLine");
    EXPECT_TRUE(hudShown);
    EXPECT_TRUE(iconBound);
    EXPECT_TRUE(iconDrawn);
    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    EXPECT_EQ(log.find("Couldn't find"), std::string::npos) << log;
    EXPECT_EQ(log.find("^c005"), std::string::npos) << "no warning\n" << log;
    EXPECT_EQ(log.find("^c001"), std::string::npos) << "no error\n" << log;
}
