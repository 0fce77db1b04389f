/*
 * Gives server objects their shared behaviour: setup from a database entry, timed events such as
 * fading and deletion, model and parent links, and default answers for the virtual operations that
 * subclasses override. The event types and the listener class are static, so registerEvents has to
 * run before registerHandlers, which passes those event pointers on. loadFromDatabase then fills
 * one object and may schedule its removal, update runs its hazards each tick, and the destructor
 * undoes the links. Many methods test the global systems for null and fall back to a neutral
 * result.
 */
#include "server/Entity.h"

#include "engine/core/ColorSystem.h"
#include "engine/core/Print.h"
#include "engine/core/StringUtils.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/data/Event.h"
#include "engine/data/EventSystem.h"
#include "engine/data/Listener.h"
#include "engine/resources/ResourceSystem.h"
#include "gamedata/EntryReader.h"
#include "gamedata/GameData.h"
#include "gamedata/KeyTable.h"
#include "gamedata/NameTables.h"
#include "server/Covenant.h"
#include "server/Diplomacy.h"
#include "server/Game.h"
#include "server/ServerSystem.h"
#include "shared/SkillBase.h"

// While this is null, registerHandlers does nothing and getListenerClass answers with the base
// Listener's class.
ListenerClass* Entity::listenerClass = nullptr;
Event* Entity::deleteEventType = nullptr;
Event* Entity::fadeRemoveEventType = nullptr;
Event* Entity::fadeToEventType = nullptr;
Event* Entity::scaleToEventType = nullptr;
Event* Entity::moveToEventType = nullptr;
Event* Entity::spreadEventType = nullptr;

namespace {
// The light colour of an entry without "LightColor".
constexpr int32_t kDefaultLightColor = 10;

struct MaskName {
    const char* name;
    int32_t mask;
};
constexpr MaskName kCollisionMasks[] = {
    {"Normal", CollisionMask::Normal}, {"Player", CollisionMask::Player}, {"Teleport", CollisionMask::Teleport},
    {"Sight", CollisionMask::Sight},   {"Liquid", CollisionMask::Liquid}, {"Spider", CollisionMask::Spider},
    {"Ghost", CollisionMask::Ghost},
};
}  // namespace

// The plain keys of an object's entry, read into its private fields: the
// class names this table its friend. The shared half's keys ("Radius",
// "Solid", "LightFalloff", "BlocksSight") go through its setters beside it.
struct EntityKeys {
    static constexpr KeyRow<Entity> rows[] = {
        {"UseStatusEffect", &Entity::useStatusEffect_},
        {"UseSoundName", &Entity::useSoundName_},
        {"DisappearAfterUse", &Entity::disappearAfterUse_},
        {"DisappearOnDeath", &Entity::disappearOnDeath_},
    };
};

// Case is ignored and the first matching row wins; an unknown or empty name gives -1. The loader
// takes any negative result as unknown, so no mask in the table may be negative.
int32_t collisionMaskFromName(const std::string& maskName) {
    for (const MaskName& row : kCollisionMasks)
        if (compareNoCase(maskName, row.name) == 0) return row.mask;
    return -1;
}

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
    // The event types are read at the time of this call, so handlers added before registerEvents
    // would be bound to null events.
    if (!listenerClass) return;
    listenerClass->addHandler(static_cast<EventHandler>(&Entity::onDeleteEvent), deleteEventType);
    listenerClass->addHandler(static_cast<EventHandler>(&Entity::onFadeRemoveEvent), fadeRemoveEventType);
    listenerClass->addHandler(static_cast<EventHandler>(&Entity::onFadeToEvent), fadeToEventType);
    listenerClass->addHandler(static_cast<EventHandler>(&Entity::onScaleToEvent), scaleToEventType);
    listenerClass->addHandler(static_cast<EventHandler>(&Entity::onMoveToEvent), moveToEventType);
    listenerClass->addHandler(static_cast<EventHandler>(&Entity::onSpreadEvent), spreadEventType);
}

Entity::Entity() = default;

// The model and the links to parent and attached entities go first, while the members they may
// need are still intact. The use skill is owned and deleted here; owner_ is merely cleared, since
// the object doesn't own it.
Entity::~Entity() {
    releaseModel();
    detachFromParent(this);
    deleteAttachedEntities(this);
    if (useStatusEffect_) {
        // Objects without a use status effect skip this call, so the test must come before the
        // pointer is cleared.
        if (gGame) gGame->releaseUsersOf(this);
        useStatusEffect_ = nullptr;
    }
    delete useSkill_;
    useSkill_ = nullptr;
    deleteHazards();
    owner_ = nullptr;
    attachedEntities_.clear();
    useSoundName_.clear();
}

// A missing entry leaves the object untouched. Values such as radius and solidity are overwritten
// by each load, but the flags, movable_ and dontSave_ are changed in one direction: loading a
// second entry without "Hidden" does not make a hidden object visible again.
void Entity::loadFromDatabase(DatabaseEntry* entry) {
    const EntryReader r(entry);
    if (!r.hasEntry()) return;
    if (!skipModelOnLoad_) setModel(r.getString("ModelName"));
    if (r.has("InitDirection")) setFacing(lookupNameIndex(r.getString("InitDirection")));
    const float newScale = r.getFloat("Scale");
    // A scale of 0 counts as not given and keeps the current scale.
    if (newScale != 0.0f) setScale(newScale);
    // Reading a key says nothing, so the plain ones are read together.
    readKeys(r, *this, EntityKeys::rows);
    setRadius(r.getFloat("Radius"));
    setSolid(r.getBool("Solid"));
    setLightFalloff(r.getFloat("LightFalloff"));
    setBlocksSight(r.getBool("BlocksSight"));
    loadUseSkill(r.getString("UseSkill"));
    // Either key marks a stash, which canBePurged then keeps in the world.
    stash_ = r.getBool("PlayerStash") || r.getBool("SharedStash");
    setSolidType(findSolidType(r.getString("SolidType")));
    const std::string maskName = r.getString("CollisionMask");
    if (!maskName.empty()) {
        const int32_t mask = collisionMaskFromName(maskName);
        // An unknown name is reported and the previous mask stays in force.
        if (mask < 0)
            printWarning("Unknown collision mask %s\n", maskName.c_str());
        else
            collisionMask_ = mask;
    }
    if (r.has("LightColor"))
        setLightColor(parseColor(r.getString("LightColor")));
    else if (gColorSystem)
        setLightColor(gColorSystem->getColor(kDefaultLightColor));
    if (r.getBool("Hidden")) setFlags(flags() | EntityFlag::Hidden);
    if (r.getBool("HideModel")) setFlags(flags() | EntityFlag::NoInteraction);
    if (r.getBool("HoldPosition")) movable_ = false;
    if (r.getBool("DontSave")) dontSave_ = true;
    // Hazards of an earlier load are dropped first, so loading twice doesn't leave two sets on the
    // object.
    deleteHazards();
    createHazard(this, entry);
    if (r.getBool("TakeNoDamage")) setFlags(flags() | EntityFlag::TakeNoDamage);
    const float maxLife = r.getFloat("MaxLife");
    // A positive MaxLife becomes the delay of a fadeRemove event: 30 schedules it 30 ahead. Zero
    // or less sets no timer, so the object has no limited life.
    if (maxLife > 0.0f && gGame && gEventSystem && fadeRemoveEventType)
        gGame->events().scheduleEvent(gEventSystem->newEvent(fadeRemoveEventType), this, maxLife);
}

ListenerClass* Entity::getListenerClass() const { return listenerClass ? listenerClass : Listener::getListenerClass(); }

void Entity::setPosition(const WorldPosition& where) {
    // The levels are told of the new place while the object still holds its old one; after the
    // base call the old position would be lost.
    if (gGame) gGame->levels().updateEntityLevelIndex(this, where);
    EntityBase::setPosition(where);
}

void Entity::releaseModel() {
    // Handle, both indices and name are reset together, so nothing still refers to the model that
    // was let go.
    model().release();
    model().index = -1;
    sharedModelIndex_ = -1;
    setModelName(std::string());
}

void Entity::loadModelResource(const std::string& path, ResourceHandle& handle) {
    if (gResourceSystem) gResourceSystem->request(path, handle);
    // Two separate numbers are kept: the handle serves the server's own resource, the shared index
    // comes from the server system and is -1 without one.
    sharedModelIndex_ = gServerSystem ? gServerSystem->getSharedHandle(path) : -1;
}

void Entity::update(float seconds) {
    EntityBase::update(seconds);
    // States last for one update: they are cleared after the base update and before the hazards
    // run, so a state set by updateHazards stays until the next tick.
    setEntityStates(0);
    updateHazards();
}

int32_t Entity::getStat(int32_t stat) const {
    const Covenant* covenant = getCovenant();
    return covenant ? covenant->getLifestoneStat(stat, this) : 0;
}

// ---- Base answers of the virtual operations (life in EntityLife.cpp,
// records in EntityRecords.cpp) ----
bool Entity::canStandAt(const WorldPosition&) const { return false; }
void Entity::getPublicStatusEffects(std::vector<PublicStatusEffect>&) const {}
void Entity::writeNetworkState(BitStream&, Player*) {}
// The base ignores the amount and just hands attacker and damage type to the object's hazards.
void Entity::onDamageTyped(Entity* attacker, int32_t, int32_t damageType) { passDamageToHazards(attacker, damageType); }
// Both conditions are needed to suppress the text: an object with TakeNoDamage and a maximum
// health of 50 still shows it.
bool Entity::showsDamageText() const { return !((flags() & EntityFlag::TakeNoDamage) && maxHealth() == 1); }
void Entity::onAttackedBy(Entity*) {}
bool Entity::acceptsStatusEffect(DatabaseEntry*, Entity*) const { return false; }
bool Entity::hasStatusEffectWithId(int32_t) const { return false; }
void Entity::addStatusEffectByName(const std::string&, Entity*, float) {}
void Entity::addStatusEffect(DatabaseEntry*, Entity*, float) {}
void Entity::raiseEvent(int32_t, Entity*) {}
void Entity::setEntityState(int32_t, Entity*) {}
int32_t Entity::adjustIncomingDamage(Entity*, int32_t amount, int32_t) { return amount; }
bool Entity::isFreeToAct() const { return true; }
void Entity::addCombatOpponent(Entity*) {}
void Entity::removeCombatOpponent(Entity*) {}
Entity* Entity::getCurrentTarget() const { return nullptr; }
// A quest target is relevant to every connection. Otherwise an attached object follows its
// parent's relevance, and one without a parent gets false.
bool Entity::isAlwaysRelevant(ServerConnection* connection, Player* player) const {
    if (questTarget()) return true;
    const Entity* parent = getParentEntity();
    return parent && gServerSystem && gServerSystem->isEntityRelevant(parent, connection, player);
}
void Entity::collectLinkedEntities(std::vector<Entity*>&) {}
bool Entity::isAlly(const Entity*) const { return false; }
bool Entity::isHostileTo(const Entity*) const { return true; }
void Entity::getCombatSoundName(int32_t, std::string& out) const { out.clear(); }
void Entity::getHitEffectName(int32_t, std::string& out) const { out.clear(); }
void Entity::getAttackDamage(SkillBase*, Entity*, DamageRangeList&) {}
// Area -1 marks that there is no target position.
WorldPosition Entity::getTargetPosition() const { return WorldPosition{-1, 0.0f, 0.0f, false}; }
void Entity::onHit(Entity*, bool) {}
void Entity::onMissed(Entity*, int32_t) {}
void Entity::onAttackMissed(Entity*, int32_t) {}
void Entity::recordDamageDealt(int32_t) {}
void Entity::onEnemySkillUsed(Entity*, SkillBase*) {}
DatabaseEntry* Entity::getCombatMusic() const { return nullptr; }
void Entity::pickLock(Entity*) {}
float Entity::getRaidFactor() const { return 1.0f; }
void Entity::notifyCovenant(Entity*) {}
void Entity::onAddedToGame(bool) { relinkAttachedEntities(this); }
void Entity::onTrapDisarmed(Entity*) {}
bool Entity::isNonCombatant() const { return false; }
// Quest targets and stashes must survive a purge.
bool Entity::canBePurged() const { return !questTarget() && !stash_; }
bool Entity::acceptsSignals() const { return false; }
void Entity::setUnlockName(const std::string&) {}
void Entity::onSignal(Entity*, const std::string&) {}
bool Entity::isValidTarget() const { return false; }
bool Entity::canSufferCriticals() const { return false; }
bool Entity::canSufferDeepWounds() const { return false; }
void Entity::save(BitStream&) {}
// Reads nothing and reports success, matching save, which writes nothing. An override of one needs
// its counterpart in the other, or the stream gets out of step.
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
Covenant* Entity::getCovenant() const { return gGame ? gGame->diplomacy().getCovenant(covenantIndex()) : nullptr; }

// A maximum below 1 counts as full health, which also avoids dividing by zero. Otherwise 30 of 120
// gives 0.25; the result is not clamped.
float Entity::getHealthFraction() const { return maxHealth() < 1 ? 1.0f : float(health()) / float(maxHealth()); }

// Both a pending delete and a pending fadeTo are required, so an object that is just fading does
// not count as being removed.
bool Entity::isBeingRemoved() const {
    return gGame && gGame->events().findTimedEvent(deleteEventType, this) &&
           gGame->events().findTimedEvent(fadeToEventType, this);
}

// An always relevant object passes without any model test; others need a model that is set, loaded
// in its slot and not hidden from clients.
bool Entity::hasModelShown() const {
    if (alwaysRelevant_) return true;
    return model().isSet() && gResourceSystem && gResourceSystem->isSlotLoaded(model().index) && !hiddenFromClients_;
}

// The parent is stored as an identifier and looked up through the game on each call, so no pointer
// to it is kept here.
Entity* Entity::getParentEntity() const { return gGame ? gGame->getEntity(parentEntity()) : nullptr; }
