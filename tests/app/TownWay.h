#pragma once
// The first steps of a session that leaves the town through its passage:
// the passage found, the hero armed inside the gate's block, then clicks on
// the ground beyond the town's edge until both halves stand in the next
// level.
#include <cmath>
#include <cstdint>

#include "app/RoadSession.h"
#include "app/TownPassage.h"

namespace road {

struct TownWay {
    int32_t side = -1, place = -1;
    int32_t town = -1, next = -1;
    // Where each half stood when the walk out last looked.
    int32_t serverLevel = -1, clientLevel = -1;
};

inline Step heroInTown(TownWay& way) {
    return {"the hero in town", [&way](int) {
                if (!heroPlaced()) return false;
                const Level* town = gWorld->getLevel(serverHero()->position().level);
                if (!town) return false;
                way.town = town->index;
                for (int32_t s = 0; s < 4 && way.side < 0; ++s)
                    if (town->sideStates[s] == EdgePassage) way.side = s;
                if (way.side < 0) return false;
                way.place = town->bottleneckPositions[way.side];
                way.next = town->neighbours[kDirectionOfSide[way.side]];
                return true;
            }};
}

// The walk across the town is another session's; this one starts inside
// the gate's block.
inline Step atTheTownGateArmed(TownWay& way) {
    return {"at the town's gate, a sword in hand", [&way](int call) {
                Player* hero = serverHero();
                if (!hero) return false;
                const WorldPosition inside = acrossPassage(way.side, way.place, 0.3f);
                if (call == 0) {
                    armWithSword(*hero);
                    hero->warpTo(inside);
                    return false;
                }
                if (!heroPlaced()) return false;
                const Vec2 d = gClientSystem->hero->position().offsetTo(inside);
                return std::sqrt(d.x * d.x + d.y * d.y) < gGameData->blockWidth * 0.25f;
            }};
}

inline Step beyondTheTownGate(const char* name, TownWay& way) {
    return {name, [&way](int call) {
                Player* hero = serverHero();
                if (!hero) return false;
                // The heath's monsters stray to the town's edge; a new hero
                // they meet on the way out is kept whole, as in its fights.
                if (!hero->isDead()) hero->setHealth(hero->maxHealth());
                way.serverLevel = hero->position().level;
                way.clientLevel = gClientSystem->hero->position().level;
                if (way.serverLevel == way.next && way.clientLevel == way.next) return true;
                // A click now and then starts no walk: it is clicked again.
                if (call % 150 == 0) {
                    WorldPosition beyond = acrossPassage(way.side, way.place, -0.3f);
                    beyond.normalize();
                    const Vec2 point = gClientSystem->worldToScreen(beyond, true, false);
                    clickAt(point.x, point.y);
                }
                return false;
            }};
}

}  // namespace road
