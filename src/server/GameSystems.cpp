#include "server/GameSystems.h"

#include <algorithm>

#include "engine/core/StringUtils.h"
#include "server/Sentient.h"

std::vector<GameSystem*>* gGameSystems = nullptr;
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

void StatSystem::create() {
    if (!gStatSystem) gStatSystem = new StatSystem();
}

void StatSystem::onKill(Entity* killer, Entity* victim, int32_t suppressed) {
    const auto* dead = dynamic_cast<const Sentient*>(victim);
    if (!dead || !dead->countsInStatistics() || suppressed) return;
    // Uncapped, unlike the other counters.
    if (auto* player = dynamic_cast<Player*>(killer)) player->funStats().add(CharacterFunStat::Kills, 1);
    if (auto* player = dynamic_cast<Player*>(victim)) player->funStats().add(CharacterFunStat::Deaths, 1);
}

FactionSystem::FactionSystem() { registerSystem(this); }
FactionSystem::~FactionSystem() { unregisterSystem(this); }
void FactionSystem::onKill(Entity*, Entity*, int32_t) { ++killsSeen_; }

int32_t FactionSystem::findFaction(const std::string& entryName) const {
    for (size_t i = 0; i < factionNames_.size(); ++i)
        if (compareNoCase(factionNames_[i], entryName) == 0) return int32_t(i);
    return -1;
}

int32_t FactionSystem::addFaction(const std::string& entryName) {
    if (entryName.empty()) return -1;
    const int32_t found = findFaction(entryName);
    if (found >= 0) return found;
    factionNames_.push_back(entryName);
    return int32_t(factionNames_.size()) - 1;
}

const std::string& FactionSystem::getFactionName(int32_t index) const {
    static const std::string kNone;
    return index >= 0 && size_t(index) < factionNames_.size() ? factionNames_[size_t(index)] : kNone;
}
