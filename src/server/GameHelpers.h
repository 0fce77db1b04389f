#pragma once
// Small answers the game's concerns share.
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/core/Vector.h"
#include "engine/core/WorldPosition.h"

class DatabaseEntry;
class Entity;

// The planar distance; on one level without the border conversion (the
// radius queries' hottest line).
inline float planarDistance(const WorldPosition& a, const WorldPosition& b) {
    if (a.level != b.level) return vec2Length(a.offsetTo(b));
    const float dx = b.x - a.x, dy = b.y - a.y;
    return std::sqrt(dx * dx + dy * dy);
}

// The position made valid, snapped to the grid and normalised into its area.
WorldPosition snappedIntoArea(const WorldPosition& position);
// A uniform index below count from stream 0; a draw that reaches the count
// takes the last.
int32_t drawIndex(int32_t count);
// The database entry of that name; null without one or without a database.
DatabaseEntry* entryOrNull(const std::string& name);
// Has health and some left.
bool isAlive(const Entity* entity);
// The monster level of the world's first level; 1 without a world.
int32_t firstLevelMonsterLevel();
