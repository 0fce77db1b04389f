#pragma once
// A count that grows with every change that can alter what a database
// lookup gives: a value set, an entry linked, made, added to a table or
// destroyed, a database made or destroyed. What was read of entries stays
// true while the count stays the same.
#include <cstdint>

uint64_t databaseChangeStamp();
void noteDatabaseChange();
