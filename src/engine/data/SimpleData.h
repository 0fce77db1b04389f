#pragma once
// The root of every data-driven object: it remembers the database entry the
// object was made from and reads that entry's keys. Objects are built empty
// and then given their entry; subclasses read their fields in
// loadFromDatabase.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/data/DatabaseIndex.h"

class DatabaseEntry;

class SimpleData {
public:
    SimpleData() = default;
    virtual ~SimpleData();

    // 0 / false / 0 without an entry.
    virtual int32_t getInt(std::string_view key) const;
    virtual bool getBool(std::string_view key) const;
    virtual float getFloat(std::string_view key) const;
    // Subclasses read their keys here; also called with null.
    virtual void loadFromDatabase(DatabaseEntry* entry);

    // Stores a different entry and calls loadFromDatabase with it; setting
    // the same entry again does nothing.
    void setEntry(DatabaseEntry* entry);
    void setEntryByName(std::string_view name);
    void setEntryByHandle(DatabaseIndex index);

    DatabaseEntry* getEntry() const { return entry_; }
    // "" without an entry.
    std::string entryName() const;
    // The entry's type through its base chain; 0 without an entry.
    int32_t entryType() const;

protected:
    DatabaseEntry* entry_ = nullptr;
};

class BitStream;
// Writes the name of the object's database entry; an empty text when there is
// no object or it has no entry.
void writeEntryName(const SimpleData* object, BitStream& stream);
