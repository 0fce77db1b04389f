#pragma once
// The small map of the hero's surroundings over the world near the lower
// left corner, inside the "MiniMapMask" stencil shape: the tiles round the
// camera's followed position coloured as on the map and shaded by how far
// they are explored, with markers. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "client/WorldMap.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/Vector.h"
#include "engine/core/WorldPosition.h"
#include "engine/resources/Resource.h"

class EntityClient;

class MiniMap {
public:
    static constexpr int32_t kSide = 128;
    // Markers further than this many zoom steps from the followed position
    // are left out.
    static constexpr float kReach = 75.0f;

    MiniMap() = default;
    ~MiniMap();
    MiniMap(const MiniMap&) = delete;
    MiniMap& operator=(const MiniMap&) = delete;

    void initialize();
    void shutdown();
    bool isOn() const;
    bool hasMoved() const;
    void draw();
    // Paints the whole cache round the followed position.
    void updateCache();
    void drawTile(int32_t column, int32_t row);
    void invalidate() { valid_ = false; }
    void reloadTexture();
    // Rebuilds the marker list and picks the hovered one at the cursor.
    void buildMarkers();
    void hoverAt(float x, float y);
    Vec2 markerScreenPosition(const WorldMapMarker& marker) const;
    void addEntityMarker(const EntityClient& entity);
    void addMarkerIfNear(const WorldMapMarker& marker);
    bool getToolTip(std::string& text, Vec2& position, Vec2& size, float& alpha) const;

    const std::vector<uint8_t>& pixels() const { return pixels_; }
    const std::vector<WorldMapMarker>& markers() const { return markers_; }
    int32_t zoom() const { return zoom_; }
    int32_t span() const { return span_; }
    int32_t pixelsPerTile() const { return pixelsPerTile_; }
    bool valid() const { return valid_; }
    // How many whole repaints ran (the cost a frame must not pay twice).
    int32_t repaints() const { return repaints_; }

private:
    WorldPosition followed() const;
    void drawMarker(const WorldMapMarker& marker);

    int32_t texture_ = -1;
    std::vector<uint8_t> pixels_;
    int32_t zoom_ = 0, span_ = 32, pixelsPerTile_ = 4;
    bool valid_ = false;
    WorldPosition centre_;
    float size_ = 0.0f;
    Vec2 anchor_;
    UserVarRef on_, zoomVar_, alpha_, sizeVar_, location_;
    std::string toolTip_;
    Vec2 toolTipPosition_, toolTipSize_;
    std::vector<WorldMapMarker> markers_;
    int32_t originX_ = 0, originY_ = 0;
    float lastCameraZoom_ = 0.0f;
    ResourceHandle mask_, stairsUp_, stairsDown_, questAvailable_, questCompleted_;
    // The last tile's shader, reused while the next tile has the same one.
    ResourceHandle cachedShader_;
    int32_t repaints_ = 0;
};

extern MiniMap* gMiniMap;
