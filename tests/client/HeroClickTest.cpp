// What the hero's clicks send and open on a local game of the hero base:
// the queued lines of the client host and the interface's menu calls, with
// the entity under the cursor chosen by the test.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "client/BothHosts.h"
#include "client/ClientSystem.h"
#include "client/EntityClient.h"
#include "client/GameClient.h"
#include "client/ItemClient.h"
#include "client/PlayerClient.h"
#include "engine/console/CommandSystem.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/StringUtils.h"
#include "engine/data/Database.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "netplay/ServerHost.h"
#include "server/Actor.h"
#include "server/Game.h"
#include "server/Player.h"
#include "shared/InventoryBase.h"
#include "shared/ItemBase.h"
#include "support/TestSupport.h"
#include "ui/core/HelpTopicList.h"
#include "worldgen/World.h"

namespace {

// One step is 0.05 s of game time, so the wait of up to 100 steps in SetUp covers at most 5 s and
// the four steps after placing a monster cover 0.2 s.
constexpr float kFrame = 0.05f;
// The entity the pick finds under the cursor, whatever the point.
int32_t gUnderCursor = -1;
// Menu calls in the order they were made, each stored as the call, a space and the name, such as
// "push Stash". Tests clear it just before the step they check, because the comparisons are
// against the whole list.
std::vector<std::string> gMenuCalls;

// Runs a server and a client in one process and drives the client's hero directly. Monsters are
// placed on the server and reach the client by stepping both hosts; the tests then look them up by
// entity number and read what the hero queued, targeted or opened.
class HeroClickTest : public ::testing::Test {
protected:
    // The order matters: the class is chosen before joining, the hero is warped once in game, and
    // the hooks go in last, so joining and warping leave nothing in gMenuCalls. A failed ASSERT
    // here skips the test body, but TearDown still runs.
    void SetUp() override {
        env_ = std::make_unique<SystemsEnvironment>(localHeroSetup(fixturePath("client/hero"), "thornvale-click-"));
        gUserVarSystem->setTextByName("PlayerClass", "FixtureWarrior");
        server_ = joinLocalGame(kFrame);
        ASSERT_EQ(gClientSystem->state, ClientState::InGame) << env_->log();
        ASSERT_NE(server_, nullptr);
        server_->setAlwaysRelevant(true);
        hero_ = gClientSystem->hero.get();
        gCommandSystem->executeLine("warp 0 528 528", true);
        // The hero's table entity reaches the client some frames after the warp. The loop gives up
        // after 100 frames, and the ASSERT below then stops the test before anything uses a null
        // entity.
        for (int i = 0; i < 100 && !hero_->tableEntity(); ++i) frameBothHosts(kFrame);
        ASSERT_NE(hero_->tableEntity(), nullptr);
        gWorld->generatePendingLevels();
        frameBothHosts(kFrame);
        gUnderCursor = -1;
        gMenuCalls.clear();
        // The pick ignores its three arguments, so the screen point given to a press decides the
        // ground coordinates in the queued line but not which entity is hit. Set gUnderCursor
        // before the press; -1 means empty ground.
        GameClient::hooks.pickEntity = [](int32_t, int32_t, int32_t) { return gUnderCursor; };
        PlayerClient::menuCalls.watch = [](const char* call, const std::string& name) {
            gMenuCalls.push_back(std::string(call) + " " + name);
        };
        // Most presses below use tree 0, index 0 as the plain attack, so a missing tree is
        // reported here rather than as a wrong line later.
        ASSERT_NE(hero_->getSkill(0, 0), nullptr) << "the fixture class's tree reached the client";
    }
    // The hooks are static and would outlive the fixture, so they are put back for the next test.
    // They go before env_, which keeps the environment's shutdown from calling into them, and
    // hero_ is cleared first because it points into the client system.
    void TearDown() override {
        PlayerClient::menuCalls = PlayerClient::MenuCalls{};
        GameClient::hooks.pickEntity = nullptr;
        gUnderCursor = -1;
        gMenuCalls.clear();
        hero_ = nullptr;
        env_.reset();
    }
    Actor* placeRat(float dx, float dy) { return placeMonster("FixtureRat", dx, dy); }
    // Places a level 1 monster at an offset from the hero and returns the server's Actor, or null
    // when the game refuses it. The client's copy is a different object, found through
    // gGameClient->getEntity with the same entity number.
    Actor* placeMonster(const char* type, float dx, float dy) {
        auto* rat = new Actor();
        rat->setupFromMonsterEntry(gGameData->findMonsterType(type), 1, true);
        WorldPosition at = hero_->position();
        at.x += dx;
        at.y += dy;
        rat->setPosition(at);
        rat->setAlwaysRelevant(true);
        // A negative result means the game did not take the actor, so it is still owned here and
        // must be deleted. Once it is accepted, the tests hold a borrowed pointer and must not
        // delete it.
        if (gGame->addEntity(rat, 0, false) < 0) {
            delete rat;
            return nullptr;
        }
        // These frames carry the new entity to the client, where the tests expect to find it by
        // number straight after this call.
        for (int i = 0; i < 4; ++i) frameBothHosts(kFrame);
        return rat;
    }
    // The lines queued since the mark.
    std::vector<std::string> linesSince(size_t mark) const {
        std::vector<std::string> out;
        const auto& queued = gClientSystem->channel.outgoing();
        for (size_t i = mark; i < queued.size(); ++i) out.push_back(queued[i].line);
        return out;
    }
    size_t mark() const { return gClientSystem->channel.outgoing().size(); }
    // Builds the whole line a skill use should queue, with -1 as the target for none. The ground
    // point is worked out at the moment of the call, so call it before the hero moves. The six
    // decimals must match the client's own format because lines are compared as text.
    std::string useLine(int32_t tree, int32_t index, int32_t target, int32_t x, int32_t y) const {
        WorldPosition ground;
        EXPECT_TRUE(PlayerClient::groundAtScreen(x, y, ground));
        return formatString("useSkill %d %d %d %d %.6f %.6f", tree, index, target, ground.level, double(ground.x),
                            double(ground.y));
    }

    // Owns both halves of the game. server_ and hero_ are borrowed and are of no use once this is
    // reset.
    std::unique_ptr<SystemsEnvironment> env_;
    Player* server_ = nullptr;
    PlayerClient* hero_ = nullptr;
};

// Follows one hold through its life: the press locks onto the rat, repeats keep the lock without
// the cursor, and the rat's death turns the same hold into a walk. The repeats are made by calling
// the handler again with the button still down.
TEST_F(HeroClickTest, ALeftPressOnARatAttacksAndHoldingKeepsAttackingUntilItDies) {
    Actor* rat = placeRat(48.0f, 0.0f);
    ASSERT_NE(rat, nullptr);
    const int32_t n = rat->entityNumber();
    ASSERT_NE(gGameClient->getEntity(n), nullptr);
    gUnderCursor = n;
    const size_t before = mark();
    EXPECT_TRUE(hero_->handleMouseButton(0, true, 400, 260));
    EXPECT_EQ(linesSince(before), std::vector<std::string>{useLine(0, 0, n, 400, 260)});
    EXPECT_TRUE(hero_->attackLock);
    EXPECT_EQ(hero_->holdKind, PlayerClient::kHoldLeft);
    EXPECT_EQ(hero_->target, n);
    EXPECT_TRUE(hero_->interactionKind == 2 || hero_->interactionKind == 4) << "attack, or walk up first";
    // The cursor leaves the rat: the held repeat still goes at it.
    gUnderCursor = -1;
    const size_t held = mark();
    // The new point changes the ground coordinates in the line, while the target number stays n:
    // the lock, not the pick, decides the target of a repeat.
    hero_->handleMouseButton(0, true, 100, 100);
    EXPECT_EQ(linesSince(held), std::vector<std::string>{useLine(0, 0, n, 100, 100)});
    // Once it has died the next repeat walks.
    gGameClient->getEntity(n)->setHealth(0);
    // Only the client's copy of the rat was given zero health. No frame runs before the repeat, so
    // no update from the server can bring the old health back first.
    const size_t dead = mark();
    hero_->handleMouseButton(0, true, 100, 100);
    EXPECT_TRUE(linesSince(dead).empty());
    EXPECT_FALSE(hero_->attackLock);
    EXPECT_EQ(hero_->holdKind, PlayerClient::kHoldWalk);
    // Any one of the three signs of a walk will do, since whether a path is already found depends
    // on the ground between the hero and the point.
    EXPECT_TRUE(hero_->moveRequested || hero_->pathValid || hero_->destination.level >= 0);
    hero_->handleMouseButton(0, false, 100, 100);
    EXPECT_FALSE(hero_->buttonHeld);
}

TEST_F(HeroClickTest, AHeldPressRepeatsOnceAFrameThroughTheClientHostUntilLetGo) {
    Actor* rat = placeRat(48.0f, 0.0f);
    ASSERT_NE(rat, nullptr);
    const int32_t n = rat->entityNumber();
    gUnderCursor = n;
    // A right repeat (the plain attack in use slot 1) holds the host's
    // callback until let go.
    gGameData->rightClickUsesSkill = true;
    gGameData->rightClickSkillSlotIndex = 1;
    // The arguments start with slot 1, kind 1, tree 0 and index 0, which makes the right button
    // use the same skill as the plain left attack.
    ASSERT_TRUE(hero_->setUseSlot(1, 1, 0, 0, -1));
    EXPECT_FALSE(gClientSystem->heldButtonCallback);
    EXPECT_TRUE(hero_->handleMouseButton(1, true, 400, 260));
    EXPECT_EQ(hero_->holdKind, PlayerClient::kHoldRight);
    EXPECT_TRUE(gClientSystem->heldButtonCallback);
    hero_->handleMouseButton(1, false, 400, 260);
    EXPECT_FALSE(gClientSystem->heldButtonCallback);

    // Drops the target the right press left behind, so the left press has to find the rat through
    // the pick.
    hero_->setTarget(nullptr, true);
    hero_->handleMouseButton(0, true, 400, 260);
    ASSERT_TRUE(gClientSystem->heldButtonCallback) << "a left repeat holds it too";
    // The client's frame alone (no server to acknowledge): one repeat each.
    // The hero may walk up meanwhile: each repeat aims at the ground under
    // the pointer as the frame begins.
    for (int i = 0; i < 3; ++i) {
        const size_t m = mark();
        const std::string expected = useLine(0, 0, n, 400, 260);
        gClientSystem->update(kFrame);
        // Comparing with a list of one line fails both when a frame sends no repeat and when it
        // sends two.
        EXPECT_EQ(linesSince(m), std::vector<std::string>{expected}) << "frame " << i;
    }
    hero_->handleMouseButton(0, false, 400, 260);
    EXPECT_FALSE(gClientSystem->heldButtonCallback);
    // The release must stop the repeats at once: a further client frame with the rat still under
    // the cursor adds nothing.
    const size_t after = mark();
    gClientSystem->update(kFrame);
    EXPECT_TRUE(linesSince(after).empty());

    // A press on empty ground walks: the hero's frame follows the cursor,
    // the host repeats nothing.
    gUnderCursor = -1;
    hero_->handleMouseButton(0, true, 100, 100);
    EXPECT_EQ(hero_->holdKind, PlayerClient::kHoldWalk);
    EXPECT_FALSE(gClientSystem->heldButtonCallback);
    hero_->handleMouseButton(0, false, 100, 100);
    // A reset of the held hero lets the callback go.
    gUnderCursor = n;
    hero_->handleMouseButton(0, true, 400, 260);
    ASSERT_TRUE(gClientSystem->heldButtonCallback);
    // The callback lives in the client system and not in the hero, so clearing the hero's own held
    // state would not be enough; without this the host would go on repeating a press for a hero
    // that was reset.
    hero_->reset();
    EXPECT_FALSE(gClientSystem->heldButtonCallback);
    EXPECT_FALSE(hero_->buttonHeld);
}

// The right button has three outcomes, taken in turn: an empty slot targets, a filled slot uses
// its skill, and with the setting off the press is refused.
TEST_F(HeroClickTest, TheRightButtonUsesItsUseSlotOrOnlyTargets) {
    Actor* rat = placeRat(48.0f, 0.0f);
    ASSERT_NE(rat, nullptr);
    gGameData->rightClickUsesSkill = true;
    gGameData->rightClickSkillSlotIndex = 1;
    gUnderCursor = rat->entityNumber();
    // An empty slot: the click only targets.
    size_t m = mark();
    // The result is true although no line is queued: targeting alone already counts as having
    // taken the press.
    EXPECT_TRUE(hero_->handleMouseButton(1, true, 300, 200));
    EXPECT_TRUE(linesSince(m).empty());
    EXPECT_EQ(hero_->target, rat->entityNumber());
    // The bolt in slot 1 goes at the entity under the cursor.
    ASSERT_TRUE(hero_->setUseSlot(1, 1, 0, 3, -1));
    // Clears the target from the first click, so the number in the next line comes from the entity
    // under the cursor.
    hero_->setTarget(nullptr, true);
    m = mark();
    hero_->handleMouseButton(1, true, 300, 200);
    EXPECT_EQ(linesSince(m), std::vector<std::string>{useLine(0, 3, rat->entityNumber(), 300, 200)});
    // Without RightClickUsesSkill the button is not the hero's.
    gGameData->rightClickUsesSkill = false;
    // False tells the caller that the hero did not take the press, even with a filled slot and a
    // rat under the cursor.
    EXPECT_FALSE(hero_->handleMouseButton(1, true, 300, 200));
}

// Uses two skills of the fixture tree whose definitions choose their target differently. The value
// useSkillOnTarget returns does not say whether a line went out: here it is false with a line
// queued, and for the waiting auto attack further down it is true with none.
TEST_F(HeroClickTest, SkillTargetsFollowTheirDefinitions) {
    Actor* first = placeRat(48.0f, 0.0f);
    Actor* second = placeRat(-48.0f, 0.0f);
    ASSERT_TRUE(first && second);
    // A friend's heal on empty ground: the entity under the cursor (the hero
    // itself here) becomes the target, and -1 is sent.
    gUnderCursor = hero_->entityNumber();
    size_t m = mark();
    EXPECT_FALSE(hero_->useSkillOnTarget(0, 2, nullptr, false, false));
    // No press gave a point here, so the expected ground is the one under the hero's stored cursor
    // position.
    EXPECT_EQ(linesSince(m), std::vector<std::string>{useLine(0, 2, -1, hero_->cursorX, hero_->cursorY)});
    EXPECT_EQ(hero_->target, hero_->entityNumber());
    // AlwaysWorks keeps the given entity, whatever is targeted.
    hero_->setTarget(gGameClient->getEntity(first->entityNumber()), true);
    m = mark();
    hero_->useSkillOnTarget(0, 3, gGameClient->getEntity(second->entityNumber()), false, false);
    EXPECT_EQ(linesSince(m),
              std::vector<std::string>{useLine(0, 3, second->entityNumber(), hero_->cursorX, hero_->cursorY)});
    // The bolt went at the second rat, yet the selection stays on the first: a skill with a given
    // entity does not retarget the hero.
    EXPECT_EQ(hero_->target, first->entityNumber());
}

// The refusal happens on the client, before anything is queued: skill 4 costs more than the hero
// has, and the player gets one message.
TEST_F(HeroClickTest, TooLittlePowerSaysSoAndSendsNothing) {
    Actor* rat = placeRat(48.0f, 0.0f);
    ASSERT_NE(rat, nullptr);
    const size_t messages = gGameClient->messages.size();
    const size_t m = mark();
    EXPECT_FALSE(hero_->useSkillOnTarget(0, 4, gGameClient->getEntity(rat->entityNumber()), false, false));
    EXPECT_TRUE(linesSince(m).empty());
    // ASSERT rather than EXPECT, because the lines below read back(), which needs at least one
    // message.
    ASSERT_EQ(gGameClient->messages.size(), messages + 1);
    EXPECT_NE(gGameClient->messages.back().text.find("NotEnoughPower"), std::string::npos);
    EXPECT_EQ(gGameClient->messages.back().place, MessagePlace::Centre) << "shown as an invalid action";
}

// The basic attack is looked up from the weapon in the primary hand: index 0 with no bow there,
// index 1 of the same tree with one.
TEST_F(HeroClickTest, ABowUsesItsTreesBasicBowAttack) {
    int32_t tree = -1, index = -1;
    hero_->findWeaponAttackSkill(tree, index);
    EXPECT_EQ(tree, 0);
    EXPECT_EQ(index, 0);
    auto* bow = new ItemClient();
    // Nothing else is set on the item, so the lookup has only the basic type to tell it that this
    // is a bow.
    bow->basicType = ItemRequirement::WeaponBow;
    hero_->inventory->getGroup(InventoryGroupIndex::Equipment)->setItem(EquipedLocation::HandPrimary, bow);
    hero_->findWeaponAttackSkill(tree, index);
    EXPECT_EQ(tree, 0);
    EXPECT_EQ(index, 1);
}

// An auto attack at a rat 320 units away is stored as a pending tree and index instead of being
// sent. sendPendingSkill then checks the range on each call and sends it once the hero is near
// enough.
TEST_F(HeroClickTest, AnAutoAttackOutOfRangeWaitsAndGoesOutOnceInRange) {
    Actor* rat = placeRat(320.0f, 0.0f);
    ASSERT_NE(rat, nullptr);
    EntityClient* mirror = gGameClient->getEntity(rat->entityNumber());
    gUnderCursor = rat->entityNumber();
    // This one mark serves the whole test up to the sent line. That works because no frame is
    // stepped in between, so the queue can only grow.
    size_t m = mark();
    EXPECT_TRUE(hero_->useSkillOnTarget(0, 0, mirror, false, false));
    EXPECT_TRUE(linesSince(m).empty()) << "out of range: kept, not sent";
    EXPECT_EQ(hero_->pendingSkillTree, 0);
    EXPECT_EQ(hero_->pendingSkillIndex, 0);
    // Still out of range: the frame's step sends nothing.
    hero_->sendPendingSkill();
    EXPECT_TRUE(linesSince(m).empty());
    WorldPosition near = mirror->position();
    // 40 units from the rat puts the hero within reach of the plain attack.
    near.x -= 40.0f;
    hero_->teleportTo(near);
    hero_->sendPendingSkill();
    // The first call sends the skill and clears it; the second must find nothing pending, or the
    // attack would go out twice.
    hero_->sendPendingSkill();
    const auto sent = linesSince(m);
    ASSERT_EQ(sent.size(), 1u) << "once, and only once";
    // rfind with position 0 tests whether the line starts with this text. The space after the
    // number matters: without it, entity 12 would also match 123. The ground coordinates are left
    // out of the comparison.
    EXPECT_EQ(sent[0].rfind(formatString("useSkill 0 0 %d ", rat->entityNumber()), 0), 0u) << sent[0];
    // A new target lets a pending skill go.
    hero_->pendingSkillTree = 0;
    hero_->pendingSkillIndex = 0;
    hero_->setTarget(nullptr, true);
    EXPECT_EQ(hero_->pendingSkillTree, -1);
}

// Valid slots run from 0 to kMaxUseSlots - 1. Reading beyond them gives an empty record (kind 2,
// tree -1), writing outside them is refused, and writing the last one grows the list to its full
// size.
TEST_F(HeroClickTest, UseSlotsStopAtTheirLastRecord) {
    EXPECT_EQ(hero_->getUseSlot(0).kind, 1);
    const PlayerClient::UseSlot past = hero_->getUseSlot(PlayerClient::kMaxUseSlots);
    EXPECT_EQ(past.kind, 2);
    EXPECT_EQ(past.tree, -1);
    // Reading past the end must not grow the list beyond its limit.
    EXPECT_LE(hero_->useSlots.size(), size_t(PlayerClient::kMaxUseSlots));
    EXPECT_FALSE(hero_->setUseSlot(PlayerClient::kMaxUseSlots, 1, 0, 1, -1));
    EXPECT_FALSE(hero_->setUseSlot(-1, 1, 0, 1, -1));
    EXPECT_TRUE(hero_->setUseSlot(PlayerClient::kMaxUseSlots - 1, 1, 0, 1, -1));
    EXPECT_EQ(hero_->useSlots.size(), size_t(PlayerClient::kMaxUseSlots));
    EXPECT_EQ(hero_->getUseSlot(5).kind, 2) << "grown with empty records";
    // Addresses outside the trees name no skill.
    EXPECT_EQ(hero_->getSkill(3, 0), nullptr);
    EXPECT_EQ(hero_->getSkill(0, 20), nullptr);
    EXPECT_EQ(hero_->getSkill(-1, 0), nullptr);
}

// Each interaction kind has its own opening call and its own closing call, and setAction makes the
// old kind's closing call before the new kind's opening one.
TEST_F(HeroClickTest, InteractionKindsOpenAndCloseTheirMenus) {
    struct Row {
        int32_t kind;
        std::vector<std::string> calls;
    };
    // The rows form a chain and cannot be reordered: each starts from the kind the row before
    // left. Row 6, for example, first expects "findPop NpcMenu" because row 5 opened that menu.
    // The last row, kind 0, closes the list and opens nothing.
    const Row rows[] = {
        {1, {"push PlayerDead"}},
        {5, {"pop PlayerDead", "findPush NpcMenu"}},
        {6, {"findPop NpcMenu", "findPush NpcUnavailableMenu"}},
        {11, {"findPop NpcUnavailableMenu", "push Bookshelf"}},
        {13, {"pop Bookshelf", "push GateList"}},
        {14, {"pop GateList", "drawWorldMap 1"}},
        {12, {"drawWorldMap 0", "push NpcList"}},
        {0, {"pop NpcList"}},
    };
    for (const Row& row : rows) {
        gMenuCalls.clear();
        hero_->setAction(row.kind, false);
        EXPECT_EQ(gMenuCalls, row.calls) << row.kind;
        EXPECT_EQ(hero_->interactionKind, row.kind);
    }
    // The same kind again: nothing without force, closed and opened with it.
    hero_->setAction(11, false);
    // Cleared after the first switch to 11, so the check below sees the repeated call alone.
    gMenuCalls.clear();
    hero_->setAction(11, false);
    EXPECT_TRUE(gMenuCalls.empty());
    hero_->setAction(11, true);
    // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so the
    // comma in the list would otherwise split the macro's arguments.
    EXPECT_EQ(gMenuCalls, (std::vector<std::string>{"pop Bookshelf", "push Bookshelf"}));
}

TEST_F(HeroClickTest, AVendorWithAHostileRatNearbyOpensNothing) {
    Actor* rat = placeRat(100.0f, 0.0f);
    ASSERT_NE(rat, nullptr);
    // Checks the setting before the test relies on it: the client must see the rat as an enemy, or
    // the vendor would open for the wrong reason.
    ASSERT_EQ(gGameClient->getEntity(rat->entityNumber())->getCursorType(true, false), 2);
    gMenuCalls.clear();
    const size_t events = hero_->textEvents.size();
    hero_->setAction(22, true);
    EXPECT_TRUE(gMenuCalls.empty());
    EXPECT_EQ(hero_->interactionKind, 0);
    // The list of text events is capped. When it is already full its size stays the same, so the
    // expected size is the smaller of the two, and the new text is still the last one.
    ASSERT_EQ(hero_->textEvents.size(), std::min(events + 1, PlayerClient::kMaxTextEvents));
    EXPECT_EQ(hero_->textEvents.back().text, "$$EnemiesTooClose$$");
    EXPECT_EQ(hero_->textEvents.back().seconds, 5.0f);
    // Farther than 200 units it opens.
    WorldPosition away = hero_->position();
    // The rat stands 100 units to the east, so moving the hero 300 units west leaves about 400
    // between them.
    away.x -= 300.0f;
    hero_->teleportTo(away);
    hero_->setAction(22, true);
    EXPECT_EQ(hero_->interactionKind, 22);
    EXPECT_EQ(gMenuCalls, (std::vector<std::string>{"push Buy-sell", "show BagControl"}));
}

// The stash exists on the client alone, under a number chosen by the test. Interacting from 320
// units sets kind 4 and the target, and the hero's frame later swaps kind 4 for the stash's kind
// 10 when it is close enough.
TEST_F(HeroClickTest, WalkingUpToAStashTurnsIntoOpeningItOnceInReach) {
    EntityClient* stash = gGameClient->makeEntity(1404);
    stash->keys.stash = true;
    WorldPosition at = hero_->position();
    at.x += 320.0f;
    stash->storePosition(at);
    stash->storeOrigin(at);
    // As the content sets it: a target this near stays selected.
    hero_->maxSelectedDistance = 600.0f;
    hero_->interactWithEntity(stash, false);
    EXPECT_EQ(hero_->interactionKind, 4) << "out of reach: walk up first";
    EXPECT_EQ(hero_->target, 1404);
    // From here to the end exactly one call may appear, so neither the approach nor the frame
    // spent too far away may open the menu.
    gMenuCalls.clear();
    frameBothHosts(kFrame);
    EXPECT_EQ(hero_->interactionKind, 4) << "still far";
    WorldPosition near = at;
    // 40 units from the stash, close enough for the next frame to open it.
    near.x -= 40.0f;
    hero_->teleportTo(near);
    frameBothHosts(kFrame);
    EXPECT_EQ(hero_->interactionKind, 10) << "within twice the grid size and in sight: the stash's own kind";
    EXPECT_EQ(gMenuCalls, std::vector<std::string>{"push Stash"});
}

TEST_F(HeroClickTest, AHardcoreHeroGetsNoSharedStash) {
    EntityClient* stash = gGameClient->makeEntity(1400);
    stash->keys.sharedStash = true;
    // setAction receives only a kind, so the entity it checks has to be the hero's current target.
    hero_->targetNumber(1400);
    hero_->playerFlags[65] = true;
    gMenuCalls.clear();
    hero_->setAction(10, true);
    EXPECT_EQ(hero_->interactionKind, 0);
    EXPECT_TRUE(gMenuCalls.empty());
    // The flag stays set and only the stash changes, which shows that the refusal needs both
    // together: a hardcore hero still opens a stash that is not shared.
    stash->keys.sharedStash = false;
    hero_->setAction(10, true);
    EXPECT_EQ(hero_->interactionKind, 10);
    EXPECT_EQ(gMenuCalls, std::vector<std::string>{"push Stash"});
}

// Kind 23 does not last: it queues one line with the target's number and the hero is back at kind
// 0 before setAction returns.
TEST_F(HeroClickTest, PickingUpSendsTheRequestAndEndsTheInteraction) {
    EntityClient* item = gGameClient->makeEntity(1401);
    hero_->targetNumber(1401);
    const size_t m = mark();
    hero_->setAction(23, true);
    EXPECT_EQ(linesSince(m), std::vector<std::string>{"pickupEntity 1401"});
    EXPECT_EQ(hero_->interactionKind, 0);
    (void)item;
}

}  // namespace

namespace {

// The interface's topic list as the tests want it: LowHealth leads to Death.
class FixtureTopics : public HelpTopicList {
public:
    // A topic's number is its place in this list, and the tests use numbers directly: 0 is
    // LowHealth, 1 Death, 5 ItemRarity. Add new names at the end; moving the first two would also
    // break nextInChain.
    std::vector<std::string> names{"LowHealth",         "Death",   "Stash",      "Alt",     "Money",
                                   "ItemRarity",        "Bags",    "Acid",       "Vendors", "SecretDoors",
                                   "ObjectInteraction", "LowMana", "Durability", "Warrior"};
    // Topics offered to the player, in order and with repeats kept, so a topic offered twice shows
    // up as a failure.
    std::vector<int32_t> buttons;
    int32_t indexOf(const std::string& name) const override {
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return int32_t(i);
        return -1;
    }
    // The one chain goes from 0 to 1 and ends there; -1 means that nothing follows.
    int32_t nextInChain(int32_t topic) const override { return topic == 0 ? 1 : -1; }
    int32_t count() const override { return int32_t(names.size()); }
    // Numbers outside the list give an empty name instead of reading past the end.
    std::string nameOf(int32_t topic) const override {
        return topic >= 0 && topic < count() ? names[size_t(topic)] : std::string();
    }
    std::string startTopic() const override { return names.front(); }
    void addButton(int32_t topic) override { buttons.push_back(topic); }
    std::vector<std::string> shown() const {
        std::vector<std::string> out;
        for (int32_t b : buttons) out.push_back(nameOf(b));
        return out;
    }
};

// Adds a topic list to the hero's fixture, so the tests can see which help topics the client
// offers and when it opens their menu.
class HeroHelpTest : public HeroClickTest {
protected:
    // Installed after the base set-up, so topics raised while joining and warping do not land in
    // the list.
    void SetUp() override {
        HeroClickTest::SetUp();
        HelpTopicList::installed = &topics_;
    }
    // Uninstalled before the client goes down. The static pointer refers to a member of this
    // fixture and would dangle once the test object is destroyed.
    void TearDown() override {
        HelpTopicList::installed = nullptr;
        HeroClickTest::TearDown();
    }
    FixtureTopics topics_;
};

using Names = std::vector<std::string>;

// A seen topic hands over to the next in its chain until one is unseen or the chain ends. With
// LowHealth seen, asking for it gives Death; with both seen it gives nothing.
TEST_F(HeroHelpTest, TopicsWalkTheirChainPastWhatWasSeen) {
    hero_->showHelpTopic("LowHealth", true);
    EXPECT_EQ(topics_.shown(), Names{"LowHealth"});
    EXPECT_EQ(gUserVarSystem->findVar("helpTopic")->value, "LowHealth");
    EXPECT_EQ(gMenuCalls, Names{"show helpTopic"});
    // Seen: reading it offers the next of its chain at once.
    topics_.buttons.clear();
    hero_->markHelpTopicSeen(0);
    EXPECT_EQ(topics_.shown(), Names{"Death"});
    // Asked again, the chain passes on to Death, and opens nothing.
    topics_.buttons.clear();
    gMenuCalls.clear();
    hero_->showHelpTopic("LowHealth", true);
    EXPECT_EQ(topics_.shown(), Names{"Death"});
    EXPECT_TRUE(gMenuCalls.empty());
    // The whole chain seen: nothing.
    topics_.buttons.clear();
    hero_->markHelpTopicSeen(1);
    hero_->showHelpTopic("LowHealth", false);
    EXPECT_TRUE(topics_.buttons.empty());
    // No such topic, or outside a game: nothing.
    hero_->showHelpTopic("NoSuchTopic", true);
    // Leaving the game is only pretended by this flag, and it is set back at once so the rest of
    // the test and the teardown run in game.
    gGameClient->inGame = false;
    hero_->showHelpTopic("Stash", true);
    gGameClient->inGame = true;
    EXPECT_TRUE(topics_.buttons.empty());
    // All seen, then a reset: the first topic at once, with its menu.
    hero_->markAllHelpTopicsSeen();
    EXPECT_TRUE(hero_->isHelpTopicSeen(5));
    gMenuCalls.clear();
    // The reset clears what was seen and offers startTopic, which is LowHealth here.
    hero_->resetHelpTopics();
    EXPECT_FALSE(hero_->isHelpTopicSeen(1));
    EXPECT_EQ(topics_.shown(), Names{"LowHealth"});
    EXPECT_EQ(gMenuCalls, Names{"show helpTopic"});
}

// Sets the hero's health, power and worn gear by hand, runs one client frame and compares the
// topics it offers.
TEST_F(HeroHelpTest, TheHerosOwnStateShowsItsTopicsEachFrame) {
    struct Row {
        const char* label;
        int32_t health, maxHealth, power, maxPower;
        int32_t wornDurability;  // of 100 in an equipment slot; -1 none
        Names shown;
    };
    // The rows fix the limits for power and durability as strictly less than a quarter: 24 of 100
    // shows the topic, 25 does not. A maximum power of 0 shows nothing. LowHealth is expected in
    // two rows, so offering a topic does not mark it as seen.
    const Row rows[] = {
        {"hale", 100, 100, 50, 100, -1, {}},
        {"below half health", 49, 100, 50, 100, -1, {"LowHealth"}},
        {"below a quarter of power", 100, 100, 24, 100, -1, {"LowMana"}},
        {"a quarter of power", 100, 100, 25, 100, -1, {}},
        {"a class without power", 100, 100, 0, 0, -1, {}},
        {"badly worn armour", 100, 100, 50, 100, 24, {"Durability"}},
        {"worn to a quarter", 100, 100, 50, 100, 25, {}},
        {"everything at once", 10, 100, 0, 100, 0, {"LowHealth", "LowMana", "Durability"}},
    };
    EntityClient* table = hero_->tableEntity();
    ASSERT_NE(table, nullptr);
    InventoryBase& bags = *hero_->inventory;
    // Slot 17 is used for the worn item, so the group needs at least 18 slots.
    if (bags.getGroup(InventoryGroupIndex::Equipment)->slotCount < 18)
        bags.setGroupSize(InventoryGroupIndex::Equipment, 18);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // Removes the item of the row before, so a row with -1 really has nothing in the slot.
        bags.getGroup(InventoryGroupIndex::Equipment)->deleteItem(17);
        if (row.wornDurability >= 0) {
            ItemBase* worn = bags.createItem();
            worn->maxDurability = 100;
            worn->durability = row.wornDurability;
            bags.getGroup(InventoryGroupIndex::Equipment)->setItem(17, worn);
        }
        table->setMaxHealth(row.maxHealth);
        table->setHealth(row.health);
        table->power = row.power;
        table->maxPower = row.maxPower;
        topics_.buttons.clear();
        // Only the hero's own update runs. Stepping both hosts could let the server replace the
        // values just set.
        hero_->update(kFrame);
        EXPECT_EQ(topics_.shown(), row.shown);
    }
    bags.getGroup(InventoryGroupIndex::Equipment)->deleteItem(17);

    // A change of class shows the topic of the class's title, once.
    const int32_t heroClass = hero_->characterClass;
    ASSERT_GE(heroClass, 0);
    // No class has the number -1, so the next call counts as a change. The real number is kept in
    // heroClass and is back in place afterwards.
    hero_->characterClass = -1;
    topics_.buttons.clear();
    hero_->setDefinitionIndex(heroClass);
    EXPECT_EQ(topics_.shown(), Names{"Warrior"});
    EXPECT_EQ(hero_->characterClass, heroClass);
    topics_.buttons.clear();
    hero_->setDefinitionIndex(heroClass);
    EXPECT_TRUE(topics_.buttons.empty());
}

// The topics depend on the entity's entry, its rarity, whether it can be attacked, and the level
// the hero stands on.
TEST_F(HeroHelpTest, EntitiesComingIntoViewShowTheirTopics) {
    struct Row {
        const char* entry;
        int32_t rarity;
        bool attackable;
        int32_t level;
        Names topics;
    };
    // Items give Alt, coins add Money, and a bow of rarity 2 adds ItemRarity. The rock gives a
    // topic only when it can be attacked and the hero is on level 1; either condition alone gives
    // nothing.
    const Row rows[] = {
        {"TestCoins", 0, false, 0, {"Alt", "Money"}},       {"FixtureBow", 0, false, 0, {"Alt"}},
        {"FixtureBow", 2, false, 0, {"Alt", "ItemRarity"}}, {"TestRock", 0, true, 0, {}},
        {"TestRock", 0, true, 1, {"ObjectInteraction"}},    {"TestRock", 0, false, 1, {}},
    };
    for (const Row& row : rows) {
        // The same entity number serves every row, so each field the rules read is set again
        // below.
        EntityClient* e = gGameClient->makeEntity(1402);
        e->definitionEntry = gDatabase->findEntry(row.entry);
        ASSERT_NE(e->definitionEntry, nullptr) << row.entry;
        e->itemRarity = row.rarity;
        e->keys.canAttack = row.attackable;
        WorldPosition at = hero_->position();
        at.level = row.level;
        // It is the hero that changes level here; the entity's own position is not touched.
        hero_->storePosition(at);
        topics_.buttons.clear();
        // Alt is expected in several rows, so what was seen must not carry over from one to the
        // next.
        hero_->helpTopicsSeen.clear();
        hero_->showEntityHelpTopics(e);
        EXPECT_EQ(topics_.shown(), row.topics) << row.entry << " level " << row.level;
    }
}

TEST_F(HeroHelpTest, HintsFadeInThenOutAndAreDroppedWhenOffOrFull) {
    // Only their addresses are used, to tell the hints apart. They are static because the hero
    // still holds such a pointer after the test body ends, until TearDown.
    static const ResourceHandle first, second;
    // A single record makes the pool full after one hint.
    hero_->helpHints.assign(1, PlayerClient::HelpHint{});
    gGameData->useHintFadeInSpeed = 2.0f;
    gGameData->useHintFadeOutSpeed = 4.0f;
    gUserVarSystem->setTextByName("ui_showUseHints", "0");
    hero_->queueHelpHint(&first);
    EXPECT_EQ(hero_->helpHints[0].hint, nullptr) << "hints off";
    gUserVarSystem->setTextByName("ui_showUseHints", "1");
    hero_->queueHelpHint(&first);
    hero_->queueHelpHint(&second);
    EXPECT_EQ(hero_->helpHints[0].hint, &first) << "the second finds no free record";
    // The speed is alpha per second: 2.0 over 0.25 s gives 0.5.
    hero_->updateHelpHints(0.25f);
    EXPECT_FLOAT_EQ(hero_->helpHints[0].alpha, 0.5f);
    // Another 0.5 s would give 1.5; alpha stops at 1 and the hint switches to fading out.
    hero_->updateHelpHints(0.5f);
    EXPECT_FLOAT_EQ(hero_->helpHints[0].alpha, 1.0f);
    EXPECT_FALSE(hero_->helpHints[0].fadingIn);
    // Fading out at 4.0 per second for 0.125 s takes 0.5 away.
    hero_->updateHelpHints(0.125f);
    EXPECT_FLOAT_EQ(hero_->helpHints[0].alpha, 0.5f);
    // 0.5 less 4.0 times 0.25 is -0.5, so the record is freed and can take a new hint.
    hero_->updateHelpHints(0.25f);
    EXPECT_EQ(hero_->helpHints[0].hint, nullptr) << "gone below 0";
    // Shown hints stand by the hero's point of the interface space.
    hero_->helpHints.assign(2, PlayerClient::HelpHint{});
    hero_->helpHints[1].x = 20.0f;
    hero_->helpHints[1].y = -30.0f;
    gGameData->useHintSize = 16.0f;
    hero_->queueHelpHint(&first);
    hero_->queueHelpHint(&second);
    // Frees the first record by hand and leaves a gap before the used one; collecting must skip
    // the gap rather than stop at it.
    hero_->helpHints[0].hint = nullptr;
    std::vector<PlayerClient::HintQuad> quads;
    hero_->collectHelpHintQuads(quads);
    ASSERT_EQ(quads.size(), 1u);
    const Vec2 at = gClientSystem->worldToScreen(hero_->position(), true, false);
    EXPECT_EQ(quads[0].hint, &second);
    EXPECT_FLOAT_EQ(quads[0].x0, at.x + 20.0f);
    EXPECT_FLOAT_EQ(quads[0].y0, at.y - 30.0f);
    // The record's x and y give the quad's top left corner, and the hint size of 16 gives the
    // other: 20 + 16 = 36 across and -30 + 16 = -14 down.
    EXPECT_FLOAT_EQ(quads[0].x1, at.x + 36.0f);
    EXPECT_FLOAT_EQ(quads[0].y1, at.y - 14.0f);
    // No update has run since the hint was queued, so it is still at the start of its fade-in.
    EXPECT_EQ(quads[0].alpha, 0.0f);
}

// Targets are taken in order of entity number, wrapping from the highest to the lowest. Which rat
// got which number is not assumed, hence low and high.
TEST_F(HeroClickTest, EnemyCyclingWrapsKeepsALoneTargetAndSkipsWhatIsOutOfSight) {
    Actor* a = placeRat(40.0f, 0.0f);
    Actor* b = placeRat(-40.0f, 0.0f);
    ASSERT_TRUE(a && b);
    const int32_t low = std::min(a->entityNumber(), b->entityNumber());
    const int32_t high = std::max(a->entityNumber(), b->entityNumber());
    hero_->setTarget(gGameClient->getEntity(high), true);
    hero_->selectNextTarget(true, 0.0f, false);
    EXPECT_EQ(hero_->target, low) << "past the highest: the lowest";
    hero_->selectNextTarget(true, 0.0f, false);
    EXPECT_EQ(hero_->target, high);
    // One enemy left, already the target: nothing changes.
    gGameClient->getEntity(low)->setHealth(0);
    // A marker for the next check: choosing a new target would clear the pending skill, so finding
    // it still there shows that no target was set.
    hero_->pendingSkillTree = 0;
    hero_->pendingSkillIndex = 0;
    hero_->selectNextTarget(true, 0.0f, false);
    EXPECT_EQ(hero_->target, high);
    EXPECT_EQ(hero_->pendingSkillTree, 0) << "no new target, the pending skill stays";
    gGameClient->getEntity(low)->setHealth(5);
    // A wall between the hero and the high one: in sight, only the low one.
    gGameData->showLineOfSight = true;
    EntityClient* hidden = gGameClient->getEntity(high);
    // The direction to the rat is scaled to length 1, which works on whichever side it stands.
    // With the high rat to the west it ends at -256 and the wall at -64 on the same line, while
    // the low rat at +40 stays clear of both.
    const Vec2 toward = hero_->position().offsetTo(hidden->position());
    const float length = std::sqrt(toward.x * toward.x + toward.y * toward.y);
    WorldPosition far = hero_->position();
    far.x += toward.x / length * 256.0f;
    far.y += toward.y / length * 256.0f;
    hidden->storePosition(far);
    EntityClient* wall = gGameClient->makeEntity(1403);
    WorldPosition at = hero_->position();
    at.x += toward.x / length * 64.0f;
    at.y += toward.y / length * 64.0f;
    wall->storePosition(at);
    wall->setRadius(10.0f);
    wall->setSolid(true);
    wall->setSolidType(0);
    wall->setBlocksSight(true);
    // Run after the rat and the wall are in place, so the sight it works out includes them.
    gGameClient->updateSight();
    hero_->setTarget(nullptr, true);
    // Confirms the scene itself, low rat visible and far point hidden, before the cycling is
    // judged on it.
    EXPECT_TRUE(gGameClient->isPositionVisible(gGameClient->getEntity(low)->position()));
    EXPECT_FALSE(gGameClient->isPositionVisible(far));
    hero_->selectNextTarget(false, 500.0f, true);
    EXPECT_EQ(hero_->target, low);
    hero_->selectNextTarget(false, 500.0f, true);
    EXPECT_EQ(hero_->target, low) << "the one behind the wall is skipped";
    // Without the sight rule both take their turn.
    gGameData->showLineOfSight = false;
    hero_->selectNextTarget(false, 500.0f, true);
    EXPECT_EQ(hero_->target, high);
    gGameData->showLineOfSight = false;
}

}  // namespace
