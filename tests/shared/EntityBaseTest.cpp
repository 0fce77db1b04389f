/*
 * Tests the base entity on its own: initial values, the defaults of its virtual methods, life
 * state, distance and facing, origin snapping, and countdown timers. Solid type names and trade
 * term lists are checked alongside. The fixture installs a small world grid and level size as
 * globals, which distances and origins depend on, and clears them after each test. Timer lengths
 * come from the shared random system, and timers are also sent through a bit stream and read back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "engine/core/MathUtils.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/TestWorldGrid.h"
#include "engine/net/BitStream.h"
#include "gamedata/EnumNames.h"
#include "gamedata/NameTables.h"
#include "gamedata/StatArray.h"
#include "shared/EntityBase.h"
#include "shared/TradeTerm.h"
#include "support/TestSupport.h"

namespace {
// The written bytes as a freshly received stream.
BitStream reopen(const BitStream& written) {
    BitStream r;
    // The reader must use the same packing mode as the writer, or the bits would be split up
    // differently.
    r.setBitPacked(written.isBitPacked());
    if (!written.empty()) r.appendBytes(written.data(), size_t(written.size()));
    // Reading has to begin at the first byte, not behind the appended data.
    r.rewind();
    return r;
}

// A creature: animate, maybe a pet, with a stat array.
class Creature : public EntityBase {
public:
    // Being animate is what lets a dead creature count as a corpse; the plain EntityBase is
    // inanimate.
    bool isInanimate() const override { return false; }
    bool isPet() const override { return pet; }
    const StatArray* getStats() const override { return &stats; }
    int32_t getStat(int32_t stat) const override { return stats.get(stat); }

    bool pet = false;
    StatArray stats{CharacterStat::Num};
};

// Levels of 100 x 100 units: a row of three (0, 1, 2) on depth 0.
class EntityBaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The levels are added and linked before the grid is published through gWorldGrid.
        for (int column = 0; column < 3; ++column) grid.addLevel(column, 0, 0);
        grid.link();
        systems_ = std::make_unique<SystemsEnvironment>(SystemsSetup{.registerCommands = true, .random = true});
        gWorldGrid = &grid;
        setLevelSize(100, 100);
    }
    void TearDown() override {
        // The grid is a member of the fixture, so the global pointer must not outlive it.
        gWorldGrid = nullptr;
        setLevelSize(0, 0);
        // The snapping test switches a placement grid on; left set, it would move the origins of
        // later tests.
        setGridSettings(0, 0, 0);
        systems_.reset();
    }

    TestWorldGrid grid;
    std::unique_ptr<SystemsEnvironment> systems_;
};
}  // namespace

TEST_F(EntityBaseTest, ANewEntityHoldsTheInitialValues) {
    EntityBase e;
    EXPECT_TRUE(e.timers().empty());
    // Level -1 means no level yet, although the position is already flagged valid.
    for (const WorldPosition* p : {&e.position(), &e.origin()}) {
        EXPECT_EQ(p->level, -1);
        EXPECT_EQ(p->x, 0.0f);
        EXPECT_EQ(p->y, 0.0f);
        EXPECT_TRUE(p->valid);
    }
    EXPECT_EQ(e.facing(), 6);
    EXPECT_TRUE(e.solid());
    EXPECT_EQ(e.solidType(), SolidType::Normal);
    EXPECT_EQ(e.entityNumber(), -1);
    EXPECT_EQ(e.savedId(), -1);
    EXPECT_EQ(e.covenantIndex(), -1);
    EXPECT_EQ(e.scale(), 1.0f);
    EXPECT_EQ(e.opacity(), 1.0f);
    EXPECT_FALSE(e.model().isSet());
    EXPECT_EQ(e.animation(), -1);
    EXPECT_EQ(e.previousAnimation(), -1);
    EXPECT_EQ(e.firedAnimation(), -1);
    EXPECT_EQ(e.firedAnimationTime(), -1.0f);
    EXPECT_EQ(e.animationPriority(), AnimationPriority::None);
    EXPECT_EQ(e.animationLoopMode(), AnimationLoopMode::Once);
    EXPECT_EQ(e.animationStartCount(), 0);
    EXPECT_EQ(e.parentEntity(), -1);
    EXPECT_EQ(e.parentPoint(), -1);
    // All eight surface bits start set.
    EXPECT_EQ(e.surfaceMask(), BitSet(8, true));
    EXPECT_EQ(e.flags(), 0u);
    EXPECT_EQ(e.entityStates(), 0u);
    // No health at all: neither dead nor alive.
    EXPECT_FALSE(e.isDead());
    EXPECT_FALSE(e.isAlive());
    EXPECT_FALSE(e.isCorpse());
}

TEST_F(EntityBaseTest, EveryVirtualOperationHasItsDefault) {
    EntityBase e;
    EntityBase other;
    // Values other than the initial 1.0 show that getScale and getOpacity return the stored
    // fields.
    e.setScale(2.5f);
    e.setOpacity(0.25f);
    EXPECT_EQ(e.getInt("Anything"), 0);
    EXPECT_FALSE(e.getBool("Anything"));
    EXPECT_EQ(e.getFloat("Anything"), 0.0f);
    EXPECT_EQ(e.getScale(), 2.5f);
    EXPECT_TRUE(e.needsUpdate());
    EXPECT_TRUE(e.hasItemRequirement(3));
    EXPECT_TRUE(e.canUseSlotType(2));
    EXPECT_EQ(e.getStats(), nullptr);
    EXPECT_EQ(e.getStat(CharacterStat::AttackSpeed), 0);
    EXPECT_EQ(e.getInventory(), nullptr);
    EXPECT_EQ(e.getItem(0, 0), nullptr);
    EXPECT_FALSE(e.hasFreeSlot(0));
    EXPECT_TRUE(e.canAnimate());
    EXPECT_EQ(e.getOpacity(), 0.25f);
    EXPECT_TRUE(e.isEnemy(&other));
    EXPECT_TRUE(e.isBreakable());
    EXPECT_FALSE(e.isWithOwnCovenantNpc());
    EXPECT_TRUE(e.canTurn());
    EXPECT_FALSE(e.canMove());
    EXPECT_FALSE(e.canFly());
    EXPECT_EQ(e.getNpcType(), 0);
    EXPECT_EQ(e.getMovementSpeed(), 0.0f);
    EXPECT_EQ(e.getSkillBonus(1, 2), 0.0f);
    EXPECT_FALSE(e.isChestOrDoor());
    EXPECT_TRUE(e.isInanimate());
    EXPECT_FALSE(e.isPet());
    EXPECT_FALSE(e.hasCursedChallenge() || e.hasUnluckyChallenge() || e.hasPovertyChallenge() ||
                 e.hasFragileChallenge() || e.hasClumsyChallenge() || e.hasPrimaDonnaChallenge());
    EXPECT_TRUE(e.canBeStunned());
    EXPECT_EQ(e.getDps(), 0.0f);
    // The empty operations leave the entity as it was.
    struct Counter : ObstacleList {
        void addObstacle(EntityBase*) override { ++added; }
        int added = 0;
    } obstacles;
    e.findEntitiesNear(obstacles, {320.0f, 240.0f}, ~0u);
    EXPECT_EQ(obstacles.added, 0);
    ResourceHandle handle;
    e.loadModelResource("Models/x.mdl", handle);
    EXPECT_FALSE(handle.isSet());
    // The base class records the name with the Models/ folder in front but loads nothing, so the
    // handle stays unset.
    e.setModel("x.mdl");
    EXPECT_FALSE(e.model().isSet());
    EXPECT_EQ(e.modelName(), "Models/x.mdl");
    e.chooseIdleAnimation(0);
    EXPECT_EQ(e.animation(), -1);
    // What the game data reads through its interface.
    e.setMaxHealth(40);
    e.setHealth(12);
    // Reading through the StatSource reference checks that the health getters and getStat are
    // reachable from that interface.
    const StatSource& source = e;
    EXPECT_EQ(source.getMaxHealth(), 40);
    EXPECT_EQ(source.getHealth(), 12);
    EXPECT_EQ(source.getStat(CharacterStat::Strength), 0);
}

TEST_F(EntityBaseTest, LifeTestsAndDamagePerSecond) {
    // Without a maximum health an entity is neither dead nor alive, even at health 5. With one,
    // health of zero or less is dead, and a corpse is a dead entity that is neither inanimate nor
    // a pet.
    struct Case {
        int32_t maxHealth, health;
        bool inanimate, pet;
        bool dead, alive, corpse;
    } const cases[] = {
        {0, 0, false, false, false, false, false}, {0, 5, false, false, false, false, false},
        {10, 0, false, false, true, false, true},  {10, -3, false, true, true, false, false},
        {10, 0, true, false, true, false, false},  {10, 1, false, false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.maxHealth) + "/" + std::to_string(c.health));
        Creature creature;
        EntityBase thing;
        // Chooses the inanimate base entity or the creature; the pet flag has an effect only on
        // the creature.
        EntityBase& e = c.inanimate ? thing : static_cast<EntityBase&>(creature);
        creature.pet = c.pet;
        e.setMaxHealth(c.maxHealth);
        e.setHealth(c.health);
        EXPECT_EQ(e.isDead(), c.dead);
        EXPECT_EQ(e.isAlive(), c.alive);
        EXPECT_EQ(e.isCorpse(), c.corpse);
    }
    Creature fighter;
    fighter.stats.set(CharacterStat::MinDamage, 10);
    fighter.stats.set(CharacterStat::MaxDamage, 30);
    fighter.stats.set(CharacterStat::AttackSpeed, 500);
    // The mean of 10 and 30 is 20 per attack, and an attack of 500 ms happens twice a second: 40.
    EXPECT_FLOAT_EQ(fighter.getDps(), 40.0f);
}

TEST_F(EntityBaseTest, DistanceAcrossLevelBordersAndFacing) {
    EntityBase a, b;
    // A missing target counts as very far away instead of failing.
    EXPECT_EQ(a.distanceTo(nullptr, false), 1e10f);
    EXPECT_EQ(a.distanceTo(nullptr, true), 1e10f);
    // 10 units apart across the border of levels 0 and 1.
    a.setPosition({0, 95.0f, 50.0f, true});
    b.setPosition({1, 5.0f, 50.0f, true});
    // Levels are 100 wide, so x 95 on level 0 and x 5 on level 1 are 5 + 5 = 10 apart, the same
    // from both sides.
    EXPECT_FLOAT_EQ(a.distanceTo(&b, false), 10.0f);
    EXPECT_FLOAT_EQ(b.distanceTo(&a, false), 10.0f);
    a.setRadius(4.0f);
    b.setRadius(6.0f);
    // With the flag set both radii come off: 10 - 4 - 6 = 0. The next check overlaps, and 10 - 4 -
    // 8 = -2 shows that the result is not cut off at zero.
    EXPECT_LE(a.distanceTo(&b, true), 0.0f);  // touching
    b.setRadius(8.0f);
    EXPECT_FLOAT_EQ(a.distanceTo(&b, true), -2.0f);

    // b lies in direction 2 (+x) of a, and a in direction 6 of b.
    a.faceEntity(&b, false);
    EXPECT_EQ(a.facing(), 2);
    // The flag turns the entity away from the target, four of the eight directions round: 2
    // becomes 6.
    a.faceEntity(&b, true);
    EXPECT_EQ(a.facing(), 6);
    b.faceEntity(&a, false);
    EXPECT_EQ(b.facing(), 6);
    b.faceEntity(&a, true);
    EXPECT_EQ(b.facing(), 2);
    // The target lies straight along +y, which is direction 0; facing away gives 4.
    a.faceTowards({0, 95.0f, 90.0f, true}, false);
    EXPECT_EQ(a.facing(), 0);
    a.faceTowards({0, 95.0f, 90.0f, true}, true);
    EXPECT_EQ(a.facing(), 4);
    // Neither the entity itself nor null gives a direction, so the facing stays at 4.
    a.faceEntity(&a, false);
    a.faceEntity(nullptr, false);
    EXPECT_EQ(a.facing(), 4);

    Color color;
    float falloff = 0.0f;
    a.setLight({0.5f, 0.25f, 1.0f}, 3.0f);
    a.getLight(color, falloff);
    EXPECT_TRUE(color.equals({0.5f, 0.25f, 1.0f}));
    EXPECT_EQ(falloff, 3.0f);
}

TEST_F(EntityBaseTest, OriginsSnapToThePlacementGridAndNormalise) {
    EntityBase e;
    // Without a placement grid nothing snaps.
    e.setOrigin({1, 17.3f, 40.6f, true});
    EXPECT_EQ(e.origin().level, 1);
    EXPECT_EQ(e.origin().x, 17.3f);
    EXPECT_EQ(e.origin().y, 40.6f);
    // A grid of 32 from 16: the nearest crossing, then into the level that
    // holds it.
    setGridSettings(32.0f, 32.0f, 16.0f);
    // Crossings lie at 16, 48, 80 and so on: 17.3 goes to 16, and 40.6 is nearer to 48 than to 16.
    e.setOrigin({1, 17.3f, 40.6f, true});
    EXPECT_EQ(e.origin().x, 16.0f);
    EXPECT_EQ(e.origin().y, 48.0f);
    // 110 snaps to 112 (16 + 3 * 32), which is past the level's width of 100, so the origin
    // becomes x 12 on level 2. Snapping comes first, since 10 on level 2 would have snapped to 16.
    e.setOrigin({1, 110.0f, 50.0f, true});
    EXPECT_EQ(e.origin().level, 2);
    EXPECT_FLOAT_EQ(e.origin().x, 12.0f);
    EXPECT_EQ(e.origin().y, 48.0f);
    // The position is only copied.
    e.setPosition({1, 110.0f, 50.0f, true});
    EXPECT_EQ(e.position().level, 1);
    EXPECT_EQ(e.position().x, 110.0f);
}

TEST_F(EntityBaseTest, CountdownTimers) {
    CountdownTimer idle;
    // Ticking a timer that never ran must not push its remaining time below zero or make it
    // expire.
    idle.tick(5.0f);
    EXPECT_FALSE(idle.isExpired());  // never started
    EXPECT_EQ(idle.remaining, 0.0f);

    // The length is drawn from stream 0.
    CountdownTimer timer{false, 2.0f, 4.0f, 0.0f, 0.0f};
    // Copied before start draws, so the copy yields the same number and the expected length can be
    // worked out.
    RandomSystem replay = *gRandomSystem;
    timer.start();
    // The draw is spread over the range from minimum to maximum, here 2 to 4.
    const float expectedLength = 2.0f + replay.randomFloat(RandomGeneral) * 2.0f;
    EXPECT_TRUE(timer.running);
    EXPECT_EQ(timer.length, expectedLength);
    EXPECT_EQ(timer.remaining, expectedLength);
    timer.tick(1.0f);
    EXPECT_FALSE(timer.isExpired());
    // A tick longer than the time left stops at zero instead of going negative.
    timer.tick(10.0f);
    EXPECT_EQ(timer.remaining, 0.0f);
    EXPECT_TRUE(timer.isExpired());

    // An entity ticks what its parts registered, skipping empty entries and
    // timers that are not running.
    EntityBase e;
    CountdownTimer running{true, 1.0f, 1.0f, 1.0f, 1.0f};
    CountdownTimer stopped{false, 1.0f, 1.0f, 1.0f, 1.0f};
    // The entity holds plain pointers to timers owned elsewhere, here locals of this test. Null
    // entries are allowed.
    e.timers() = {&running, nullptr, &stopped};
    // Takes 0.25 off the running timer, 1.0 to 0.75, and leaves the stopped one alone.
    e.update(0.25f);
    EXPECT_EQ(running.remaining, 0.75f);
    EXPECT_EQ(stopped.remaining, 1.0f);

    for (bool bitPacked : {false, true}) {
        BitStream s;
        s.setBitPacked(bitPacked);
        CountdownTimer written{true, 0.5f, 2.25f, 1.75f, 0.125f};
        written.write(s);
        // A marker behind the timer: reading 77 back proves that read consumes exactly the bits
        // that write produced.
        s.writeInt(32, 77);
        BitStream in = reopen(s);
        CountdownTimer read;
        read.read(in);
        EXPECT_TRUE(read.running);
        EXPECT_EQ(read.min, 0.5f);
        EXPECT_EQ(read.max, 2.25f);
        EXPECT_EQ(read.length, 1.75f);
        EXPECT_EQ(read.remaining, 0.125f);
        EXPECT_EQ(in.readInt(32), 77);
        EXPECT_FALSE(in.hasFailed());

        BitStream bad;
        bad.setBitPacked(bitPacked);
        // A value that is not a number must fail the stream on reading.
        CountdownTimer{true, 0.5f, std::numeric_limits<float>::quiet_NaN(), 1.0f, 1.0f}.write(bad);
        BitStream badIn = reopen(bad);
        // The timer still holds the good values from above, so the checks show that a failed read
        // resets it instead of keeping old state.
        read.read(badIn);
        EXPECT_TRUE(badIn.hasFailed());
        EXPECT_FALSE(read.running);
        EXPECT_EQ(read.remaining, 0.0f);
    }
}

TEST_F(EntityBaseTest, SolidTypesByName) {
    // The lookups below go by name, so the tables are set up first.
    initNameTables();
    // An empty name gives Normal silently, and letter case does not matter, as PET shows.
    EXPECT_EQ(findSolidType(""), SolidType::Normal);
    EXPECT_EQ(findSolidType("gate"), SolidType::Gate);
    EXPECT_EQ(findSolidType("PET"), SolidType::Pet);
    // Has to come before the Lava lookup, which is the one that writes to the log.
    EXPECT_EQ(systems_->log().find("Unknown"), std::string::npos);
    // An unknown name also falls back to Normal, but leaves a message naming it.
    EXPECT_EQ(findSolidType("Lava"), SolidType::Normal);
    EXPECT_NE(systems_->log().find("Unknown SolidType name Lava\n"), std::string::npos) << systems_->log();
}

TEST_F(EntityBaseTest, TradeTermsAreRemovedInOrder) {
    std::vector<TradeTerm> terms = {{0, 1, 10}, {1, 1, 20}, {0, 2, 30}, {1, 3, 40}, {0, 4, 50}};
    // The first number of a term is its side: the three terms of side 0 go, and those of side 1
    // keep their order.
    removeTradeTermsOfSide(terms, 0);
    EXPECT_EQ(terms, (std::vector<TradeTerm>{{1, 1, 20}, {1, 3, 40}}));
    // Indices past the end or below zero are ignored, so both terms remain.
    removeTradeTerm(terms, 5);
    removeTradeTerm(terms, -1);
    EXPECT_EQ(terms.size(), 2u);
    // Removes by position in the list, not by side: the first term goes and the one with 40 moves
    // up.
    removeTradeTerm(terms, 0);
    EXPECT_EQ(terms, (std::vector<TradeTerm>{{1, 3, 40}}));
}
