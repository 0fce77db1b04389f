#pragma once
// The base of every widget that stands for one game object of the local
// player: an item at an inventory place or a skill of a tree. It names the
// object's place (kind, container, index), remembers which object it last
// showed, uses it, and is picked up, carried under the mouse and dropped
// through the interface's dragged widget. A quick-use slot holds one of
// these hidden and forwards to it through exactly these operations.
#include <cstdint>

#include "ui/widgets/UIWidget.h"

// What a slot's address names.
enum class SlotKind : int32_t { Item = 0, Skill = 1, None = 2 };

class UISlotBase : public UIWidget {
public:
    UISlotBase() = default;
    ~UISlotBase() override = default;
    UISlotBase(const UISlotBase&) = default;
    UISlotBase& operator=(const UISlotBase&) = delete;

    // ---- The slot operations, in order ----
    virtual void getSlotAddress(int32_t& kind, int32_t& container, int32_t& index) = 0;
    virtual void setSlotAddress(int32_t container, int32_t index) = 0;
    virtual void clearSlotAddress() = 0;
    virtual int32_t getObjectId() = 0;
    // -1 leaves the remembered object as it is.
    virtual void setObjectById(int32_t id) = 0;
    // True when the object is still at the address or was found elsewhere
    // (the address then moves to it); false when it is gone.
    virtual bool refreshObject() = 0;
    // Uses the object on another entity (an entity number).
    virtual bool forceUse(int32_t entity) { return (void)entity, false; }
    virtual void explainUnavailable() {}
    // repeat: the call comes from a held hot key.
    virtual bool use(bool repeat) = 0;

    // ---- Widget operations ----
    int32_t isSlot() override { return 1; }
    // Released over no menu while dragged: used on the entity under the
    // mouse, and the drag ends.
    void clearSlot() override;

    // ---- Fields (clones copy them with the widget) ----
    bool fullDisplay = true;
    bool inUseSlot = false;
    bool wasReady = true;
};

// The interface's dragged widget, through its host; null without a host.
UIWidget* uiDragObject();
void setUIDragObject(UIWidget* widget);
