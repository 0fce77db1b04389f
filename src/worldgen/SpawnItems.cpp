// Random items: rarity tiers and levels, magic modifiers, money, drops into
// the world and into loot.
#include <algorithm>
#include <cmath>

#include "engine/core/Print.h"
#include "engine/core/RandomSystem.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterArchetypeDefinition.h"
#include "gamedata/MonsterTypeDefinition.h"
#include "gamedata/RuleFormulas.h"
#include "shared/EntityBase.h"
#include "shared/InventoryBase.h"
#include "shared/ItemBase.h"
#include "worldgen/SpawnHost.h"
#include "worldgen/SpawnSystem.h"
#include "worldgen/World.h"

namespace {
// Without a random system this yields 0, so a test of the form "chance > draw()" passes for a
// positive chance and fails for a chance of 0.
float draw() { return gRandomSystem ? gRandomSystem->randomFloat(RandomGeneral) : 0.0f; }

constexpr int32_t kMaxItemLevel = 100;
constexpr float kUniqueSoundRange = 150.0f;
const char* const kUniqueSpawnSound = "Sounds/Items/uniqueSpawn.ogg";

// Drops an item where the callers of this file drop: the fall shown, the
// timer started unless noTimer. The item is deleted when no ground item comes.
EntityBase* dropOnGround(ItemBase* item, const WorldPosition& position, bool wide, bool noTimer) {
    if (!item) return nullptr;
    EntityBase* ground = gSpawnHost ? gSpawnHost->spawnDropped(position, wide, item, noTimer, true, false) : nullptr;
    // A null return means the item is already deleted, so a caller must not touch its pointer
    // afterwards. With a ground entity returned, the item stays alive and createDropItem goes on
    // reading it.
    if (!ground) delete item;
    return ground;
}
}  // namespace

// Builds the percent chance of stepping up into each tier from the one below; index 0 stays 0.
// Example: magicPercent 100 gives b = 2. A tier 1 chance of 50 becomes 100, is capped at 75 and
// passes on b = 100 / 75 = 1.33. A tier 2 chance of 30 then becomes 40, which fits, so b drops to
// 1 and the later tiers keep their configured chances.
std::array<float, ItemRarity::Count> SpawnSystem::buildRarityChances(float magicPercent) const {
    std::array<float, ItemRarity::Count> chance{};
    float b = 1.0f + magicPercent * 0.01f;
    for (int32_t i = 1; i < ItemRarity::Count; ++i) {
        const float c = float(itemRarityChance[size_t(i)]);
        if (b > 1.0f) {
            // The boost lifts the lowest tiers first and carries the excess up.
            const float cap = std::max(c, 75.0f);
            // The cap is the larger of 75 and the configured chance, so a boost cannot lower a
            // tier. A tier set to 90 stays at 90 and hands the whole multiplier on.
            const float d = c * b;
            if (d > cap) {
                chance[size_t(i)] = cap;
                b = d / cap;
            } else {
                chance[size_t(i)] = d;
                // The first tier that can hold its boosted chance uses up the rest of the boost,
                // even a tier whose chance is 0.
                b = 1.0f;
            }
        } else if (i == 1) {
            // A negative magicPercent cuts tier 1 alone. Higher tiers are reached by way of tier 1
            // when the climb starts at 0, so they become rarer as well. With -50, a tier 1 chance
            // of 40 becomes 20.
            chance[1] = c * b;
            b = 1.0f;
        } else {
            chance[size_t(i)] = c;
        }
    }
    return chance;
}

// Climbs one tier per successful roll and stops at the first failure, so the odds multiply: with
// chances of 40 and 25, tier 2 is reached from tier 0 in 10 percent of rolls. A startTier above
// highestTier is returned as it is, because the loop does not run.
int32_t SpawnSystem::rollItemRarity(float magicPercent, int32_t startTier, int32_t highestTier) const {
    const auto chance = buildRarityChances(magicPercent);
    int32_t tier = std::clamp(startTier, 0, ItemRarity::Count - 1);
    highestTier = std::min(highestTier, ItemRarity::Count - 1);
    while (tier + 1 <= highestTier) {
        const float x = draw() * 100.0f;
        // The comparison is strict, so a tier with chance 0 cannot be entered even when the draw
        // is 0.
        if (!(x < chance[size_t(tier + 1)])) break;
        ++tier;
    }
    return tier;
}

// Rolls a level either above baseLevel or in a band ending at it. With baseLevel 20 and aboveMax
// 3, the first case gives 21 to 23. In the second, a spread term of 6, minLevelSpread 2 and a tier
// multiplier of 0.5 give s = 4, hence 16 to 20.
int32_t SpawnSystem::rollItemLevel(int32_t baseLevel, int32_t lowSpread, int32_t highSpread, int32_t tier,
                                   float aboveChance, int32_t aboveMax, bool modifierFlag) const {
    float a = aboveChance;
    // The sums are kept in 64 bits so that bonuses and extreme base levels cannot overflow before
    // the clamping below.
    int64_t m = aboveMax;
    if (tier == ItemRarity::Normal) {
        a += normalItemAboveLevelChance;
        m += normalItemAboveLevelBonus;
    }
    if (modifierFlag && (tier == ItemRarity::Common || tier == ItemRarity::Uncommon)) {
        a += commonModifierAboveLevelChance;
        m += commonModifierAboveLevelBonus;
    }
    int64_t lower = 0, upper = 0;
    const int32_t d = spawnPercentDraw();
    if (a > float(d)) {
        // This branch starts one above the base even if m is 0, since upper is later raised to
        // lower.
        lower = int64_t(baseLevel) + 1;
        upper = int64_t(baseLevel) + m;
    } else {
        const int64_t t = spreadTerm(baseLevel, lowSpread, highSpread);
        // A tier outside the table gets multiplier 0, which makes s = 0 and the result exactly
        // baseLevel, within the limits.
        const float mult = tier >= 0 && tier < ItemRarity::Count ? levelSpreadMult[size_t(tier)] : 0.0f;
        const int64_t s = floorToInt32(double(float(t + minLevelSpread) * mult));
        lower = int64_t(baseLevel) - s;
        upper = baseLevel;
    }
    // Lower has to be clamped first because it serves as the bottom limit for upper; std::clamp
    // needs its limits in order. A base of 100 in the upper branch gives 101, which comes back to
    // 100, and a base of 0 ends as 1.
    lower = std::clamp<int64_t>(lower, 1, kMaxItemLevel);
    upper = std::clamp<int64_t>(upper, lower, kMaxItemLevel);
    const int64_t n = upper - lower + 1;
    int64_t k = int64_t(draw() * float(n));
    // Keeps a draw of exactly 1 inside the range. With levels 16 to 20, n is 5: a draw of 0.5
    // gives k = 2 and level 18, while a draw of 1 gives k = 5, reduced to 4 and level 20.
    if (k >= n) k = n - 1;
    return int32_t(lower + k);
}

// Returns a bare item owned by the caller. finishSetup is left out on purpose of the contract:
// callers that add modifiers or a linked monster must do so before they call it.
ItemBase* SpawnSystem::newItemOfEntry(DatabaseEntry* entry) const {
    if (!entry || !gSpawnHost) return nullptr;
    ItemBase* item = gSpawnHost->createItem();
    if (item) item->setEntry(entry);
    return item;
}

// Gives a finished item without magic modifiers, or null when the table has nothing for the level.
ItemBase* SpawnSystem::createItemFromTable(int32_t level, const LevelSpawnTable& table) const {
    const SpawnEntry* pick = table.pickForLevel(level);
    ItemBase* item = pick ? newItemOfEntry(pick->entry) : nullptr;
    if (item) item->finishSetup();
    return item;
}

const LevelSpawnTable* SpawnSystem::itemTableOfTier(int32_t tier) const {
    switch (tier) {
        case ItemRarity::Set:
            return &setItems;
        case ItemRarity::Unique:
            return &uniqueItems;
        case ItemRarity::Artifact:
            return &artifactItems;
        case ItemRarity::Legendary:
            return &legendaryItems;
        // The remaining tiers share one table; what sets them apart is the number of modifiers
        // that assignMagicModifiers adds later.
        default:
            return &normalItems;
    }
}

// Returns an item that still needs finishTierItem, or a money item that does not. Once the money
// roll succeeds its result is final: if createMoneyItem gives null, no ordinary item is picked
// instead.
ItemBase* SpawnSystem::makeItemOfTier(int32_t tier, int32_t level, bool allowMoney, float moneyBonus) const {
    if (tier == ItemRarity::Normal && allowMoney && gGameData) {
        float chance = gGameData->moneyChance;
        if (gSpawnHost) chance = gSpawnHost->applyWorldModifiers(chance, ModifiedChanceType::Money);
        if (randomChance(chance)) return createMoneyItem(level, moneyBonus);
    }
    // The entry is picked unfinished: the item's final set-up runs once, after
    // its modifiers.
    const LevelSpawnTable& table = *itemTableOfTier(tier);
    const SpawnEntry* pick = table.pickForLevel(level);
    ItemBase* item = pick ? newItemOfEntry(pick->entry) : nullptr;
    // A magic tier needs an item that accepts modifiers, so an unsuitable pick is replaced once.
    // The second pick is not checked again. The flag can be tested here because the entry has
    // already been set on the item.
    if (item && tier != ItemRarity::Normal && !ItemBase::isSpecialRarity(tier) && !item->modifiersAllowed) {
        delete item;
        pick = table.pickForLevel(level);
        item = pick ? newItemOfEntry(pick->entry) : nullptr;
    }
    return item;
}

// Takes over the item: a null result means it was deleted. Modifiers are rolled from baseLevel,
// not from the item's own rolled level, which serves only the quest-start case below.
ItemBase* SpawnSystem::finishTierItem(ItemBase* item, int32_t tier, int32_t level, int32_t baseLevel) const {
    if (!item) return nullptr;
    if (!assignMagicModifiers(item, tier, baseLevel)) {
        delete item;
        return nullptr;
    }
    item->applyModifiers();
    item->finishSetup();
    // For a quest-start item the stack count carries a level, which createDropItem hands to
    // generateQuest. In a world with monster levels 5 to 40, a rolled level of 50 is stored as 40.
    // The test of minimum against maximum keeps the arguments of std::clamp valid.
    if (item->itemType == ItemType::QuestStart && gWorld && gWorld->getLevelCount() > 0 &&
        gWorld->minMonsterLevel <= gWorld->maxMonsterLevel)
        item->setStackCount(std::clamp(level, gWorld->minMonsterLevel, gWorld->maxMonsterLevel));
    return item;
}

// Succeeds only when the full number of modifiers for the tier was added. On failure the item may
// already carry some of them, so the callers delete it rather than use it.
bool SpawnSystem::assignMagicModifiers(ItemBase* item, int32_t tier, int32_t level) const {
    if (!item || tier < 0 || tier >= ItemRarity::Count) return false;
    int32_t n = gGameData ? gGameData->itemRandomMagicModifiers[tier] : 0;
    // An item marked alwaysMagic gets at least one modifier up to VeryRare. This has to come
    // before the two tests below, which would otherwise accept it without a modifier or reject it
    // for a negative count.
    if (item->alwaysMagic && n < 1 && tier <= ItemRarity::VeryRare) n = 1;
    if (n == 0) return true;
    if (n < 0) return false;
    int32_t applied = 0;
    // An empty pick or a refused modifier costs one attempt, so the loop ends even when nothing
    // fits. Three modifiers allow twelve attempts.
    const int64_t attempts = int64_t(n) * 4;
    for (int64_t i = 0; i < attempts && applied < n; ++i) {
        DatabaseEntry* modifier = pickMagicModifier(item, tier, level);
        if (modifier && item->addMagicModifier(false, modifier, -1.0f)) ++applied;
    }
    return applied == n;
}

// Rolls a level of its own for the modifier, then chooses the table from what the item already
// has: with just one kind present the other kind follows, otherwise a percent draw split at 50
// decides.
DatabaseEntry* SpawnSystem::pickMagicModifier(ItemBase* item, int32_t tier, int32_t level) const {
    if (!item) return nullptr;
    // The final true turns on the extra above-level chance that rollItemLevel grants to Common and
    // Uncommon modifiers.
    const int32_t modifierLevel = rollItemLevel(level, minModifierLevelSpread, maxModifierLevelSpread, tier,
                                                itemDropAboveBaseLevel, maxItemDropLevelAboveBase, true);
    const LevelSpawnTable* table = nullptr;
    if (item->prefixCount > 0 && item->suffixCount == 0)
        table = &suffixModifiers;
    else if (item->suffixCount > 0 && item->prefixCount == 0)
        table = &prefixModifiers;
    else
        table = spawnPercentDraw() >= 50 ? &prefixModifiers : &suffixModifiers;
    const SpawnEntry* pick = table->pickForLevel(modifierLevel);
    return pick ? pick->entry : nullptr;
}

// Negative spreads, aboveChance or aboveMax stand for the configured defaults, so 0 is a real
// value and not a request for them. Rarity is rolled first because the level roll depends on it.
// The money roll comes before itemEntry is looked at, so a caller that wants that entry for
// certain must pass allowMoney as false.
ItemBase* SpawnSystem::createRandomItem(int32_t lowSpread, int32_t baseLevel, bool allowMoney, float moneyBonus,
                                        float magicPercent, int32_t highSpread, float aboveChance, int32_t aboveMax,
                                        DatabaseEntry* itemEntry, int32_t startTier) const {
    int32_t tier = rollItemRarity(magicPercent, startTier, ItemRarity::Legendary);
    if (lowSpread < 0) lowSpread = minItemDropLevelSpread;
    if (highSpread < 0) highSpread = maxItemDropLevelSpread;
    if (aboveChance < 0.0f) aboveChance = itemDropAboveBaseLevel;
    if (aboveMax < 0) aboveMax = maxItemDropLevelAboveBase;
    const int32_t level = rollItemLevel(baseLevel, lowSpread, highSpread, tier, aboveChance, aboveMax, false);

    if (allowMoney && tier == ItemRarity::Normal && gGameData) {
        float chance = gGameData->moneyChance;
        if (gSpawnHost) chance = gSpawnHost->applyWorldModifiers(chance, ModifiedChanceType::Money);
        if (randomChance(chance)) return createMoneyItem(level, moneyBonus);
    }
    ItemBase* item = nullptr;
    if (itemEntry) {
        item = newItemOfEntry(itemEntry);
        if (!item) return nullptr;
        // A given entry cannot change into a unique or set piece, so the rolled tier is fitted to
        // the entry: Normal if it takes no modifiers, otherwise VeryRare at most. The lowered tier
        // then decides the modifier count.
        if (!item->modifiersAllowed)
            tier = ItemRarity::Normal;
        else if (tier > ItemRarity::VeryRare)
            tier = ItemRarity::VeryRare;
    } else {
        // Money is refused here because its roll was already made above; allowing it would give a
        // second chance.
        item = makeItemOfTier(tier, level, false, moneyBonus);
    }
    return finishTierItem(item, tier, level, baseLevel);
}

// Looks up the variant of baseEntry for the level among the normal items, and uses tier just for
// the modifiers. Null comes back when there is no variant or the modifiers cannot be completed.
ItemBase* SpawnSystem::createNamedItem(DatabaseEntry* baseEntry, int32_t level, int32_t tier) const {
    DatabaseEntry* variant = normalItems.findVariant(level, baseEntry);
    ItemBase* item = newItemOfEntry(variant);
    if (!item) return nullptr;
    if (!assignMagicModifiers(item, tier, level)) {
        delete item;
        return nullptr;
    }
    item->applyModifiers();
    item->finishSetup();
    return item;
}

ItemBase* SpawnSystem::createMoneyItem(int32_t level, float moneyBonus) const {
    if (!gGameData || !gSpawnHost) return nullptr;
    int32_t amount = gGameData->rollMoney(level);
    if (amount <= 0) return nullptr;
    // The bonus is a percentage, rounded down: 50 coins with a bonus of 25 gain floor(12.5) = 12
    // and become 62. A bonus of -100 leaves 0, which the next test turns into no item. Adding in
    // double and saturating avoids integer overflow.
    if (moneyBonus != 0.0f)
        amount = saturateToInt32(double(amount) + std::floor(double(moneyBonus * 0.01f * float(amount))));
    if (amount <= 0) return nullptr;
    // An item without an entry cannot be saved or sent; no money entry, no money.
    if (!moneyEntry) return nullptr;
    ItemBase* item = newItemOfEntry(moneyEntry);
    if (item) item->setStackCount(amount);
    return item;
}

EntityBase* SpawnSystem::dropMoney(float moneyBonus, int32_t level, const WorldPosition& position) const {
    return dropOnGround(createMoneyItem(level, moneyBonus), position, true, false);
}

// Drops the exact amount given, without the level roll or the bonus of createMoneyItem.
EntityBase* SpawnSystem::createMoneyAmount(int32_t amount, const WorldPosition& position) const {
    if (amount < 1 || !moneyEntry) return nullptr;
    ItemBase* item = newItemOfEntry(moneyEntry);
    if (!item) return nullptr;
    item->setStackCount(amount);
    return dropOnGround(item, position, true, false);
}

int32_t SpawnSystem::rollDropCount(int32_t minCount, int32_t maxCount, float itemsPercent) const {
    const int32_t players = gSpawnHost ? gSpawnHost->countPlayers() : 1;
    if (players > 1 && gGameData) {
        // Both limits grow with the players beyond the first. With three players and a setting of
        // 0.5, extra is 1.0, so limits of 2 and 6 pass additions of 2 and 6 to randomRound.
        const float extra = gGameData->extraItemsPerExtraPlayer * float(players - 1);
        minCount = saturateToInt32(double(minCount) + randomRound(float(minCount) * extra));
        maxCount = saturateToInt32(double(maxCount) + randomRound(float(maxCount) * extra));
    }
    // Each place between the minimum and the maximum is filled with chance q: 0.5 at 0 percent, 1
    // at 100 and 0 at -100. Limits of 1 and 4 thus average 2.5 items without a bonus. If the
    // maximum is not above the minimum, the minimum is returned.
    const float q = 0.5f + itemsPercent * 0.005f;
    int32_t count = minCount;
    for (int64_t place = minCount; place < maxCount; ++place)
        if (q > 0.0f && q > draw()) ++count;
    return count;
}

// Returns an entity only for an item lying on the ground. Null covers failure and also success
// into a container, so it must not be read as "nothing dropped".
EntityBase* SpawnSystem::createDropItem(int32_t startTier, int32_t baseLevel, const WorldPosition& position,
                                        EntityBase* container, float moneyBonus, float magicPercent,
                                        EntityBase* dropper) const {
    auto makeOne = [&](int32_t start) {
        const int32_t tier = rollItemRarity(magicPercent, start, ItemRarity::Legendary);
        const int32_t level = rollItemLevel(baseLevel, minItemDropLevelSpread, maxItemDropLevelSpread, tier,
                                            itemDropAboveBaseLevel, maxItemDropLevelAboveBase, false);
        ItemBase* made = makeItemOfTier(tier, level, true, moneyBonus);
        // Money skips finishTierItem, which would try to add modifiers to it. The test for a
        // non-null moneyEntry keeps an item without an entry from matching a missing money entry.
        if (made && made->getEntry() == moneyEntry && moneyEntry) return made;
        return finishTierItem(made, tier, level, baseLevel);
    };
    ItemBase* item = makeOne(startTier);
    if (!item) return nullptr;

    float tries = gSpawnHost ? gSpawnHost->applyWorldModifiers(0.0f, ModifiedChanceType::CursedItemTries) : 0.0f;
    // Tries is a budget that may hold a fraction: 1.5 gives one redraw, then another with a chance
    // of 0.5. A redraw starts from Normal instead of startTier, and it replaces the earlier item
    // for good, even if it yields nothing.
    while (!item->cursed && tries > 0.0f) {
        if (tries <= draw()) break;
        delete item;
        item = makeOne(ItemRarity::Normal);
        tries -= 1.0f;
        if (!item) return nullptr;
    }

    if (item->onlySpawnFromKills && (!dropper || !gSpawnHost || !gSpawnHost->isCreature(dropper))) {
        delete item;
        return nullptr;
    }

    if (container) {
        InventoryBase* inventory = container->getInventory();
        InventorySlotGroup* loot = inventory ? inventory->getGroup(InventoryGroupIndex::Loot) : nullptr;
        // When stackItem reports success the separate item object is no longer needed and is
        // deleted. Otherwise it is placed on its own, and a result of 0 from placeItem leaves it
        // with the loot.
        if (loot && loot->stackItem(item)) {
            delete item;
        } else if (item->getEntry() && loot) {
            if (loot->placeItem(item, 0, 0) != 0) {
                printDeveloper("No room in the loot for %s; the item is lost\n", item->getEntry()->name.c_str());
                delete item;
            }
        } else {
            delete item;
        }
        return nullptr;
    }

    EntityBase* ground = dropOnGround(item, position, true, false);
    if (!ground) return nullptr;
    // The quest is generated after the drop has succeeded, with the level that finishTierItem
    // stored as the stack count for quest-start items.
    if (item->startQuestOnDrop && gSpawnHost && gDatabase) {
        DatabaseEntry* quest = gDatabase->findEntry(item->questName);
        if (quest) gSpawnHost->generateQuest(quest, item->stackCount);
    }
    if (item->isSpecialRarity() && gSpawnHost) gSpawnHost->playSoundAt(ground, kUniqueSpawnSound, kUniqueSoundRange);
    // Extra pieces are made through createRandomItem and not through this method, so they do not
    // trigger further set drops.
    if (item->rarity == ItemRarity::Set) dropExtraSetItems(item, position);
    return ground;
}

void SpawnSystem::dropItems(float dropChance, int32_t minCount, int32_t maxCount, int32_t baseLevel, float moneyBonus,
                            float itemsPercent, float magicPercent, float groundChance, const WorldPosition& position,
                            EntityBase* container, EntityBase* dropper, std::vector<EntityBase*>& dropped) const {
    // One roll, on a scale of 0 to 1, decides for the whole batch; the number of items is rolled
    // only afterwards.
    if (dropChance <= 0.0f || !(dropChance > draw())) return;
    const int32_t n = rollDropCount(minCount, maxCount, itemsPercent);
    for (int32_t i = 0; i < n; ++i) {
        // The place is chosen per item: a groundChance of 0.25 puts about one in four on the
        // ground and the rest into the container. Only ground entities are appended to dropped,
        // which is not cleared first.
        EntityBase* into = (groundChance > 0.0f && groundChance > draw()) ? nullptr : container;
        EntityBase* ground =
            createDropItem(ItemRarity::Normal, baseLevel, position, into, moneyBonus, magicPercent, dropper);
        if (ground) dropped.push_back(ground);
    }
}

// The monster serves as both container and dropper, so items that miss the ground roll go into its
// own loot and items restricted to kills can pass their check. A groundChance of 0 also skips the
// quest item.
void SpawnSystem::dropMonsterLoot(EntityBase* monster, float groundChance, float moneyBonus, float itemsPercent,
                                  float magicPercent) const {
    if (!monster || !gSpawnHost) return;
    const int32_t r = std::clamp(gSpawnHost->getMonsterRarity(monster), 0, MonsterRarity::Count - 1);
    const MonsterDropSettings& drops = monsterDrops[size_t(r)];
    magicPercent += float(drops.increasedMagicChance);
    const int32_t baseLevel =
        saturateToInt32(double(monster->getStat(CharacterStat::Level)) + monsterLevelIncrease[size_t(r)]);
    std::vector<EntityBase*> dropped;
    dropItems(drops.itemChance, drops.minItems, drops.maxItems, baseLevel, moneyBonus, itemsPercent, magicPercent,
              groundChance, monster->position(), monster, monster, dropped);
    if (groundChance > 0.0f) dropQuestItem(monster);
}

void SpawnSystem::dropQuestItem(EntityBase* monster) const {
    if (!monster || !gSpawnHost || gSpawnHost->isGargoyleStatue(monster)) return;
    const MonsterTypeDefinition* type = gSpawnHost->getMonsterType(monster);
    const MonsterArchetypeDefinition* archetype = type ? type->archetype : nullptr;
    if (!archetype) return;
    const WorldPosition& position = monster->position();
    if (position.level < 0 || !gWorld || !gWorld->getLevel(position.level)) return;
    // The drop roll is made before the host is asked whether a player is collecting from this
    // monster type, so most refusals cost no query when the chance is small.
    if (!randomChance(archetype->questItemDropChance)) return;
    if (!gSpawnHost->playerCollectsFromMonster(type)) return;
    if (archetype->questItem) dropItemByBlock(archetype->questItem, position, type->entry, false);
}

EntityBase* SpawnSystem::dropItemByBlock(DatabaseEntry* itemEntry, const WorldPosition& position,
                                         DatabaseEntry* linkedMonster, bool wideSearch) const {
    ItemBase* item = newItemOfEntry(itemEntry);
    if (!item) return nullptr;
    // The link must be in place before finishSetup runs on the item. Without a linked monster the
    // item is finished unlinked.
    if (linkedMonster) {
        item->linkedMonster = linkedMonster;
        item->linkMonsterArchetype();
    }
    item->finishSetup();
    // No timer: a quest's item stays until it is taken.
    return dropOnGround(item, position, wideSearch, true);
}

EntityBase* SpawnSystem::dropRandomItemOfBlock(DatabaseEntry* itemEntry, const WorldPosition& position) const {
    // The -1 arguments select the configured spreads and chances. Base level 0 is lifted to at
    // least 1 by rollItemLevel.
    ItemBase* item = createRandomItem(-1, 0, false, 0.0f, 0.0f, -1, -1.0f, -1, itemEntry, ItemRarity::Normal);
    return dropOnGround(item, position, false, false);
}

// Rolls a chain that ends at the first failure, with at most setItemCount - 1 successes. For a set
// of five and a chance of 0.5, one or more extras come in half the cases, two or more in a
// quarter, and four at most.
int32_t SpawnSystem::rollExtraSetItemCount(const ItemBase* item) const {
    if (!item) return 0;
    const int32_t n = item->setItemCount - 1;
    int32_t count = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (!(extraSetItemChance > 0.0f && extraSetItemChance > draw())) break;
        ++count;
    }
    return count;
}

void SpawnSystem::dropExtraSetItems(const ItemBase* item, const WorldPosition& position) const {
    const int32_t k = rollExtraSetItemCount(item);
    // The count is 0 for a null item, so this test must stay ahead of the reads from item below.
    if (k < 1 || !item->itemSetEntry) return;
    // Pieces above this item level are left out. An item of level 30 with a minimum spread of 5
    // and a spread term of 3 allows pieces up to 38.
    const int64_t limit = int64_t(item->itemLevel) + minSetItemLevelSpread +
                          spreadTerm(item->itemLevel, minSetItemLevelSpread, maxSetItemLevelSpread);
    std::vector<DatabaseEntry*> pieces;
    item->itemSetEntry->getEntryList("Item", pieces);
    std::vector<DatabaseEntry*> candidates;
    for (DatabaseEntry* piece : pieces)
        if (piece && piece != item->getEntry() && piece->getInt("ItemLevel") <= limit) candidates.push_back(piece);
    std::vector<int32_t> chosen;
    // The request is cut to the number of candidates: four extras with two candidates ask for two.
    randomSample(int32_t(candidates.size()), std::min<int32_t>(k, int32_t(candidates.size())), chosen);
    for (int32_t index : chosen) {
        ItemBase* piece =
            createRandomItem(-1, 0, false, 0.0f, 0.0f, -1, -1.0f, -1, candidates[size_t(index)], ItemRarity::Normal);
        dropOnGround(piece, position, false, false);
    }
}
