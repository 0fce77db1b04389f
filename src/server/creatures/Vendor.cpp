// The vendor's stock: the slot kinds, restocking, buy-back, the vendor's side
// of a purchase and its record in the world save.
#include "server/Vendor.h"

#include <algorithm>
#include <cmath>

#include "engine/core/PlatformSystem.h"
#include "engine/core/RandomSystem.h"
#include "engine/data/Database.h"
#include "engine/data/LocalizationTokens.h"
#include "engine/net/BitStream.h"
#include "gamedata/EntryReader.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterArchetypeDefinition.h"
#include "gamedata/MonsterTypeDefinition.h"
#include "gamedata/RuleFormulas.h"
#include "server/Announcer.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/PlayerRoster.h"
#include "server/Town.h"
#include "server/objects/Item.h"
#include "worldgen/SpawnSystem.h"
#include "worldgen/World.h"

namespace {
// Looked up with the slot kind minus 1, so the order must follow the slot kinds, starting with
// HealthPotion.
constexpr const char* kBasicGoods[] = {"BasePotionHealth", "BaseFood", "BasePotionMana", "BaseDrink"};

bool isBasicKind(int32_t kind) { return kind >= VendorSlotKind::HealthPotion && kind <= VendorSlotKind::Drink; }

// Without a random system the draw is 0, which makes the callers settle on their first choice.
float draw0() { return gRandomSystem ? gRandomSystem->randomFloat(0) : 0.0f; }

// The clamp keeps the result usable as an index into the per-difficulty level table.
int32_t currentDifficulty() {
    return std::clamp(gWorld ? gWorld->difficulty : 0, 0, int32_t(WorldDifficultyLevel::Count) - 1);
}

// A fresh, finished item of the entry; null without one.
ItemBase* newFinishedItem(Inventory* inventory, DatabaseEntry* entry) {
    if (!entry || !inventory) return nullptr;
    ItemBase* item = inventory->createItem();
    item->setEntry(entry);
    item->finishSetup();
    return item;
}
}  // namespace

Vendor::Vendor() {
    slotKinds_.fill(VendorSlotKind::Nothing);
    // update only asks whether this timer has expired; being in the actor's list is what makes it
    // advance.
    timers().push_back(&restockTimer_);
    // readNpcStateInto accepts a saved stock only at this same size, so changing it turns older
    // records away.
    inventory()->setGroupSize(InventoryGroupIndex::Loot, kStockSize);
}

Vendor::~Vendor() {
    // The stock goes before the actor's inventory does, so no owner hears of it.
    if (InventorySlotGroup* stock = inventory()->getGroup(InventoryGroupIndex::Loot))
        for (int32_t slot = 0; slot < stock->slotCount; ++slot) stock->deleteItem(slot);
}

void Vendor::loadFromDatabase(DatabaseEntry* entry) {
    Actor::loadFromDatabase(entry);
    const EntryReader r(entry);
    guardVendor_ = r.getBool("GuardVendor");
    gambler_ = r.getBool("Gambler");
    restockTimer_.min = restockTimer_.max = r.getFloat("ItemChangeTime");
    magicChance_ = r.getInt("MagicChance");
    minSpread_ = r.getInt("MinSpread");
    maxSpread_ = r.getInt("MaxSpread");
    aboveLevelChance_ = r.getFloat("AboveLevelChance");
    aboveLevelSpread_ = r.getInt("AboveLevelSpread");
    classSkewChance_ = r.getFloat("ClassSkewChance");
    useVendorLevel_ = r.getBool("UseVendorLevel");
    maxItemGenerationTries_ = r.getInt("MaxItemGenerationTries");
    allowWeapons_ = r.getBool("AllowWeapons");
    allowArmor_ = r.getBool("AllowArmor");
    allowMisc_ = r.getBool("AllowMisc");
    allowPets_ = gPlatformSystem && gPlatformSystem->expansionPresent && r.getBool("AllowPets");
    r.getEnumList("AllowItemType", itemTypeFromName, allowItemTypes_);
    r.getEnumList("AllowItemRequirement", itemRequirementFromName, allowItemRequirements_);
    minGambleChance_ = r.getInt("MinGambleSucessChance");
    maxGambleChance_ = r.getInt("MaxGambleSucessChance");
    const int32_t low = r.getInt("MinRandomItemsToGenerate");
    // A maximum below the minimum is raised to it. A resulting limit of 0 means no limit, as
    // restockSlot only heeds one above 0.
    const int32_t high = std::max(low, r.getInt("MaxRandomItemsToGenerate"));
    // A fixed limit draws nothing, so vendors without one leave the stream be.
    randomItemLimit_ = low == high ? low : randomIntRange(0, low, high);
    randomItemsMade_ = 0;
    reputationChange_ = r.getInt("ReputationChange");
    r.getStringList("PotentialItem", potentialItems_);
    // Has to come after the guard and gambler flags are read, since they decide the kinds.
    assignSlotKinds();
}

// An ordinary vendor keeps the four basic goods in slots 0 to 3, in kind order, and random goods
// after them. The guard flag wins over the gambler flag.
void Vendor::assignSlotKinds() {
    slotKinds_.fill(VendorSlotKind::Nothing);
    for (int32_t slot = 0; slot < 20; ++slot) {
        if (guardVendor_)
            slotKinds_[size_t(slot)] = VendorSlotKind::MonsterItem;
        else if (gambler_ || slot >= 4)
            slotKinds_[size_t(slot)] = VendorSlotKind::Random;
        else
            slotKinds_[size_t(slot)] = VendorSlotKind::HealthPotion + slot;
    }
    // Set after the loop so that the buy-back places hold for every sort of vendor.
    slotKinds_[size_t(kBuyBackOld)] = VendorSlotKind::BuyBack;
    slotKinds_[size_t(kBuyBackNew)] = VendorSlotKind::BuyBack;
}

bool Vendor::repairs() const { return archetype() && archetype()->canRepairItems; }

ItemBase* Vendor::stockItem(int32_t slot) const { return inventory()->getItem(InventoryGroupIndex::Loot, slot); }

void Vendor::updateForCustomer(Player* player) {
    if (!player) return;
    // A level of -1 marks a vendor that was never stocked. The first customer's level becomes the
    // vendor's and fills the shelves.
    if (vendorLevel_ == -1) {
        vendorLevel_ = player->stats().get(CharacterStat::Level);
        restockAll();
    }
    if (player != static_cast<Entity*>(this)) faceEntity(player, false);
}

void Vendor::update(float seconds) {
    Actor::update(seconds);
    // Nothing is restocked before a first customer has set the level.
    if (entityNumber() < 0 || vendorLevel_ == -1 || !gGame) return;
    int32_t level = 0;
    if (useVendorLevel_)
        level = stats().get(CharacterStat::Level);
    else
        gGame->roster().getPlayerLevelStats(nullptr, &level, nullptr, nullptr);
    if (level != vendorLevel_) {
        vendorLevel_ = level;
        // A new level renews only the first four slots; the others change as the timer picks them.
        // For a gambler these four hold random goods too, while a guard vendor keeps its stock.
        if (!guardVendor_)
            for (int32_t slot = 0; slot < 4; ++slot) restockSlot(slot);
    }
    // Goods do not change under a player who is dealing with the vendor: the timer stays expired
    // and the swap happens once nobody is.
    if (restockTimer_.isExpired() && !gGame->roster().isActionTargetOfAnyPlayer(this)) {
        restockTimer_.start();
        // The draw may land on a buy-back slot, which restockSlot leaves alone.
        restockSlot(randomInt(0, kStockSize));
    }
}

void Vendor::restockAll() {
    for (int32_t slot = 0; slot < kStockSize; ++slot) restockSlot(slot);
    restockTimer_.start();
}

// Kinds without a branch, such as BuyBack, keep what they hold. An Emptied slot is cleared.
void Vendor::restockSlot(int32_t slot) {
    const int32_t kind = slotKind(slot);
    if (isBasicKind(kind)) {
        DatabaseEntry* entry = gDatabase ? gDatabase->findEntry(kBasicGoods[kind - 1]) : nullptr;
        putInSlot(slot, entry && gSpawnSystem ? gSpawnSystem->createNamedItem(entry, vendorLevel_, ItemRarity::Normal)
                                              : nullptr);
    } else if (kind == VendorSlotKind::MonsterItem) {
        putInSlot(slot, createMonsterItem(vendorLevel_));
    } else if (kind == VendorSlotKind::Random) {
        // Once the limit is reached the slot keeps its present item. Pet goods return before the
        // counter and do not use it up.
        if (randomItemLimit_ > 0 && randomItemsMade_ >= randomItemLimit_) return;
        if (allowPets_) {
            putInSlot(slot, createMonsterItem(vendorLevel_));
            return;
        }
        // Goods are made for a player, so with none to pick the old item stays and nothing is
        // counted.
        if (!gGame || !gGame->roster().pickRandomPlayer()) return;
        ItemBase* item = makeRandomGood();
        // A gambler's goods that do not stack use the stack count to carry the gamble chance,
        // drawn between the vendor's two bounds.
        if (item && item->maxStack > 1)
            item->setStackCount(randomIntRange(0, 1, item->maxStack));
        else if (item && gambler_)
            item->setStackCount(randomIntRange(0, minGambleChance_, std::max(minGambleChance_, maxGambleChance_)));
        putInSlot(slot, item);
        if (item && !gambler_ && position().level == 0 && item->rarity >= ItemRarity::Set)
            gGame->town().addDynamicNpcChat(
                "GoodItemForSale", makeLocArgs("%s %s", item->getDisplayName(true).c_str(), getName().c_str()), this);
        // Counted even when no item came out, in which case the slot was emptied.
        ++randomItemsMade_;
    } else if (kind == VendorSlotKind::Emptied) {
        putInSlot(slot, nullptr);
    }
}

// One match is enough: the type and requirement lists add to what the broad flags allow and do not
// narrow it.
bool Vendor::allowsItem(const ItemBase* item) const {
    const bool weapon = item->isWeapon();
    const bool armor = item->isArmor();
    const bool shield = item->basicType == ItemRequirement::Shield;
    if (allowWeapons_ && weapon) return true;
    if (allowArmor_ && (armor || shield)) return true;
    if (allowMisc_ && !weapon && !armor && !shield) return true;
    auto has = [](const std::vector<int32_t>& list, int32_t value) {
        return std::find(list.begin(), list.end(), value) != list.end();
    };
    if (has(allowItemTypes_, item->itemType)) return true;
    // Listing potions also lets in items of type Other that can be filled.
    if (has(allowItemTypes_, ItemType::Potion) && item->itemType == ItemType::Other && item->canBeFilled) return true;
    return has(allowItemRequirements_, item->basicType);
}

ItemBase* Vendor::makeRandomGood() {
    Player* player = gGame ? gGame->roster().pickRandomPlayer() : nullptr;
    if (!player || !gSpawnSystem) return nullptr;
    // A vendor with a list of its own gets one try from it, without the allowed-item, class and
    // value tests below.
    if (!potentialItems_.empty()) {
        const int32_t pick = randomInt(0, int32_t(potentialItems_.size()));
        DatabaseEntry* entry = gDatabase ? gDatabase->findEntry(potentialItems_[size_t(pick)]) : nullptr;
        if (!entry) return nullptr;
        return gSpawnSystem->createRandomItem(minSpread_, vendorLevel_, false, 0.0f, float(magicChance_), maxSpread_,
                                              aboveLevelChance_, aboveLevelSpread_, entry, ItemRarity::Normal);
    }
    // Rejected items are deleted here and the kept one passes to the caller. When all tries fail
    // the result is null and the shelf stays empty.
    for (int32_t attempt = 0; attempt < maxItemGenerationTries_; ++attempt) {
        ItemBase* item =
            gSpawnSystem->createRandomItem(minSpread_, vendorLevel_, false, 0.0f, float(magicChance_), maxSpread_,
                                           aboveLevelChance_, aboveLevelSpread_, nullptr, ItemRarity::Normal);
        if (!item) continue;
        bool keep = allowsItem(item);
        // Goods that suit the customer are thrown away by the skew; the
        // others never are for this reason.
        if (keep && player->isPreferredArmorClass(item) && draw0() < classSkewChance_) keep = false;
        // The last gate drops items barred from vendors and items without a price.
        if (keep && item->canSpawnOnVendor && item->getValue(false) > 0) return item;
        delete item;
    }
    return nullptr;
}

ItemBase* Vendor::createMonsterItem(int32_t level) const {
    if (!gSpawnSystem || !gGameData) return nullptr;
    // Level 30 looks for monsters of level 20 to 35. If the difficulty starts at 40, both ends
    // become 40, so the range never turns over.
    const int32_t low = std::max(level - 10, gGameData->difficultyMonsterLevelStart[currentDifficulty()]);
    MonsterTypeDefinition* type = gSpawnSystem->pickMonsterTypeInRange(low, std::max(level + 5, low));
    // A type without an archetype or guard item yields no goods, which empties the slot being
    // filled.
    DatabaseEntry* entry = type && type->archetype ? type->archetype->guardItem : nullptr;
    if (!entry) return nullptr;
    ItemBase* item = inventory()->createItem();
    item->setEntry(entry);
    item->linkedMonster = type->entry;
    item->linkMonsterArchetype();
    item->setStackCount(kMonsterItemCount);
    item->finishSetup();
    return item;
}

// Takes ownership in every case: the item is deleted if the slot does not exist, and the slot's
// former item is deleted too. An item already in the slot must therefore be taken out first. A
// null item empties the slot.
void Vendor::putInSlot(int32_t slot, ItemBase* item) {
    InventorySlotGroup* stock = inventory()->getGroup(InventoryGroupIndex::Loot);
    if (!stock || slot < 0 || slot >= stock->slotCount) {
        delete item;
        return;
    }
    stock->deleteItem(slot);
    // A gambler's goods are not identified here, so the buyer does not get that for free.
    if (item && !gambler_) item->identified = true;
    stock->setItem(slot, item);
}

void Vendor::buyFromPlayer(ItemBase* item, int32_t copy) {
    if (!item) return;
    InventorySlotGroup* stock = inventory()->getGroup(InventoryGroupIndex::Loot);
    if (!stock) return;
    if (ItemBase* newest = stock->itemAt(kBuyBackNew)) {
        // The newest item leaves its slot before it enters the other one, so two slots never own
        // it at once. The oldest item is deleted for good.
        stock->setItem(kBuyBackNew, nullptr);
        stock->deleteItem(kBuyBackOld);
        stock->setItem(kBuyBackOld, newest);
    }
    ItemBase* taken = item;
    // With a copy count the passed item is left alone and a new one of the same entry, with that
    // stack count, goes on the shelf. Otherwise the vendor takes over the item itself.
    if (copy > 0) {
        taken = newFinishedItem(inventory(), item->getEntry());
        if (!taken) return;
        taken->setStackCount(copy);
    }
    putInSlot(kBuyBackNew, taken);
}

void Vendor::printReputationChange(int32_t slot, int32_t result, Player* hero) {
    InventorySlotGroup* stock = inventory()->getGroup(InventoryGroupIndex::Loot);
    ItemBase* bought = stock ? stock->itemAt(slot) : nullptr;
    if (!bought) return;
    // Once out of the slot, the bought item is the hero's (result 0) or a
    // leftover to delete.
    bool detached = false;
    const int32_t kind = slotKind(slot);
    if (isBasicKind(kind)) {
        // The bought item is taken out first because putInSlot deletes what the slot holds. Its
        // replacement goes in at once, so basic goods do not sell out.
        stock->setItem(slot, nullptr);
        putInSlot(slot, newFinishedItem(inventory(), bought->getEntry()));
        detached = true;
    } else if (!(bought->maxStack > 1 && bought->stackCount > 1)) {
        // Single items leave the shelf. A stack of two or more stays there, and only result 2
        // takes one from it.
        stock->setItem(slot, nullptr);
        detached = true;
    }
    if (result == 2) {
        if (detached) {
            delete bought;
        } else if (bought->stackCount < 2) {
            stock->deleteItem(slot);
        } else {
            bought->setStackCount(bought->stackCount - 1);
        }
    } else if (detached && result != 0) {
        // Any result other than 0 or 2 also drops a detached item, while a stack still in its slot
        // stays as it was.
        delete bought;
    }
    // Reputation moves whatever the result was, as long as there was an item in the slot. A change
    // of 0 is not shown.
    if (hero && reputationChange_ != 0) {
        const int32_t change = changeReputation(hero, reputationChange_, hero->stats().get(CharacterStat::Level));
        if (change != 0 && gGame) {
            // No sign: the change is shown as the number it is.
            gGame->announcer().sendToPlayer(
                hero, "dmg " + std::to_string(hero->entityNumber()) + " " + formatGroupedNumber(change) + "$$rp$$");
        }
    }
}

// Only an item in a buy-back slot gets the sell percentage for its value; the other goods keep
// their full price.
float Vendor::getPriceFactor(int32_t slot) const {
    const ItemBase* item = stockItem(slot);
    if (!isBuyBackSlot(slot) || !item || !gGameData) return 1.0f;
    return gGameData->sellPercentForPrice(item->getValue(false));
}

bool Vendor::isBuyBackSlot(int32_t slot) const { return slotKind(slot) == VendorSlotKind::BuyBack; }

// Buy-back and basic places are closed at both ends, so a move cannot disturb their fixed kinds. A
// gambler's or guard vendor's first four slots are open, as their kinds differ.
bool Vendor::acceptItem(int32_t fromSlot, int32_t toSlot) const {
    if (toSlot < 0 || toSlot >= kStockSize) return false;
    if (isBuyBackSlot(fromSlot) || isBuyBackSlot(toSlot)) return false;
    return !isBasicKind(slotKind(fromSlot)) && !isBasicKind(slotKind(toSlot));
}

bool Vendor::hasGoodsForSale() {
    // Asking can itself stock the vendor: one that was never visited is set up for a random player
    // first, so that its shelves have something to count.
    if (vendorLevel_ == -1 && gGame) updateForCustomer(gGame->roster().pickRandomPlayer());
    if (isDead() || allowPets_) return false;
    for (int32_t slot = 0; slot < kStockSize; ++slot)
        if (slotKind(slot) == VendorSlotKind::Random && stockItem(slot)) return true;
    return false;
}

Vendor::Theft Vendor::stealItems(int32_t count) {
    Theft theft;
    for (int32_t i = 0; i < count; ++i) {
        // The list is rebuilt for each theft because the last one emptied a slot. When none is
        // left the loop stops, and fewer than the wanted number may be taken.
        std::vector<int32_t> slots;
        for (int32_t slot = 0; slot < kStockSize; ++slot)
            if (slotKind(slot) == VendorSlotKind::Random && stockItem(slot)) slots.push_back(slot);
        if (slots.empty()) break;
        const int32_t n = int32_t(slots.size());
        // With 5 slots a draw of 0.5 picks index 2. The cap covers a draw of exactly 1, which
        // would give 5, one past the end.
        const int32_t index = std::min(int32_t(std::floor(float(n) * draw0())), n - 1);
        const int32_t slot = slots[size_t(index)];
        const ItemBase* item = stockItem(slot);
        // A worth of -1 means it was not computed yet.
        if (item->worth == -1) item->computeValue();
        double value = double(item->getValueMultiplier()) * double(item->worth);
        if (item->maxStack >= 2 || item->itemType == ItemType::QuestStart) value *= double(item->stackCount);
        // Each item is rounded up on its own, and the sum stops at the integer limit instead of
        // overflowing.
        theft.value = saturateToInt32(double(theft.value) + std::ceil(value));
        ++theft.count;
        // Deletes the item, so its value has to be added up before this.
        putInSlot(slot, nullptr);
    }
    return theft;
}

void Vendor::addRewardItem(DatabaseEntry* entry) {
    if (!gSpawnSystem) return;
    ItemBase* item =
        gSpawnSystem->createRandomItem(-1, vendorLevel_, false, 0.0f, 0.0f, -1, -1.0f, -1, entry, ItemRarity::Normal);
    if (!item) return;
    // Starts at full durability, bonus included: a maximum of 40 with a multiplier of 0.5 gives
    // 60.
    if (!item->crystal && !item->obsidian)
        item->durability = truncToInt32((1.0f + item->durabilityMult) * float(item->maxDurability));
    // Lands in one of slots 4 to 15, clear of the basic goods, and replaces what was there. A draw
    // of 0.5 gives offset 6 and so slot 10.
    const int32_t offset = std::min(int32_t(std::floor(draw0() * 12.0f)), 11);
    putInSlot(4 + offset, item);
}

// ---- Records ----

void Vendor::writeNpcState(BitStream& stream) {
    // The order of actor part, level and inventory is the record's layout; readNpcStateInto has to
    // read it the same way.
    Actor::writeNpcState(stream);
    stream.writeInt(32, vendorLevel_);
    inventory()->write(stream, true);
}

bool Vendor::readNpcStateInto(BitStream& stream, int32_t version, NpcState& state) {
    if (!Actor::readNpcStateInto(stream, version, state)) return false;
    state.vendorLevel = stream.readInt(32);
    // The stock is read into a separate inventory without an owner, so a bad record fails before
    // the vendor itself is changed.
    state.vendorInventory = std::make_unique<Inventory>(nullptr);
    if (!state.vendorInventory->read(stream, true, true, version)) return false;
    // Only a stock of the vendor's own size is a vendor's.
    const InventorySlotGroup* stock = state.vendorInventory->getGroup(InventoryGroupIndex::Loot);
    // A level of -1 is valid, being the mark of a vendor not stocked yet; anything lower fails the
    // record.
    if (stream.hasFailed() || !stock || stock->slotCount != kStockSize || state.vendorLevel < -1) {
        stream.markFailed();
        return false;
    }
    return true;
}

void Vendor::applyNpcState(NpcState& state, int32_t version) {
    Actor::applyNpcState(state, version);
    vendorLevel_ = state.vendorLevel;
    if (state.vendorInventory) inventory()->copyFrom(*state.vendorInventory);
    // The timer is not part of the record, so a loaded vendor starts a full interval again.
    restockTimer_.start();
}
