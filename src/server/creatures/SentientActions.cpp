// A creature's timed actions: queued events of the game's timed queue, at
// most one of each kind, with the client's progress bar told through the
// "timer" command; and their handlers on the "Sentient" listener class.
#include <cstdio>

#include "engine/core/StringUtils.h"
#include "engine/data/EventSystem.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/Sentient.h"
#include "server/ServerSystem.h"
#include "server/creatures/CombatSystem.h"
#include "server/creatures/Skill.h"
#include "server/objects/Item.h"

namespace {

// The kinds of the client's progress bar this file starts itself.
constexpr int32_t kTimedNone = 0;
constexpr int32_t kTimedUsingSkill = 1;
constexpr int32_t kTimedIdentifyingItem = 2;
// Projectiles a creature fired that a long warp leaves behind are removed.
constexpr float kWarpProjectileRange = 500.0f;
constexpr float kWarpShortDistance = 100.0f;

}  // namespace

// Needs the listener class and the event types to be set already. Heard events are then routed to
// the handlers below, each of which must read the arguments in the order they were written.
void Sentient::registerHandlers() {
    if (!listenerClass) return;
    listenerClass->addHandler(static_cast<EventHandler>(&Sentient::onIdentifyItemEvent), identifyItemEventType);
    listenerClass->addHandler(static_cast<EventHandler>(&Sentient::onUseEntityEvent), useEntityEventType);
    listenerClass->addHandler(static_cast<EventHandler>(&Sentient::onAttackEvent), attackEventType);
    listenerClass->addHandler(static_cast<EventHandler>(&Sentient::onUseSkillEvent), useSkillEventType);
}

void Sentient::sendTimer(float seconds, int32_t kind) {
    // Creatures without a client connection have no progress bar to tell, so the call ends quietly
    // for them.
    ServerConnection* connection = gServerSystem ? gServerSystem->findConnection(dynamic_cast<Player*>(this)) : nullptr;
    if (!connection) return;
    char line[96];
    // %f in the "C" locale: the program never switches the numeric locale.
    std::snprintf(line, sizeof line, "timer %d %f %d", entityNumber(), double(seconds), kind);
    connection->queueText(line);
}

void Sentient::startTimedAction(Event* type, int32_t kind, float seconds) {
    // An action of this type that is already pending keeps its remaining time; a second request
    // neither restarts it nor cancels anything. The test must therefore come before the
    // cancelling.
    if (!gGame || !gEventSystem || !type || gGame->events().findTimedEvent(type, this)) return;
    cancelTimedActions();
    Event* event = gEventSystem->newEvent(type);
    if (!event) return;
    gGame->events().scheduleEvent(event, this, seconds);
    sendTimer(seconds, kind);
}

void Sentient::startIdentifyItem(ItemBase* item, float seconds) {
    if (!gGame || !gEventSystem || !identifyItemEventType) return;
    // Unlike startTimedAction, a new request replaces a pending identification, because it may
    // concern another item. The event carries that item to onIdentifyItemEvent.
    cancelTimedActions();
    Event* event = gEventSystem->newEvent(identifyItemEventType);
    if (!event) return;
    event->writeEntity(item);
    gGame->events().scheduleEvent(event, this, seconds);
    sendTimer(seconds, kTimedIdentifyingItem);
}

// Ends only a pending use of an entity, but clears the client's bar in any case.
void Sentient::cancelTimer() {
    if (gGame) gGame->events().cancelTimedEvent(useEntityEventType, this);
    sendTimer(0.0f, kTimedNone);
}

// Makes room for a new action by ending the pending ones. The bar is cleared here only for an
// identification, and by stopAttack for a skill. A swing's blow, queued under attackEventType, is
// not among them and still falls.
void Sentient::cancelTimedActions() {
    stopAttack();
    if (!gGame) return;
    gGame->events().cancelTimedEvent(useEntityEventType, this);
    if (gGame->events().cancelTimedEvent(identifyItemEventType, this)) sendTimer(0.0f, kTimedNone);
    gGame->events().cancelTimedEvent(createGateEventType, this);
    gGame->events().cancelTimedEvent(resurrectEventType, this);
}

void Sentient::stopAttack() {
    // It is the queued skill that gets cancelled. Without one nothing below runs, so an ordinary
    // call does not break the current animation or raise code 3.
    if (!gGame || !gGame->events().cancelTimedEvent(useSkillEventType, this)) return;
    queuedSkill_ = nullptr;
    playAnimationIndex(findAnimation("idle"), AnimationPriority::Idle, AnimationLoopMode::Loop, true, false);
    raiseEvent(3, nullptr);
    sendTimer(0.0f, kTimedNone);
}

void Sentient::onIdentifyItemEvent(Event* event) {
    // The item may have gone while the timer ran; the cast then gives null and nothing is
    // identified.
    auto* item = dynamic_cast<Item*>(event->readEntity());
    if (!item) return;
    item->identified = true;
    onFoundUniqueItem(item);
}

void Sentient::onUseEntityEvent(Event*) {
    if (Entity* target = getActionTarget()) target->use(this);
}

void Sentient::onAttackEvent(Event* event) {
    auto* target = dynamic_cast<Entity*>(event->readEntity());
    // Death leaves a swing's blow queued; the dead strike no one.
    if (!target || !gCombatSystem || isDead()) return;
    // The damage that attack reports goes straight into the creature's own record of damage dealt.
    recordDamageDealt(gCombatSystem->attack(target, this, nullptr, false, 1.0f));
}

void Sentient::requestUseEntity(int32_t entityNumber) {
    // The number must lie from 0 to kEntitySlots - 1 before it is used for the lookup. An empty
    // slot is caught by isWithinUseReach, which answers false for null.
    if (!gGame || entityNumber < 0 || entityNumber >= Game::kEntitySlots) return;
    Entity* target = gGame->getEntity(entityNumber);
    if (!isWithinUseReach(target)) return;
    target->use(this);
}

bool Sentient::isWithinUseReach(const Entity* target) const {
    if (!target || target->position().level != position().level) return false;
    // Reach is two grid cells on the same level: with a grid width of 10, a target at 20 can be
    // used and one at 21 cannot. Without game data the reach shrinks to 0.
    const float reach = 2.0f * (gGameData ? gGameData->gridWidth : 0.0f);
    return distanceTo(target, true) <= reach;
}

// ---- The skill timer ----

bool Sentient::isSkillTimerPending(const Skill* skill) const {
    if (!gGame || !useSkillEventType || !gGame->events().findTimedEvent(useSkillEventType, this)) return false;
    // Null asks whether any skill is pending; otherwise it must be the queued one.
    return !skill || skill == queuedSkill_;
}

// Queues the use of a skill after a delay. The same skill already pending is refused, while a
// different one replaces it. False means that nothing was queued.
bool Sentient::startSkillTimer(Skill* skill, float seconds, Entity* target, bool notify, int32_t stage) {
    if (!gGame || !gEventSystem || !useSkillEventType || !skills_) return false;
    if (gGame->events().findTimedEvent(useSkillEventType, this) && (!skill || skill == queuedSkill_)) return false;
    // The event names the skill by its place in the list.
    int32_t identity = -1;
    for (size_t i = 0; i < skills_->skills.size(); ++i)
        if (skills_->skills[i] == skill) identity = int32_t(i);
    // A skill that is not in the list is turned away before the cancelling, so a bad request does
    // not interrupt the present action.
    if (identity < 0) return false;
    cancelTimedActions();
    Event* event = gEventSystem->newEvent(useSkillEventType);
    if (!event) return false;
    // onUseSkillEvent reads these in the same order: place, target flag, target, stage. The flag
    // lets it tell a target that has vanished from one that was never given.
    event->arguments.writeInt(32, identity);
    event->arguments.writeBool(target != nullptr);
    event->writeEntity(target);
    event->arguments.writeInt(32, stage);
    gGame->events().scheduleEvent(event, this, seconds);
    // Has to follow cancelTimedActions, whose stopAttack clears queuedSkill_ when it cancels
    // another skill.
    queuedSkill_ = skill;
    if (notify) sendTimer(seconds, kTimedUsingSkill);
    return true;
}

void Sentient::onUseSkillEvent(Event* event) {
    const int32_t identity = event->arguments.readInt(32);
    const bool hasTarget = event->arguments.readBool();
    auto* target = dynamic_cast<Entity*>(event->readEntity());
    const int32_t stage = event->arguments.readInt(32);
    // Cleared before the skill is used, so that a further stage the use may queue keeps its own
    // queuedSkill_.
    queuedSkill_ = nullptr;
    Skill* skill = getSkillAt(identity);
    if (!skill) return;
    // A target that is gone by now is no target.
    if (hasTarget && !target) {
        Skill::use(skill, nullptr, this, stage, false);
        return;
    }
    Skill::use(skill, target, this, stage, false);
}

// Prefers the given target, then the current action target, and uses the skill without a target
// when neither is valid for it. True means only that the skill was found, not that its use
// succeeded.
bool Sentient::useSkillByIndex(int32_t tree, int32_t index, Entity* target) {
    Skill* skill = findSkill(tree, index);
    if (!skill) return false;
    if (target && Skill::isValidUseTarget(target, skill)) {
        Skill::use(skill, target, this, 0, false);
    } else if (Entity* action = getActionTarget(); action && Skill::isValidUseTarget(action, skill)) {
        Skill::use(skill, action, this, 0, false);
    } else {
        Skill::use(skill, nullptr, this, 0, false);
    }
    return true;
}

const char* Sentient::getAttackAnimationName() const {
    const ItemBase* primary = getItem(InventoryGroupIndex::Equipment, EquipedLocation::HandPrimary);
    // The bow is tested first, so an item in the other hand does not turn the shot into a swing
    // with a shield.
    if (primary && primary->basicType == ItemRequirement::WeaponBow) return "attackBow";
    if (getItem(InventoryGroupIndex::Equipment, EquipedLocation::HandSecondary)) return "attackOneHandWithShield";
    if (primary) return primary->itemType == ItemType::HandBoth ? "attackTwoHand" : "attackOneHand";
    return "attack";
}

// Starts the swing's animation and queues the blow for later; onAttackEvent deals the damage when
// the event comes due.
void Sentient::startAttack() {
    if (!canAttack()) return;
    Entity* target = getCurrentTarget();
    // Nothing to swing at: a blow without a target would land on nothing.
    if (!target || (target->flags() & EntityFlag::Hidden)) return;
    const std::string name = getAttackAnimationName();
    if (getModelResource()) {
        if (animation() != -1 && compareNoCase(animationName(), name) == 0) {
            // The same attack animation is already running, so only its priority is raised;
            // playing it anew would set the swing back to its start.
            raiseAnimationPriority(AnimationPriority::Attak, animationLoopMode());
        } else {
            const int32_t index = findAnimation(name);
            // playAnimationIndex rescales attack- and skill-speed animations.
            if (index >= 0 && (animation() == -1 || animationPriority() < AnimationPriority::Attak ||
                               animationPriority() == AnimationPriority::ServerControlled))
                playAnimationIndex(index, AnimationPriority::Attak, AnimationLoopMode::Once, true, false);
        }
    }
    faceEntity(target, false);
    if (!gGame || !gEventSystem || !attackEventType) return;
    // At most one blow is pending: a new swing replaces the old one's blow instead of adding to
    // it.
    gGame->events().cancelTimedEvent(attackEventType, this);
    Event* event = gEventSystem->newEvent(attackEventType);
    if (!event) return;
    event->writeEntity(target);
    // The blow falls at the animation's attackMarker and not at once, so the damage matches what
    // the player sees.
    gGame->events().scheduleEvent(event, this, getAnimationTime(name, this, "attackMarker"));
}

void Sentient::warpTo(const WorldPosition& where) {
    // A warp of 80 units leaves the creature's shots flying; one of 150 removes those within 500
    // of the place it leaves. This must come before the move, while position() is still the old
    // place.
    if (gGame && vec2Length(position().offsetTo(where)) > kWarpShortDistance) {
        std::vector<Entity*> near;
        gGame->queryEntitiesNear(position(), kWarpProjectileRange, false, near);
        // A removal may take others with it: each one is asked for while it lives.
        std::vector<SafePointer<Entity>> shots;
        for (Entity* e : near)
            if (e->getEntityType() == EntityTypeCode::Projectile && e->owner() == this) shots.emplace_back(e);
        for (SafePointer<Entity>& shot : shots) {
            Event* event =
                shot.get() && deleteEventType && gEventSystem ? gEventSystem->newEvent(deleteEventType) : nullptr;
            if (!event) continue;
            // The delete event is handled on the spot and not queued, so it is released right
            // after.
            shot->handleEvent(event);
            gEventSystem->releaseEvent(event);
        }
    }
    Entity::warpTo(where);
    stopAttack();
}
