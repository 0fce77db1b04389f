// The frame's visual step for the mirrors, and the hero's queued texts
// handed to the graphics system's text events.
#include "client/ClientSystem.h"
#include "client/EntityClient.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "graphics/GraphicsSystem.h"

namespace {
// Area names replace one another rather than pile up.
constexpr int32_t kAreaNameKind = 2;
}  // namespace

void ClientSystem::updateEntityVisuals() {
    if (!gGameClient || !inGame) return;
    const GraphicsSystem::FrameHooks& frame = GraphicsSystem::frameHooks;
    if (frame.fullScreenMenuShown && frame.fullScreenMenuShown()) return;
    // The hero is drawn through its table mirror, which carries its texts.
    for (int32_t n = 0; n < GameClient::kEntitySlots; ++n)
        if (EntityClient* e = gGameClient->getEntity(n)) e->updateVisuals();
    // Then the hero's help hints, over the mirrors.
    if (hero) hero->updateVisuals();
}

void ClientSystem::postHeroTextEvents() {
    if (!textEventPoster || !hero) return;
    for (const PlayerClient::TextEvent& queued : hero->textEvents)
        textEventPoster(OverlayText{queued.text, queued.x, queued.y, queued.seconds, kAreaNameKind, true});
    hero->textEvents.clear();
}
