// The ground under the camera: its tiles and detail models, the fading of
// models that stand between the camera and the hero, the debug grids of the
// world's cells, and the model preview of the interface.
#include <algorithm>
#include <cmath>

#include "engine/core/ColorSystem.h"
#include "engine/resources/AnimationResource.h"
#include "engine/resources/ModelResource.h"
#include "engine/resources/ResourceSystem.h"
#include "engine/resources/Shader.h"
#include "gamedata/GameData.h"
#include "gamedata/NameTables.h"
#include "graphics/GlApi.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/GroundSource.h"
#include "graphics/lighting/LightingSystem.h"
#include "graphics/textures/TextureResource.h"

// While this is null, queueGround and drawDebugGrids return before they draw anything.
GroundSource* gGroundSource = nullptr;

namespace {
// Gives null alike for an unset handle, a slot that is not loaded and a resource of another type,
// so callers need only one test. The handle is checked before its index is used.
const ModelResource* loadedModel(const ResourceHandle& handle) {
    if (!handle.isSet() || !gResourceSystem || !gResourceSystem->isSlotLoaded(handle.index)) return nullptr;
    return dynamic_cast<const ModelResource*>(gResourceSystem->getResourceIfPresent(handle.index));
}

Shader* loadedShader(const ResourceHandle& handle) {
    if (!handle.isSet() || !gResourceSystem || !gResourceSystem->isSlotLoaded(handle.index)) return nullptr;
    return dynamic_cast<Shader*>(gResourceSystem->getResourceIfPresent(handle.index));
}

// Edges count as inside: a rectangle that ends at 100 and one that starts at 100 overlap. The test
// relies on top being the smaller y, as getModelScreenRect builds it.
bool overlaps(const ScreenRect& a, const ScreenRect& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}
}  // namespace

// Works out which columns and rows the view reaches, then queues for each tile its ground and,
// independently, its detail model with fade, shadow and light. The seconds passed in drive only
// the fade.
void GraphicsSystem::queueGround(float seconds) {
    WorldPosition hero;
    if (!gGroundSource || !gGameData || !frameHooks.localView || !frameHooks.localView(hero)) return;
    const float tileSize = gGameData->tileSize;
    // The size is a divisor below, and a negative one would turn the column and row ranges round.
    if (tileSize <= 0.0f) return;

    // The hero's rectangle on screen, for the in-the-way test.
    ScreenRect heroRect;
    WorldPosition heroModelPosition;
    // Stays false without a hero model; no detail model then counts as in the way, and each one
    // with a stored alpha fades back to 1.
    bool heroKnown = false;
    if (frameHooks.localHeroModel) {
        float time = 0.0f, scale = 1.0f;
        if (frameHooks.localHeroModel(heroModel_, heroModelPosition, time, scale)) {
            heroKnown = true;
            getModelScreenRect(heroModel_, heroModelPosition, time, scale, heroRect);
        }
    }

    const float k = ViewMath::aspectFactor(float(width), float(height));
    float extentX = gGameData->drawDistanceX * k, extentY = gGameData->drawDistanceY * k;
    if (cameraView.perspective) {
        // At fraction 1 an extent ends at 1.5 times its start; at fraction 0 it ends at 1.5 + 1.5
        // * 1.5 = 3.75 times. The range of tiles widens as the fraction falls.
        const float fraction = zoomFraction();
        extentX *= 1.5f;
        extentY *= 1.5f;
        extentX += (1.0f - fraction) * 1.5f * extentX;
        extentY += (1.0f - fraction) * 1.5f * extentY;
    }
    const float z = cameraView.zoom;
    const float minX = lookAt.x - z * extentX, minY = lookAt.y - z * extentY;
    // Columns run from firstColumn up to but not including endColumn. With tiles of 100, lookAt.x
    // 250 and a reach of 120, the view spans 130 to 370: floor gives 1, ceil gives 4, and columns
    // 1 to 3 are visited.
    const int32_t firstColumn = int32_t(std::floor(minX / tileSize));
    const int32_t endColumn = int32_t(std::ceil((2.0f * z * extentX + minX) / tileSize));
    // Rows are walked downward and both ends are included, hence the - 1: the same span of 130 to
    // 370 gives rows 3 to 1.
    const int32_t topRow = int32_t(std::ceil((2.0f * z * extentY + minY) / tileSize)) - 1;
    const int32_t bottomRow = int32_t(std::floor(minY / tileSize));
    const bool blended = blendedTiles.boolValue();
    const bool detailModels = r_detailModels.boolValue();
    const int32_t shadows = getShadowMode();
    const float white[3] = {1.0f, 1.0f, 1.0f};

    GroundTile& tile = groundTile_;
    for (int32_t row = topRow; row >= bottomRow; --row) {
        for (int32_t column = firstColumn; column < endColumn; ++column) {
            const Vec3 corner1{float(column) * tileSize, float(row) * tileSize, 0.0f};
            const Vec3 corner2{float(column + 1) * tileSize, float(row + 1) * tileSize, 0.0f};
            // One tile object serves the whole walk, so these are cleared before tileAt, or a
            // field the source leaves alone would carry over from the previous tile. The corners
            // and direction need no clearing: they are read only when the blend shader or the
            // model is set.
            tile.blendShader = nullptr;
            tile.detailModel.release();
            tile.detailAlpha = nullptr;
            const bool held = gGroundSource->tileAt(lookAt.level, column, row, tile);
            // The cull test covers only the flat square of ground; the detail model below is
            // queued even when its tile is culled.
            if (!isTileCulled(corner1, corner2)) {
                if (blended && held && tile.blendShader) {
                    if (Shader* shader = loadedShader(*tile.blendShader))
                        queueBlendedTile(corner1, corner2, tile.corners, false, shader);
                } else {
                    Shader* shader = loadedShader(gGroundSource->tileShader(lookAt.level, column, row));
                    // A tile whose own shader is unset or not loaded borrows that of tile (0, 0)
                    // of the same level; if that is missing too, no ground is queued here.
                    if (!shader) shader = loadedShader(gGroundSource->tileShader(lookAt.level, 0, 0));
                    if (shader) queueTile(corner1, corner2, false, false, white, 1.0f, shader);
                }
            }
            if (!held || !tile.detailModel.isSet()) continue;
            const ModelResource* model = loadedModel(tile.detailModel);
            if (!model || !model->objectType.empty()) continue;
            // The setting hides only models flagged as detail; the other tile objects stay.
            if (model->detailModel && !detailModels) continue;
            WorldPosition place{lookAt.level, (float(column) + 0.5f) * tileSize, (float(row) + 0.5f) * tileSize, true};
            float alpha = 1.0f;
            // Without a stored alpha there is nothing to fade from frame to frame, so the model is
            // drawn at full alpha and the in-the-way test is skipped.
            if (tile.detailAlpha) {
                const bool inWay = heroKnown && isModelInTheWay(tile.detailModel, place, tile.direction, 1.0f,
                                                                heroModelPosition, heroRect);
                const float target = inWay ? model->inWayMinFade : 1.0f;
                // Scaled by the distance to travel, so a full fade takes a quarter of a second
                // whatever the minimum. With a minimum of 0.2 and frames of 0.05 seconds the step
                // is 0.8 * 0.05 * 4 = 0.16, five frames from 1 to 0.2.
                const float step = (1.0f - model->inWayMinFade) * seconds * 4.0f;
                // A reference into the source's own value: the fade has to outlive this call, and
                // the tile object is reset for each tile. The min and max below stop it at the
                // target instead of swinging past.
                float& current = *tile.detailAlpha;
                current = current < target ? std::min(current + step, target) : std::max(current - step, target);
                alpha = current;
            }
            const Vec3 position{place.x, place.y, 0.0f};
            queueDetailModel(tile.detailModel, position, tile.direction, alpha, false);
            if (shadows == 4) queueDetailModel(tile.detailModel, position, tile.direction, alpha, true);
            // Normalised only now, because the fade test and the queued position above work in
            // coordinates relative to lookAt.level, even for tiles past its edge.
            place.normalize();
            if (gLightingSystem) gLightingSystem->addModelLight(tile.detailModel, place);
        }
    }
    // The tile object is a member, so the last tile's model handle would otherwise be held until
    // the next call.
    tile.detailModel.release();
}

// Projects the eight corners of the first animation's box at the given time and takes their
// bounds. The rectangle is left as it was when the model is not loaded, has no animation or has no
// corner that projects, so the caller's starting value matters.
void GraphicsSystem::getModelScreenRect(const ResourceHandle& handle, const WorldPosition& position, float time,
                                        float scale, ScreenRect& rect) const {
    const ModelResource* model = loadedModel(handle);
    if (!model || model->animationCount() == 0) return;
    const ModelAnimation* animation = model->animation(0);
    float low[3] = {-20.0f, -20.0f, 0.0f}, high[3] = {-20.0f, -20.0f, 60.0f};
    if (const AnimationResource* bounds = animation->resource()) {
        // A negative time counts as 0. At 30 frames a second, 0.5 seconds gives frame 15.
        const int32_t frame = int32_t(std::floor(std::max(time, 0.0f) * animation->fps));
        bounds->frameLow(frame, low);
        bounds->frameHigh(frame, high);
    }
    const float horizontal = model->inWayScale.x, vertical = model->inWayScale.y;
    ScreenRect out;
    bool any = false;
    // The bits of the corner number choose low or high for x, y and z: corner 5, binary 101, takes
    // high x, low y and high z.
    for (int corner = 0; corner < 8; ++corner) {
        const float x = (corner & 1 ? high[0] : low[0]) * scale * horizontal;
        const float y = (corner & 2 ? high[1] : low[1]) * scale * horizontal;
        const float zz = (corner & 4 ? high[2] : low[2]) * scale * vertical;
        Vec2 point;
        // A corner that cannot be projected is left out, and the bounds come from the others.
        if (!projectToScreen(WorldPosition{position.level, position.x + x, position.y + y, true}, zz, point)) continue;
        out.left = std::min(out.left, point.x);
        out.right = std::max(out.right, point.x);
        out.top = std::min(out.top, point.y);
        out.bottom = std::max(out.bottom, point.y);
        any = true;
    }
    if (any) rect = out;
}

// Decides whether a model should fade for the hero. Below is settled by position alone, South and
// East by position and facing where the direction is 0, 2, 4 or 6; what remains goes on to the
// diagonal and screen tests at the end.
bool GraphicsSystem::isModelInTheWay(const ResourceHandle& handle, const WorldPosition& position, int32_t direction,
                                     float scale, const WorldPosition& heroPosition, const ScreenRect& heroRect) const {
    const ModelResource* model = loadedModel(handle);
    if (!model || model->inWayAlphaType == InWayAlphaType::Never) return false;
    const Vec2 d = heroPosition.offsetTo(position);
    switch (model->inWayAlphaType) {
        case InWayAlphaType::Below: {
            // Levels must match because the box test compares plain x and y, which mean different
            // places on different levels.
            if (heroPosition.level != position.level) return false;
            const WorldPosition a = offsetWorldPosition(position, model->inWayMinOffset);
            const WorldPosition b = offsetWorldPosition(position, model->inWayMaxOffset);
            return a.x <= heroPosition.x && heroPosition.x <= b.x && a.y <= heroPosition.y && heroPosition.y <= b.y;
        }
        case InWayAlphaType::South:
            if (d.x <= 0.0f && d.y >= 0.0f) return false;
            // The facing picks the axis that counts. For d = (30, 10), direction 0 gives false
            // since d.y is not negative, while direction 2 gives true since d.x is positive. Odd
            // directions fall through to the screen test.
            if (direction == 0 || direction == 4) return d.y < 0.0f;
            if (direction == 2 || direction == 6) return d.x > 0.0f;
            break;
        case InWayAlphaType::East:
            if (d.x <= 0.0f && d.y >= 0.0f) return false;
            // The axes are swapped against South: the same d = (30, 10) gives true for direction 0
            // and false for direction 2.
            if (direction == 0 || direction == 4) return d.x > 0.0f;
            if (direction == 2 || direction == 6) return d.y < 0.0f;
            break;
        default:
            if (d.x <= 0.0f && d.y >= 0.0f) return false;
            break;
    }
    // The model lies on the camera's side of the diagonal through the hero
    // and covers part of the hero on screen.
    if (!(d.y < d.x)) return false;
    // The costly projection is left until the position tests have passed. The model is measured at
    // time 0, not at its current frame.
    ScreenRect own;
    getModelScreenRect(handle, position, 0.0f, scale, own);
    return overlaps(own, heroRect);
}

// Draws each enabled grid as small flat squares around the point looked at, coloured by whether
// the source reports the cell as blocked.
void GraphicsSystem::drawDebugGrids() {
    struct Grid {
        bool shown;
        // Cells on each side of the centre: 15 gives 31 by 31 squares, 24 gives 49 by 49.
        int32_t half;
        bool sight;
    };
    const Grid grids[3] = {{showCollisionGrid.boolValue(), 15, false},
                           {showSightCollisionGrid.boolValue(), 15, true},
                           {showSightGrid.boolValue(), 24, true}};
    if (!gGroundSource || !gGameData || !(grids[0].shown || grids[1].shown || grids[2].shown)) return;
    const float spacing = gGameData->gridWidth;
    const Color open = gColorSystem ? gColorSystem->getColor(0) : Color{1.0f, 1.0f, 1.0f};
    const Color blocked = gColorSystem ? gColorSystem->getColor(1) : Color{1.0f, 0.0f, 0.0f};
    for (const Grid& grid : grids) {
        if (!grid.shown) continue;
        setupWorldView(getZoom(false), false, false);
        // Without the depth test the squares show through whatever stands over them.
        stateCache->setDepthTest(false);
        stateCache->setDepthWrite(false);
        stateCache->setCull(false);
        stateCache->setAlphaTest(false);
        stateCache->setStencilTest(false);
        stateCache->setBlend(false);
        bindWhiteTexture();
        Vec2 centre{lookAt.x, lookAt.y};
        // Snapped so that the squares stay on fixed cells as the camera moves, instead of sliding
        // along with it.
        snapToGrid(centre);
        // All state is set before this, since OpenGL allows no state changes between begin and
        // end.
        gl.begin(GL_QUADS);
        for (int32_t j = -grid.half; j <= grid.half; ++j) {
            for (int32_t i = -grid.half; i <= grid.half; ++i) {
                const float x = centre.x + float(i) * spacing, y = centre.y + float(j) * spacing;
                const WorldPosition cell{lookAt.level, x, y, true};
                const bool stops = grid.sight ? gGroundSource->isSightBlocked(cell) : gGroundSource->isBlocked(cell);
                const Color& c = stops ? blocked : open;
                gl.color3f(c.red, c.green, c.blue);
                gl.vertex3f(x - 2.0f, y - 2.0f, 2.0f);
                gl.vertex3f(x + 2.0f, y - 2.0f, 2.0f);
                gl.vertex3f(x + 2.0f, y + 2.0f, 2.0f);
                gl.vertex3f(x - 2.0f, y + 2.0f, 2.0f);
            }
        }
        gl.end();
        stateCache->setDepthTest(true);
    }
}

void GraphicsSystem::bindWhiteTexture() {
    // The white standard handle is a shader: its first stage's texture is
    // the picture to bind.
    const TextureResource* texture = getShaderTexture(white_);
    // A missing texture or a negative name binds 0; cast directly, a negative name would become a
    // huge unsigned one.
    bindTexture(GLuint(texture && texture->glName >= 0 ? texture->glName : 0));
}

// Borrows the camera, viewport and depth buffer for one model and then hands back the 2D state.
// The camera looks at the origin of level -1, and the viewport is centred on the middle of the
// box: origin (100, 50) with size (200, 300) gives (200, 200).
void GraphicsSystem::drawModelPreview(const ResourceHandle& model, const Vec2& origin, int32_t direction, float time,
                                      const Vec2& size) {
    const WorldPosition centre{-1, 0.0f, 0.0f, false};
    const Vec3 offset = presetEyeOffsets[0];
    setCamera(WorldPosition3{-1, offset.x, offset.y, offset.z, false}, centre, 1.0f, true);
    setViewportAtUIPoint(Vec2{origin.x + size.x / 2.0f, origin.y + size.y / 2.0f});
    stateCache->setDepthTest(true);
    // Must come before the clear: OpenGL leaves the depth buffer unchanged when depth writes are
    // off, and old depths could then hide the model.
    stateCache->setDepthWrite(true);
    gl.clear(GL_DEPTH_BUFFER_BIT);
    // The first animation plays round at its own rate; the preview is lit
    // by nothing of the world.
    if (const ModelResource* resource = loadedModel(model)) {
        const ModelAnimation* first = resource->animation(0);
        const int32_t frames = first ? first->frameCount() : 0;
        // Wraps round the clip: 2.5 seconds at 10 frames a second is frame 25, which in a clip of
        // 20 becomes 5. The test for frames keeps fmod from dividing by zero.
        const float frame = frames > 0 ? std::fmod(std::max(time, 0.0f) * first->fps, float(frames)) : 0.0f;
        drawModelImmediate(model, first ? 0 : -1, frame, rotationFromDirection(direction), 1.0f, true);
    }
    // Runs also when the model is not loaded, because the camera and viewport were changed either
    // way.
    setViewport(viewport.x, viewport.y, viewport.width, viewport.height, false);
    begin2D();
}
