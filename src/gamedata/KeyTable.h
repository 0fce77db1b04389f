#pragma once
// Definitions with long lists of keys read them through a static table of
// rows {key, member} and one loop, not one statement per key: a function of
// a few hundred such statements takes long to compile, a table costs next to
// nothing. The rows are read in table order, so the messages of converters
// and the entry look-ups keep the order of the table. A row's kind follows
// from its member's type; an enumeration row adds its converter, a fallback and
// how it reads an empty name, an entry-list row whether names without an entry
// drop out.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gamedata/EntryReader.h"

class DatabaseEntry;

enum class KeyKind : uint8_t {
    Int,
    Float,
    Bool,
    Text,
    TextList,
    IntList,
    FloatList,
    Entry,
    EntryList,          // names without an entry drop out
    EntryListWithGaps,  // names without an entry keep their place as null
    Enum,               // an absent or empty name goes through the converter too
    EnumIfNamed,        // an absent or empty name reads the fallback, silently
    EnumList,
};

// How an enumeration row reads an absent or empty name: through the
// converter, which reports it (the fallback is then the value without an
// entry only), or as the fallback, silently.
enum class EmptyName : uint8_t { Converted, Fallback };

// Arguments of an entry-list row, as for EntryReader::getEntryList.
constexpr bool kDropMissing = true;
constexpr bool kKeepMissing = false;

template <typename T>
struct KeyRow {
    using Convert = int32_t (*)(std::string_view);

    constexpr KeyRow(const char* k, int32_t T::*m) : key(k), kind(KeyKind::Int), asInt(m) {}
    constexpr KeyRow(const char* k, float T::*m) : key(k), kind(KeyKind::Float), asFloat(m) {}
    constexpr KeyRow(const char* k, bool T::*m) : key(k), kind(KeyKind::Bool), asBool(m) {}
    constexpr KeyRow(const char* k, std::string T::*m) : key(k), kind(KeyKind::Text), asText(m) {}
    constexpr KeyRow(const char* k, std::vector<std::string> T::*m) : key(k), kind(KeyKind::TextList), asTextList(m) {}
    constexpr KeyRow(const char* k, std::vector<int32_t> T::*m) : key(k), kind(KeyKind::IntList), asIntList(m) {}
    constexpr KeyRow(const char* k, std::vector<float> T::*m) : key(k), kind(KeyKind::FloatList), asFloatList(m) {}
    constexpr KeyRow(const char* k, DatabaseEntry* T::*m) : key(k), kind(KeyKind::Entry), asEntry(m) {}
    constexpr KeyRow(const char* k, std::vector<DatabaseEntry*> T::*m, bool dropMissing)
        : key(k), kind(dropMissing ? KeyKind::EntryList : KeyKind::EntryListWithGaps), asEntryList(m) {}
    constexpr KeyRow(const char* k, int32_t T::*m, Convert c, int32_t f, EmptyName empty = EmptyName::Converted)
        : key(k),
          kind(empty == EmptyName::Converted ? KeyKind::Enum : KeyKind::EnumIfNamed),
          asInt(m),
          convert(c),
          fallback(f) {}
    constexpr KeyRow(const char* k, std::vector<int32_t> T::*m, Convert c)
        : key(k), kind(KeyKind::EnumList), asIntList(m), convert(c) {}

    const char* key;
    KeyKind kind;
    union {
        int32_t T::*asInt;
        float T::*asFloat;
        bool T::*asBool;
        std::string T::*asText;
        std::vector<std::string> T::*asTextList;
        std::vector<int32_t> T::*asIntList;
        std::vector<float> T::*asFloatList;
        DatabaseEntry* T::*asEntry;
        std::vector<DatabaseEntry*> T::*asEntryList;
    };
    Convert convert = nullptr;
    int32_t fallback = 0;
};

// Reads every row into object, in order.
template <typename T>
void readKeys(const EntryReader& r, T& object, const KeyRow<T>* rows, size_t count) {
    for (const KeyRow<T>* row = rows; row != rows + count; ++row) {
        switch (row->kind) {
            case KeyKind::Int:
                object.*row->asInt = r.getInt(row->key);
                break;
            case KeyKind::Float:
                object.*row->asFloat = r.getFloat(row->key);
                break;
            case KeyKind::Bool:
                object.*row->asBool = r.getBool(row->key);
                break;
            case KeyKind::Text:
                object.*row->asText = r.getString(row->key);
                break;
            case KeyKind::TextList:
                r.getStringList(row->key, object.*row->asTextList);
                break;
            case KeyKind::IntList:
                r.getIntList(row->key, object.*row->asIntList);
                break;
            case KeyKind::FloatList:
                r.getFloatList(row->key, object.*row->asFloatList);
                break;
            case KeyKind::Entry:
                object.*row->asEntry = r.getEntry(row->key);
                break;
            case KeyKind::EntryList:
            case KeyKind::EntryListWithGaps:
                r.getEntryList(row->key, row->kind == KeyKind::EntryList, object.*row->asEntryList);
                break;
            case KeyKind::Enum:
                object.*row->asInt = r.getEnum(row->key, row->convert, row->fallback);
                break;
            case KeyKind::EnumIfNamed: {
                const std::string name = r.getString(row->key);
                object.*row->asInt = name.empty() ? row->fallback : row->convert(name);
                break;
            }
            case KeyKind::EnumList:
                r.getEnumList(row->key, row->convert, object.*row->asIntList);
                break;
        }
    }
}

template <typename T, size_t N>
void readKeys(const EntryReader& r, T& object, const KeyRow<T> (&rows)[N]) {
    readKeys(r, object, rows, N);
}

// Copies every row's member from one object to another, as reading the rows
// into `to` would set them when `from` was read from the same entry; an
// enumeration row copies its value, so its converter reports nothing again.
template <typename T>
void copyKeys(const T& from, T& to, const KeyRow<T>* rows, size_t count) {
    for (const KeyRow<T>* row = rows; row != rows + count; ++row) {
        switch (row->kind) {
            case KeyKind::Int:
            case KeyKind::Enum:
            case KeyKind::EnumIfNamed:
                to.*row->asInt = from.*row->asInt;
                break;
            case KeyKind::Float:
                to.*row->asFloat = from.*row->asFloat;
                break;
            case KeyKind::Bool:
                to.*row->asBool = from.*row->asBool;
                break;
            case KeyKind::Text:
                to.*row->asText = from.*row->asText;
                break;
            case KeyKind::TextList:
                to.*row->asTextList = from.*row->asTextList;
                break;
            case KeyKind::IntList:
            case KeyKind::EnumList:
                to.*row->asIntList = from.*row->asIntList;
                break;
            case KeyKind::FloatList:
                to.*row->asFloatList = from.*row->asFloatList;
                break;
            case KeyKind::Entry:
                to.*row->asEntry = from.*row->asEntry;
                break;
            case KeyKind::EntryList:
            case KeyKind::EntryListWithGaps:
                to.*row->asEntryList = from.*row->asEntryList;
                break;
        }
    }
}

template <typename T, size_t N>
void copyKeys(const T& from, T& to, const KeyRow<T> (&rows)[N]) {
    copyKeys(from, to, rows, N);
}
