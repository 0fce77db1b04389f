#pragma once
// What the hero has seen of the world: per level an image of its tiles (the
// colour each shows on a map and how far it is explored), and where the
// level's gates and connecting gates stand once seen. It shades the
// lighting's fog, is kept with the character in "chars/<name>.map" and is
// drawn by the map view and the mini-map. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/console/UserVarSystem.h"
#include "engine/core/Vector.h"
#include "engine/core/WorldPosition.h"
#include "engine/resources/Resource.h"

class BitStream;
class EntityClient;
class UIMenu;
class UIScrollBar;

// A point of interest on the map view or the mini-map.
struct WorldMapMarker {
    WorldPosition position;
    float color[3] = {1.0f, 1.0f, 1.0f};
    // 0 entity or area, 1 gate, 2 covenant, 3 level-edge connection, 4 town
    // or covenant gate, 5 local hero, 6 stairs up, 7 stairs down (the
    // mini-map: 8 quest available, 9 quest completed).
    int32_t kind = 0;
    float size = 8.0f;
    std::string toolTip;
    // What a click sends; -1 not clickable.
    int32_t index = -1;
};

struct LevelMap {
    // N x N pixels, row by row (tile y the row): red, green, blue, explored.
    std::vector<uint8_t> pixels;
    // The GL texture the view draws it with; -1 until made.
    int32_t texture = -1;
    // Set whenever the pixels changed since the texture last took them.
    bool dirty = true;
    WorldPosition gate{-1, 0.0f, 0.0f, false};
    // Connection i of the level as seen; level -1 not seen yet.
    std::vector<WorldPosition> connections;
};

class WorldMap {
public:
    // Explored values: 255 fully explored, 254 fully explored with the colour
    // of an entity's map look (kept fresh while the hero is near).
    static constexpr uint8_t kFullyExplored = 255;
    static constexpr uint8_t kExploredByEntity = 254;
    static constexpr float kSeenRadius = 200.0f;
    static constexpr float kFadeRadius = 300.0f;
    // Bounds a map file must keep.
    static constexpr int32_t kMaxLevelIndex = 1023;
    static constexpr int32_t kMaxConnections = 64;

    // The map size is the game's LevelTileWidth, read by initialize; a map
    // made with a size of its own (a reader of files alone) keeps it.
    explicit WorldMap(int32_t size = 0);
    virtual ~WorldMap();
    WorldMap(const WorldMap&) = delete;
    WorldMap& operator=(const WorldMap&) = delete;

    // The user variables, the three commands and the map size.
    void initialize();
    // Frees every record and texture; the object stays usable but empty.
    void shutdown();
    void update();

    void bindWidgets();
    // ---- The view ----
    // Each level takes a square of this many map units.
    static constexpr float kLevelUnits = 256.0f;
    static constexpr float kHoverDistance = 10.0f;
    void draw();
    Vec2 levelToWorld(int32_t level, const Vec2& point, bool centred, bool project) const;
    bool isLevelShown(int32_t level) const;
    // Rebuilds the marker list and picks the hovered one at the cursor.
    void buildMarkers();
    void hoverAt(float x, float y);
    const std::vector<WorldMapMarker>& markers() const { return markers_; }
    int32_t hoveredMarker() const { return hovered_; }
    bool isDragging() const { return dragging_; }
    // The mouse-capture target of the view's drags; true when it took the event.
    virtual bool mouseButton(int32_t button, bool down, int32_t x, int32_t y);
    static bool capturedMouseButton(int32_t button, bool down, int32_t x, int32_t y);
    bool getToolTip(std::string& text, Vec2& position, Vec2& size, float& alpha) const;
    // The covenant colour of a colour index (entry 0 outside 0..148).
    static void covenantColor(int32_t index, float out[3]);
    static void tableColor(int32_t index, float out[3]);
    // Shared with the mini-map: the level's seen edge openings (more than
    // 0.5 visible) and the other players the entity table does not hold.
    void appendEdgeConnections(int32_t level, std::vector<WorldMapMarker>& out) const;
    static void appendRemotePlayers(float size, std::vector<WorldMapMarker>& out);

    // One exploration step round the hero's position (the update's work
    // once the hero entered another tile).
    void explore(const WorldPosition& player);
    void reset(int32_t adventure, uint32_t identity);
    void clearLevelMaps();
    LevelMap* getLevelMap(int32_t level, bool create);
    uint8_t* getLevelPixels(int32_t level, bool create);
    float exploredAlpha(int32_t level, int32_t x, int32_t y, bool resolved) const;
    float visibilityAt(int32_t x, int32_t y, int32_t level) const;
    void setExplored(int32_t y, int32_t x, int32_t level, int32_t value, uint8_t* pixels);
    void addEntityLevel(const EntityClient& gate, const WorldPosition& target);
    WorldPosition getGatePosition(int32_t level) const;
    WorldPosition getConnectionPosition(int32_t level, int32_t i) const;
    void revealTown();
    // Pixels of a red, green or blue of 255 alone among black or white
    // neighbours become black.
    void removeStrayPixels(uint8_t* pixels) const;
    bool isShown() const;
    bool isGateMode() const;
    int32_t getShownLevel() const;
    void reloadTextures();

    // "chars/" + name + ".map".
    static std::string filePath(const std::string& characterName);
    void save(const std::string& characterName) const;
    void load(const std::string& characterName);
    // The file's layout into a stream, and back; read answers false (with
    // the map reset) for a file that fails a check.
    void write(BitStream& out) const;
    bool read(BitStream& in, const std::string& path);

    void cmdClearMap();
    void cmdShowMapAbove();
    void cmdShowMapBelow();

    int32_t mapSize() const { return size_; }
    int32_t adventure() const { return adventure_; }
    uint32_t identity() const { return identity_; }
    int32_t levelMapCount() const { return int32_t(levelMaps_.size()); }
    int32_t shownLevelOffset = 0;

private:
    // The running world's pair; false without a built world.
    static bool runningWorld(int32_t& adventure, uint32_t& identity);
    // Resets when the running world differs from the stored pair.
    void checkWorld();
    // The colour a tile shows; fromEntity when an entity's map look gave it.
    void tileColor(int32_t level, int32_t x, int32_t y, uint8_t rgb[3], bool& fromEntity) const;
    void makeTexture(LevelMap& map) const;
    void addMarker(const WorldPosition& at, const float color[3], int32_t kind, float size, const std::string& tip,
                   int32_t index);
    void addEntityMarker(const EntityClient& entity, int32_t kind);
    void addEntityMarkers();
    void addCovenantMarkers();
    void addGateMarkers();
    void addEdgeConnectionMarkers();
    void addTownAreaMarkers();
    void addRemotePlayerMarkers();
    void drawMarker(const WorldMapMarker& marker);
    void drawCovenantKey();
    void drawZoneNames();
    void updateExtentAndRecentre();
    // Level 0's grid place is the plane's origin; a shown level off the grid
    // is shown alone.
    void placeShownLevel();
    void deleteTexture(LevelMap& map) const;

    int32_t adventure_ = -1;
    uint32_t identity_ = 0;
    std::vector<std::unique_ptr<LevelMap>> levelMaps_;
    UserVarRef drawWorldMap_;
    UserVarRef showZoneNames_;
    bool recentre_ = true;
    int32_t hovered_ = -1;
    UIMenu* menu_ = nullptr;
    UIScrollBar* vertical_ = nullptr;
    UIScrollBar* horizontal_ = nullptr;
    int32_t verticalRange_ = 0, horizontalRange_ = 0;
    int32_t originColumn_ = 0, originRow_ = 0;
    int32_t scrollV_ = 0, scrollH_ = 0;
    ResourceHandle stairsUp_, stairsDown_, keyFont_;
    std::vector<WorldMapMarker> markers_;
    std::string toolTip_;
    Vec2 toolTipSize_, toolTipPosition_;
    bool dragging_ = false;
    float dragX_ = 0.0f, dragY_ = 0.0f;
    bool offGrid_ = false;
    int32_t size_ = 0;
    int32_t lastLevel_ = -1, lastX_ = -1, lastY_ = -1;
    bool initialized_ = false;
};

// The program's map, made by the systems' row; null before.
extern WorldMap* gWorldMap;
