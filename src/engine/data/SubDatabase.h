#pragma once
// The table of one database file (or of one linked index that receives the
// entries generated from another file's entries).
#include <cstdint>
#include <string>
#include <vector>

struct SubDatabase {
    std::string name;          // the database file's name as listed
    int32_t index = 0;         // 0 to 9999
    int32_t linkedIndex = -1;  // receives entries generated from this one's; -1 none
    int32_t firstPosition = -1;
    int32_t count = 0;  // entries added so far: the next entry's ordinal
    // The table position of each ordinal. Loaded entries lie consecutively
    // from firstPosition, but generated ones are appended wherever the table
    // ends, so an index is resolved through this list.
    std::vector<int32_t> positions;
};
