// The mirror's status effects, equipment and drawing, on the client fixture
// (a knight with a rig and tags, three worn items, effects with an overlay):
// effects keyed by definition and source, worn models at their tags with
// the wearer's skin, models that are not there asked for once, and what
// drawAt leaves in the render queue.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/ClientSystem.h"
#include "client/CovenantClient.h"
#include "client/EntityClient.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "client/SkillClient.h"
#include "client/StatusEffectClient.h"
#include "driver/HeadlessSystems.h"
#include "engine/console/UserVarSystem.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/net/BitStream.h"
#include "engine/resources/ModelResource.h"
#include "engine/resources/ResourceSystem.h"
#include "engine/resources/Shader.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/SkillDefinition.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/RenderQueue.h"
#include "shared/SkillRules.h"
#include "support/TestSupport.h"

namespace {
// A misspelt fixture name also ends up as the index of no entry, so it shows as a failed
// expectation later and not here.
int32_t indexOf(const char* entry) {
    const DatabaseEntry* e = entry ? gDatabase->findEntry(entry) : nullptr;
    return e ? int32_t(e->index) : 987654;  // no entry has that index
}

// The three numbers go into the record in this order, the time in whole seconds.
struct Effect {
    int32_t definition, source, seconds;
};

// A full-state record at a place, with a definition and a list of effects.
void writeEntity(BitStream& s, int32_t definition, const std::vector<Effect>& effects, float opacity = 1.0f) {
    // The stream carries no field names, so the order and the width of each write must match what
    // readRecord reads. A field added there has to be added here at the same place.
    s.writeInt(32, definition);
    s.writeUInt(32, 0);
    s.writeBool(false);
    s.writeInt(32, -1);
    // Two places follow each other, each an integer and two floats, and both get the same values.
    for (int i = 0; i < 2; ++i) {
        s.writeInt(32, 0);
        s.writeFloat(100.0f);
        s.writeFloat(100.0f);
    }
    s.writeInt(12, -1);
    s.writeInt(32, -1);
    for (int i = 0; i < 6; ++i) s.writeFloat(0.0f);
    s.writeBool(false);
    s.writeInt(32, -1);
    s.writeInt(32, 5);
    s.writeInt(32, 5);
    s.writeInt(32, 0);
    s.writeUInt(2, 0);
    s.writeInt(32, 0);
    s.writeUInt(3, 0);
    s.writeFloat(1.0f);
    // An opacity of 0 is how a test asks for a mirror that draws nothing.
    s.writeFloat(opacity);
    s.writeBitSet(BitSet{});
    s.writeBool(false);
    // The count comes first and tells the reader how many groups of three follow.
    s.writeInt(32, int32_t(effects.size()));
    for (const Effect& e : effects) {
        s.writeInt(32, e.definition);
        s.writeInt(32, e.source);
        s.writeInt(32, e.seconds);
    }
}

// An actor's record: the full state, ten worn items, power and its own block.
void receiveActor(EntityClient& e, int32_t definition, const std::vector<Effect>& effects,
                  const std::vector<int32_t>& worn, float opacity = 1.0f) {
    BitStream s;
    writeEntity(s, definition, effects, opacity);
    // A list shorter than the shown slots is filled up with -1, no item, because the record has a
    // fixed number of them.
    for (int32_t i = 0; i < EntityClient::kShownSlots; ++i) s.writeInt(32, i < int32_t(worn.size()) ? worn[i] : -1);
    // This first number is the power, which one test reads back as 20.
    s.writeInt(32, 20);
    s.writeInt(32, 30);
    // The actor's own block: speed, recruit, rarity, no quests, name seed,
    // level, purse, mood, attack speed, fighting.
    s.writeInt(32, 100);
    s.writeBool(false);
    s.writeInt(32, 0);
    s.writeInt(32, 0);
    s.writeUInt(32, 7);
    // Level 1, an empty purse, mood 0 and attack speed 1000.
    for (int32_t value : {1, 0, 0, 1000}) s.writeInt(32, value);
    s.writeBool(false);
    s.rewind();
    // An ASSERT in a helper returns from the helper only, so a test goes on after a refused
    // record. The 4 goes with the items and the actor's block written above; the bare state of
    // writeEntity is read with 6 in the relation test.
    ASSERT_TRUE(e.readRecord(s, 4));
}

// Each test works on real client systems with a headless graphics system, so what a mirror draws
// can be read back from the render queue without a window.
class EntityMirrorTest : public ::testing::Test {
protected:
    static SystemsSetup setup() {
        SystemsSetup s = databaseSetup(fixturePath("client"),
                                       {"resources", "shaders", "graphics", "gameData", "clientHost", "gameClient"});
        // With no drawing behind it, the render queue itself is what the tests look at.
        s.graphics = new HeadlessGraphicsSystem();
        s.prefix = "thornvale-entitymirror-";
        s.steps = {"resources", "shaders.register", "graphics.register"};
        return s;
    }
    EntityMirrorTest() : env_(setup()) {}

    // Read, loaded and faded in.
    EntityClient* knight(int32_t slot, const std::vector<int32_t>& worn, const std::vector<Effect>& effects = {}) {
        // The record names the definition and so decides which models are needed. The wait comes
        // before the update, so the one-second step that ends the fade-in runs with the models
        // loaded.
        EntityClient* e = gGameClient->makeEntity(slot);
        receiveActor(*e, indexOf("TestKnight"), effects, worn);
        gResourceSystem->waitUntilLoaded();
        e->update(1.0f);
        return e;
    }
    // The model surfaces one mirror queued.
    // One entry per queued model: its first surface (a model queues one a
    // mesh piece and pass). The body is owned through the mirror's owner record.
    static std::vector<const ModelRenderSurface*> modelsOf(const EntityClient* owner) {
        // Surfaces of one model are merged by comparing the instance with the last one kept only.
        // This relies on a model's surfaces standing next to each other in the queue.
        std::vector<const ModelRenderSurface*> out;
        for (const RenderSurface* s : gGraphicsSystem->queuedSurfaceList())
            if (const auto* m = dynamic_cast<const ModelRenderSurface*>(s);
                m && (m->owner() == owner || m->owner() == &owner->modelOwner) &&
                (out.empty() || out.back()->instance != m->instance))
                out.push_back(m);
        return out;
    }

    SystemsEnvironment env_;
};

TEST_F(EntityMirrorTest, EffectsAreKeyedByDefinitionAndSourceAndUnknownOnesAreIgnored) {
    // The indices come from the database, so the steps do not depend on the order of entries in
    // the fixture.
    const int32_t freeze = indexOf("TestFreeze"), plain = indexOf("TestPlain"), hidden = indexOf("TestHidden");
    EntityClient* e = gGameClient->makeEntity(4);
    // The steps share one mirror and build on each other. In the second, freeze from 1 and from 2
    // keep their places and take 1 and 3 seconds, while the plain effect goes to the end, although
    // the record sends them in another order.
    struct Step {
        const char* name;
        std::vector<Effect> sent;
        std::vector<Effect> kept;  // definition, source, seconds, in order
    } steps[] = {
        {"one definition from two sources is two mirrors",
         {{freeze, 1, 5}, {freeze, 2, 4}},
         {{freeze, 1, 5}, {freeze, 2, 4}}},
        {"the same pair takes the new time; a new pair is added",
         {{freeze, 2, 3}, {plain, 2, 9}, {freeze, 1, 1}},
         {{freeze, 1, 1}, {freeze, 2, 3}, {plain, 2, 9}}},
        {"an index of no entry, of an item and of nothing are ignored",
         {{987654, 1, 5}, {indexOf("TestBlade"), 1, 5}, {-1, 1, 5}, {plain, 2, 8}},
         {{plain, 2, 8}}},
        {"the ones not named go", {}, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        receiveActor(*e, indexOf("TestKnight"), step.sent, {});
        // The sizes must agree before the loop indexes both lists.
        ASSERT_EQ(e->statusEffects().size(), step.kept.size());
        for (size_t i = 0; i < step.kept.size(); ++i) {
            const StatusEffectClient& m = *e->statusEffects()[i];
            EXPECT_EQ(m.definitionIndex, step.kept[i].definition);
            EXPECT_EQ(m.source, step.kept[i].source);
            EXPECT_FLOAT_EQ(m.getTimeLeft(), float(step.kept[i].seconds));
        }
    }
    // The mirror kept for a pair is the same object from record to record.
    receiveActor(*e, indexOf("TestKnight"), {{freeze, 7, 5}}, {});
    // The address is kept to show that a later record updates the mirror instead of making a new
    // one.
    const StatusEffectClient* first = e->statusEffects()[0].get();
    receiveActor(*e, indexOf("TestKnight"), {{plain, 7, 5}, {freeze, 7, 2}}, {});
    // The record sends the plain effect first, yet the kept mirror stays in front of the new one.
    EXPECT_EQ(e->statusEffects()[0].get(), first);
    // The overlay's flags, the frozen animation and the effect list.
    EXPECT_TRUE(first->victimShader.isSet());
    EXPECT_TRUE(first->freezeAnim);
    EXPECT_TRUE(first->victimShaderOnChild);
    // The freezeAnim of one effect is enough to stop the whole body.
    EXPECT_FALSE(e->canAnimate());
    // This record leaves out the freeze effect, whose mirror goes with it, so the pointer kept
    // above must not be used from here on.
    receiveActor(*e, indexOf("TestKnight"), {{plain, 7, 5}, {hidden, 1, 5}}, {});
    EXPECT_TRUE(e->canAnimate());
    std::vector<const StatusEffectClient*> shown;
    e->collectStatusEffects(shown);
    ASSERT_EQ(shown.size(), 1u) << "a hidden effect is not listed";
    EXPECT_EQ(shown[0]->definitionIndex, plain);
    EXPECT_TRUE(shown[0]->showHunger);
    EXPECT_FALSE(e->isPet()) << "the pet mark counts only where the definition can be attacked";
}

// Each row puts one entry into one slot of the same knight and compares the whole visual,
// including the defaults that stay when there is nothing to show: no tag, scale 1 and no skin.
TEST_F(EntityMirrorTest, WornItemsShowTheirModelsAtTheirTagsWithTheWearersSkin) {
    struct Case {
        const char* item;  // null: an index of no entry
        int32_t slot;
        bool model;
        const char* tag;
        float scale;
        const char* skin;
        bool special;
    } cases[] = {
        {"TestHelm", 0, true, "tag_head", 0.5f, "Textures/Models/knightHelmFemale", false},
        {"TestSword", 14, true, "tag_weapon", 1.5f, "", true},
        {"TestShield", 15, true, "tag_shield", 1.0f, "", false},
        {"TestHiddenRing", 10, false, "", 1.0f, "", false},
        {"TestPotion", 4, false, "", 1.0f, "", false},
        {"TestFreeze", 5, false, "", 1.0f, "", false},  // no item: nothing shown
        {nullptr, 6, false, "", 1.0f, "", false},
    };
    EntityClient* e = knight(4, {});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item ? c.item : "no entry");
        // The row without a name passes 987654, an index outside the database, and must end like
        // an empty slot.
        e->setEquipmentVisual(c.slot, indexOf(c.item));
        const EquipmentVisual& v = e->equipmentVisual(c.slot);
        EXPECT_EQ(v.model.isSet(), c.model);
        EXPECT_EQ(v.tag, c.tag);
        EXPECT_FLOAT_EQ(v.scale, c.scale);
        EXPECT_EQ(e->skinTexture(c.slot), c.skin);
        EXPECT_EQ(v.special, c.special);
        // An item without a model still keeps its index in the visual. An entry of another type
        // and an unknown index both leave -1.
        const bool item = c.item && gDatabase->findEntry(c.item)->getType() == EntryTypeItem;
        EXPECT_EQ(v.item, item ? indexOf(c.item) : -1);
    }
    // Taking the helm off releases its model and resets the skin.
    e->setEquipmentVisual(0, -1);
    EXPECT_FALSE(e->equipmentVisual(0).model.isSet());
    EXPECT_EQ(e->skinTexture(0), "");
    // The record's ten slots land in their equipment locations.
    receiveActor(*e, indexOf("TestKnight"), {},
                 {indexOf("TestHelm"), -1, -1, -1, -1, -1, -1, -1, indexOf("TestSword"), indexOf("TestShield")});
    // The record holds ten positions and the mirror has more locations: positions 0, 8 and 9 land
    // in slots 0, 14 and 15.
    EXPECT_EQ(e->equipmentVisual(0).item, indexOf("TestHelm"));
    EXPECT_EQ(e->equipmentVisual(14).item, indexOf("TestSword"));
    EXPECT_EQ(e->equipmentVisual(15).item, indexOf("TestShield"));
    // The power follows the worn items in the record, so a right value here also shows that all
    // ten were read.
    EXPECT_EQ(e->power, 20);
    gResourceSystem->waitUntilLoaded();
    // The tags are found on the worn model's rig only where it has them.
    EXPECT_EQ(e->findEquipmentTag(14, "tag_weapon"), -1) << "the torch has no weapon tag";
    EXPECT_EQ(e->findEquipmentTag(3, "tag_weapon"), -1) << "an empty slot";
    WorldPosition3 at;
    Matrix3 rotation;
    const ModelResource* body = dynamic_cast<const ModelResource*>(e->model().get());
    ASSERT_NE(body, nullptr);
    // Tags are passed on as indices into the body's rig, and -1, the answer for a tag that was not
    // found, has to be refused.
    EXPECT_TRUE(e->getTagTransform(body->findPoint("tag_head"), at, rotation));
    EXPECT_FALSE(e->getTagTransform(-1, at, rotation));
}

TEST_F(EntityMirrorTest, AModelThatIsNotThereDrawsNothingAndIsAskedForOnce) {
    // Two kinds of loss are covered: here the body itself is missing, below only one worn piece
    // is.
    EntityClient* lost = gGameClient->makeEntity(6);
    receiveActor(*lost, indexOf("TestLostBody"), {}, {});
    gResourceSystem->waitUntilLoaded();
    lost->update(1.0f);
    EntityClient* e = knight(4, {-1, -1, -1, -1, -1, -1, -1, -1, indexOf("TestSword"), -1});
    // Slot 4 is filled directly, while the sword came with the record.
    e->setEquipmentVisual(4, indexOf("TestLostModel"));
    gResourceSystem->waitUntilLoaded();
    // Counted after the first requests have failed, so any increase later comes from asking again.
    const int missingBefore = countOccurrences(env_.log(), "lost.mdl");
    // One frame would not do: a model that is asked for on every draw shows up only when drawing
    // is repeated.
    for (int frame = 0; frame < 3; ++frame) {
        gGraphicsSystem->clearRenderQueue();
        lost->render();
        e->render();
        EXPECT_TRUE(modelsOf(lost).empty());
        EXPECT_EQ(modelsOf(e).size(), 2u) << "the body and the sword; the lost chest piece not";
    }
    // The failure is remembered for the slot, which is what keeps the next frame from asking
    // again.
    EXPECT_TRUE(e->equipmentVisual(4).failed);
    EXPECT_FALSE(lost->hasDrawableModel());
    EXPECT_EQ(countOccurrences(env_.log(), "lost.mdl"), missingBefore) << "asked for again";
    // Another item in the slot is asked for anew.
    e->setEquipmentVisual(4, indexOf("TestShield"));
    // Setting the slot clears the mark; otherwise a good item after a bad one would never show.
    EXPECT_FALSE(e->equipmentVisual(4).failed);
}

TEST_F(EntityMirrorTest, DrawingQueuesTheModelShadowOutlineOverlayAndWornItemsAtTheirTags) {
    const int32_t freeze = indexOf("TestFreeze");
    EntityClient* e =
        knight(4, {indexOf("TestHelm"), -1, -1, -1, -1, -1, -1, -1, indexOf("TestSword"), indexOf("TestShield")},
               {{freeze, 3, 5}, {indexOf("TestPlain"), 3, 5}});
    // The shadow caster draws with the projected-shadow shader only.
    static_cast<HeadlessGraphicsSystem*>(gGraphicsSystem)->loadStandardResources();
    // The shader resources requested just above must have arrived before the draw, or the shadow
    // caster would be absent from the queue.
    gResourceSystem->waitUntilLoaded();
    // The selection is by slot number and brings the outline.
    gClientSystem->selectedEntity = 4;
    // Mode 2 puts the shadow into the queue as a model of its own. Mode 0, used further down, adds
    // no model.
    gGraphicsSystem->shadowMode = 2;
    gGraphicsSystem->clearRenderQueue();
    e->render();
    const std::vector<const ModelRenderSurface*> queued = modelsOf(e);
    // One body, one shadow caster, one outline, one overlay and three items make 7. The checks
    // below index by that order, so a new pass in between shifts them.
    ASSERT_EQ(queued.size(), 7u) << "model, shadow caster, outline, overlay and three worn items";
    const ModelRenderSurface& body = *queued[0];
    EXPECT_EQ(body.item.model, e->model().index);
    EXPECT_NE(body.item.skin, nullptr) << "the wearer's own skin";
    EXPECT_FLOAT_EQ(body.item.alpha, 1.0f);
    EXPECT_TRUE(queued[1]->item.projectedShadow);
    EXPECT_TRUE(queued[2]->item.singlePass) << "the outline";
    EXPECT_FALSE(body.item.singlePass);
    EXPECT_EQ(queued[2]->item.overrideShader, gGraphicsSystem->outlineShader(3).index);
    EXPECT_TRUE(queued[3]->item.singlePass) << "the overlay";
    // The freeze effect was sent first, so it stands at index 0, and its shader is the one drawn
    // over the body.
    EXPECT_EQ(queued[3]->item.overrideShader, e->statusEffects()[0]->victimShader.index);
    const ModelResource* rig = dynamic_cast<const ModelResource*>(e->model().get());
    ASSERT_NE(rig, nullptr);
    const char* tags[] = {"tag_head", "tag_weapon", "tag_shield"};
    const float scales[] = {0.5f, 1.5f, 1.0f};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(tags[i]);
        // The items follow the four passes of the body, at 4, 5 and 6.
        const ModelRenderSurface& worn = *queued[size_t(4 + i)];
        // The helm is in slot 0, and 13 + i gives 14 for the sword and 15 for the shield.
        EXPECT_EQ(worn.item.model, e->equipmentVisual(i == 0 ? 0 : 13 + i).model.index);
        // The item hangs on the instance of the body just queued, so it moves with the pose of
        // that frame.
        EXPECT_EQ(worn.item.attachInstance, body.instance);
        EXPECT_EQ(worn.item.attachPoint, rig->findPoint(tags[i]));
        // Without this, a tag missing on the rig would give -1 on both sides of the check above
        // and pass.
        EXPECT_GE(worn.item.attachPoint, 0);
        EXPECT_FLOAT_EQ(worn.item.scale, scales[i]);
    }
    // Not selected, no overlay and the round shadow: model and items only.
    gClientSystem->selectedEntity = -1;
    gGraphicsSystem->shadowMode = 0;
    // The new record drops the freeze effect and with it the overlay. The plain effect stays and
    // draws nothing over the body.
    receiveActor(*e, indexOf("TestKnight"), {{indexOf("TestPlain"), 3, 5}},
                 {indexOf("TestHelm"), -1, -1, -1, -1, -1, -1, -1, indexOf("TestSword"), indexOf("TestShield")});
    gGraphicsSystem->clearRenderQueue();
    e->render();
    // One body and three items are left.
    EXPECT_EQ(modelsOf(e).size(), 4u);
    // Opacity 0 queues nothing and starts the fade-in over.
    receiveActor(*e, indexOf("TestKnight"), {}, {}, 0.0f);
    gGraphicsSystem->clearRenderQueue();
    e->render();
    // All surfaces are counted here, not just this mirror's models, so a stray shadow or crest
    // would be seen too.
    EXPECT_EQ(gGraphicsSystem->queuedSurfaces(), 0u);
    EXPECT_FLOAT_EQ(e->fadeIn, 0.0f);
}

TEST_F(EntityMirrorTest, TheRelationColourFollowsTheRulesInOrderOnTheTopParent) {
    constexpr int32_t kRed = EntityClient::kColorRed, kGreen = EntityClient::kColorGreen,
                      kBlue = EntityClient::kColorBlue, kOrange = EntityClient::kColorOrange,
                      kCyan = EntityClient::kColorCyan, kNone = EntityClient::kColorNone;
    // Relation and outline have separate columns because they can differ: the person on no map is
    // blue by relation but gets no outline.
    struct Case {
        const char* name;
        const char* entry;
        std::vector<const char*> effects;
        int32_t covenant;
        bool dead;
        const char* parent;  // the entry of a mirror it hangs on
        int32_t relation;
        int32_t outline;
    };
    // Some rows set two rules against each other to fix their order. The townsman turns from cyan
    // to red when provoked, while the beast that is both calmed and provoked is green, so calm
    // wins over provocation.
    const Case cases[] = {
        {"stash", "TestStash", {}, -1, false, nullptr, kCyan, kCyan},
        {"vendor", "TestTownsman", {}, -1, false, nullptr, kCyan, kCyan},
        {"provoked vendor", "TestTownsman", {"TestProvoke"}, -1, false, nullptr, kRed, kRed},
        {"chest", "TestChest", {}, -1, false, nullptr, kCyan, kCyan},
        {"beast", "TestBeast", {}, -1, false, nullptr, kRed, kRed},
        {"calmed beast", "TestBeast", {"TestCalm", "TestProvoke"}, -1, false, nullptr, kGreen, kGreen},
        {"dead beast", "TestBeast", {}, -1, true, nullptr, kNone, kNone},
        {"meek beast", "TestMeekBeast", {}, -1, false, nullptr, kGreen, kGreen},
        {"beast of the hero's covenant", "TestBeast", {}, 0, false, nullptr, kGreen, kGreen},
        {"person of another covenant", "TestKnight", {}, 1, false, nullptr, kOrange, kOrange},
        {"person", "TestKnight", {}, -1, false, nullptr, kBlue, kBlue},
        {"renegade", "TestRenegade", {}, -1, false, nullptr, kRed, kRed},
        {"neither beast nor person", "TestCrate", {}, -1, false, nullptr, kNone, kNone},
        {"person on no map", "TestUnmarked", {}, -1, false, nullptr, kBlue, kNone},
        {"crate on a beast", "TestCrate", {}, -1, false, "TestBeast", kRed, kRed},
    };
    gClientSystem->hero = std::make_unique<PlayerClient>();
    // The number keeps the hero apart from the mirrors in slots 4 and 5.
    gClientSystem->hero->setEntityNumber(1400);
    gClientSystem->hero->covenant = 0;
    // This sends the bare state without items or an actor's block, so one helper serves chests and
    // crates as well as people. Each effect comes from source 1 for 5 seconds.
    auto mirror = [](int32_t slot, const char* entry, const std::vector<const char*>& effects) {
        std::vector<Effect> list;
        for (const char* effect : effects) list.push_back({indexOf(effect), 1, 5});
        BitStream s;
        writeEntity(s, indexOf(entry), list);
        s.rewind();
        EntityClient* e = gGameClient->makeEntity(slot);
        // EXPECT and not ASSERT, because ASSERT returns without a value and this lambda returns
        // the mirror.
        EXPECT_TRUE(e->readRecord(s, 6)) << entry;
        return e;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Slot 4 is used again for each row, and the record brings the new definition and effects.
        EntityClient* e = mirror(4, c.entry, c.effects);
        // The covenant is not part of this record, so it is set for each row, also where it is -1.
        e->covenant = c.covenant;
        if (c.dead) e->setHealth(0);
        if (c.parent) {
            // A crate alone has no colour, but on a beast it is red, which shows that the parent
            // is the one judged. This row is the last, so its parent is not carried into another.
            mirror(5, c.parent, {});
            e->setParentEntity(5);
        }
        EXPECT_EQ(e->getRelationColorIndex(), c.relation);
        EXPECT_EQ(e->getOutlineColor(), c.outline);
    }
    // The hero belongs to the client host and not to this fixture, so the test removes it.
    gClientSystem->hero.reset();
}

// The same mirror of covenant 1 is drawn twice, and only the hero's own covenant changes: 0 gives
// one crest, 1 gives none.
TEST_F(EntityMirrorTest, MembersOfAnotherCovenantWearItsCrestAndTheHerosOwnNone) {
    gGameClient->getCovenant(0, true);
    CovenantClient* covenant = gGameClient->getCovenant(1, true);
    // The crest comes with the covenant's definition, so this has to be set before the texture is
    // asked for.
    covenant->setDefinitionIndex(gGameData->findCovenantDefinitionIndex("TestCovenant"));
    gClientSystem->hero = std::make_unique<PlayerClient>();
    gClientSystem->hero->setEntityNumber(1400);
    EntityClient* e = knight(4, {});
    // Asked for on first use; drawn once loaded.
    ASSERT_TRUE(covenant->getIconTexture().isSet());
    gResourceSystem->waitUntilLoaded();
    // The crest is queued as a particle surface, which tells it apart from the knight's models.
    // Nothing else in this scene may queue one, or the count below is off.
    auto particles = [] {
        std::vector<const RenderSurface*> out;
        for (const RenderSurface* s : gGraphicsSystem->queuedSurfaceList())
            if (dynamic_cast<const ParticleRenderSurface*>(s)) out.push_back(s);
        return out;
    };
    for (int32_t own : {0, 1}) {
        SCOPED_TRACE(own);
        gClientSystem->hero->covenant = own;
        e->covenant = 1;
        gGraphicsSystem->clearRenderQueue();
        e->render();
        const std::vector<const RenderSurface*> icons = particles();
        ASSERT_EQ(icons.size(), own == 1 ? 0u : 1u);
        if (!icons.empty()) {
            // Both sides are compared as pointers to Resource, so it is the same object that is
            // checked and not just an equal name.
            EXPECT_EQ(static_cast<Resource*>(icons[0]->shader), covenant->getIconTexture().get());
        }
    }
    gClientSystem->hero.reset();
}

TEST_F(EntityMirrorTest, DrawPlayerOffHidesOnlyTheHerosTableMirror) {
    EntityClient* own = knight(4, {});
    EntityClient* other = knight(5, {});
    gClientSystem->hero = std::make_unique<PlayerClient>();
    // The number ties the hero to the mirror in slot 4. That mirror is the one drawPlayer
    // controls.
    gClientSystem->hero->setEntityNumber(4);
    for (const char* value : {"1", "0"}) {
        SCOPED_TRACE(std::string("drawPlayer ") + value);
        gUserVarSystem->setTextByName("drawPlayer", value);
        gGraphicsSystem->clearRenderQueue();
        own->render();
        other->render();
        // The hero's mirror is empty exactly when the value is 0, while the other is drawn both
        // times.
        EXPECT_EQ(modelsOf(own).empty(), std::string(value) == "0");
        EXPECT_FALSE(modelsOf(other).empty());
    }
    gClientSystem->hero.reset();
}

TEST_F(EntityMirrorTest, TheHostsDrawingStepQueuesTheTablesMirrorsInAGameOnly) {
    EntityClient* shown = knight(4, {});
    EntityClient* notDrawn = knight(5, {});
    notDrawn->setFlags(EntityClient::kFlagNotDrawn);
    // The hook is called directly below, so a null must stop the test first.
    ASSERT_NE(GraphicsSystem::frameHooks.renderEntities, nullptr);
    for (bool inGame : {false, true}) {
        SCOPED_TRACE(inGame ? "in a game" : "no game");
        gClientSystem->inGame = inGame;
        gGraphicsSystem->clearRenderQueue();
        // Called as a frame would call it, so the walk over the table is tested and not just one
        // mirror's render.
        GraphicsSystem::frameHooks.renderEntities();
        EXPECT_EQ(modelsOf(shown).size(), inGame ? 1u : 0u);
        // The flag keeps this mirror out also while a game is on, when its neighbour is drawn.
        EXPECT_TRUE(modelsOf(notDrawn).empty());
    }
    gClientSystem->inGame = false;
}

TEST_F(EntityMirrorTest, SkillsAnswerWhetherTheyCanBeUsed) {
    SkillDefinition cheap, dear, calm, armed, tiring, hunting, aimed, stealthy;
    // All eight start as usable on oneself, and each but the first then gets one requirement, so a
    // failure points to a single rule.
    for (SkillDefinition* d : {&cheap, &dear, &calm, &armed, &tiring, &hunting, &aimed, &stealthy})
        d->basicSkill = d->self = true;
    dear.power = 10.0f;
    calm.noAttackers = true;
    armed.weaponType.push_back(1);  // any weapon kind: the mirror holds none
    tiring.stamina = 5;
    hunting.needsEnemy = true;
    aimed.self = false;  // on a target in reach
    stealthy.requiredEntityStateAll = 1u << EntityState::Stealthed;
    EntityClient* e = knight(4, {});
    // The hero answers from its record's stats and states, a mirror from the
    // power its record carries.
    gClientSystem->hero = std::make_unique<PlayerClient>();
    PlayerClient* hero = gClientSystem->hero.get();
    // This field is not what the hero's skills are paid from. In the row with a Power stat of 9
    // the cost of 10 is not met, although the field says 50.
    hero->power = 50;
    struct Case {
        const char* name;
        const SkillDefinition* definition;
        bool byHero;
        // A cost is met when the amount equals it: for a cost of 10, 9 fails and 10 passes.
        int32_t power;  // the mirror's, or the hero's Power stat
        int32_t stamina;
        uint32_t states;
        // The flag matters only to a skill with noAttackers set. The dear skill with 10 power
        // stays usable although the flag is given.
        uint32_t flags;
        int32_t expected;
    } cases[] = {
        {"usable", &cheap, false, 0, 0, 0, 0, SkillUseFailure::None},
        {"power below the cost", &dear, false, 9, 0, 0, 0, SkillUseFailure::NotEnoughPower},
        {"power at the cost", &dear, false, 10, 0, 0, SkillClient::kNoAttackersFlag, SkillUseFailure::None},
        {"no attackers, bit 26 clear", &calm, false, 0, 0, 0, 0, SkillUseFailure::None},
        {"no attackers, bit 26 set", &calm, false, 0, 0, 0, SkillClient::kNoAttackersFlag,
         SkillUseFailure::InViewOfEnemies},
        {"no weapon for it", &armed, false, 50, 0, 0, 0, SkillUseFailure::DontMeetRequirements},
        {"the hero's power stat below the cost", &dear, true, 9, 0, 0, 0, SkillUseFailure::NotEnoughPower},
        {"the hero's stamina below the cost", &tiring, true, 0, 4, 0, 0, SkillUseFailure::NotEnoughStamina},
        {"the hero's stamina at the cost", &tiring, true, 0, 5, 0, 0, SkillUseFailure::None},
        {"an enemy needed, none targeted", &hunting, true, 0, 0, 0, 0, SkillUseFailure::NeedAnEnemy},
        {"a target needed, none given", &aimed, true, 0, 0, 0, 0, SkillUseFailure::OutOfRange},
        {"a state the hero lacks", &stealthy, true, 0, 0, 0, 0, SkillUseFailure::MissingRequirement},
        {"a state the hero has", &stealthy, true, 0, 0, 1u << EntityState::Stealthed, 0, SkillUseFailure::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SkillClient skill;
        skill.definition = c.definition;
        EntityClient* owner = c.byHero ? hero : e;
        skill.setOwner(owner);
        // The two owners keep their amounts in different places, so each row fills the place its
        // owner is read from.
        if (c.byHero) {
            hero->stats.set(CharacterStat::Power, c.power);
            hero->stats.set(CharacterStat::Stamina, c.stamina);
            hero->entityStateMask = c.states;
        } else {
            e->power = c.power;
        }
        // No target is passed, which is what makes the skills that need an enemy or a target fail,
        // each with its own reason.
        EXPECT_EQ(SkillClient::checkUsable(owner, &skill, nullptr, 0, c.flags), c.expected);
    }
    gClientSystem->hero.reset();
}
}  // namespace
