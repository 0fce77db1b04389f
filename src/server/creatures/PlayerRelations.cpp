// Who a hero fights and protects, what its client is sent wherever it
// stands, its covenant, and the small answers of its virtual operations.
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/data/EventSystem.h"
#include "gamedata/CharacterClass.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterArchetypeDefinition.h"
#include "server/Actor.h"
#include "server/ActorCovenant.h"
#include "server/Announcer.h"
#include "server/Covenant.h"
#include "server/Diplomacy.h"
#include "server/Game.h"
#include "server/GameSystems.h"
#include "server/Player.h"
#include "server/PlayerCovenant.h"
#include "server/PlayerRoster.h"
#include "server/ServerSystem.h"
#include "server/Vendor.h"
#include "server/objects/Item.h"
#include "server/objects/ItemGround.h"

namespace {

// Decides whom a hero may attack, whom it sides with, what it aims at by itself and what stays
// relevant to it at any distance. Much of this hangs on covenant_: the house hooks, the
// friend-or-foe tests and the raid answers read it, and setCovenant changes it together with the
// index and a player covenant's back pointer. An attack comes in through onAttackedBy, which
// alerts the party and may set the automatic target that isInRangeOf then keeps relevant. The
// remaining methods are short answers from class data, game settings or the current action, with a
// neutral result where those are null.
bool aliveOrLifeless(const Entity* entity) { return entity && (entity->maxHealth() < 1 || entity->health() > 0); }

// Anything that is not a server Item, null included, fails the cast, and a destroyed or broken
// item counts as neither guard nor relic.
bool isGuardOrRelic(const ItemBase* item, int32_t type) {
    const auto* placed = dynamic_cast<const Item*>(item);
    return placed && placed->itemType == type && !placed->isDestroyedOrBroken();
}

}  // namespace

// ---- The hero's house ----

void Player::onItemAdded(int32_t group, int32_t slot, ItemBase* item) {
    // Only the House group has guards and relics, and without a covenant there is nobody to spawn
    // or hold them.
    if (group != InventoryGroupIndex::House || !covenant_) return;
    if (isGuardOrRelic(item, ItemType::Guard))
        covenant_->spawnGuard(item, slot);
    else if (isGuardOrRelic(item, ItemType::Relic))
        covenant_->placeRelic(item, slot);
}

// Mirrors onItemAdded: the slot number names the guard or relic to take away, and the item is read
// only to tell which of the two it is.
void Player::onItemRemoved(int32_t group, int32_t slot, ItemBase* item) {
    if (group != InventoryGroupIndex::House || !covenant_) return;
    if (isGuardOrRelic(item, ItemType::Guard))
        covenant_->removeGuard(slot);
    else if (isGuardOrRelic(item, ItemType::Relic))
        covenant_->removeRelic(slot);
}

// ---- Friend and foe ----

bool Player::isEnemy(const EntityBase* other) const {
    // The cast also turns null into null, so one test covers a missing entity and one that is not
    // an Entity. Something already being removed is no longer a target.
    const auto* entity = dynamic_cast<const Entity*>(other);
    if (!entity || entity->isBeingRemoved()) return false;
    // An entity with a covenant can be an enemy only if the hero has one too and the two are at
    // war. Passing this is not yet a yes, because the tests below still decide.
    if (Covenant* theirs = entity->getCovenant())
        if (!covenant_ || !theirs->isAtWarWith(covenant_->index)) return false;
    // Actors are settled entirely inside this block. An npc is open to attack if its archetype
    // sets both flags, and failing that its own allowsPlayerToAttack decides. Any other actor may
    // be attacked unless it forbids it or is friendly.
    if (const auto* actor = dynamic_cast<const Actor*>(entity)) {
        if (actor->npc()) {
            const MonsterArchetypeDefinition* archetype = actor->archetype();
            if (archetype && archetype->canBeAttacked && archetype->canPlayerAttack) return true;
            return actor->allowsPlayerToAttack();
        }
        return !actor->disallowsPlayerToAttack() && !actor->isFriendly();
    }
    if (covenant_ && entity->getCovenant() == covenant_) return false;
    // Things without health pass as long as they are breakable: a maximum of 0 with health 0 is
    // accepted, while a maximum of 50 with health 0 is refused as dead.
    if (!aliveOrLifeless(entity) || !entity->isBreakable()) return false;
    if (entity->getEntityType() != EntityTypeCode::Player) return true;
    // Only player entities get this far. Shared experience rules them out as enemies; with the
    // setting off, or with no game data, they count as enemies.
    return !(gGameData && gGameData->shouldShareXP);
}

// Asks about the actor of the hero's current action. An index of -1 is ruled out first, since an
// actor and a covenant both at -1 would otherwise match.
bool Player::isWithOwnCovenantNpc() const {
    const Actor* actor = actionActor_.get();
    return actor && actor->npc() && covenant_ && covenant_->index != -1 && actor->covenantIndex() == covenant_->index;
}

// Every player entity is an ally here whatever its covenant, and the base class answers for the
// rest. isEnemy uses other tests, so neither answer can be derived from the other.
bool Player::isAlly(const Entity* other) const {
    return (other && other->getEntityType() == EntityTypeCode::Player) || Sentient::isAlly(other);
}

// A hero without a covenant refuses nobody. When the other side has a covenant, war or peace
// between the two settles it, and friendliness and faction are not consulted. Otherwise friendly
// actors are refused, and npcs whose relation level to the hero is above 1.
bool Player::refusesToFight(const Entity* other) const {
    if (!other || !covenant_) return false;
    if (Covenant* theirs = other->getCovenant()) return !theirs->isAtWarWith(covenant_->index);
    const auto* actor = dynamic_cast<const Actor*>(other);
    if (!actor) return false;
    if (actor->isFriendly()) return true;
    return actor->npc() && gFactionSystem && gFactionSystem->getRelationLevel(actor, this) > 1;
}

void Player::onAttackedBy(Entity* attacker) {
    // Without this a hero that hurts itself could become its own automatic target.
    if (attacker == this) return;
    // The alarm starts at the top of the party: with the leader if the hero follows one, else with
    // the hero.
    Sentient* head = leader();
    (head ? head : this)->noticeEnemyWithFollowers(attacker);
    raiseEvent(9, attacker);
    setAutoTarget(attacker);
}

// ---- The automatic target ----

void Player::setAutoTarget(Entity* attacker) {
    // Repeated hits from the current target end here, so they never touch the delay timer.
    if (!gGameData || !gGameData->autoTarget || attacker == autoTarget_.get()) return;
    const Entity* current = autoTarget_.get();
    // A living target nearer than two grid widths is kept, which stops the hero from switching
    // with every new attacker. With a grid width of 4, a target at distance 7 stays and one at 8
    // is replaced.
    if (current && aliveOrLifeless(current) && distanceTo(current, false) < 2.0f * gGameData->gridWidth) return;
    autoTarget_ = attacker;
    // The auto-attack delay: a short pause before the first swing.
    CountdownTimer& delay = actionTimer();
    // Only an idle or expired timer is started, so changing target during a pause does not
    // lengthen it.
    if (!delay.running || delay.remaining <= 0.0f) {
        delay.running = true;
        delay.length = 0.25f;
        delay.remaining = 0.25f;
    }
}

// Only looks for a target and does not store it. The hero's own opponents come first; then
// followers are asked in order and the first with a candidate wins, even if a later one has a
// nearer foe. Distances are measured from whoever holds the opponent list, not from the hero.
Entity* Player::findAutoTarget() const {
    if (!gGameData || !gGameData->autoTarget || (entityStates() & (1u << EntityState::Stealthed))) return nullptr;
    const auto nearestOf = [](const Sentient* who) -> Entity* {
        Entity* best = nullptr;
        float bestDistance = 0.0f;
        for (const SafePointer<Entity>& pointer : who->combatOpponents()) {
            Entity* e = pointer.get();
            if (!e || !aliveOrLifeless(e) || e->isInanimate() || (e->flags() & EntityFlag::Hidden)) continue;
            if (const auto* s = dynamic_cast<const Sentient*>(e); s && s->isStealthed()) continue;
            const float d = who->distanceTo(e, false);
            // bestDistance means nothing until best is set, hence the null test first. On a tie
            // the earlier opponent stays.
            if (!best || d < bestDistance) best = e, bestDistance = d;
        }
        return best;
    };
    if (Entity* mine = nearestOf(this)) return mine;
    for (const Sentient* follower : followers())
        if (Entity* theirs = follower ? nearestOf(follower) : nullptr) return theirs;
    return nullptr;
}

// ---- Relevance ----

bool Player::isInRangeOf(const Entity* entity) {
    // No distance is measured here. The tests are alternatives, and the first that holds makes the
    // entity relevant.
    if (!entity) return false;
    if (isPartyMember(entity)) return true;
    // A soul stone: a ground item bound to a character class.
    if (const auto* ground = dynamic_cast<const ItemGround*>(entity)) {
        // The ground object may hold no item, and the linked entry may be something other than a
        // class, so both are checked.
        const Item* item = ground->item();
        if (item && item->linkedMonster && item->linkedMonster->getType() == EntryTypeClass) return true;
    }
    if (entity == autoTarget_.get()) return true;
    const auto* actor = dynamic_cast<const Actor*>(entity);
    // The same rule as in isWithOwnCovenantNpc, applied to the entity asked about.
    return actor && actor->npc() && covenant_ && covenant_->index != -1 && actor->covenantIndex() == covenant_->index;
}

// ---- Covenant ----

void Player::setCovenant(Covenant* newCovenant) {
    // Null is ignored, so this call cannot take a hero out of its covenant. The index is compared
    // as well as the pointer: if only the index differs, the steps below run again and bring it
    // into line.
    if (!newCovenant || (newCovenant == covenant_ && covenantIndex() == newCovenant->index)) return;
    // A player's covenant answers for its hero: the old one lets go of it,
    // the new one takes it.
    if (auto* old = dynamic_cast<PlayerCovenant*>(covenant_); old && old->getPlayer() == this) old->setPlayer(nullptr);
    // The release above needs the old pointer, so it has to come before this assignment.
    covenant_ = newCovenant;
    setCovenantIndex(newCovenant->index);
    if (auto* own = dynamic_cast<PlayerCovenant*>(newCovenant)) own->setPlayer(this);
}

// A covenant with an adventure partner halves the factor; -1 stands for no partner.
float Player::getRaidFactor() const { return covenant_ && covenant_->getAdventurePartner() != -1 ? 0.5f : 1.0f; }

// The partner is stored as an index and looked up on each call. Only an ActorCovenant takes items
// from the dead monster; for any other kind the cast fails and nothing happens.
void Player::notifyCovenant(Entity* deadMonster) {
    if (!covenant_ || covenant_->getAdventurePartner() == -1 || !gGame) return;
    if (auto* partner = dynamic_cast<ActorCovenant*>(gGame->diplomacy().getCovenant(covenant_->getAdventurePartner())))
        partner->takeItemsFrom(deadMonster);
}

Vendor* Player::getVendorTarget() const { return dynamic_cast<Vendor*>(actionEntity_.get()); }

// ---- Experience and rewards ----

int32_t Player::awardExperience(int32_t sourceLevel, int32_t kind, float amount) {
    // Ego halves only what comes from sources below the hero's level: at level 10, an amount of
    // 1.0 from level 9 becomes 0.5, and from level 10 it stays 1.0.
    if (isFlagSet(PlayerFlag::Ego) && sourceLevel < stats().get(CharacterStat::Level)) amount *= 0.5f;
    return Sentient::awardExperience(sourceLevel, kind, amount);
}

float Player::getRewardShareFactor() const {
    const int32_t players = gGame ? gGame->roster().countPlayers() : 0;
    // With splitting on, three players get a third each. Counts of 0 and 1 both give 1, which also
    // keeps the division away from zero.
    return gGameData && gGameData->shouldSplitXP && players > 1 ? 1.0f / float(players) : 1.0f;
}

float Player::getKillerUpgradeChance() const { return gGameData ? gGameData->monsterKillPlayerUpgradeChance : 0.0f; }

// For body armour the hero prefers the heaviest class it can wear and the one just below it. A
// hero with plate accepts plate and mail but not leather, even if it could wear leather. Things
// that are not armour need only their own requirement.
bool Player::isPreferredArmorClass(const ItemBase* item) const {
    if (!item || !hasItemRequirement(item->basicType)) return false;
    const int32_t kind = item->basicType;
    const bool armour =
        (kind >= ItemRequirement::ArmorCloth && kind <= ItemRequirement::ArmorPlate) || kind == ItemRequirement::Cape;
    if (!armour) return true;
    if (hasItemRequirement(ItemRequirement::ArmorPlate))
        return kind == ItemRequirement::ArmorPlate || kind == ItemRequirement::ArmorMail;
    if (hasItemRequirement(ItemRequirement::ArmorMail))
        return kind == ItemRequirement::ArmorMail || kind == ItemRequirement::ArmorLeather;
    if (hasItemRequirement(ItemRequirement::ArmorLeather))
        return kind == ItemRequirement::ArmorLeather || kind == ItemRequirement::ArmorCloth;
    return kind == ItemRequirement::ArmorCloth;
}

void Player::applyClassBaseAttributes() {
    const CharacterClass* c = characterClass();
    if (!c) return;
    // Relies on the five base attributes having consecutive stat numbers in the order of the
    // class's array.
    for (int32_t i = 0; i < 5; ++i) stats().set(CharacterStat::BaseStrength + i, c->baseAttributes[i]);
}

void Player::setInventoryGroupSizes() {
    Inventory* bags = inventory();
    if (!bags || !gGameData) return;
    const struct {
        int32_t group, count;
    } sizes[] = {
        {InventoryGroupIndex::Main, gGameData->inventorySize},
        {InventoryGroupIndex::Stash, 8},
        {InventoryGroupIndex::SharedStash, 8},
        {InventoryGroupIndex::Equipment, Inventory::kEquipmentSlots},
        {InventoryGroupIndex::House, 8},
        {InventoryGroupIndex::Bookshelf, gGameData->bookshelfSize},
        {InventoryGroupIndex::Backup, 2},
    };
    for (const auto& size : sizes) {
        const InventorySlotGroup* group = bags->InventoryBase::getGroup(size.group);
        // Missing groups are skipped and groups of the right size left alone, so a repeated call
        // changes nothing.
        if (group && group->slotCount != size.count) bags->setGroupSize(size.group, size.count);
    }
}

// ---- Small answers ----

float Player::getScale() const {
    const CharacterClass* c = characterClass();
    return c ? c->scale : 1.0f;
}

// The output is cleared first, so without a class or with an index out of range the caller gets an
// empty name, not its old text.
void Player::getHitEffectName(int32_t index, std::string& out) const {
    out.clear();
    const CharacterClass* c = characterClass();
    if (c && index >= 0 && index < AttackSoundType::Count) out = c->combatEffects[index];
}

WorldPosition Player::getTargetPosition() const {
    // A copy, so marking it valid leaves the stored position as it was.
    WorldPosition where = skillTargetPosition_;
    where.valid = true;
    return where;
}

void Player::recordDamageDealt(int32_t amount) {
    if (amount > funStats_.get(CharacterFunStat::MaxDamageDealtAtOnce))
        funStats_.set(CharacterFunStat::MaxDamageDealtAtOnce, amount);
}

// Keeps the largest single amount, not a sum; recordDamageDealt works the same way.
void Player::recordMaxHealthHealed(int32_t amount) {
    if (amount > funStats_.get(CharacterFunStat::MaxHealthHealed))
        funStats_.set(CharacterFunStat::MaxHealthHealed, amount);
}

// Without the null test, a null object would match a hero that has no action entity.
bool Player::usesObject(const Entity* object) const { return object && object == actionEntity_.get(); }

void Player::broadcastEvent(Event* event, bool release) {
    // Rewinds the arguments so that reading in the base class starts at the first one.
    if (event) event->arguments.rewind();
    Sentient::broadcastEvent(event, release);
}

bool Player::breaksFocus() const { return actionCode_ == PlayerActionCode::WalkToTarget; }

Entity* Player::getActionTarget() const { return actionEntity_.get(); }

void Player::showMessage(const std::string& text, int32_t kind) {
    if (gGame) gGame->announcer().sendMessage(this, kind, text, true);
}

void Player::sendTextToClient(const std::string& text) {
    // Without a connection for this hero the text is dropped, not kept for later.
    ServerConnection* connection = gServerSystem ? gServerSystem->findConnection(this) : nullptr;
    if (connection) connection->queueText(text);
}

// Joins the game-wide list that onWorldConquered sends to the client.
void Player::addUnlock(const std::string& unlockName) {
    if (gGame) gGame->unlockNames().push_back(unlockName);
}

void Player::resetModel() {
    const DatabaseEntry* own = getEntry();
    setModel(own ? own->getString("ModelName") : std::string());
}

// ---- Lists of entity handles ----

int32_t entityHandleIndexOf(const Entity* entity, const std::vector<SafePointer<Entity>>& list) {
    // Compares what the handles resolve to now, so a null entity finds the first handle that
    // resolves to null.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == entity) return int32_t(i);
    return -1;
}

// Keeps the list free of duplicates; false means the entity was already there.
bool addEntityHandle(Entity* entity, std::vector<SafePointer<Entity>>& list) {
    if (entityHandleIndexOf(entity, list) >= 0) return false;
    list.emplace_back(entity);
    return true;
}

// Erases one match, which is enough for a list filled through addEntityHandle. The others keep
// their order.
void removeEntityHandle(const Entity* entity, std::vector<SafePointer<Entity>>& list) {
    const int32_t index = entityHandleIndexOf(entity, list);
    if (index >= 0) list.erase(list.begin() + index);
}
