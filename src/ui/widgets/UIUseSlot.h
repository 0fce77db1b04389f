#pragma once
// One button of the hero's quick-use bar. It refers to an item kind or a
// skill dragged onto it, uses the reference on a click or its hot key, and
// keeps the reference in the hero's quick-use records. The reference is a
// hidden item or skill slot it owns and forwards to.
#include <cstdint>
#include <string>

#include "ui/widgets/UISlotBase.h"

class UIUseSlot : public UIWidget {
public:
    UIUseSlot();
    ~UIUseSlot() override;
    // A clone takes the record number, never the hidden slot.
    UIUseSlot(const UIUseSlot& other);
    UIUseSlot& operator=(const UIUseSlot&) = delete;

    virtual bool useReferencedSlot(bool repeat);

    void draw() override;
    void update(float seconds) override;
    void onHotKey() override;
    void activate(int32_t button, bool down, int32_t x, int32_t y) override;
    void refreshFromPlayer() override;
    bool getToolTip(int32_t x, int32_t y, std::string& text, std::string& extra) override;
    bool readProperty(const std::string& key, TextParser& parser) override;
    void finishLoading() override { refreshFromPlayer(); }
    void clearSlot() override;
    bool acceptDrop(UIWidget* widget) override;
    void forgetObject(const void* object) override;
    UIWidget* cloneSelf() const override;

    void assign(int32_t kind, int32_t container, int32_t slotIndex, int32_t objectId, bool explain);
    void destroyInnerSlot();
    void saveToPlayer();
    // The console command clearSlot over this slot.
    void clearUseSlot();
    // The kind, container and index of the reference ({2, -1, -1} without).
    void reference(int32_t& kind, int32_t& container, int32_t& slotIndex) const;

    UISlotBase* innerSlot = nullptr;
    int32_t index = 0;
    bool held = false;

private:
    bool usedUp() const;
};
