// A new hero starts beside its covenant's lifestone. A monster held still
// a few cells beyond the stone, a press on it: the hero's planned walk goes
// round the stone (and its pedestals) and reaches the monster, rather than
// ending at the first step that the stone's bulk refuses and planning the
// same blocked way again every frame.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/Application.h"
#include "client/ClientSystem.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "driver/Driver.h"
#include "driver/DriverActions.h"
#include "engine/core/StringUtils.h"
#include "engine/core/Vector.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterTypeDefinition.h"
#include "netplay/ServerHost.h"
#include "server/Actor.h"
#include "server/Game.h"
#include "server/Player.h"
#include "shared/InventoryBase.h"
#include "worldgen/SpawnSystem.h"
#include "worldgen/World.h"

namespace {
const std::string kContent = std::string(THORNVALE_SOURCE_DIR) + "/content";
constexpr const char* kMonster = "MonsterOrc1";
// Cells from the stone's middle to the monster, on the far side from the hero.
constexpr float kBeyondCells = 2.5f;
// Counted from the frame of the press, not from the start of the run. When it is used up the run
// is stopped with the step still at Walking, and the step check after the run fails.
constexpr int kMostWalkFrames = 400;

// Goes through every entity slot the client has and keeps the closest lifestone on the hero's own
// level. Empty slots, other entities and stones of other levels are passed over. Of two stones
// equally far the one in the lower slot stays, as only a smaller distance replaces it; with no
// stone the result is null.
const EntityClient* nearestLifestone(const PlayerClient& hero) {
    const EntityClient* best = nullptr;
    float bestDistance = 0.0f;
    for (int32_t n = 0; n < GameClient::kEntitySlots; ++n) {
        const EntityClient* e = gGameClient->getEntity(n);
        if (!e || !e->keys.lifeStone || e->position().level != hero.position().level) continue;
        const float d = vec2Length(hero.position().offsetTo(e->position()));
        if (!best || d < bestDistance) best = e, bestDistance = d;
    }
    return best;
}
}  // namespace

TEST(LifestoneWalk, APressOnAMonsterBeyondTheLifestoneWalksTheHeroRoundIt) {
    DriverOptions options;
    options.baseFolder = kContent;
    options.script = {"start both 0 0"};
    options.frames = 1200;
    // The callback does at most one step a frame and keeps its place here between calls. A failed
    // ASSERT inside it leaves only that call, not the test, so the step stays as it was and the
    // checks after the run still see it.
    enum class Step { Join, Placed, Walking, Done } step = Step::Join;
    Actor* monster = nullptr;
    int32_t monsterNumber = -1, walkFrom = 0;
    WorldPosition monsterAt;
    float monsterDrift = 0.0f;  // in cells
    bool throughTheStone = false;
    std::string found, last;
    options.afterFrame = [&](int frame) {
        ClientSystem& c = *gClientSystem;
        NetConnection* connection = gServerHost ? gServerHost->connectionAt(0) : nullptr;
        // The callback looks at both sides of the same hero: the server's, to know that no warp is
        // open, and the client's, which does the walking.
        Player* server = connection ? connection->hero.get() : nullptr;
        if (!c.inGame || !c.hero || !c.getPlayerEntity() || !server || c.hero->position().level < 0 ||
            server->awaitingWarpConfirm())
            return;
        PlayerClient& h = *c.hero;
        runDriverAction("@heal all");
        // The monster stays where it was put: the hero must do the walking.
        if (monster && gGame->getEntity(monsterNumber) == monster) {
            // Set again each frame, so that a change of the stat by the game cannot last. The
            // check above compares the entity under the number with the kept pointer before the
            // pointer is used, since the actor may have left the game by then.
            monster->stats().set(CharacterStat::Movement, 0);
            // The largest distance is kept, so a monster that strayed and came back still shows.
            monsterDrift = std::max(monsterDrift, vec2Length(monster->position().offsetTo(monsterAt)) / gGridSizeX);
        }
        switch (step) {
            case Step::Join: {
                const EntityClient* stone = nearestLifestone(h);
                ASSERT_NE(stone, nullptr) << "the town has its lifestone";
                const WorldPosition from = h.position();
                Vec2 way = from.offsetTo(stone->position());
                const float apart = vec2Length(way);
                // The direction is divided by this distance just below, so hero and stone must not
                // share one spot.
                ASSERT_GT(apart, 0.0f);
                ASSERT_LT(apart, 3.0f * gGridSizeX) << "the hero starts beside the stone";
                // Made one unit long, so that the monster's place depends on the direction alone.
                // With the hero at 0,0 and the stone at 30,40 the distance is 50 and the direction
                // 0.6,0.8; were a cell 20 wide, 2.5 cells would be 50 and the monster would go to
                // 60,80, on the same line behind the stone.
                way = way * (1.0f / apart);
                monsterAt = offsetWorldPosition(stone->position(), way * (kBeyondCells * gGridSizeX));
                MonsterTypeDefinition* type = gGameData->findMonsterType(kMonster);
                ASSERT_NE(type, nullptr);
                // The cast gives null both when nothing was spawned and when the entity is no
                // Actor; the next check catches either.
                monster = dynamic_cast<Actor*>(gSpawnSystem->spawnMonster(-1, type, monsterAt, 0, 0));
                ASSERT_NE(monster, nullptr) << "the monster stands beyond the stone";
                monsterNumber = monster->entityNumber();
                // Read back from the actor, so that drift is measured from where it really stands
                // and not from the spot asked for.
                monsterAt = monster->position();
                monster->stats().set(CharacterStat::Movement, 0);
                runDriverAction("@arm Sword1-Crude");
                // Written down now, while the starting places are at hand; the checks after the
                // run print it when they fail.
                found = formatString("hero %.0f %.0f stone %.0f %.0f monster %.0f %.0f", double(from.x), double(from.y),
                                     double(stone->position().x), double(stone->position().y), double(monsterAt.x),
                                     double(monsterAt.y));
                step = Step::Placed;
                return;
            }
            case Step::Placed: {
                const EntityClient* nearest = h.findNearestHostileMonster();
                // The client may need some frames to show the monster and the weapon in hand, so
                // this step is tried again until both are there.
                if (!nearest || !h.getItem(InventoryGroupIndex::Equipment, EquipedLocation::HandPrimary)) return;
                // Walking waits for this very monster as the target; another hostile one closer by
                // would spoil the test.
                ASSERT_EQ(nearest->entityNumber(), monsterNumber);
                // The way straight there crosses the stone.
                const EntityClient* stone = nearestLifestone(h);
                const Vec2 toMonster = h.position().offsetTo(nearest->origin());
                const Vec2 toStone = h.position().offsetTo(stone->origin());
                // The stone's middle is split into a part along the line to the monster and a part
                // across it. For a monster at 100,0 and a stone at 40,5 from the hero, along is 40
                // and aside is 5.
                const float along = (toStone.x * toMonster.x + toStone.y * toMonster.y) / vec2Length(toMonster);
                const float aside =
                    std::fabs(toStone.x * toMonster.y - toStone.y * toMonster.x) / vec2Length(toMonster);
                // The hero would touch the stone on the straight way if the stone lies ahead and
                // its middle is nearer to the line than both radii together. In the example above,
                // that is when the radii add up to more than 5. Without this the walk would prove
                // nothing about going round.
                throughTheStone = along > 0.0f && aside < stone->radius() + h.getRadius();
                runDriverAction("@fight");
                walkFrom = frame;
                step = Step::Walking;
                return;
            }
            case Step::Walking: {
                // Renewed each frame, so a failure shows where the hero stood last and what it was
                // after.
                last = formatString("hero at %.0f %.0f target %d held %d", double(h.position().x),
                                    double(h.position().y), h.target, int(h.buttonHeld));
                // Both are needed: being in reach of some other target does not count as having
                // come to the monster.
                if (h.target == monsterNumber && h.isTargetInReach()) {
                    step = Step::Done;
                    gApp.running = false;
                } else if (frame - walkFrom > kMostWalkFrames) {
                    gApp.running = false;
                }
                return;
            }
            case Step::Done:
                return;
        }
    };
    const DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(throughTheStone) << found;
    EXPECT_EQ(step, Step::Done) << found << "; last: " << last;
    // Had the monster come to the hero, being in reach would not show that the hero found its way.
    EXPECT_LT(monsterDrift, 0.5f) << "the monster was held still";
}

// A town gate that leads home stands in the middle of the town's passage: a
// press on the ground straight beyond it walks the hero round the gate.
TEST(LifestoneWalk, APressBeyondATownGateWalksTheHeroRoundTheGate) {
    DriverOptions options;
    options.baseFolder = kContent;
    options.script = {"start both 0 0"};
    options.frames = 1200;
    enum class Step { Join, Placed, Walking, Done } step = Step::Join;
    WorldPosition gate, from, to;
    int32_t walkFrom = 0, waited = 0;
    std::string last;
    options.afterFrame = [&](int frame) {
        ClientSystem& c = *gClientSystem;
        NetConnection* connection = gServerHost ? gServerHost->connectionAt(0) : nullptr;
        Player* server = connection ? connection->hero.get() : nullptr;
        if (!c.inGame || !c.hero || !c.getPlayerEntity() || !server || c.hero->position().level < 0 ||
            server->awaitingWarpConfirm())
            return;
        PlayerClient& h = *c.hero;
        switch (step) {
            case Step::Join: {
                // The first gate is taken below, so there has to be one.
                ASSERT_FALSE(gWorld->townGatePositions.empty());
                gate = gWorld->getTownGatePosition(0);
                // Across the passage: from the town's middle out through the gate.
                const Vec2 out = gWorld->townCenterPosition.offsetTo(gate);
                // Only the longer axis counts, with its sign; equal lengths go to y. A gate at
                // 30,-80 from the town's middle gives 0,-1, so the start lies three cells from the
                // gate towards larger y and the goal two cells beyond it towards smaller y.
                const Vec2 way = std::fabs(out.x) > std::fabs(out.y) ? Vec2{out.x > 0.0f ? 1.0f : -1.0f, 0.0f}
                                                                     : Vec2{0.0f, out.y > 0.0f ? 1.0f : -1.0f};
                from = offsetWorldPosition(gate, way * (-3.0f * gGridSizeX));
                to = offsetWorldPosition(gate, way * (2.0f * gGridSizeX));
                // The warp is made on the server's side. While it awaits confirmation the callback
                // returns early, so those frames are not counted in the next step.
                server->warpTo(from);
                step = Step::Placed;
                return;
            }
            case Step::Placed:
                // The warp may set the hero down a little aside of the spot.
                if (++waited < 20) return;
                // Replaces the planned start by the place the client really has, which the failure
                // text then shows.
                from = h.position();
                // A plain spot on the ground is the goal here, with no target to follow.
                h.moveTo(to);
                walkFrom = frame;
                step = Step::Walking;
                return;
            case Step::Walking:
                last = formatString("hero from %.0f %.0f at %.0f %.0f gate %.0f %.0f goal %.0f %.0f", double(from.x),
                                    double(from.y), double(h.position().x), double(h.position().y), double(gate.x),
                                    double(gate.y), double(to.x), double(to.y));
                // The walk ends on the grid point nearest the press.
                if (!h.waypointActive && vec2Length(h.position().offsetTo(to)) < 0.75f * gGridSizeX) {
                    // A walk given up before the gate also has no active waypoint, but it is still
                    // more than two cells from the goal. The distance tells the two apart, and it
                    // also keeps the start, about five cells away, from passing as the end.
                    step = Step::Done;
                    gApp.running = false;
                } else if (frame - walkFrom > kMostWalkFrames) {
                    gApp.running = false;
                }
                return;
            case Step::Done:
                return;
        }
    };
    const DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(step, Step::Done) << last;
}
