/*
 * Supplies the shared behaviour of a world entity and the neutral answers a kind inherits until it
 * overrides them. Each update ticks the registered timers, gives an idle animation to an entity
 * that has none, then moves the animation on. Distance, reach and facing all start from the offset
 * between two positions, so they work across level borders. Reach defers to the skill rules when a
 * skill definition is at hand, and damage per second depends on the array that the virtual
 * getStats returns.
 */
#include "shared/EntityBase.h"

#include "engine/core/MathUtils.h"
#include "engine/resources/ResourceSystem.h"
#include "gamedata/GameData.h"
#include "gamedata/NameTables.h"
#include "gamedata/RuleFormulas.h"
#include "gamedata/StatArray.h"
#include "shared/SkillBase.h"
#include "shared/SkillRules.h"

// Every bit starts set, so no surface is hidden until one is cleared.
EntityBase::EntityBase() : surfaceMask_(size_t(kSurfaceMaskBits), true) {}

EntityBase::~EntityBase() = default;

void EntityBase::loadFromDatabase(DatabaseEntry*) {}

// Only level, x and y are taken; the remaining member of position_ keeps its value, whereas
// storePosition replaces the whole.
void EntityBase::setPosition(const WorldPosition& where) {
    position_.level = where.level;
    position_.x = where.x;
    position_.y = where.y;
}

void EntityBase::setOrigin(const WorldPosition& where) {
    origin_.level = where.level;
    origin_.x = where.x;
    origin_.y = where.y;
    // Snapping changes x and y, so the level can only be settled afterwards by normalize.
    snapToGrid(origin_.x, origin_.y);
    origin_.normalize();
}

void EntityBase::loadModelResource(const std::string&, ResourceHandle&) {}

void EntityBase::update(float seconds) {
    CountdownTimer::tickAll(timers_, seconds);
    // The idle animation waits for the model; asking must never wait for the
    // loader.
    if (animation_ == -1 && model_.isSet() && gResourceSystem && gResourceSystem->isSlotLoaded(model_.index))
        chooseIdleAnimation(0);
    // Comes after the idle choice, so an animation chosen above already advances in this same
    // update.
    advanceAnimation(seconds);
}

void EntityBase::findEntitiesNear(ObstacleList&, const Vec2&, uint32_t) {}
bool EntityBase::hasItemRequirement(int32_t) const { return true; }
bool EntityBase::canUseSlotType(int32_t) const { return true; }
const StatArray* EntityBase::getStats() const { return nullptr; }
int32_t EntityBase::getStat(int32_t) const { return 0; }
InventoryBase* EntityBase::getInventory() const { return nullptr; }
ItemBase* EntityBase::getItem(int32_t, int32_t) const { return nullptr; }
bool EntityBase::hasFreeSlot(int32_t) const { return false; }
void EntityBase::onItemAdded(int32_t, int32_t, ItemBase*) {}
void EntityBase::onItemRemoved(int32_t, int32_t, ItemBase*) {}
void EntityBase::onAnimationEvent(int32_t, int32_t, int32_t) {}
bool EntityBase::isEnemy(const EntityBase*) const { return true; }
void EntityBase::onEquipConflict(ItemBase*, ItemBase*) {}
void EntityBase::applySkillLevels(SkillBase*) {}
float EntityBase::getSkillBonus(int32_t, int32_t) const { return 0.0f; }

float EntityBase::distanceTo(const EntityBase* other, bool edgeToEdge) const {
    if (!other) return kNoDistance;
    float distance = vec2Length(position_.offsetTo(other->position_));
    // Radii 1 and 2 at distance 2.5 give -0.5: the two overlap.
    if (edgeToEdge) distance -= radius_ + other->radius_;
    return distance;
}

bool EntityBase::isWithinReach(const SkillBase* skill, const EntityBase* target) const {
    if (!target) return false;
    if (skill && skill->definition) return isTargetValid(*skill->definition, this, target);
    // Without game data the limit is 0, so only overlapping entities are in reach. With a grid
    // width of 1, a gap of 1.9 is within reach and exactly 2 is not.
    const float gridSize = gGameData ? gGameData->gridWidth : 0.0f;
    return distanceTo(target, true) < 2.0f * gridSize;
}

void EntityBase::faceTowards(const WorldPosition& target, bool opposite) {
    int32_t direction = vec2Direction8(position_.offsetTo(target));
    // Half a turn is four of the eight steps, kept within 0..7: 2 becomes 6, and 6 becomes 2
    // because 10 would be out of range.
    if (opposite) direction = direction + 4 < 8 ? direction + 4 : direction - 4;
    facing_ = direction;
}

void EntityBase::faceEntity(const EntityBase* other, bool opposite) {
    if (!other || other == this) return;
    faceTowards(other->position_, opposite);
}

void EntityBase::setLight(const Color& color, float falloff) {
    lightColor_ = color;
    lightFalloff_ = falloff;
}

void EntityBase::getLight(Color& color, float& falloff) const {
    color = lightColor_;
    falloff = lightFalloff_;
}

float EntityBase::getDps() const {
    const StatArray* stats = getStats();
    if (!stats || stats->values.empty()) return 0.0f;
    return computeDps(stats->values.data(), int32_t(stats->values.size()));
}

int32_t findSolidType(const std::string& solidTypeName) {
    if (solidTypeName.empty()) return gSolidTypeTable.defaultIndex;
    return gSolidTypeTable.indexOf(solidTypeName);
}
