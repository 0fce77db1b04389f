#pragma once
// The values of a few keys for many entries in one pass over the data (the
// items at start-up, say), each base shared by many entries searched once
// rather than once per entry below it. The entries it has answered must not
// change while it is in use; new entries may join.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/data/DatabaseEntry.h"

template <size_t KeyCount>
class DatabaseKeyScan {
public:
    using Keys = std::array<std::string_view, KeyCount>;
    using Row = std::array<const DatabaseValue*, KeyCount>;

    explicit DatabaseKeyScan(const Keys& keys) : keys_(keys) {
        for (size_t k = 0; k < KeyCount; ++k) hashes_[k] = mixedHashNoCase(keys[k]);
    }

    // out[k] is what entry->findValue(keys[k]) gives. An entry with no
    // overriding entries answers with its own values, then with its base's
    // answers: what findValues gives.
    void find(const DatabaseEntry* entry, const DatabaseValue** out) {
        if (entry->hasOverriders()) {
            entry->findValues(keys_.data(), KeyCount, out);
            return;
        }
        const Row* below = entry->base ? &answersOf(entry->base) : nullptr;
        for (size_t k = 0; k < KeyCount; ++k) {
            out[k] = entry->ownValue(keys_[k], hashes_[k]);
            if (!out[k] && below) out[k] = (*below)[k];
        }
    }

private:
    const Row& answersOf(const DatabaseEntry* entry) {
        if (const Row* known = lookUp(entry)) return *known;
        // The chain up to the first entry answered already, answered from the
        // top down.
        chain_.clear();
        for (const DatabaseEntry* p = entry; p && !lookUp(p); p = p->hasOverriders() ? nullptr : p->base)
            chain_.push_back(p);
        const Row* row = nullptr;
        for (size_t i = chain_.size(); i-- > 0;) {
            Row answers;
            find(chain_[i], answers.data());
            row = insert(chain_[i], answers);
        }
        return *row;
    }

    // The answered entries: an open-addressing table at most half full.
    static size_t slotOf(const DatabaseEntry* entry, size_t mask) {
        return size_t((uint64_t(reinterpret_cast<uintptr_t>(entry)) * 0x9E3779B97F4A7C15ull) >> 32) & mask;
    }
    const Row* lookUp(const DatabaseEntry* entry) const {
        if (capacity_ == 0) return nullptr;
        for (size_t i = slotOf(entry, capacity_ - 1);; i = (i + 1) & (capacity_ - 1)) {
            if (slots_[i].entry == entry) return &slots_[i].row;
            if (!slots_[i].entry) return nullptr;
        }
    }
    const Row* insert(const DatabaseEntry* entry, const Row& row) {
        if ((count_ + 1) * 2 > capacity_) grow();
        size_t i = slotOf(entry, capacity_ - 1);
        while (slots_[i].entry) i = (i + 1) & (capacity_ - 1);
        slots_[i] = Slot{entry, row};
        ++count_;
        return &slots_[i].row;
    }
    void grow() {
        std::unique_ptr<Slot[]> old = std::move(slots_);
        const size_t oldCapacity = capacity_;
        capacity_ = capacity_ ? capacity_ * 2 : 1024;
        slots_.reset(new Slot[capacity_]());
        count_ = 0;
        for (size_t i = 0; i < oldCapacity; ++i)
            if (old[i].entry) insert(old[i].entry, old[i].row);
    }

    struct Slot {
        const DatabaseEntry* entry;
        Row row;
    };
    Keys keys_;
    std::array<uint32_t, KeyCount> hashes_{};
    std::unique_ptr<Slot[]> slots_;
    size_t capacity_ = 0;
    size_t count_ = 0;
    std::vector<const DatabaseEntry*> chain_;
};
