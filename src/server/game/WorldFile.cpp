// The world file: the running world kept from one run to the next in
// "chars/<player>.wld", one byte-mode stream that opens with its version.
// Older files are read by the version each field arrived in. Nothing in the
// file is trusted: every count is bounded by a cap and by what remains, and
// a record that cannot be made ends the reading with a warning.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Print.h"
#include "engine/core/RandomSystem.h"
#include "engine/files/FilePaths.h"
#include "engine/files/FileSystem.h"
#include "engine/files/SaveVersions.h"
#include "engine/net/BitStream.h"
#include "gamedata/GameData.h"
#include "server/Actor.h"
#include "server/Diplomacy.h"
#include "server/Entity.h"
#include "server/Game.h"
#include "server/GameSystems.h"
#include "server/LevelIndex.h"
#include "server/Player.h"
#include "server/PlayerRoster.h"
#include "server/QuestBook.h"
#include "server/ServerSystem.h"
#include "server/Spawner.h"
#include "server/Town.h"
#include "worldgen/SpawnSystem.h"
#include "worldgen/WeatherSystem.h"
#include "worldgen/World.h"
#include "worldgen/WorldModifier.h"

namespace {
// A file's day of the year before it kept one: midsummer.
constexpr int32_t kDefaultDayOfYear = 180;

// Caps on what a file may ask for, far above any world the program makes.
constexpr int32_t kMaxLevelRecords = 4096;
constexpr int32_t kMaxTownNpcs = Game::kEntitySlots;
constexpr uint32_t kMaxQuests = 4096;
constexpr uint32_t kMaxSavedFlags = 65536;
constexpr size_t kMaxNameLength = 1024;
// The table holds 1500; entries past it are made and dropped, but not
// without end.
constexpr int32_t kMaxEntityEntries = 16 * Game::kEntitySlots;

const char* const kFolder = "chars";
const char* const kExtension = "wld";

std::string worldFileName(const std::string& name) { return makeSaveFileName(kFolder, name, kExtension); }

// Whether count records of at least minBytes each can still be in the stream.
bool fits(int64_t count, int64_t minBytes, const BitStream& stream) {
    return count >= 0 && count * minBytes * 8 <= stream.remainingBits();
}

bool fail(BitStream& stream, std::string& why, const std::string& what) {
    stream.markFailed();
    why = what;
    return false;
}

// Only entities that can be made again from their header are written: the
// reader cannot step over a record it cannot make. Covenants are not kept,
// so neither is what belongs to one (its lifestone, pedestals and members):
// a player's covenant builds its town again when its hero joins.
bool isSavedInWorldFile(const Entity* entity) {
    return entity && entity->isSavedWithWorld() && entity->hasModel() && entity->getEntry() &&
           entity->entityNumber() >= 0 && entity->covenantIndex() < 0;
}
}  // namespace

bool Game::saveWorld(const std::string& name) {
    if (!started_ || !gFileSystem || name.empty()) return false;
    const int32_t local = gServerSystem ? gServerSystem->getLocalPlayerIndex() : -1;
    const Entity* hero = getEntity(local);
    if (!hero || hero->getEntityType() != EntityTypeCode::Player) return false;
    const std::string fileName = worldFileName(name);
    if (keepWorldFile_) {
        printWarning("The world is not saved: %s was damaged when it was read and is kept as it is\n",
                     fileName.c_str());
        return false;
    }
    BitStream stream;
    writeWorld(stream);
    const bool saved = gFileSystem->saveFileSafely(fileName, stream.data(), size_t(stream.size()));
    if (!saved) printWarning("The world could not be written to %s\n", fileName.c_str());
    return saved;
}

void Game::writeWorld(BitStream& stream) const {
    stream.writeInt(32, kSaveFileVersion);
    // 2-7: what the World was built from.
    const bool built = gWorld && gWorld->isBuilt();
    stream.writeString(built ? gWorld->name : std::string());
    stream.writeInt(32, built ? gWorld->difficulty : 0);
    stream.writeUInt(32, built ? uint32_t(gWorld->seed) : 0u);
    stream.writeInt(32, built ? gWorld->startLevelOffset : 0);
    stream.writeInt(32, built && (gWorld->mapMask & 2) != 0 ? 1 : 0);
    const bool sized = built && gWorld->selectedSize >= 0 && size_t(gWorld->selectedSize) < gWorld->worldSizes.size();
    stream.writeString(sized ? gWorld->worldSizes[size_t(gWorld->selectedSize)].name : std::string());
    // 8-9: the level records.
    const auto& records = levels_->levelRecords();
    stream.writeInt(32, int32_t(records.size()));
    for (const auto& record : records) record->write(stream);
    // 10-20: the clock and the world's state.
    stream.writeInt(32, clock_.days);
    stream.writeInt(32, clock_.hours);
    stream.writeInt(32, clock_.minutes);
    stream.writeFloat(clock_.seconds);
    stream.writeDouble(timeOfDay_);
    stream.writeInt(32, dayOfYear);
    stream.writeBool(roster_->hasPlayerLeftTown());
    stream.writeBool(diplomacy_->isWorldEnded());
    stream.writeBool(diplomacy_->isTownSavedDone());
    stream.writeBool(diplomacy_->isWorldWon());
    stream.writeBool(diplomacy_->isWorldLost());
    // 21-24.
    if (gFactionSystem) {
        gFactionSystem->saveReputations(stream);
    } else {
        stream.writeUInt(32, 0u);
    }
    spawner_->weather().save(stream);
    WorldRecords& worldRecords = diplomacy_->records();
    stream.writeStringList(worldRecords.worldStrings);
    WorldModifier::save(spawner_->worldModifiers(), stream);
    // 25: the entities, in slot order.
    for (const EntitySlot& slot : entityTable_) {
        if (!isSavedInWorldFile(slot.entity)) continue;
        stream.writeBool(true);
        Entity::writeSaveHeader(stream, slot.entity);
        slot.entity->save(stream);
    }
    stream.writeBool(false);
    // 26-27: the town's people by their numbers at saving.
    const auto& npcs = town_->townNpcs();
    stream.writeInt(32, int32_t(npcs.size()));
    for (const SafePointer<Actor>& npc : npcs) stream.writeInt(32, npc ? npc->entityNumber() : -1);
    // 28.
    if (gFactionSystem) {
        gFactionSystem->saveRelationships(stream);
    } else {
        stream.writeBool(false);
    }
    // 29-30: a quest has no world record of its own yet, so none is kept.
    stream.writeUInt(32, 0u);
    // 31-37.
    stream.writeUInt(32, uint32_t(worldRecords.savedFlags.size()));
    for (const WorldRecords::SavedFlag& flag : worldRecords.savedFlags) {
        stream.writeUInt(32, flag.value);
        stream.writeBool(flag.flag);
    }
    stream.writeInt(32, worldRecords.worldRecordA.value);
    stream.writeString(worldRecords.worldRecordA.text);
    stream.writeInt(32, worldRecords.worldRecordB.value);
    stream.writeString(worldRecords.worldRecordB.text);
    for (int32_t value : worldRecords.worldValues) stream.writeInt(32, value);
}

void Game::loadWorld(const std::string& name) {
    keepWorldFile_ = false;
    if (started_ || !gFileSystem || name.empty()) return;
    const std::string fileName = worldFileName(name);
    if (!gFileSystem->fileExists(WritableUser, fileName)) {
        printWarning("There is no saved world %s: the world stays empty\n", fileName.c_str());
        return;
    }
    BitStream stream;
    if (!gFileSystem->loadIntoBitStream(fileName, stream)) {
        // Kept: a file that cannot be read now may be read in another run.
        keepWorldFile_ = true;
        printWarning("The saved world %s cannot be read; it is kept as it is\n", fileName.c_str());
        return;
    }
    stream.rewind();
    std::string why;
    if (readWorld(stream, fileName, why)) return;
    keepWorldFile_ = true;
    printWarning("The saved world %s is damaged (%s): what came before is kept, and the file is not written over\n",
                 fileName.c_str(), why.c_str());
}

bool Game::readWorld(BitStream& stream, const std::string& fileName, std::string& why) {
    const int32_t version = stream.readInt(32);
    if (stream.hasFailed()) return fail(stream, why, "it holds no version");
    requireSaveVersion(version, fileName);
    if (!gWorld || !gGameData) return fail(stream, why, "there is no world to build");

    // 2-7, then the World as it was built.
    const std::string adventure = stream.readString();
    const int32_t difficulty = stream.readInt(32);
    const uint32_t seed = stream.readUInt(32);
    const int32_t levelOffset = version >= SaveVersion::kWithMonsterLevelOffset ? stream.readInt(32) : 0;
    const int32_t expansion = version >= SaveVersion::kWithExpansionFlag ? stream.readInt(32) : 0;
    const std::string sizeName = version >= SaveVersion::kWithWorldSizeName ? stream.readString() : std::string();
    if (stream.hasFailed()) return fail(stream, why, "its header breaks off");
    if (adventure.size() > kMaxNameLength || sizeName.size() > kMaxNameLength || difficulty < 0 ||
        difficulty >= WorldDifficultyLevel::Count || levelOffset < 0 || levelOffset > 1000)
        return fail(stream, why, "its header is out of range");
    gWorld->reset();
    if (!sizeName.empty()) gWorld->worldSizeEntry = kNoDatabaseIndex;
    if (!gWorld->isBuilt() || gWorld->seed != int32_t(seed)) gWorld->seed = int32_t(seed);
    if (!gWorld->build(adventure, difficulty, levelOffset, sizeName, contentMask(expansion != 0)))
        return fail(stream, why, "its world cannot be built");
    if (gRandomSystem) gWorld->applySecretSeed(int32_t(gRandomSystem->step(RandomGeneral)));
    gWorld->addTownObserver();

    // 8-9: record i into level i, the ones past the world's levels dropped.
    levels_->createLevelRecords();
    auto& records = levels_->levelRecords();
    int32_t count = int32_t(records.size());
    if (version >= SaveVersion::kWithLevelRecordCount) count = stream.readInt(32);
    if (stream.hasFailed() || count < 0 || count > kMaxLevelRecords || !fits(count, 8, stream))
        return fail(stream, why, "its level record count is out of range");
    for (int32_t i = 0; i < count; ++i) {
        LevelRecord scratch;
        LevelRecord& record = size_t(i) < records.size() && records[size_t(i)] ? *records[size_t(i)] : scratch;
        if (!record.read(stream, version))
            return fail(stream, why, "level record " + std::to_string(i) + " breaks off");
    }

    // 10-20.
    GameClock clock;
    clock.days = stream.readInt(32);
    clock.hours = stream.readInt(32);
    clock.minutes = stream.readInt(32);
    clock.seconds = stream.readFloat();
    const double timeOfDay = stream.readDouble();
    const int32_t day = version >= SaveVersion::kWithDayOfYear ? stream.readInt(32) : kDefaultDayOfYear;
    const bool leftTown = stream.readBool();
    const bool ended = stream.readBool();
    const bool townSaved = version >= SaveVersion::kWithTownSavedDone && stream.readBool();
    const bool won = version >= SaveVersion::kWithWinAndLoss && stream.readBool();
    const bool lost = version >= SaveVersion::kWithWinAndLoss && stream.readBool();
    if (stream.hasFailed()) return fail(stream, why, "the clock breaks off");
    if (!(timeOfDay >= 0.0 && timeOfDay <= 24.0) || day < 0 || day >= 360 || clock.days < 0 ||
        !(clock.seconds >= 0.0f && clock.seconds < 60.0f))
        return fail(stream, why, "the clock is out of range");
    clock.normalize();
    clock_ = clock;
    timeOfDay_ = timeOfDay;
    dayOfYear = day;
    if (leftTown) roster_->markPlayerLeftTown();
    diplomacy_->restoreWorldEnd(ended, townSaved, won, lost);

    // 21-24, the modifiers then applied in order.
    // Without factions the record is written empty; one that is not cannot be kept.
    const bool reputationsRead =
        gFactionSystem ? gFactionSystem->loadReputations(stream) : stream.readUInt(32) == 0u && !stream.hasFailed();
    if (!reputationsRead) return fail(stream, why, "the factions' reputations break off");
    if (version >= SaveVersion::kWithWeather && !spawner_->weather().load(stream))
        return fail(stream, why, "the weather breaks off");
    WorldRecords& worldRecords = diplomacy_->records();
    stream.readStringList(worldRecords.worldStrings);
    if (stream.hasFailed()) return fail(stream, why, "the world's strings break off");
    spawner_->loadWorldModifiers(stream);
    if (stream.hasFailed()) return fail(stream, why, "the world modifiers break off");

    // 25: each entity made from its header, then reading its own record.
    for (int32_t entries = 0; stream.readBool(); ++entries) {
        if (entries >= kMaxEntityEntries) return fail(stream, why, "it holds more entities than a world can");
        WorldPosition position;
        int32_t facing = 0, number = -1;
        std::string modelFile, entryName;
        if (!Entity::readSaveHeader(stream, version, position, facing, modelFile, entryName, number))
            return fail(stream, why, "an entity's header breaks off");
        const bool onLevel = position.level >= 0 && position.level < gWorld->getLevelCount();
        EntityBase* made = onLevel && gSpawnSystem
                               ? gSpawnSystem->createObject(modelFile, position, facing, entryName, true, false)
                               : nullptr;
        auto* entity = dynamic_cast<Entity*>(made);
        if (!entity) delete made;
        if (!entity)
            return fail(stream, why,
                        "an entity of " + entryName + " (" + modelFile + ") on level " +
                            std::to_string(position.level) + " cannot be made; the rest is not read");
        if (!entity->load(version, stream) || stream.hasFailed()) {
            deleteEntity(entity, true);
            return fail(stream, why, "the record of an entity of " + entryName + " breaks off");
        }
        if (entity->entityNumber() == -1) {
            delete entity;
            continue;
        }
        entity->onAddedToGame(false);
        entity->setSavedId(number);
    }
    if (stream.hasFailed()) return fail(stream, why, "the entities break off");

    // 26-27: the town's slots point at the actors by their saved numbers.
    const int32_t npcCount = stream.readInt(32);
    if (stream.hasFailed() || npcCount < 0 || npcCount > kMaxTownNpcs || !fits(npcCount, 4, stream))
        return fail(stream, why, "the town's people are out of range");
    std::vector<SafePointer<Actor>> npcs(static_cast<size_t>(npcCount));
    for (SafePointer<Actor>& npc : npcs) {
        const int32_t saved = stream.readInt(32);
        npc = saved >= 0 ? dynamic_cast<Actor*>(findEntityBySavedId(saved)) : nullptr;
    }
    town_->restoreTownNpcs(std::move(npcs));

    // The gates between levels and the stashes are made again, not kept.
    town_->createGates();
    town_->createStashes();

    // 28-30.
    if (version >= SaveVersion::kWithRelationships) {
        const bool read =
            gFactionSystem ? gFactionSystem->loadRelationships(stream) : !stream.readBool() && !stream.hasFailed();
        if (!read) return fail(stream, why, "the relationships break off");
    }
    const uint32_t quests = stream.readUInt(32);
    if (stream.hasFailed() || quests > kMaxQuests || !fits(quests, 4, stream))
        return fail(stream, why, "the quest count is out of range");
    for (uint32_t i = 0; i < quests; ++i) {
        // An empty entry holds nothing; a quest's own record cannot be read.
        if (stream.readBool())
            return fail(stream, why, "quest " + std::to_string(i) + " has a record this program cannot read");
    }

    // 31-37.
    if (version >= SaveVersion::kWithSavedFlags) {
        const uint32_t flags = stream.readUInt(32);
        if (stream.hasFailed() || flags > kMaxSavedFlags || !fits(flags, 8, stream))
            return fail(stream, why, "the saved flags are out of range");
        worldRecords.savedFlags.assign(flags, WorldRecords::SavedFlag{0u, true});
        for (WorldRecords::SavedFlag& flag : worldRecords.savedFlags) {
            flag.value = stream.readUInt(32);
            flag.flag = stream.readBool();
        }
    }
    if (version >= SaveVersion::kWithWorldRecords) {
        worldRecords.worldRecordA.value = stream.readInt(32);
        stream.readString(worldRecords.worldRecordA.text);
        worldRecords.worldRecordB.value = stream.readInt(32);
        stream.readString(worldRecords.worldRecordB.text);
        for (int32_t& value : worldRecords.worldValues) value = stream.readInt(32);
    }
    if (stream.hasFailed()) return fail(stream, why, "the world's records break off");
    return true;
}
