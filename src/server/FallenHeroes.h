#pragma once
// The heroes who fell in the Hardcore challenge, remembered across worlds and
// runs for the quests of later worlds: one list of the program, made empty at
// start-up, filled from the user's "chars/global.pwl" when a game starts and
// written back when the game is saved.
//
// The file, a byte-mode stream (every int 4 bytes little-endian, strings
// their bytes and a 0):
//
//   version          int, kSaveFileVersion when written; a newer one is not read
//   count            int
//   per record       name, money, level, depth, the inventory record in
//                    save form (the group count, 36, then every group), the
//                    killer's monster type name ("" for none)
//
// A record's items are kept in their save form until a quest asks for them.
//
// A file that cannot be read whole (short, damaged or newer) is reported
// with its path and why; the list starts empty and this run never writes
// over the file, so nothing in it is lost.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class BitStream;
class Entity;
class Inventory;
class ItemBase;
class MonsterTypeDefinition;
class Player;

struct FallenHero {
    FallenHero();
    ~FallenHero();
    FallenHero(const FallenHero&) = delete;
    FallenHero& operator=(const FallenHero&) = delete;

    std::string name;
    int32_t money = 0;
    int32_t level = 0;
    int32_t depth = 1;
    const MonsterTypeDefinition* killer = nullptr;  // not owned

    // Main with its bags, Equipment and Bag1 to Bag4; outside Main only
    // items of rarity Rare and above. Made from the kept record the first
    // time it is asked for.
    Inventory& items();
    // The items as a record (the inventory's save form) until they are
    // asked for: a list of thousands then holds bytes, not items.
    void keepRecord(std::vector<uint8_t> record, bool holdsItems);
    void writeItems(BitStream& stream) const;
    // Whether any group after Main holds an item.
    bool holdsItemsOutsideMain() const;

private:
    std::vector<uint8_t> record_;
    bool recordHoldsItems_ = false;
    std::unique_ptr<Inventory> inventory_;
};

class FallenHeroList {
public:
    // The least bytes a record takes: an empty name, three ints, a group
    // count of 0 and an empty killer name. Counts above what the bytes left
    // can hold are refused before anything is made.
    static constexpr int64_t kMinRecordBytes = 1 + 3 * 4 + 4 + 1;

    // "chars/global.pwl" in the user's folder.
    static std::string fileName();

    // A new record of the hero as it fell; nothing unless it plays Hardcore.
    void record(Player* player, Entity* killer);
    // A record whose depth lies in [minDepth, maxDepth] and that still holds
    // items outside Main, drawn from random stream 0; -1 when none.
    int32_t pick(int32_t minDepth, int32_t maxDepth) const;
    // "" for an index outside the list.
    std::string heroName(int32_t index) const;
    // Up to count of the record's items outside Main, drawn at random and
    // appended to out; with remove they leave the record and are the
    // caller's, else they stay the record's and out only points at them.
    void takeItems(int32_t count, bool remove, std::vector<ItemBase*>& out, int32_t index);

    void write(BitStream& stream) const;
    // Replaces the list with the stream's records; false, with the reason in
    // why and the list empty, for a stream that is not a whole file.
    bool read(BitStream& stream, std::string& why);
    // Writes the file safely; false when it was not written (a bad file
    // found by the last load is kept as it is).
    bool save() const;
    // Reads the file; a missing one gives an empty list, a bad one a warning
    // and an empty list.
    void load();
    void clear();

    int32_t size() const { return int32_t(heroes_.size()); }
    FallenHero* at(int32_t index) const {
        return index >= 0 && index < size() ? heroes_[size_t(index)].get() : nullptr;
    }
    // Set when the last load met a file it could not read.
    bool keepsBadFile() const { return keepBadFile_; }

private:
    std::vector<std::unique_ptr<FallenHero>> heroes_;
    bool keepBadFile_ = false;
};

// The program's list; null outside the "fallenHeroes" row's life.
extern FallenHeroList* gFallenHeroes;
