/*
 * Paints the tiles round the camera's followed position into a 128 by 128 RGBA buffer, uploads it
 * as a texture and draws it with markers in the world view. Each shown frame, draw compares the
 * followed tile and the camera zoom with those of the last paint; updateCache and drawTile run
 * again only on a change or after invalidate. The marker list is rebuilt on each of those frames,
 * then hoverAt picks from it, then the markers are drawn, and this order matters because hoverAt
 * enlarges the chosen one. initialize must have sized the pixel buffer before anything paints.
 */
#include "client/MiniMap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "client/ClientSystem.h"
#include "client/EntityClient.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "engine/console/UserVarSystem.h"
#include "engine/resources/Shader.h"
#include "gamedata/GameData.h"
#include "graphics/GlApi.h"
#include "graphics/GlStateCache.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/InputSystem.h"
#include "graphics/textures/TextureResource.h"
#include "ui/core/UISystem.h"
#include "worldgen/World.h"

MiniMap* gMiniMap = nullptr;

namespace {
// The graphics system's ratio for its fixed 45-degree view direction.
constexpr float kViewRatio = 1.4142135f;
constexpr float kHoverDistance = 10.0f;
// Upper limit for an enlarged marker: hovering multiplies the size by four, so 4 becomes 16 and 8
// becomes 32, while 12 would give 48 and is held at 32.
constexpr float kHoveredMost = 32.0f;

// Callers divide by this, so missing game data or a size of zero or less gives 1.
float tileSize() { return gGameData && gGameData->tileSize > 0.0f ? gGameData->tileSize : 1.0f; }

float cameraZoom() { return gGraphicsSystem ? gGraphicsSystem->getZoom(false) : 1.0f; }
}  // namespace

MiniMap::~MiniMap() { shutdown(); }

void MiniMap::initialize() {
    if (gUserVarSystem) {
        on_ = gUserVarSystem->getVar("miniMapOn", "1");
        zoomVar_ = gUserVarSystem->getVar("miniMapZoom", "8");
        alpha_ = gUserVarSystem->getVar("miniMapAlpha", "0.5");
        sizeVar_ = gUserVarSystem->getVar("miniMapSize", "128.0");
        location_ = gUserVarSystem->getVar("miniMapLocation", "1");
    }
    // The buffer must be filled before reloadTexture, which makes no texture from an empty one. It
    // holds 128 * 128 * 4 = 65536 bytes, opaque white until the first paint.
    pixels_.assign(size_t(kSide) * kSide * 4, 255);
    reloadTexture();
}

// The destructor runs this again after an explicit call; texture_ is -1 by then, so the same
// texture name is not deleted twice.
void MiniMap::shutdown() {
    if (texture_ >= 0 && TextureResource::device) TextureResource::device->deleteTexture(texture_);
    texture_ = -1;
    pixels_.clear();
    pixels_.shrink_to_fit();
    for (ResourceHandle* h : {&mask_, &stairsUp_, &stairsDown_, &questAvailable_, &questCompleted_, &cachedShader_})
        h->release();
    markers_.clear();
    toolTip_.clear();
}

// Uploads the buffer as it stands, so a lost texture comes back without a repaint. The old name is
// overwritten and not deleted here, so call it only when no live texture is held.
void MiniMap::reloadTexture() {
    // After a video restart the old name died with the context.
    texture_ = pixels_.empty() ? -1 : TextureResource::upload(pixels_.data(), kSide, kSide, GL_RGBA, 1);
}

// A missing variable counts as off, and hiding the whole interface hides the map too.
bool MiniMap::isOn() const {
    const bool ui = gUISystem && gUISystem->drawUI.get() && gUISystem->drawUI.boolValue();
    return ui && on_.get() && on_.boolValue();
}

WorldPosition MiniMap::followed() const { return gGraphicsSystem ? gGraphicsSystem->lookAt : WorldPosition{}; }

// Compares tile indices, so movement inside one tile costs no repaint. The floor keeps tiles apart
// below zero: with a tile size of 32, x = -1 is in tile -1 and x = 1 in tile 0, where truncation
// would put both in 0.
bool MiniMap::hasMoved() const {
    const WorldPosition f = followed();
    const float ts = tileSize();
    return f.level != centre_.level || std::floor(f.x / ts) != std::floor(centre_.x / ts) ||
           std::floor(f.y / ts) != std::floor(centre_.y / ts);
}

// Reads the size and zoom variables, places the map and repaints every tile. Since draw calls it
// only for a move, a camera zoom change or an invalid cache, a new miniMapSize or miniMapZoom
// waits for one of these; the alpha is read on each shown frame.
void MiniMap::updateCache() {
    GraphicsSystem* g = gGraphicsSystem;
    size_ = sizeVar_.get() ? sizeVar_.floatValue() : 0.0f;
    if (g && g->height > 0 && gClientSystem && gUISystem) {
        // Our camera turns the quad's corner into the diamond's left point,
        // not its lowest one: the quad is centred on the mask so that the
        // two meet at every aspect and zoom.
        const Vec2 centre = gUISystem->miniMapMaskPosition + gUISystem->miniMapMaskSize * 0.5f;
        const WorldPosition middle = gClientSystem->screenToWorld(centre.x, centre.y, false);
        const float half = size_ * cameraZoom() * 0.5f;
        // Stored relative to the followed position, so the quad travels with the camera between
        // repaints. At size 128 and camera zoom 1, half is 64 and the quad's middle falls on the
        // mask's middle.
        anchor_ = followed().offsetTo(middle) - Vec2{half, half};
    } else if (g && g->height > 0 && gClientSystem) {
        // Without the interface system there is no mask to centre on, so a fixed point is used,
        // lowered on wide views: at 16:9, f is 1.3333 and y is 485 + 23 = 508; at 4:3 it stays
        // 485.
        const float a = float(g->width) / float(g->height);
        const float f = a > 1.4f ? a / 1.3333334f : 1.0f;
        const float y = 485.0f + (f - 1.0f) * 69.0f;
        const WorldPosition corner = gClientSystem->screenToWorld(66.0f, std::floor(y + 0.5f), false);
        anchor_ = followed().offsetTo(corner);
    }
    const int32_t wanted = zoomVar_.get() ? zoomVar_.intValue() : 8;
    if (zoom_ == 0 || wanted != zoom_) {
        // Values other than 16 and 32 fall back to 8. The span times the pixels per tile must stay
        // 128: zoom 8 gives 32 tiles of 4 pixels, 16 gives 64 of 2 and 32 gives 128 of 1.
        zoom_ = wanted == 16 || wanted == 32 ? wanted : 8;
        span_ = zoom_ * 4;
        pixelsPerTile_ = kSide / span_;
    }
    // Recorded before the test below, as hasMoved measures against it. With the map off, the
    // position and size are refreshed but the pixels and valid_ stay as they were.
    centre_ = followed();
    if (!on_.get() || !on_.boolValue()) return;
    valid_ = true;
    ++repaints_;
    const float ts = tileSize();
    const int32_t tx = int32_t(std::floor(centre_.x / ts)), ty = int32_t(std::floor(centre_.y / ts));
    // The extra tile puts the followed one just past the middle: with tx = 100 and a span of 32
    // the columns cover 83 to 114, and tile 100 is column 17. The marker formula's 1.5 tiles allow
    // for this.
    originX_ = tx - span_ / 2 - 1;
    originY_ = ty - span_ / 2 - 1;
    for (int32_t r = 0; r < span_; ++r)
        for (int32_t c = 0; c < span_; ++c) drawTile(c, r);
}

void MiniMap::drawTile(int32_t column, int32_t row) {
    // Rows run against world y: row 0 holds the highest y of the span, the last row originY_.
    const int32_t worldX = originX_ + column, worldY = originY_ + span_ - row - 1;
    // These copies go to the neighbour lookup and on to the shader lookups with the resolved
    // level, while the visibility below is asked with worldX, worldY and the followed level.
    int32_t x = worldX, y = worldY;
    const int32_t level = gWorld ? gWorld->resolveNeighbourTile(centre_.level, x, y) : -1;
    ResourceHandle shader;
    // A map shader from the game client takes precedence; the world's own tile shader is the
    // fallback.
    if (level >= 0 && gGameClient) shader.index = gGameClient->getMapShaderAt(x, y, level);
    if (!shader.isSet() && level >= 0 && gWorld) shader = gWorld->getMapTileShader(level, x, y);
    const TextureResource* texture = nullptr;
    if (shader.isSet() && gGraphicsSystem) {
        if (shader.index != cachedShader_.index) cachedShader_ = shader;
        texture = gGraphicsSystem->getShaderTexture(cachedShader_);
    }
    const float v = gWorldMap ? gWorldMap->visibilityAt(worldX, worldY, centre_.level) : 0.0f;
    const int32_t ppt = pixelsPerTile_;
    const std::vector<uint8_t>* source = nullptr;
    if (texture) source = ppt == 4 ? &texture->level4x4 : ppt == 2 ? &texture->level2x2 : &texture->level1x1;
    // Guards the copy below: a 4-pixel tile needs 4 * 4 * 4 = 64 bytes. A texture without that
    // reduced image is painted black, like an unexplored tile.
    const bool present = source && source->size() >= size_t(ppt * ppt * 4);
    for (int32_t j = 0; j < ppt; ++j) {
        // Byte offset of the tile's pixel row j: column 2, row 1, j = 0 at 4 pixels per tile gives
        // (4 * 128 + 8) * 4 = 2080.
        uint8_t* out = &pixels_[(size_t(row * ppt + j) * kSide + size_t(column * ppt)) * 4];
        for (int32_t i = 0; i < ppt; ++i, out += 4) {
            if (!present || v <= 0.0f) {
                out[0] = out[1] = out[2] = 0;
                out[3] = 255;
                continue;
            }
            const uint8_t* in = &(*source)[size_t(j * ppt + i) * 4];
            if (v >= 1.0f) {
                std::memcpy(out, in, 4);
                continue;
            }
            // Partly explored tiles are darkened, not made transparent: at v = 0.5 a channel of
            // 200 becomes 100, and alpha is copied unchanged.
            for (int k = 0; k < 3; ++k) out[k] = uint8_t(std::lround(float(in[k]) * v));
            out[3] = in[3];
        }
    }
}

void MiniMap::addMarkerIfNear(const WorldMapMarker& marker) {
    const Vec2 d = followed().offsetTo(marker.position);
    const float z = float(zoom_ > 0 ? zoom_ : 8);
    // A square test, limits included, that widens with the map zoom: 75 * 8 = 600 world units on
    // each axis at zoom 8, and 2400 at zoom 32.
    if (d.x / z >= -kReach && d.x / z <= kReach && d.y / z >= -kReach && d.y / z <= kReach) markers_.push_back(marker);
}

void MiniMap::addEntityMarker(const EntityClient& entity) {
    WorldMapMarker m;
    m.position = entity.position();
    m.toolTip = entity.buildTooltip(true, true, false);
    m.index = entity.entityNumber();
    // The order sets the precedence: a gate with a destination wins over quest states, and a
    // relevant quest over one on offer. Kind 7 leads to a higher level number, kind 6 to the same
    // or a lower one.
    if (entity.keys.gate && entity.gateDestination.level != -1) {
        m.kind = entity.position().level < entity.gateDestination.level ? 7 : 6;
        m.size = 8.0f;
    } else if (entity.isQuestRelevant()) {
        m.kind = 9;
        m.size = 12.0f;
    } else if (entity.hasQuestToOffer()) {
        m.kind = 8;
        m.size = 12.0f;
    } else {
        m.kind = 0;
        m.size = 4.0f;
        WorldMap::tableColor(entity.getOutlineColor(), m.color);
    }
    addMarkerIfNear(m);
}

void MiniMap::buildMarkers() {
    markers_.clear();
    if (gClientSystem && gClientSystem->hero) addEntityMarker(*gClientSystem->hero);
    if (gGameClient)
        for (int32_t i = 0; i < GameClient::kEntitySlots; ++i)
            if (const EntityClient* e = gGameClient->getEntity(i); e && e->isShownOnMiniMap(false)) addEntityMarker(*e);
    std::vector<WorldMapMarker> more;
    if (gWorldMap && gWorld)
        for (int32_t level = 0; level < gWorld->getLevelCount(); ++level) gWorldMap->appendEdgeConnections(level, more);
    WorldMap::appendRemotePlayers(4.0f, more);
    for (const WorldMapMarker& m : more) addMarkerIfNear(m);
}

// Finds the marker's world point and projects it to the screen for hoverAt. At size 128 and 4
// pixels per tile, base is 6 + 64 = 70, the centre of column 17, where the followed tile is
// painted. Keep the sum equal to drawMarker's, or hovering will miss the drawn icons.
Vec2 MiniMap::markerScreenPosition(const WorldMapMarker& marker) const {
    const WorldPosition f = followed();
    const Vec2 d = f.offsetTo(marker.position);
    const float z = cameraZoom(), zoom = float(zoom_ > 0 ? zoom_ : 8), s = size_ / float(kSide);
    const float base = 1.5f * float(pixelsPerTile_) + size_ / 2.0f;
    WorldPosition at{f.level, f.x + anchor_.x + z * (base + 0.9f * s * (d.x / zoom) / kViewRatio),
                     f.y + anchor_.y + z * (base + 0.9f * s * (d.y / zoom) / kViewRatio), true};
    // Adding the offsets can carry the point outside the followed level, so it is normalized
    // before the projection.
    at.normalize();
    return gClientSystem ? gClientSystem->worldToScreen(at, true, false) : Vec2{};
}

void MiniMap::hoverAt(float x, float y) {
    int32_t best = -1;
    float bestDistance = std::numeric_limits<float>::max();
    Vec2 bestPoint;
    for (size_t i = 0; i < markers_.size(); ++i) {
        const Vec2 s = markerScreenPosition(markers_[i]);
        const float d = std::hypot(s.x - x, s.y - y);
        if (d < bestDistance) {
            bestDistance = d;
            best = int32_t(i);
            bestPoint = s;
        }
    }
    // The nearest marker counts only when strictly closer than 10; with equal distances the
    // earlier one in the list wins.
    if (best < 0 || !(bestDistance < kHoverDistance)) {
        toolTip_.clear();
        return;
    }
    WorldMapMarker& m = markers_[size_t(best)];
    // Changes the list entry itself; the enlargement lasts one frame because buildMarkers starts
    // afresh.
    m.size = std::min(m.size * 4.0f, kHoveredMost);
    toolTip_ = m.toolTip;
    toolTipSize_ = Vec2{8.0f, 8.0f};
    toolTipPosition_ = Vec2{bestPoint.x - 4.0f, bestPoint.y - 4.0f};
}

// Relies on draw having checked the graphics system. The icon is centred on the point and scaled
// by the camera zoom, as the map quad is.
void MiniMap::drawMarker(const WorldMapMarker& marker) {
    GraphicsSystem* g = gGraphicsSystem;
    const WorldPosition f = followed();
    const Vec2 d = f.offsetTo(marker.position);
    const float z = cameraZoom(), zoom = float(zoom_ > 0 ? zoom_ : 8), s = size_ / float(kSide);
    const float base = 1.5f * float(pixelsPerTile_) + size_ / 2.0f;
    const float x = f.x + anchor_.x + z * (base + 0.9f * s * (d.x / zoom) / kViewRatio);
    const float y = f.y + anchor_.y + z * (base + 0.9f * s * (d.y / zoom) / kViewRatio);
    const ResourceHandle* image = &g->standardHandle(4);
    if (marker.kind == 6) image = &stairsUp_;
    if (marker.kind == 7) image = &stairsDown_;
    if (marker.kind == 8) image = &questAvailable_;
    if (marker.kind == 9) image = &questCompleted_;
    const TextureResource* texture = g->getShaderTexture(*image);
    const float half = marker.size * 0.5f * z;
    g->drawTextureQuad(GL_CLAMP_TO_EDGE, texture ? GLuint(std::max(texture->glName, 0)) : 0, x - half, y - half,
                       x + half, y + half, marker.color, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, GL_SRC_ALPHA,
                       GL_ONE_MINUS_SRC_ALPHA);
}

void MiniMap::draw() {
    GraphicsSystem* g = gGraphicsSystem;
    // Cleared before the early return, so a hidden map leaves no old tooltip behind.
    toolTip_.clear();
    if (!g || !gClientSystem || !gClientSystem->inGame || gClientSystem->localPlayerNumber() == -1 || !isOn()) return;
    // Asked for when first drawn: a run that never shows the mini-map needs
    // none of its images.
    if (!mask_.isSet()) {
        loadShader("MiniMapMask", mask_, ShaderLoadKind::Interface);
        loadShader("Textures/UI/stairsUp.tga", stairsUp_, ShaderLoadKind::Interface);
        loadShader("Textures/UI/stairsDown.tga", stairsDown_, ShaderLoadKind::Interface);
        loadShader("Textures/UI/mapQuestAvailable.tga", questAvailable_, ShaderLoadKind::Interface);
        loadShader("Textures/UI/mapQuestCompleted.tga", questCompleted_, ShaderLoadKind::Interface);
    }
    const float white[3] = {1.0f, 1.0f, 1.0f};
    g->begin2D();
    if (gUISystem) {
        const Vec2 p = gUISystem->miniMapMaskPosition, s = gUISystem->miniMapMaskSize;
        g->drawImage(mask_, p.x, p.y, p.x + s.x, p.y + s.y, white, 1.0f, false, false, false);
    }
    const float z = cameraZoom();
    const float previous = lastCameraZoom_;
    lastCameraZoom_ = z;
    g->setupWorldView(z, false, false);
    g->resetStateFor2D();
    gl.matrixMode(GL_PROJECTION);
    gl.loadMatrixf(g->projectionMatrix);
    gl.matrixMode(GL_MODELVIEW);
    gl.loadMatrixf(g->modelviewMatrix);
    g->stateCache->setStencilTest(true);
    // From here until the test is switched off after the markers, only pixels whose stencil value
    // is 2 are drawn.
    g->stateCache->setStencilFunc(GL_EQUAL, 2);
    // The camera zoom is part of the stored anchor, so a zoom change needs updateCache even when
    // the followed tile is the same.
    if (!valid_ || hasMoved() || z != previous) {
        updateCache();
        if (texture_ < 0) reloadTexture();
        if (texture_ >= 0) {
            g->bindTexture(GLuint(texture_));
            gl.texSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE, pixels_.data());
        }
    }
    const WorldPosition f = followed();
    const float x = f.x + anchor_.x, y = f.y + anchor_.y;
    const float alpha = alpha_.get() ? alpha_.floatValue() : 0.0f;
    g->drawTextureQuad(GL_REPEAT, GLuint(std::max(texture_, 0)), x, y, x + size_ * z, y + size_ * z, white, alpha, 0.0f,
                       0.0f, 1.0f, 1.0f, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    buildMarkers();
    if (gInputSystem) hoverAt(float(gInputSystem->cursorX), float(gInputSystem->cursorY));
    for (const WorldMapMarker& m : markers_) drawMarker(m);
    g->stateCache->setStencilTest(false);
    g->setupWorldView(g->getZoom(false), false, false);
}

// On false the output arguments are left untouched.
bool MiniMap::getToolTip(std::string& text, Vec2& position, Vec2& size, float& alpha) const {
    if (toolTip_.empty()) return false;
    text = toolTip_;
    position = toolTipPosition_;
    size = toolTipSize_;
    alpha = 1.0f;
    return true;
}
