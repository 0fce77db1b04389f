#pragma once
// The two stash files every hero of the user can reach, in the user folder:
// "chars/global.sav" holds the hero's shared stash and its eight bags (groups
// 27 to 35), "chars/covenant.sav" the player covenant's whole inventory. Each
// is the version (kSaveFileVersion), then its inventory records in save form; each is
// written through the safe save and read only by its own reader.
#include <cstdint>
#include <string>

class BitStream;
class InventoryBase;

namespace sharedstash {

constexpr const char* kHeroFile = "chars/global.sav";
constexpr const char* kCovenantFile = "chars/covenant.sav";

enum class LoadResult { Missing, Loaded, Refused };

// The hero layout: the version and the nine group records.
void writeHeroLayout(const InventoryBase& inventory, BitStream& stream);
// Reads the nine groups into the inventory; a broken or newer record changes
// nothing and answers Refused.
LoadResult readHeroLayout(BitStream& stream, InventoryBase& inventory);
// The covenant layout: the version and the whole inventory record.
void writeCovenantLayout(const InventoryBase& inventory, BitStream& stream);
LoadResult readCovenantLayout(BitStream& stream, InventoryBase& inventory);

// The files. A load that refuses its file shows "Save game is either corrupt
// or from a newer version than the game: %s" as an error and keeps that file
// from being written over for the rest of the run; the save then answers
// false and writes nothing.
bool saveHeroStash(const InventoryBase& inventory);
LoadResult loadHeroStash(InventoryBase& inventory);
bool saveCovenantStash(const InventoryBase& inventory);
LoadResult loadCovenantStash(InventoryBase& inventory);

}  // namespace sharedstash
