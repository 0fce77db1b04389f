#pragma once
// Levels on a base folder: the systems a level needs (game data, resources
// with their loader, shaders, models, area files), made through the system
// table's rows, and helpers that read a level's cells.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/TestSupport.h"

class AreaDefinition;
class Level;
class World;

// The fixture base of the level tests (tests/fixtures/worldgen/base).
std::string worldgenFixtureBase();
// The sample content's base folder.
std::string contentBase();

class WorldgenEnvironment : public SystemsEnvironment {
public:
    explicit WorldgenEnvironment(const std::string& base, uint32_t seed = 12345u);

    // A fresh definition of the named Area entry.
    std::unique_ptr<AreaDefinition> area(const std::string& entryName) const;
};

// A level of the area with a seed, side states closed unless given.
std::unique_ptr<Level> makeLevel(AreaDefinition* area, int32_t seed);
// Takes a hold (a display one: textures acquired) and generates.
void generateLevel(Level& level);

// The block index of every slot, top row first, "." for an empty slot and a
// trailing "*" for a reached one.
std::string slotMap(Level& level);
// One character per cell, top row first: '#' movement and sight blocked,
// 'x' movement only, 's' sight only, '.' open.
std::string cellMap(Level& level);

// The sample adventure's world as the server builds it. Standard seed 2 has
// the town, heath, barrows below the heath (by stairs) and the kiln.
void buildSampleWorld(World& world, const char* size = "Standard", int32_t seed = 2);
// A display hold on every level of the world, each generated.
void holdAllLevels(World& world);
// Lets go of the holds holdAllLevels took.
void releaseAllLevels(World& world);

// The world as text: its seed, size and level counts, then per level its
// area (entry name and a number per distinct area), place, neighbours, side
// states, bottleneck positions, seed, monster level, stairs, spawn gate and
// generated slot map, then the town layout. Monster types are left out:
// server and client may pick different ones.
std::string worldDump(World& world);
