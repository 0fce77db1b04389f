// Entities on the fixture base: their keys, the timed fades and removals as
// the Game's 50 ms ticks run them, hazards, attached models, damage and
// healing, sectors and the two records.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/data/Event.h"
#include "engine/data/EventSystem.h"
#include "engine/net/BitStream.h"
#include "engine/resources/ModelResource.h"
#include "engine/resources/ResourceSystem.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/NameTables.h"
#include "server/CapturingServer.h"
#include "server/Entity.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/Sentient.h"
#include "server/ServerSystem.h"
#include "server/objects/Hazard.h"
#include "support/TestSupport.h"
#include "worldgen/SpawnSystem.h"

namespace {

// The step in seconds that tick() passes to the Game. In float32 it is slightly more than 0.05, so
// sums of steps do not land exactly on round delays; ticksUntilDue() takes that into account.
constexpr float kTick = 0.05f;

// Remembers the opacity it had when it was destroyed.
class WatchedCrate : public Entity {
public:
    // The pointer is borrowed and written when the entity is destroyed, so the float it points at
    // has to outlive the crate, whoever deletes it.
    explicit WatchedCrate(float* opacityAtEnd) : opacityAtEnd_(opacityAtEnd) {}
    // A derived destructor runs before the base one, so opacity() still reads a whole Entity here.
    ~WatchedCrate() override { *opacityAtEnd_ = opacity(); }

private:
    float* opacityAtEnd_;
};

// An entity with an attack speed of its own.
class QuickEntity : public Entity {
public:
    // The attack speed is read as milliseconds for the whole animation: 500 squeezes a 10-frame
    // attack into half a second. Every other stat reads 0.
    int32_t getStat(int32_t stat) const override { return stat == CharacterStat::AttackSpeed ? 500 : 0; }
};

class EntityTest : public ::testing::Test {
protected:
    // Static because the constructor calls it in the initializer list, before env_ exists.
    static SystemsSetup setup() {
        SystemsSetup s;
        s.base = fixturePath("server/entities");
        s.console = true;
        s.registerCommands = true;
        s.colors = true;
        s.random = true;
        s.database = true;
        s.loadDatabase = true;
        s.rows = {"listeners", "events", "resources", "gameData", "world", "spawnSystem", "game"};
        s.steps = {"resources", "listeners"};
        return s;
    }
    EntityTest() : env_(setup()) {
        // The positions used by the tests lie on level 0, so a level record has to exist before
        // anything is spawned. This can only happen in the body, once env_ has brought up gGame.
        for (int32_t i = 0; i < 2; ++i) gGame->levels().levelRecords().push_back(std::make_unique<LevelRecord>());
        at_ = WorldPosition{0, 200.0f, 300.0f, true};
    }
    ~EntityTest() override {
        // The entities go first, while the systems in env_ and an installed server_ still exist;
        // members are destroyed only after this body has run.
        gGame->clear();
        // The server is a member of this fixture, so a pointer left in the global would dangle in
        // the next test.
        gServerSystem = nullptr;
    }
    // Only tests that look at sent messages or write network records call this, and they do so
    // before adding players. The destructor undoes it.
    void installServer() { gServerSystem = &server_; }

    static DatabaseEntry* entry(const char* name) {
        // A missing name is reported with EXPECT and null is handed back, because the ASSERT
        // macros cannot be used in a function that returns a value.
        DatabaseEntry* found = gDatabase->findEntry(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // The named object at the position through the spawn system.
    Entity* spawn(const char* name, const WorldPosition& where) {
        // The cast also yields null when the spawn system makes something that is not an Entity,
        // so one check covers both failures. The caller still receives the null.
        auto* made = dynamic_cast<Entity*>(gSpawnSystem->spawnObject(name, where, false));
        EXPECT_NE(made, nullptr) << name;
        return made;
    }
    Entity* spawn(const char* name) { return spawn(name, at_); }
    static int32_t countOf(const char* name) {
        int32_t count = 0;
        const DatabaseEntry* wanted = gDatabase->findEntry(name);
        // Entries are compared by pointer and empty slots add 0. An entity that is fading out
        // still holds its slot and is counted until its delete has run.
        for (const EntitySlot& slot : gGame->entityTable()) count += slot.entity && slot.entity->getEntry() == wanted;
        return count;
    }
    static void tick(int32_t ticks = 1) {
        for (int32_t i = 0; i < ticks; ++i) gGame->update(kTick);
    }
    // Ticks until the float32 delay, counted down by 0.05 a tick, runs out.
    static int32_t ticksUntilDue(float delay) {
        // Repeats the countdown in float32 instead of dividing, since the rounding decides the
        // tick: 2.5 / 0.05 suggests 50, but a sliver is left after 50 subtractions and the event
        // comes due on tick 51. The body runs before the test, so even a delay of 0 takes one
        // tick.
        int32_t ticks = 0;
        do {
            delay -= kTick;
            ++ticks;
        } while (delay > 0.0f);
        return ticks;
    }

    // Declared before env_, so it is built earlier and destroyed later than the systems that may
    // reach it through gServerSystem.
    CapturingServer server_;
    SystemsEnvironment env_;
    WorldPosition at_;
};

TEST_F(EntityTest, EveryKeyLoadsInOrderAndMissingKeysKeepTheDefaults) {
    auto* every = new Entity();
    every->setEntry(entry("ObjectEveryKey"));
    // From here the Game owns this entity and the fixture's clear() disposes of it. The other two
    // objects in this test are never added and have to be deleted by hand.
    ASSERT_GE(gGame->addEntity(every, 0, false), 0);
    EXPECT_EQ(every->facing(), Direction::East);
    EXPECT_FLOAT_EQ(every->scale(), 2.0f);
    EXPECT_EQ(every->useSoundName(), "Sounds/creak.wav");
    EXPECT_TRUE(every->disappearAfterUse());
    EXPECT_TRUE(every->disappearOnDeath());
    EXPECT_FLOAT_EQ(every->radius(), 5.0f);
    EXPECT_EQ(every->solidType(), SolidType::Liquid);
    EXPECT_TRUE(every->solid());
    EXPECT_EQ(every->collisionMask(), CollisionMask::Ghost);
    EXPECT_FLOAT_EQ(every->lightColor().green, 0.5f);
    EXPECT_FLOAT_EQ(every->lightFalloff(), 3.0f);
    EXPECT_TRUE(every->blocksSight());
    // Compared for equality and not tested bit by bit, so a stray extra flag fails too.
    EXPECT_EQ(every->flags(), EntityFlag::Hidden | EntityFlag::NoInteraction | EntityFlag::TakeNoDamage);
    EXPECT_FALSE(every->movable());
    EXPECT_TRUE(every->dontSave());
    EXPECT_EQ(every->modelName(), "Models/Test/box.mdl");

    // Never added to the Game: setEntry() alone has to supply the defaults for keys the entry
    // lacks.
    auto* plain = new Entity();
    plain->setEntry(entry("ObjectPlain"));
    EXPECT_FLOAT_EQ(plain->scale(), 1.0f);
    EXPECT_EQ(plain->collisionMask(), CollisionMask::Normal);
    EXPECT_FALSE(plain->solid());
    // Without a light color key the object takes color 10 of the color system, so the expected
    // value is looked up and not written out.
    const Color ten = gColorSystem->getColor(10);
    EXPECT_EQ(plain->lightColor().red, ten.red);
    EXPECT_EQ(plain->lightColor().blue, ten.blue);
    EXPECT_TRUE(plain->movable());
    EXPECT_EQ(plain->flags(), 0u);
    delete plain;

    auto* odd = new Entity();
    odd->setEntry(entry("ObjectOddMask"));
    // The lookup of an unknown name gives -1, as the last row of the table below shows. That value
    // must not reach the entity, which keeps Normal and leaves a line in the log.
    EXPECT_EQ(odd->collisionMask(), CollisionMask::Normal);
    EXPECT_NE(env_.log().find("Unknown collision mask Flying"), std::string::npos) << env_.log();
    delete odd;
    // The lookup ignores case: "ghost" and "GHOST" both give 0. Since 0 is a valid mask, only -1
    // can mean unknown.
    const std::vector<std::pair<const char*, int32_t>> masks = {{"ghost", 0},   {"GHOST", 0},   {"Teleport", 23},
                                                                {"liquid", 57}, {"Spider", 37}, {"Flying", -1}};
    for (const auto& [name, mask] : masks) EXPECT_EQ(collisionMaskFromName(name), mask) << name;
}

// The Game's ticks run a MaxLife removal: the fade starts when "fadeRemove"
// comes due, steps once a tick, and the "delete" queued with it (after the
// first step, so ahead of the later ones) takes the entity on the tick of the
// 20th step, before that step runs.
TEST_F(EntityTest, MaxLifeFadesOutOverTheTicksAndTheDeleteComesFirst) {
    // No fade produces -1, so the comparison at the end also proves that the destructor ran.
    float opacityAtEnd = -1.0f;
    auto* crate = new WatchedCrate(&opacityAtEnd);
    crate->setEntry(entry("CrateTest"));
    crate->setPosition(at_);
    const int32_t slot = gGame->addEntity(crate, 0, false);
    ASSERT_GE(slot, 0);
    // Turns false when the entity is destroyed, which makes it possible to ask about the crate
    // after the Game has deleted it.
    const SafePointer<Entity> watched(crate);

    const int32_t fadeRemoveTick = ticksUntilDue(2.5f);
    EXPECT_EQ(fadeRemoveTick, 51);
    // Both delays start on tick 51. The delete waits 1 s, 20 ticks, and is due on tick 71; the
    // first step waits one tick and is due on tick 52. Tick 71 would therefore be step 20.
    const int32_t deleteTick = fadeRemoveTick + ticksUntilDue(1.0f);
    const int32_t firstStepTick = fadeRemoveTick + ticksUntilDue(kTick);
    ASSERT_EQ(deleteTick, firstStepTick + 19) << "the delete comes due on the 20th step's tick";

    // Lowered by the same repeated float subtraction as the fade. Computing 1 - n * 0.05 would
    // round differently, and near 0.05 the difference could exceed what EXPECT_FLOAT_EQ allows.
    float expected = 1.0f;
    for (int32_t t = 1; t < deleteTick; ++t) {
        tick();
        ASSERT_TRUE(watched) << t;
        if (t >= firstStepTick) expected = expected - 0.05f;
        EXPECT_FLOAT_EQ(watched->opacity(), expected) << "tick " << t;
        // The crate stops being solid on tick 51, when the fade is set up, one tick before its
        // opacity first drops on tick 52.
        EXPECT_EQ(watched->solid(), t < fadeRemoveTick) << "tick " << t;
    }
    // Steps ran on ticks 52 to 70, which makes 19: 1 - 19 * 0.05 leaves 0.05.
    EXPECT_NEAR(expected, 0.05f, 1e-5f);
    tick();
    EXPECT_FALSE(watched);
    // The opacity at destruction is still that of step 19. Had the step run ahead of the delete on
    // this tick, it would be about 0.
    EXPECT_FLOAT_EQ(opacityAtEnd, expected);
    EXPECT_EQ(gGame->getEntity(slot), nullptr);
    // Further ticks must get by without the deleted entity and must not fill its slot again.
    tick(3);
    EXPECT_EQ(gGame->getEntity(slot), nullptr);
}

TEST_F(EntityTest, FireBurnsTheCrateAwayAndLeavesAshesColdDoesNothing) {
    Entity* crate = spawn("CrateLasting");
    ASSERT_NE(crate, nullptr);
    // A decoration with a damage response becomes something to hit.
    EXPECT_EQ(crate->maxHealth(), 1);
    EXPECT_EQ(crate->health(), 1);
    const SafePointer<Entity> watched(crate);

    // Cold matches no response of this crate, so neither the removal nor the spawn may start.
    crate->onDamageTyped(nullptr, 5, DamageType::Cold);
    EXPECT_FALSE(crate->isBeingRemoved());
    EXPECT_EQ(countOf("ObjectAshTest"), 0);

    Player attacker;
    crate->onDamageTyped(&attacker, 5, DamageType::Fire);
    // One fire hit does both things at once: it spawns the ash and begins the removal. The crate
    // stops blocking immediately but stays in the table until its delete comes due.
    EXPECT_TRUE(crate->isBeingRemoved());
    EXPECT_FALSE(crate->solid());
    ASSERT_EQ(countOf("ObjectAshTest"), 1);
    const Entity* ash = gGame->findEntityByEntry(gDatabase->findEntry("ObjectAshTest"));
    EXPECT_EQ(ash->position().x, at_.x);
    EXPECT_EQ(ash->position().y, at_.y);
    // The ash is credited to whoever dealt the damage, not to the crate it came from.
    EXPECT_EQ(ash->owner(), &attacker);
    // Two seconds of ticks: the fade steps 40 times, the delete comes due.
    tick(ticksUntilDue(2.0f) - 1);
    ASSERT_TRUE(watched);
    EXPECT_GT(watched->opacity(), 0.0f);
    EXPECT_LT(watched->opacity(), 0.1f);
    tick();
    EXPECT_FALSE(watched);
    EXPECT_EQ(countOf("ObjectAshTest"), 1);
}

TEST_F(EntityTest, HazardsReportSourcesAndUnevenListsReadFalseAndEmpty) {
    Entity* crate = spawn("CrateLasting");
    // The two queries are separate: strength for a given damage type gives 2 for fire, while the
    // general source strength of the same crate is 0.
    EXPECT_EQ(Entity::getHazardSourceStrengthOfType(crate, DamageType::Fire), 2);
    EXPECT_EQ(Entity::getHazardSourceStrength(crate), 0);
    EXPECT_TRUE(Entity::isFlammable(crate));
    Entity* remains = spawn("ObjectRemains");
    EXPECT_EQ(Entity::getHazardSourceStrength(remains), 0) << "0.4 rounds to nothing";
    EXPECT_FALSE(Entity::isFlammable(remains));

    // The hazard's parallel lists differ in length: 2 responses, 0 destroy flags, 1 spawn. A
    // missing entry must read as "do not destroy" or "spawn nothing" and must not be read past the
    // end of the list.
    Entity* uneven = spawn("ObjectUneven");
    EXPECT_NE(env_.log().find("Hazard HazardUneven lists 2 damage responses, 0 destroy flags and 1 spawns"),
              std::string::npos)
        << env_.log();
    uneven->onDamageTyped(nullptr, 1, DamageType::Cold);
    EXPECT_EQ(countOf("ObjectAshTest"), 0);
    EXPECT_FALSE(uneven->isBeingRemoved());
    // Fire has the single spawn entry, so ash appears, but there is no destroy flag for it and the
    // object stays.
    uneven->onDamageTyped(nullptr, 1, DamageType::Fire);
    EXPECT_EQ(countOf("ObjectAshTest"), 1);
    EXPECT_FALSE(uneven->isBeingRemoved());
}

TEST_F(EntityTest, DeathAndDeletionLeaveTheirProducts) {
    Entity* remains = spawn("ObjectRemains");
    remains->setMaxHealth(4);
    remains->setHealth(4);
    const SafePointer<Entity> watched(remains);
    // The damage exceeds the health of 4; health stops at 0 and does not go to -6. Dying leaves
    // the first ash at once, while the body is still fading.
    remains->takeDamage(10, nullptr, false, false, false, false, false, false);
    EXPECT_EQ(remains->health(), 0);
    EXPECT_EQ(countOf("ObjectAshTest"), 1);
    EXPECT_TRUE(remains->isBeingRemoved()) << "DisappearOnDeath fades out over 5 s";
    // Dead things take no more damage and gain nothing.
    remains->takeDamage(10, nullptr, false, false, false, false, false, false);
    EXPECT_EQ(countOf("ObjectAshTest"), 1);
    EXPECT_EQ(remains->heal(5, nullptr, true), 0);
    tick(ticksUntilDue(5.0f));
    EXPECT_FALSE(watched);
    // Death left one ash and the delete at the end of the fade adds another, so the two products
    // are independent of each other.
    EXPECT_EQ(countOf("ObjectAshTest"), 2) << "the delete leaves the removal product";

    // An object without health takes damage without dying.
    Entity* ash = gGame->findEntityByEntry(gDatabase->findEntry("ObjectAshTest"));
    ash->takeDamage(10, nullptr, false, false, false, false, false, false);
    EXPECT_FALSE(ash->isDead());
    // With no health to measure, the fraction reads as full, so the object does not look dead or
    // damaged.
    EXPECT_FLOAT_EQ(ash->getHealthFraction(), 1.0f);
    EXPECT_FALSE(ash->isBeingRemoved());
}

TEST_F(EntityTest, HealingSendsTheAskedAmountToPlayersOnScreen) {
    installServer();
    CapturingServer& server = server_;
    auto* near = new Player();
    // The two players differ only in horizontal distance from the sign, 100 against 900 units, so
    // distance alone decides who is sent the text.
    near->storePosition(WorldPosition{at_.level, at_.x + 100.0f, at_.y, at_.valid});
    auto* far = new Player();
    far->storePosition(WorldPosition{at_.level, at_.x + 900.0f, at_.y, at_.valid});
    ASSERT_GE(gGame->addEntity(near, 0, false), 0);
    ASSERT_GE(gGame->addEntity(far, 0, false), 0);
    server.players = {near, far};
    // One connection for each player, in the same order: index 0 belongs to the near player and
    // index 1 to the far one.
    server.connections.resize(2);

    Entity* sign = spawn("ObjectSignTest");
    sign->setMaxHealth(100);
    struct Case {
        int32_t health, amount;
        bool text;
        int32_t gain, after;
        bool sent;
    };
    // The gain is capped by the missing health, but the text carries the amount asked for: 90 + 50
    // of 100 gains 10 and still sends "+50". A gain of 0, from full health or from being dead,
    // sends nothing.
    for (const Case& c : std::vector<Case>{
             {90, 50, true, 10, 100, true},
             {40, 10, true, 10, 50, true},
             {40, 10, false, 10, 50, false},
             {100, 10, true, 0, 100, false},
             {0, 50, true, 0, 0, false},  // dead
         }) {
        sign->setHealth(c.health);
        // Only the near player's texts are cleared between cases. The far player's are left to
        // pile up, so a message from any case would show.
        server.connections[0].texts().clear();
        EXPECT_EQ(sign->heal(c.amount, nullptr, c.text), c.gain) << c.health << "+" << c.amount;
        EXPECT_EQ(sign->health(), c.after);
        const std::vector<std::string> expected =
            c.sent ? std::vector<std::string>{"dmg " + std::to_string(sign->entityNumber()) + " +" +
                                              std::to_string(c.amount)}
                   : std::vector<std::string>{};
        EXPECT_EQ(server.connections[0].texts(), expected);
        EXPECT_TRUE(server.connections[1].texts().empty());
    }

    // Using: the sound goes to the user alone, the object fades away.
    Entity* every = spawn("ObjectEveryKey");
    every->use(near);
    ASSERT_EQ(server.sounds.size(), 1u);
    EXPECT_EQ(server.sounds[0].name, "Sounds/creak.wav");
    EXPECT_EQ(server.sounds[0].source, near->entityNumber());
    EXPECT_EQ(server.sounds[0].range, 0.0f);
    EXPECT_TRUE(every->isBeingRemoved());
    // The first use has already begun the removal, so this call has to return without a second
    // sound.
    every->use(near);
    EXPECT_EQ(server.sounds.size(), 1u) << "an object on its way out is not used";
    // TakeNoDamage shows no numbers only on an object of health 1.
    every->setMaxHealth(1);
    EXPECT_FALSE(every->showsDamageText());
    every->setMaxHealth(2);
    EXPECT_TRUE(every->showsDamageText());
    every->setHealth(2);
    every->takeDamage(5, nullptr, false, false, false, false, false, false);
    // Showing damage numbers does not mean that damage lands: the text is enabled at maximum
    // health 2, yet the health does not move.
    EXPECT_EQ(every->health(), 2);
}

TEST_F(EntityTest, FadesScalesAndMovesStepAndCancel) {
    Entity* e = spawn("ObjectAshTest");
    // A fade to the present opacity must queue no event.
    Entity::fadeTo(e, 1.0f, 1.0f);
    EXPECT_EQ(gGame->events().findTimedEvent(Entity::fadeToEventType, e), nullptr) << "already there";
    // A duration of 0 applies the value within the call, with no tick needed.
    Entity::fadeTo(e, 0.5f, 0.0f);
    EXPECT_FLOAT_EQ(e->opacity(), 0.5f);
    // Beyond the target values are clamped only for opacity.
    e->setOpacity(0.98f);
    // One tick covers the whole duration, and starting from 0.98 the result has to end at exactly
    // 1.
    Entity::fadeTo(e, 1.0f, 0.05f);
    tick();
    EXPECT_FLOAT_EQ(e->opacity(), 1.0f);
    // Two units of scale over two ticks make one unit a tick: 1 becomes 2 after the first, and the
    // second would reach 3.
    Entity::scaleTo(e, 3.0f, 0.1f);
    tick();
    EXPECT_FLOAT_EQ(e->scale(), 2.0f);
    Entity::scaleTo(e, 0.5f, 0.0f);  // cancels the running chain
    // If the old chain were still queued, these ticks would move the scale away from 0.5.
    tick(3);
    EXPECT_FLOAT_EQ(e->scale(), 0.5f);
    // Growing starts from 0 and returns to the scale the entity had before the call, here 0.5, not
    // to 1.
    Entity::growIn(e, 0.1f);
    EXPECT_FLOAT_EQ(e->scale(), 0.0f);
    tick(2);
    EXPECT_FLOAT_EQ(e->scale(), 0.5f);

    WorldPosition target = e->position();
    Entity::moveTo(e, target, 1.0f);
    EXPECT_EQ(gGame->events().findTimedEvent(Entity::moveToEventType, e), nullptr);
    target.x += 10.0f;
    // 10 units over 0.1 s are two steps of 5. After the second the target is reached and no event
    // is left behind.
    Entity::moveTo(e, target, 0.1f);
    tick();
    EXPECT_FLOAT_EQ(e->position().x, at_.x + 5.0f);
    tick();
    EXPECT_FLOAT_EQ(e->position().x, target.x);
    EXPECT_EQ(gGame->events().findTimedEvent(Entity::moveToEventType, e), nullptr);
}

TEST_F(EntityTest, AttackSectorsAroundAFacingEntity) {
    Entity* e = spawn("ObjectAshTest");
    Entity* attacker = spawn("ObjectAshTest");
    struct Case {
        int32_t facing;
        float dx, dy;
        int32_t sector;
    };
    // The table follows one rule. Number the attacker's direction 0 for +y, 2 for +x, 4 for -y and
    // 6 for -x, with the diagonals between; the sector is (direction - facing + 2) mod 8. Facing 2
    // with the attacker at -x gives 6 - 2 + 2 = 6. An attacker straight ahead is thus sector 2,
    // and so is one on the very same spot.
    for (const Case& c : std::vector<Case>{{2, 10, 0, 2},
                                           {2, -10, 0, 6},
                                           {2, 10, 10, 1},
                                           {2, 0, 10, 0},
                                           {2, -10, 10, 7},
                                           {2, -10, -10, 5},
                                           {2, 0, -10, 4},
                                           {2, 10, -10, 3},
                                           {0, 0, 10, 2},
                                           {0, 0, -10, 6},
                                           {6, -10, 0, 2},
                                           {2, 0, 0, 2}}) {
        e->setFacing(c.facing);
        attacker->storePosition(WorldPosition{at_.level, at_.x + c.dx, at_.y + c.dy, true});
        EXPECT_EQ(Entity::getAttackSector(e, attacker), c.sector) << c.facing << " " << c.dx << "," << c.dy;
    }
}

TEST_F(EntityTest, AttachedModelsHangOnPointsAndGoWithTheirParent) {
    Entity* crate = spawn("CrateLasting");
    const int32_t top = crate->findModelPoint("tag_top");
    ASSERT_GE(top, 0);
    Entity* lid = Entity::spawnEffectEntityAt(crate, "Test/box.mdl", "tag_top", 0.5f, nullptr);
    ASSERT_NE(lid, nullptr);
    EXPECT_EQ(lid->parentEntity(), crate->entityNumber());
    EXPECT_EQ(lid->parentPoint(), top);
    EXPECT_FLOAT_EQ(lid->scale(), 0.5f);
    EXPECT_EQ(lid->getParentEntity(), crate);
    EXPECT_FALSE(lid->isSavedWithWorld()) << "an attached model is never saved";
    // An unknown point name does not prevent the attachment: the model is made and listed with its
    // parent, with -1 as its point.
    Entity* loose = Entity::spawnEffectEntityAt(crate, "Test/box.mdl", "no_such_point", 1.0f, nullptr);
    EXPECT_EQ(loose->parentPoint(), -1);
    ASSERT_EQ(crate->attachedEntities().size(), 2u);

    // Model and point must both match, so a different model on the same point is left alone.
    EXPECT_FALSE(Entity::removeAttachedModel("Test/other.mdl", "tag_top", crate));
    EXPECT_TRUE(Entity::removeAttachedModel("Test/box.mdl", "tag_top", crate));
    EXPECT_EQ(crate->attachedEntities().size(), 1u);
    // The removal takes the lid off the parent's list at once, but the entity itself is gone only
    // after the next tick. The loose model must survive that tick.
    const SafePointer<Entity> lidWatch(lid), looseWatch(loose);
    tick();
    EXPECT_FALSE(lidWatch);
    ASSERT_TRUE(looseWatch);

    Entity* flash = Entity::spawnTemporaryEffect("Test/box.mdl", "tag_top", crate, 0.1f);
    ASSERT_NE(flash, nullptr);
    EXPECT_TRUE(flash->flags() & EntityFlag::NoInteraction);
    EXPECT_EQ(Entity::spawnTemporaryEffect("", "tag_top", crate, 0.1f), nullptr);
    // Read now, because loose is destroyed together with its parent and must not be touched
    // afterwards.
    const int32_t looseSlot = loose->entityNumber();
    // Deletes the crate within the call, and the attached model goes with it without another tick.
    gGame->deleteEntity(crate, true);
    EXPECT_FALSE(looseWatch);
    EXPECT_EQ(gGame->getEntity(looseSlot), nullptr);
}

TEST_F(EntityTest, AnimationTimeFollowsTheAttackSpeed) {
    Entity* plain = spawn("ObjectAshTest");
    // The marker sits at frame 6 and the animation plays 15 frames a second, giving 0.4 s. An
    // unknown marker or animation gives 0 and not an error.
    EXPECT_NEAR(Entity::getAnimationTime("attack", plain, "attackMarker"), 6.0f / 15.0f, 1e-6f);
    EXPECT_EQ(Entity::getAnimationTime("attack", plain, "noMarker"), 0.0f);
    EXPECT_EQ(Entity::getAnimationTime("fly", plain, "attackMarker"), 0.0f);
    // Never added to the Game, so the test deletes it itself. At 20 frames a second the same
    // marker at frame 6 is reached after 0.3 s.
    auto* quick = new QuickEntity();
    quick->setEntry(entry("ObjectAshTest"));
    // 10 frames in 0.5 s: 20 a second.
    EXPECT_NEAR(Entity::getAnimationTime("attack", quick, "attackMarker"), 0.3f, 1e-6f);
    delete quick;
}

TEST_F(EntityTest, SavedWithWorldRespawnAndLevelHealth) {
    Entity* sign = spawn("ObjectSignTest");
    EXPECT_TRUE(sign->isSavedWithWorld());
    sign->setDontSave(true);
    EXPECT_FALSE(sign->isSavedWithWorld());
    sign->setDontSave(false);
    // Starting the fade is enough to drop the sign from the save; no tick has to pass.
    Entity::fadeOutAndRemove(sign, 1.0f);
    EXPECT_FALSE(sign->isSavedWithWorld()) << "being removed";
    // Without an entry an entity is not saved, but it may respawn: refusing takes an explicit
    // setting in the entry.
    Entity bare;
    EXPECT_FALSE(bare.isSavedWithWorld());
    EXPECT_TRUE(Entity::canRespawn(&bare));
    EXPECT_TRUE(Entity::canRespawn(sign));
    EXPECT_FALSE(Entity::canRespawn(spawn("ObjectNoRespawn")));
    // The maximum health is rolled between 3 and 5, so the range is checked over repeated calls.
    // Each call also refills the health to the new maximum.
    for (int32_t i = 0; i < 20; ++i) {
        sign->setupForLevel(-1);
        EXPECT_GE(sign->maxHealth(), 3);
        EXPECT_LE(sign->maxHealth(), 5);
        EXPECT_EQ(sign->health(), sign->maxHealth());
    }
    // 2 lies below any rolled maximum, so the line in the log shows the current health apart from
    // the maximum.
    sign->setHealth(2);
    sign->getDebugInfo();
    EXPECT_NE(env_.log().find("Health 2/" + std::to_string(sign->maxHealth()) + "\n"), std::string::npos);
}

TEST_F(EntityTest, SpreadingIsRolledForFreshObjectsOnly) {
    Entity* fresh = spawn("ObjectSpreading");
    Event* spread = gGame->events().findTimedEvent(Entity::spreadEventType, fresh);
    ASSERT_NE(spread, nullptr);
    EXPECT_FLOAT_EQ(spread->delay, 1.0f);
    // Rebuilt as if from a save: the facing passed in is kept and no spread event is queued,
    // whereas the freshly spawned object got one with a delay of 1 s.
    auto* restored = dynamic_cast<Entity*>(
        gSpawnSystem->createObject("Models/Test/box.mdl", at_, 3, "ObjectSpreading", true, false));
    ASSERT_NE(restored, nullptr);
    EXPECT_TRUE(restored->restoredFromSave());
    EXPECT_EQ(restored->facing(), 3);
    EXPECT_EQ(gGame->events().findTimedEvent(Entity::spreadEventType, restored), nullptr);
}

// ---- Records ----
TEST_F(EntityTest, SaveHeaderRoundTripsAndOldVersionsLackTheNumber) {
    Entity* sign = spawn("ObjectSignTest");
    sign->setFacing(5);
    // Both stream modes must carry the same values, since reader and writer share the stream's
    // setting.
    for (const bool packed : {false, true}) {
        BitStream stream;
        stream.setBitPacked(packed);
        Entity::writeSaveHeader(stream, sign);
        stream.rewind();
        WorldPosition position;
        int32_t facing = -1, number = -1;
        std::string model, definition;
        ASSERT_TRUE(Entity::readSaveHeader(stream, 103, position, facing, model, definition, number));
        EXPECT_EQ(position.level, at_.level);
        EXPECT_EQ(position.x, at_.x);
        EXPECT_EQ(position.y, at_.y);
        EXPECT_EQ(facing, 5);
        EXPECT_EQ(model, "Models/Test/box.mdl");
        EXPECT_EQ(definition, "ObjectSignTest");
        EXPECT_EQ(number, sign->entityNumber());
    }
    // A version-53 file ends the header after the definition name.
    BitStream old;
    old.writeInt(32, 0);
    old.writeFloat(1.0f);
    old.writeFloat(2.0f);
    old.writeInt(32, 3);
    old.writeString("Models/Test/box.mdl");
    old.writeString("ObjectSignTest");
    old.rewind();
    WorldPosition position;
    int32_t facing = 0, number = -1;
    std::string model, definition;
    ASSERT_TRUE(Entity::readSaveHeader(old, 53, position, facing, model, definition, number));
    EXPECT_EQ(number, -1);
    // The same bytes read as version 54 run out: failure, nothing half read.
    old.rewind();
    facing = 7;
    model = "kept";
    EXPECT_FALSE(Entity::readSaveHeader(old, 54, position, facing, model, definition, number));
    EXPECT_TRUE(old.hasFailed());
    EXPECT_EQ(facing, 7);
    EXPECT_EQ(model, "kept");
    // A facing outside the eight directions is no header of ours.
    BitStream bad;
    bad.writeInt(32, 0);
    bad.writeFloat(1.0f);
    bad.writeFloat(2.0f);
    bad.writeInt(32, 9);
    bad.writeString("m");
    bad.writeString("d");
    bad.writeInt(32, 4);
    bad.rewind();
    EXPECT_FALSE(Entity::readSaveHeader(bad, 103, position, facing, model, definition, number));
}

// The decoded common network record. Six floats and a bit set are read from the stream but not
// kept here.
struct CommonRecord {
    int32_t definition, covenant, level, originLevel, parent, parentPoint, model, health, maxHealth, animation, serial,
        effects;
    uint32_t flags, loopMode, facing;
    bool solid, lightSwitch, questObject;
    float x, y, originX, originY, scale, opacity;
};

// The stream carries no field names or sizes, so order and widths must mirror
// writeCommonNetworkState(): one wrong width shifts every field after it. Rewinding first lets a
// test pass in a stream it has just written.
CommonRecord readCommon(BitStream& stream) {
    CommonRecord r{};
    stream.rewind();
    r.definition = stream.readInt(32);
    r.flags = stream.readUInt(32);
    r.solid = stream.readBool();
    r.covenant = stream.readInt(32);
    r.level = stream.readInt(32);
    r.x = stream.readFloat();
    r.y = stream.readFloat();
    r.originLevel = stream.readInt(32);
    r.originX = stream.readFloat();
    r.originY = stream.readFloat();
    // Twelve signed bits, so that -1 can stand for no parent.
    r.parent = stream.readInt(12);
    r.parentPoint = stream.readInt(32);
    // Not compared by any test, but they have to be consumed to reach the fields behind them.
    for (int32_t i = 0; i < 6; ++i) stream.readFloat();
    r.lightSwitch = stream.readBool();
    r.model = stream.readInt(32);
    r.health = stream.readInt(32);
    r.maxHealth = stream.readInt(32);
    r.animation = stream.readInt(32);
    r.loopMode = stream.readUInt(2);
    r.serial = stream.readInt(32);
    // Three bits hold exactly the eight directions, 0 to 7, so there is no room for a "none"
    // value; a hidden facing arrives as 0.
    r.facing = stream.readUInt(3);
    r.scale = stream.readFloat();
    r.opacity = stream.readFloat();
    BitSet bits;
    stream.readBitSet(bits, true);
    r.questObject = stream.readBool();
    r.effects = stream.readInt(32);
    return r;
}

TEST_F(EntityTest, CommonRecordHidesAPlayersOwnPlaceAndFillsBaselines) {
    installServer();
    auto* hero = new Player();
    hero->setModel("Test/box.mdl");
    hero->storePosition(at_);
    hero->storeOrigin(at_);
    hero->setFacing(3);
    ASSERT_GE(gGame->addEntity(hero, 0, false), 0);
    auto* other = new Player();
    ASSERT_GE(gGame->addEntity(other, 0, false), 0);
    EXPECT_EQ(hero->sharedModelIndex(), 0);

    BitStream own, seen, baseline;
    // The last argument is the receiver. The same hero is written once for himself and once for
    // another player, before his animation changes.
    Entity::writeCommonNetworkState(own, hero, false, hero);
    Entity::writeCommonNetworkState(seen, hero, false, other);
    hero->setAnimation(-1);
    hero->setAnimationLoopMode(2);
    Entity::writeCommonNetworkState(baseline, hero, true, nullptr);
    const CommonRecord a = readCommon(own);
    EXPECT_FALSE(own.hasFailed());
    // The receiver's own record hides his place and facing: level -1, coordinates 0, facing 0
    // instead of 3. The other fields, such as the model, are still filled in.
    EXPECT_EQ(a.level, -1);
    EXPECT_EQ(a.x, 0.0f);
    EXPECT_EQ(a.y, 0.0f);
    EXPECT_EQ(a.originLevel, -1);
    EXPECT_EQ(a.facing, 0u);
    EXPECT_EQ(a.model, 0);
    EXPECT_EQ(a.parent, -1);
    EXPECT_EQ(a.effects, 0);
    const CommonRecord b = readCommon(seen);
    EXPECT_EQ(b.level, at_.level);
    EXPECT_EQ(b.x, at_.x);
    EXPECT_EQ(b.facing, 3u);
    const CommonRecord c = readCommon(baseline);
    // A baseline replaces values that are not usable as a starting state: animation -1 is written
    // as 0 and loop mode 2 as 1. The definition is -1 because the hero was given no entry.
    EXPECT_EQ(c.animation, 0);
    EXPECT_EQ(c.loopMode, 1u);
    EXPECT_EQ(c.definition, -1);
    // The same hero written as an ordinary update keeps -1 and 2, which shows that the replacement
    // happens only while writing a baseline and does not alter the entity.
    BitStream live;
    Entity::writeCommonNetworkState(live, hero, false, other);
    const CommonRecord d = readCommon(live);
    EXPECT_EQ(d.animation, -1);
    EXPECT_EQ(d.loopMode, 2u);
}

}  // namespace
