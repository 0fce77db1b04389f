// A new hero's starting money, items and weapon, and the hero's side of
// recruiting into its covenant and taking recruits along as its party.
#include <string>
#include <vector>

#include "engine/data/Database.h"
#include "gamedata/CharacterClass.h"
#include "gamedata/GameData.h"
#include "server/Actor.h"
#include "server/Covenant.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/PlayerCovenant.h"
#include "server/ServerSystem.h"
#include "server/objects/Item.h"
#include "server/objects/ItemGround.h"
#include "shared/InventoryLayout.h"

namespace {
namespace Group = InventoryGroupIndex;

// Equips a new hero and manages its recruits. giveStartingEquipment takes money and item names
// from the class entry and sends each item through giveStartingItem, which builds it and owns it
// until an inventory group or the ground takes it. recruit adds an actor to the covenant first and
// then either attaches it to the party or sends it home. inviteRecruit attaches an existing member
// later, and checkPartyMembers releases the hero's followers again.
struct StarterWeapon {
    int32_t requirement;
    const char* primaDonna;
    const char* plain;
};
// The first requirement the hero has picks its weapon.
constexpr StarterWeapon kStarterWeapons[] = {
    {ItemRequirement::WeaponBow, "BowUniqueStarter", "Bow1-Crude"},
    {ItemRequirement::WeaponAxe, "AxeUniqueStarter", "Axe1-Crude"},
    {ItemRequirement::WeaponMace, "MaceUniqueStarter", "Mace1-Crude"},
    {ItemRequirement::WeaponSword, "SwordUniqueStarter", "Sword1-Crude"},
    {ItemRequirement::WeaponDagger, "DaggerUniqueStarter", "Dagger1-Crude"},
    {ItemRequirement::WeaponStaff, "StaffUniqueStarter", "Staff1-Crude"},
};
}  // namespace

void Player::giveStartingEquipment() {
    const CharacterClass* own = characterClass();
    DatabaseEntry* entry = own ? own->getEntry() : nullptr;
    if (!entry || !gDatabase) return;
    stats().addCapped(CharacterStat::Money, entry->getInt("StartingMoney"), 0);
    std::vector<std::string> names;
    entry->getStringList("StartingItem", names);
    for (const std::string& name : names) giveStartingItem(gDatabase->findEntry(name), Group::Bag1);
    // The weapon comes after the listed items, so a bag among them can open the group it goes
    // into.
    if (entry->getInt("StartingWeapon") != 0) giveStartingWeapon();
    entry->getStringList("AutoStartItem", names);
    for (const std::string& name : names) giveStartingItem(gDatabase->findEntry(name), Group::Equipment);
}

void Player::giveStartingWeapon() {
    if (!gDatabase) return;
    // The table's order is the priority: a hero able to use both axe and sword gets the axe, and
    // the return below prevents a second weapon. With no matching requirement there is none.
    for (const StarterWeapon& row : kStarterWeapons) {
        if (!hasItemRequirement(row.requirement)) continue;
        giveStartingItem(gDatabase->findEntry(hasPrimaDonnaChallenge() ? row.primaDonna : row.plain), Group::Bag1);
        return;
    }
}

void Player::giveStartingItem(DatabaseEntry* entry, int32_t group) {
    // A name without an entry ends here, so callers pass on the lookup result untested.
    if (!entry || !inventory()) return;
    auto* item = new Item();
    item->setEntry(entry);
    if (hasCursedChallenge() && gDatabase)
        if (DatabaseEntry* cursed = gDatabase->findEntry("ModifierIntelligenceCursed1"))
            item->addMagicModifier(true, cursed, 1.0f);
    // Comes after the cursed modifier has been added, so that it is applied along with the rest.
    item->applyModifiers();
    item->finishSetup();
    // Main holds only bags: a bag opens its group before what goes into it.
    if (item->itemType == ItemType::Bag) {
        InventorySlotGroup* main = inventory()->getGroup(Group::Main);
        // A stacked item has been merged into another one, so this object is surplus and is
        // deleted. A placed item stays alive and belongs to the group.
        if (main && main->stackItem(item)) {
            delete item;
            return;
        }
        if (main && main->placeItem(item, 0, InventoryLayout::kBagHolders) == 0) return;
    } else {
        if (inventory()->stackInto(item, group)) {
            delete item;
            return;
        }
        // As with bags, 0 means the item found a place; any other result leads on to the ground.
        if (inventory()->addItem(item, group, 0, 0) == 0) return;
    }
    // No room: it waits at the hero's feet, for this hero only.
    if (ItemGround* ground = ItemGround::spawnDropped(position(), false, item, false, false, false)) {
        ground->setExclusiveViewer(this);
        return;
    }
    // Reached only when neither inventory nor ground took the item, so it is still owned here and
    // would leak.
    delete item;
}

// ---- Recruits and the party ----

void Player::recruit(Entity* target, bool joinParty) {
    if (!covenant_) return;
    if (hasLonerChallenge()) {
        showMessage("$$LonerChallengeWarning$$", 4);
        return;
    }
    // Without game data the maximum is 0, which even an empty covenant has reached, so nobody can
    // be recruited.
    const int32_t most = gGameData ? gGameData->maxRecruits : 0;
    auto* actor = dynamic_cast<Actor*>(target);
    if (!actor || covenant_->countMembers() >= most) {
        showMessage("$$AlreadyHaveMaxCovenantRecruits$$", 4);
        return;
    }
    const int32_t limit = gGame ? gGame->rules().maxAdventureGroupSize : 0;
    // Room in the party is checked before the covenant changes. Otherwise a full party would leave
    // the actor a member that cannot come along.
    if (joinParty && !Sentient::canAttachFollower(actor, limit, this)) {
        showMessage("$$AlreadyHaveMaxPartySize$$", 4);
        return;
    }
    // A negative result means the actor was not added, so there is nothing to undo.
    if (covenant_->addMember(actor) < 0) return;
    if (joinParty)
        Sentient::attachFollower(limit, actor, this);
    else if (auto* own = dynamic_cast<PlayerCovenant*>(covenant_))
        own->sendMemberHome(actor);
    if (gServerSystem)
        gServerSystem->broadcastSound("Sounds/newRecruit.ogg", entityNumber(), position(), 0.0f, 1.0f, false);
}

void Player::inviteRecruit(int32_t limit, int32_t recruitNumber) {
    if (!covenant_) return;
    // A negative limit switches this check off. With a limit of 3, a hero with three followers is
    // refused.
    if (limit >= 0 && int32_t(followers().size()) >= limit) {
        showMessage("$$AlreadyHaveMaxPartySize$$", 4);
        return;
    }
    if (Actor* member = covenant_->getMemberEntity(recruitNumber)) Sentient::attachFollower(limit, member, this);
}

void Player::checkPartyMembers() {
    // Works from a list of numbers because detaching changes the follower list, which must not be
    // altered while it is being walked.
    std::vector<int32_t> numbers;
    collectFollowerNumbers(numbers);
    for (int32_t number : numbers) {
        auto* follower = dynamic_cast<Actor*>(gGame ? gGame->getEntity(number) : nullptr);
        // A number may no longer lead to an actor, or the actor may follow someone else by now. A
        // hero without a covenant keeps its followers.
        if (!covenant_ || !follower || follower->leader() != this) continue;
        // Leaves the party and goes back to the town; alone, its share of
        // what it earns is whole again.
        follower->detachFromLeader();
        updatePartyShares(follower);
        // Only a player's covenant sends the follower home; with any other kind it is merely
        // detached.
        if (auto* own = dynamic_cast<PlayerCovenant*>(covenant_)) own->sendMemberHome(follower);
    }
}
