#pragma once
// The generic loader of one definition kind: one definition per database
// entry of the kind's type, in database order (BaseOnly entries skipped),
// each built empty, given its entry and appended. No entry of the type gives
// an empty list, silently. Include this where a kind's loader is written.
#include <cstdint>

#include "engine/data/Database.h"
#include "gamedata/DefinitionList.h"

// load(definition, entry, index) reads the entry into a new definition;
// index is the position it is about to take in the list.
template <typename T, typename Load>
void loadEachEntryOfType(int32_t entryType, DefinitionList<T>& list, Load load) {
    if (!gDatabase) return;
    for (DatabaseEntry* entry = gDatabase->firstEntryOfType(entryType); entry;
         entry = gDatabase->nextEntryOfType(entry)) {
        T* definition = new T();
        load(*definition, entry, list.size());
        list.add(definition, entry);
    }
}

// The usual case: a SimpleData definition loads itself when given its entry;
// afterLoad(definition, index) is the kind's extra step (often nothing).
template <typename T, typename AfterLoad>
void loadSimpleDataOfType(int32_t entryType, DefinitionList<T>& list, AfterLoad afterLoad) {
    loadEachEntryOfType(entryType, list, [&](T& definition, DatabaseEntry* entry, int32_t index) {
        definition.setEntry(entry);
        afterLoad(definition, index);
    });
}

template <typename T>
void loadSimpleDataOfType(int32_t entryType, DefinitionList<T>& list) {
    loadSimpleDataOfType(entryType, list, [](T&, int32_t) {});
}
