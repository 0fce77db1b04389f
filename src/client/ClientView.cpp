// The client host's conversions between the interface screen and the world,
// and the debug overlays drawn over it. All arithmetic is ViewMath's; this
// half only supplies the hero, the zoom and the interface's wide-screen
// centring.
#include <cstdio>

#include "client/ClientSystem.h"
#include "client/PlayerClient.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/WorldPosition.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/InputSystem.h"
#include "ui/core/UISystem.h"

namespace {
bool widescreenCentering() { return gUISystem && gUISystem->useWidescreenCentering(); }

// The variable, made with the graphics system's default when it is not there.
const UserVar* viewVar(UserVarRef& ref, const char* name, const char* defaultText) {
    if (!ref.get() && gUserVarSystem) ref = gUserVarSystem->getVar(name, defaultText, true);
    return ref.get();
}

// The offset place across level borders whatever the position's flag; the
// result carries the flag given.
WorldPosition movedBy(WorldPosition at, const Vec2& offset, bool valid) {
    at.valid = true;
    at = offsetWorldPosition(at, offset);
    at.valid = valid;
    return at;
}
}  // namespace

float ClientSystem::currentZoom(bool raw) const {
    if (gGraphicsSystem) return gGraphicsSystem->getZoom(raw);
    const UserVar* var = viewVar(zoomVar_, "zoom", "1.0");
    return var && var->floatValue > 0.0f ? var->floatValue : 1.0f;
}

ViewParameters ClientSystem::currentView(float zoom, bool flat) const {
    ViewParameters view;
    if (gGraphicsSystem) {
        view = gGraphicsSystem->viewParameters(zoom, flat);
    } else {
        view.zoom = zoom;
        const UserVar* perspective = viewVar(perspectiveVar_, "r_perspectiveView", "0");
        const UserVar* overhead = viewVar(overheadVar_, "r_overheadView", "0");
        view.perspective = !flat && perspective && perspective->intValue != 0;
        if (!flat && overhead && overhead->intValue != 0) view.eyeOffset = ViewMath::kOverheadEyeOffset;
    }
    view.wideCentering = widescreenCentering();
    // A zero zoom would divide by zero in the flat rule.
    if (!(view.zoom > 0.0f)) view.zoom = 1.0f;
    return view;
}

Vec2 ClientSystem::worldToScreen(const WorldPosition& position, bool applyZoom, bool rawZoom) const {
    const ViewParameters view = currentView(applyZoom ? currentZoom(rawZoom) : 1.0f, false);
    if (view.perspective) {
        Vec2 out;
        if (projectToScreen(position, 0.0f, applyZoom, out)) return out;
        return {-10000.0f, -10000.0f};
    }
    return ViewMath::groundToScreen(getPlayerPosition().offsetTo(position), view);
}

bool ClientSystem::projectToScreen(const WorldPosition& position, float height, bool applyZoom, Vec2& out) const {
    const ViewParameters view = currentView(applyZoom ? currentZoom(false) : 1.0f, false);
    const Vec2 offset = getPlayerPosition().offsetTo(position);
    if (!view.perspective) {
        out = ViewMath::groundToScreen(offset, view);
        out.y -= height / ViewMath::squash(view.eyeOffset);
        return true;
    }
    float modelview[16], projection[16];
    ViewMath::lookAtOrigin(view, modelview, projection);
    return ViewMath::projectToScreen(Vec3{offset.x, offset.y, height}, modelview, projection, view, out);
}

Vec2 ClientSystem::screenToWorldOffset(float x, float y, bool forceIsometric) const {
    const ViewParameters view = currentView(currentZoom(forceIsometric), forceIsometric);
    if (!view.perspective) return ViewMath::screenToGround(Vec2{x, y}, view);
    float modelview[16], projection[16];
    ViewMath::lookAtOrigin(view, modelview, projection);
    Vec2 ground;
    if (!ViewMath::screenToGroundThrough(Vec2{x, y}, modelview, projection, view, view.eyeOffset, ground))
        return {0.0f, 0.0f};
    return ground;
}

WorldPosition ClientSystem::screenToWorld(float x, float y, bool keepFlag) const {
    return movedBy(getPlayerPosition(), screenToWorldOffset(x, y, false), keepFlag);
}

WorldPosition ClientSystem::screenToWorldForEditor(float x, float y, const WorldPosition& cameraPosition) const {
    return movedBy(cameraPosition, screenToWorldOffset(x, y, true), cameraPosition.valid);
}

// ---------------------------------------------------------------------------
// Debug overlays

ClientSystem::TextEventPoster ClientSystem::textEventPoster = nullptr;

std::vector<ClientSystem::OverlayText> ClientSystem::debugOverlays() const {
    std::vector<OverlayText> texts;
    char line[128];
    if (showPlayerPosition_.get() && showPlayerPosition_.get()->intValue != 0 && hero) {
        const WorldPosition& at = hero->position();
        std::snprintf(line, sizeof line, "%d %.1f %.1f", at.level, double(at.x), double(at.y));
        texts.push_back(OverlayText{line, 10.0f, 30.0f, 1.5f, 3, false});
    }
    if (isPaused()) {
        // "^f" and three digits switch the font.
        char font[16];
        std::snprintf(font, sizeof font, "%c%c%03d", '^', 'f', 5);
        std::snprintf(line, sizeof line, "%s$$Paused$$", font);
        texts.push_back(OverlayText{line, 320.0f, 50.0f, 0.0f, 6, true});
    }
    if (showMousePosition_.get() && showMousePosition_.get()->intValue != 0) {
        const int32_t x = gInputSystem ? gInputSystem->cursorX : 0, y = gInputSystem ? gInputSystem->cursorY : 0;
        std::snprintf(line, sizeof line, "%d %d", x, y);
        texts.push_back(OverlayText{line, 10.0f, 30.0f, 1.5f, 3, false});
    }
    return texts;
}

void ClientSystem::postDebugOverlays() const {
    // The graphics system's text events show them once it has them; until
    // then nothing is installed and the frame draws none.
    if (!textEventPoster) return;
    for (const OverlayText& text : debugOverlays()) textEventPoster(text);
}
