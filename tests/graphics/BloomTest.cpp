// The glow pass on the graphics tests' scene through the recording GL table:
// its texture sizes, copies, quads and blend factors, the blur's weights, and
// its textures after a video restart.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "driver/HeadlessSystems.h"
#include "engine/console/UserVarSystem.h"
#include "engine/resources/ResourceSystem.h"
#include "graphics/GraphicsSystem.h"
#include "support/FixtureScene.h"
#include "support/GlRecorder.h"

namespace {

struct BloomRig {
    BloomRig() : scene(new HeadlessGraphicsSystem()) {
        // The first frames ask for the ground's blend shaders, which the
        // loader then uploads: those textures come before the glow's.
        for (int i = 0; i < 2; ++i) {
            gGraphicsSystem->renderFrame(0.016f);
            gResourceSystem->waitUntilLoaded();
        }
        set("r_bloom", "1");
    }
    void set(const char* name, const char* value) { gUserVarSystem->setTextByName(name, value); }
    // One frame's calls.
    std::vector<GlCall> frame() {
        recorder.reset();
        gGraphicsSystem->renderFrame(0.016f);
        return recorder.calls;
    }
    FixtureScene scene;
    GlRecorder recorder;
};

struct Quad {
    double red;
    double texture;
    double blendSource;
    double blendDestination;
    std::vector<double> firstTexCoord;
    std::vector<double> viewport;      // x, y, width, height
    std::vector<double> highTexCoord;  // the largest s and t
};

// What the pass drew: its copies, and its quads grouped by the copy they
// came after (group 0 before the first copy is left out).
struct BloomCalls {
    int copies = 0;
    std::vector<std::vector<Quad>> groups;
    std::vector<std::vector<double>> textures;  // texImage2D: width, height
};

BloomCalls readBloom(const std::vector<GlCall>& calls) {
    BloomCalls out;
    double texture = -1, source = GL_ONE, destination = GL_ZERO, red = 1;
    std::vector<double> firstTexCoord, viewport, highTexCoord;
    bool inQuad = false;
    for (const GlCall& call : calls) {
        if (call.name == "texImage2D") out.textures.push_back({call.args[3], call.args[4]});
        if (call.name == "copyTexSubImage2D") {
            ++out.copies;
            out.groups.emplace_back();
        }
        if (call.name == "bindTexture") texture = call.args[1];
        if (call.name == "blendFunc") {
            source = call.args[0];
            destination = call.args[1];
        }
        if (call.name == "viewport") viewport = call.args;
        if (call.name == "color3f" || call.name == "color4f") red = call.args[0];
        if (call.name == "begin") inQuad = true, firstTexCoord.clear(), highTexCoord.clear();
        if (call.name == "texCoord2f" && inQuad) {
            if (firstTexCoord.empty()) firstTexCoord = highTexCoord = call.args;
            for (size_t i = 0; i < 2; ++i) highTexCoord[i] = std::max(highTexCoord[i], call.args[i]);
        }
        if (call.name == "end" && inQuad) {
            inQuad = false;
            if (!out.groups.empty())
                out.groups.back().push_back({red, texture, source, destination, firstTexCoord, viewport, highTexCoord});
        }
    }
    return out;
}

}  // namespace

TEST(Bloom, TheDefaultPassCopiesFourTimesAndDrawsSixBlurAndFourPictureQuads) {
    BloomRig rig;
    const BloomCalls bloom = readBloom(rig.frame());
    ASSERT_EQ(bloom.copies, 4);
    // The screen texture (800 x 600 in powers of two) and the 256 bloom texture.
    EXPECT_EQ(bloom.textures, (std::vector<std::vector<double>>{{1024, 1024}, {256, 256}}));
    ASSERT_EQ(bloom.groups.size(), 4u);
    // After the screen copy: the picture, then one darkening pass.
    ASSERT_EQ(bloom.groups[0].size(), 2u);
    EXPECT_EQ(bloom.groups[0][0].blendSource, GL_ONE);
    EXPECT_EQ(bloom.groups[0][0].blendDestination, GL_ZERO);
    EXPECT_EQ(bloom.groups[0][1].blendSource, GL_DST_COLOR);
    EXPECT_EQ(bloom.groups[0][1].blendDestination, GL_ZERO);
    // Three weighted quads per blur direction: the outer two weigh 0.
    const double intensity = 1.4;
    const std::vector<double> weights = {0.75 * intensity / 5, intensity / 5, 0.75 * intensity / 5};
    for (int direction : {1, 2}) {
        ASSERT_EQ(bloom.groups[size_t(direction)].size(), 3u) << direction;
        for (size_t i = 0; i < 3; ++i) {
            const Quad& quad = bloom.groups[size_t(direction)][i];
            EXPECT_NEAR(quad.red, weights[i], 1e-6) << direction << " " << i;
            EXPECT_EQ(quad.blendDestination, i == 0 ? GL_ZERO : GL_ONE);
        }
    }
    // The vertical pass shifts t by k / 600, the horizontal one s by k / 800.
    EXPECT_NEAR(bloom.groups[1][0].firstTexCoord[1], -1.0 / 600.0, 1e-6);
    EXPECT_NEAR(bloom.groups[2][2].firstTexCoord[0], 1.0 / 800.0, 1e-6);
    // The picture replaces only the corner the blur drew over; back on the
    // whole viewport, the glow adds.
    ASSERT_GE(bloom.groups[3].size(), 2u);
    EXPECT_EQ(bloom.groups[3][0].viewport, (std::vector<double>{0, 0, 256, 256}));
    EXPECT_EQ(bloom.groups[3][0].highTexCoord, (std::vector<double>{0.25, 0.25}));
    EXPECT_EQ(bloom.groups[3][0].blendDestination, GL_ZERO);
    EXPECT_EQ(bloom.groups[3][1].viewport, (std::vector<double>{0, 0, 800, 600}));
    EXPECT_EQ(bloom.groups[3][1].blendSource, GL_ONE);
    EXPECT_EQ(bloom.groups[3][1].blendDestination, GL_ONE);
    EXPECT_EQ(bloom.groups[3][1].texture, gGraphicsSystem->bloomTexture());
}

TEST(Bloom, TheBlurWeights) {
    const float intensity = 1.4f;
    const float expected[] = {0.0f, 0.75f * intensity / 5, intensity / 5, 0.75f * intensity / 5, 0.0f};
    for (int32_t k = -2; k <= 2; ++k)
        EXPECT_NEAR(GraphicsSystem::bloomWeight(k, 2, intensity), expected[k + 2], 1e-6f) << k;
    EXPECT_EQ(GraphicsSystem::bloomWeight(0, 0, intensity), 0.0f);
}

TEST(Bloom, ATextureSizeIsRoundedUpToAPowerOfTwoAndHeldWithinBounds) {
    struct Case {
        const char* size;
        int32_t side;
        const char* shown;
    };
    const Case cases[] = {{"300", 512, "512"}, {"256", 256, "256"}, {"1000000000", 2048, "2048"}, {"3", 16, "16"}};
    for (const Case& c : cases) {
        BloomRig rig;
        rig.set("r_bloomTextureSize", c.size);
        const BloomCalls bloom = readBloom(rig.frame());
        EXPECT_EQ(gGraphicsSystem->bloomTextureSide(), c.side) << c.size;
        ASSERT_EQ(bloom.textures.size(), 2u) << c.size;
        EXPECT_EQ(bloom.textures[1], (std::vector<double>{double(c.side), double(c.side)})) << c.size;
        EXPECT_EQ(gUserVarSystem->findVar("r_bloomTextureSize")->value, c.shown);
        // The next frame keeps the texture.
        EXPECT_TRUE(readBloom(rig.frame()).textures.empty()) << c.size;
    }
}

TEST(Bloom, RadiusZeroDrawsNoBlurAndNoDarkeningAddsThePlainPicture) {
    BloomRig rig;
    rig.set("r_bloomBlur", "0");
    rig.set("r_bloomDarkenPasses", "0");
    const BloomCalls bloom = readBloom(rig.frame());
    ASSERT_EQ(bloom.copies, 2);
    ASSERT_EQ(bloom.groups[0].size(), 1u) << "the picture alone, undarkened";
    EXPECT_EQ(bloom.groups[0][0].blendSource, GL_ONE);
    ASSERT_GE(bloom.groups[1].size(), 2u);
    EXPECT_EQ(bloom.groups[1][1].blendDestination, GL_ONE);
}

TEST(Bloom, ASecondFrameIssuesNoRedundantStateCall) {
    BloomRig rig;
    rig.frame();
    rig.frame();
    rig.set("r_bloom", "0");
    rig.frame();
    const int without = rig.recorder.redundant;
    rig.set("r_bloom", "1");
    rig.frame();
    EXPECT_EQ(rig.recorder.redundant, without);
}

TEST(Bloom, AVideoRestartMakesBothTexturesAgain) {
    BloomRig rig;
    rig.frame();
    const int32_t before = gGraphicsSystem->bloomTexture();
    ASSERT_GE(before, 0);
    gGraphicsSystem->restartVideo();
    EXPECT_EQ(gGraphicsSystem->bloomTexture(), -1);
    EXPECT_EQ(gGraphicsSystem->bloomScreenTexture(), -1);
    const BloomCalls bloom = readBloom(rig.frame());
    EXPECT_EQ(bloom.textures, (std::vector<std::vector<double>>{{1024, 1024}, {256, 256}}));
    EXPECT_EQ(bloom.copies, 4);
    EXPECT_GE(gGraphicsSystem->bloomTexture(), 0);
}
