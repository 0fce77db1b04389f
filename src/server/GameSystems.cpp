/*
 * Keeps the list of systems that hear about kills and passes each kill on in the order they
 * registered. StatSystem joins the list in its constructor and leaves it in its destructor, so the
 * list must exist before create() is called; otherwise the system is built but hears nothing. On a
 * kill it raises the counters of the players involved.
 */
#include "server/GameSystems.h"

#include <algorithm>

#include "server/Player.h"
#include "server/Sentient.h"

std::vector<GameSystem*>* gGameSystems = nullptr;
StatSystem* gStatSystem = nullptr;
FactionSystem* gFactionSystem = nullptr;

void registerGameSystem(GameSystem* system) {
    if (gGameSystems) gGameSystems->push_back(system);
}
void unregisterGameSystem(GameSystem* system) {
    if (!gGameSystems) return;
    auto& list = *gGameSystems;
    list.erase(std::remove(list.begin(), list.end(), system), list.end());
}

void notifyGameSystems(Entity* killer, Entity* victim) {
    if (!gGameSystems) return;
    // A system must not register or unregister from inside onKill(), since changing the vector
    // would invalidate this loop.
    for (GameSystem* system : *gGameSystems) system->onKill(killer, victim, 0);
}

StatSystem::StatSystem() { registerGameSystem(this); }
StatSystem::~StatSystem() { unregisterGameSystem(this); }

void StatSystem::create() {
    if (!gStatSystem) gStatSystem = new StatSystem();
}

void StatSystem::onKill(Entity* killer, Entity* victim, int32_t suppressed) {
    const auto* dead = dynamic_cast<const Sentient*>(victim);
    if (!dead || !dead->countsInStatistics() || suppressed) return;
    // Uncapped, unlike the other counters.
    if (auto* player = dynamic_cast<Player*>(killer)) player->funStats().add(CharacterFunStat::Kills, 1);
    // Tested apart from the killer, so when one player kills another, one gains a kill and the
    // other a death.
    if (auto* player = dynamic_cast<Player*>(victim)) player->funStats().add(CharacterFunStat::Deaths, 1);
}
