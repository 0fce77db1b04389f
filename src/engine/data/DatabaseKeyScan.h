#pragma once
// The values of a few keys for many entries in one pass over the data (the
// items at start-up, say), each base shared by many entries searched once
// rather than once per entry below it. Entries must not change while a scan
// is in use.
#include <array>
#include <cstddef>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/data/DatabaseEntry.h"

template <size_t KeyCount>
class DatabaseKeyScan {
public:
    using Keys = std::array<std::string_view, KeyCount>;
    using Row = std::array<const DatabaseValue*, KeyCount>;

    explicit DatabaseKeyScan(const Keys& keys) : keys_(keys) {}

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
            out[k] = entry->ownValue(keys_[k]);
            if (!out[k] && below) out[k] = (*below)[k];
        }
    }

private:
    const Row& answersOf(const DatabaseEntry* entry) {
        // The chain up to the first entry answered already, answered from the
        // top down.
        chain_.clear();
        for (const DatabaseEntry* p = entry; p && !known_.count(p); p = p->hasOverriders() ? nullptr : p->base)
            chain_.push_back(p);
        for (size_t i = chain_.size(); i-- > 0;) {
            Row row;
            find(chain_[i], row.data());
            known_.emplace(chain_[i], row);
        }
        return known_.at(entry);
    }

    Keys keys_;
    std::unordered_map<const DatabaseEntry*, Row> known_;
    std::vector<const DatabaseEntry*> chain_;
};
