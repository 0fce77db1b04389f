#pragma once
// The item at one place of the local hero's world: a slot of one of the
// hero's inventory groups, of the container being looted, or one of the
// goods of the vendor being traded with. It draws the item with its state
// overlays and turns every gesture (pick up, drop, split, buy, sell, use)
// into one text command to the server, or one refusal on screen. It never
// changes an inventory itself: it shows what the client holds at its place.
#include <cstdint>
#include <string>

#include "engine/resources/Resource.h"
#include "ui/widgets/UISlotBase.h"

class DatabaseEntry;
struct UIItemInfo;

class UIItemSlot : public UISlotBase {
public:
    // The place a right-click purchase names: the server chooses.
    static constexpr int32_t kAnyGroup = 36;

    UIItemSlot();
    ~UIItemSlot() override;
    UIItemSlot(const UIItemSlot&) = default;
    UIItemSlot& operator=(const UIItemSlot&) = delete;

    // ---- Slot operations ----
    void getSlotAddress(int32_t& kind, int32_t& container, int32_t& slotIndex) override;
    void setSlotAddress(int32_t container, int32_t slotIndex) override;
    void clearSlotAddress() override;
    int32_t getObjectId() override;
    void setObjectById(int32_t id) override;
    bool refreshObject() override;
    bool forceUse(int32_t entity) override;
    bool use(bool repeat) override;

    // ---- Widget operations ----
    void draw() override;
    void update(float seconds) override;
    void activate(int32_t button, bool down, int32_t x, int32_t y) override;
    bool getToolTip(int32_t x, int32_t y, std::string& text, std::string& extra) override;
    void finishLoading() override;
    void clearSlot() override;
    bool readProperty(const std::string& key, TextParser& parser) override;
    std::string getObjectName() override;
    bool acceptDrop(UIWidget* widget) override;
    int32_t slotGroup() override { return group; }
    UIWidget* cloneSelf() const override;

    // ---- Called by the console commands and the other slots ----
    // On a vendor slot: buys its item into (toGroup, toIndex).
    void buy(int32_t toGroup, int32_t toIndex);
    // Offers this slot's item to the vendor being traded with.
    void sell();
    void dropOnGround();

    // ---- Rules of a press ----
    bool getItem(UIItemInfo& out) const;
    bool hasItem() const;
    bool canAfford();
    bool isGambleSlot();
    bool targetIsVendor();
    // The item at a may be held at b (its owner decides).
    static bool canHold(const UIItemSlot& a, const UIItemSlot& b);
    static bool mustStay(const UIItemSlot& a, const UIItemSlot& b);
    static bool fits(const UIItemSlot& a, const UIItemSlot& b);
    // False when b is a place inside the bag that lies at a.
    static bool notOwnBag(const UIItemSlot& a, const UIItemSlot& b);
    // The group of the bag at this bag place; -1 for none.
    int32_t bagGroup() const;
    bool bagHasItems() const;
    bool canTake();
    bool bagAccepts(const UIItemSlot* dropped) const;

    // ---- Fields ----
    int32_t group = 0;
    int32_t index = -1;
    int32_t itemSlotType = 19;  // General
    bool vendorSlot = false;
    bool repurchaseSlot = false;
    // Black, White, then the six images the game system names.
    ResourceHandle shaders[8];
    const DatabaseEntry* objectEntry = nullptr;
    const DatabaseEntry* shownEntry = nullptr;
    bool onlyDrop = false;
    std::string emptyTextureName;
    float emptyColor[3] = {1.0f, 1.0f, 1.0f};
    bool hideIfEmpty = true;
    bool canMove = true;

private:
    void refreshAppearance();
    void updateReadyHint();
    void dropHighlight(const UIItemSlot& dragged, float x, float y, float w, float h);
    void refuse(const std::string& text) const;
    std::string pictureOf(const UIItemInfo& item);
};
