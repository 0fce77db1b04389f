/*
 * Runs what an item does for the creature that holds it: being used, wearing out, answering its
 * owner's fights and adding to the owner's stats and damage. Inventory::useItem calls Item::use,
 * where a result of true means the item is spent and has to be removed and deleted. Fights arrive
 * as named events, which onOwnerEvent unpacks and onOwnerGameEvent acts on. For totals, the
 * inventory walks its worn items and calls applyStat and addDamage. A broken item adds nothing
 * there, so breaking and mending both make the owner recalculate.
 */
#include "server/objects/Item.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/PlatformSystem.h"
#include "engine/core/RandomSystem.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/data/Event.h"
#include "engine/data/LocalizationTokens.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/RuleFormulas.h"
#include "server/Actor.h"
#include "server/Announcer.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/PlayerRoster.h"
#include "server/QuestBook.h"
#include "server/Sentient.h"
#include "server/creatures/Skill.h"
#include "server/creatures/StatusEffect.h"
#include "shared/DamageRangeList.h"

namespace {

using CS = CharacterStat::Value;

// The item breaks and mends within these few lines.
constexpr float kBreakSoundRange = 100.0f;

// "msg kind "text" 1" to a player; other creatures have no client.
void tell(Sentient* sentient, int32_t kind, const std::string& text) {
    auto* player = dynamic_cast<Player*>(sentient);
    if (player && gGame) gGame->announcer().sendMessage(player, kind, text, true);
}

// A maximum durability of 0 marks an item that does not wear, and the game data can switch wear
// off for all items.
bool durabilityInUse(const Item* item) {
    return item && item->maxDurability > 0 && gGameData && gGameData->useDurability != 0;
}

// A draw of stream 0 below the chance.
bool drawBelow(float chance) { return chance > 0.0f && gRandomSystem && gRandomSystem->randomFloat(0) < chance; }

// Null for an empty or unknown name, so an item without that skill simply holds no object. The
// caller owns the result.
Skill* makeItemSkill(const std::string& skillName, int32_t level) {
    if (skillName.empty() || !gGameData) return nullptr;
    const SkillDefinition* definition = gGameData->findSkill(skillName);
    if (!definition) return nullptr;
    auto* skill = new Skill();
    skill->definition = definition;
    skill->treeIndex = 0;
    skill->skillIndex = 0;
    // A negative level leaves the skill's own default in place; 0 is a real level and is fixed.
    if (level >= 0) skill->fixedLevel = level;
    return skill;
}

// The owner uses one of the item's skills on the target, forced.
void useItemSkill(Skill* skill, Entity* target, Sentient* owner) {
    if (!skill || !owner) return;
    // Set at each use, so the skill acts for whoever holds the item now rather than for an earlier
    // holder.
    skill->setOwner(owner);
    Skill::use(skill, target, owner, 2, true);
}

void gainPowerCapped(Sentient* owner, float amount) {
    if (amount <= 0.0f) return;
    // The cap is the owner's current maximum power, read at the moment of the gain.
    owner->stats().addCapped(CS::Power, randomRound(amount), owner->stats().get(CS::MaxPower));
}

// The gain of a range drawn from stream 0 times the multiplier, rounded down.
int32_t drawnGain(int32_t low, int32_t high, float mult) {
    // A high end below the low one is raised to it, so 10 and 5 draw from 10 to 10. A draw of 15
    // with a multiplier of 1.25 is 18.75 and gives 18.
    const int32_t drawn = randomIntRange(0, low, std::max(low, high));
    return floorToInt32(float(drawn) * mult);
}

}  // namespace

Item::Item() = default;

Item::~Item() {
    useSkill_.reset();
    hitSkill_.reset();
    whenHitSkillObject_.reset();
    groundEntity_ = nullptr;
}

float Item::getValueMultiplier() const {
    // Without a running game, prices stay unscaled.
    if (!gGame) return 1.0f;
    if (itemType == ItemType::Food) return gGame->foodPriceMultiplier;
    if (itemType == ItemType::Drink) return gGame->drinkPriceMultiplier;
    return gGame->itemPriceMultiplier;
}

// The base is set up first. Each reset frees the skill of an earlier setup, so running this again
// does not leak. The use skill is given no fixed level, while the two combat skills take theirs
// from the item.
void Item::finishSetup() {
    ItemBase::finishSetup();
    useSkill_.reset(makeItemSkill(onUseSkill, -1));
    hitSkill_.reset(makeItemSkill(onHitSkill, onHitSkillLevel));
    whenHitSkillObject_.reset(makeItemSkill(whenHitSkill, whenHitSkillLevel));
}

GameBase* Item::getGame() const { return gGame; }

void Item::reset() {
    ItemBase::reset();
    groundEntity_ = nullptr;
}

float Item::getDynamicStatChange(int32_t kind) const {
    // Kinds outside the table read as 0, so callers need no range check of their own.
    return kind >= 0 && kind < DynamicStat::Count ? dynamicStatChanges[kind] : 0.0f;
}

float Item::getDynamicStatMult(int32_t kind) const {
    return kind >= 0 && kind < DynamicStat::Count ? dynamicStatMults[kind] : 0.0f;
}

// ---- Use ----

bool Item::takeFromContainer(Item* item, Sentient* user, Sentient* owner) {
    // No owner means that the user is handling its own items.
    Sentient* holder = owner ? owner : user;
    if (!item || !user || !user->inventory() || !holder || !holder->inventory()) return false;
    const InventoryLocation from = holder->inventory()->findItem(item);
    // Catches an item that the holder does not have, before anything is moved.
    if (from.group >= InventoryGroupIndex::None || from.slot < 0) return false;
    InventorySlotGroup* bag = user->inventory()->getGroup(InventoryGroupIndex::Bag1);
    // The first bag is tried directly and the second group only when that fails; for both calls 0
    // means placed.
    bool placed = bag && bag->placeItem(item, 0, 0) == 0;
    if (!placed) placed = user->inventory()->addItem(item, InventoryGroupIndex::Bag2, 0, 0) == 0;
    if (!placed) {
        tell(user, 4, "$$NoRoomInInventory$$");
        return false;
    }
    // The old slot is cleared only once the item has a new place, so a full inventory leaves it
    // where it was.
    holder->inventory()->clearSlot(from.slot, from.group);
    return true;
}

// Returns true only when the caller must remove and delete the item. False covers refusals as well
// as uses that keep the item, such as moving it, equipping it or taking one from a stack. The
// checks run from general to specific, and each early return ends the use.
bool Item::use(Item* item, Sentient* user, Sentient* owner) {
    if (!item || item->isDestroyedOrBroken()) return false;
    // Using an item that lies in a stash or in loot only fetches it into the user's bags. Items
    // used on pickup are exempt and take effect where they are.
    if (!item->useOnPickup && (item->group == InventoryGroupIndex::Stash || item->group == InventoryGroupIndex::Loot ||
                               item->group == InventoryGroupIndex::SharedStash)) {
        takeFromContainer(item, user, owner);
        return false;
    }
    // An unidentified item starts its identification instead of its effect, with a time that
    // depends on its level requirement and the user's level.
    if (item->needsIdentify()) {
        if (user && gGame)
            user->startIdentifyItem(
                item, gGame->rules().getIdentifyTime(item->levelRequirement, user->stats().get(CS::Level)));
        return false;
    }
    Sentient* holder = owner ? owner : user;
    // Equipment lying in a bag is put on rather than used up. Bags take their own path because
    // moving one changes the groups it is moved between.
    if (item->isEquipmentInBag()) {
        if (!holder || !holder->inventory()) return false;
        Inventory* inventory = holder->inventory();
        if (item->itemType == ItemType::Bag) {
            const InventoryLocation from = inventory->findItem(item);
            InventorySlotGroup* main = inventory->getGroup(InventoryGroupIndex::Main);
            if (from.slot >= 0 && main) {
                // The bag leaves its old slot first so that the bag groups it
                // opened are rebuilt from the holder slot.
                inventory->clearSlot(from.slot, from.group);
                // If the main group refuses the bag, it goes back to the slot just cleared;
                // otherwise no slot would hold it.
                if (main->placeItem(item, 0, 0) != 0) inventory->putItem(from.group, from.slot, item);
            }
        } else {
            inventory->moveToGroup(item, InventoryGroupIndex::Equipment);
        }
        return false;
    }
    if (!(item->canBeUsedFlag || item->usedAutomatically) || !user) return false;
    if (!ItemBase::meetsRequirements(user, item, false)) {
        // When an owner uses the item on another creature, the owner gets the message, worded
        // about that creature.
        if (user == owner || !owner)
            tell(user, 4, "$$DontMeetRequirements$$");
        else
            tell(owner, 4, "$$DoesntMeetRequirements$$");
        return false;
    }
    if (!user->isItemTimerReady(item)) return false;
    user->startItemTimer(item, item->itemTimerTime);

    const int32_t maxHealth = user->stats().get(CS::MaxHealth);
    if (item->maxHealthGain >= 1) {
        if (user->health() >= maxHealth) return false;
        const float mult = user->getDynamicStatValue(1.0f, DynamicStat::ItemHealMult, nullptr);
        user->heal(drawnGain(item->minHealthGain, item->maxHealthGain, mult), user, false);
    }
    if (item->healthGainPercent > 0.0f) {
        if (user->health() >= maxHealth) return false;
        const float mult = user->getDynamicStatValue(1.0f, DynamicStat::ItemHealMult, nullptr);
        // The percent is a fraction of maximum health, rounded up before the multiplier and down
        // after it: 130 at 0.25 is 32.5, so 33, and a multiplier of 1.5 makes 49.5, so 49.
        const int32_t amount = ceilToInt32(float(maxHealth) * item->healthGainPercent);
        user->heal(floorToInt32(float(amount) * mult), user, false);
    }
    // Read anew at each call, because the flat gain below can change power before the percentage
    // gain is checked.
    const auto powerFull = [user] { return user->stats().get(CS::Power) >= user->stats().get(CS::MaxPower); };
    if (item->maxPowerGain >= 1) {
        if (powerFull()) return false;
        const float mult = user->getDynamicStatValue(1.0f, DynamicStat::ItemPowerGainMult, nullptr);
        user->stats().addCapped(CS::Power, drawnGain(item->minPowerGain, item->maxPowerGain, mult),
                                user->stats().get(CS::MaxPower));
    }
    if (item->powerGainPercent > 0.0f) {
        if (powerFull()) return false;
        const float mult = user->getDynamicStatValue(1.0f, DynamicStat::ItemPowerGainMult, nullptr);
        const int32_t amount = ceilToInt32(float(user->stats().get(CS::MaxPower)) * item->powerGainPercent);
        user->stats().addCapped(CS::Power, floorToInt32(float(amount) * mult), user->stats().get(CS::MaxPower));
    }
    if (!item->statusEffectName.empty())
        user->addStatusEffectByName(item->statusEffectName, user,
                                    item->statusEffectUseLevel ? float(item->itemLevel) : 1.0f);
    // Only starts a timed action for a player, and the item is kept.
    if (item->teleportHome) {
        if (dynamic_cast<Player*>(user) && gGameData)
            user->startTimedAction(Sentient::createGateEventType, 7, gGameData->createGateTime);
        return false;
    }
    // The quest book's answer decides whether the item is used up: true lets the caller delete it.
    if (item->itemType == ItemType::QuestStart) return gGame && gGame->quests().startQuestFromItem(user, item);
    if (!item->useEffectName.empty())
        Entity::spawnTemporaryEffect(item->useEffectName, "origin", user,
                                     item->useEffectTime > 0.0f ? item->useEffectTime : 5.0f);
    if (item->useStatChanges) {
        for (int32_t stat = 0; stat < ItemFields::kStatCount; ++stat) {
            int32_t v = item->statChanges.get(stat);
            if (v == 0) continue;
            if (stat == CS::Score) {
                // The multiplied score replaces v, so the shared amount, the printed line and the
                // stat change below all use the same number.
                v = floorToInt32(float(v) * user->getDynamicStatValue(1.0f, DynamicStat::ScoreItemMult, nullptr));
                if (gGame) gGame->roster().shareScoreWithPlayers(user, v);
                char line[96];
                std::snprintf(line, sizeof line, "dmg %d ^f%03d+%d$$ScorePrint$$", user->entityNumber(), 6, v);
                user->sendTextToClient(line);
            }
            if (v > 0) user->stats().add(stat, v);
            // Losses go through subtractFloored, which takes a positive amount; hence the sign
            // change.
            if (v < 0) user->stats().subtractFloored(stat, -v);
            // Skill stats lie in one run of 60, three trees of 20. An offset of 45 from Skill1 is
            // tree 2, skill 5. The stat has been changed already, so the skill receives its new
            // total.
            if (stat >= CS::Skill1 && stat <= CS::Skill60)
                if (Skill* skill = user->findSkill((stat - CS::Skill1) / 20, (stat - CS::Skill1) % 20))
                    skill->applyLevel(user->stats().get(stat));
        }
    }
    if (item->disappear) {
        // A copy: leaving a hate list shortens the user's opponents.
        const std::vector<SafePointer<Entity>> opponents = user->combatOpponents();
        for (const SafePointer<Entity>& opponent : opponents)
            if (auto* actor = dynamic_cast<Actor*>(opponent.get())) actor->hate().removeFromHateList(user);
    }
    if (item->useSkill_) useItemSkill(item->useSkill_.get(), user, user);
    if (item->itemType == ItemType::Guard) summonGuard(item, user);
    // Reached when the item belongs to someone other than the creature that used it; quests count
    // this as feeding.
    if (user != owner && owner && gGame) gGame->quests().onNpcFed(user, item, owner);
    // A stack gives up one piece and stays. Only the last piece falls through to true and is
    // deleted.
    if (item->stackCount > 1) {
        item->setStackCount(item->stackCount - 1);
        return false;
    }
    return true;
}

// ---- Durability ----

void Item::loseDurability(Item* item, Sentient* owner) {
    if (!durabilityInUse(item)) return;
    if (item->durability != 0) item->durability -= 1;
    // Still usable above 0: going from 2 to 1 ends here, going from 1 to 0 goes on to break the
    // item.
    if (item->durability > 0) return;
    item->durability = 0;
    if (!owner) return;
    // The broken item no longer counts in applyStat and addDamage, so the owner's totals have to
    // be built again.
    owner->recalculateStats(false);
    Entity::playSoundAt(owner, "Sounds/Items/itemBroke.wav", kBreakSoundRange, 1.0f);
}

void Item::wearOnHit(Entity* target, Sentient* owner, Item* item) {
    if (!target || !durabilityInUse(item)) return;
    float chance = item->damageChanceOnHit;
    // Hard targets wear weapons faster or slower through their multiplier: 0.02 against a target
    // of 3 becomes 0.06. Bows are exempt and keep the plain chance.
    if (item->basicType != ItemRequirement::WeaponBow) chance *= target->getHitDurabilityMult();
    if (drawBelow(chance)) loseDurability(item, owner);
}

void Item::maybeBreak(int32_t kind, Sentient* owner, Item* item) {
    // Miss kinds outside 1 to 3 cause no wear.
    if (kind < 1 || kind > 3 || !durabilityInUse(item)) return;
    if (drawBelow(item->damageChanceOnHardMiss)) loseDurability(item, owner);
}

void Item::wearOnDamaged(Sentient* owner, Item* item, bool critical, bool crushing, bool deepWound) {
    if (!durabilityInUse(item)) return;
    // One special result is enough to switch to the special chance, and several together still
    // make a single roll.
    const bool wears = critical || crushing || deepWound ? drawBelow(item->damageChanceWhenSpecialHit)
                                                         : randomChance(item->damageChanceWhenHit);
    if (wears) loseDurability(item, owner);
}

bool Item::wearOnBlock(const Item* item, int32_t kind) {
    if (!item || item->isDestroyedOrBroken()) return false;
    // A shield wears on kinds 1 and 3 but not on 2, while a weapon wears on all three. Anything
    // else does not wear from blocking.
    if (item->basicType == ItemRequirement::Shield) return kind == 1 || kind == 3;
    return kind >= 1 && kind <= 3 && item->isWeapon();
}

void Item::repair(Item* item, Sentient* owner) {
    // Crystal and obsidian items are not mended.
    if (!item || item->crystal || item->obsidian) return;
    const bool wasBroken = item->isDestroyedOrBroken();
    // The multiplier adds to the base and the result is cut to a whole number: a maximum of 50
    // with a multiplier of 0.25 is 62.5, so 62.
    item->durability = truncToInt32((1.0f + item->durabilityMult) * float(item->maxDurability));
    // Stats depend on whether the item is broken, not on how worn it is, so mending a merely worn
    // item needs no recalculation.
    if (wasBroken && owner) owner->recalculateStats(false);
}

// ---- Owner events ----

void Item::onOwnerEvent(Event* event, Item* item, Sentient* owner) {
    if (!event) return;
    // Rewound before and after reading, so the same event can be handed to several items in turn.
    // Within each branch the reads must follow the order in which the arguments were written.
    event->arguments.rewind();
    const std::string& name = event->name;
    if (name == "SuccessfulHit") {
        Entity* target = dynamic_cast<Entity*>(event->readEntity());
        const int32_t damage = event->arguments.readInt(32);
        const bool melee = event->arguments.readBool();
        const bool overTime = event->arguments.readBool();
        onOwnerGameEvent(name, target, nullptr, damage, melee, overTime, item, owner);
    } else if (name == "WhenHit") {
        Entity* attacker = dynamic_cast<Entity*>(event->readEntity());
        const bool silent = event->arguments.readBool();
        onOwnerGameEvent(name, attacker, nullptr, 0, false, silent, item, owner);
    } else if (name == "WhenMissed") {
        Entity* attacker = dynamic_cast<Entity*>(event->readEntity());
        const int32_t kind = event->arguments.readInt(32);
        onOwnerGameEvent(name, attacker, nullptr, kind, false, false, item, owner);
    } else if (name == "SuccessfulKill") {
        Entity* killer = dynamic_cast<Entity*>(event->readEntity());
        Entity* victim = dynamic_cast<Entity*>(event->readEntity());
        const bool melee = event->arguments.readBool();
        const int32_t skillIndex = event->arguments.readInt(32);
        onOwnerGameEvent(name, killer, victim, skillIndex, melee, false, item, owner);
    }
    event->arguments.rewind();
}

void Item::onOwnerGameEvent(const std::string& name, Entity* other, Entity* victim, int32_t value, bool melee,
                            bool flag, Item* item, Sentient* owner) {
    // The parameters change meaning with the event. The other entity is the target, the attacker
    // or the killer; value is damage, the kind of miss or a skill index; flag marks damage over
    // time for SuccessfulHit and a silent hit for WhenHit.
    if (!item || !owner || item->isDestroyedOrBroken()) return;
    if (name == "SuccessfulHit") {
        // Only direct melee hits on a sentient target trigger the hit skill and the steals; damage
        // over time would otherwise set them off again and again.
        if (!dynamic_cast<Sentient*>(other) || !melee || flag) return;
        if (item->hitSkill_ && randomChance(item->onHitSkillChance)) useItemSkill(item->hitSkill_.get(), other, owner);
        if (item->lifeStealPerHit > 0.0f) owner->heal(randomRound(item->lifeStealPerHit), owner, false);
        gainPowerCapped(owner, item->manaStealPerHit);
        return;
    }
    if (name == "WhenHit") {
        if (flag || !item->whenHitSkillObject_) return;
        if (randomChance(item->whenHitSkillChance)) useItemSkill(item->whenHitSkillObject_.get(), other, owner);
        return;
    }
    if (name == "WhenMissed") {
        // Of the kinds of miss, only 1 pays the power for a block.
        if (value == 1) gainPowerCapped(owner, item->manaStealPerBlock);
        return;
    }
    if (name != "SuccessfulKill") return;
    // The steals need a melee kill, but other kills go on to the ego weapon below.
    if (melee) {
        if (item->lifeStealPerKill > 0.0f) owner->heal(randomRound(item->lifeStealPerKill), owner, false);
        gainPowerCapped(owner, item->manaStealPerKill);
    }
    const auto* actor = dynamic_cast<const Actor*>(victim);
    // An ego weapon grows only with the expansion present, from an actor its owner killed, and
    // while its level requirement is below the owner's level.
    if (!gPlatformSystem || !gPlatformSystem->expansionPresent || !item->ego || !item->isWeapon() || !actor ||
        other != owner || item->egoLevelRequirement >= owner->stats().get(CS::Level))
        return;
    if (!melee) {
        // The event names the skill by its definition's registry index.
        const SkillBase* skill = nullptr;
        // Looks for the killing skill among the owner's own. The kill counts for this weapon only
        // if that skill may be used with its weapon type, so a skill tied to other weapons does
        // not level it.
        if (owner->skills() && value >= 0)
            for (const SkillBase* own : owner->skills()->skills)
                if (own && skillIndexOf(own) == value) skill = own;
        if (!skill || !skill->weaponTypeAllowed(item->basicType)) return;
    }
    float chance = 0.0f;
    const int32_t xpNeeded = owner->stats().get(CS::XpNeeded);
    // The chance shrinks as the owner needs more experience: a level multiplier of 1 and 20000
    // needed give 0.005.
    if (xpNeeded >= 1 && gGameData)
        chance = gGameData->levelDifferenceMult(actor->stats().get(CS::Level), owner->stats().get(CS::Level), false) *
                 100.0f / float(xpNeeded);
    // The floor comes before the bonus. With a minimum of 0.01, the 0.005 above becomes 0.01, then
    // 0.02 against a listed enemy or 0.005 against a listed friend.
    if (gGameData && chance < gGameData->minEgoWeaponLevelChance) chance = gGameData->minEgoWeaponLevelChance;
    // Only the sign of the bonus matters here, not its size.
    const float bonus = egoBonusAgainst(victim, item);
    if (bonus > 0.0f) chance *= 2.0f;
    if (bonus < 0.0f) chance *= 0.5f;
    if (!randomChance(chance)) return;
    const DatabaseEntry* entry = item->getEntry();
    const float perLevel = entry ? entry->getFloat("MinDamagePerLevel") + entry->getFloat("MaxDamagePerLevel") : 0.0f;
    const int32_t gain = randomRound(perLevel);
    item->maxDamage[DamageType::Physical] += gain;
    // This feeds the level check above: a weapon requiring 8 held by an owner of level 10 can grow
    // twice, then waits for the owner's next level.
    item->egoLevelRequirement += 1;
    item->worth = -1;
    tell(owner, 3, makeLocToken("EgoWeaponLevelUp", "%d", gain));
    owner->recalculateStats(false);
}

// ---- Sets, stats and damage ----

bool Item::applySetBonuses(Sentient* sentient, Item* item) {
    if (!sentient || !item) return false;
    bool added = false;
    // The three bonuses are judged separately, so one that is missing, not earned or not accepted
    // does not hold back the others.
    for (const StatusEffectBase* bonus :
         {item->partialBonusEffect.get(), item->partialBonusEffect2.get(), item->fullBonusEffect.get()}) {
        if (!bonus || !bonus->getEntry()) continue;
        if (!sentient->hasItemSetEffect(bonus)) continue;
        if (!sentient->acceptsStatusEffect(bonus->getEntry(), sentient)) continue;
        sentient->addStatusEffect(bonus->getEntry(), sentient, 1.0f);
        added = true;
    }
    return added;
}

float Item::egoBonusAgainst(const Entity* victim, const Item* item) {
    const auto* actor = dynamic_cast<const Actor*>(victim);
    if (!actor || !item || (item->enemyTypes.empty() && item->friendTypes.empty())) return 0.0f;
    const auto holds = [actor](const std::vector<MonsterArchetypeDefinition*>& list) {
        // An actor without an archetype is on neither list.
        return actor->archetype() && std::find(list.begin(), list.end(), actor->archetype()) != list.end();
    };
    // The enemy list is asked first, so an archetype on both lists counts as an enemy.
    if (holds(item->enemyTypes)) return item->enemyDamageMult;
    if (holds(item->friendTypes)) return item->friendDamageMult;
    return 0.0f;
}

void Item::applyStat(int32_t kind, int32_t stat, const Item* item, int32_t& value) {
    if (!item || item->isDestroyedOrBroken()) return;
    if (kind == 0) {
        value += item->statChanges.get(stat);
        return;
    }
    if (kind == 1) {
        switch (stat) {
            case CS::Block:
                // A shield's defense counts toward Block here and toward Defense in the next case;
                // other items add only to Defense.
                if (item->basicType == ItemRequirement::Shield) value += item->getDefense();
                return;
            case CS::Defense:
                value += item->getDefense();
                return;
            case CS::Armor:
                value += item->getArmor();
                return;
            case CS::MinDamage:
                value += item->getMinDamage(ItemBase::kAllDamageTypes);
                return;
            case CS::MaxDamage:
                value += item->getMaxDamage(ItemBase::kAllDamageTypes);
                return;
            default:
                value += item->statChanges.get(stat);
                return;
        }
    }
    // Weapons are left out, and the bonus is a fraction taken off the value, rounded up: 30 with a
    // weapon speed of 0.25 is 22.5, so 23.
    if (kind == 2 && stat == CS::AttackSpeed && !item->isWeapon() && item->weaponSpeed > 0.0f)
        value = ceilToInt32(float(value) - item->weaponSpeed * float(value));
}

void Item::addDamage(const Item* item, DamageRangeList& list, int32_t kind) {
    if (kind != 1 || !item || item->isDestroyedOrBroken()) return;
    // Physical damage comes from the getters and is added even when it is 0 to 0. The other types
    // are read from the raw arrays and skipped when both ends are 0.
    list.add(DamageType::Physical, item->getMinDamage(DamageType::Physical), item->getMaxDamage(DamageType::Physical));
    for (int32_t type = 1; type < DamageType::Count; ++type)
        if (item->minDamage[type] != 0 || item->maxDamage[type] != 0)
            list.add(type, item->minDamage[type], item->maxDamage[type]);
}

void Item::announcePickup(const Item* item, Player* player) {
    if (!item || !player || item->pickupText.empty() || !gGame) return;
    gGame->announcer().sendMessage(player, 2, makeLocToken(item->pickupText, "%s", item->name.c_str()), true);
}

void Item::setGroundEntity(Entity* ground, Item* item) {
    if (item) item->groundEntity_ = ground;
}

// ---- Inventory ----

Inventory::Inventory(EntityBase* owner) {
    setOwner(owner);
    setGroupSize(InventoryGroupIndex::Equipment, kEquipmentSlots);
}

InventorySlotGroup* Inventory::getGroup(int32_t index) {
    InventorySlotGroup* own = InventoryBase::getGroup(index);
    if (!own || !own->linked || !owner_) return own;
    return owner_->getInventoryGroup(index);
}

// An owner that is not a Sentient is stored as null, and getOwner then reports none.
void Inventory::setOwner(EntityBase* owner) { owner_ = dynamic_cast<Sentient*>(owner); }

EntityBase* Inventory::getOwner() const { return owner_; }

GameBase* Inventory::getGame() const { return gGame; }

void Inventory::useItem(int32_t slot, Inventory* inventory, int32_t group, Sentient* user, Sentient* owner) {
    InventorySlotGroup* holder = inventory ? inventory->getGroup(group) : nullptr;
    auto* item = holder ? dynamic_cast<Item*>(holder->itemAt(slot)) : nullptr;
    // A false result leaves the item in place; on true, the rest of this function disposes of it.
    if (!item || !Item::use(item, user, owner)) return;
    // The use may have moved it; it leaves wherever it lies now.
    const InventoryLocation at = inventory->findItem(item);
    // An item no longer in this inventory is not deleted, since something else may hold it now.
    if (at.slot < 0) return;
    // The slot is emptied before the delete so that it does not keep a pointer to a freed item.
    inventory->clearSlot(at.slot, at.group);
    delete item;
}

void Inventory::sumGroupStat(int32_t group, int32_t stat, int32_t& value, int32_t pass) {
    // Items add in passes 0 and 1 and change only the attack speed in pass 2:
    // the recalculation asks for every stat, so the rest leaves at once.
    if (pass < 0 || pass > 2 || (pass == 2 && stat != CS::AttackSpeed)) return;
    const InventorySlotGroup* holder = getGroup(group);
    if (!holder) return;
    for (const ItemBase* item : holder->items)
        if (item) Item::applyStat(pass, stat, static_cast<const Item*>(item), value);
}

void Inventory::sumEquippedStat(Inventory* inventory, int32_t stat, int32_t& value, int32_t pass) {
    if (!inventory) return;
    inventory->sumGroupStat(InventoryGroupIndex::Equipment, stat, value, pass);
    // Items on the bookshelf add to stats just as worn ones do, but addEquipmentDamage reads only
    // the equipment.
    inventory->sumGroupStat(InventoryGroupIndex::Bookshelf, stat, value, pass);
}

void Inventory::addEquipmentDamage(DamageRangeList& list, Inventory* inventory, int32_t pass) {
    if (!inventory) return;
    // Empty slots give a null item, which addDamage skips, as it does any pass other than 1.
    for (int32_t slot = 0; slot < kEquipmentSlots; ++slot)
        Item::addDamage(static_cast<const Item*>(inventory->getItem(InventoryGroupIndex::Equipment, slot)), list, pass);
}
