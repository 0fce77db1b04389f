// Line of sight round the local hero: shadow grids cast from where it
// stands, and the questions of what it can see.
#include <cmath>

#include "client/ClientSystem.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "engine/resources/ModelResource.h"
#include "gamedata/GameData.h"
#include "worldgen/World.h"

namespace {
// The solid type whose mirrors may block sight (the table's first row).
constexpr int32_t kSolidTypeNormal = 0;

// Off also while there is no game data, and then isPositionVisibleFrom answers that every place
// can be seen.
bool sightRulesOn() { return gGameData && gGameData->showLineOfSight; }

const PlayerClient* localHero() {
    // A hero without a table entity counts as no hero here, so sight is not computed for it.
    return gClientSystem && gClientSystem->hero && gClientSystem->hero->tableEntity() ? gClientSystem->hero.get()
                                                                                      : nullptr;
}

bool samePlace(const WorldPosition& a, const WorldPosition& b) {
    // The coordinates are compared exactly, so the smallest step makes a new place and a new cast
    // of the grids.
    return a.level == b.level && a.x == b.x && a.y == b.y;
}

// A width of 0 means the size is unknown; isPositionVisibleFrom tests for it before dividing.
float gridSize() { return gGameData ? gGameData->gridWidth : 0.0f; }

// Distance from p to the segment from the origin to b.
float distanceToSegment(const Vec2& p, const Vec2& b) {
    const float length2 = b.x * b.x + b.y * b.y;
    // The share of the way along the segment at which p lies nearest. A segment of no length gives
    // 0, so the result is then the distance to the origin.
    float t = length2 > 0.0f ? (p.x * b.x + p.y * b.y) / length2 : 0.0f;
    // Cutting t to 0 through 1 keeps the nearest point on the segment. For b (3, 0) and p (5, 0),
    // t is 15 / 9, becomes 1, and the distance is 2; the endless line would give 0.
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    const float dx = p.x - t * b.x, dy = p.y - t * b.y;
    return std::sqrt(dx * dx + dy * dy);
}
}  // namespace

bool GameClient::SightGrid::operator==(const SightGrid& o) const {
    if (sized != o.sized) return false;
    for (size_t i = 0; i < sizeof(words) / sizeof(words[0]); ++i)
        if (words[i] != o.words[i]) return false;
    return true;
}

// Either the mirror itself or its model may declare that it blocks sight. Whether it is solid at
// the moment is not asked here; computeSightGrids tests that apart.
bool GameClient::blocksSight(const EntityClient& mirror) {
    if (mirror.blocksSight()) return true;
    const ModelResource* model = mirror.getModelResource();
    return model && model->blocksSight;
}

void GameClient::onEntitySolidChanged(const EntityClient* mirror) {
    mapShaderCandidatesValid_ = false;
    // Only noted here and worked off by the next updateSight, so many changes in one frame cost
    // one cast. A blocker that has just stopped being solid must count too, which is why solidity
    // is not tested.
    if (mirror && blocksSight(*mirror)) sight.blockersChanged = true;
}

// Keeps two viewpoints, the current and the one before it, each with a strict and a lenient grid,
// so that getVisibilityFactor can blend between them. Nothing is updated while the rules are off
// or there is no hero.
void GameClient::updateSight() {
    const PlayerClient* hero = localHero();
    if (!sightRulesOn() || !hero) return;
    const WorldPosition here = hero->position();
    if (samePlace(here, sight.current)) {
        if (!sight.blockersChanged) return;
        // The hero has not moved but the blockers have, so both pairs are cast again from their
        // old viewpoints; otherwise the previous pair would still show the former blockers.
        computeSightGrids(sight.previous, sight.previousStrict, sight.previousLenient);
        computeSightGrids(sight.current, sight.currentStrict, sight.currentLenient);
        sight.blockersChanged = false;
        return;
    }
    // This must come before sight.current is overwritten below, or the old viewpoint would be
    // lost.
    sight.previous = sight.current;
    if (sight.blockersChanged) {
        computeSightGrids(sight.previous, sight.previousStrict, sight.previousLenient);
    } else {
        // With the same blockers, the old current grids are already right for that viewpoint, and
        // copying them saves a second cast.
        sight.previousStrict = sight.currentStrict;
        sight.previousLenient = sight.currentLenient;
    }
    sight.current = here;
    computeSightGrids(sight.current, sight.currentStrict, sight.currentLenient);
    sight.blockersChanged = false;
}

// Starts with both grids clear, meaning all seen, and lets the rays mark the hidden cells. Blocker
// positions are turned into offsets from the viewpoint once, as each ray starts there.
void GameClient::computeSightGrids(const WorldPosition& viewpoint, SightGrid& strict, SightGrid& lenient) const {
    strict.clear();
    lenient.clear();
    std::vector<SightBlocker> blockers;
    for (int32_t n = 0; n < kEntitySlots; ++n) {
        const EntityClient* e = getEntity(n);
        if (!e || !e->solid() || e->solidType() != kSolidTypeNormal || !blocksSight(*e)) continue;
        blockers.push_back(SightBlocker{viewpoint.offsetTo(e->position()), e->radius()});
    }
    constexpr int32_t last = kSightSide - 1;
    // The four casts walk the border of the square so that each border cell gets one ray: two full
    // rows, and two columns without their corners. With a side of 5 that is 5 + 3 + 3 + 5 = 16
    // rays.
    castSightRays(0, last, last, last, viewpoint, blockers, strict, lenient);
    castSightRays(0, last - 1, 0, 1, viewpoint, blockers, strict, lenient);
    castSightRays(last, last - 1, last, 1, viewpoint, blockers, strict, lenient);
    castSightRays(0, 0, last, 0, viewpoint, blockers, strict, lenient);
}

void GameClient::castSightRays(int32_t firstColumn, int32_t firstRow, int32_t lastColumn, int32_t lastRow,
                               const WorldPosition& viewpoint, const std::vector<SightBlocker>& blockers,
                               SightGrid& strict, SightGrid& lenient) const {
    const float grid = gridSize();
    const int32_t stepColumn = lastColumn > firstColumn ? 1 : (lastColumn < firstColumn ? -1 : 0);
    const int32_t stepRow = lastRow > firstRow ? 1 : (lastRow < firstRow ? -1 : 0);
    const int32_t count = std::max(std::abs(lastColumn - firstColumn), std::abs(lastRow - firstRow)) + 1;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t dx = firstColumn + i * stepColumn - kSightCentre;
        const int32_t dy = firstRow + i * stepRow - kSightCentre;
        // Dividing by the longer axis moves the ray one whole cell along it per step and at most
        // one along the other, so no cell is jumped. For dx 4 and dy 2 there are 4 steps of (1,
        // 0.5).
        const int32_t n = std::max(std::abs(dx), std::abs(dy));
        const float sx = float(dx) / float(n), sy = float(dy) / float(n);
        float x = float(kSightCentre), y = float(kSightCentre);
        bool blocked = false, marked = false;
        for (int32_t k = 0; k < n; ++k) {
            x += sx;
            y += sy;
            // The cell where the ray is stopped stays unmarked, so the blocker itself can be seen.
            // If step 3 is blocked, step 4 is hidden in the strict grid only, and step 5 onwards
            // in both.
            if (blocked) {
                const int32_t column = int32_t(std::floor(x + 0.5f)), row = int32_t(std::floor(y + 0.5f));
                strict.set(column, row);
                if (marked) lenient.set(column, row);
                marked = true;
                continue;
            }
            const Vec2 offset{(x - float(kSightCentre)) * grid, (y - float(kSightCentre)) * grid};
            if (gWorld && gWorld->isPositionSightBlocked(offsetWorldPosition(viewpoint, offset))) {
                blocked = true;
                continue;
            }
            // The test runs from the viewpoint to the point reached so far, not just over the last
            // step. A ray that only touches the blocker's edge passes, as the distance must be
            // less than the radius.
            for (const SightBlocker& b : blockers) {
                if (distanceToSegment(b.offset, offset) < b.radius) {
                    blocked = true;
                    break;
                }
            }
        }
    }
}

bool GameClient::isPositionVisibleFrom(const WorldPosition& position, const SightGrid& grid,
                                       const WorldPosition& viewpoint) const {
    if (!sightRulesOn()) return true;
    // A grid that has not been set up knows nothing yet, and its places count as not visible.
    if (!grid.sized) return false;
    if (!std::isfinite(position.x) || !std::isfinite(position.y)) return false;
    const float size = gridSize();
    // Written as a negation so that a NaN width is caught along with 0 and negative ones.
    if (!(size > 0.0f)) return true;
    const Vec2 d = viewpoint.offsetTo(position);
    // Finds the nearest cell, the viewpoint being in the middle of the centre one. With width 2,
    // offset 5 and centre 10 the sum is 2.5 + 10 + 0.5 = 13, so column 13.
    const float fc = std::floor(d.x / size + float(kSightCentre) + 0.5f);
    const float fr = std::floor(d.y / size + float(kSightCentre) + 0.5f);
    // Far beyond the grid: no cell of the 3 x 3 lies in it.
    if (!(fc >= -1.0f && fc <= float(kSightSide)) || !(fr >= -1.0f && fr <= float(kSightSide))) return false;
    // Converted only after the range test, since turning a float too large for int32_t into one is
    // undefined.
    const int32_t column = int32_t(fc), row = int32_t(fr);
    // One unmarked cell among the neighbours is enough to be seen, so a place is hidden only if
    // the whole 3 x 3, cut at the grid's edge, is marked.
    for (int32_t r = std::max(0, row - 1); r <= std::min(kSightSide - 1, row + 1); ++r)
        for (int32_t c = std::max(0, column - 1); c <= std::min(kSightSide - 1, column + 1); ++c)
            if (!grid.test(c, r)) return true;
    return false;
}

bool GameClient::isPositionVisible(const WorldPosition& position) const {
    return isPositionVisibleFrom(position, sight.currentStrict, sight.current);
}

// Returns 1 for seen, 0 for hidden, and a value between while the hero walks away from the
// viewpoint last cast, so things fade rather than jump. Rules off, no hero or a position on level
// -1 give 1.
float GameClient::getVisibilityFactor(const WorldPosition& position, bool lenient) const {
    const PlayerClient* hero = localHero();
    if (!sightRulesOn() || !hero || position.level == -1) return 1.0f;
    const SightGrid& now = lenient ? sight.currentLenient : sight.currentStrict;
    const SightGrid& before = lenient ? sight.previousLenient : sight.previousStrict;
    const float c = isPositionVisibleFrom(position, now, sight.current) ? 1.0f : 0.0f;
    const WorldPosition here = hero->position();
    // Nothing to blend: either the hero stands on the current viewpoint or both viewpoints are the
    // same place.
    if (samePlace(here, sight.current) || samePlace(sight.previous, sight.current)) return c;
    const float p = isPositionVisibleFrom(position, before, sight.previous) ? 1.0f : 0.0f;
    if (p == c) return c;
    const Vec2 moved = sight.current.offsetTo(here);
    const Vec2 span = sight.current.offsetTo(sight.previous);
    const float spanLength = std::sqrt(span.x * span.x + span.y * span.y);
    if (!(spanLength > 0.0f)) return c;
    // How far the hero is from the current viewpoint, measured against the distance between the
    // two. At 3 units off with a span of 10, t is 0.3, and a place seen now but hidden before gets
    // 0.7.
    float t = std::sqrt(moved.x * moved.x + moved.y * moved.y) / spanLength;
    // Farther from the new viewpoint than the old one was still blends
    // within the two answers.
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    // A NaN passes both comparisons of the clamp unchanged, so it has to be caught here.
    if (!std::isfinite(t)) return c;
    return (1.0f - t) * c + t * p;
}
