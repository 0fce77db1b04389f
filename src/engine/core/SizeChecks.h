#pragma once
// The one test every reader of binary data uses before it touches a table:
// does it lie inside what it was read from? Counts and offsets come from
// files and messages and may be anything, so nothing is multiplied first.
#include <cstdint>

// True when count records of recordSize bytes starting at offset lie inside
// size bytes.
inline bool tableFits(int64_t offset, int64_t count, int64_t recordSize, int64_t size) {
    if (offset < 0 || count < 0 || recordSize < 0 || size < 0 || offset > size) return false;
    if (recordSize == 0 || count == 0) return true;
    return count <= (size - offset) / recordSize;
}

// True when count records of recordSize units fit in the units that remain.
inline bool countFits(int64_t count, int64_t recordSize, int64_t remaining) {
    return tableFits(0, count, recordSize, remaining);
}
