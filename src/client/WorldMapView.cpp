// The map view: the explored images of one depth's levels laid out as the
// levels' grid in the world's ground plane, markers over them, dragged with
// the mouse and scrolled with the menu's bars; in gate mode a click on a
// gate sends the hero there.
#include <algorithm>
#include <cmath>
#include <limits>

#include "client/ClientSystem.h"
#include "client/CovenantClient.h"
#include "client/EntityClient.h"
#include "client/GameClient.h"
#include "client/InputRouting.h"
#include "client/PlayerClient.h"
#include "client/QuestClient.h"
#include "client/WorldMap.h"
#include "engine/core/ColorSystem.h"
#include "engine/core/StringUtils.h"
#include "engine/data/LocalizationTokens.h"
#include "engine/resources/Shader.h"
#include "gamedata/GameData.h"
#include "gamedata/NameTables.h"
#include "gamedata/TreatyTexts.h"
#include "graphics/GlApi.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/InputSystem.h"
#include "graphics/textures/TextureResource.h"
#include "ui/core/UIMenu.h"
#include "ui/core/UISystem.h"
#include "ui/widgets/UIScrollBar.h"
#include "worldgen/AreaFlagList.h"
#include "worldgen/Level.h"
#include "worldgen/World.h"

namespace {
// Entries of the colour system's table, looked up through tableColor.
constexpr int32_t kWhite = 0, kGreen = 2, kBlue = 3, kPurple = 7, kCyan = 8;
constexpr int32_t kCovenantColors = 149;
constexpr int32_t kNormalNpcType = 13;
// Mouse pixels per unit of bar movement: a drag of 43 pixels hands the bar 20.
constexpr float kDragDivisor = 2.15f;
const char* const kGateHint = "\n^c008$$WorldMapTeleportToGate$$";

// The fallback of 1 keeps the divisions in levelToWorld and updateExtentAndRecentre from dividing
// by zero before the game data is there.
float levelWidthUnits() { return gGameData && gGameData->levelWidth > 0.0f ? gGameData->levelWidth : 1.0f; }
float levelHeightUnits() { return gGameData && gGameData->levelHeight > 0.0f ? gGameData->levelHeight : 1.0f; }

bool levelLocation(int32_t level, int32_t& column, int32_t& row, int32_t& depth) {
    // Cleared first because placeShownLevel and updateExtentAndRecentre use the values without
    // testing the result.
    column = row = depth = 0;
    return level >= 0 && gWorld && gWorld->getLevelLocation(level, column, row, depth);
}

PlayerClient* localHero() { return gClientSystem && gClientSystem->inGame ? gClientSystem->hero.get() : nullptr; }

std::string levelName(int32_t level) { return gWorld ? gWorld->getLevelName(level) : std::string(); }
}  // namespace

void WorldMap::tableColor(int32_t index, float out[3]) {
    // White stands in while there is no colour system, so callers get a usable colour either way.
    const Color c = gColorSystem ? gColorSystem->getColor(index) : Color{1.0f, 1.0f, 1.0f};
    out[0] = c.red;
    out[1] = c.green;
    out[2] = c.blue;
}

void WorldMap::covenantColor(int32_t index, float out[3]) {
    tableColor(index >= 0 && index < kCovenantColors ? index : 0, out);
}

void WorldMap::bindWidgets() {
    menu_ = gUISystem ? gUISystem->findMenu("WorldMap") : nullptr;
    // A widget that is absent or of another type gives null, and the view then works without that
    // bar.
    vertical_ = gUISystem ? dynamic_cast<UIScrollBar*>(gUISystem->findWidget("WorldMap::VerticalScrollBar")) : nullptr;
    horizontal_ =
        gUISystem ? dynamic_cast<UIScrollBar*>(gUISystem->findWidget("WorldMap::HorizontalScrollBar")) : nullptr;
    // New bars know no range yet.
    verticalRange_ = horizontalRange_ = 0;
}

// Places a point of a level on the map's plane: the level's grid distance from level 0 in squares
// of kLevelUnits, moved by the player's position and the scroll, plus the point scaled to the
// square. With centred the point counts from the square's middle, otherwise from its corner. For a
// level two columns from the origin, a player at x 10, no scroll and a zero point, x is 522
// centred and 394 not. placeShownLevel must have run, since it sets the origin and offGrid_.
Vec2 WorldMap::levelToWorld(int32_t level, const Vec2& point, bool centred, bool project) const {
    int32_t column = 0, row = 0, depth = 0;
    if (level >= 0 && !offGrid_ && levelLocation(level, column, row, depth)) {
        column -= originColumn_;
        row -= originRow_;
    } else {
        column = row = 0;
    }
    WorldPosition player = gClientSystem ? gClientSystem->getPlayerPosition() : WorldPosition{};
    // A level below 0 means there is no position, so its coordinates must not move the map.
    if (player.level < 0) player.x = player.y = 0.0f;
    float x = kLevelUnits * float(column) + player.x;
    float y = kLevelUnits * float(row) + player.y;
    if (!centred) {
        x -= kLevelUnits / 2.0f;
        y -= kLevelUnits / 2.0f;
    }
    // Each bar moves the map along a diagonal of the plane: a horizontal step takes 4 from both x
    // and y, a vertical step adds 4 to x and takes 4 from y. updateExtentAndRecentre solves these
    // two equations for its centring, so both places must change together.
    x = x - 4.0f * float(scrollH_) + 4.0f * float(scrollV_);
    y = y - 4.0f * float(scrollH_) - 4.0f * float(scrollV_);
    // Level coordinates are scaled to the square: halfway across a level is 128 map units,
    // whatever the level's real width.
    x += kLevelUnits * point.x / levelWidthUnits();
    y += kLevelUnits * point.y / levelHeightUnits();
    // Images and markers are drawn from plane coordinates; hovering and text need the projected
    // screen point.
    if (!project || !gClientSystem) return Vec2{x, y};
    // The map is drawn at zoom 1, whatever the game's zoom.
    return gClientSystem->worldToScreen(WorldPosition{player.level, x, y, true}, false, false);
}

bool WorldMap::isLevelShown(int32_t level) const {
    const int32_t shown = getShownLevel();
    // Off the grid there are no neighbours to lay out, so the shown level stands alone. Otherwise
    // levels of the same depth appear together, except those with a negative column or row.
    if (offGrid_) return level == shown;
    int32_t column, row, depth, shownColumn, shownRow, shownDepth;
    if (!levelLocation(level, column, row, depth) || !levelLocation(shown, shownColumn, shownRow, shownDepth))
        return false;
    return depth == shownDepth && column >= 0 && row >= 0;
}

// Sizes the bars to the levels worth showing, then, while recentre_ is set, scrolls so that the
// player's place lies in the middle. Needs the origin and offGrid_ from placeShownLevel.
void WorldMap::updateExtentAndRecentre() {
    const int32_t shown = getShownLevel();
    int32_t shownColumn = 0, shownRow = 0, shownDepth = 0;
    levelLocation(shown, shownColumn, shownRow, shownDepth);
    int32_t extent = 32 * 2;
    if (!offGrid_ && gWorld) {
        int32_t mostColumns = 0, mostRows = 0;
        PlayerClient* hero = localHero();
        const AreaFlagList* gates = hero ? hero->areaLists[0].get() : nullptr;
        for (int32_t level = 0; level < gWorld->getLevelCount(); ++level) {
            int32_t column, row, depth;
            if (!levelLocation(level, column, row, depth) || depth != shownDepth) continue;
            const AreaFlagEntry* entry = gates ? gates->findByLevel(level, gWorld->getDifficulty()) : nullptr;
            bool quest = false;
            if (hero)
                for (int32_t slot = 0; slot < PlayerClient::kQuestSlots && !quest; ++slot)
                    quest = hero->questRecords[slot] && hero->questRecords[slot]->isOnLevel(level);
            // A level widens the range if it has a map record, a flagged gate entry or a quest of
            // the hero. The others must not, or the bars would scroll over empty ground.
            if (!getLevelMap(level, false) && !(entry && entry->flag) && !quest) continue;
            mostColumns = std::max(mostColumns, column - originColumn_);
            mostRows = std::max(mostRows, row - originRow_);
        }
        // With the farthest levels 2 columns and 1 row from the origin this is 32 * (2 + 1 + 2) =
        // 160, and the bars get a range of 480.
        extent = 32 * (mostColumns + mostRows + 2);
        for (auto [bar, range] : {std::pair{vertical_, &verticalRange_}, std::pair{horizontal_, &horizontalRange_}}) {
            // The range is handed over only when it differs from the last one given; bindWidgets
            // zeroes the remembered values so that new bars receive theirs.
            if (!bar || *range == extent) continue;
            *range = extent;
            bar->setRange(3 * extent, 60);
        }
    }
    if (recentre_) {
        int32_t column = 0, row = 0;
        if (shown >= 0 && !offGrid_) {
            column = shownColumn - originColumn_;
            row = shownRow - originRow_;
        }
        const WorldPosition player = gClientSystem ? gClientSystem->getPlayerPosition() : WorldPosition{};
        const float px = player.level >= 0 ? player.x : 0.0f, py = player.level >= 0 ? player.y : 0.0f;
        // The player's place on the plane as levelToWorld computes it, but without the player's
        // position and the scroll, which that method adds itself.
        const float x = kLevelUnits * float(column) - kLevelUnits / 2.0f + kLevelUnits * px / levelWidthUnits();
        const float y = kLevelUnits * float(row) - kLevelUnits / 2.0f + kLevelUnits * py / levelHeightUnits();
        // Solves levelToWorld's scroll terms for an offset that cancels x and y. For x 400 and y
        // 200, a is 100 and b is 50, so h is 75 and v is -25: 400 - 300 - 100 and 200 - 300 + 100
        // are both 0.
        const float a = x / 4.0f, b = y / 4.0f;
        const int32_t h = int32_t(std::floor((a + b) / 2.0f));
        const int32_t v = int32_t(std::floor(float(h) - a));
        auto place = [](UIScrollBar* bar, int32_t position) {
            // Keeps the position within the bar's items; a bar without items gets 0.
            if (bar) bar->scrollPosition = std::clamp(position, 0, std::max(bar->itemCount - 1, 0));
        };
        // The vertical bar runs against the offset: with a range of 160 and v at -25 its position
        // is 184, and the line that reads it back gives -25 again.
        place(vertical_, verticalRange_ - v - 1);
        place(horizontal_, h);
        // Taken from the bars and not from h and v, since the clamp may have moved them. Only
        // without a bar does the computed value count.
        if (vertical_) scrollV_ = verticalRange_ - vertical_->scrollPosition - 1;
        if (horizontal_) scrollH_ = horizontal_->scrollPosition;
        if (!vertical_) scrollV_ = v;
        if (!horizontal_) scrollH_ = h;
    }
}

// Draws in layers: level images, then zone names and the covenant key, then markers on top. The
// view is placed before anything is positioned, and markers are rebuilt each time so that hovering
// follows the cursor.
void WorldMap::draw() {
    GraphicsSystem* g = gGraphicsSystem;
    if (!g) return;
    // Asked for when first drawn: a run that never shows the map (a server,
    // a headless test) needs no map images.
    if (!stairsUp_.isSet()) loadShader("Textures/UI/stairsUp.tga", stairsUp_, ShaderLoadKind::Interface);
    if (!stairsDown_.isSet()) loadShader("Textures/UI/stairsDown.tga", stairsDown_, ShaderLoadKind::Interface);
    g->setupWorldView(1.0f, true, false);
    g->resetStateFor2D();
    gl.matrixMode(GL_PROJECTION);
    gl.loadMatrixf(g->projectionMatrix);
    gl.matrixMode(GL_MODELVIEW);
    gl.loadMatrixf(g->modelviewMatrix);
    // Must come before levelToWorld or isLevelShown is used, as both depend on the origin and
    // offGrid_.
    placeShownLevel();
    // Without a hero the draw ends here with recentre_ still set, so the centring waits for the
    // first draw that has one.
    if (!localHero()) return;
    updateExtentAndRecentre();

    const float white[3] = {1.0f, 1.0f, 1.0f};
    for (int32_t level = 0; level < levelMapCount(); ++level) {
        LevelMap* map = getLevelMap(level, false);
        if (!map || map->pixels.empty() || !isLevelShown(level)) continue;
        // Only a changed image goes to the card again.
        if (map->texture < 0) {
            makeTexture(*map);
        } else if (map->dirty) {
            // The texture keeps its size, so the new pixels are written into it in place instead
            // of making another.
            g->bindTexture(GLuint(map->texture));
            gl.texSubImage2D(GL_TEXTURE_2D, 0, 0, 0, size_, size_, GL_RGBA, GL_UNSIGNED_BYTE, map->pixels.data());
            map->dirty = false;
        }
        const Vec2 corner = levelToWorld(level, Vec2{}, false, false);
        // The quad is 257 units wide and high, so neighbouring levels overlap by one unit. A
        // texture that could not be made counts as 0.
        g->drawTextureQuad(GL_CLAMP_TO_EDGE, GLuint(std::max(map->texture, 0)), corner.x, corner.y,
                           corner.x + kLevelUnits + 1.0f, corner.y + kLevelUnits + 1.0f, white, 1.0f, 0.0f, 0.0f, 1.0f,
                           1.0f, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    buildMarkers();
    // Names and key are laid out in screen coordinates. The world view is set up again after them
    // because drawMarker works in plane coordinates.
    g->begin2D();
    drawZoneNames();
    drawCovenantKey();
    g->setupWorldView(1.0f, false, false);
    for (const WorldMapMarker& marker : markers_) drawMarker(marker);
    // Centring is done once; later draws leave the scroll to the player until something sets the
    // flag again.
    recentre_ = false;
}

// Takes level 0's place as the origin and finds whether the shown level lies off the grid, which a
// negative column or row tells. The other view methods read the results, so this runs first in
// draw and buildMarkers.
void WorldMap::placeShownLevel() {
    int32_t depth = 0, column = 0, row = 0;
    levelLocation(0, originColumn_, originRow_, depth);
    const int32_t shown = getShownLevel();
    offGrid_ = shown >= 0 && levelLocation(shown, column, row, depth) && (column < 0 || row < 0);
}

// Builds the whole list anew, then looks for the hovered marker. The placing is repeated here so
// that the method also works when called outside draw. Later markers are drawn over earlier ones.
void WorldMap::buildMarkers() {
    placeShownLevel();
    markers_.clear();
    PlayerClient* hero = localHero();
    // The hero's own mirror holds where it stands now.
    if (hero) addEntityMarker(*hero, 5);
    addEntityMarkers();
    addCovenantMarkers();
    addGateMarkers();
    addEdgeConnectionMarkers();
    addTownAreaMarkers();
    addRemotePlayerMarkers();
    if (gInputSystem) hoverAt(float(gInputSystem->cursorX), float(gInputSystem->cursorY));
}

// Picks the nearest marker on a shown level, measured on the screen, if it is closer than
// kHoverDistance. On equal distances the one added first wins. The size is doubled in the list
// itself, so the list must be rebuilt before the next call, or the same marker would grow again.
void WorldMap::hoverAt(float x, float y) {
    int32_t best = -1;
    float bestDistance = std::numeric_limits<float>::max();
    Vec2 bestPoint;
    for (size_t i = 0; i < markers_.size(); ++i) {
        const WorldMapMarker& m = markers_[i];
        if (!isLevelShown(m.position.level)) continue;
        const Vec2 s = levelToWorld(m.position.level, Vec2{m.position.x, m.position.y}, false, true);
        const float d = std::hypot(s.x - x, s.y - y);
        if (d < bestDistance) {
            bestDistance = d;
            best = int32_t(i);
            bestPoint = s;
        }
    }
    if (best >= 0 && bestDistance < kHoverDistance) {
        WorldMapMarker& m = markers_[size_t(best)];
        m.size *= 2.0f;
        toolTip_ = m.toolTip;
        toolTipSize_ = Vec2{m.size, m.size};
        // The tip's box is the enlarged marker's square: a marker of size 8 at 100, 100 gives a
        // box of 16 with its corner at 92, 92.
        toolTipPosition_ = Vec2{bestPoint.x - m.size / 2.0f, bestPoint.y - m.size / 2.0f};
        hovered_ = best;
    } else {
        toolTip_.clear();
        hovered_ = -1;
    }
}

void WorldMap::addMarker(const WorldPosition& at, const float color[3], int32_t kind, float size,
                         const std::string& tip, int32_t index) {
    WorldMapMarker m;
    m.position = at;
    std::copy(color, color + 3, m.color);
    m.kind = kind;
    m.size = size;
    m.toolTip = tip;
    m.index = index;
    markers_.push_back(std::move(m));
}

void WorldMap::addEntityMarker(const EntityClient& entity, int32_t kind) {
    float color[3];
    tableColor(entity.getOutlineColor(), color);
    // The index is the entity's number, but mouseButton has no command for kinds 0 and 5, so a
    // click on such a marker does nothing.
    addMarker(entity.position(), color, kind, 8.0f, entity.buildTooltip(true, true, false), entity.entityNumber());
}

void WorldMap::addEntityMarkers() {
    if (!gGameClient) return;
    for (int32_t i = 0; i < GameClient::kEntitySlots; ++i)
        if (const EntityClient* e = gGameClient->getEntity(i); e && e->isShownOnMiniMap(true)) addEntityMarker(*e, 0);
}

void WorldMap::addCovenantMarkers() {
    if (!gGameClient) return;
    const bool gateMode = isGateMode();
    for (int32_t i = 0; i < gGameClient->covenantCount(); ++i) {
        const CovenantClient* c = gGameClient->getCovenant(i, false);
        // Skipping a destroyed covenant does not renumber the rest: the index on a marker stays
        // the covenant's own slot, which the click sends.
        if (!c || c->destroyed) continue;
        float color[3];
        covenantColor(c->getColor(), color);
        std::string tip = formatString("%s $$WorldMapCovenantLocation$$", formatCovenantName(c).c_str());
        if (gateMode) tip += "\n^c008$$WorldMapTeleportToCovenant$$";
        addMarker(c->home, color, 2, 8.0f, tip, i);
    }
}

// Adds the hero's own gate, the flagged level gates, the connecting gates the hero has seen, and
// the town and covenant gates. In gate mode the level, town and covenant gates are drawn larger,
// and the clickable ones carry the hint.
void WorldMap::addGateMarkers() {
    PlayerClient* hero = localHero();
    if (!hero || !gWorld) return;
    const bool gateMode = isGateMode();
    const float s = gateMode ? 12.0f : 8.0f;
    const std::string hint = gateMode ? kGateHint : "";
    float cyan[3], white[3];
    tableColor(kCyan, cyan);
    tableColor(kWhite, white);
    // Shares kind 1 with the level gates but has index -1, so a click on it sends nothing.
    if (hero->townGate.level != -1) addMarker(hero->townGate, cyan, 1, 12.0f, "$$WorldMapPlayersGate$$", -1);
    if (const AreaFlagList* gates = hero->areaLists[0].get()) {
        for (int32_t i = 0; i < gates->count(); ++i) {
            const AreaFlagEntry* e = gates->entries[size_t(i)].get();
            if (!e || !e->flag) continue;
            // The index is the entry's place in the gate list, not the level number, and the
            // "gate" command sends it. A position with level -1 still takes a marker, but
            // isLevelShown keeps it from being drawn or hovered.
            addMarker(getGatePosition(e->levelIndex), cyan, 1, s,
                      formatString("%s $$Gate$$", levelName(e->levelIndex).c_str()) + hint, i);
        }
    }
    if (gGameData && gGameData->spawnConnectingGates) {
        const float ts = gGameData->tileSize > 0.0f ? gGameData->tileSize : 1.0f;
        for (int32_t m = 0; m < levelMapCount(); ++m) {
            const Level* level = gWorld->getLevel(m);
            if (!level) continue;
            for (int32_t i = 0; i < level->getConnectionCount(); ++i) {
                const WorldPosition q = getConnectionPosition(m, i);
                WorldPosition ignored;
                int32_t target = -1, targetConnection = -1;
                level->getConnection(i, ignored, target, targetConnection);
                // Tests the tile the gate stands on: with a tile size of 2, x 37 is tile 18. The
                // negated form also skips a value that is not a number.
                if (!(visibilityAt(int32_t(q.x / ts), int32_t(q.y / ts), q.level) > 0.25f)) continue;
                const std::string tip = target == 0 ? std::string("$$GateToHome$$")
                                                    : formatString("$$WorldMapTo$$ %s", levelName(target).c_str());
                // The image follows the level numbers: from level 3 to 4 it is the stairs down,
                // from 4 to 3 the stairs up.
                addMarker(q, white, m < target ? 7 : 6, 12.0f, tip, -1);
            }
        }
    }
    // The index is the gate's place in townGatePositions, which the "gateTown" command sends.
    for (size_t i = 0; i < gWorld->townGatePositions.size(); ++i)
        addMarker(gWorld->getTownGatePosition(int32_t(i)), cyan, 4, s, "$$WorldMapTownGate$$" + hint, int32_t(i));
    // Not clickable: the server takes no index for the covenant gate.
    if (gWorld->playerGatePosition.level != -1)
        addMarker(gWorld->playerGatePosition, cyan, 4, s, "$$CovenantGate$$", -1);
}

void WorldMap::addEdgeConnectionMarkers() {
    // Only levels with a map record are asked, so an unvisited level adds no openings.
    for (int32_t m = 0; m < levelMapCount(); ++m)
        if (getLevelMap(m, false)) appendEdgeConnections(m, markers_);
}

// For each of the four sides with a neighbour and an opening, finds the tile in the middle of the
// opening's block and adds a marker if that tile is visible enough. One marker object is reused,
// and its index stays -1, so these are not clickable.
void WorldMap::appendEdgeConnections(int32_t m, std::vector<WorldMapMarker>& out) const {
    Level* level = gWorld ? gWorld->getLevel(m) : nullptr;
    if (!level || !gGameData) return;
    const int32_t bw = gGameData->blockTileWidth, bh = gGameData->blockTileHeight;
    const int32_t tw = gGameData->levelTileWidth, th = gGameData->levelTileHeight;
    const float ts = gGameData->tileSize;
    // Entry i is the neighbour slot for side i as getBottleneckPosition counts them. The switch
    // below uses the same side order: high y, low x, high x, low y.
    const int32_t slots[4] = {1, 7, 3, 5};
    WorldMapMarker marker;
    tableColor(kPurple, marker.color);
    marker.kind = 3;
    marker.size = 8.0f;
    for (int32_t side = 0; side < 4; ++side) {
        const int32_t neighbour = level->neighbours[slots[side]];
        const int32_t t = level->getBottleneckPosition(side);
        if (neighbour < 0 || t < 0) continue;
        int32_t x = 0, y = 0;
        WorldPosition at{m, 0.0f, 0.0f, true};
        switch (side) {
            case 0:
                // The opening is given as a block number: block 3 with blocks 8 tiles wide is tile
                // 28. The visibility is asked for the outermost row of tiles, while the marker
                // sits on the level's very edge.
                x = t * bw + bw / 2, y = th - 1;
                at.x = float(x) * ts + ts / 2.0f, at.y = levelHeightUnits();
                break;
            case 1:
                x = 0, y = t * bh + bh / 2;
                at.x = 0.0f, at.y = float(y) * ts + ts / 2.0f;
                break;
            case 2:
                x = tw - 1, y = t * bh + bh / 2;
                at.x = levelWidthUnits(), at.y = float(y) * ts + ts / 2.0f;
                break;
            default:
                x = t * bw + bw / 2, y = 0;
                at.x = float(x) * ts + ts / 2.0f, at.y = 0.0f;
                break;
        }
        if (!(visibilityAt(x, y, m) > 0.5f)) continue;
        marker.position = at;
        marker.toolTip =
            makeLocToken("WorldMapConnectionFromXToY", "%s %s", levelName(m).c_str(), levelName(neighbour).c_str());
        out.push_back(marker);
    }
}

void WorldMap::addTownAreaMarkers() {
    if (!gGameClient || !gWorld) return;
    for (size_t i = 0; i < gGameClient->townNpcs.size(); ++i) {
        const int32_t type = gGameClient->townNpcs[i].npcType;
        // The list index serves both the NPC's type and its position in the world, so the two must
        // stay in step. Types 0 and kNormalNpcType get no area marker.
        if (type == 0 || type == kNormalNpcType || !gWorld->hasNpcPosition(int32_t(i))) continue;
        float color[3];
        tableColor(type >= 6 && type <= 9 ? kCyan : kBlue, color);
        addMarker(gWorld->getNpcPosition(int32_t(i)), color, 0, 8.0f,
                  formatString("$$NpcType%s$$ $$WorldMapArea$$", npcTypeName(type).c_str()), -1);
    }
}

void WorldMap::addRemotePlayerMarkers() { appendRemotePlayers(8.0f, markers_); }

void WorldMap::appendRemotePlayers(float size, std::vector<WorldMapMarker>& out) {
    if (!gClientSystem || !gGameClient || !gClientSystem->isNetworkGame()) return;
    WorldMapMarker marker;
    tableColor(kGreen, marker.color);
    marker.size = size;
    const auto& slots = gClientSystem->playerList.slots;
    for (size_t i = 0; i < slots.size(); ++i) {
        // A slot may name an entity the table does not hold; such a player is still listed, at the
        // position kept in the player list.
        if (slots[i].name.empty() || (slots[i].entity != -1 && gGameClient->getEntity(slots[i].entity))) continue;
        marker.position = WorldPosition{slots[i].level, slots[i].x, slots[i].y, true};
        marker.toolTip = gClientSystem->getPlayerListName(int32_t(i));
        out.push_back(marker);
    }
}

// Draws the image centred on the marker's point, tinted with its colour, in the plane coordinates
// of the world view. The caller must have set that view up.
void WorldMap::drawMarker(const WorldMapMarker& marker) {
    if (!gGraphicsSystem || !isLevelShown(marker.position.level)) return;
    const Vec2 p = levelToWorld(marker.position.level, Vec2{marker.position.x, marker.position.y}, false, false);
    // Covenants and the other kinds use two standard images; the two stair kinds replace them with
    // the images draw asked for.
    const ResourceHandle* image = &gGraphicsSystem->standardHandle(marker.kind == 2 ? 7 : 4);
    if (marker.kind == 6) image = &stairsUp_;
    if (marker.kind == 7) image = &stairsDown_;
    const TextureResource* texture = gGraphicsSystem->getShaderTexture(*image);
    const float h = marker.size / 2.0f;
    gGraphicsSystem->drawTextureQuad(GL_CLAMP_TO_EDGE, texture ? GLuint(std::max(texture->glName, 0)) : 0, p.x - h,
                                     p.y - h, p.x + h, p.y + h, marker.color, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f,
                                     GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// Names the shown levels that have a map record or a quest of the hero, the latter in green. It
// runs only while the zone name variable is on.
void WorldMap::drawZoneNames() {
    if (!gGraphicsSystem || !gWorld || !showZoneNames_.isValid() || !showZoneNames_.boolValue()) return;
    PlayerClient* hero = localHero();
    const ResourceHandle& font = gGraphicsSystem->standardHandle(3);
    float white[3], green[3];
    tableColor(kWhite, white);
    tableColor(kGreen, green);
    for (int32_t level = 0; level < gWorld->getLevelCount(); ++level) {
        bool quest = false;
        if (hero)
            for (int32_t slot = 0; slot < PlayerClient::kQuestSlots && !quest; ++slot)
                quest = hero->questRecords[slot] && hero->questRecords[slot]->isOnLevel(level);
        if ((!getLevelMap(level, false) && !quest) || !isLevelShown(level)) continue;
        const Vec2 s = levelToWorld(level, Vec2{}, true, true);
        const std::string name = levelName(level);
        const TextSize size = gGraphicsSystem->measureText(name, font);
        // Off the grid the name is moved by 70 pixels, away from the middle of the only level
        // shown. The casts below drop the fraction so that text starts on whole pixels.
        const float y = s.y - size.height / 2.0f - (offGrid_ ? 70.0f : 0.0f);
        gGraphicsSystem->drawText(name, font, float(int32_t(s.x - size.width / 2.0f)), float(int32_t(y)),
                                  quest ? green : white, false, 1.0f);
    }
}

void WorldMap::drawCovenantKey() {
    if (!gGraphicsSystem || !gGameClient || !gUISystem) return;
    const int32_t n = gGameClient->covenantCount();
    const Vec2 origin = gUISystem->worldMapKeyPosition;
    const float line = gUISystem->worldMapKeyLineSpace, size = gUISystem->worldMapKeyMarkerSize;
    float white[3];
    tableColor(kWhite, white);
    const TextureResource* cross = gGraphicsSystem->getShaderTexture(gGraphicsSystem->standardHandle(6));
    for (int32_t i = 0; i < n; ++i) {
        const CovenantClient* c = gGameClient->getCovenant(i, false);
        if (!c || c->destroyed) continue;
        // Rows are counted back from the origin: with three covenants, an origin at 300 and a line
        // of 20, they stand at 240, 260 and 280. A destroyed covenant leaves its row empty.
        const float y = origin.y - float(n - i) * line;
        float color[3];
        covenantColor(c->getColor(), color);
        gGraphicsSystem->drawRawImage2D(cross ? GLuint(std::max(cross->glName, 0)) : 0, origin.x, y, origin.x + size,
                                        y + size, color, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f);
        // The text offset is a screen position of its own and is not added to the origin.
        gGraphicsSystem->drawText(formatCovenantName(c), keyFont_, float(int32_t(gUISystem->worldMapKeyTextOffset)),
                                  float(int32_t(y)), white, false, 1.0f);
    }
}

// While the map is shown every button event counts as taken. Button 0 drags the map; any other
// button, pressed in gate mode over a clickable marker, sends the hero there.
bool WorldMap::mouseButton(int32_t button, bool down, int32_t x, int32_t y) {
    if (!isShown()) return false;
    if (button != 0) {
        // The index is checked against the list because hovered_ is kept apart from markers_,
        // which buildMarkers empties and refills.
        if (!down || !isGateMode() || hovered_ < 0 || size_t(hovered_) >= markers_.size()) return true;
        const WorldMapMarker& m = markers_[size_t(hovered_)];
        // The kind decides what the marker's index means, and each command reads its own list:
        // kind 1 with index 3 sends "gate 3". Other kinds have no command.
        const char* command = m.kind == 1   ? "gate"
                              : m.kind == 2 ? "gateToCovenant"
                              : m.kind == 4 ? "gateTown"
                                            : nullptr;
        if (!command || m.index == -1) return true;
        if (gClientSystem) gClientSystem->sendCommand(formatString("%s %d", command, m.index));
        // Closes the map once the command is sent.
        drawWorldMap_.setText("0");
        return true;
    }
    if (down) {
        // The first press only takes the mouse and notes the point. Each further down event moves
        // the bars by the distance since the last one, so the point is renewed every time. Moving
        // the mouse towards smaller coordinates raises the bar positions.
        if (!dragging_) {
            dragging_ = true;
            inputButtonHook = &WorldMap::capturedMouseButton;
        } else {
            if (vertical_) vertical_->drag((dragY_ - float(y)) / kDragDivisor);
            if (horizontal_) horizontal_->drag((dragX_ - float(x)) / kDragDivisor);
        }
        dragX_ = float(x);
        dragY_ = float(y);
        return true;
    }
    if (dragging_) {
        dragging_ = false;
        // The hook is cleared only if it is still this view's, so that a capture taken over by
        // something else is not dropped.
        if (inputButtonHook == &WorldMap::capturedMouseButton) inputButtonHook = nullptr;
    }
    return true;
}

// Static because the hook holds a plain function; it passes the event on to the program's map, if
// there is one.
bool WorldMap::capturedMouseButton(int32_t button, bool down, int32_t x, int32_t y) {
    return gWorldMap && gWorldMap->mouseButton(button, down, x, y);
}

// The outputs are written only when the answer is true. The text and box are those of the last
// hoverAt, so they are as fresh as the last marker list.
bool WorldMap::getToolTip(std::string& text, Vec2& position, Vec2& size, float& alpha) const {
    if (!isShown()) return false;
    if (!toolTip_.empty()) {
        text = toolTip_;
        position = toolTipPosition_;
        size = toolTipSize_;
        alpha = 1.0f;
        return true;
    }
    return false;
}
