/*
 * Keeps one square RGBA image per level, in which a pixel's colour comes from the look of its tile
 * and its alpha tells how far the tile is explored. Each frame update first drops the images if
 * another world is running, then brings the map menu in line with the user variable, and explores
 * around the hero when he has entered a new tile. Images are made on first need and marked dirty
 * when changed, which tells that their texture is out of date. The positions of gates and level
 * connections are kept beside the images, with the world's own data as the fallback.
 */
#include "client/WorldMap.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "client/ClientSystem.h"
#include "client/EntityClient.h"
#include "client/GameClient.h"
#include "client/InputRouting.h"
#include "client/PlayerClient.h"
#include "engine/console/CommandSystem.h"
#include "engine/core/PlatformSystem.h"
#include "engine/core/Print.h"
#include "engine/resources/ResourceSystem.h"
#include "engine/resources/Shader.h"
#include "gamedata/GameData.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/InputSystem.h"
#include "graphics/textures/TextureResource.h"
#include "ui/core/UISystem.h"
#include "ui/widgets/UIScrollBar.h"
#include "worldgen/AreaDefinition.h"
#include "worldgen/Level.h"
#include "worldgen/World.h"

WorldMap* gWorldMap = nullptr;

namespace {
// The entity kinds a spot must be free of before the hero explores from it.
constexpr uint32_t kExploreSolidMask = 21;
const WorldPosition kNoPosition{-1, 0.0f, 0.0f, true};

// Never zero or negative, as positions are divided by it throughout.
float tileSize() { return gGameData && gGameData->tileSize > 0.0f ? gGameData->tileSize : 1.0f; }

uint8_t clampByte(float v) { return uint8_t(std::clamp(v, 0.0f, 255.0f)); }
}  // namespace

WorldMap::WorldMap(int32_t size) : size_(std::max(size, 0)) {}

WorldMap::~WorldMap() { shutdown(); }

void WorldMap::initialize() {
    if (gUserVarSystem) {
        drawWorldMap_ = gUserVarSystem->getVar("drawWorldMap", "0");
        showZoneNames_ = gUserVarSystem->getVar("wm_showZoneNames", "1");
    }
    bindWidgets();
    if (gUISystem && gResourceSystem && !gUISystem->worldMapKeyFontName.empty())
        gResourceSystem->request(gUISystem->worldMapKeyFontName, keyFont_);
    // Images are allocated and indexed with size_, so it must not change while level maps exist.
    if (gGameData) size_ = std::max(gGameData->levelTileWidth, 0);
    // Registered once, however often initialize runs. The commands go through gWorldMap rather
    // than this object, so it must be set whenever one is run.
    if (gCommandSystem && !initialized_) {
        gCommandSystem->registerCommand([](const CommandArgs&) { gWorldMap->cmdClearMap(); }, "", "clearMap", "",
                                        "Clears the current map");
        gCommandSystem->registerCommand([](const CommandArgs&) { gWorldMap->cmdShowMapAbove(); }, "", "showMapAbove",
                                        "", "Shows the map above the current show level");
        gCommandSystem->registerCommand([](const CommandArgs&) { gWorldMap->cmdShowMapBelow(); }, "", "showMapBelow",
                                        "", "Shows the map below the current show level");
    }
    initialized_ = true;
}

void WorldMap::shutdown() {
    // The hook is shared, so it is cleared only while it is still ours.
    if (dragging_ && inputButtonHook == &WorldMap::capturedMouseButton) inputButtonHook = nullptr;
    dragging_ = false;
    toolTip_.clear();
    markers_.clear();
    stairsUp_.release();
    stairsDown_.release();
    keyFont_.release();
    clearLevelMaps();
}

bool WorldMap::runningWorld(int32_t& adventure, uint32_t& identity) {
    if (!gWorld || !gWorld->isBuilt()) return false;
    adventure = int32_t(gWorld->getWorldSizeIndex());
    identity = uint32_t(gWorld->seed);
    return true;
}

// While no world is built the old maps stay; they go once a world with another size index or seed
// is running.
void WorldMap::checkWorld() {
    int32_t adventure = -1;
    uint32_t identity = 0;
    if (runningWorld(adventure, identity) && (adventure != adventure_ || identity != identity_))
        reset(adventure, identity);
}

void WorldMap::reset(int32_t adventure, uint32_t identity) {
    clearLevelMaps();
    adventure_ = adventure;
    identity_ = identity;
    shownLevelOffset = 0;
    hovered_ = -1;
    // Forgets the last tile, so the next update explores even if the hero stands on the same
    // coordinates as in the old world.
    lastLevel_ = lastX_ = lastY_ = -1;
    recentre_ = true;
}

void WorldMap::clearLevelMaps() {
    for (auto& map : levelMaps_)
        if (map) deleteTexture(*map);
    levelMaps_.clear();
}

// Levels skipped over stay null: asking for level 3 on an empty list makes four slots and one map.
// The maps are held by pointer, so a LevelMap or pixel pointer handed out earlier survives the
// growth of the list, until clearLevelMaps.
LevelMap* WorldMap::getLevelMap(int32_t level, bool create) {
    if (level < 0) return nullptr;
    if (size_t(level) < levelMaps_.size() && levelMaps_[size_t(level)]) return levelMaps_[size_t(level)].get();
    if (!create) return nullptr;
    if (levelMaps_.size() <= size_t(level)) levelMaps_.resize(size_t(level) + 1);
    auto map = std::make_unique<LevelMap>();
    map->pixels.assign(size_t(size_) * size_t(size_) * 4, 0);
    levelMaps_[size_t(level)] = std::move(map);
    return levelMaps_[size_t(level)].get();
}

uint8_t* WorldMap::getLevelPixels(int32_t level, bool create) {
    LevelMap* map = getLevelMap(level, create);
    return map && !map->pixels.empty() ? map->pixels.data() : nullptr;
}

float WorldMap::exploredAlpha(int32_t level, int32_t x, int32_t y, bool resolved) const {
    if (!resolved && gWorld) level = gWorld->resolveNeighbourTile(level, x, y);
    if (level < 0 || size_t(level) >= levelMaps_.size() || !levelMaps_[size_t(level)]) return 0.0f;
    const LevelMap& map = *levelMaps_[size_t(level)];
    if (map.pixels.empty() || x < 0 || y < 0 || x >= size_ || y >= size_) return 0.0f;
    // Four bytes per pixel, row by row, alpha last: for size 10, the tile x = 2, y = 1 has its
    // alpha at (10 + 2) * 4 + 3 = 51.
    const uint8_t value = map.pixels[(size_t(y) * size_t(size_) + size_t(x)) * 4 + 3];
    if (value == 0) return 0.0f;
    if (value == kFullyExplored) return 1.0f;
    return float(value) / 255.0f;
}

// Smooths the explored state of a tile with that of its neighbours. Each corner is judged by its
// three tiles and the best corner counts as much as the tile itself: an explored tile with nothing
// explored around it gives (0 + 3) / 6 = 0.5, and one fully explored corner is enough for 1.
// Results from 0.95 up are rounded to 1.
float WorldMap::visibilityAt(int32_t x, int32_t y, int32_t level) const {
    if (gWorld) level = gWorld->resolveNeighbourTile(level, x, y);
    if (level < 0) return 0.0f;
    auto at = [&](int32_t dx, int32_t dy) { return exploredAlpha(level, x + dx, y + dy, false); };
    const float c = at(0, 0);
    const float q = std::max({at(-1, 0) + at(-1, 1) + at(0, 1), at(0, 1) + at(1, 1) + at(1, 0),
                              at(1, 0) + at(1, -1) + at(0, -1), at(0, -1) + at(-1, -1) + at(-1, 0)});
    const float v = (q + 3.0f * c) / 6.0f;
    return v >= 0.95f ? 1.0f : v;
}

void WorldMap::tileColor(int32_t level, int32_t x, int32_t y, uint8_t rgb[3], bool& fromEntity) const {
    rgb[0] = rgb[1] = rgb[2] = 0;
    fromEntity = false;
    if (gWorld) level = gWorld->resolveNeighbourTile(level, x, y);
    if (level < 0) return;
    ResourceHandle shader;
    if (gGameClient) {
        // The map look comes with a reference of ours.
        shader.index = gGameClient->getMapShaderAt(x, y, level);
        fromEntity = shader.isSet();
    }
    // The look of an entity on the tile goes before that of the tile itself; with neither, the
    // colour stays black.
    if (!shader.isSet() && gWorld) shader = gWorld->getMapTileShader(level, x, y);
    if (!shader.isSet() || !gGraphicsSystem) return;
    const TextureResource* texture = gGraphicsSystem->getShaderTexture(shader);
    if (!texture || texture->level1x1.size() < 3) return;
    for (int i = 0; i < 3; ++i) rgb[i] = clampByte(float(texture->level1x1[size_t(i)]));
}

// Takes y before x. The pixels must be those of the given level, or the dirty mark is not set and
// the texture keeps the old picture.
void WorldMap::setExplored(int32_t y, int32_t x, int32_t level, int32_t value, uint8_t* pixels) {
    if (!pixels || x < 0 || y < 0 || x >= size_ || y >= size_) return;
    uint8_t rgb[3];
    bool fromEntity = false;
    tileColor(level, x, y, rgb, fromEntity);
    uint8_t* p = pixels + (size_t(y) * size_t(size_) + size_t(x)) * 4;
    std::memcpy(p, rgb, 3);
    const uint8_t explored = uint8_t(std::clamp(value, 0, 255));
    // A tile whose look comes from an entity gets its own mark, so the early skip of
    // kFullyExplored pixels in explore does not apply to it.
    p[3] = explored == kFullyExplored && fromEntity ? kExploredByEntity : explored;
    if (LevelMap* map = getLevelMap(level, false); map && map->pixels.data() == pixels) map->dirty = true;
}

// Walks a square of tiles centred on the hero's tile and lets the distance from his exact position
// decide, so the result is round. Each point is normalized first, so near an edge the neighbouring
// level gets explored too, with an image made for it if it is loaded.
void WorldMap::explore(const WorldPosition& player) {
    const float ts = tileSize();
    const int32_t tileX = int32_t(std::floor(player.x / ts)), tileY = int32_t(std::floor(player.y / ts));
    const float cx = (float(tileX) + 0.5f) * ts, cy = (float(tileY) + 0.5f) * ts;
    const int32_t height = gGameData ? gGameData->levelTileHeight : 0;
    for (float dx = -kFadeRadius; dx <= kFadeRadius; dx += ts) {
        for (float dy = -kFadeRadius; dy <= kFadeRadius; dy += ts) {
            WorldPosition point{player.level, cx + dx, cy + dy, true};
            point.normalize();
            if (point.level < 0) continue;
            const int32_t x = int32_t(std::floor(point.x / ts)), y = int32_t(std::floor(point.y / ts));
            if (x < 0 || y < 0 || x >= size_ || y >= height || y >= size_) continue;
            if (!gWorld || !gWorld->isLevelLoaded(point.level)) continue;
            uint8_t* pixels = getLevelPixels(point.level, true);
            if (!pixels) continue;
            const uint8_t old = pixels[(size_t(y) * size_t(size_) + size_t(x)) * 4 + 3];
            // Skips finished tiles before the visibility test is made for them.
            if (old == kFullyExplored) continue;
            const Vec2 offset = player.offsetTo(point);
            const float d = std::sqrt(offset.x * offset.x + offset.y * offset.y);
            const bool visible = gGameClient && gGameClient->isPositionVisible(point);
            int32_t value = 0;
            // Full inside the seen radius, then falling evenly to 0 at the fade radius: halfway
            // between the two gives int(0.5 * 255) = 127. A tile out of sight gives 0 at each
            // distance.
            if (d <= kSeenRadius)
                value = visible ? kFullyExplored : 0;
            else if (d < kFadeRadius)
                value = visible ? int32_t((1.0f - (d - kSeenRadius) / (kFadeRadius - kSeenRadius)) * 255.0f) : 0;
            // Values only rise here, so a tile does not fade again when the hero walks away or
            // loses sight of it.
            if (old < value) setExplored(y, x, point.level, value, pixels);
        }
    }
}

void WorldMap::update() {
    checkWorld();
    if (adventure_ == -1) return;
    const bool shown = isShown();
    if (gUISystem) {
        UIMenu* menu = gUISystem->findMenu("WorldMap");
        // The user variable rules and the menu follows it. Hiding the map also forgets the chosen
        // level and the scrolled place, so it opens again on the hero.
        if (!shown) {
            if (menu && gUISystem->isMenuShown("WorldMap")) gUISystem->popMenu(menu);
            recentre_ = true;
            shownLevelOffset = 0;
        } else if (menu && !gUISystem->isMenuShown("WorldMap")) {
            gUISystem->pushMenu(menu);
        }
    }
    if (!gGameClient || !gGameClient->inGame || !gClientSystem || !gClientSystem->hero) return;
    const WorldPosition player = gClientSystem->getPlayerPosition();
    if (player.level < 0) return;
    // A held button is fed back with the cursor's place each frame to carry the drag on; if the
    // map was hidden meanwhile, the drag ends and the hook is given up.
    if (dragging_ && shown && gInputSystem) {
        mouseButton(0, true, gInputSystem->cursorX, gInputSystem->cursorY);
    } else if (dragging_) {
        dragging_ = false;
        if (inputButtonHook == &WorldMap::capturedMouseButton) inputButtonHook = nullptr;
    }
    // The vertical bar counts the other way round: with a range of 100, position 0 gives 99 and
    // position 99 gives 0.
    if (vertical_) scrollV_ = verticalRange_ - vertical_->scrollPosition - 1;
    if (horizontal_) scrollH_ = horizontal_->scrollPosition;
    PlayerClient& hero = *gClientSystem->hero;
    const float ts = tileSize();
    const int32_t x = int32_t(std::floor(player.x / ts)), y = int32_t(std::floor(player.y / ts));
    if (hero.hasLostChallenge() || (x == lastX_ && y == lastY_ && player.level == lastLevel_)) return;
    // Leaves before the tile is remembered, so a spot that is not free is tried again in the next
    // frame.
    if (!hero.testPosition(hero.origin(), kExploreSolidMask)) return;
    lastLevel_ = player.level;
    lastX_ = x;
    lastY_ = y;
    explore(player);
}

// Records where a gate entity really stands, which getGatePosition and getConnectionPosition then
// prefer to the level's own data. Without a target level it is the level's gate, except on level 0
// or with a teleport offset; otherwise it stands for each connection of its level that leads to
// the target level.
void WorldMap::addEntityLevel(const EntityClient& gate, const WorldPosition& target) {
    const WorldPosition at = gate.origin();
    const int32_t level = at.level;
    if (target.level == -1) {
        if (level <= 0 || gate.keys.teleportLevelOffset != 0) return;
        if (LevelMap* map = getLevelMap(level, true)) map->gate = WorldPosition{at.level, at.x, at.y, true};
        return;
    }
    LevelMap* map = getLevelMap(level, true);
    const Level* found = gWorld ? gWorld->getLevel(level) : nullptr;
    if (!map || !found) return;
    for (int32_t i = 0; i < found->getConnectionCount() && i < kMaxConnections; ++i) {
        WorldPosition position;
        int32_t targetLevel = -1, targetConnection = -1;
        found->getConnection(i, position, targetLevel, targetConnection);
        if (targetLevel != target.level) continue;
        // Gaps are filled with level -1, which getConnectionPosition reads as not recorded.
        if (map->connections.size() <= size_t(i)) map->connections.resize(size_t(i) + 1, kNoPosition);
        map->connections[size_t(i)] = WorldPosition{at.level, at.x, at.y, true};
    }
}

WorldPosition WorldMap::getGatePosition(int32_t level) const {
    if (level >= 0 && size_t(level) < levelMaps_.size() && levelMaps_[size_t(level)] &&
        levelMaps_[size_t(level)]->gate.level != -1)
        return levelMaps_[size_t(level)]->gate;
    return gWorld ? gWorld->getLevelSpawnGatePosition(level) : kNoPosition;
}

WorldPosition WorldMap::getConnectionPosition(int32_t level, int32_t i) const {
    if (level >= 0 && i >= 0 && size_t(level) < levelMaps_.size() && levelMaps_[size_t(level)]) {
        const auto& list = levelMaps_[size_t(level)]->connections;
        if (size_t(i) < list.size() && list[size_t(i)].level != -1) return list[size_t(i)];
    }
    const Level* found = gWorld ? gWorld->getLevel(level) : nullptr;
    if (!found) return kNoPosition;
    WorldPosition position;
    int32_t target = -1, targetConnection = -1;
    found->getConnection(i, position, target, targetConnection);
    return position;
}

void WorldMap::revealTown() {
    checkWorld();
    uint8_t* pixels = getLevelPixels(0, true);
    if (!pixels) return;
    for (int32_t y = 0; y < size_; ++y)
        for (int32_t x = 0; x < size_; ++x) setExplored(y, x, 0, kFullyExplored, pixels);
    // Sets no dirty mark itself; the setExplored calls above have already done so.
    removeStrayPixels(pixels);
}

// Blackens single bright specks and keeps their alpha. A candidate has at least one channel at 255
// and only pure black or pure white neighbours: (255, 0, 0) amid black is cleared, but stays
// beside (90, 60, 30). Neighbours beyond the edge are not counted.
void WorldMap::removeStrayPixels(uint8_t* pixels) const {
    if (!pixels) return;
    const size_t n = size_t(size_);
    // Judged on the image as it was, so one cleared pixel clears no other.
    const std::vector<uint8_t> before(pixels, pixels + n * n * 4);
    auto plain = [&](int32_t x, int32_t y) {
        const uint8_t* p = &before[(size_t(y) * n + size_t(x)) * 4];
        return (p[0] == 0 && p[1] == 0 && p[2] == 0) || (p[0] == 255 && p[1] == 255 && p[2] == 255);
    };
    for (int32_t y = 0; y < size_; ++y) {
        for (int32_t x = 0; x < size_; ++x) {
            const uint8_t* p = &before[(size_t(y) * n + size_t(x)) * 4];
            if (p[0] != 255 && p[1] != 255 && p[2] != 255) continue;
            bool alone = true;
            for (int32_t dy = -1; dy <= 1 && alone; ++dy)
                for (int32_t dx = -1; dx <= 1 && alone; ++dx) {
                    if ((dx == 0 && dy == 0) || x + dx < 0 || y + dy < 0 || x + dx >= size_ || y + dy >= size_)
                        continue;
                    alone = plain(x + dx, y + dy);
                }
            if (alone) std::memset(pixels + (size_t(y) * n + size_t(x)) * 4, 0, 3);
        }
    }
}

bool WorldMap::isShown() const { return drawWorldMap_.get() && drawWorldMap_.boolValue(); }

bool WorldMap::isGateMode() const {
    return gClientSystem && gClientSystem->hero && gClientSystem->inGame && gClientSystem->hero->getCursorType() == 14;
}

// An offset of 0 shows the hero's level; -1 means he is on none.
int32_t WorldMap::getShownLevel() const {
    const int32_t level = gClientSystem ? gClientSystem->getPlayerPosition().level : -1;
    return level < 0 ? -1 : level + shownLevelOffset;
}

// Wipes the shown level but keeps its connections on the map. Their visibility has to be read
// before the wipe, as it is worked out from the very pixels being cleared.
void WorldMap::cmdClearMap() {
    if (adventure_ == -1) return;
    const int32_t level = getShownLevel();
    uint8_t* pixels = getLevelPixels(level, false);
    const Level* found = gWorld ? gWorld->getLevel(level) : nullptr;
    if (!pixels || !found) return;
    const float ts = tileSize();
    std::vector<std::pair<WorldPosition, float>> seen;
    for (int32_t i = 0; i < found->getConnectionCount(); ++i) {
        const WorldPosition at = getConnectionPosition(level, i);
        float v = visibilityAt(int32_t(at.x / ts), int32_t(at.y / ts), at.level);
        // A connection at least a quarter visible comes back fully explored; a weaker one keeps
        // its value, 0.2 becoming 51.
        if (v >= 0.25f) v = 1.0f;
        seen.emplace_back(at, v);
    }
    std::memset(pixels, 0, size_t(size_) * size_t(size_) * 4);
    if (LevelMap* map = getLevelMap(level, false)) map->dirty = true;
    for (const auto& [at, v] : seen)
        setExplored(int32_t(at.y / ts), int32_t(at.x / ts), at.level, int32_t(v * 255.0f),
                    getLevelPixels(at.level, false));
}

void WorldMap::cmdShowMapAbove() {
    if (!gPlatformSystem || !gPlatformSystem->expansionPresent) return;
    const int32_t level = gClientSystem ? gClientSystem->getPlayerPosition().level : -1;
    // Above means a lower level number. The offset stops at minus the hero's level, so from level
    // 3 it goes no further than -3, which shows level 0.
    shownLevelOffset = std::max(shownLevelOffset - 1, -std::max(level, 0));
}

void WorldMap::cmdShowMapBelow() {
    if (!gPlatformSystem || !gPlatformSystem->expansionPresent) return;
    const int32_t level = gClientSystem ? gClientSystem->getPlayerPosition().level : -1;
    ++shownLevelOffset;
    // Stops at the last level that has a slot: with the hero on level 2 and a count of 5, an
    // offset of 3 is cut to 5 - 2 - 1 = 2.
    if (level + shownLevelOffset >= levelMapCount()) shownLevelOffset = levelMapCount() - level - 1;
}

// The old texture goes first, since its number is overwritten. As deleteTexture marks the map
// dirty, the mark is cleared after the upload; an empty image stays dirty and without a texture.
void WorldMap::makeTexture(LevelMap& map) const {
    deleteTexture(map);
    if (map.pixels.empty()) return;
    map.texture = TextureResource::upload(map.pixels.data(), size_, size_, GL_RGBA, 1);
    map.dirty = false;
}

void WorldMap::deleteTexture(LevelMap& map) const {
    if (map.texture >= 0 && TextureResource::device) TextureResource::device->deleteTexture(map.texture);
    map.texture = -1;
    map.dirty = true;
}

// Forgets the texture numbers without deleting anything on the device, so it suits the case where
// the device has already lost them. The pixels remain in memory, and the dirty marks call for a
// new upload.
void WorldMap::reloadTextures() {
    for (auto& map : levelMaps_)
        if (map) {
            map->texture = -1;
            map->dirty = true;
        }
}
