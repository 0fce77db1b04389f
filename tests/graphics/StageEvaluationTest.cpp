// The stage operations of a batch flush, on plain arrays: frame choice,
// deformations, texture-coordinate modifiers, the colour-array mode, and the
// colour and alpha generators.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "graphics/shaders/StageEvaluation.h"

namespace {
// Light that depends on where it is asked: red grows with x, green with y.
class TestLighting : public StageLighting {
public:
    // At the surface's usual origin (10, 0, 0) this gives (1, 0, 0.5), and at vertex 2, local (2,
    // 4, 0), it gives (0.2, 0.4, 0.5). The expected colours below show from these numbers which
    // point was sampled.
    Vec3 lightAt(const Vec3& p) const override { return {p.x / 10.0f, p.y / 10.0f, 0.5f}; }
    // The comparison is strict, so an origin at exactly x = 0 counts as fully visible.
    float lineOfSightFactor(const Vec3& origin) const override { return origin.x > 0.0f ? 0.5f : 1.0f; }
    // The normal itself is returned as the light, so a normal of (0, 0, 1) comes out as pure blue.
    // The index is widened before the multiplication, as in the other array accesses here.
    Vec3 lightFromNormal(const StageBatch& batch, int32_t vertex) const override {
        const float* n = batch.normals + size_t(vertex) * 3;
        return {n[0], n[1], n[2]};
    }
};

// A batch of n vertices at (i, 2i, 0) with their arrays.
struct Arrays {
    // Zero-filled arrays except for the colours, whose 0xEE bytes mark what no generator has
    // written. The batch holds raw pointers into these vectors, so an instance is used in place: a
    // copy's batch would still point into the source's vectors.
    explicit Arrays(int32_t n)
        : positions(size_t(n) * 3),
          normals(size_t(n) * 3),
          uv(size_t(n) * 2),
          code(size_t(n) * 4),
          colors(size_t(n) * 4, 0xEE),
          saved(size_t(n) * 3) {
        // Each code byte tells its vertex and channel apart: vertex 2 holds 20, 21, 22, 23. The
        // values fit a byte up to vertex 25, far beyond the batches used here. The normals all
        // point along +z.
        for (int32_t i = 0; i < n; ++i) {
            positions[size_t(i) * 3] = float(i);
            positions[size_t(i) * 3 + 1] = float(2 * i);
            normals[size_t(i) * 3 + 2] = 1.0f;
            for (int c = 0; c < 4; ++c) code[size_t(i) * 4 + size_t(c)] = uint8_t(10 * i + c);
        }
        batch.vertexCount = n;
        // These pointers hold only while the vectors keep their storage. The tests therefore
        // refill a vector with at most as many elements as it was built with, which needs no new
        // allocation.
        batch.positions = positions.data();
        batch.normals = normals.data();
        batch.texCoords = uv.data();
        batch.codeColors = code.data();
        batch.colors = colors.data();
        batch.savedColors = saved.data();
    }
    const uint8_t* color(int32_t i) const { return &colors[size_t(i) * 4]; }
    std::vector<float> positions, normals, uv;
    std::vector<uint8_t> code, colors;
    std::vector<float> saved;
    StageBatch batch;
};

// Vectors rather than raw bytes, so that the test macros can compare all four channels at once and
// print them on a failure.
std::vector<uint8_t> rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a) { return {r, g, b, a}; }
// Copies the four bytes, so the result stays as it was even if a later generator call writes the
// array again.
std::vector<uint8_t> colorOf(const Arrays& a, int32_t i) { return {a.color(i), a.color(i) + 4}; }
}  // namespace

// The frame a two-frame animation at rate 2 shows over the minute: floor(2T),
// wrapped, so 59.9 s is frame 1 and the minute's wrap starts at frame 0.
TEST(StageRules, AnimationFrameChoice) {
    ShaderStage stage;
    stage.animRate = 2.0f;
    stage.frameTextures.resize(2);
    stage.frameTextures[0].index = 40;
    stage.frameTextures[1].index = 41;
    const struct {
        float seconds;
        int32_t index;
    } cases[] = {{0.0f, 40}, {0.4f, 40}, {0.6f, 41}, {0.99f, 41}, {59.9f, 41}, {1.0f, 40}};
    // At rate 2, 0.4 s gives 0.8 and frame 0, 0.6 s gives 1.2 and frame 1, and 1.0 s gives 2,
    // which wraps to frame 0. The time is streamed so that a failing row can be told from the
    // others.
    for (const auto& c : cases) EXPECT_EQ(stage.textureAt(false, 0.0f, c.seconds).index, c.index) << c.seconds;
    // The shader's own time in place of the clock, negative times wrapping.
    EXPECT_EQ(stage.textureAt(true, 0.75f, 0.0f).index, 41);
    // -0.25 x 2 = -0.5, whose floor is -1. That must wrap to the last frame, 1, where a plain
    // remainder would give a negative index.
    EXPECT_EQ(stage.textureAt(true, -0.25f, 0.0f).index, 41);
    EXPECT_EQ(animationFrame(3.0f, 1000.0f, 4), 0);  // 3000 = 750 x 4
    // 3e30 is beyond the range of a 64-bit integer. The check asks only that equal input gives an
    // equal frame, not which frame it is.
    EXPECT_EQ(animationFrame(3.0f, 1e30f, 4), animationFrame(3.0f, 1e30f, 4));
    // A time or rate that is not a number has no floor to wrap, so the first frame is expected.
    EXPECT_EQ(animationFrame(NAN, 1.0f, 4), 0);
    // With one frame every count wraps to 0, here 15 modulo 1.
    EXPECT_EQ(animationFrame(5.0f, 3.0f, 1), 0);
    // No frames: the stage's one texture.
    stage.frameTextures.clear();
    // The single texture is used at whatever time is asked, and the rate of 2 still set on the
    // stage plays no part.
    stage.texture.index = 7;
    EXPECT_EQ(stage.textureAt(false, 0.0f, 12.0f).index, 7);
}

// 11.141's edge cases as one table.
TEST(StageRules, EdgeCasesOfTheDrawTimeRules) {
    // Each row pairs a description with a check that builds its own arrays and stage, so rows
    // share no state and can be reordered or removed freely.
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"a negative scroll moves back by the fraction, never by a whole repeat",
         [] {
             Arrays a(1);
             a.uv = {0.25f, 0.5f};
             ShaderStage stage;
             UVModifier scroll;
             scroll.type = UVMod::Scroll;
             // Scroll speeds are repeats per minute: -3 x 30 / 60 = -1.5. The fraction keeps its
             // sign, so u becomes 0.25 - 0.5 = -0.25; a fraction taken by floor would be +0.5 and
             // give 0.75.
             scroll.scrollU = -3.0f;  // 30 s: -1.5 repeats, its fraction -0.5
             scroll.scrollV = -0.5f;  // -0.25
             stage.uvMods = {scroll};
             StageFrame frame;
             frame.seconds = 30.0f;
             // The changed coordinates are written here and the returned pointer may refer to it,
             // so it has to live as long as that pointer is read.
             std::vector<float> scratch;
             const float* uv = stageTexCoords(stage, a.batch, frame, scratch);
             EXPECT_FLOAT_EQ(uv[0], -0.25f);
             EXPECT_FLOAT_EQ(uv[1], 0.25f);
             EXPECT_FLOAT_EQ(a.uv[0], 0.25f);  // the batch's own stay
         }},
        {"Rotate 90 turns about the middle: (0, 0) to (1, 0), (1, 1) to (0, 1)",
         [] {
             Arrays a(2);
             a.uv = {0.0f, 0.0f, 1.0f, 1.0f};
             ShaderStage stage;
             UVModifier rotate;
             rotate.type = UVMod::Rotate;
             // The angle is in degrees. Relative to the middle, (0, 0) is (-0.5, -0.5); a quarter
             // turn makes it (0.5, -0.5), and adding the middle back gives (1, 0).
             rotate.rotation = 90.0f;
             stage.uvMods = {rotate};
             std::vector<float> scratch;
             const float* uv = stageTexCoords(stage, a.batch, StageFrame{}, scratch);
             // The comparisons allow a small error because the cosine of 90 degrees does not come
             // out as exactly 0 in floating point.
             EXPECT_NEAR(uv[0], 1.0f, 1e-6f);
             EXPECT_NEAR(uv[1], 0.0f, 1e-6f);
             EXPECT_NEAR(uv[2], 0.0f, 1e-6f);
             EXPECT_NEAR(uv[3], 1.0f, 1e-6f);
         }},
        {"modifiers apply in list order: scale, then offset; none at all keeps the batch's array",
         [] {
             Arrays a(1);
             a.uv = {0.5f, 1.0f};
             ShaderStage stage;
             std::vector<float> scratch;
             // Pointer equality, not equal contents: without modifiers the batch's array is handed
             // back and nothing is copied.
             EXPECT_EQ(stageTexCoords(stage, a.batch, StageFrame{}, scratch), a.uv.data());
             UVModifier scale, offset, none;
             scale.type = UVMod::Scale;
             scale.scale = 2.0f;
             offset.type = UVMod::Offset;
             offset.offsetU = 0.25f;
             offset.offsetV = -1.0f;
             // u is 0.5 x 2 + 0.25 = 1.25 and v is 1 x 2 - 1 = 1. Offsetting first would give 1.5
             // and 0 instead. The third modifier keeps its default type and must change nothing.
             stage.uvMods = {scale, offset, none};
             const float* uv = stageTexCoords(stage, a.batch, StageFrame{}, scratch);
             EXPECT_FLOAT_EQ(uv[0], 1.25f);
             EXPECT_FLOAT_EQ(uv[1], 1.0f);
         }},
        {"Constant colour, Identity alpha at fade 0.5: mode 3, alpha 0.5, blended by alpha",
         [] {
             Arrays a(3);
             a.batch.fade = 0.5f;
             ShaderStage stage;
             stage.colorGen = ColorGen::Constant;
             stage.constantColor[0] = 0.2f;
             // The mode worked out from the generators alone knows nothing of the batch, so it
             // carries no alpha yet.
             stage.colorArrayMode = computeColorArrayMode(ColorGen::Constant, AlphaGen::Identity, false, false);
             EXPECT_EQ(stage.colorArrayMode, ColorArrayMode::ConstantRgb);
             // The batch's fade of 0.5 needs an alpha to carry it, so mode 2 is raised to mode 3
             // at draw time. Both generators must be given this mode and not the one stored on the
             // stage.
             const int32_t mode = stageColorArrayMode(stage, a.batch, false);
             EXPECT_EQ(mode, ColorArrayMode::ConstantRgba);
             generateColors(stage, mode, a.batch, StageFrame{});
             generateAlpha(stage, 0, mode, a.batch, StageFrame{});
             EXPECT_FLOAT_EQ(a.batch.constantColor[0], 0.2f);
             EXPECT_FLOAT_EQ(a.batch.constantColor[3], 0.5f);
             // The stage sets no blending of its own here; the faded batch is what turns it on.
             // Without it the alpha of 0.5 would have no visible effect.
             const StageBlend blend = stageBlending(stage, a.batch);
             EXPECT_TRUE(blend.on);
             EXPECT_EQ(blend.source, GlValue::SrcAlpha);
             EXPECT_EQ(blend.dest, GlValue::OneMinusSrcAlpha);
             EXPECT_EQ(colorOf(a, 0), rgba(0xEE, 0xEE, 0xEE, 0xEE));  // no array written
         }},
        {"MinZ 0 lifts what is below 0 and leaves the rest",
         [] {
             Arrays a(3);
             // Three x, y, z triples with heights -2, 0 and 3. Only the first is below the limit,
             // and its x and y must stay as they are.
             a.positions = {0, 0, -2, 1, 1, 0, 2, 2, 3};
             Shader shader;
             VertexDeform deform;
             deform.type = DeformVertsType::MinZ;
             deform.minHeight = 0.0f;
             shader.deforms = {deform};
             deformVertices(shader, a.batch, StageFrame{});
             EXPECT_EQ(a.positions, (std::vector<float>{0, 0, 0, 1, 1, 0, 2, 2, 3}));
         }},
        {"Wind without wind blows along x, by height; the ground stays put",
         [] {
             Arrays a(2);
             // The same x and y at heights 0 and 2. The push is wave x height, so the first vertex
             // moves by 0 and the second by 0.5 x 2 = 1 along x.
             a.positions = {1, 1, 0, 1, 1, 2};
             Shader shader;
             VertexDeform deform;
             deform.type = DeformVertsType::Wind;
             deform.wave = WaveParams{0.5f, 0.0f, 1.0f, 0.0f};  // w = 0.5 always
             shader.deforms = {deform};
             StageFrame frame;
             deformVertices(shader, a.batch, frame);
             EXPECT_EQ(a.positions, (std::vector<float>{1, 1, 0, 2, 1, 2}));
             // A rotated surface feels the same wind in its own frame.
             Matrix3 quarter;  // world = quarter x local: local y points along world x
             quarter.m[1] = 1.0f;
             quarter.m[3] = -1.0f;
             quarter.m[8] = 1.0f;
             // One vertex now takes the place of two. The vertex count has to come down with the
             // vector, or the deformation would run past its three floats.
             a.positions = {0, 0, 2};
             a.batch.vertexCount = 1;
             a.batch.rotation = &quarter;
             deformVertices(shader, a.batch, frame);
             // The push at height 2 is again 1 unit along world x, but it is stored in local axes.
             // Turning it back into world axes lets the check name the direction directly; height
             // is left out as it plays no part.
             Vec3 moved{a.positions[0], a.positions[1], 0.0f}, world;
             mat3TransformVec3(world, moved, quarter);
             EXPECT_NEAR(world.x, 1.0f, 1e-6f);
             EXPECT_NEAR(world.y, 0.0f, 1e-6f);
             // Without detail movement a Wind record ends the pass.
             VertexDeform lift;
             lift.type = DeformVertsType::Offset;
             lift.offsetAmount = 5.0f;
             // The Offset record after the Wind one would lift z from 2 to 7. An unchanged
             // position proves that the whole pass ended, not just that the Wind record was
             // skipped.
             shader.deforms = {deform, lift};
             frame.detailModelMovement = false;
             a.positions = {0, 0, 2};
             deformVertices(shader, a.batch, frame);
             EXPECT_EQ(a.positions, (std::vector<float>{0, 0, 2}));
         }},
        {"Offset and Wave push along the normals; the wave reads px + py squared + pz",
         [] {
             Arrays a(1);
             a.positions = {1, 2, 3};  // x = (1 + 4 + 3) x 0.25 = 2 whole cycles
             Shader shader;
             VertexDeform offset, wave;
             offset.type = DeformVertsType::Offset;
             offset.offsetAmount = 0.5f;
             wave.type = DeformVertsType::Wave;
             wave.spread = 0.25f;
             // The frequency is 0, so time has no influence and only position and phase count: 2 +
             // 0.25 cycles has the same sine as 0.25, which is 1.
             wave.wave = WaveParams{1.0f, 2.0f, 0.0f, 0.25f};  // 1 + 2 sin(2 pi (2.25)) = 3
             shader.deforms = {wave, offset};
             deformVertices(shader, a.batch, StageFrame{});
             // The wave adds 3 and the offset 0.5 along the normal (0, 0, 1), which gives 6.5. x
             // is compared exactly since the normal has no x part.
             EXPECT_NEAR(a.positions[2], 3.0f + 3.0f + 0.5f, 1e-4f);
             EXPECT_EQ(a.positions[0], 1.0f);
         }},
    };
    // The trace puts the row's description into each failure message. The expectations do not
    // abort, so one failing row does not hide the ones after it.
    for (const auto& [what, check] : cases) {
        SCOPED_TRACE(what);
        check();
    }
}

TEST(StageRules, ColorArrayModes) {
    struct Case {
        // The first two pick the generators, "force" asks for an alpha channel even where the
        // generators need none, and "better" is the lighting option.
        int32_t colorGen, alphaGen;
        bool force, better;
        int32_t mode;
    };
    // Modes 0 and 1 are arrays without and with alpha, 2 and 3 constants without and with alpha.
    // Alpha that varies by vertex needs an array even under a constant colour, so Identity with
    // CodeGenerated gives 1. Forcing alpha turns 0 into 1 and 2 into 3.
    const Case cases[] = {
        {ColorGen::Identity, AlphaGen::Identity, false, false, 2},
        {ColorGen::Vertex, AlphaGen::Identity, false, false, 0},
        {ColorGen::Vertex, AlphaGen::Constant, false, false, 1},
        {ColorGen::Constant, AlphaGen::Wave, false, false, 3},
        {ColorGen::Identity, AlphaGen::CodeGenerated, false, false, 1},
        {ColorGen::Identity, AlphaGen::StageGenerated, false, false, 1},
        {ColorGen::Sphere, AlphaGen::Identity, false, false, 2},
        {ColorGen::SphereAndConstant, AlphaGen::Identity, false, true, 0},
        {ColorGen::SphereAndEntityLight, AlphaGen::Identity, true, true, 1},
        {ColorGen::Saved, AlphaGen::Identity, false, false, 0},
        {ColorGen::SavedAndConstant, AlphaGen::Identity, false, false, 0},
        {ColorGen::CodeGenerated, AlphaGen::Identity, true, false, 1},
        {ColorGen::EntityLight, AlphaGen::Identity, true, false, 3},
        {ColorGen::SameAsPreviousStage, AlphaGen::Identity, false, false, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(computeColorArrayMode(c.colorGen, c.alphaGen, c.force, c.better), c.mode)
            << c.colorGen << " " << c.alphaGen << " " << c.force << c.better;
    // A Sphere stage follows the lighting option at draw time.
    ShaderStage sphere;
    sphere.colorGen = ColorGen::Sphere;
    // The stored mode is the one for the option being off; with the option on, the draw-time
    // answer must override it.
    sphere.colorArrayMode = ColorArrayMode::ConstantRgb;
    StageBatch batch;
    EXPECT_EQ(stageColorArrayMode(sphere, batch, true), ColorArrayMode::RgbArray);
    EXPECT_EQ(stageColorArrayMode(sphere, batch, false), ColorArrayMode::ConstantRgb);
}

// Every colour generator on one batch of three vertices at (i, 2i, 0), the
// surface at (10, 0, 0) unless the case moves it, with light that grows with
// x and y and a line of sight of 0.5 east of 0.
TEST(StageRules, EveryColorGenerator) {
    TestLighting lighting;
    const Vec3 entityLight{0.5f, 0.25f, 1.0f};
    struct Case {
        int32_t colorGen;
        const char* setup;  // "" or: "full", "entity", "better", "atZero", "selected"
        bool array;
        std::vector<std::vector<uint8_t>> colors;  // vertex 0 and 2 when array
        std::vector<float> constant;               // r, g, b otherwise
    };
    // Rounds to the nearest byte, so 0.5 becomes floor(127.5 + 0.5) = 128. It does not limit its
    // input, so values above 1 are written as 255 in the table.
    auto px = [](float v) { return uint8_t(std::floor(v * 255.0f + 0.5f)); };
    // Taken from the function itself, so the selected case checks that the light is multiplied by
    // the pulse, not what the pulse is. The 300 must match the frame's milliseconds below.
    const float pulse = selectionPulse(300);
    // Vertex light on a moved surface is sampled once at its origin, so both vertices get (1, 0,
    // 0.5). With better lighting vertex 2 is sampled at (12, 4, 0), whose red of 1.2 is limited to
    // 255. A surface at the world's origin is sampled by vertex without the option. Full
    // brightness replaces the light with white, so only a constant remains. Packed colours have
    // alpha 0, while the code's colours are copied with all four bytes.
    const std::vector<Case> cases = {
        {ColorGen::Identity, "", false, {}, {1, 1, 1}},
        {ColorGen::Vertex, "", true, {rgba(255, 0, px(0.5f), 0), rgba(255, 0, px(0.5f), 0)}, {}},
        {ColorGen::Vertex, "better", true, {rgba(255, 0, px(0.5f), 0), rgba(255, px(0.4f), px(0.5f), 0)}, {}},
        {ColorGen::Vertex, "atZero", true, {rgba(0, 0, px(0.5f), 0), rgba(px(0.2f), px(0.4f), px(0.5f), 0)}, {}},
        {ColorGen::Vertex, "full", true, {rgba(255, 255, 255, 0), rgba(255, 255, 255, 0)}, {}},
        {ColorGen::VertexAndConstant, "atZero", true, {rgba(0, 0, px(0.25f), 0), rgba(px(0.1f), 0, px(0.25f), 0)}, {}},
        {ColorGen::Constant, "", false, {}, {0.5f, 0.0f, 0.5f}},
        {ColorGen::Origin, "", false, {}, {1.0f, 0.0f, 0.5f}},
        {ColorGen::Origin, "selected", false, {}, {pulse, 0.0f, 0.5f * pulse}},
        {ColorGen::OriginAndConstant, "", false, {}, {0.5f, 0.0f, 0.25f}},
        {ColorGen::OriginAndConstant, "full", false, {}, {0.5f, 0.0f, 0.5f}},
        {ColorGen::Wave, "", false, {}, {0.75f, 0.75f, 0.75f}},
        {ColorGen::WaveAndLineOfSight, "", false, {}, {0.375f, 0.375f, 0.375f}},
        {ColorGen::CodeGenerated, "", true, {rgba(0, 1, 2, 3), rgba(20, 21, 22, 23)}, {}},
        {ColorGen::EntityLight, "", false, {}, {1, 1, 1}},
        {ColorGen::EntityLight, "entity", false, {}, {0.5f, 0.25f, 1.0f}},
        {ColorGen::Saved, "", true, {rgba(px(0.1f), 0, 0, 0), rgba(px(0.3f), 255, 0, 0)}, {}},
        {ColorGen::SavedAndConstant, "", true, {rgba(px(0.05f), 0, 0, 0), rgba(px(0.15f), 0, 0, 0)}, {}},
        {ColorGen::Sphere, "", false, {}, {1.0f, 0.0f, 0.5f}},
        {ColorGen::Sphere, "full", false, {}, {1, 1, 1}},
        {ColorGen::Sphere, "entity", true, {rgba(0, 0, 255, 0), rgba(0, 0, 255, 0)}, {}},
        {ColorGen::SphereAndConstant, "entity", true, {rgba(0, 0, px(0.5f), 0), rgba(0, 0, px(0.5f), 0)}, {}},
        {ColorGen::SphereAndEntityLight, "entity", true, {rgba(0, 0, 255, 0), rgba(0, 0, 255, 0)}, {}},
        {ColorGen::SphereAndEntityLight, "", false, {}, {1.0f, 0.0f, 0.5f}},
    };
    for (const Case& c : cases) {
        const std::string setup = c.setup;
        SCOPED_TRACE(std::to_string(c.colorGen) + " " + setup);
        Arrays a(3);
        for (int32_t i = 0; i < 3; ++i) {
            a.saved[size_t(i) * 3] = 0.1f * float(i + 1);
            // Out-of-range greens check both limits: -1 must pack to 0 and 1.5 to 255.
            // SavedAndConstant multiplies them by a green of 0, so they vanish there.
            a.saved[size_t(i) * 3 + 1] = i == 2 ? 1.5f : -1.0f;  // limited to 0..255
        }
        a.batch.origin = setup == "atZero" ? Vec3{} : Vec3{10.0f, 0.0f, 0.0f};
        a.batch.fullBright = setup == "full";
        a.batch.selected = setup == "selected";
        // In the other setups the batch has no entity light, and EntityLight is then expected to
        // give white.
        if (setup == "entity") a.batch.entityLight = &entityLight;
        ShaderStage stage;
        stage.colorGen = c.colorGen;
        stage.constantColor[0] = 0.5f;
        stage.constantColor[2] = 0.5f;
        stage.colorWave = WaveParams{0.5f, 0.25f, 15.0f, 0.0f};
        StageFrame frame;
        frame.seconds = 1.0f;  // 1/60 x 15: a quarter cycle, 0.5 + 0.25
        frame.milliseconds = 300;
        frame.lighting = &lighting;
        // The entity setup switches the option on as well, since the Sphere generators use arrays
        // and the normals only then.
        frame.betterLighting = setup == "better" || setup == "entity";
        a.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1};
        stage.colorArrayMode = computeColorArrayMode(c.colorGen, AlphaGen::Identity, false, frame.betterLighting);
        const int32_t mode = stageColorArrayMode(stage, a.batch, frame.betterLighting);
        // This checks the choice between array and constant; whether the mode also carries alpha
        // is left to the mode tests.
        EXPECT_EQ(mode == ColorArrayMode::RgbArray || mode == ColorArrayMode::RgbaArray, c.array) << mode;
        // The colour generator is run with the variant without alpha, so the results depend on the
        // colour rules alone.
        const int32_t used = c.array ? ColorArrayMode::RgbArray : ColorArrayMode::ConstantRgb;
        generateColors(stage, used, a.batch, frame);
        if (c.array) {
            EXPECT_EQ(colorOf(a, 0), c.colors[0]);
            EXPECT_EQ(colorOf(a, 2), c.colors[1]);
        } else {
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(a.batch.constantColor[i], c.constant[size_t(i)], 1e-5f) << i;
            // A constant colour must leave the array alone, so the fill bytes are still there.
            EXPECT_EQ(colorOf(a, 0), rgba(0xEE, 0xEE, 0xEE, 0xEE));
        }
    }
    // SameAsPreviousStage leaves what the stage before it wrote.
    Arrays a(2);
    ShaderStage same;
    same.colorGen = ColorGen::SameAsPreviousStage;
    // A value set by hand stands in for the previous stage's constant, and the fill bytes for its
    // array. Both calls must leave both of them untouched.
    a.batch.constantColor[0] = 0.3f;
    generateColors(same, ColorArrayMode::RgbaArray, a.batch, StageFrame{});
    generateColors(same, ColorArrayMode::ConstantRgb, a.batch, StageFrame{});
    EXPECT_EQ(colorOf(a, 1), rgba(0xEE, 0xEE, 0xEE, 0xEE));
    EXPECT_FLOAT_EQ(a.batch.constantColor[0], 0.3f);
}

// A stage that saves colours keeps what it wrote for the stages after it,
// whether the colours vary or not.
TEST(StageRules, SavedColorsCarryToTheLaterStages) {
    TestLighting lighting;
    StageFrame frame;
    frame.lighting = &lighting;
    frame.betterLighting = true;
    Arrays a(2);
    ShaderStage first;
    first.colorGen = ColorGen::VertexAndConstant;
    first.constantColor[0] = first.constantColor[1] = first.constantColor[2] = 0.5f;
    first.savesColors = true;
    generateColors(first, ColorArrayMode::RgbArray, a.batch, frame);
    // Vertex 1 at (1, 2, 0) has light (0.1, 0.2, 0.5), halved by the constant. The floats are kept
    // before packing, not read back from the bytes, and halving is exact, so plain equality works.
    EXPECT_EQ(a.saved, (std::vector<float>{0.0f, 0.0f, 0.25f, 0.05f, 0.1f, 0.25f}));
    ShaderStage later;
    later.colorGen = ColorGen::SavedAndConstant;
    later.constantColor[0] = 1.0f;
    // Red is 0.05 x 255 = 12.75, packed as 13, and green is 0.1 x 2 x 255 = 51. Blue is 0 because
    // that constant is not set.
    later.constantColor[1] = 2.0f;
    generateColors(later, ColorArrayMode::RgbaArray, a.batch, frame);
    EXPECT_EQ(colorOf(a, 1), rgba(13, 51, 0, 0));
    // The light becomes white, so each vertex gets just the constant 0.5. The saved array must be
    // refilled for all vertices even though the colour no longer varies, or later stages would
    // read the earlier values.
    a.batch.fullBright = true;
    generateColors(first, ColorArrayMode::RgbArray, a.batch, frame);
    EXPECT_EQ(a.saved, (std::vector<float>{0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}));
}

TEST(StageRules, EveryAlphaGenerator) {
    const uint8_t stageZero[3] = {1, 2, 3};
    const uint8_t stageOne[3] = {7, 8, 9};
    // Indexed first by stage and then by vertex. The two lists differ in every byte, so reading
    // the wrong stage's list shows up.
    const uint8_t* lists[2] = {stageZero, stageOne};
    struct Case {
        int32_t alphaGen;
        int32_t mode;
        std::vector<uint8_t> bytes;  // the three alpha bytes (mode 1)
        float constant;              // the constant alpha (mode 3)
    };
    const std::vector<Case> cases = {
        {AlphaGen::Identity, 1, {128, 128, 128}, 0},     // the fade, 0.5
        {AlphaGen::Constant, 3, {}, 0.4f * 0.5f},        // constant x fade
        {AlphaGen::Wave, 3, {}, 0.75f * 0.5f},           // wave at a quarter cycle x fade
        {AlphaGen::Wave, 1, {96, 96, 96}, 0},            // 0.375 x 255 + 0.5 = 96.1
        {AlphaGen::CodeGenerated, 1, {3, 13, 23}, 0},    // the code's alpha bytes, no fade
        {AlphaGen::StageGenerated, 1, {7, 8, 9}, 0},     // the list of stage 1
        {AlphaGen::Identity, 2, {0xEE, 0xEE, 0xEE}, 1},  // no alpha in mode 2
        {AlphaGen::Constant, 0, {0xEE, 0xEE, 0xEE}, 1},  // nor in mode 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.alphaGen) + " mode " + std::to_string(c.mode));
        Arrays a(3);
        a.batch.fade = 0.5f;
        a.batch.stageAlphas = lists;
        a.batch.stageAlphaCount = 2;
        ShaderStage stage;
        stage.alphaGen = c.alphaGen;
        stage.constantAlpha = 0.4f;
        stage.alphaWave = WaveParams{0.5f, 0.25f, 15.0f, 0.0f};
        StageFrame frame;
        frame.seconds = 1.0f;
        // The 1 is the stage's index in the shader, which selects the list {7, 8, 9}. The constant
        // colour and the bytes start at alpha 1 and 0xEE, so a write to the wrong place is
        // noticed.
        generateAlpha(stage, 1, c.mode, a.batch, frame);
        // Mode 3 writes only the constant's alpha. In the other modes the constant must stay at 1,
        // and the bytes either change (mode 1) or keep their fill.
        if (c.mode == ColorArrayMode::ConstantRgba) {
            EXPECT_NEAR(a.batch.constantColor[3], c.constant, 1e-5f);
        } else {
            EXPECT_EQ((std::vector<uint8_t>{a.color(0)[3], a.color(1)[3], a.color(2)[3]}), c.bytes);
            EXPECT_EQ(a.batch.constantColor[3], 1.0f);
        }
    }
    // A stage index without a list reads as opaque.
    Arrays a(1);
    ShaderStage stage;
    stage.alphaGen = AlphaGen::StageGenerated;
    // The batch was given no lists at all, so index 5 must be checked against the count before
    // anything is read.
    generateAlpha(stage, 5, ColorArrayMode::RgbaArray, a.batch, StageFrame{});
    EXPECT_EQ(a.color(0)[3], 255);
}

TEST(StageRules, ColoursPackRoundedAndLimited) {
    // The tiny blue is 0.49 of a byte step, which rounds down to 0. A value that is not a number
    // packs as 0 and infinity as 255, and 0.999 x 255 = 254.7 rounds up to 255.
    const float in[][3] = {{0.0f, 1.0f, 0.5f}, {-0.5f, 2.0f, 1.0f / 255.0f * 0.49f}, {NAN, INFINITY, 0.999f}};
    const std::vector<uint8_t> out[] = {rgba(0, 255, 128, 0), rgba(0, 255, 0, 0), rgba(0, 255, 255, 0)};
    for (size_t i = 0; i < std::size(in); ++i) {
        // Starting from 9 shows that the alpha byte is also written, as 0. An alpha generator
        // therefore has to run after the colours are packed.
        uint8_t packed[4] = {9, 9, 9, 9};
        packColor(in[i], packed);
        EXPECT_EQ(std::vector<uint8_t>(packed, packed + 4), out[i]) << i;
    }
    EXPECT_FLOAT_EQ(selectionPulse(0), 0.8f);
    // A quarter of a second at 60 cycles a minute is a quarter cycle, where the sine is 1: 1 + 2 x
    // 1 = 3.
    EXPECT_NEAR(waveValue(WaveParams{1.0f, 2.0f, 60.0f, 0.0f}, 0.25f, 0.0f), 3.0f, 1e-5f);  // 60 a minute
}
