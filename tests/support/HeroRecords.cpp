/*
 * Encodes the hero record a client sends on connecting and decodes the player state record it gets
 * back, one field at a time on a BitStream. The fields carry no tags, so the order and width of
 * the calls are the format, and a change in one place shifts everything after it. Bools written
 * ahead of optional parts, together with two game data settings, decide which parts are present.
 * The writer leaves its record untouched, while the reader fills a plain struct and passes
 * inventory, quests and gate flags to objects the caller owns.
 */
#include "HeroRecords.h"

#include "engine/core/GameClock.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/net/FieldRecord.h"
#include "gamedata/DataRefs.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "shared/InventoryBase.h"
#include "shared/QuestBase.h"
#include "worldgen/AreaFlagList.h"

namespace HeroRecords {
using namespace CharacterStat;
// clang-format off
const std::array<int32_t, kStateStats> kStateStatOrder = {
    BaseStrength, BaseDexterity, BaseVitality, BaseIntelligence, BaseSpirit,
    Strength, Dexterity, Vitality, Intelligence, Spirit,
    Power, MaxPower, PowerRising, Stamina, MaxStamina, Xp, XpNeeded, XpDebt,
    Attack, Defense, Block, Parry, Deflection, Evade, Dodge, Armor, Level,
    MinDamage, MaxDamage, AttackSpeed, SkillSpeed, AttributePointsLeft, SkillPointsLeft,
    Movement, Class, SkillTree1, SkillTree2, Money, Score, Lives,
    ResistanceFire, ResistanceCold, ResistancePoison, ResistanceLightning, ResistanceMagic,
    SecretsFound, SpecificSecrets, ReputationLevel, ReputationPoints, ReputationPointsNeeded,
    ArmorPiercing, DisarmTrap, Perception, LockPicking, LightIntensity,
    ExtraMoney, ItemsChance, MagicChance, Hunger};
// clang-format on

const std::array<int32_t, kChallenges> kChallengeBits = {65, 66, 67, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79};
}  // namespace HeroRecords

namespace {
// Has to stay in step with readPosition: the level as an integer, then x and y.
void writePosition(BitStream& stream, const WorldPosition& p) {
    stream.writeInt(32, p.level);
    stream.writeFloat(p.x);
    stream.writeFloat(p.y);
}

WorldPosition readPosition(BitStream& stream) {
    WorldPosition p;
    p.level = stream.readInt(32);
    p.x = stream.readFloat();
    p.y = stream.readFloat();
    return p;
}

// Writes exactly count values and no length. A shorter vector is padded with zeros and a longer
// one is cut: 3 values with a count of 135 go out as those 3 and 132 zeros.
void writeValues(BitStream& stream, const std::vector<int32_t>& values, int32_t count) {
    for (int32_t i = 0; i < count; ++i) stream.writeInt(32, size_t(i) < values.size() ? values[size_t(i)] : 0);
}

// 36 groups of no slots, each with its 30 empty entries.
void writeEmptyInventory(BitStream& stream) {
    // The group count goes first, then for each group a zero and its empty entries. An empty entry
    // is a single zero bit in a bit-packed stream but a whole 32-bit zero otherwise.
    stream.writeInt(32, HeroRecords::kGroups);
    for (int32_t group = 0; group < HeroRecords::kGroups; ++group) {
        stream.writeInt(32, 0);
        for (int32_t slot = 0; slot < InventoryBase::kNetworkSlots; ++slot) {
            if (stream.isBitPacked())
                stream.writeBits(0, 1);
            else
                stream.writeInt(32, 0);
        }
    }
}

// The quest record of an empty slot, network form.
void writeEmptyQuest(BitStream& stream) {
    // Nothing in the join record marks a slot as empty, so these fields need the same order and
    // widths as the network form QuestBase::write gives for a real quest.
    stream.writeInt(32, -1);  // level
    stream.writeUInt(32, 0);  // seed
    stream.writeInt(32, 0);   // progress
    writeDataRef(stream, kNoDatabaseIndex, false);
    GameClock{}.write(stream);
    stream.writeInt(32, 0);  // quest id
    stream.writeBool(false);
    stream.writeInt(32, QuestFailReason::None);
    stream.writeBool(false);
    stream.writeUInt(32, 0);
    stream.writeBool(false);
    stream.writeUInt(32, 0);
    stream.writeBool(false);
    writeMonsterTypeRef(stream, nullptr, false);
    writeDataRef(stream, kNoDatabaseIndex, false);
    writeDataRef(stream, kNoDatabaseIndex, false);
    stream.writeInt(32, 0);  // targets
    stream.writeBool(false);
}

// No length is written, so the reading side must already know how many flags to expect.
void writeFlags(BitStream& stream, const std::vector<bool>& flags) {
    for (bool flag : flags) stream.writeBool(flag);
}
}  // namespace

void writeJoinRecord(BitStream& stream, const JoinRecord& r) {
    // Without game data both options count as off, and their parts are left out.
    const bool bonuses = gGameData && gGameData->useNewCharSkillBonuses;
    const bool carryGates = gGameData && gGameData->carryGatesToNextWorld;
    stream.writeBool(r.existing);
    stream.writeString(r.name);
    if (!r.existing) {
        stream.writeInt(32, r.skillTree1);
        stream.writeInt(32, r.skillTree2);
        stream.writeInt(32, r.classIndex);
        stream.writeUInt(32, r.clientFlags);
        if (r.inventory)
            r.inventory->write(stream, false);
        else
            writeEmptyInventory(stream);
        // With the option on, the count is written even when there are no bonuses; with it off,
        // not even the count is sent.
        if (bonuses) {
            stream.writeInt(32, int32_t(r.bonuses.size()));
            for (const auto& [stat, points] : r.bonuses) {
                stream.writeInt(32, stat);
                stream.writeInt(32, points);
            }
        }
        for (bool challenge : r.challenges) stream.writeBool(challenge);
        return;
    }
    stream.writeInt(32, r.maxHealth);
    stream.writeInt(32, r.health);
    stream.writeInt(32, r.skillTree1);
    stream.writeInt(32, r.skillTree2);
    stream.writeInt(32, r.classIndex);
    stream.writeUInt(32, r.clientFlags);
    writeValues(stream, r.stats, HeroRecords::kStatCount);
    writeValues(stream, r.funStats, HeroRecords::kFunStatCount);
    if (r.inventory)
        r.inventory->write(stream, false);
    else
        writeEmptyInventory(stream);
    for (const QuestBase* quest : r.quests) {
        if (quest)
            quest->write(stream, false);
        else
            writeEmptyQuest(stream);
    }
    stream.writeBitSet(r.playerFlags);
    stream.writeBool(r.sameWorld);
    // The flag just written tells the reader whether two positions and the visited levels follow.
    if (r.sameWorld) {
        writePosition(stream, r.playerGate);
        writePosition(stream, r.raidGate);
        stream.writeBitSet(r.visitedLevels);
    }
    stream.writeInt(32, r.worldId);
    stream.writeUInt(32, r.worldStamp);
    stream.writeBool(r.sameWorldFlags);
    // When the flag is clear, the party and the activated list are dropped, and the carried list
    // goes out only if the game carries gates over.
    if (r.sameWorldFlags) {
        writeFlags(stream, r.activatedGates);
        writeFlags(stream, r.carriedGates);
        stream.writeIntList(r.party);
    } else if (carryGates) {
        writeFlags(stream, r.carriedGates);
    }
    stream.writeBool(r.hasPosition);
    if (r.hasPosition) writePosition(stream, r.position);
}

int32_t PlayerStateRecord::stat(int32_t characterStat) const {
    // The position in kStateStatOrder is also the position in stats: Strength is entry 5 there, so
    // its value is stats[5].
    for (size_t i = 0; i < HeroRecords::kStateStatOrder.size(); ++i)
        if (HeroRecords::kStateStatOrder[i] == characterStat) return stats[i];
    // A stat outside the list gives 0, which looks the same as a listed stat whose value is 0.
    return 0;
}

bool readPlayerStateRecord(BitStream& stream, PlayerStateRecord& r, InventoryBase& inventory,
                           const std::array<QuestBase*, HeroRecords::kQuestSlots>& quests, AreaFlagList& gates) {
    r.entityNumber = stream.readInt(32);
    r.model = stream.readString();
    r.animation = stream.readInt(32);
    r.animationState = stream.readInt(32);
    r.animationLoop = stream.readInt(32);
    for (int32_t& v : r.stats) v = stream.readInt(32);
    for (int32_t& v : r.derived) v = stream.readInt(32);
    r.playerGate = readPosition(stream);
    r.raidGate = readPosition(stream);
    for (int32_t& v : r.skills) v = stream.readInt(32);
    r.entityFlags = stream.readUInt(32);
    r.groupCount = stream.readInt(32);
    // The group count read above is only stored; the loop is bounded by kGroups. If the stream has
    // already failed no group is read, and the check after the first quest returns false.
    for (int32_t group = 0; group < HeroRecords::kGroups && !stream.hasFailed(); ++group)
        if (!inventory.readGroup(stream, true, false, kSaveFileVersion, group)) return false;
    r.name = stream.readString();
    stream.readIntList(r.party);
    for (int32_t& v : r.funStats) v = stream.readInt(32);
    r.entityState = stream.readUInt(32);
    // Each pointer is used without a null check, so the caller must supply a quest object for all
    // six slots.
    for (QuestBase* quest : quests) {
        quest->read(stream, true, false, kSaveFileVersion);
        if (stream.hasFailed()) return false;
    }
    if (!gates.readFlags(stream)) return false;
    r.autoTarget = stream.readInt(32);
    r.tradeRequest = stream.readInt(32);
    r.tradePartner = stream.readInt(32);
    r.tradeVersion = stream.readInt(32);
    r.partnerTradeVersion = stream.readInt(32);
    stream.readBitSet(r.visitedLevels, true);
    stream.readBitSet(r.playerFlags, true);
    r.combatMusic = stream.readInt(32);
    r.musicVolume = stream.readFloat();
    r.finalFlag = stream.readBool();
    // Covers the fields read since the gate flags. On false, the record and the caller's objects
    // may be partly filled.
    return !stream.hasFailed();
}
