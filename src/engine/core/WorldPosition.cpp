/*
 * Keeps positions as a level index plus coordinates inside that level, and moves them between the
 * frames of different levels. Conversion to another level shifts the coordinates by whole level
 * sizes, using the neighbours and locations that gWorldGrid reports; normalising does the reverse
 * job, picking the new level from coordinates that have left the old one. Offsets and distances
 * first convert a copy into the other position's level and then subtract. The level sizes are
 * shared globals that must be set before any of this gives useful results.
 */
#include "engine/core/WorldPosition.h"

#include <cmath>

#include "engine/core/TextParser.h"
#include "engine/core/WorldGrid.h"

// While both sizes are 0, the shifts and the far-away offsets below move nothing, so positions in
// different levels would look close together.
float gLevelWidthUnits = 0.0f;
float gLevelHeightUnits = 0.0f;

void setLevelSize(float widthUnits, float heightUnits) {
    gLevelWidthUnits = widthUnits;
    gLevelHeightUnits = heightUnits;
}

namespace {
// Which side of the first level each neighbour lies on, per direction; the
// shift into the neighbour's frame is the opposite, in level sizes.
constexpr int8_t kSideX[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
constexpr int8_t kSideY[8] = {1, 1, 1, 0, -1, -1, -1, 0};
// The order in which conversions look for the target among the neighbours.
constexpr int8_t kNeighbourTestOrder[8] = {1, 5, 7, 3, 0, 2, 6, 4};

// The world point stays the same while its frame changes: with a width of 100, x = 130 seen from
// the +x neighbour (direction 3) is 30. The caller sets the level itself.
template <typename P>
void shiftIntoNeighbour(P& p, int direction) {
    if (kSideX[direction] > 0)
        p.x -= gLevelWidthUnits;
    else if (kSideX[direction] < 0)
        p.x += gLevelWidthUnits;
    if (kSideY[direction] > 0)
        p.y -= gLevelHeightUnits;
    else if (kSideY[direction] < 0)
        p.y += gLevelHeightUnits;
}

// The direction in which target borders level, -1 when it does not. A
// missing neighbour (-1) never matches, not even a target of -1.
int neighbourDirection(const WorldGrid* grid, int32_t level, int32_t target) {
    if (!grid || target < 0) return -1;
    // The four sides are tried before the four diagonals, so a level that borders in both ways is
    // treated as lying on the side.
    for (int8_t direction : kNeighbourTestOrder)
        if (grid->getNeighbourLevel(level, direction) == target) return direction;
    return -1;
}

int32_t neighbourOf(int32_t level, int direction) {
    const WorldGrid* grid = gWorldGrid;
    return grid ? grid->getNeighbourLevel(level, direction) : -1;
}

// The level direction a coordinate pair has left its level by; -1 while it
// is inside. Inclusive bounds let x == W and y == H stay.
int leavingDirection(float x, float y, bool inclusive) {
    const float w = gLevelWidthUnits;
    const float h = gLevelHeightUnits;
    const bool pastX = inclusive ? x > w : x >= w;
    const bool pastY = inclusive ? y > h : y >= h;
    // Both axes are tested together so that corners give a diagonal: with sizes of 100, (-5, 120)
    // gives 0, the -x +y neighbour.
    if (x < 0.0f) return y < 0.0f ? 6 : pastY ? 0 : 7;
    if (pastX) return y < 0.0f ? 4 : pastY ? 2 : 3;
    if (y < 0.0f) return 5;
    if (pastY) return 1;
    return -1;
}

// Moves by one level at most: with a width of 100, x = 250 becomes 150 in the +x neighbour and is
// still outside it. Without a neighbour or a grid, level and coordinates stay as they are, so
// callers cannot count on a position inside its level.
template <typename P>
void normalizePosition(P& p, bool inclusive) {
    if (!p.valid) return;
    int direction = leavingDirection(p.x, p.y, inclusive);
    if (direction < 0) return;
    int32_t neighbour = neighbourOf(p.level, direction);
    if (neighbour < 0) return;
    p.level = neighbour;
    shiftIntoNeighbour(p, direction);
}
}  // namespace

void WorldPosition::convertToArea(int32_t target) {
    if (target == level) return;
    const WorldGrid* grid = gWorldGrid;
    if (target != -1 && level != -1 && grid) {
        int direction = neighbourDirection(grid, level, target);
        if (direction >= 0) {
            shiftIntoNeighbour(*this, direction);
            level = target;
            return;
        }
        int32_t ownColumn = 0, ownRow = 0, ownDepth = 0;
        int32_t targetColumn = 0, targetRow = 0, targetDepth = 0;
        // A level outside the world has no location, so it is never "on the
        // same depth" as anything.
        bool ownKnown = grid->getLevelLocation(level, ownColumn, ownRow, ownDepth);
        bool targetKnown = grid->getLevelLocation(target, targetColumn, targetRow, targetDepth);
        if (ownKnown && targetKnown && ownColumn != -1 && ownRow != -1 && targetColumn != -1 && targetRow != -1 &&
            ownDepth == targetDepth) {
            // Levels that do not touch are converted by their distance on the grid: from column 2
            // to column 5 with a width of 100, x = 30 becomes -270.
            x -= static_cast<float>(targetColumn - ownColumn) * gLevelWidthUnits;
            y -= static_cast<float>(targetRow - ownRow) * gLevelHeightUnits;
            level = target;
            return;
        }
    }
    // With no known relation between the levels the point is put 50 level sizes away, so that
    // distance tests fail instead of comparing unrelated coordinates. This cannot be undone by
    // converting back, which adds the same offset again.
    x += 50.0f * gLevelWidthUnits;
    y -= 50.0f * gLevelHeightUnits;
    level = target;
}

void WorldPosition::normalize() { normalizePosition(*this, false); }

void WorldPosition::clampToArea() {
    // The upper limit is one unit below the size, because normalize counts x equal to the width as
    // outside. With a width of 100, 99.5 stays and 100 becomes 99.
    if (x < 0.0f)
        x = 0.0f;
    else if (x >= gLevelWidthUnits)
        x = gLevelWidthUnits - 1.0f;
    if (y < 0.0f)
        y = 0.0f;
    else if (y >= gLevelHeightUnits)
        y = gLevelHeightUnits - 1.0f;
}

Vec2 WorldPosition::offsetTo(const WorldPosition& to) const {
    if (level == to.level) return {to.x - x, to.y - y};
    // A copy is converted, so this position keeps its own level.
    WorldPosition from = *this;
    from.convertToArea(to.level);
    return {to.x - from.x, to.y - from.y};
}

bool WorldPosition::withinDistance(const WorldPosition& to, float distance) const {
    Vec2 d = offsetTo(to);
    // The test is a square, not a circle: an offset of (3, 4) is within a distance of 4 although
    // its length is 5.
    return -distance <= d.x && d.x <= distance && -distance <= d.y && d.y <= distance;
}

bool WorldPosition::withinDistanceOf(const Vec2& halfSizes, const WorldPosition& to) const {
    Vec2 d = offsetTo(to);
    return -halfSizes.x <= d.x && d.x <= halfSizes.x && -halfSizes.y <= d.y && d.y <= halfSizes.y;
}

void WorldPosition::assignFrom3(const WorldPosition3& position) {
    level = position.level;
    x = position.x;
    y = position.y;
    // The result is marked valid even when the source is not; the height is dropped.
    valid = true;
}

// Unlike the flat version this does not ask for grid locations: a level that is not a direct
// neighbour gets the far-away offset, here 5 level sizes. The height is not changed.
void WorldPosition3::convertToArea(int32_t target) {
    if (target == level) return;
    int direction = neighbourDirection(gWorldGrid, level, target);
    if (direction >= 0) {
        shiftIntoNeighbour(*this, direction);
    } else {
        x += 5.0f * gLevelWidthUnits;
        y -= 5.0f * gLevelHeightUnits;
    }
    level = target;
}

void WorldPosition3::normalize() { normalizePosition(*this, true); }

Vec3 WorldPosition3::offsetTo(const WorldPosition3& to) const {
    WorldPosition3 from = *this;
    from.convertToArea(to.level);
    return {to.x - from.x, to.y - from.y, to.z - from.z};
}

WorldPosition3 WorldPosition3::offsetBy(const Vec3& v) const {
    WorldPosition3 p = *this;
    addToWorldPosition(v, p);
    return p;
}

// With level -1 the grid reports no neighbour, so normalizing leaves such a position as it is.
WorldPosition3 WorldPosition3::fromVector(const Vec3& v) { return {-1, v.x, v.y, v.z, true}; }

WorldPosition3 WorldPosition3::distantPointAbove(const WorldPosition& position) {
    // Being marked invalid keeps normalize from moving the point, which lies far outside its
    // level, into a neighbour.
    return {position.level, position.x - 10000.0f, position.y - 10000.0f, 15000.0f, false};
}

// The middle argument is the point and the outer two are the segment's ends. Everything is brought
// into b's level before measuring.
float distancePointToSegment(const WorldPosition& a, const WorldPosition& p, const WorldPosition& b) {
    WorldPosition end = a;
    WorldPosition point = p;
    end.convertToArea(b.level);
    point.convertToArea(b.level);
    return pointSegmentDistance({b.x, b.y}, {end.x, end.y}, {point.x, point.y});
}

WorldPosition offsetWorldPosition(const WorldPosition& position, const Vec2& v) {
    WorldPosition p = position;
    p.x += v.x;
    p.y += v.y;
    p.normalize();
    return p;
}

void addToWorldPosition(const Vec3& v, WorldPosition3& position) {
    position.x += v.x;
    position.y += v.y;
    position.z += v.z;
    position.normalize();
}

WorldPosition3 makeWorldPosition(const WorldPosition& position) {
    return {position.level, position.x, position.y, 0.0f, true};
}

namespace {
// One number of a pair; data text may say "nan" or overflow a float, which
// would turn into undefined behaviour wherever the value becomes a tile index.
float readCoordinate(TextParser& parser) {
    float value = 0.0f;
    if (!parser.readFloat(false, value) || !std::isfinite(value)) return 0.0f;
    return value;
}
}  // namespace

// Both numbers must stand on the current line; one that is missing or unreadable counts as 0, so
// "12" gives (12, 0). They are read in separate statements to keep x before y.
Vec2 readVec2(TextParser& parser) {
    Vec2 v;
    v.x = readCoordinate(parser);
    v.y = readCoordinate(parser);
    return v;
}

Vec2 parseVec2(std::string_view text) {
    // The size is passed along, so the view needs no terminating zero.
    TextParser parser(text.data(), text.size());
    return readVec2(parser);
}
