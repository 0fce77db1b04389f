// A mirror's visuals on the client fixture: the kind and colour of its
// floating texts, their stacking and ageing, the health bar's colour, the
// sounds and effects its model's events ask for, its light, and the sound
// of an effect of the hero running out.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "client/ClientSystem.h"
#include "client/EntityClient.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "client/StatusEffectClient.h"
#include "driver/HeadlessSystems.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/StringUtils.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/data/Listener.h"
#include "engine/resources/ModelResource.h"
#include "engine/resources/ResourceSystem.h"
#include "engine/resources/Shader.h"
#include "gamedata/GameData.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/RenderQueue.h"
#include "graphics/effects/EffectSystem.h"
#include "graphics/lighting/LightingSystem.h"
#include "sound/SoundResources.h"
#include "sound/SoundSystem.h"
#include "support/GlRecorder.h"
#include "support/PrintCapture.h"
#include "support/TestSupport.h"
#include "ui/core/UISystem.h"

// Checks what a mirror shows and sounds, on the headless graphics system. The first test needs no
// fixture, as it hands plain strings to a static function. Most of the others put mirrors into
// slots of the game client, feed them texts, model events, light values or status effects, and
// read the outcome from the mirror itself or from the shared effect, sound and lighting systems.
// Many results depend on how a mirror stands to the hero, who has entity number 1400 and covenant
// 2. Models load in the background, so a test waits for the resource system before it uses one.
TEST(HitPrints, KindOfAText) {
    struct Case {
        const char* text;
        int32_t kind;
    };
    // A sign matters for renown but not for xp: 25 and +25 xp share a kind, while 3 and -3 rp do
    // not. A plus sign needs a number after it to be a gain, and a number before a token such as
    // $$GP$$ does not make the text a combat number.
    const Case cases[] = {
        {"12", EntityClient::PrintCombat},
        {"+12", EntityClient::PrintGain},
        {"^c002+12", EntityClient::PrintGain},  // a gain behind a colour code
        {"+", EntityClient::PrintOther},
        {"25 $$xp$$", EntityClient::PrintXp},
        {"+25 $$xp$$", EntityClient::PrintXp},
        {"3 $$rp$$", EntityClient::PrintRenownGained},
        {"-3 $$rp$$", EntityClient::PrintRenownLost},
        {"5 $$GP$$", EntityClient::PrintOther},
        {"$$Hap$$ 2", EntityClient::PrintOther},
        {"$$CritHitPrint$$", EntityClient::PrintCombat},
        {"$$Dodge$$", EntityClient::PrintCombat},
        {"$$Parry$$", EntityClient::PrintCombat},
        {"hello", EntityClient::PrintOther},
        {"", EntityClient::PrintOther},
    };
    for (const Case& c : cases) EXPECT_EQ(EntityClient::hitPrintKind(c.text), c.kind) << c.text;
}

namespace {
// The name has to be one that the fixture database holds, as the entry found is used without a
// test.
int32_t indexOf(const char* entry) { return int32_t(gDatabase->findEntry(entry)->index); }

// The constructor builds on the running systems: first the game client, then the hero, then the
// timing of the floating texts. Googletest makes a new fixture object for each test, so mirrors,
// effects and channels are not carried from one test to the next.
class EntityVisualsTest : public ::testing::Test {
protected:
    static SystemsSetup setup() {
        SystemsSetup s =
            databaseSetup(fixturePath("client"), {"listeners", "events", "resources", "shaders", "graphics", "sound",
                                                  "lighting", "effects", "gameData", "clientHost", "ui"});
        s.graphics = new HeadlessGraphicsSystem();
        s.prefix = "thornvale-entityvisuals-";
        s.steps = {"resources", "shaders.register", "graphics.register", "effects.register", "sound"};
        return s;
    }
    // The game client is made once the sound system runs, as the start-up
    // makes it, so that its sounds reach the driver.
    EntityVisualsTest() : env_(setup()) {
        GameClient::setup();
        // The registration passes come after the loads that the set-up queued, so they do not run
        // beside unfinished resources.
        gResourceSystem->waitUntilLoaded();
        gListenerClassRegistry->runRegistrationPasses();
        gUISystem->registerVars();
        gClientSystem->hero = std::make_unique<PlayerClient>();
        // This number ties the hero to slot 1400: a mirror made in that slot counts as the local
        // player's own.
        gClientSystem->hero->setEntityNumber(1400);
        // The covenant that the colour tests measure against: a mirror with covenant 2 is a fellow
        // member, one with covenant 5 a stranger.
        gClientSystem->hero->covenant = 2;
        gGameData->damageEventSpeed = 10.0f;
        // A text lives for 2 seconds and fades during the last one. The ages used in the tests (1,
        // 1.5 and 2.5) are chosen around these two values.
        gGameData->damageEventMaxTime = 2.0f;
        gGameData->damageEventFadeTime = 1.0f;
    }
    // The order matters: effects and beams can be bound to mirrors, so they go before the game
    // client that made the mirrors. The systems themselves are still up here, because env_ is
    // destroyed after this body.
    ~EntityVisualsTest() override {
        gEffectSystem->shutdown();
        gClientSystem->hero.reset();
        delete gGameClient;
        gGameClient = nullptr;
    }
    // Makes the mirror of a slot. With an entry name it also gets that definition; without one it
    // stays undefined, which is enough for tests that need just the slot number. The test does not
    // own the pointer.
    static EntityClient* mirror(int32_t slot, const char* entry = nullptr) {
        EntityClient* e = gGameClient->makeEntity(slot);
        if (entry) {
            // The index and the entry pointer describe the same definition and are set together,
            // before the values are read from the entry.
            e->definition = indexOf(entry);
            e->definitionEntry = gDatabase->findEntry(entry);
            e->loadFromDatabase(e->definitionEntry);
        }
        // Set outright, so that no test depends on the opacity a new mirror starts with.
        e->setOpacity(1.0f);
        return e;
    }
    // Counts the channels that still sound for an owner under a key. A channel that is fading out
    // is left out, so a sound counts as ended as soon as its stop was asked for, without letting
    // time pass.
    static int32_t channelsOf(int32_t owner, int32_t key) {
        int32_t n = 0;
        for (const SoundChannel& c : gSoundSystem->channels)
            n += c.inUse && !c.fadingOut && c.owner == owner && c.key == key ? 1 : 0;
        return n;
    }
    // A member built before the constructor's body and destroyed after the destructor's, so both
    // bodies can use the global systems.
    SystemsEnvironment env_;
};
}  // namespace

TEST_F(EntityVisualsTest, ColourOfATextByWhoseItIs) {
    EntityClient* own = mirror(1400);  // the hero's table mirror
    EntityClient* network = mirror(10);
    // Not in the hero's slot, so it is the type code that gives this mirror the hero colours.
    network->typeCode = EntityClient::kHeroTypeCode;
    EntityClient* member = mirror(11, "TestBeast");
    // The same entry as the beast below. Sharing the hero's covenant is what moves it from the
    // colours 5 and 0 to 57 and 91.
    member->covenant = 2;
    EntityClient* meekNpc = mirror(12, "TestRenegade");
    // The rows for this mirror rest on the fixture entry being an NPC. If that changed, the test
    // stops here instead of reporting odd colours.
    ASSERT_TRUE(meekNpc->isNpc);
    EntityClient* beast = mirror(13, "TestBeast");
    using E = EntityClient;
    struct Case {
        const EntityClient* entity;
        int32_t kind, colour;
    };
    // Two colours per group, the first for good news: 2 and 1 for heroes, 57 and 91 for members
    // and the NPC, 5 and 0 for strangers. Renown gained is good news on the hero's mirror (2), but
    // gets the plain colour 0 on a stranger.
    const Case cases[] = {
        {own, E::PrintGain, 2},       {own, E::PrintRenownGained, 2},   {own, E::PrintCombat, 1},
        {own, E::PrintRenownLost, 1}, {network, E::PrintXp, 2},         {network, E::PrintOther, 1},
        {member, E::PrintGain, 57},   {member, E::PrintCombat, 91},     {meekNpc, E::PrintXp, 57},
        {meekNpc, E::PrintOther, 91}, {beast, E::PrintGain, 5},         {beast, E::PrintXp, 5},
        {beast, E::PrintCombat, 0},   {beast, E::PrintRenownGained, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.entity->hitPrintColor(c.kind), c.colour) << c.entity->entityNumber() << " " << c.kind;
}

TEST_F(EntityVisualsTest, HealthBarColours) {
    EntityClient* own = mirror(1400);
    // The meek beast appears three times to separate the rules: 5 with no covenant set, 2 in the
    // hero's covenant and 6 in a covenant at peace with it. The covenant therefore outweighs the
    // meekness.
    EntityClient* member = mirror(11, "TestMeekBeast");
    member->covenant = 2;
    EntityClient* renegade = mirror(12, "TestRenegade");
    EntityClient* stranger = mirror(13, "TestMeekBeast");
    stranger->covenant = 5;  // no war between 5 and 2
    EntityClient* beast = mirror(14, "TestBeast");
    EntityClient* meek = mirror(15, "TestMeekBeast");
    EntityClient* townsman = mirror(16, "TestTownsman");
    struct Case {
        const EntityClient* entity;
        int32_t colour;
    };
    const Case cases[] = {{own, 2}, {member, 2}, {renegade, 1}, {stranger, 6}, {beast, 1}, {meek, 5}, {townsman, 5}};
    for (const Case& c : cases) EXPECT_EQ(c.entity->healthBarColor(), c.colour) << c.entity->entityNumber();
}

TEST_F(EntityVisualsTest, TextsOfOneFrameStackWithoutOverlap) {
    EntityClient* beast = mirror(20, "TestBeast");
    // No update runs between the three calls, so the texts have the same age and would lie on one
    // another if they were not stacked.
    for (const char* text : {"12", "+4", "$$Miss$$"}) beast->addHitPrint(text);
    std::vector<EntityClient::HitPrintPlace> placed;
    beast->placeHitPrints(Vec2{300.0f, 200.0f}, placed);
    ASSERT_EQ(placed.size(), 3u);
    EXPECT_EQ(placed[0].print->text, "$$Miss$$");  // newest first, lowest
    // Screen y grows downwards, so the lift is taken off the anchor's 200. It is the mirror's
    // height plus a gap of 32, brought to screen size by the zoom.
    const float lift = (beast->height() + 32.0f) / gClientSystem->currentZoom(false);
    EXPECT_FLOAT_EQ(placed[0].y, 200.0f - lift);
    const float textHeight = gGraphicsSystem->measureText("12", gGraphicsSystem->standardHandle(3)).height;
    // An older text must sit higher by at least its height less 2. With a height of 16, for
    // example, the step has to be 14 or more.
    for (size_t i = 1; i < placed.size(); ++i) EXPECT_LE(placed[i].y, placed[i - 1].y - textHeight + 2.0f) << i;
    EXPECT_EQ(placed[1].color, 5);  // a gain over a stranger: yellow
    // Combat and gain numbers follow the interface's switch; others stay.
    gUserVarSystem->setTextByName("ui_showDamageNumbers", "0");
    // The vector still holds three places from the call before. It comes back empty, so the call
    // replaces the contents and does not append.
    beast->placeHitPrints(Vec2{300.0f, 200.0f}, placed);
    EXPECT_TRUE(placed.empty());
    gUserVarSystem->setTextByName("ui_showDamageNumbers", "1");
    // Half way through the fade the alpha is half.
    for (EntityClient::HitPrint& print : beast->hitPrints) print.age = 1.5f;
    beast->placeHitPrints(Vec2{300.0f, 200.0f}, placed);
    ASSERT_FALSE(placed.empty());
    // At age 1.5 of 2 seconds, with a fade of 1 second: (2 - 1.5) / 1 = 0.5.
    EXPECT_NEAR(placed[0].alpha, 0.5f, 1e-5f);
}

TEST_F(EntityVisualsTest, ARaidHidesTheNumbersOnlyWhenThePlayerAsks) {
    EntityClient* beast = mirror(22, "TestBeast");
    for (const char* text : {"12", "+4", "30 $$xp$$", "$$Hap$$"}) beast->addHitPrint(text);
    struct Row {
        const char* hide;
        bool raided, raiding;
        size_t shown;
    };
    // The wish and a raid must come together. With "0" even a raid both ways leaves all 4 texts,
    // and with "1" peace does too. With "1" either side of a raid is enough to leave 1, which fits
    // $$Hap$$, the one text without a number.
    const Row rows[] = {
        {"0", true, true, 4},
        {"1", false, false, 4},
        {"1", true, false, 1},
        {"1", false, true, 1},
    };
    std::vector<EntityClient::HitPrintPlace> placed;
    for (const Row& row : rows) {
        gUserVarSystem->setTextByName("ui_hideNumbersDuringRaids", row.hide);
        gClientSystem->covenantRaided = row.raided;
        gClientSystem->covenantRaiding = row.raiding;
        beast->placeHitPrints(Vec2{300.0f, 200.0f}, placed);
        EXPECT_EQ(placed.size(), row.shown) << row.hide << row.raided << row.raiding;
    }
    // The raid flags sit on the shared client system, so they are put back once the rows are done.
    gClientSystem->covenantRaided = gClientSystem->covenantRaiding = false;
}

TEST_F(EntityVisualsTest, TextsOfAMirrorNotDrawnStillAgeAndAreBounded) {
    EntityClient* beast = mirror(21, "TestBeast");
    // Far more than the list holds. New texts push old ones out and are not refused, which is why
    // the last one is still "99".
    for (int32_t i = 0; i < 100; ++i) beast->addHitPrint(std::to_string(i));
    ASSERT_EQ(beast->hitPrints.size(), 32u);
    EXPECT_EQ(beast->hitPrints.back().text, "99");
    // Not drawn at all, yet the texts grow old and go.
    beast->setFlags(beast->flags() | EntityClient::kFlagNotDrawn);
    // One second is short of the 2 second life, so all 32 stay. The next 1.5 seconds bring the age
    // to 2.5, and they go.
    beast->update(1.0f);
    beast->updateVisuals();
    EXPECT_EQ(beast->hitPrints.size(), 32u);
    beast->update(1.5f);
    beast->updateVisuals();
    EXPECT_TRUE(beast->hitPrints.empty());
}

TEST_F(EntityVisualsTest, ModelEventsPlaySoundsAndAskForEffects) {
    EntityClient* blade = mirror(30, "TestBlade");
    blade->setModel("Props/chime.mdl");
    // The model has to be loaded before its animations can be looked up by name.
    gResourceSystem->waitUntilLoaded();
    const ModelResource* chime = blade->bodyModel();
    ASSERT_NE(chime, nullptr);
    const int32_t idle = chime->pickAnimation("idle"), off = chime->pickAnimation("off");
    ASSERT_GE(idle, 0);
    ASSERT_GE(off, 0);
    // Listens from before the first event, so that the count further down covers both the idle and
    // the off call.
    PrintCapture errors({MessageError});
    // This single call brings about all the sounds, effects, beams and swipes read below, up to
    // the off event.
    blade->onAnimationEvent(idle, 1, -1);
    // Key -1 holds the sound that lasts until the off event.
    EXPECT_EQ(channelsOf(30, -1), 1);
    // The sound and the database sound: two one-shots under key 0.
    EXPECT_EQ(channelsOf(30, 0), 2);
    // The effects of the events, bound to the mirror: the chime's model has
    // none of the tags, so every tag index is -1.
    const EffectSystem& fx = *gEffectSystem;
    ASSERT_EQ(fx.effects().size(), 2u);
    // The two effects differ in how they run: sparks goes on emitting until it is stopped, while
    // puff is not emitting by the time the call returns.
    EXPECT_EQ(fx.effects()[0]->name, "sparks.eff");
    EXPECT_TRUE(fx.effects()[0]->emitting);
    EXPECT_EQ(fx.effects()[1]->name, "puff.eff");
    EXPECT_FALSE(fx.effects()[1]->emitting);
    EXPECT_EQ(fx.effects()[0]->entity.get(), blade);
    ASSERT_EQ(fx.beams().size(), 1u);
    EXPECT_EQ(fx.beams()[0]->name, "ray.bem");
    EXPECT_EQ(fx.beams()[0]->tagName, "tag_top");
    EXPECT_TRUE(fx.beams()[0]->active);
    // The own model's swipe and the main hand's; the attached one finds no
    // attachment tag.
    ASSERT_EQ(fx.swipes().size(), 2u);
    EXPECT_EQ(fx.swipes()[0]->location, 17);
    EXPECT_EQ(fx.swipes()[1]->location, 14);
    EXPECT_EQ(fx.swipes()[1]->firstTagName, "tag_a");
    // The counterpart of idle: it silences key -1 and switches off the sparks, the beam and the
    // swipes.
    blade->onAnimationEvent(off, 1, -1);
    EXPECT_EQ(channelsOf(30, -1), 0);
    // A stopped effect or beam is still in its list, just marked as off, so the same positions can
    // be read again.
    EXPECT_FALSE(fx.effects()[0]->emitting);
    EXPECT_FALSE(fx.beams()[0]->active);
    EXPECT_EQ(fx.beams()[0]->entity.get(), nullptr);
    for (const SwipeInstance* swipe : fx.swipes()) EXPECT_FALSE(swipe->active);
    // The unknown "ring" is reported once, however often it fires.
    EXPECT_EQ(errors.countWith("Couldn't find event ring"), 1);

    // Not an item: the database sound is not played.
    EntityClient* beast = mirror(31, "TestBeast");
    beast->setModel("Props/chime.mdl");
    gResourceSystem->waitUntilLoaded();
    // The same events gave the item two sounds under key 0.
    beast->onAnimationEvent(idle, 1, -1);
    EXPECT_EQ(channelsOf(31, 0), 1);
}

TEST_F(EntityVisualsTest, StartEffectOnTheHerosTableMirrorDoesNothing) {
    EntityClient* own = mirror(1400);
    own->setModel("Props/chime.mdl");
    gResourceSystem->waitUntilLoaded();
    // The test means nothing unless the mirror counts as the local player's, so that is settled
    // first.
    ASSERT_TRUE(own->isLocalPlayerMirror());
    // The same event gave the blade two effects, a beam and two swipes.
    own->onAnimationEvent(own->bodyModel()->pickAnimation("idle"), 1, -1);
    // The hero shows its own: nothing is bound to its table mirror.
    EXPECT_TRUE(gEffectSystem->effects().empty());
    EXPECT_TRUE(gEffectSystem->beams().empty());
    EXPECT_TRUE(gEffectSystem->swipes().empty());
}

TEST_F(EntityVisualsTest, TheLightTakesTheAppearanceAndTheOffset) {
    // Leaves room for the two lights added below.
    gLightingSystem->setMaxLights(4);
    EntityClient* torch = mirror(40, "TestBeast");
    torch->setLightColor(Color{1.0f, 0.5f, 0.25f});
    torch->setLightFalloff(150.0f);
    torch->lightOffset = Vec2{10.0f, -20.0f};
    torch->storePosition(WorldPosition{0, 100.0f, 100.0f, true});
    torch->appearance = 0.5f;
    torch->addEntityLight();
    ASSERT_EQ(gLightingSystem->usedCount(), 1);
    const LightSlot& slot = gLightingSystem->slots()[0];
    // The appearance of 0.5 scales the colour: red 1.0 becomes 0.5 and blue 0.25 becomes 0.125.
    // The offset is added to the stored position: 100 + 10 = 110 and 100 - 20 = 80.
    EXPECT_FLOAT_EQ(slot.color.x, 0.5f);
    EXPECT_FLOAT_EQ(slot.color.z, 0.125f);
    EXPECT_FLOAT_EQ(slot.position.x, 110.0f);
    EXPECT_FLOAT_EQ(slot.position.y, 80.0f);
    EXPECT_EQ(slot.kind, 0);
    torch->lightKind = true;
    // A second call takes a further slot and leaves the first alone, so the new kind is read from
    // slot 1.
    torch->addEntityLight();
    EXPECT_EQ(gLightingSystem->slots()[1].kind, 3);
}

TEST_F(EntityVisualsTest, AnEffectOfTheHeroThatLastedAMinuteSoundsAsItEnds) {
    const int32_t plain = indexOf("TestPlain");
    const int32_t lost = gGameClient->sound(GameSound::LostEffect).index;
    // Without a real index the rows that expect silence would prove nothing.
    ASSERT_GE(lost, 0);
    // Tells whether the sound is on some channel and stops all channels in use, so the next call
    // hears just what began since. The loop must not end at the first hit, or the later channels
    // would play on.
    auto sounding = [&] {
        bool any = false;
        for (SoundChannel& c : gSoundSystem->channels) {
            any = any || (c.inUse && c.sound.index == lost);
            if (c.inUse) c.stop();
        }
        return any;
    };
    struct Case {
        int32_t slot, seconds;
        bool sounds;
    };
    // The last row lasts as long as the first, but slot 50 is not the hero's.
    const Case cases[] = {{1400, 90, true}, {1400, 30, false}, {50, 90, false}};
    for (const Case& c : cases) {
        EntityClient* e = mirror(c.slot);
        e->applyStatusEffects({plain}, {1}, {c.seconds});
        // The same effect with 5 seconds less, as 90 and then 85, is a change and not an end, so
        // it must stay silent.
        e->applyStatusEffects({plain}, {1}, {c.seconds - 5});
        ASSERT_FALSE(sounding());
        // Empty lists say that no effect is left, and this is what ends the running one.
        e->applyStatusEffects({}, {}, {});
        EXPECT_EQ(sounding(), c.sounds) << c.slot << " " << c.seconds;
    }
}

TEST_F(EntityVisualsTest, HelpHintsDrawAsQuadsBesideTheHeroAtTheirAlpha) {
    PlayerClient& hero = *gClientSystem->hero;
    gGameData->useHintSize = 24.0f;
    gGameData->useHintFadeInSpeed = 2.0f;
    // One hint that starts fully transparent, 20 to the right of the hero's point and 40 above it.
    hero.helpHints = {PlayerClient::HelpHint{nullptr, 0.0f, false, 20.0f, -40.0f}};
    gUserVarSystem->setTextByName("ui_showUseHints", "1");
    ResourceHandle image;
    loadShader("Textures/Models/torch.tga", image, ShaderLoadKind::AlphaBlended);
    gResourceSystem->waitUntilLoaded();
    ASSERT_TRUE(image.isSet() && gResourceSystem->isSlotLoaded(image.index));
    hero.queueHelpHint(&image);
    // 0.25 seconds at a fade speed of 2 per second give an alpha of 0.5.
    hero.updateHelpHints(0.25f);  // half faded in
    gClientSystem->inGame = true;
    const Vec2 at = gClientSystem->worldToScreen(hero.position(), true, false);
    {
        // The recorder lives just for this block, so its count belongs to the one update inside
        // it.
        GlRecorder recorder;
        gClientSystem->updateEntityVisuals();
        EXPECT_EQ(recorder.drawElements, 1);
    }
    const ShaderBatchArrays& batch = gGraphicsSystem->batch();
    ASSERT_EQ(batch.vertexCount(), 4);
    // Finds the box from its extremes, so the order of the corners does not matter. In clip space
    // y grows upwards, so the top is the largest value.
    float left = 1e9f, right = -1e9f, top = -1e9f, bottom = 1e9f;
    for (int32_t v = 0; v < 4; ++v) {
        left = std::min(left, batch.positions[size_t(v) * 3]);
        right = std::max(right, batch.positions[size_t(v) * 3]);
        top = std::max(top, batch.positions[size_t(v) * 3 + 1]);
        bottom = std::min(bottom, batch.positions[size_t(v) * 3 + 1]);
    }
    // From the hero's point plus the offset, UseHintSize on each side.
    EXPECT_NEAR(left, gGraphicsSystem->toClipX(at.x + 20.0f), 1e-4f);
    EXPECT_NEAR(right, gGraphicsSystem->toClipX(at.x + 44.0f), 1e-4f);
    EXPECT_NEAR(top, gGraphicsSystem->toClipY(at.y - 40.0f), 1e-4f);
    EXPECT_NEAR(bottom, gGraphicsSystem->toClipY(at.y - 16.0f), 1e-4f);
    // The fourth colour byte of the first corner: 0.5 * 255 = 127.5, hence 128 give or take 1.
    EXPECT_NEAR(int(batch.codeColors[3]), 128, 1) << "drawn at its alpha";
    // Gone, nothing is drawn.
    hero.clearHelpHints();
    {
        GlRecorder recorder;
        gClientSystem->updateEntityVisuals();
        EXPECT_EQ(recorder.drawElements, 0);
    }
    gClientSystem->inGame = false;
}
