#pragma once
// Something in the world that holds loot: a chest, a barrel, a crate, a dead
// body or a statue. It may be locked by a key or a quest, take time to open,
// lead to a secret level, or be smashed open; opened, it spills its stored
// items or loot rolled for its level and the opener. Each viewer is told
// whether it can be opened, its lock and what is seen of its trap.
#include <cstdint>
#include <string>
#include <vector>

#include "server/Entity.h"
#include "worldgen/SpawnSystem.h"

class Actor;
class Item;
class Player;
class Sentient;
class Trap;

class Chest : public Entity {
public:
    // Longest list of stored items a saved chest may bring back.
    static constexpr int32_t kMaxStoredItems = 64;
    // The stat objects answer with their level (the index of Skill1).
    static constexpr int32_t kLevelStat = 10;

    Chest();
    // A chest of the definition at the position, facing that way, of the
    // chest level (capped at MaxLevel); not yet set up for its level nor
    // added to the game.
    Chest(DatabaseEntry* definition, const WorldPosition& position, int32_t facing, int32_t level);
    ~Chest() override;

    // ---- EntityBase and Entity operations ----
    void loadFromDatabase(DatabaseEntry* entry) override;
    void update(float seconds) override;
    // A chest's rest is its state's clip: closed, open or broken.
    void chooseIdleAnimation(int32_t reason) override;
    int32_t getStat(int32_t stat) const override;
    bool isChestOrDoor() const override { return true; }
    void setupForLevel(int32_t levelIndex) override;
    void writeNetworkState(BitStream& stream, Player* receivingPlayer) override;
    void onAttackedBy(Entity* attacker) override;
    void startUse(Entity* user) override;
    void use(Entity* user) override;
    void stopUse(Entity* user) override;
    void pickLock(Entity* picker) override;
    bool acceptsSignals() const override { return basicKeyChance_ > 0.0f; }
    void setUnlockName(const std::string& unlockName) override { requiresKey_ = unlockName; }
    void onSignal(Entity* source, const std::string& signalName) override;
    bool isSavedWithWorld() const override { return closed_ && !broken_; }
    void save(BitStream& stream) override;
    // False, the chest unchanged, for a record the stream does not hold
    // whole or with more than kMaxStoredItems items.
    bool load(int32_t version, BitStream& stream) override;
    int32_t getEntityType() const override { return EntityTypeCode::Chest; }
    float getHitDurabilityMult() const override { return hitDurabilityMult_; }
    bool canBeAttacked() const override { return canAttack_; }

    // ---- Opening ----
    // Spills the loot; nothing unless closed. A single-kind chest whose roll
    // fails stays closed. The opener may be null.
    void open(Entity* opener);
    // What the spawn system's loot roll reads of the chest.
    ChestLoot lootView() const;
    // 0 with NoLootIfTrap on a trapped chest, else ItemChance.
    float getItemChance() const;
    // Seconds the user needs: OpenTime, or from the levels when negative.
    float getOpenTime(const Entity* user) const;

    // ---- Contents ----
    // Takes a non-null item.
    void addItem(Item* item);
    // An item placed within CollectDist goes inside; true when it did.
    bool collectItemInRange(Item* item, const WorldPosition& where);
    // Every item on the ground within CollectDist goes inside.
    void collectNearbyItems();
    void setLevelCapped(int32_t level);
    void generateName();

    // ---- Traps and hazards ----
    bool hasTrap() const { return trap_ != nullptr; }
    // A trap of the spawn system's trap table for the chest level; a kind
    // not allowed on objects is dropped again.
    void createTrap();
    // The kind shown to weak perception, trapped or not.
    void createDecoyTrap();
    void createHazard();
    Trap* trap() const { return trap_; }
    Trap* decoyTrap() const { return decoyTrap_; }

    // ---- The story's chests ----
    // The body of a dead town person; none for no actor or one that is no
    // town person.
    static Chest* setupDeadBody(Actor* actor, const WorldPosition& position, bool findFreeSpot);
    static Chest* setupPlayerStatue(Player* player, const WorldPosition& position);
    // None when the entry does not exist.
    static Chest* setupNamedChest(const std::string& entryName, const std::string& nameKey,
                                  const std::string& nameArgument, int32_t level, const WorldPosition& position);
    static Chest* setupPersonalGift(Actor* actor, const WorldPosition& position);

    // ---- Fields' accessors ----
    bool closed() const { return closed_; }
    bool broken() const { return broken_; }
    int32_t chestLevel() const { return chestLevel_; }
    const std::string& requiresKey() const { return requiresKey_; }
    void setRequiresKey(const std::string& key) { requiresKey_ = key; }
    const std::string& displayName() const { return displayName_; }
    void setDisplayName(const std::string& name) { displayName_ = name; }
    const std::vector<Item*>& contents() const { return contents_; }
    bool notifyQuests() const { return notifyQuests_; }
    void setNotifyQuests(bool value) { notifyQuests_ = value; }
    bool marksLevelChest() const { return marksLevelChest_; }
    void setMarksLevelChest(bool value) { marksLevelChest_ = value; }
    bool leadsToSecretLevel() const { return leadsToSecretLevel_; }
    bool usableObject() const { return usableObject_; }
    bool canAttack() const { return canAttack_; }
    float openTime() const { return openTime_; }
    float fadeTime() const { return fadeTime_; }
    float collectDist() const { return collectDist_; }
    float chanceToStartBroken() const { return chanceToStartBroken_; }
    float itemChance() const { return itemChance_; }
    int32_t minItems() const { return minItems_; }
    int32_t maxItems() const { return maxItems_; }
    int32_t increasedMagicChance() const { return increasedMagicChance_; }
    int32_t atLeastOneOrAboveRarity() const { return atLeastOneOrAboveRarity_; }
    float chestItemBreakChance() const { return chestItemBreakChance_; }
    bool singleKind() const { return singleKind_; }
    bool loading() const { return loading_; }
    void setLoading(bool value) { loading_ = value; }

private:
    friend struct ChestKeys;  // its source's key table

    // The quest lock and the key of the user; false after telling the user
    // and sounding the lock.
    bool checkLocks(Entity* user);
    void sendLockedMessage(Entity* user, int32_t kind, const std::string& text);
    void sendLockedSound();
    // Stored items onto the ground; the list empties.
    void dropStoredItems();
    void dropSingleKind(Entity* opener, int32_t extraMoney, float itemsChance, int32_t magicChance);
    bool revealSecretLevel();
    void changeOpenersReputation(Entity* opener);
    // use, past its checks.
    void openAndShow(Entity* user);
    // The clip of the chest's state.
    void showState();

    bool closed_ = true;
    float itemChance_ = 0.0f;           // "ItemChance"
    float trapChance_ = 0.0f;           // "TrapChance"
    float hazardChance_ = 0.0f;         // "HazardChance"
    int32_t minItems_ = 0;              // "MinItems"
    int32_t maxItems_ = 0;              // "MaxItems"
    int32_t increasedMagicChance_ = 0;  // "IncreasedMagicChance"
    int32_t extraMoney_ = 0;            // "ExtraMoney"
    int32_t chestLevel_ = 1;
    float secretLevelChance_ = 0.0f;  // "SecretLevelChance"
    bool leadsToSecretLevel_ = false;
    bool notifyQuests_ = false;
    bool marksLevelChest_ = false;
    bool anyDirection_ = false;  // "AnyDirection"
    int32_t timedAction_ = 0;    // "TimedAction"
    bool canAttack_ = false;     // "CanAttack"
    bool broken_ = false;
    int32_t minHealthPerLevel_ = 0;  // "MinHealth"
    int32_t maxHealthPerLevel_ = 0;  // "MaxHealth"
    float damageNoiseRange_ = 0.0f;  // "DamageNoiseRange"
    bool usableObject_ = false;      // "UsableObject"
    float fadeTime_ = 0.0f;          // "FadeTime"
    float collectDist_ = 0.0f;       // "CollectDist"
    std::vector<Item*> contents_;    // owned
    std::string requiresKey_;        // "RequiresKey"
    float basicKeyChance_ = 0.0f;    // "BasicKeyChance"
    bool noLootIfTrap_ = false;      // "NoLootIfTrap"
    std::string displayName_;
    bool goldOnly_ = false;    // "GoldOnly"
    bool weaponOnly_ = false;  // "WeaponOnly"
    bool armorOnly_ = false;   // "ArmorOnly"
    bool foodOnly_ = false;    // "FoodOnly"
    bool singleKind_ = false;
    float chanceToStartBroken_ = 0.0f;     // "ChanceToStartBroken"
    float hitDurabilityMult_ = 0.0f;       // "HitDurabilityMult"
    float openTime_ = 0.0f;                // "OpenTime"
    int32_t reputationChange_ = 0;         // "ReputationChange"
    int32_t atLeastOneOrAboveRarity_ = 0;  // "AtLeastOneOrAboveRarity"
    float chestItemBreakChance_ = 0.0f;    // "ChestItemBreakChance"
    bool questLocked_ = false;             // "QuestLocked"
    bool loading_ = false;
    // The "open" and "broken" animations fade the chest once.
    bool fadeStarted_ = false;
    Trap* trap_ = nullptr;       // owned
    Trap* decoyTrap_ = nullptr;  // owned
};
