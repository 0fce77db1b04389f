// Links between neighbouring levels, and the one passage that joins two
// areas. The draws come from random stream 1 in the build's order.
#include <algorithm>

#include "engine/core/RandomSystem.h"
#include "gamedata/GameData.h"
#include "worldgen/AreaDefinition.h"
#include "worldgen/Level.h"
#include "worldgen/World.h"

namespace {
// Column and row steps of the eight directions.
constexpr int32_t kStepColumn[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
// Read together with the columns above: direction 0 is (-1, 1) and direction 3 is (1, 0). Entry d
// + 4 must stay the negated entry d, because oppositeDirection relies on it.
constexpr int32_t kStepRow[8] = {1, 1, 1, 0, -1, -1, -1, 0};

int32_t directionOfStep(int64_t column, int64_t row) {
    for (int32_t direction = 0; direction < 8; ++direction)
        if (kStepColumn[direction] == column && kStepRow[direction] == row) return direction;
    return World::kNotAdjacent;
}

bool validDirection(int32_t direction) { return direction >= 0 && direction < 8; }
}  // namespace

int32_t World::oppositeDirection(int32_t direction) {
    return validDirection(direction) ? (direction + 4) % 8 : kNotAdjacent;
}

// Straight steps have a side, diagonal ones have none. Opposite sides add up to 3, which
// oppositeSide uses: direction 1 gives side 0 and its opposite, 5, gives side 3.
int32_t World::sideOfDirection(int32_t direction) {
    switch (direction) {
        case 1:
            return 0;
        case 7:
            return 1;
        case 3:
            return 2;
        case 5:
            return 3;
        default:
            return kNoSide;
    }
}

int32_t World::oppositeSide(int32_t side) { return side >= 0 && side < 4 ? 3 - side : kNoSide; }

int32_t World::directionBetween(const Level* a, const Level* b) {
    if (!a || !b) return kNotAdjacent;
    return directionOfStep(int64_t(b->gridColumn) - a->gridColumn, int64_t(b->gridRow) - a->gridRow);
}

// Adds two steps: i = 2, (1, 1), and j = 5, (0, -1), make (1, 0), direction 3. Two steps right
// make (2, 0), which is no direction.
int32_t World::composeDirections(int32_t j, int32_t i) {
    if (!validDirection(i) || !validDirection(j)) return kNotAdjacent;
    return directionOfStep(kStepColumn[i] + kStepColumn[j], kStepRow[i] + kStepRow[j]);
}

// Writes both ends of the link together. A later call overwrites an earlier one, which is how
// resolveAreaConnections replaces pending edges.
void World::linkLevels(Level* a, Level* b, int32_t type) {
    if (!a || !b) return;
    const int32_t direction = directionBetween(a, b);
    // Only neighbours have a slot to link through.
    if (!validDirection(direction)) return;
    a->neighbours[direction] = b->index;
    b->neighbours[oppositeDirection(direction)] = a->index;
    const int32_t side = sideOfDirection(direction);
    if (side == kNoSide) return;
    const int32_t facing = oppositeSide(side);
    auto setBoth = [&](int32_t state) {
        a->sideStates[side] = state;
        b->sideStates[facing] = state;
    };
    // Two levels of one area stay open whatever type was asked for, so a recorded pending pair
    // joins different areas.
    if (a->area == b->area || type == EdgeOpen) {
        setBoth(EdgeOpen);
    } else if (type == EdgePending) {
        setBoth(EdgePending);
        addLinkPair(a, b);
    } else if (type == EdgeClosed) {
        setBoth(EdgeClosed);
    } else {
        setBoth(EdgePassage);
        // The town's passages sit where its gates are.
        const int32_t blocks = gGameData ? gGameData->blocksAcross : 0;
        // With 8 blocks across the draw gives 1 to 6, clear of both ends of the side. When a is
        // level 0 nothing is drawn and the random stream does not advance.
        const int32_t position = a->index == 0 ? 3 : 1 + randomInt(RandomWorld, blocks - 2);
        a->bottleneckPositions[side] = position;
        b->bottleneckPositions[facing] = position;
        if (a->area && b->area) {
            a->area->addConnectedArea(b->area);
            b->area->addConnectedArea(a->area);
        }
    }
}

void World::linkGridLevels() {
    const SectionGrid* grid = sectionGrid.get();
    if (!grid) return;
    const int32_t middle = grid->width / 2;
    // Steps to the row before are left out, as that row links forward from its own cells. Left and
    // right are both listed, so addLinkPair meets a horizontal pair twice and keeps it once.
    static constexpr int32_t kLater[5][2] = {{-1, 0}, {-1, 1}, {0, 1}, {1, 1}, {1, 0}};
    for (int32_t row = 0; row < grid->rowsUsed && row < grid->height; ++row) {
        const int32_t left = grid->leftBound[size_t(row)];
        const int32_t right = grid->rightBound[size_t(row)];
        // Bounds are exclusive; -1 means the middle column and -2 no bound. With width 9 the
        // middle is 4, so left -1 starts at column 5, left 2 at column 3 and left -2 at column 0.
        const int32_t first = left == -2 ? 0 : (left == -1 ? middle : left) + 1;
        const int32_t last = right == -2 ? grid->width - 1 : (right == -1 ? middle : right) - 1;
        for (int32_t column = first; column <= last; ++column) {
            Level* level = gridLevelAt(column, row);
            if (!level) continue;
            for (const auto& step : kLater)
                if (Level* other = gridLevelAt(column + step[0], row + step[1])) linkLevels(level, other, EdgePending);
        }
    }
    // Each round fills at least one neighbour slot, so the rounds end.
    for (bool changed = true; changed;) {
        changed = false;
        for (const std::unique_ptr<Level>& level : levels)
            if (level->linkThroughNeighbours()) changed = true;
    }
}

// Fills an empty slot by way of a two-step route, i then j. The new link takes the state of the
// second step's edge, so j has to be a straight direction.
bool Level::linkThroughNeighbours() {
    if (!world) return false;
    bool made = false;
    for (int32_t i = 0; i < 8; ++i) {
        for (int32_t j = 0; j < 8; ++j) {
            const int32_t direction = World::composeDirections(j, i);
            if (direction == World::kNotAdjacent || neighbours[direction] != -1) continue;
            const Level* between = world->getLevel(neighbours[i]);
            if (!between) continue;
            Level* beyond = world->getLevel(between->neighbours[j]);
            const int32_t side = World::sideOfDirection(j);
            if (!beyond || side == World::kNoSide) continue;
            world->linkLevels(this, beyond, between->sideStates[side]);
            // Counted only when the slot filled: levels that share a cell
            // would otherwise report a link for ever.
            if (neighbours[direction] != -1) made = true;
        }
    }
    return made;
}

// Either order counts as the same pair. Keeping it once gives each pair the same chance in the
// draw of resolveAreaConnections.
void World::addLinkPair(Level* a, Level* b) {
    for (const auto& [first, second] : linkPairs)
        if ((first == a && second == b) || (first == b && second == a)) return;
    linkPairs.emplace_back(a, b);
}

void World::collectLinkPairs(const AreaDefinition* a, const AreaDefinition* b,
                             std::vector<std::pair<Level*, Level*>>& out) const {
    out.clear();
    for (const auto& pair : linkPairs) {
        const AreaDefinition* first = pair.first->area;
        const AreaDefinition* second = pair.second->area;
        if ((first == a && second == b) || (first == b && second == a)) out.push_back(pair);
    }
}

// Gives two areas a single passage. If three pending pairs join them and the draw is 1, all three
// are closed and the second is then made the passage. That connects the areas, so their remaining
// pairs are skipped when the walk reaches them.
void World::resolveAreaConnections() {
    std::vector<std::pair<Level*, Level*>> joined;
    // Index walk: linking here never adds pairs, but stays safe if it did.
    for (size_t i = 0; i < linkPairs.size(); ++i) {
        AreaDefinition* a = linkPairs[i].first->area;
        AreaDefinition* b = linkPairs[i].second->area;
        if (!a || !b) continue;
        const bool sameSection = a->section == b->section;
        // Sections meet only through their start and end areas.
        if (a->isConnectedTo(b) || (!sameSection && !a->sectionEnd) || b->isConnectedTo(a) ||
            (!sameSection && !b->sectionEnd))
            continue;
        collectLinkPairs(a, b, joined);
        if (joined.empty()) continue;
        const int32_t chosen = randomInt(RandomWorld, int32_t(joined.size()));
        // Closing comes first because it covers the chosen pair too; the passage then overwrites
        // it.
        for (const auto& [first, second] : joined) linkLevels(first, second, EdgeClosed);
        linkLevels(joined[size_t(chosen)].first, joined[size_t(chosen)].second, EdgePassage);
    }
}
