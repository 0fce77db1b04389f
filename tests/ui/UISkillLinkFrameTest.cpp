// The skill tree's link frame through the recording GL table: the frame
// round a skill and the one it is linked to is drawn in lines of the white
// standard picture's texture, never of whatever the icon left bound.
#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "driver/HeadlessSystems.h"
#include "engine/console/UserVarSystem.h"
#include "engine/resources/ResourceSystem.h"
#include "gamedata/SkillDefinition.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/textures/TextureResource.h"
#include "support/GlRecorder.h"
#include "support/TestSupport.h"
#include "ui/core/UIMenu.h"
#include "ui/core/UISystem.h"
#include "ui/widgets/UIClientAccess.h"
#include "ui/widgets/UISkillSlot.h"

namespace {
// A hero with two skills of tree 0: the second linked to the first.
struct LinkedSkills final : UIClientAccess {
    std::map<std::pair<int32_t, int32_t>, UISkillView> skills;
    bool hasHero() override { return true; }
    bool heroSkill(int32_t tree, int32_t index, UISkillView& out) override {
        auto found = skills.find({tree, index});
        if (found == skills.end()) return false;
        out = found->second;
        return true;
    }
};
}  // namespace

TEST(SkillSlotLinkFrame, TheFrameIsDrawnInTheWhiteTexturesLines) {
    SystemsEnvironment env(SystemsSetup{.base = fixturePath("graphics/scene"),
                                        .graphics = new HeadlessGraphicsSystem(),
                                        .input = new HeadlessInputSystem(),
                                        .console = true,
                                        .registerCommands = true,
                                        .colors = true,
                                        .database = true,
                                        .loadDatabase = true,
                                        .rows = {"resources", "shaders", "graphics", "ui", "input", "gameData"},
                                        .steps = {"resources", "shaders.register", "graphics.register"}});
    gUserVarSystem->setTextByName("autoBuildTextures", "0");
    gGraphicsSystem->initialize(nullptr);
    gUISystem->initialize();
    gResourceSystem->waitUntilLoaded();
    const TextureResource* white = gGraphicsSystem->getShaderTexture(gGraphicsSystem->standardHandle(0));
    ASSERT_NE(white, nullptr);
    ASSERT_GT(white->glName, 0);

    SkillDefinition first, second;
    first.baseName = "Cleave";
    second.baseName = "Gash";
    second.linkedEnd = true;
    LinkedSkills client;
    for (auto [index, d] : {std::pair{0, &first}, std::pair{1, &second}}) {
        UISkillView& view = client.skills[{0, index}];
        view.object = d;
        view.definition = d;
        view.effectiveLevel = 1;
        view.maxLevel = 10;
        view.layoutX = 0.25f + 0.5f * float(index);
        view.layoutY = 0.5f;
    }
    client.skills[{0, 1}].linkedTree = 0;
    client.skills[{0, 1}].linkedIndex = 0;
    setUIClientAccess(&client);

    UIMenu tree;
    tree.size = Vec2{400.0f, 300.0f};
    UISkillSlot slot;
    slot.menu = &tree;
    slot.size = Vec2{32.0f, 32.0f};
    slot.fullDisplay = true;
    slot.setSlotAddress(0, 1);
    slot.update(0.0f);

    GlRecorder recorder;
    // Something else bound last, as an icon leaves it.
    gGraphicsSystem->bindTexture(GLuint(white->glName + 1000));
    recorder.reset();
    // Drawn in the context, as a frame draws: the loader's uploads of what
    // the slot asks for wait until it is done.
    gGraphicsSystem->enterContext();
    slot.draw();
    gGraphicsSystem->releaseContextLock();
    // Four sides, each a line strip of its own, after a bind of white.
    int lines = 0;
    double bound = -1.0;
    for (const GlCall& call : recorder.calls) {
        if (call.name == "bindTexture") bound = call.args[1];
        if (call.name == "begin" && call.args[0] == double(GL_LINES)) {
            ++lines;
            EXPECT_EQ(bound, double(white->glName)) << "side " << lines;
        }
    }
    EXPECT_EQ(lines, 4);

    // Without the link no frame is drawn.
    client.skills[{0, 1}].linkedTree = -1;
    slot.update(0.0f);
    recorder.reset();
    slot.draw();
    int unlinked = 0;
    for (const GlCall& call : recorder.calls) unlinked += call.name == "begin" && call.args[0] == double(GL_LINES);
    EXPECT_EQ(unlinked, 0);
    slot.menu = nullptr;
    setUIClientAccess(nullptr);
}
