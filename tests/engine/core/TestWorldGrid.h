#pragma once
// A small world grid for position tests and benchmarks: levels placed by
// column, row and depth; neighbours are the levels in the eight cells around
// a level on the same depth. Each level's area has one default start
// position and no named ones.
#include <array>
#include <string_view>
#include <vector>

#include "engine/core/WorldGrid.h"

class TestWorldGrid : public WorldGrid {
public:
    struct Location {
        int32_t column;
        int32_t row;
        int32_t depth;
    };

    // Adds a level and returns its index; call link() after the last one.
    int32_t addLevel(int32_t column, int32_t row, int32_t depth, Vec2 startPosition = {}) {
        locations.push_back({column, row, depth});
        startPositions.push_back(startPosition);
        return static_cast<int32_t>(locations.size()) - 1;
    }

    void link() {
        static constexpr int kStep[8][2] = {{-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}};
        neighbours.assign(locations.size(), {-1, -1, -1, -1, -1, -1, -1, -1});
        for (size_t i = 0; i < locations.size(); ++i)
            for (int d = 0; d < 8; ++d)
                for (size_t j = 0; j < locations.size(); ++j)
                    if (locations[j].depth == locations[i].depth &&
                        locations[j].column == locations[i].column + kStep[d][0] &&
                        locations[j].row == locations[i].row + kStep[d][1])
                        neighbours[i][d] = static_cast<int32_t>(j);
    }

    int32_t getNeighbourLevel(int32_t level, int32_t direction) const override {
        if (level < 0 || level >= static_cast<int32_t>(neighbours.size()) || direction < 0 || direction > 7) return -1;
        return neighbours[level][direction];
    }

    bool getLevelLocation(int32_t level, int32_t& column, int32_t& row, int32_t& depth) const override {
        if (level < 0 || level >= static_cast<int32_t>(locations.size())) {
            column = 0;
            row = 0;
            return false;
        }
        column = locations[level].column;
        row = locations[level].row;
        depth = locations[level].depth;
        return true;
    }

    int32_t getLevelCount() const override { return static_cast<int32_t>(locations.size()); }

    Vec2 getAreaStartPosition(int32_t level, std::string_view name) const override {
        if (level < 0 || level >= getLevelCount() || !name.empty()) return {};
        return startPositions[level];
    }

    std::vector<Location> locations;
    std::vector<Vec2> startPositions;
    std::vector<std::array<int32_t, 8>> neighbours;
};
