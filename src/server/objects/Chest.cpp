/*
 * A container that stands in a level, may be locked or trapped, and gives up its loot when it is
 * opened, broken or signalled. loadFromDatabase fills the fields from the data, and setupForLevel
 * then rolls traps, facing, health, lock and name from them, so it has to come second. Player use,
 * lock picking, matching signals and fatal damage all lead to open(), which pays out while closed_
 * is set and clears it once the payout went through. The chest owns its stored items and both of
 * its trap objects. save and load carry the stored items, the key name and the display name, and
 * load replaces what the setup rolled for the last two.
 */
#include "server/objects/Chest.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/core/Print.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/StringUtils.h"
#include "engine/core/Vector.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/data/LocalizationTokens.h"
#include "engine/data/NameGenerator.h"
#include "engine/net/BitStream.h"
#include "gamedata/EntryReader.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/KeyTable.h"
#include "gamedata/NameTables.h"
#include "gamedata/RuleFormulas.h"
#include "server/Announcer.h"
#include "server/Game.h"
#include "server/MessageLine.h"
#include "server/Player.h"
#include "server/Sentient.h"
#include "server/ServerSystem.h"
#include "server/Spawner.h"
#include "server/Town.h"
#include "server/objects/Item.h"
#include "server/objects/ItemGround.h"
#include "server/objects/Trap.h"
#include "shared/EntityAnimation.h"
#include "worldgen/AreaDefinition.h"
#include "worldgen/Level.h"
#include "worldgen/SpawnHost.h"
#include "worldgen/SpawnSystem.h"
#include "worldgen/World.h"

namespace {
// How far the lock's sounds carry.
constexpr float kLockSoundRange = 100.0f;
constexpr const char* kLockedSound = "Sounds/Objects/doorLocked.ogg";
constexpr const char* kLockPickedSound = "Sounds/Objects/lockPicked.ogg";
constexpr const char* kSecretFoundSound = "Sounds/secretFound.ogg";
// setupForLevel writes this name for a rolled lock, and checkLocks compares against it to choose
// the plain locked message over the one that names the key.
constexpr const char* kBasicKey = "KeyBasic";
// The gate kind that leads to a secret level.
constexpr int32_t kSecretGateKind = 3;

// Without a random system this gives 0, which passes each "draw() < chance" test whose chance is
// above 0.
float draw() { return gRandomSystem ? gRandomSystem->randomFloat(0) : 0.0f; }

// A non-finite number read from the data counts as 0.
float finiteOrZero(float value) { return std::isfinite(value) ? value : 0.0f; }

// The fallback is 1 rather than 0, so health that is multiplied by the level still comes out right
// when there is no world or no such level.
int32_t monsterLevelOf(int32_t levelIndex) {
    return gWorld && levelIndex >= 0 && gWorld->getLevel(levelIndex) ? gWorld->getLevelMonsterLevel(levelIndex) : 1;
}

bool trapsAllowedOn(int32_t levelIndex) { return gWorld && gWorld->areTrapsAllowed(levelIndex); }

bool isSecretLevel(int32_t levelIndex) {
    const Level* level = gWorld && levelIndex >= 0 ? gWorld->getLevel(levelIndex) : nullptr;
    return level && level->area && level->area->secretLevel;
}

// The spawner applies the world modifiers for this kind of chance; without a game the value from
// the data stands unchanged.
float applyModifiers(float value, int32_t kind) {
    return gGame ? gGame->spawner().applyWorldModifiers(value, kind) : value;
}

int32_t statOf(const Entity* entity, int32_t stat) { return entity ? entity->getStat(stat) : 0; }
}  // namespace

// Ties data keys to the fields that readKeys fills. Keys whose text needs a lookup, such as
// TimedAction and AtLeastOneOrAboveRarity, are read by hand in loadFromDatabase, and the hazard,
// direction and name lists are read where they are used. MinHealth and MaxHealth are amounts per
// monster level, not totals.
struct ChestKeys {
    static constexpr KeyRow<Chest> rows[] = {
        {"ItemChance", &Chest::itemChance_},
        {"TrapChance", &Chest::trapChance_},
        {"HazardChance", &Chest::hazardChance_},
        {"MinItems", &Chest::minItems_},
        {"MaxItems", &Chest::maxItems_},
        {"IncreasedMagicChance", &Chest::increasedMagicChance_},
        {"ExtraMoney", &Chest::extraMoney_},
        {"SecretLevelChance", &Chest::secretLevelChance_},
        {"AnyDirection", &Chest::anyDirection_},
        {"CanAttack", &Chest::canAttack_},
        {"MinHealth", &Chest::minHealthPerLevel_},
        {"MaxHealth", &Chest::maxHealthPerLevel_},
        {"DamageNoiseRange", &Chest::damageNoiseRange_},
        {"UsableObject", &Chest::usableObject_},
        {"FadeTime", &Chest::fadeTime_},
        {"CollectDist", &Chest::collectDist_},
        {"RequiresKey", &Chest::requiresKey_},
        {"BasicKeyChance", &Chest::basicKeyChance_},
        {"NoLootIfTrap", &Chest::noLootIfTrap_},
        {"GoldOnly", &Chest::goldOnly_},
        {"WeaponOnly", &Chest::weaponOnly_},
        {"ArmorOnly", &Chest::armorOnly_},
        {"FoodOnly", &Chest::foodOnly_},
        {"ChanceToStartBroken", &Chest::chanceToStartBroken_},
        {"HitDurabilityMult", &Chest::hitDurabilityMult_},
        {"OpenTime", &Chest::openTime_},
        {"ReputationChange", &Chest::reputationChange_},
        {"ChestItemBreakChance", &Chest::chestItemBreakChance_},
        {"QuestLocked", &Chest::questLocked_},
    };
};

Chest::Chest() = default;

// The level is stored capped and has to be right before setupForLevel runs: traps take chestLevel_
// when they are made and are not told of a later change here.
Chest::Chest(DatabaseEntry* definition, const WorldPosition& position, int32_t facing, int32_t level) {
    setEntry(definition);
    storePosition(position);
    setOrigin(position);
    setFacing(facing);
    setLevelCapped(level);
}

// Items still inside belong to the chest and go with it. Any item handed out must therefore have
// left contents_ first, as dropStoredItems sees to.
Chest::~Chest() {
    for (Item* item : contents_) delete item;
    contents_.clear();
    delete trap_;
    delete decoyTrap_;
}

void Chest::createTrap() {
    if (trap_) return;
    // Whether a trap suits an object can only be asked of a trap that was made, so it is made
    // first and dropped again if it does not. trap_ is then null, which the other methods read as
    // no trap.
    trap_ = makeObjectTrap(this, chestLevel_);
    if (!trap_->allowedOnObjects()) {
        delete trap_;
        trap_ = nullptr;
    }
}

// Made without the allowedOnObjects test of createTrap, since the decoy is never triggered here;
// it is only handed to writeTrapView.
void Chest::createDecoyTrap() {
    if (!decoyTrap_) decoyTrap_ = makeObjectTrap(this, chestLevel_);
}

void Chest::loadFromDatabase(DatabaseEntry* entry) {
    Entity::loadFromDatabase(entry);
    const EntryReader r(entry);
    if (!r.hasEntry()) return;
    // The table runs first because the lines below correct and combine what it read: the item
    // counts are cut, openTime_ is cleaned of non-finite values and singleKind_ is derived.
    readKeys(r, *this, ChestKeys::rows);
    // Most chests name no action: the plain one, without a warning.
    timedAction_ = r.has("TimedAction") ? timedActionFromName(r.getString("TimedAction")) : 0;
    atLeastOneOrAboveRarity_ =
        r.has("AtLeastOneOrAboveRarity") ? itemRarityFromName(r.getString("AtLeastOneOrAboveRarity")) : 0;
    // A rarity name that the lookup answers with a negative number counts as 0, the same as a
    // missing key.
    if (atLeastOneOrAboveRarity_ < 0) atLeastOneOrAboveRarity_ = 0;
    openTime_ = finiteOrZero(openTime_);
    // One roll per possible drop: a count from the data is held to the
    // longest list a chest may hold.
    if (minItems_ > kMaxStoredItems || maxItems_ > kMaxStoredItems) {
        printWarning("Chest %s: MinItems/MaxItems above %d are cut to %d\n", entry->name.c_str(), kMaxStoredItems,
                     kMaxStoredItems);
        if (minItems_ > kMaxStoredItems) minItems_ = kMaxStoredItems;
        if (maxItems_ > kMaxStoredItems) maxItems_ = kMaxStoredItems;
    }
    // Cached so that open() can choose between dropSingleKind and the general chest loot. If the
    // data sets several of these flags, dropSingleKind takes the first in the order gold, weapon,
    // armor, food.
    singleKind_ = goldOnly_ || weaponOnly_ || armorOnly_ || foodOnly_;
}

// Only the level is answered; any other stat of a chest is 0.
int32_t Chest::getStat(int32_t stat) const { return stat == kLevelStat ? chestLevel_ : 0; }

void Chest::setLevelCapped(int32_t level) {
    // Without game data the level serves as its own cap and passes unchanged. With a maxLevel of
    // 50, level 60 becomes 50 and level 12 stays 12.
    const int32_t cap = gGameData ? gGameData->maxLevel : level;
    chestLevel_ = level < cap ? level : cap;
}

void Chest::addItem(Item* item) {
    if (item) contents_.push_back(item);
}

// True means the chest has taken the item over and will delete it; on false it stays with the
// caller. Only plain and quest items are taken, and only by a chest with a positive CollectDist.
bool Chest::collectItemInRange(Item* item, const WorldPosition& where) {
    if (collectDist_ <= 0.0f || !item) return false;
    const int32_t type = item->entryType();
    if (type != EntryTypeItem && type != EntryTypeQuestItem) return false;
    if (vec2Length(position().offsetTo(where)) > collectDist_) return false;
    addItem(item);
    return true;
}

void Chest::collectNearbyItems() {
    if (collectDist_ <= 0.0f || !gGame) return;
    std::vector<Entity*> near;
    gGame->queryEntitiesNear(position(), collectDist_, false, near);
    for (Entity* entity : near) {
        auto* ground = dynamic_cast<ItemGround*>(entity);
        if (!ground || !ground->item()) continue;
        // The query only gathers candidates; the distance is measured again here, so that this
        // path and collectItemInRange use the same limit.
        if (vec2Length(position().offsetTo(ground->position())) > collectDist_) continue;
        // The item is detached before its ground object is removed and deleted, so the item passes
        // to the chest and only the empty holder goes away.
        addItem(ground->detachItem());
        gGame->removeEntity(ground);
        delete ground;
    }
}

void Chest::generateName() {
    const EntryReader r(getEntry());
    if (!r.hasEntry() || !gNameGenerator) return;
    const std::string prefix = r.getString("RandomNamePrefixFile");
    const std::string suffix = r.getString("RandomNameSuffixFile");
    // Both name files are needed; with either one missing the chest keeps the display name it has.
    if (prefix.empty() || suffix.empty()) return;
    const uint32_t seed = gRandomSystem ? gRandomSystem->step(0) : 0;
    displayName_ = gNameGenerator->generatePrefixSuffixName(prefix, suffix, seed, true);
}

void Chest::createHazard() {
    const EntryReader r(getEntry());
    if (!r.hasEntry()) return;
    std::vector<std::string> names;
    std::vector<float> weights;
    r.getStringList("HazardType", names);
    r.getFloatList("HazardTypeChance", weights);
    // The index is drawn from the weights but used on the names, so the two lists must run in
    // parallel. With three weights and two names, a draw of index 2 makes no hazard.
    const int32_t index = randomWeightedIndex(weights);
    if (index < 0 || size_t(index) >= names.size()) return;
    if (DatabaseEntry* hazard = gDatabase ? gDatabase->findEntry(names[size_t(index)]) : nullptr)
        Entity::createHazard(this, hazard);
    // The stored chance itself is cleared, so getItemChance and lootView both pass on 0 from here
    // on.
    if (noLootIfTrap_) itemChance_ = 0.0f;
}

void Chest::setupForLevel(int32_t levelIndex) {
    // 1. traps: the real one, else a hazard; the decoy shows weak eyes a kind
    const float t = applyModifiers(trapChance_, ModifiedChanceType::ObjectTraps);
    bool trapped = false;
    // The draw is only taken when the modified chance is above 0, so an untrapped kind of chest
    // uses up no random number here.
    if (t > 0.0f && draw() < t && trapsAllowedOn(levelIndex)) {
        // trapped is set even if createTrap drops its trap again as unfit for objects, so such a
        // chest does not roll for a hazard instead.
        createTrap();
        trapped = true;
    }
    if (!trapped && hazardChance_ > 0.0f && draw() < hazardChance_) createHazard();
    // This tests the chance from the data, not the modified one, and does not ask whether a real
    // trap was made. The decoy's presence therefore does not tell trapped chests from untrapped
    // ones.
    if (trapChance_ > 0.0f && trapsAllowedOn(levelIndex)) createDecoyTrap();
    // 4. a way down to a secret level
    if (!isSecretLevel(levelIndex) && secretLevelChance_ > 0.0f && draw() < secretLevelChance_)
        leadsToSecretLevel_ = true;
    // 5. facing
    if (anyDirection_) {
        // A draw of 0.5 gives facing 4. A draw of exactly 1 would give 8, which the next line
        // holds to 7, the last of the eight directions.
        int32_t facing = int32_t(draw() * 8.0f);
        setFacing(facing > 7 ? 7 : facing);
    } else {
        std::vector<std::string> directions;
        EntryReader(getEntry()).getStringList("InitDirection", directions);
        const int32_t n = int32_t(directions.size());
        if (n > 0) {
            // The same guard as above: a draw of 1 would land one past the end of the list and is
            // moved back to the last entry.
            int32_t index = int32_t(draw() * float(n));
            if (index >= n) index = n - 1;
            setFacing(lookupNameIndex(directions[size_t(index)]));
        } else if (draw() < 0.33f) {
            setFacing(Direction::South);
        } else {
            // A second draw splits what the first left over: with even draws about 33 percent face
            // south and about 33.5 percent each southwest and west.
            setFacing(draw() < 0.5f ? Direction::SouthWest : Direction::West);
        }
    }
    // 6. health by the level
    if (canAttack_) {
        const int32_t level = monsterLevelOf(levelIndex);
        // The 1 makes the upper end reachable. At level 3 with 10 to 15 health per level, span is
        // 16 and extra runs from 0 to 15, so the chest gets 30 to 45; a draw of 0.5 gives 30 + 8 =
        // 38.
        const int32_t span = 1 + level * (maxHealthPerLevel_ - minHealthPerLevel_);
        int32_t extra = int32_t(std::floor(draw() * float(span)));
        // Holds a draw of 1 inside the range. It also settles data whose maximum is below its
        // minimum: extra becomes span - 1 and the health is level times the maximum.
        if (extra >= span) extra = span - 1;
        int32_t hp = level * minHealthPerLevel_ + extra;
        // Health below 1 would make onAttackedBy treat the chest as one that cannot be broken.
        if (hp < 1) hp = 1;
        setMaxHealth(hp);
        setHealth(hp);
    }
    // 7. the basic lock
    const float k = applyModifiers(basicKeyChance_, ModifiedChanceType::Locks);
    // A rolled basic lock replaces a key named in the data.
    if (k > 0.0f && draw() < k) requiresKey_ = kBasicKey;
    generateName();
}

// ---- Update ----

void Chest::showState() {
    // A chest that can only be attacked shows "idle" until it breaks. This runs on each update, so
    // the clip follows broken_ and closed_ without the methods that change them having to ask for
    // it.
    if (!broken_ && !usableObject_ && canAttack_) {
        playAnimation("idle", AnimationPriority::Idle, AnimationLoopMode::Loop, false);
        return;
    }
    // An open or broken chest with a fade time fades once its clip starts.
    bool started = false;
    if (broken_)
        started = playAnimation("broken", AnimationPriority::Dead, AnimationLoopMode::Loop, false);
    else if (!closed_)
        started = playAnimation("open", AnimationPriority::Idle, AnimationLoopMode::Loop, false);
    else
        playAnimation("closed", AnimationPriority::Idle, AnimationLoopMode::Loop, false);
    // fadeStarted_ keeps the removal from being asked for again on later updates; openAndShow and
    // onAttackedBy set it too when they start the fade themselves.
    if (started && !fadeStarted_ && fadeTime_ > 0.0f) {
        fadeStarted_ = true;
        Entity::fadeOutAndRemove(this, fadeTime_);
    }
}

void Chest::chooseIdleAnimation(int32_t) { showState(); }

void Chest::update(float seconds) {
    Entity::update(seconds);
    showState();
    // Rolled on the first update and then set to 0, so it happens once. The chest breaks by the
    // ordinary route, damage equal to its health and then onAttackedBy, here with no attacker.
    if (canAttack_ && chanceToStartBroken_ > 0.0f) {
        if (randomChance(chanceToStartBroken_)) {
            takeDamage(health(), nullptr, false, false, false, false, false, false);
            onAttackedBy(nullptr);
        }
        chanceToStartBroken_ = 0.0f;
    }
}

// ---- Locks and opening ----

void Chest::sendLockedMessage(Entity* user, int32_t kind, const std::string& text) {
    // Only a player with a connection gets the line; for any other user, or for none, nothing is
    // sent.
    auto* player = dynamic_cast<Player*>(user);
    ServerConnection* connection = gServerSystem && player ? gServerSystem->findConnection(player) : nullptr;
    if (connection) connection->queueText(buildMessageLine(kind, text, true));
}

void Chest::sendLockedSound() {
    if (gServerSystem)
        gServerSystem->broadcastSound(kLockedSound, entityNumber(), position(), kLockSoundRange, 1.0f, false);
}

bool Chest::checkLocks(Entity* user) {
    // The quest lock is tested before the key, so holding the right key does not open a chest that
    // a quest still keeps shut.
    if (questLocked_ && gGame && !gGame->isChestQuestFree(this)) {
        sendLockedMessage(user, 5, "$$ChestQuestLocked$$");
        sendLockedSound();
        return false;
    }
    if (requiresKey_.empty()) return true;
    auto* sentient = dynamic_cast<Sentient*>(user);
    // The key is only looked for here. use() takes it away later, once the chest has opened.
    if (sentient && sentient->hasItemNamed(requiresKey_)) return true;
    if (compareNoCase(requiresKey_, kBasicKey) == 0)
        sendLockedMessage(user, 5, "$$ChestLocked$$");
    else
        sendLockedMessage(user, 2, makeLocToken("RequiresKeyXChest", "$$%s$$", requiresKey_.c_str()));
    sendLockedSound();
    return false;
}

float Chest::getOpenTime(const Entity* user) const {
    // An OpenTime of 0 opens at once and a positive one is the time itself. Only a negative value
    // asks the rules, which work from the chest's level and the user's.
    if (openTime_ >= 0.0f) return openTime_;
    if (!gGame) return 0.0f;
    return gGame->rules().getChestOpenTime(chestLevel_, statOf(user, CharacterStat::Level));
}

void Chest::startUse(Entity* user) {
    if (!checkLocks(user) || !user) return;
    const float time = getOpenTime(user);
    auto* sentient = dynamic_cast<Sentient*>(user);
    // The trap hears the opening before a quick open removes the chest.
    SafePointer<Entity> self;
    self = this;
    // A user that is not a Sentient cannot run a timed action, so the chest opens at once for it
    // whatever the time.
    if (time > 0.0f && sentient)
        sentient->startTimedAction(Sentient::useEntityEventType, timedAction_, time);
    else
        use(user);
    // The trap is given the opening time along with the user, and stopUse cancels a trigger that
    // is still pending. The test of self skips this if the chest went away during use().
    if (self && trap_) trap_->trigger(time, user);
}

void Chest::stopUse(Entity* user) {
    // The key is only taken when the chest opens: an interrupted open keeps it.
    if (auto* sentient = dynamic_cast<Sentient*>(user)) sentient->cancelTimer();
    if (trap_) trap_->cancelPendingTrigger(user);
}

void Chest::use(Entity* user) {
    if (!closed_ || !user) return;
    // A use by number arrives without startUse: the locks hold here too.
    if (!checkLocks(user)) return;
    const std::string key = requiresKey_;
    openAndShow(user);
    // The key is spent once the chest really opened.
    if (!closed_ && !key.empty())
        if (auto* sentient = dynamic_cast<Sentient*>(user)) sentient->removeItemNamed(key);
}

void Chest::openAndShow(Entity* user) {
    if (!closed_ || !user) return;
    open(user);
    if (closed_) return;  // a failed single-kind roll: it may be tried again
    // Without an "opening" clip the fade starts here at once, even with a fade time of 0, whereas
    // showState only fades a chest whose time is above 0.
    if (!playAnimation("opening", AnimationPriority::Attak, AnimationLoopMode::Once, false)) {
        fadeStarted_ = true;
        Entity::fadeOutAndRemove(this, fadeTime_);
    }
}

void Chest::dropStoredItems() {
    for (Item* item : contents_)
        if (!ItemGround::spawnDropped(position(), true, item, false, true, false)) delete item;
    contents_.clear();
}

bool Chest::revealSecretLevel() {
    if (!gGame || !gWorld) return false;
    const int32_t secret = gGame->nextSecretLevel();
    Level* secretLevel = secret >= 0 ? gWorld->getLevel(secret) : nullptr;
    Level* own = gWorld->getLevel(position().level);
    // Everything that can fail is tested before the gate is made, so false means nothing was
    // changed and open() can go on to ordinary loot.
    if (!secretLevel || !own) return false;
    gGame->town().spawnGate(position(), secretLevel->getRandomOpenPosition(), kSecretGateKind);
    // The secret level is one monster level harder than this one, up to the cap: with a cap of 50,
    // level 12 leads to 13 and level 50 to 50. Without game data the cap is that same plus one and
    // limits nothing.
    const int32_t cap = gGameData ? gGameData->maxLevel : own->monsterLevel + 1;
    secretLevel->monsterLevel = own->monsterLevel + 1 < cap ? own->monsterLevel + 1 : cap;
    Entity::playSoundAt(this, kSecretFoundSound, kLockSoundRange, 1.0f);
    return true;
}

// The item chance goes out as stored, together with hasTrap and noLootIfTrap, leaving the spawn
// system to weigh them. getItemChance applies the same rule itself for the single-kind roll in
// open().
ChestLoot Chest::lootView() const {
    ChestLoot loot;
    loot.itemChance = itemChance_;
    loot.minItems = minItems_;
    loot.maxItems = maxItems_;
    loot.increasedMagicChance = increasedMagicChance_;
    loot.noLootIfTrap = noLootIfTrap_;
    loot.hasTrap = hasTrap();
    loot.level = chestLevel_;
    loot.atLeastOneOrAboveRarity = atLeastOneOrAboveRarity_;
    return loot;
}

float Chest::getItemChance() const { return noLootIfTrap_ && hasTrap() ? 0.0f : itemChance_; }

void Chest::dropSingleKind(Entity* opener, int32_t extraMoney, float itemsChance, int32_t magicChance) {
    if (!gSpawnSystem) return;
    // The count is rolled once and each drop is then made on its own. With ExtraMoney 50 on the
    // chest and 25 on the opener, every gold drop is passed 75.
    const int32_t n = gSpawnSystem->rollDropCount(minItems_, maxItems_, itemsChance);
    for (int32_t i = 0; i < n; ++i) {
        const float magic = float(increasedMagicChance_ + magicChance);
        if (goldOnly_)
            gSpawnSystem->dropMoney(float(extraMoney_ + extraMoney), chestLevel_, position());
        else if (weaponOnly_)
            gSpawnSystem->dropWeaponItem(chestLevel_, magic, position());
        else if (armorOnly_)
            gSpawnSystem->dropArmorItem(chestLevel_, magic, position());
        else
            gSpawnSystem->dropFoodItem(chestLevel_, position());
    }
    (void)opener;
}

void Chest::open(Entity* opener) {
    if (!closed_) return;
    // Stored items come before everything else: a chest that holds any drops just those, with no
    // loot roll and no secret level. A secret gate likewise takes the place of loot, and only if
    // it cannot be made does the chest roll for items.
    if (!contents_.empty()) {
        dropStoredItems();
    } else if (!(leadsToSecretLevel_ && revealSecretLevel())) {
        const int32_t extraMoney = statOf(opener, CharacterStat::ExtraMoney);
        const float itemsChance = float(statOf(opener, CharacterStat::ItemsChance));
        const int32_t magicChance = statOf(opener, CharacterStat::MagicChance);
        if (singleKind_) {
            // Returning before closed_ is cleared leaves the chest shut, so neither the quests nor
            // the reputation hear of it, and use() keeps the key.
            if (!randomChance(getItemChance())) return;
            dropSingleKind(opener, extraMoney, itemsChance, magicChance);
        } else if (gSpawnSystem) {
            // Only a chest that has health and lost it counts as smashed, and only then can its
            // items break; one without health has a maximum below 1 and passes 0.
            const bool smashed = maxHealth() >= 1 && health() <= 0;
            gSpawnSystem->dropChestItems(this, lootView(), float(extraMoney), itemsChance, float(magicChance),
                                         smashed ? chestItemBreakChance_ : 0.0f);
        }
    }
    // Cleared before the quests are told, so their handler already finds the chest open.
    closed_ = false;
    setSolid(false);
    if (notifyQuests_ && gGame) gGame->onChestOpened(this, opener);
    changeOpenersReputation(opener);
}

void Chest::changeOpenersReputation(Entity* opener) {
    auto* sentient = dynamic_cast<Sentient*>(opener);
    if (reputationChange_ == 0 || !sentient) return;
    const int32_t level = sentient->getStat(CharacterStat::Level);
    // Both calls are given a positive size, and the loss is negated so that amount carries the
    // sign. If a change of -30 is taken in full, removeReputation returns 30, amount is -30 and
    // the text is "-30".
    const int32_t amount = reputationChange_ > 0 ? sentient->addReputation(reputationChange_, level)
                                                 : -sentient->removeReputation(-reputationChange_, level);
    if (amount == 0 || !gGame) return;
    // The sign goes in front of the grouped digits by hand: a '+' flag is
    // no flag of %s.
    const std::string text = (amount > 0 ? "+" : "-") + formatGroupedNumber(amount > 0 ? amount : -amount);
    char line[160];
    std::snprintf(line, sizeof line, "dmg %d %s$$rp$$", sentient->entityNumber(), text.c_str());
    if (auto* player = dynamic_cast<Player*>(sentient)) gGame->announcer().sendToPlayer(player, line);
}

// ---- Breaking ----

void Chest::onAttackedBy(Entity* attacker) {
    // The noise is made on every hit, including those the chest survives; the rest of the method
    // is only for the blow that breaks it.
    if (damageNoiseRange_ > 0.0f && gGame) gGame->surpriseAttack(attacker, this, damageNoiseRange_);
    if (maxHealth() < 1 || health() > 0 || broken_) return;
    if (trap_) trap_->trigger(0.0f, attacker);
    // This does nothing if the chest was opened earlier, so its loot is not paid out twice, but
    // the break clip and broken_ still follow.
    open(attacker);
    if (!playAnimation("break", AnimationPriority::Dying, AnimationLoopMode::Once, false) && fadeTime_ > 0.0f) {
        fadeStarted_ = true;
        Entity::fadeOutAndRemove(this, fadeTime_);
    }
    // Set after the loot and the clip. From now on further hits stop at the test above and
    // showState plays "broken".
    broken_ = true;
    if (!displayName_.empty() && gGame && !(gGameData && gGameData->sendOnlyChatMessages))
        gGame->announcer().sendToAllPlayers(
            buildMessageLine(3, makeLocToken("NamedChestDestroyed", "%s", displayName_.c_str()), true));
}

void Chest::onSignal(Entity* source, const std::string& signalName) {
    // The key name doubles as the signal name, compared without regard to case. A chest without a
    // key ignores all signals.
    if (requiresKey_.empty() || compareNoCase(requiresKey_, signalName) != 0) return;
    if (usableObject_) {
        // The signal is the key: no lock stands in its way.
        openAndShow(dynamic_cast<Sentient*>(source));
    } else if (canAttack_) {
        // A chest that can only be attacked has no use to trigger, so the signal breaks it as a
        // fatal hit from the source would.
        takeDamage(health(), source, false, false, false, false, false, false);
        onAttackedBy(source);
    }
}

void Chest::pickLock(Entity* picker) {
    auto* sentient = dynamic_cast<Sentient*>(picker);
    if (!sentient) return;
    const bool picked = pickObjectLock(*sentient, position().level, requiresKey_, trap_, [&](bool gave) {
        if (gave) {
            sendLockedMessage(sentient, 2, "$$LockPicked$$");
            if (gServerSystem)
                gServerSystem->broadcastSound(kLockPickedSound, entityNumber(), position(), kLockSoundRange, 1.0f,
                                              false);
        } else {
            sendLockedMessage(sentient, 2, "$$LockPickFailed$$");
            sendLockedSound();
        }
    });
    // use() runs the lock checks again, so a quest lock still holds after the pick has worked.
    if (picked) use(sentient);
}

// ---- Records ----

void Chest::writeNetworkState(BitStream& stream, Player* receivingPlayer) {
    Entity::writeNetworkState(stream, receivingPlayer);
    // Players see the chest as usable only while it is closed, of a usable kind and unbroken.
    stream.writeBool(closed_ && usableObject_ && !broken_, true);
    stream.writeString(displayName_, true);
    // The trap view: without a real trap the level's monster level stands
    // in for the trap's.
    writeTrapView(stream, position().level, requiresKey_, trap_, decoyTrap_, monsterLevelOf(position().level),
                  receivingPlayer);
}

void Chest::save(BitStream& stream) {
    // load reads these in the same order: count, items, key, name. A field added here needs a
    // matching read there, tied to the version it arrives in, or older files stop loading.
    stream.writeInt(32, int32_t(contents_.size()));
    for (const Item* item : contents_) item->write(stream, true);
    stream.writeString(requiresKey_);
    stream.writeString(displayName_);
}

bool Chest::load(int32_t version, BitStream& stream) {
    const int32_t count = stream.readInt(32);
    // The count is checked before any item is made, so a damaged record cannot ask for an endless
    // list.
    if (stream.hasFailed() || count < 0 || count > kMaxStoredItems) {
        stream.markFailed();
        return false;
    }
    std::vector<Item*> read;
    bool good = true;
    for (int32_t i = 0; i < count && good; ++i) {
        auto* item = new Item();
        // Listed before it is read, so that an item whose reading fails is deleted with the
        // others.
        read.push_back(item);
        good = item->read(stream, true, version).status == ItemReadStatus::Read && !stream.hasFailed();
    }
    std::string key, name;
    if (good) {
        key = stream.readString();
        name = stream.readString();
        good = !stream.hasFailed();
    }
    if (!good) {
        for (Item* item : read) delete item;
        stream.markFailed();
        return false;
    }
    // Only a record that was read whole reaches the chest; after a failure its contents, key and
    // name are as they were.
    for (Item* item : read) contents_.push_back(item);
    requiresKey_ = key;
    displayName_ = name;
    // A restored chest must not roll on its first update to start broken, as a new one does.
    chanceToStartBroken_ = 0.0f;
    return true;
}
