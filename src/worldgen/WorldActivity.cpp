// Which levels are alive: the observers and the holds they keep on levels.
#include <cmath>

#include "engine/core/Vector.h"
#include "worldgen/Level.h"
#include "worldgen/World.h"

// Keeps blocks of levels held on behalf of observers, which are looked up by a signed key. A block
// is a centre level and its existing neighbours in eight directions, plus, when recursive, the
// levels these connect to. Adding, moving and removing an observer go through setObserverCentre,
// which acquires the new block and then releases the old one. The releases are worked out again
// from the old centre, not from a stored list, so neighbours and connections must stay the same
// while a block is held.
World::Observer* World::findObserver(int32_t key) const {
    auto found = observers.find(key);
    return found == observers.end() ? nullptr : found->second.get();
}

void World::addObserver(int32_t key, int32_t level) {
    if (observers.count(key)) return;
    auto observer = std::make_unique<Observer>();
    observer->currentLevel = level;
    observer->centreLevel = -1;
    observer->key = key;
    setObserverCentre(*observer, level, true);
    observers[key] = std::move(observer);
}

void World::removeObserver(int32_t key) {
    auto found = observers.find(key);
    if (found == observers.end()) return;
    // A departed player's block would otherwise stay loaded until the world
    // is reset.
    Observer& observer = *found->second;
    setObserverCentre(observer, -1, true);
    observers.erase(found);
}

void World::addTownObserver() {
    if (!built) return;
    // Town observers take keys from -2 downwards. If -2 is taken by one whose current level is 5,
    // the search moves on to -3; meeting one in level 0 ends the call, so repeated calls do not
    // pile up.
    int32_t key = -2;
    for (;; --key) {
        const Observer* existing = findObserver(key);
        if (!existing) break;
        if (existing->currentLevel == 0) return;
    }
    auto observer = std::make_unique<Observer>();
    observer->currentLevel = 0;
    observer->centreLevel = -1;
    observer->key = key;
    setObserverCentre(*observer, 0, false);
    observers[key] = std::move(observer);
}

void World::updateObserver(int32_t key, const WorldPosition& position, int32_t* outCentre) {
    if (outCentre) *outCentre = -1;
    Observer* observer = findObserver(key);
    if (position.level == -1 || !observer) return;
    observer->currentLevel = position.level;
    WorldPosition middle{observer->centreLevel, gLevelWidthUnits * 0.5f, gLevelHeightUnits * 0.5f, true};
    const Vec2 offset = middle.offsetTo(position);
    // Middle to edge is half a level, which leaves slack beyond the border: with a width of 100,
    // an offset of 99 keeps the block and 100 moves it. Walking to and fro over a border therefore
    // does not swap blocks.
    if (std::fabs(offset.x) >= gLevelWidthUnits || std::fabs(offset.y) >= gLevelHeightUnits)
        setObserverCentre(*observer, position.level, true);
    if (outCentre) *outCentre = observer->centreLevel;
}

void World::setObserverCentre(Observer& observer, int32_t newCentre, bool recursive) {
    const int32_t oldCentre = observer.centreLevel;
    if (newCentre == oldCentre) return;
    if (newCentre != -1) {
        activateLevel(newCentre, observer.key, recursive);
        for (int32_t direction = 0; direction < 8; ++direction) {
            const int32_t neighbour = getNeighbourLevel(newCentre, direction);
            if (neighbour != -1) activateLevel(neighbour, observer.key, recursive);
        }
    }
    if (oldCentre != -1) {
        // The flag stored at acquiring decides here, not the new one: a block taken without
        // recursion must not release connected levels it never acquired.
        const bool heldRecursive = observer.heldRecursive;
        for (int32_t direction = 0; direction < 8; ++direction) {
            const int32_t neighbour = getNeighbourLevel(oldCentre, direction);
            if (neighbour != -1) releaseLevel(neighbour, observer.key, heldRecursive);
        }
        releaseLevel(oldCentre, observer.key, heldRecursive);
    }
    observer.centreLevel = newCentre;
    observer.heldRecursive = recursive;
}

void World::activateLevel(int32_t level, int32_t key, bool recursive) {
    Level* found = getLevel(level);
    if (!found) return;
    found->acquireLayout(key);
    if (!recursive) return;
    // Passing false stops after one connection, so levels that link to each other cannot recurse
    // endlessly.
    for (const LevelConnection& connection : found->connections) activateLevel(connection.targetLevel, key, false);
}

void World::releaseLevel(int32_t level, int32_t key, bool recursive) {
    Level* found = getLevel(level);
    if (!found) return;
    found->releaseLayout(key);
    if (!recursive) return;
    for (const LevelConnection& connection : found->connections) releaseLevel(connection.targetLevel, key, false);
}

void World::generatePendingLevels() {
    for (int32_t i = 0; i < levelCount; ++i) {
        Level* level = getLevel(i);
        if (level && level->needsPreparation()) level->ensureGenerated();
    }
}
