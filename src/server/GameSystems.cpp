#include "server/GameSystems.h"

#include <algorithm>

std::vector<GameSystem*>* gGameSystems = nullptr;
CombatSystem* gCombatSystem = nullptr;
StatSystem* gStatSystem = nullptr;
FactionSystem* gFactionSystem = nullptr;

namespace {
void registerSystem(GameSystem* system) {
    if (gGameSystems) gGameSystems->push_back(system);
}
void unregisterSystem(GameSystem* system) {
    if (!gGameSystems) return;
    auto& list = *gGameSystems;
    list.erase(std::remove(list.begin(), list.end(), system), list.end());
}
}  // namespace

void notifyGameSystems(Entity* killer, Entity* victim) {
    if (!gGameSystems) return;
    for (GameSystem* system : *gGameSystems) system->onKill(killer, victim, 0);
}

StatSystem::StatSystem() { registerSystem(this); }
StatSystem::~StatSystem() { unregisterSystem(this); }
void StatSystem::onKill(Entity*, Entity*, int32_t) { ++killsSeen; }

FactionSystem::FactionSystem() { registerSystem(this); }
FactionSystem::~FactionSystem() { unregisterSystem(this); }
void FactionSystem::onKill(Entity*, Entity*, int32_t) { ++killsSeen; }
