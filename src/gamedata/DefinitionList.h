#pragma once
// An owned list of definitions of one kind. The list index is the
// definition's number (stored in stat arrays, saves and messages), so
// definitions are only ever appended, and deleted together with the list.
//
// Each element remembers the database entry it was made from: finders by name
// and by entry work for every kind without knowing the kind's class, and the
// registry can delete the elements while only the loader has seen the class
// (the deleter is captured when the first element is added).
#include <cstdint>
#include <vector>

class DatabaseEntry;

template <typename T>
class DefinitionList {
public:
    DefinitionList() = default;
    DefinitionList(const DefinitionList&) = delete;
    DefinitionList& operator=(const DefinitionList&) = delete;
    ~DefinitionList() { clear(); }

    // Takes ownership. T must be complete where this is called.
    void add(T* definition, DatabaseEntry* entry) {
        if (!deleter_) deleter_ = [](T* item) { delete item; };
        items_.push_back(definition);
        entries_.push_back(entry);
    }
    // Deletes every element in list order, then empties the list.
    void clear() {
        for (T* item : items_)
            if (item && deleter_) deleter_(item);
        items_.clear();
        entries_.clear();
    }

    int32_t size() const { return int32_t(items_.size()); }
    bool empty() const { return items_.empty(); }
    T* operator[](int32_t index) const { return items_[size_t(index)]; }
    // Null for an index outside the list.
    T* at(int32_t index) const { return index >= 0 && index < size() ? items_[size_t(index)] : nullptr; }
    DatabaseEntry* entryAt(int32_t index) const {
        return index >= 0 && index < size() ? entries_[size_t(index)] : nullptr;
    }
    // Position of the definition made from entry (pointer identity); -1 when
    // none or for a null entry.
    int32_t indexOfEntry(const DatabaseEntry* entry) const {
        if (!entry) return -1;
        for (size_t i = 0; i < entries_.size(); ++i)
            if (entries_[i] == entry) return int32_t(i);
        return -1;
    }
    // Position of the definition itself; -1 for null or a stranger.
    int32_t indexOf(const T* definition) const {
        if (!definition) return -1;
        for (size_t i = 0; i < items_.size(); ++i)
            if (items_[i] == definition) return int32_t(i);
        return -1;
    }

    // The entries in list order (null where a definition has none).
    const std::vector<DatabaseEntry*>& entries() const { return entries_; }

    typename std::vector<T*>::const_iterator begin() const { return items_.begin(); }
    typename std::vector<T*>::const_iterator end() const { return items_.end(); }

private:
    std::vector<T*> items_;
    std::vector<DatabaseEntry*> entries_;
    void (*deleter_)(T*) = nullptr;
};
