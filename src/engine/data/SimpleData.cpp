/*
 * Forwards key reads to the object's database entry and answers zero values without one; the
 * setters all end in setEntry.
 */
#include "engine/data/SimpleData.h"

#include "engine/data/Database.h"
#include "engine/net/BitStream.h"

SimpleData::~SimpleData() = default;

int32_t SimpleData::getInt(std::string_view key) const { return entry_ ? entry_->getInt(key) : 0; }

bool SimpleData::getBool(std::string_view key) const { return entry_ && entry_->getInt(key) != 0; }

float SimpleData::getFloat(std::string_view key) const { return entry_ ? entry_->getFloat(key, 0.0f) : 0.0f; }

void SimpleData::loadFromDatabase(DatabaseEntry*) {}

void SimpleData::setEntry(DatabaseEntry* entry) {
    if (entry == entry_) return;
    entry_ = entry;
    // entry_ is stored first, so an override can already use getInt and the other getters.
    loadFromDatabase(entry);
}

void SimpleData::setEntryByName(std::string_view name) { setEntry(gDatabase ? gDatabase->findEntry(name) : nullptr); }

// With no database this clears the entry, and loadFromDatabase gets null if there was one before.
void SimpleData::setEntryByHandle(DatabaseIndex index) { setEntry(gDatabase ? gDatabase->getEntry(index) : nullptr); }

std::string SimpleData::entryName() const { return entry_ ? entry_->name : std::string(); }

int32_t SimpleData::entryType() const { return entry_ ? entry_->getType() : 0; }

void writeEntryName(const SimpleData* object, BitStream& stream) {
    stream.writeString(object ? object->entryName() : std::string());
}
