/*
 * Gives definitions null-tolerant access to the keys of one database entry. Single values come
 * straight from the entry, while the enumeration and entry lists first collect names through
 * getStringList and then convert each one. Names of entries are resolved by findEntryOrNull, which
 * needs gDatabase to be set.
 */
#include "gamedata/EntryReader.h"

#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"

int32_t EntryReader::getInt(std::string_view key) const { return entry_ ? entry_->getInt(key) : 0; }

// Any non-zero number counts as true, so 2 and -1 do as well.
bool EntryReader::getBool(std::string_view key) const { return getInt(key) != 0; }

float EntryReader::getFloat(std::string_view key) const { return entry_ ? entry_->getFloat(key, 0.0f) : 0.0f; }

std::string EntryReader::getString(std::string_view key) const {
    return entry_ ? entry_->getString(key) : std::string();
}

void EntryReader::getStringList(std::string_view key, std::vector<std::string>& out) const {
    // Emptied even without an entry, so that reloading with null leaves no old values behind.
    out.clear();
    if (entry_) entry_->getStringList(key, out, true);
}

void EntryReader::getIntList(std::string_view key, std::vector<int32_t>& out) const {
    out.clear();
    if (entry_) entry_->getIntList(key, out, true);
}

void EntryReader::getFloatList(std::string_view key, std::vector<float>& out) const {
    out.clear();
    if (entry_) entry_->getFloatList(key, out, true);
}

// Gives one value per name, so the result keeps the positions of the names even where the
// converter falls back to its default.
void EntryReader::getEnumList(std::string_view key, int32_t (*convert)(std::string_view),
                              std::vector<int32_t>& out) const {
    std::vector<std::string> names;
    getStringList(key, names);
    out.clear();
    for (const std::string& name : names) out.push_back(convert(name));
}

// For the names A, X, B with X unknown, the result is A, B with dropMissing and A, null, B without
// it.
void EntryReader::getEntryList(std::string_view key, bool dropMissing, std::vector<DatabaseEntry*>& out) const {
    std::vector<std::string> names;
    getStringList(key, names);
    out.clear();
    for (const std::string& name : names) {
        DatabaseEntry* entry = findEntryOrNull(name);
        if (entry || !dropMissing) out.push_back(entry);
    }
}

DatabaseEntry* EntryReader::getEntry(std::string_view key) const {
    return entry_ ? findEntryOrNull(entry_->getString(key)) : nullptr;
}

// The fallback replaces only a missing entry. With an entry, the converter's own default applies
// to an absent key.
int32_t EntryReader::getEnum(std::string_view key, int32_t (*convert)(std::string_view), int32_t fallback) const {
    if (!entry_) return fallback;
    return convert(entry_->getString(key));
}

// Tells a key stored as 0 from an absent one, which getInt cannot.
bool EntryReader::has(std::string_view key) const { return entry_ && entry_->findValue(key) != nullptr; }

DatabaseEntry* findEntryOrNull(std::string_view name) {
    if (name.empty() || !gDatabase) return nullptr;
    return gDatabase->findEntry(name);
}
