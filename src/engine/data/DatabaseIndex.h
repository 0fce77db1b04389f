#pragma once
// The number of a database entry: sub-database index x 65536 + the entry's
// ordinal within its sub-database; -1 names no entry. Other records store it.
#include <cstdint>

using DatabaseIndex = int32_t;

constexpr DatabaseIndex kNoDatabaseIndex = -1;
constexpr int32_t kMaxSubDatabaseIndex = 9999;
constexpr int32_t kMaxEntriesPerSubDatabase = 65536;

constexpr DatabaseIndex makeDatabaseIndex(int32_t subDatabase, int32_t ordinal) {
    return subDatabase * kMaxEntriesPerSubDatabase + ordinal;
}
constexpr int32_t subDatabaseOf(DatabaseIndex index) { return index >> 16; }
constexpr int32_t ordinalOf(DatabaseIndex index) { return index & 0xFFFF; }
