/*
 * Keeps the heroes who died under the hardcore challenge, each with a filtered copy of its items,
 * and carries the list to and from one user file. A death adds an entry; later a caller picks an
 * entry by depth and draws random items from it. An entry's items exist either as serialized bytes
 * or as a live inventory, and the bytes are unpacked only when the items are first asked for. A
 * file that load() rejects also blocks save(), so it stays on disk untouched until another load()
 * succeeds or finds no file.
 */
#include "server/FallenHeroes.h"

#include <algorithm>

#include "engine/core/Print.h"
#include "engine/core/RandomSystem.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/files/FilePaths.h"
#include "engine/files/FileSystem.h"
#include "engine/files/SaveVersions.h"
#include "engine/files/UserFiles.h"
#include "engine/net/BitStream.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterTypeDefinition.h"
#include "server/Actor.h"
#include "server/Player.h"
#include "server/objects/Item.h"
#include "worldgen/World.h"

FallenHeroList* gFallenHeroes = nullptr;

namespace {
// Main holds the bags themselves; the groups after it hold what quests hand
// out.
constexpr int32_t kFirstItemGroup = 1;
// A count, not a last index: groups 0 to 5 are copied from the dead hero.
constexpr int32_t kCopiedGroups = 6;

// Taking an item out of one of these groups may take away a bag, so takeItems() rebuilds the bag
// groups after it.
bool isBagHolderGroup(int32_t group) {
    return group == InventoryGroupIndex::Main || group == InventoryGroupIndex::Stash ||
           group == InventoryGroupIndex::SharedStash || group == InventoryGroupIndex::Loot;
}

bool anyItemOutsideMain(const Inventory& inventory) {
    for (int32_t group = kFirstItemGroup; group < InventoryBase::kGroupCount; ++group)
        if (inventory.countItems(group) > 0) return true;
    return false;
}

// Gives the same bytes that writeItems() produces from a live inventory, in the layout of
// kSaveFileVersion, which is the version items() reads them with.
std::vector<uint8_t> recordOf(const Inventory& inventory) {
    BitStream stream;
    inventory.write(stream, true);
    return stream.bytes();
}
}  // namespace

FallenHero::FallenHero() = default;
FallenHero::~FallenHero() = default;

// The first call unpacks the record; from then on the inventory is the only copy, so changes made
// through the reference are what writeItems() saves. The reference holds until keepRecord() drops
// the inventory. Without a record the hero gets an empty inventory.
Inventory& FallenHero::items() {
    if (!inventory_) {
        inventory_ = std::make_unique<Inventory>(nullptr);
        if (!record_.empty()) {
            BitStream stream;
            stream.appendBytes(record_.data(), record_.size());
            stream.rewind();
            inventory_->read(stream, true, true, kSaveFileVersion);
        }
        // Swapping with an empty vector gives the memory back, which clear() would not do.
        std::vector<uint8_t>().swap(record_);
    }
    return *inventory_;
}

// The caller must work out holdsItems from the same items as the record, because
// holdsItemsOutsideMain() trusts it without unpacking anything.
void FallenHero::keepRecord(std::vector<uint8_t> record, bool holdsItems) {
    inventory_.reset();
    record_ = std::move(record);
    recordHoldsItems_ = holdsItems;
}

// With neither an inventory nor a record, an empty inventory is still written: read() expects one
// in each entry and would otherwise take the killer's name for items.
void FallenHero::writeItems(BitStream& stream) const {
    if (inventory_)
        inventory_->write(stream, true);
    else if (!record_.empty())
        stream.appendBytes(record_.data(), record_.size());
    else
        Inventory(nullptr).write(stream, true);
}

// Answers from the stored flag while the items are still packed, so pick() can go through the
// whole list without unpacking any hero.
bool FallenHero::holdsItemsOutsideMain() const {
    return inventory_ ? anyItemOutsideMain(*inventory_) : recordHoldsItems_;
}

std::string FallenHeroList::fileName() { return userFilePath("global", "pwl"); }

void Player::recordFallenHero(Player* player, Entity* killer) {
    if (gFallenHeroes) gFallenHeroes->record(player, killer);
}

void FallenHeroList::record(Player* player, Entity* killer) {
    if (!player || !player->hasHardcoreChallenge()) return;
    auto hero = std::make_unique<FallenHero>();
    hero->name = player->name();
    hero->money = player->stats().get(CharacterStat::Money);
    hero->level = player->stats().get(CharacterStat::Level);
    const int32_t area = player->position().level;
    // The depth is the monster level of the area the hero died in, or 1 when there is no world or
    // the area is out of its range.
    hero->depth = gWorld && area >= 0 && area < gWorld->getLevelCount() ? gWorld->getLevelMonsterLevel(area) : 1;
    Inventory copy(nullptr);
    if (const Inventory* carried = player->inventory())
        for (int32_t group = 0; group < kCopiedGroups; ++group) copy.copyGroupFrom(group, *carried);
    // Starts after Main, so the bags there stay whatever their rarity; from the later groups
    // everything below Rare is dropped.
    for (int32_t group = kFirstItemGroup; group < InventoryBase::kGroupCount; ++group) {
        InventorySlotGroup* slots = copy.getGroup(group);
        for (int32_t slot = 0; slots && slot < slots->slotCount; ++slot) {
            const ItemBase* item = slots->itemAt(slot);
            if (item && item->rarity < ItemRarity::Rare) slots->deleteItem(slot);
        }
    }
    hero->keepRecord(recordOf(copy), anyItemOutsideMain(copy));
    // The cast gives null for a missing killer and for one that is no Actor, such as another hero;
    // no monster type is recorded then.
    if (const auto* actor = dynamic_cast<const Actor*>(killer)) hero->killer = actor->monsterType();
    heroes_.push_back(std::move(hero));
}

// Both depth bounds are inclusive, and heroes with nothing outside Main are passed over. Returns
// an index into the list, or -1 when nobody fits.
int32_t FallenHeroList::pick(int32_t minDepth, int32_t maxDepth) const {
    std::vector<int32_t> candidates;
    for (int32_t i = 0; i < size(); ++i) {
        const FallenHero& hero = *heroes_[size_t(i)];
        if (hero.depth >= minDepth && hero.depth <= maxDepth && hero.holdsItemsOutsideMain()) candidates.push_back(i);
    }
    if (candidates.empty()) return -1;
    const auto n = int32_t(candidates.size());
    const float r = gRandomSystem ? gRandomSystem->randomFloat(0) : 0.0f;
    // Four candidates and r = 0.6 give 2.4, so entry 2. The minimum keeps an r of 1.0 from giving
    // 4, one past the end.
    const int32_t chosen = std::min(int32_t(float(n) * r), n - 1);
    return candidates[size_t(chosen)];
}

std::string FallenHeroList::heroName(int32_t index) const {
    const FallenHero* hero = at(index);
    return hero ? hero->name : std::string();
}

// Appends to out without clearing it. It can yield fewer than count items, since a pick whose
// group has closed is skipped and not replaced. Without remove, the pointers lead to items that
// still lie in the hero's inventory.
void FallenHeroList::takeItems(int32_t count, bool remove, std::vector<ItemBase*>& out, int32_t index) {
    FallenHero* hero = at(index);
    if (!hero || count < 1) return;
    struct Place {
        int32_t group, slot;
    };
    std::vector<Place> places;
    Inventory& inventory = hero->items();
    for (int32_t group = kFirstItemGroup; group < InventoryBase::kGroupCount; ++group) {
        const InventorySlotGroup* slots = inventory.getGroup(group);
        for (int32_t slot = 0; slots && slot < slots->slotCount; ++slot)
            if (slots->itemAt(slot)) places.push_back({group, slot});
    }
    std::vector<int32_t> chosen;
    // The sample holds indexes into places, not slot numbers.
    randomSample(int32_t(places.size()), count, chosen);
    for (int32_t i : chosen) {
        const Place place = places[size_t(i)];
        InventorySlotGroup* slots = inventory.getGroup(place.group);
        ItemBase* item = slots ? slots->itemAt(place.slot) : nullptr;
        // A bag taken earlier may have closed the group this item lay in.
        if (!item) continue;
        out.push_back(item);
        if (!remove) continue;
        slots->setItem(place.slot, nullptr);
        if (isBagHolderGroup(place.group)) inventory.refreshBagGroups();
    }
}

// The order of the fields must match read(). The killer goes out by name, since a pointer means
// nothing in the next run; an empty name stands for no known killer.
void FallenHeroList::write(BitStream& stream) const {
    stream.writeInt(32, kSaveFileVersion);
    stream.writeInt(32, size());
    for (const auto& hero : heroes_) {
        stream.writeString(hero->name);
        stream.writeInt(32, hero->money);
        stream.writeInt(32, hero->level);
        stream.writeInt(32, hero->depth);
        hero->writeItems(stream);
        stream.writeString(hero->killer && hero->killer->entry ? hero->killer->entry->name : std::string());
    }
}

// All or nothing: the old list is dropped first, and any failure leaves the list empty with the
// reason in why. Older versions are accepted, newer ones refused.
bool FallenHeroList::read(BitStream& stream, std::string& why) {
    clear();
    const int32_t version = stream.readInt(32);
    const int32_t count = stream.readInt(32);
    if (stream.hasFailed()) {
        why = "it is too short";
        return false;
    }
    if (version > kSaveFileVersion) {
        why = "it was written by a newer version (" + std::to_string(version) + ")";
        return false;
    }
    // Checks the count against the bits left before looping, so a damaged header cannot start a
    // huge read. The product is 64 bits wide because a count of 2,000,000,000 times 8 already
    // overflows 32.
    if (version < 0 || count < 0 || int64_t(count) * kMinRecordBytes * 8 > stream.remainingBits()) {
        why = "its header is damaged";
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        auto hero = std::make_unique<FallenHero>();
        stream.readString(hero->name);
        hero->money = stream.readInt(32);
        hero->level = stream.readInt(32);
        hero->depth = stream.readInt(32);
        // Read whole into items, so a damaged record fails here; kept as
        // the file has it when this version wrote it, else as it writes.
        Inventory items(nullptr);
        // start and end bracket the inventory's bytes, so they can be cut from the stream
        // unchanged below.
        const uint32_t start = stream.cursorByte();
        const bool inventoryRead = !stream.hasFailed() && items.read(stream, true, true, version);
        const uint32_t end = stream.cursorByte();
        const std::string killerName = stream.readString();
        if (!inventoryRead || stream.hasFailed()) {
            clear();
            why = "record " + std::to_string(i + 1) + " of " + std::to_string(count) + " is damaged";
            return false;
        }
        // The game data must be there before the list is read: without it every killer becomes
        // null, and the next save writes empty names.
        hero->killer = killerName.empty() || !gGameData ? nullptr : gGameData->findMonsterType(killerName);
        // Bytes of an older version are written anew, because items() reads every record as
        // kSaveFileVersion.
        std::vector<uint8_t> record = version == kSaveFileVersion
                                          ? std::vector<uint8_t>(stream.data() + start, stream.data() + end)
                                          : recordOf(items);
        hero->keepRecord(std::move(record), anyItemOutsideMain(items));
        heroes_.push_back(std::move(hero));
    }
    return true;
}

// Returns false without touching the disk while a rejected file is being kept.
bool FallenHeroList::save() const {
    if (keepBadFile_ || !gFileSystem) return false;
    BitStream stream;
    write(stream);
    const bool saved =
        gFileSystem->saveFileSafely(fileName(), stream.data(), size_t(stream.size()), FileSystem::OldFile::KeepAsBak);
    if (!saved) printWarning("The fallen heroes could not be written to %s\n", fileName().c_str());
    return saved;
}

// A missing file is no error: the list is empty and save() may create the file.
void FallenHeroList::load() {
    clear();
    keepBadFile_ = false;
    const std::string path = fileName();
    if (!gFileSystem || !gFileSystem->fileExists(WritableUser, path)) return;
    BitStream stream;
    std::string why;
    if (!gFileSystem->loadIntoBitStream(path, stream)) {
        why = "it cannot be read";
    } else {
        stream.rewind();
        if (read(stream, why)) return;
    }
    // From here save() refuses to write until load() runs again.
    keepBadFile_ = true;
    printWarning(
        "The fallen heroes file %s is not used: %s. No hero is remembered this run, and the file is kept "
        "as it is.\n",
        path.c_str(), why.c_str());
}

void FallenHeroList::clear() { heroes_.clear(); }
