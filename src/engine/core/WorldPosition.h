#pragma once
// Positions relative to one level of the world grid. A position is never held
// in world-wide coordinates: it names a level by index and gives x and y from
// that level's corner. A position that leaves its level's rectangle is moved
// into the neighbouring level that holds it (normalize); offsets and distance
// tests between positions on different levels go through the grid
// (WorldGrid.h).
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/Vector.h"

class BitStream;
class TextParser;

// Level width and height in world units (tiles per level times tile size),
// copied once from the game rules after the game data are loaded.
extern float gLevelWidthUnits;
extern float gLevelHeightUnits;
void setLevelSize(float widthUnits, float heightUnits);

struct WorldPosition3;

struct WorldPosition {
    int32_t level = -1;  // -1: no level
    float x = 0.0f;
    float y = 0.0f;
    bool valid = false;  // normalisation happens only while set

    // Expresses the position in the frame of the target level: a neighbour
    // shifts by one level size, a level of the same depth by its grid
    // distance; anything else lands 50 levels away, outside every test range.
    void convertToArea(int32_t target);
    // Moves a position outside [0, W) x [0, H) into the neighbouring level
    // that holds it, at most one level per call; nothing when there is none.
    void normalize();
    // x below 0 becomes 0 and x >= W becomes W - 1; the same for y with H.
    void clampToArea();
    // to - this, with this position first expressed in to's level.
    Vec2 offsetTo(const WorldPosition& to) const;
    // The offset to to lies within the square of half-size distance.
    bool withinDistance(const WorldPosition& to, float distance) const;
    // The offset to to lies within the rectangle of half-sizes rx, ry.
    bool withinDistanceOf(const Vec2& halfSizes, const WorldPosition& to) const;
    // Level, x and y copied; valid set.
    void assignFrom3(const WorldPosition3& position);

    // Stream form: level as a 32-bit integer, then x and y as floats.
    void write(BitStream& stream) const;
    // Reads the stream form and sets valid. Coordinates that are not finite
    // never come from a real position: the stream is marked failed and the
    // position becomes {-1, 0, 0}, not valid.
    void read(BitStream& stream);
};

struct WorldPosition3 {
    int32_t level = -1;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;  // height
    bool valid = false;

    // As WorldPosition::convertToArea, except that a level that is not a
    // neighbour is put 5 levels away without looking at the grid.
    void convertToArea(int32_t target);
    // As WorldPosition::normalize with the bounds [0, W] x [0, H].
    void normalize();
    // to - this in 3-D; z is not converted.
    Vec3 offsetTo(const WorldPosition3& to) const;
    // A copy moved by v, then normalised.
    WorldPosition3 offsetBy(const Vec3& v) const;

    // Level -1 with the vector's coordinates, valid set.
    static WorldPosition3 fromVector(const Vec3& v);
    // A point far above and behind a position for the renderer; not valid,
    // so it is never normalised.
    static WorldPosition3 distantPointAbove(const WorldPosition& position);
};

// Distance from p to the segment from b to a, with a and p expressed in b's
// level.
float distancePointToSegment(const WorldPosition& a, const WorldPosition& p, const WorldPosition& b);
// A copy moved by v (level and valid kept), then normalised.
WorldPosition offsetWorldPosition(const WorldPosition& position, const Vec2& v);
// Moves the position by v, then normalises it.
void addToWorldPosition(const Vec3& v, WorldPosition3& position);
// The 3-D form at height 0, valid set.
WorldPosition3 makeWorldPosition(const WorldPosition& position);

// Two numbers "x y" from a text, on its first line. A missing, unreadable or
// non-finite number gives 0.
Vec2 parseVec2(std::string_view text);
// The same from the parser's current place, without leaving the line.
Vec2 readVec2(TextParser& parser);
