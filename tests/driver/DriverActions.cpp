#include "driver/DriverActions.h"

#include <sstream>

#include "client/ClientSystem.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "engine/core/MathUtils.h"
#include "engine/core/Print.h"
#include "netplay/ServerHost.h"
#include "server/Entity.h"
#include "server/Game.h"
#include "ui/core/UISystem.h"
#include "ui/widgets/UIWidget.h"

namespace {
void clickWidget(const std::string& menu, const std::string& widget) {
    UIWidget* w = gUISystem ? gUISystem->findWidgetIn(menu, widget) : nullptr;
    if (!w || !w->isVisible(true)) {
        printMessage("driver: no shown widget %s in %s\n", widget.c_str(), menu.c_str());
        return;
    }
    w->click(0, true);
    w->click(0, false);
}

void walk(float dx, float dy) {
    PlayerClient* hero = gClientSystem ? gClientSystem->hero.get() : nullptr;
    if (!hero || hero->position().level < 0) {
        printMessage("driver: no hero to walk\n");
        return;
    }
    WorldPosition to = hero->position();
    to.x += dx * gGridSizeX;
    to.y += dy * gGridSizeX;
    hero->moveTo(to);
}

// Positions to a tenth of a cell: the mirror's network position is the
// server's, as sent.
void dump(const std::string& tag) {
    if (gGameClient)
        for (int32_t n = 0; n < GameClient::kEntitySlots; ++n)
            if (const EntityClient* e = gGameClient->getEntity(n)) {
                // The local hero moves itself and tells the server where.
                const bool own = e->isLocalPlayerMirror() && gClientSystem && gClientSystem->hero;
                const WorldPosition& p = own ? gClientSystem->hero->position() : e->networkPosition;
                printMessage("dump %s mirror %d %d %.2f %.2f %d\n", tag.c_str(), n, p.level, p.x, p.y, e->health());
            }
    const bool hosting = gServerHost && gServerHost->running;
    if (hosting && gGame && gGame->isStarted())
        for (int32_t n = 0; n < Game::kEntitySlots; ++n)
            if (const Entity* e = gGame->getEntity(n)) {
                const WorldPosition p = e->position();
                printMessage("dump %s server %d %d %.2f %.2f %d\n", tag.c_str(), n, p.level, p.x, p.y, e->health());
            }
    printMessage("dump %s end\n", tag.c_str());
}

bool inGame() {
    const ClientSystem* c = gClientSystem;
    return c && c->inGame && c->hero && c->getPlayerEntity() && c->hero->position().level >= 0;
}
}  // namespace

DriverAction runDriverAction(const std::string& line) {
    if (line.empty() || line[0] != '@') return DriverAction::NotOne;
    std::istringstream in(line.substr(1));
    std::string verb, a, b;
    in >> verb >> a >> b;
    if (verb == "menu" && gUISystem) {
        gUISystem->pushMenuByName(a);
    } else if (verb == "click") {
        clickWidget(a, b);
    } else if (verb == "walk") {
        walk(std::stof(a.empty() ? "0" : a), std::stof(b.empty() ? "0" : b));
    } else if (verb == "wait" && a == "ingame") {
        if (!inGame()) return DriverAction::Waiting;
    } else if (verb == "dump") {
        dump(a);
    } else {
        printMessage("driver: unknown action %s\n", line.c_str());
    }
    return DriverAction::Done;
}
