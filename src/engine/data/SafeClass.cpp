/*
 * Keeps both ends of a safe pointer in step: a registered pointer is always found at list[slot_]
 * of its target.
 */
#include "engine/data/SafeClass.h"

SafeClass::~SafeClass() {
    // Writes target_ directly, since assignTarget would shrink pointers_ during this walk.
    for (SafePointerBase* pointer : pointers_) pointer->target_ = nullptr;
    pointers_.clear();
}

void SafePointerBase::assignTarget(SafeClass* target) {
    if (target == target_) return;
    if (target_) {
        // Swap-remove: the last registered pointer takes this one's slot.
        std::vector<SafePointerBase*>& list = target_->pointers_;
        SafePointerBase* last = list.back();
        list[slot_] = last;
        last->slot_ = slot_;
        list.pop_back();
        target_ = nullptr;
    }
    if (target) {
        target_ = target;
        slot_ = target->pointers_.size();
        target->pointers_.push_back(this);
    }
}
