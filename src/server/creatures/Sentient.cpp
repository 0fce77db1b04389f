/*
 * Gives a creature its stats, inventory, skills, status effects, class and party links, and the
 * events it sends about them. Event types are registered once at startup, and the senders here
 * make no event while a type is still null. An event reaches the party through sendEventToParty,
 * which hands it to each member's own handlers and then, by broadcastEvent, to that member's
 * status effects and worn items. Simple integer codes take the shorter road of raiseEvent, to the
 * status effects alone. The creature owns its inventory, skill list and effects, while leader and
 * followers are links that the destructor must undo on both sides.
 */
#include "server/Sentient.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "engine/core/Print.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/data/EventSystem.h"
#include "engine/data/Listener.h"
#include "engine/net/BitStream.h"
#include "gamedata/CharacterClass.h"
#include "gamedata/GameData.h"
#include "gamedata/SkillDefinition.h"
#include "gamedata/SkillTree.h"
#include "gamedata/WorldLookups.h"
#include "server/Actor.h"
#include "server/Announcer.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/ServerSystem.h"
#include "server/Spawner.h"
#include "server/creatures/Skill.h"
#include "server/creatures/StatusEffect.h"
#include "server/objects/Item.h"
#include "worldgen/SpawnSystem.h"

// These pointers stay null until registration. Until then getListenerClass falls back to the base
// class's listener and newEventOf yields null, so its callers skip the event.
ListenerClass* Sentient::listenerClass = nullptr;
ListenerClass* Actor::listenerClass = nullptr;
Event* Actor::heardSoundEventType = nullptr;
Event* Actor::passToBehaviorEventType = nullptr;
ListenerClass* ServerListenerClasses::listener = nullptr;
ListenerClass* ServerListenerClasses::trap = nullptr;
bool Sentient::warnedNoXpNeeded_ = false;
Event* Sentient::successfulKillEventType = nullptr;
Event* Sentient::whenKilledEventType = nullptr;
Event* Sentient::enemyKilledEventType = nullptr;
Event* Sentient::enemyHealedEventType = nullptr;
Event* Sentient::enemyBuffedEventType = nullptr;
Event* Sentient::successfulHitEventType = nullptr;
Event* Sentient::whenHitEventType = nullptr;
Event* Sentient::whenMissedEventType = nullptr;
Event* Sentient::identifyItemEventType = nullptr;
Event* Sentient::useSkillEventType = nullptr;
Event* Sentient::useEntityEventType = nullptr;
Event* Sentient::attackEventType = nullptr;
Event* Sentient::createGateEventType = nullptr;
Event* Sentient::resurrectEventType = nullptr;

// Has to run before registerHandlers, which passes several of these pointers on to the listener
// class. Without an event system the types stay null and the events are not sent.
void Sentient::registerEvents() {
    if (!gEventSystem) return;
    successfulKillEventType = gEventSystem->registerEvent("SuccessfulKill");
    whenKilledEventType = gEventSystem->registerEvent("WhenKilled");
    enemyKilledEventType = gEventSystem->registerEvent("EnemyKilled");
    enemyHealedEventType = gEventSystem->registerEvent("EnemyHealed");
    enemyBuffedEventType = gEventSystem->registerEvent("EnemyBuffed");
    successfulHitEventType = gEventSystem->registerEvent("SuccessfulHit");
    whenHitEventType = gEventSystem->registerEvent("WhenHit");
    whenMissedEventType = gEventSystem->registerEvent("WhenMissed");
    identifyItemEventType = gEventSystem->registerEvent("IdentifyItem");
    useSkillEventType = gEventSystem->registerEvent("UseSkill");
    useEntityEventType = gEventSystem->registerEvent("UseEntity");
    attackEventType = gEventSystem->registerEvent("Attack");
    createGateEventType = gEventSystem->registerEvent("CreateGate");
    resurrectEventType = gEventSystem->registerEvent("Resurrect");
}

namespace {
// Each class tree owns a block of twenty consecutive stats counted from Skill1. The fourth skill
// of the third tree (tree 2, k 3) lies at Skill1 + 2 * 20 + 3, that is Skill1 + 43.
constexpr int32_t kSkillStatsPerTree = 20;
constexpr int32_t kClassTreeSlots = 3;

// Null when the type was never registered or there is no event system, so each caller must test
// the result before writing arguments.
Event* newEventOf(const Event* type) { return type && gEventSystem ? gEventSystem->newEvent(type) : nullptr; }
}  // namespace

Sentient::Sentient() {
    stats_.set(CharacterStat::Level, 1);
    stats_.set(CharacterStat::Xp, 0);
    stats_.set(CharacterStat::XpNeeded, 0);
    stats_.set(CharacterStat::PowerRising, 1);
    stats_.set(CharacterStat::LastSkillRaised, -1);
    // Both objects belong to the creature and are deleted in its destructor.
    inventory_ = new Inventory(this);
    skills_ = new SkillList();
    // The timer list holds pointers to members of this object, so they are good only while the
    // creature lives at this address.
    timers().push_back(&actionTimer_);
    timers().push_back(&powerTimer_);
}

Sentient::~Sentient() {
    // followers_ holds plain pointers, so the leader must forget this creature before its memory
    // goes; otherwise the next party event would touch a dead member.
    if (Sentient* head = leader_.get()) {
        auto& list = head->followers_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    // A follower that has since taken another leader keeps it; only links that still point here
    // are cut.
    for (Sentient* follower : followers_)
        if (follower->leader_.get() == this) follower->leader_ = nullptr;
    // The effects are owned by the creature. The list is emptied before the inventory and skills
    // go, so that nothing walking it from then on meets a deleted effect.
    for (StatusEffect* effect : statusEffects_) delete effect;
    statusEffects_.clear();
    delete inventory_;
    inventory_ = nullptr;
    delete skills_;
    skills_ = nullptr;
}

ListenerClass* Sentient::getListenerClass() const { return listenerClass ? listenerClass : Entity::getListenerClass(); }

// ---- Entity operations ----

bool Sentient::hasItemRequirement(int32_t requirement) const {
    // Requirement 0 means that nothing is required. After that one grant is enough, from the
    // class, from the creature's own extra list or from a skill, and the first that applies ends
    // the search.
    if (requirement == 0) return true;
    if (characterClass_ && characterClass_->canUseRequirement(requirement)) return true;
    if (std::find(extraItemRequirements_.begin(), extraItemRequirements_.end(), requirement) !=
        extraItemRequirements_.end())
        return true;
    return skills_ && skills_->grantsItemRequirement(this, requirement);
}

// A stat number outside the table reads as 0, so callers may pass one on unchecked.
int32_t Sentient::getStat(int32_t stat) const { return stat >= 0 && stat < kStatCount ? stats_.get(stat) : 0; }

InventoryBase* Sentient::getInventory() const { return inventory_; }

ItemBase* Sentient::getItem(int32_t group, int32_t slot) const {
    return inventory_ ? inventory_->getItem(group, slot) : nullptr;
}

bool Sentient::hasFreeSlot(int32_t group) const {
    const InventorySlotGroup* slots = inventory_ ? inventory_->getGroup(group) : nullptr;
    return slots && slots->hasFreeSlot();
}

// Each level is applied in turn from 1 upward, not just the highest: an effective level of 3
// applies 1, 2 and 3, and a level of 0 applies nothing.
void Sentient::applySkillLevels(SkillBase* skill) {
    if (!skill) return;
    const int32_t level = skill->getEffectiveLevel(false);
    for (int32_t n = 1; n <= level; ++n) skill->applyLevel(n);
}

float Sentient::getSkillBonus(int32_t kind, int32_t argument) const {
    return skills_ ? skills_->sumSkillBonus(this, kind, argument) : 0.0f;
}

// An effect that is still in the list but no longer valid does not make the creature a pet.
bool Sentient::isPet() const {
    for (const StatusEffect* effect : statusEffects_)
        if (effect->isValid() && effect->pet) return true;
    return false;
}

// Appends to the list without clearing it, so a caller that reuses a vector must empty it first.
void Sentient::getPublicStatusEffects(std::vector<PublicStatusEffect>& out) const {
    for (const StatusEffect* effect : statusEffects_) {
        if (!effect->isPublic || !effect->isValid()) continue;
        out.push_back(PublicStatusEffect{effect->getEntry(), effect->inflicterNumber(), effect->getTimeLeft()});
    }
}

void Sentient::writeNetworkState(BitStream& stream, Player* receivingPlayer) {
    (void)receivingPlayer;
    // After the common state, which the host writes first.
    static constexpr int32_t kShownSlots[] = {
        EquipedLocation::Head,        EquipedLocation::Shoulders,    EquipedLocation::Chest, EquipedLocation::Wrists,
        EquipedLocation::Hands,       EquipedLocation::Waist,        EquipedLocation::Legs,  EquipedLocation::Feet,
        EquipedLocation::HandPrimary, EquipedLocation::HandSecondary};
    // The stream holds ten item numbers in exactly this slot order, then power and maximum power,
    // with no count or slot numbers in front. A change to the order or length of the table
    // therefore has to be matched by the reader.
    for (int32_t slot : kShownSlots) {
        const auto* item = static_cast<const Item*>(getItem(InventoryGroupIndex::Equipment, slot));
        const DatabaseEntry* entry = item ? item->getEntry() : nullptr;
        // An empty slot and a destroyed or broken item both go out as -1, so the receiver cannot
        // tell them apart.
        const int32_t number = entry && !item->isDestroyedOrBroken() ? int32_t(entry->index) : -1;
        stream.writeInt(32, number, true);
    }
    stream.writeInt(32, stats_.get(CharacterStat::Power), true);
    stream.writeInt(32, stats_.get(CharacterStat::MaxPower), true);
}

void Sentient::takeDamage(int32_t amount, Entity* attacker, bool overTime, bool silent, bool critical, bool crushing,
                          bool stunning, bool deepWound) {
    // The base class deals with the hit first; the status effects hear of it afterwards, through
    // the codes onDamaged raises.
    Entity::takeDamage(amount, attacker, overTime, silent, critical, crushing, stunning, deepWound);
    onDamaged(amount, attacker, overTime, silent, critical, crushing, stunning, deepWound);
}

int32_t Sentient::heal(int32_t amount, Entity* healer, bool notify) {
    // Healing does not bring back the dead; the caller sees a gain of 0 and no event goes out.
    if (isDead()) return 0;
    const int32_t gained = Entity::heal(amount, healer, notify);
    // Only a healer's call that asks for notice, made while the creature has opponents, is
    // announced. The event carries the amount Entity::heal returned, which need not be the amount
    // asked for.
    if (notify && gGame && !combatOpponents_.empty()) {
        if (Event* event = newEventOf(enemyHealedEventType)) {
            event->writeEntity(this);
            event->writeEntity(healer);
            event->arguments.writeInt(32, gained);
            gGame->sendEventToList(event, combatOpponentListeners());
        }
    }
    return gained;
}

int32_t Sentient::adjustIncomingDamage(Entity* attacker, int32_t amount, int32_t) {
    // Each effect receives what the one before it left: if the first turns 50 into 30, the second
    // starts from 30. The order of the list can therefore decide which effect is used up.
    for (StatusEffect* effect : statusEffects_) amount = effect->absorbDamage(attacker, amount);
    return amount;
}

void Sentient::raiseEvent(int32_t code, Entity* other) {
    // By index: an effect may add another while it reacts.
    for (size_t i = 0; i < statusEffects_.size(); ++i) statusEffects_[i]->onEvent(code, other);
}

// A valid effect that absorbs all damage also takes away the freedom to act, for as long as it
// stays valid.
bool Sentient::isFreeToAct() const {
    for (const StatusEffect* effect : statusEffects_)
        if (effect->isValid() && effect->absorbAllDamage) return false;
    return true;
}

void Sentient::getCombatSoundName(int32_t kind, std::string& out) const {
    out.clear();
    // The kind indexes the sound tables directly, so one out of range has to stop here, with the
    // name left empty.
    if (kind < 0 || kind >= AttackSoundType::Count) return;
    if (const ItemBase* weapon = getItem(InventoryGroupIndex::Equipment, EquipedLocation::HandPrimary))
        out = weapon->attackSounds[kind];
    // The general sound fills in both for bare hands and for a weapon that names no sound of this
    // kind.
    if (out.empty() && gGameData) out = gGameData->attackSound[kind];
}

// Makes an item from the entry and tries to wear it. An item that finds no place is deleted, and
// one from the spawn tables is tried again at a lower level. A level of 0 stands for the
// creature's own.
void Sentient::createItemInInventory(DatabaseEntry* entry, bool fromSpawnTable, int32_t level, bool replace) {
    if (!entry) return;
    if (level == 0) level = stats_.get(CharacterStat::Level);
    ItemBase* item = nullptr;
    if (fromSpawnTable) {
        item = gSpawnSystem ? gSpawnSystem->createNamedItem(entry, level, 0) : nullptr;
    } else {
        item = new Item();
        item->setEntry(entry);
        item->applyModifiers();
    }
    if (!item) return;
    bool placed = false;
    if (item->getEntry()) {
        // Types past Ranged have no equipment slot. They get None, which the clear step below
        // ignores, and the inventory then decides whether to take them.
        const int32_t location = item->itemType > ItemType::Ranged ? int32_t(EquipedLocation::None)
                                                                   : itemTypeToEquipedLocation(item->itemType);
        bool room = true;
        // Makes way in one slot. With replace the occupant is unlinked and then deleted; without
        // it the occupant stays and room turns false, which keeps the new item from being added.
        auto clear = [&](int32_t slot) {
            if (slot < 0 || slot >= EquipedLocation::None) return;
            ItemBase* occupant = getItem(InventoryGroupIndex::Equipment, slot);
            if (!occupant) return;
            if (!replace) {
                room = false;
                return;
            }
            inventory_->clearSlot(slot, InventoryGroupIndex::Equipment);
            delete occupant;
        };
        clear(location);
        // A two-handed item needs the second hand as well. It is looked at only when the first
        // slot raised no objection.
        if (room && item->itemType == ItemType::HandBoth) clear(EquipedLocation::HandSecondary);
        // addItem answers 0 for success, and from then on the inventory owns the item.
        placed = room && inventory_->addItem(item, InventoryGroupIndex::Equipment, 0, 0) == 0;
    }
    if (placed) return;
    // The retry goes below both the level asked for and the one made: a
    // variant above the asked level would otherwise come back each time.
    const int32_t retryFrom = std::min(level, item->itemLevel);
    delete item;
    // Asked for level 10 and given an item of level 12, the retry starts from 10 and asks for 8,
    // then at most 6, so it must end. The limit of 3 keeps the next level at 1 or more, since 0
    // would mean the creature's own level and start the descent afresh.
    if (fromSpawnTable && retryFrom >= 3) createItemInInventory(entry, true, retryFrom - 2, replace);
}

// ---- Own virtual operations with bodies of their own ----

int32_t Sentient::applyFormulaVariable(int32_t, int32_t value, int32_t) { return value; }

// Damage over time raises code 8 even when it is silent; a direct hit raises 7 and only when it is
// not. The two never come from the same call.
void Sentient::onDamaged(int32_t, Entity* attacker, bool overTime, bool silent, bool, bool, bool, bool) {
    if (overTime)
        raiseEvent(8, attacker);
    else if (!silent)
        raiseEvent(7, attacker);
}

void Sentient::onKilledEnemy(Entity* victim, bool melee, SkillBase* skill) {
    if (Event* event = newEventOf(successfulKillEventType)) {
        event->writeEntity(this);
        event->writeEntity(victim);
        event->arguments.writeBool(melee);
        // The skill travels as its index in the game data, with -1 for a kill made without one.
        event->arguments.writeInt(32, skillIndexOf(skill));
        // Sending starts from the leader, if there is one, so that the whole party hears of a
        // follower's kill and not just the killer. sendEventToParty also releases the event.
        Sentient* head = leader_.get();
        sendEventToParty(event, head ? head : this);
    }
    // The power gain does not depend on the event: it is the class's gain per kill plus the
    // skills' bonus, and either part counts as 0 when missing.
    const float bonus = skills_ ? skills_->sumKillPowerBonus(this) : 0.0f;
    gainPower((characterClass_ ? characterClass_->powerGainOnKill : 0.0f) + bonus);
}

InventorySlotGroup* Sentient::getInventoryGroup(int32_t index) {
    // The inventory's own group: the inventory asks here for linked ones.
    return inventory_ ? inventory_->InventoryBase::getGroup(index) : nullptr;
}

// Status effects hear the event first, then worn items in slot order. Pass release as false when
// the event is still to be sent to others, as sendEventToParty does.
void Sentient::broadcastEvent(Event* event, bool release) {
    if (!event) return;
    // Each reader starts from the first argument.
    for (size_t i = 0; i < statusEffects_.size(); ++i) {
        event->arguments.rewind();
        statusEffects_[i]->onGameEvent(event);
    }
    // Each slot is looked up again just before its turn, so an item that an earlier handler took
    // off is not called.
    for (int32_t slot = 0; slot < Inventory::kEquipmentSlots; ++slot)
        if (auto* item = static_cast<Item*>(getItem(InventoryGroupIndex::Equipment, slot))) {
            event->arguments.rewind();
            Item::onOwnerEvent(event, item, this);
        }
    // A queued or kept event is still held elsewhere.
    if (release && !event->queued && !event->persistent && gEventSystem) gEventSystem->releaseEvent(event);
}

bool Sentient::isMale() const { return characterClass_ && characterClass_->male; }

void Sentient::addMoney(int32_t amount) { stats_.add(CharacterStat::Money, amount); }

void Sentient::addMoneyCapped(int32_t amount) {
    stats_.addCapped(CharacterStat::Money, amount, gGameData ? gGameData->maxMoney : 0);
}

// Sends one event to the start creature and its direct followers, then releases it. The caller
// must not touch the event afterwards unless it is queued or persistent.
void Sentient::sendEventToParty(Event* event, Sentient* start) {
    if (!event) return;
    if (start) {
        // The party is copied first because a handler may change followers_ during the round.
        std::vector<SafePointer<Sentient>> party{start};
        for (Sentient* follower : start->followers_) party.emplace_back(follower);
        // A handler may end a member; the rest still hear it.
        for (SafePointer<Sentient>& member : party) {
            if (!member.get()) continue;
            member->handleEvent(event);
            // The member is checked a second time because its own handler may just have ended it.
            // The event is not released here, since the next member still needs it.
            if (member.get()) member->broadcastEvent(event, false);
        }
    }
    // Runs even when there was no one to start from, so the event is not leaked.
    if (!event->queued && !event->persistent && gEventSystem) gEventSystem->releaseEvent(event);
}

// Gives -1 when the skill, its definition or the game data is missing.
int32_t skillIndexOf(const SkillBase* skill) {
    if (!skill || !skill->definition || !gGameData) return -1;
    return gGameData->findSkillIndex(skill->definition->entryName());
}

// ---- Class ----

void Sentient::setClass(int32_t classIndex, bool keepAttachments) {
    // The old class is kept aside because its attachments can only be found through its entry once
    // characterClass_ has been overwritten.
    CharacterClass* previous = characterClass_;
    characterClass_ = gGameData ? gGameData->getCharacterClass(classIndex) : nullptr;
    DatabaseEntry* classEntry = characterClass_ ? characterClass_->getEntry() : nullptr;
    if (!classEntry) {
        printError("Unknown class index %d\n", classIndex);
        return;
    }
    baseMovement_ = classEntry->getInt("BaseSpeed");
    for (int32_t tree = 0; tree < kClassTreeSlots; ++tree) {
        const SkillTree* skillTree = characterClass_->getSkillTree(tree, this);
        if (!skillTree) continue;
        const int32_t filled = std::min(skillTree->getSkillCount(), kSkillStatsPerTree);
        // All twenty stats of the block are written, not just the filled ones. A tree of 12 skills
        // sets the first 12 to 1 and the other 8 to 0, which wipes what a larger tree of the
        // former class left there.
        for (int32_t k = 0; k < kSkillStatsPerTree; ++k)
            stats_.set(CharacterStat::Skill1 + tree * kSkillStatsPerTree + k, k < filled ? 1 : 0);
    }
    stats_.set(CharacterStat::Class, classIndex);
    // Only creatures that are defined by their class take over its entry, and setEntry is spared
    // when that entry is already set.
    if (usesClassDefinition() && classEntry != getEntry()) setEntry(classEntry);
    setModel(characterClass_->modelName);
    if (!keepAttachments) {
        // The old attachments come off before the new ones are loaded. With keepAttachments
        // neither step happens, so the present ones stay whatever the new class has.
        if (previous && previous->getEntry()) removeAttachments(previous->getEntry(), this);
        loadAttachments(classEntry, this);
    }
}

// ---- Skills ----

Skill* Sentient::getSkillAt(int32_t index) const {
    // The index is the same place in the list that startSkillTimer writes into its event, so an
    // index that no longer fits yields null instead of reading past the end.
    if (!skills_ || index < 0 || index >= int32_t(skills_->skills.size())) return nullptr;
    return static_cast<Skill*>(skills_->skills[size_t(index)]);
}

Skill* Sentient::findSkill(int32_t tree, int32_t index) const {
    return skills_ ? static_cast<Skill*>(skills_->findSkill(tree, index)) : nullptr;
}

// Learning a skill twice gives back the one already in the list, with its fixed level reset to -1
// and its owner set again, so no duplicate arises. Null means that the name or the lists are
// unknown.
Skill* Sentient::learnSkillByName(const std::string& skillName) {
    if (!skills_ || !gGameData) return nullptr;
    SkillDefinition* definition = gGameData->findSkill(skillName);
    if (!definition) return nullptr;
    auto* skill = static_cast<Skill*>(skills_->findByDefinition(definition));
    if (!skill) {
        skill = static_cast<Skill*>(skills_->createSkill());
        skill->definition = definition;
        skills_->skills.push_back(skill);
        // Called once, when the skill already has its definition and its place in the list, but
        // before its owner is set.
        skill->onCreated();
    }
    skill->fixedLevel = -1;
    skill->setOwner(this);
    return skill;
}

// ---- Inventory helpers ----

bool Sentient::hasItemNamed(const std::string& tag) const {
    for (int32_t group = 0; group < InventoryBase::kGroupCount; ++group) {
        const InventorySlotGroup* slots = inventory_ ? inventory_->getGroup(group) : nullptr;
        if (!slots) continue;
        for (const ItemBase* item : slots->items)
            if (item && item->hasTag(tag)) return true;
    }
    return false;
}

// Spends one item per call, the first match in group and then slot order, and tells whether there
// was one.
bool Sentient::removeItemNamed(const std::string& tag) {
    for (int32_t group = 0; group < InventoryBase::kGroupCount; ++group) {
        InventorySlotGroup* slots = inventory_ ? inventory_->getGroup(group) : nullptr;
        if (!slots) continue;
        for (int32_t slot = 0; slot < slots->slotCount; ++slot) {
            ItemBase* item = slots->itemAt(slot);
            if (!item || !item->hasTag(tag)) continue;
            // The key is spent where it lies: a stack loses one, else the item
            // goes (the use path would move a stashed key into the bags).
            if (item->stackCount > 1) {
                item->setStackCount(item->stackCount - 1);
            } else {
                // The slot is emptied before the item is deleted, so the inventory does not keep a
                // dead pointer.
                inventory_->clearSlot(slot, group);
                delete item;
            }
            return true;
        }
    }
    return false;
}

// Counts the worn items that carry the effect and compares the count with the number such an item
// reports. If each reports 3, two worn pieces give 2 >= 3 and fail, while a third makes it true.
// When the numbers differ, the last slot's counts.
bool Sentient::hasItemSetEffect(const StatusEffectBase* effect) const {
    if (!effect) return false;
    int32_t count = 0;
    int32_t level = 0;
    for (int32_t slot = 0; slot < Inventory::kEquipmentSlots; ++slot) {
        const ItemBase* item = getItem(InventoryGroupIndex::Equipment, slot);
        if (!item) continue;
        const int32_t itemLevel = item->getSetBonusCount(effect);
        if (itemLevel <= 0) continue;
        ++count;
        level = itemLevel;
    }
    return count >= 1 && count >= level;
}

// Answers 0 when the item was placed, 2 when it was merged into a stack and another value on
// failure. After 2 with deleteIfStacked false, and after a failure, the item is still the caller's
// to delete.
int32_t Sentient::giveItem(ItemBase* item, int32_t group, bool deleteIfStacked) {
    if (!item || !inventory_) return 1;
    if (inventory_->stackInto(item, group)) {
        if (deleteIfStacked) delete item;
        return 2;
    }
    return inventory_->addItem(item, group, 0, 0);
}

void Sentient::replaceEquippedWithFallback(int32_t itemType) {
    // A two-handed type is handled as each hand in turn, so both slots get their own fallback.
    if (itemType == ItemType::HandBoth) {
        replaceEquippedWithFallback(ItemType::HandPrimary);
        replaceEquippedWithFallback(ItemType::HandSecondary);
        return;
    }
    if (itemType > ItemType::Ranged) return;
    const int32_t location = itemTypeToEquipedLocation(itemType);
    if (location < 0 || location >= EquipedLocation::None) return;
    auto* item = static_cast<Item*>(getItem(InventoryGroupIndex::Equipment, location));
    DatabaseEntry* fallback = item ? item->getFallbackEntry() : nullptr;
    // An item without a fallback stays worn; nothing has been removed up to this point.
    if (!fallback) return;
    // The slot must be free before the replacement is added. A replacement that the inventory
    // refuses is deleted, and the slot then stays empty.
    inventory_->clearSlot(location, InventoryGroupIndex::Equipment);
    delete item;
    auto* replacement = new Item();
    replacement->setEntry(fallback);
    replacement->applyModifiers();
    if (inventory_->addItem(replacement, InventoryGroupIndex::Equipment, 0, 0) != 0) delete replacement;
}

// Follows the chain of fallbacks until an entry's slot is free. With the first entry's slot taken
// and its fallback's slot empty, the fallback is worn; when every slot in the chain is taken,
// nothing changes.
void Sentient::equipWithFallback(DatabaseEntry* entry) {
    if (!inventory_) return;
    // Fallbacks may form a cycle: each entry is tried once at most.
    std::vector<DatabaseEntry*> tried;
    while (entry && std::find(tried.begin(), tried.end(), entry) == tried.end()) {
        tried.push_back(entry);
        auto* item = new Item();
        item->setEntry(entry);
        item->applyModifiers();
        const int32_t location = itemTypeToEquipedLocation(item->itemType);
        // An entry without an equipment slot also ends the search: the inventory is asked once,
        // and the item is deleted if refused.
        if (location < 0 || location >= EquipedLocation::None || !getItem(InventoryGroupIndex::Equipment, location)) {
            if (inventory_->addItem(item, InventoryGroupIndex::Equipment, 0, 0) != 0) delete item;
            return;
        }
        // The next entry has to be read from the item before the item is deleted.
        entry = item->getFallbackEntry();
        delete item;
    }
}

void Sentient::dropItem(int32_t group, int32_t slot, Entity* receiver) {
    ItemBase* item = getItem(group, slot);
    // Empty slots and items marked noDrop are passed over silently.
    if (!item || item->noDrop) return;
    // Vendors join the receivers that keep the loot window when they exist.
    if (group == InventoryGroupIndex::Loot && receiver && receiver->getEntityType() == EntityTypeCode::Player) {
        char line[64];
        std::snprintf(line, sizeof line, "msg %d \"%s\" %d", 4, "$$CantDropItem$$", 1);
        sendTextToClient(line);
        return;
    }
    // The world takes the item before the slot lets go of it. If it cannot be placed it stays
    // where it was, and after success it is not deleted, because the dropped object now holds it.
    if (!gGame || !gGame->spawner().spawnDropped(position(), false, item, false, true, false)) return;
    inventory_->clearSlot(slot, group);
    // The stats are worked out again only after the slot is empty, so that the dropped item no
    // longer counts.
    recalculateStats(false);
    refreshAfterEquipmentChange();
}

// Items that cannot be dropped stay worn, and each successful drop recalculates the stats on its
// own.
void Sentient::dropAllEquipment() {
    for (int32_t slot = 0; slot < Inventory::kEquipmentSlots; ++slot)
        dropItem(InventoryGroupIndex::Equipment, slot, nullptr);
}

// ---- Actor and Player ----

void Actor::registerEvents() {
    if (!gEventSystem) return;
    heardSoundEventType = gEventSystem->registerEvent("HeardSound");
    passToBehaviorEventType = gEventSystem->registerEvent("PassToBehavior");
}

// The search runs from Actor to Sentient to Entity and takes the first listener class that is set.
ListenerClass* Actor::getListenerClass() const { return listenerClass ? listenerClass : Sentient::getListenerClass(); }
