#pragma once
// The Game's small operations on its lists.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/data/SafeClass.h"

class Entity;
class QuestBase;

// The index of the first null entry; -1 when there is none.
template <typename T>
int32_t findFreePointerSlot(const std::vector<T*>& list) {
    const auto found = std::find(list.begin(), list.end(), nullptr);
    return found == list.end() ? -1 : int32_t(found - list.begin());
}

// Appends every element of other.
template <typename T>
void appendAll(std::vector<T>& list, const std::vector<T>& other) {
    list.insert(list.end(), other.begin(), other.end());
}

// Deletes the element at the index and closes the gap; nothing outside.
template <typename T>
void deleteAt(std::vector<T*>& list, int32_t index) {
    if (index < 0 || size_t(index) >= list.size()) return;
    delete list[size_t(index)];
    list.erase(list.begin() + index);
}

// Deletes every quest and empties the list.
void deleteAllQuests(std::vector<QuestBase*>& list);

// Appends the entity's handle unless the list holds it already; true when
// it did.
bool addUniqueEntityHandle(std::vector<SafePointer<Entity>>& list, Entity* entity);
