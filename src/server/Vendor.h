#pragma once
// A townsperson who trades: 24 stock slots in its own Loot group, each with a
// kind that says what it holds and how it is refilled. The goods are made for
// the level of the heroes it serves; one slot is refreshed now and then while
// nobody shops, and the last two slots take back what heroes sell.
//
// Defined in creatures/Vendor.cpp, beside the hero it serves.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "server/Actor.h"
#include "server/Sentient.h"
#include "shared/CountdownTimer.h"

class Player;

// What a stock slot holds and how it is refilled.
namespace VendorSlotKind {
constexpr int32_t MonsterItem = 0;
constexpr int32_t HealthPotion = 1;
constexpr int32_t Food = 2;
constexpr int32_t ManaPotion = 3;
constexpr int32_t Drink = 4;
constexpr int32_t Random = 5;
constexpr int32_t Nothing = 6;
constexpr int32_t BuyBack = 7;
constexpr int32_t Emptied = 8;
}  // namespace VendorSlotKind

class Vendor : public Actor {
public:
    static constexpr int32_t kStockSize = 24;
    // The buy-back pair: the newest sale, and the one before it.
    static constexpr int32_t kBuyBackOld = kStockSize - 2;
    static constexpr int32_t kBuyBackNew = kStockSize - 1;
    // Stands for full health on a guard item.
    static constexpr int32_t kMonsterItemCount = 1000000000;

    struct Theft {
        int32_t count = 0;
        int32_t value = 0;
    };

    Vendor();
    ~Vendor() override;
    Vendor(const Vendor&) = delete;
    Vendor& operator=(const Vendor&) = delete;

    void loadFromDatabase(DatabaseEntry* entry) override;
    void update(float seconds) override;
    void writeNpcState(BitStream& stream) override;
    bool isVendor() const override { return true; }

    void assignSlotKinds();
    void updateForCustomer(Player* player);
    void restockSlot(int32_t slot);
    void restockAll();
    // Deletes what the slot held; a non-gambler's new item is identified.
    void putInSlot(int32_t slot, ItemBase* item);
    ItemBase* createMonsterItem(int32_t level) const;
    // copy > 0: the hero keeps the item and a fresh one of copy pieces is
    // taken back instead.
    void buyFromPlayer(ItemBase* item, int32_t copy);
    // The vendor's side of a purchase from the slot; result 2 when the hero
    // got a one-piece copy, 0 when it got the item itself.
    void printReputationChange(int32_t slot, int32_t result, Player* hero);
    float getPriceFactor(int32_t slot) const;
    bool isBuyBackSlot(int32_t slot) const;
    bool acceptItem(int32_t fromSlot, int32_t toSlot) const;
    bool hasGoodsForSale();
    Theft stealItems(int32_t count);
    void addRewardItem(DatabaseEntry* entry);
    ItemBase* stockItem(int32_t slot) const;

    // ---- Fields' accessors ----
    int32_t vendorLevel() const { return vendorLevel_; }
    void setVendorLevel(int32_t level) { vendorLevel_ = level; }
    bool guardVendor() const { return guardVendor_; }
    bool gambler() const { return gambler_; }
    // The archetype's "CanRepairItems".
    bool repairs() const;
    int32_t slotKind(int32_t slot) const {
        return slot >= 0 && size_t(slot) < slotKinds_.size() ? slotKinds_[size_t(slot)] : -1;
    }
    const CountdownTimer& restockTimer() const { return restockTimer_; }
    CountdownTimer& restockTimer() { return restockTimer_; }
    int32_t randomItemLimit() const { return randomItemLimit_; }
    const std::vector<std::string>& potentialItems() const { return potentialItems_; }
    int32_t reputationChange() const { return reputationChange_; }

protected:
    // The actor's person state, then the goods' level and the stock.
    bool readNpcStateInto(BitStream& stream, int32_t version, NpcState& state) override;
    void applyNpcState(NpcState& state, int32_t version) override;

private:
    ItemBase* makeRandomGood();
    bool allowsItem(const ItemBase* item) const;

    int32_t vendorLevel_ = -1;
    bool guardVendor_ = false;
    bool gambler_ = false;
    std::array<int32_t, kStockSize> slotKinds_;
    CountdownTimer restockTimer_;
    int32_t magicChance_ = 0;
    int32_t minSpread_ = 0;
    int32_t maxSpread_ = 0;
    float aboveLevelChance_ = 0.0f;
    int32_t aboveLevelSpread_ = 0;
    float classSkewChance_ = 0.0f;
    bool useVendorLevel_ = false;
    int32_t maxItemGenerationTries_ = 0;
    bool allowWeapons_ = false;
    bool allowArmor_ = false;
    bool allowMisc_ = false;
    bool allowPets_ = false;
    std::vector<int32_t> allowItemTypes_;
    std::vector<int32_t> allowItemRequirements_;
    int32_t minGambleChance_ = 0;
    int32_t maxGambleChance_ = 0;
    int32_t randomItemLimit_ = 0;
    int32_t randomItemsMade_ = 0;
    int32_t reputationChange_ = 0;
    std::vector<std::string> potentialItems_;
};
