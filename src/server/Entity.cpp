#include "server/Entity.h"

#include "engine/data/Event.h"
#include "engine/data/EventSystem.h"
#include "engine/data/Listener.h"
#include "server/Covenant.h"
#include "server/Game.h"
#include "server/ServerSystem.h"
#include "shared/SkillBase.h"

ListenerClass* Entity::listenerClass = nullptr;
Event* Entity::deleteEventType = nullptr;
Event* Entity::fadeRemoveEventType = nullptr;
Event* Entity::fadeToEventType = nullptr;
Event* Entity::scaleToEventType = nullptr;
Event* Entity::moveToEventType = nullptr;
Event* Entity::spreadEventType = nullptr;

void Entity::registerEvents() {
    if (!gEventSystem) return;
    deleteEventType = gEventSystem->registerEvent("delete");
    fadeRemoveEventType = gEventSystem->registerEvent("fadeRemove");
    fadeToEventType = gEventSystem->registerEvent("fadeTo");
    scaleToEventType = gEventSystem->registerEvent("scaleTo");
    moveToEventType = gEventSystem->registerEvent("moveTo");
    spreadEventType = gEventSystem->registerEvent("spread");
}

void Entity::registerHandlers() {
    if (listenerClass) listenerClass->addHandler(static_cast<EventHandler>(&Entity::onDeleteEvent), deleteEventType);
}

Entity::Entity() = default;

Entity::~Entity() {
    releaseModel();
    parentEntity = -1;
    parentPoint = -1;
    // Attached models go with the entity they hang on.
    std::vector<SafePointer<Entity>> attached;
    attached.swap(attachedEntities);
    for (SafePointer<Entity>& child : attached) {
        Entity* entity = child.get();
        if (!entity) continue;
        if (gGame)
            gGame->deleteEntity(entity, true);
        else
            delete entity;
    }
    useStatusEffect = nullptr;
    delete useSkill;
    useSkill = nullptr;
    for (SafeClass* hazard : hazards) delete hazard;
    hazards.clear();
    owner = nullptr;
}

ListenerClass* Entity::getListenerClass() const { return listenerClass ? listenerClass : Listener::getListenerClass(); }

void Entity::setPosition(const WorldPosition& where) {
    if (gGame) gGame->updateEntityLevelIndex(this, where);
    EntityBase::setPosition(where);
}

void Entity::update(float seconds) {
    EntityBase::update(seconds);
    entityStates = 0;
}

void Entity::onDeleteEvent(Event*) {
    if (gGame)
        gGame->deleteEntity(this, true);
    else
        delete this;
}

// ---- Base answers of the virtual operations ----
void Entity::setupForLevel(int32_t) {}
bool Entity::canStandAt(const WorldPosition&) const { return false; }
void Entity::getPublicStatusEffects(std::vector<DatabaseEntry*>&) const {}
void Entity::writeNetworkState(BitStream&, Player*) {}
void Entity::takeDamage(int32_t amount, Entity*, bool, bool, bool, bool, bool, bool) {
    if ((flags & EntityFlag::TakeNoDamage) || maxHealth < 1 || amount <= 0) return;
    health = health > amount ? health - amount : 0;
}
int32_t Entity::heal(int32_t amount, Entity*, bool) {
    if (maxHealth < 1 || amount <= 0 || isDead()) return 0;
    const int32_t room = maxHealth - health;
    const int32_t healed = amount < room ? amount : room;
    health += healed;
    return healed;
}
void Entity::onDamageTyped(Entity*, int32_t, int32_t) {}
bool Entity::showsDamageText() const { return !((flags & EntityFlag::TakeNoDamage) && maxHealth == 1); }
void Entity::onAttackedBy(Entity*) {}
bool Entity::acceptsStatusEffect(DatabaseEntry*, Entity*) const { return false; }
bool Entity::hasStatusEffectWithId(int32_t) const { return false; }
void Entity::addStatusEffectByName(const std::string&, Entity*, float) {}
void Entity::addStatusEffect(DatabaseEntry*, Entity*, float) {}
void Entity::raiseEvent(int32_t, Entity*) {}
void Entity::startUse(Entity*) {}
void Entity::use(Entity*) {}
void Entity::stopUse(Entity*) {}
void Entity::setEntityState(int32_t, Entity*) {}
int32_t Entity::adjustIncomingDamage(Entity*, int32_t amount, int32_t) { return amount; }
bool Entity::isFreeToAct() const { return true; }
std::string Entity::getDebugInfo() const { return name; }
void Entity::addCombatOpponent(Entity*) {}
void Entity::removeCombatOpponent(Entity*) {}
Entity* Entity::getCurrentTarget() const { return nullptr; }
bool Entity::isAlwaysRelevant(ServerConnection* connection, Player* player) const {
    if (questTarget) return true;
    const Entity* parent = getParentEntity();
    return parent && gServerSystem && gServerSystem->isEntityRelevant(parent, connection, player);
}
void Entity::collectLinkedEntities(std::vector<Entity*>&) {}
bool Entity::isAlly(const Entity*) const { return false; }
bool Entity::isHostileTo(const Entity*) const { return true; }
void Entity::getCombatSoundName(int32_t, std::string& out) const { out.clear(); }
void Entity::getHitEffectName(int32_t, std::string& out) const { out.clear(); }
void Entity::getAttackDamage(SkillBase*, Entity*, DamageRangeList&) {}
WorldPosition Entity::getTargetPosition() const { return WorldPosition{-1, 0.0f, 0.0f, true}; }
void Entity::onHit(Entity*, bool) {}
void Entity::onMissed(Entity*, int32_t) {}
void Entity::onAttackMissed(Entity*, int32_t) {}
void Entity::recordDamageDealt(int32_t) {}
void Entity::onEnemySkillUsed(Entity*, SkillBase*) {}
void Entity::warpTo(const WorldPosition& where) { setPosition(where); }
DatabaseEntry* Entity::getCombatMusic() const { return nullptr; }
void Entity::pickLock(Entity*) {}
float Entity::getRaidFactor() const { return 1.0f; }
void Entity::notifyCovenant(Entity*) {}
void Entity::onAddedToGame(bool) {}
void Entity::onTrapDisarmed(Entity*) {}
bool Entity::isNonCombatant() const { return false; }
bool Entity::canBePurged() const { return !questTarget; }
bool Entity::acceptsSignals() const { return false; }
void Entity::setUnlockName(const std::string&) {}
void Entity::onSignal(Entity*, const std::string&) {}
bool Entity::isValidTarget() const { return false; }
bool Entity::canSufferCriticals() const { return false; }
bool Entity::canSufferDeepWounds() const { return false; }
bool Entity::isSavedWithWorld() const { return !dontSave; }
void Entity::save(BitStream&) {}
bool Entity::load(int32_t, BitStream&) { return true; }
int32_t Entity::getEntityType() const { return EntityTypeCode::Plain; }
bool Entity::isEdible() const { return false; }
void Entity::setExclusiveViewer(Player*) {}
Player* Entity::getExclusiveViewer() const { return nullptr; }
bool Entity::canSleep() const { return false; }
float Entity::getHitDurabilityMult() const { return 1.0f; }
void Entity::createItemInInventory(DatabaseEntry*, bool, int32_t, bool) {}
bool Entity::canBeAttacked() const { return false; }
void Entity::onNearbyLightningStrike() {}
int32_t Entity::awardExperience(int32_t, int32_t, float) { return 0; }
bool Entity::usesObject(const Entity*) const { return false; }

// ---- Shared queries ----
Covenant* Entity::getCovenant() const {
    if (!gGame || covenantIndex < 0 || size_t(covenantIndex) >= gGame->covenants.size()) return nullptr;
    return gGame->covenants[size_t(covenantIndex)];
}

float Entity::getHealthFraction() const { return maxHealth < 1 ? 1.0f : float(health) / float(maxHealth); }

bool Entity::isBeingRemoved() const {
    return gGame && gGame->findTimedEvent(deleteEventType, this) && gGame->findTimedEvent(fadeToEventType, this);
}

Entity* Entity::getParentEntity() const { return gGame ? gGame->getEntity(parentEntity) : nullptr; }
