// What happens to an entity while it is in the game: damage and healing, use,
// the fades, scalings and moves that step every 0.05 s, its removal, the
// models hung on its points, and the services combat and AI ask of any
// entity (sectors, sight, sounds, placement, warps, animation timing).
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/Print.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/Vector.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/data/Event.h"
#include "engine/data/EventSystem.h"
#include "engine/files/FileSystem.h"
#include "engine/resources/ModelResource.h"
#include "gamedata/Attachment.h"
#include "gamedata/EntryReader.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "server/Announcer.h"
#include "server/Entity.h"
#include "server/Game.h"
#include "server/GameHelpers.h"
#include "server/ServerSystem.h"
#include "server/Spawner.h"
#include "worldgen/World.h"

namespace {
// The steps of the timed visual changes.
constexpr float kStepSeconds = 0.05f;

// Returns null without an event system or for a type not yet registered. Callers may pass that
// null straight to schedule, which ignores it.
Event* newEventOf(const Event* type) {
    if (!gEventSystem || !type) return nullptr;
    return gEventSystem->newEvent(type);
}

// Takes over the event: the game's queue gets it, or, with no game running, it goes back to the
// event system so that it isn't lost. The caller must not use it afterwards.
void schedule(Event* event, Entity* entity, float delay) {
    if (event && gGame)
        gGame->events().scheduleEvent(event, entity, delay);
    else if (event && gEventSystem)
        gEventSystem->releaseEvent(event);
}

// Queues a fade or scale step carrying its target and step.
void queueStep(const Event* type, Entity* entity, float target, float step) {
    Event* event = newEventOf(type);
    if (!event) return;
    // The target goes first and the step second; onFadeToEvent and onScaleToEvent read them back
    // in this order.
    event->arguments.writeFloat(target);
    event->arguments.writeFloat(step);
    schedule(event, entity, kStepSeconds);
}

// The step here is a plain distance, not a signed change as in queueStep. onMoveToEvent works out
// the direction afresh each time, and reads the position before the step.
void queueMove(Entity* entity, const WorldPosition& target, float step) {
    Event* event = newEventOf(Entity::moveToEventType);
    if (!event) return;
    target.write(event->arguments);
    event->arguments.writeFloat(step);
    schedule(event, entity, kStepSeconds);
}

void cancel(const Event* type, Entity* entity) {
    if (gGame) gGame->events().cancelTimedEvent(type, entity);
}

// The target is reached when the next value passes it in the step's
// direction; a step of 0 would never get there and ends at once.
bool reached(float next, float target, float step) {
    // With a step of -0.01 towards 0, a next value of 0.01 goes on and one of 0 or -0.01 ends the
    // change. Comparing by direction means rounding can't make it miss the target.
    return step == 0.0f || (step < 0.0f && next <= target) || (step > 0.0f && next >= target);
}

bool levelLoaded(int32_t level) { return gWorld && gWorld->isLevelLoaded(level); }

// An empty name stays empty instead of turning into the path of the folder itself.
std::string modelPath(const std::string& modelFile) {
    return modelFile.empty() ? modelFile : FileSystem::prependFolder("Models", modelFile);
}
}  // namespace

// ---- Damage and healing ----
void Entity::takeDamage(int32_t amount, Entity* attacker, bool, bool, bool, bool, bool, bool) {
    // An entity that is already dead stops here, so further hits during its death fade don't run
    // the death steps below again.
    if (isDead() || (flags() & EntityFlag::TakeNoDamage)) return;
    // The subtraction is done in 64 bits so that extreme amounts can't overflow. Health 10 with an
    // amount of 25 gives -15, which is stored as 0.
    const int64_t left = int64_t(health()) - int64_t(amount);
    setHealth(int32_t(std::clamp<int64_t>(left, 0, INT32_MAX)));
    // An entity with a maximum health below 1 has no life to lose: its health may reach 0 without
    // counting as a death.
    if (maxHealth() < 1 || health() > 0) return;
    passDeathToHazards(attacker);
    if (disappearOnDeath_) fadeOutAndRemove(this, 5.0f);
}

// Returns the health really gained, which is less than the amount when the maximum cuts it off.
// The dead can't be healed.
int32_t Entity::heal(int32_t amount, Entity*, bool showText) {
    if (isDead()) return 0;
    const int64_t raised = std::max<int64_t>(int64_t(health()) + int64_t(amount), 0);
    int64_t gain = raised - health();
    if (raised > maxHealth()) {
        // Takes the part above the maximum off the gain: at 90 of 100, healing 25 raises to 115,
        // and 25 - 15 leaves a gain of 10.
        gain -= raised - maxHealth();
        setHealth(maxHealth());
    } else {
        setHealth(int32_t(raised));
    }
    // The floating text shows what was asked for, not what was gained.
    if (showText && gain > 0 && gGame && gGameData) {
        char line[48];
        // Entity 7 healed by 25 sends "dmg 7 +25"; healing shares the "dmg" message and is marked
        // by the plus sign.
        std::snprintf(line, sizeof line, "dmg %d +%d", entityNumber(), amount);
        gGame->announcer().sendToPlayersNear(line, position(), gGameData->onScreenDistance, nullptr);
    }
    return int32_t(gain);
}

// ---- Use ----
void Entity::startUse(Entity* user) {
    // The effect is added without an inflicter and at strength 1. stopUse is the counterpart that
    // may take it away again.
    if (!isDead() && useStatusEffect_ && user) user->addStatusEffect(useStatusEffect_, nullptr, 1.0f);
}

void Entity::use(Entity* user) {
    // An object that disappears after use stays in the game while it fades; this keeps it from
    // being used again in that time.
    if (isBeingRemoved()) return;
    if (useStatusEffect_ && user) user->addStatusEffect(useStatusEffect_, nullptr, 1.0f);
    if (user) performUseSkill(user);
    if (disappearAfterUse_) fadeOutAndRemove(this, 5.0f);
    // The sound comes from the user's position and carries the user's number, not the object's.
    if (user && !useSoundName_.empty() && gServerSystem)
        gServerSystem->broadcastSound(useSoundName_, user->entityNumber(), user->position(), 0.0f, 0.0f, false);
}

void Entity::stopUse(Entity* user) {
    const DatabaseEntry* entry = getEntry();
    // A nonzero "ToggleUsableObject" leaves the effect on the user when the use ends; otherwise it
    // lasts only as long as the use.
    if (!useStatusEffect_ || !user || !entry || entry->getInt("ToggleUsableObject") != 0) return;
    if (gGame) gGame->spawner().removeStatusEffectsByDefinition(user, useStatusEffect_);
}

// ---- Fading, scaling, moving ----
void Entity::fadeTo(Entity* entity, float target, float seconds) {
    if (!entity) return;
    // A fade still running has its next step queued. Without the cancel, both chains would go on
    // changing the opacity, each towards its own target.
    cancel(fadeToEventType, entity);
    if (seconds <= 0.0f) {
        entity->setOpacity(target);
        return;
    }
    const float difference = target - entity->opacity();
    if (difference == 0.0f) return;
    // The step is signed and sized for one tick of the change: from 1 to 0 in 5 seconds it is -1 *
    // 0.05 / 5 = -0.01, so about 100 steps.
    queueStep(fadeToEventType, entity, target, difference * kStepSeconds / seconds);
}

void Entity::fadeIn(Entity* entity, float seconds) {
    // A time of 0 or less leaves the opacity as it is; it does not make the entity fully visible.
    if (!entity || seconds <= 0.0f) return;
    entity->setOpacity(0.0f);
    fadeTo(entity, 1.0f, seconds);
}

void Entity::fadeOutAndRemove(Entity* entity, float seconds) {
    if (!entity) return;
    fadeTo(entity, 0.0f, seconds);
    // The removal is an event of its own, due when the fade should end; it doesn't wait for the
    // fade to report that it is done.
    schedule(newEventOf(deleteEventType), entity, seconds);
    // Solidity goes at once, not at the end of the fade.
    entity->setSolid(false);
}

void Entity::scaleTo(Entity* entity, float target, float seconds) {
    if (!entity) return;
    cancel(scaleToEventType, entity);
    if (seconds <= 0.0f) {
        entity->setScale(target);
        return;
    }
    const float difference = target - entity->getScale();
    if (difference == 0.0f) return;
    queueStep(scaleToEventType, entity, target, difference * kStepSeconds / seconds);
}

void Entity::growIn(Entity* entity, float seconds) {
    if (!entity || seconds <= 0.0f) return;
    // The current scale is the one it grows back to, so the final scale must be set before this
    // call.
    const float remembered = entity->getScale();
    entity->setScale(0.0f);
    scaleTo(entity, remembered, seconds);
}

void Entity::moveTo(Entity* entity, const WorldPosition& target, float seconds) {
    if (!entity) return;
    cancel(moveToEventType, entity);
    if (seconds <= 0.0f) {
        entity->setPosition(target);
        return;
    }
    const float distance = vec2Length(entity->position().offsetTo(target));
    if (distance == 0.0f) return;
    // Covering a distance of 100 in 2 seconds gives 100 * 0.05 / 2 = 2.5 per step, 40 steps in
    // all.
    queueMove(entity, target, distance * kStepSeconds / seconds);
}

// Each event makes one step and queues the next, so the fade is a chain with at most one link
// waiting. The last link sets the exact target and queues nothing.
void Entity::onFadeToEvent(Event* event) {
    const float target = event->arguments.readFloat();
    const float step = event->arguments.readFloat();
    const float next = opacity() + step;
    if (reached(next, target, step)) {
        setOpacity(target);
        return;
    }
    queueStep(fadeToEventType, this, target, step);
    setOpacity(std::clamp(next, 0.0f, 1.0f));
}

void Entity::onScaleToEvent(Event* event) {
    const float target = event->arguments.readFloat();
    const float step = event->arguments.readFloat();
    const float next = getScale() + step;
    if (reached(next, target, step)) {
        setScale(target);
        return;
    }
    queueStep(scaleToEventType, this, target, step);
    // Unlike the opacity, the scale isn't clamped, as it may rightly be above 1.
    setScale(next);
}

void Entity::onMoveToEvent(Event* event) {
    WorldPosition target;
    target.read(event->arguments);
    const float step = event->arguments.readFloat();
    // Arguments that can't be read in full end the move where the entity stands, rather than
    // sending it to a half-read position.
    if (event->arguments.hasFailed()) return;
    // The way to the target is measured anew at each step, so an entity that was shifted in
    // between still heads for the target.
    Vec2 toTarget = position().offsetTo(target);
    const float length = vec2Length(toTarget);
    WorldPosition next = target;
    // The last piece is covered in one go: with 4 left and a step of 2.5 it moves 2.5 and queues
    // another event, then with 1.5 left it lands on the target and the chain ends. The test also
    // keeps the divisions below from dividing by 0.
    if (length > step) {
        next = position();
        next.valid = true;
        next.x += toTarget.x / length * step;
        next.y += toTarget.y / length * step;
        next.normalize();
        queueMove(this, target, step);
    }
    setPosition(next);
}

// First half of a delayed removal: this event starts a one-second fade, which in turn queues the
// delete event.
void Entity::onFadeRemoveEvent(Event*) { fadeOutAndRemove(this, 1.0f); }

void Entity::onDeleteEvent(Event*) {
    // The hazards must spawn their products while the entity still exists. After the deletion
    // below, no member may be touched.
    spawnHazardsOnDelete();
    if (gGame)
        gGame->deleteEntity(this, true);
    else
        delete this;
}

// ---- Attached models ----
Entity* Entity::spawnEffectEntityAt(Entity* parent, const std::string& modelFile, const std::string& pointName,
                                    float effectScale, DatabaseEntry* definition) {
    // Returns null when there is no game or the game refuses the entity. Otherwise the game's
    // table owns the result, and the caller only borrows the pointer.
    if (!gGame) return nullptr;
    auto* entity = new Entity();
    entity->setModel(modelFile);
    entity->setScale(effectScale);
    if (definition && definition != entity->getEntry()) entity->setEntry(definition);
    // A negative result means the entity was not taken in, so it still belongs to this function
    // and is deleted here.
    if (gGame->addEntity(entity, 0, true) < 0) {
        delete entity;
        return nullptr;
    }
    detachFromParent(entity);
    if (parent) {
        entity->setParentEntity(parent->entityNumber());
        // A point the parent's model lacks doesn't stop the attachment here; linkToSource, by
        // contrast, refuses it.
        entity->setParentPoint(parent->findModelPoint(pointName));
        addAttachedEntity(parent, entity);
    }
    return entity;
}

Entity* Entity::spawnTemporaryEffect(const std::string& modelFile, const std::string& pointName, Entity* parent,
                                     float seconds) {
    if (modelFile.empty()) return nullptr;
    Entity* entity = spawnEffectEntityAt(parent, modelFile, pointName, 1.0f, nullptr);
    if (!entity) return nullptr;
    entity->setFlags(entity->flags() | EntityFlag::NoInteraction);
    // The effect ends through its own delete event, but being on the parent's list it can also go
    // earlier, together with the parent.
    schedule(newEventOf(deleteEventType), entity, seconds);
    return entity;
}

void Entity::attachModel(Attachment* attachment, Entity* entity) {
    if (!attachment || !entity) return;
    Attachment* variant = attachment->pickRandom();
    if (!variant) return;
    // One variant can bring a model, an item or both; the two tests are independent.
    if (!variant->modelName.empty())
        spawnEffectEntityAt(entity, variant->modelName, variant->tagName, variant->scale, variant->getEntry());
    if (!variant->itemName.empty()) entity->createItemInInventory(findEntryOrNull(variant->itemName), false, 0, false);
}

void Entity::loadAttachments(DatabaseEntry* definition, Entity* entity) {
    if (!definition || !entity || !gGameData) return;
    std::vector<std::string> names;
    definition->getStringList("Attachment", names);
    for (const std::string& attachmentName : names)
        if (Attachment* attachment = gGameData->findAttachment(attachmentName)) attachModel(attachment, entity);
}

void Entity::attachModelsToList(const std::vector<Attachment*>& list, Entity* entity) {
    for (Attachment* attachment : list) attachModel(attachment, entity);
}

void Entity::removeAttachments(DatabaseEntry* definition, Entity* entity) {
    if (!definition || !entity || !gGameData) return;
    std::vector<std::string> names;
    definition->getStringList("Attachment", names);
    for (const std::string& attachmentName : names) {
        Attachment* attachment = gGameData->findAttachment(attachmentName);
        Attachment* variant = attachment ? attachment->pickRandom() : nullptr;
        if (variant) removeAttachedModel(variant->modelName, variant->tagName, entity);
    }
}

bool Entity::removeAttachedModel(const std::string& modelFile, const std::string& pointName, Entity* entity) {
    if (!entity) return false;
    // Removes at most one child, in two passes: first one that hangs on exactly this point, then a
    // looser match for when either side has no point.
    const int32_t point = entity->findModelPoint(pointName);
    // Attached models keep their file as setModel stored it.
    const std::string path = modelPath(modelFile);
    auto take = [&](auto matches) {
        for (auto it = entity->attachedEntities_.begin(); it != entity->attachedEntities_.end(); ++it) {
            Entity* child = it->get();
            if (!child || !matches(child) || child->modelName() != path) continue;
            // The child leaves the list before its delete event runs, so a second call for the
            // same model finds another child and not this one again.
            entity->attachedEntities_.erase(it);
            schedule(newEventOf(deleteEventType), child, 0.0f);
            return true;
        }
        return false;
    };
    if (take([&](const Entity* child) { return child->parentPoint() == point; })) return true;
    // Second pass: when the point isn't on the model, any child with this file will do; when it
    // is, only a child that hangs without a point.
    return take([&](const Entity* child) { return point == -1 || child->parentPoint() == -1; });
}

// Sets only the child's side of the link. The parent's list isn't touched, so
// deleteAttachedEntities on the parent doesn't take this entity along. A null parent simply
// detaches it.
void Entity::attachToParent(Entity* entity, Entity* parent, const std::string& pointName) {
    if (!entity) return;
    detachFromParent(entity);
    if (!parent) return;
    entity->setParentEntity(parent->entityNumber());
    entity->setParentPoint(parent->findModelPoint(pointName));
}

bool Entity::linkToSource(Entity* entity, Entity* source, const std::string& pointName) {
    if (!entity || !source || entity == source) return false;
    const int32_t point = source->findModelPoint(pointName);
    // Checked before the detach, so a refused link leaves the entity's present attachment as it
    // was.
    if (point < 0) return false;
    detachFromParent(entity);
    entity->setParentEntity(source->entityNumber());
    entity->setParentPoint(point);
    addAttachedEntity(source, entity);
    return true;
}

void Entity::detachFromParent(Entity* entity) {
    if (!entity) return;
    // The parent has to be found while the child still names it; after the two lines below it
    // could no longer be looked up.
    if (Entity* parent = entity->getParentEntity()) removeFromEntityList(parent->attachedEntities_, entity);
    entity->setParentEntity(-1);
    entity->setParentPoint(-1);
}

// Doesn't look for an entry that is already there, and removeFromEntityList takes out only one, so
// detach the child before adding it again.
void Entity::addAttachedEntity(Entity* parent, Entity* entity) {
    if (parent && entity) parent->attachedEntities_.emplace_back(entity);
}

void Entity::deleteAttachedEntities(Entity* entity) {
    if (!entity) return;
    std::vector<SafePointer<Entity>> attached;
    // The list is emptied first, so that anything the removals do to the entity's own list can't
    // upset the loops over this copy.
    attached.swap(entity->attachedEntities_);
    for (SafePointer<Entity>& child : attached) {
        if (!child) continue;
        child->setParentEntity(-1);
        child->setParentPoint(-1);
        if (gGame) gGame->removeEntity(child.get());
    }
    // Deleted only after every child is unlinked and out of the game, so none of them is destroyed
    // while a sibling is still being taken out. Deleting a null pointer does nothing.
    for (SafePointer<Entity>& child : attached) delete child.get();
}

// Children name their parent by entity number. When that number has changed, this brings them in
// line; their points stay as they are.
void Entity::relinkAttachedEntities(Entity* entity) {
    if (!entity) return;
    for (SafePointer<Entity>& child : entity->attachedEntities_)
        if (child && child->parentEntity() != entity->entityNumber()) child->setParentEntity(entity->entityNumber());
}

void Entity::removeFromEntityList(std::vector<SafePointer<Entity>>& list, const Entity* entity) {
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->get() == entity) {
            list.erase(it);
            return;
        }
    }
}

void Entity::deleteListedEntities(std::vector<SafePointer<Entity>>& list) {
    std::vector<SafePointer<Entity>> listed;
    // Swapped out for the same reason as in deleteAttachedEntities. Each pointer is read only when
    // its turn comes, since an earlier deletion may have taken a later entity with it.
    listed.swap(list);
    for (SafePointer<Entity>& entity : listed) {
        Entity* doomed = entity.get();
        if (!doomed) continue;
        if (gGame)
            gGame->deleteEntity(doomed, true);
        else
            delete doomed;
    }
}

// If A is owned by B, an entity given to A gets B as its owner. A null owner clears the field.
void Entity::setOwnerOf(Entity* ownerEntity, Entity* entity) {
    if (!entity) return;
    Entity* root = ownerEntity;
    // Owners are always roots, so one step suffices; the bound only guards
    // against a chain that someone made by hand.
    for (int32_t depth = 0; root && root->owner_ && depth < 64; ++depth) root = root->owner_.get();
    entity->owner_ = root;
}

// ---- Services ----
int32_t Entity::getAttackSector(const Entity* entity, const Entity* attacker) {
    if (!entity || !attacker) return 2;
    static const float kFacingAngles[8] = {90.0f, 45.0f, 0.0f, -45.0f, -90.0f, -135.0f, 180.0f, 135.0f};
    // Facings run clockwise from 90 degrees in steps of 45; the mask keeps the index inside the
    // table.
    const float a = kFacingAngles[entity->facing() & 7];
    const Vec2 toAttacker = entity->position().offsetTo(attacker->position());
    // On the same spot there is no direction, so the angle is taken as 0.
    const float b = (toAttacker.x == 0.0f && toAttacker.y == 0.0f)
                        ? 0.0f
                        : std::atan2(toAttacker.y, toAttacker.x) * 180.0f / 3.14159265358979f;
    // Brought into -180 to 180 so that the ranges below fit. Facing 5 is -135; an attacker at 135
    // gives 270, which wraps to -90 and falls in sector 4.
    float d = b - a;
    while (d > 180.0f) d -= 360.0f;
    while (d < -180.0f) d += 360.0f;
    // Sectors are 45 degrees wide and centred on the eight directions, each including its lower
    // bound but not its upper one.
    if (d >= -22.5f && d < 22.5f) return 2;
    if (d >= 22.5f && d < 67.5f) return 1;
    if (d >= 67.5f && d < 112.5f) return 0;
    if (d >= 112.5f && d < 157.5f) return 7;
    if (d >= -157.5f && d < -112.5f) return 5;
    if (d >= -112.5f && d < -67.5f) return 4;
    if (d >= -67.5f && d < -22.5f) return 3;
    // Straight behind lies on the seam of the angle range, so it takes what is left at both ends:
    // 157.5 and up, and below -157.5.
    return 6;
}

bool Entity::hasLineOfSight(const Entity* viewer, const Entity* target) {
    if (!viewer || !target) return false;
    if (viewer == target) return true;
    const float gridSize = gGameData ? gGameData->gridWidth : 0.0f;
    // Anything nearer than two grid widths is seen without testing the line. Without game data the
    // width is 0 and this shortcut never applies.
    if (viewer->distanceTo(target, true) < 2.0f * gridSize) return true;
    if (!gGame) return true;
    Entity* blocker = nullptr;
    return !gGame->isLineBlocked(snappedIntoArea(viewer->position()), snappedIntoArea(target->position()), 1, viewer,
                                 target, blocker);
}

void Entity::playSoundAt(const Entity* entity, const std::string& soundName, float range, float volume) {
    if (entity && gServerSystem)
        gServerSystem->broadcastSound(soundName, entity->entityNumber(), entity->position(), range, volume, false);
}

void Entity::placeEntityNearPosition(const WorldPosition& position, Entity* entity) {
    if (!entity) return;
    WorldPosition place = position;
    if (levelLoaded(position.level) && gGame) {
        const WorldPosition center = snappedIntoArea(position);
        WorldPosition found;
        // Searches outwards from the centre, so the nearest ring with an open spot wins. If rings
        // 0 to 4 have none, the position asked for is kept.
        for (int32_t ring = 0; ring <= 4; ++ring) {
            if (gGame->findOpenSpotInRing(center, ring, found, entity, false, false, entity->collisionMask_)) {
                place = found;
                break;
            }
        }
    }
    // The chosen place is still only a request: warpTo does its own search, with the Teleport mask
    // instead of the entity's own.
    entity->warpTo(place);
}

void Entity::warpTo(const WorldPosition& where) {
    WorldPosition place = where;
    // On a level that isn't loaded no spot can be searched for, so the position is stored just as
    // given.
    if (levelLoaded(where.level)) {
        place = snappedIntoArea(where);
        if (gGame)
            place =
                gGame->nearestOpenSpot(place, gGameData ? gGameData->levelGridWidth : 0, this, CollisionMask::Teleport);
    }
    setPosition(place);
    // The origin moves along with the position, both to the spot found rather than the one asked
    // for.
    setOrigin(place);
}

float Entity::getAnimationTime(const std::string& animationName, const Entity* entity, const std::string& markerName) {
    if (!entity) return 0.0f;
    const ModelAnimation* animation = entity->getAnimationByName(animationName);
    if (!animation) return 0.0f;
    float rate = animation->fps;
    const float frames = float(animation->frameCount());
    auto followStat = [&](int32_t stat) {
        // The stat is the length of the whole animation in milliseconds. With 20 frames and a stat
        // of 500, the rate becomes 20 / 0.5 = 40 frames a second, and a marker at frame 10 is
        // reached after 0.25 seconds. A stat of 0 or less keeps the model's own rate.
        const float duration = float(entity->getStat(stat)) * 0.001f;
        if (duration > 0.0f) rate = frames / duration;
    };
    if (animation->matchAttackSpeed)
        followStat(CharacterStat::AttackSpeed);
    else if (animation->matchSkillSpeed)
        followStat(CharacterStat::SkillSpeed);
    // Written as a negated test so that a rate that is not a number is caught along with 0 and
    // negative ones, before the division.
    if (!(rate > 0.0f)) return 0.0f;
    return float(animation->eventFrame(markerName)) / rate;
}

void Entity::getDebugInfo() const {
    printMessage("Health %d/%d\n", health(), maxHealth());
    if (animation() != -1) printMessage("Anim name: %s\n", animationName().c_str());
}
