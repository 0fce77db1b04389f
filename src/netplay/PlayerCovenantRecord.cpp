#include "netplay/PlayerCovenantRecord.h"

#include "engine/core/SizeChecks.h"
#include "engine/net/BitStream.h"
#include "gamedata/GameData.h"
#include "server/Entity.h"
#include "server/objects/Item.h"
#include "shared/RecruitBase.h"

namespace {
bool fail(BitStream& stream) {
    stream.markFailed();
    return false;
}

bool readIndexes(BitStream& stream, std::vector<int32_t>& out) {
    const int32_t count = stream.readInt(32);
    const int64_t each = stream.isBitPacked() ? 2 : 32;
    if (stream.hasFailed() || count < 0 || count > RecruitBase::kMaxListCount ||
        !countFits(count, each, stream.remainingBits()))
        return fail(stream);
    out.resize(size_t(count));
    for (int32_t& index : out) index = stream.readInt(32);
    return !stream.hasFailed();
}

bool readMember(BitStream& stream, PlayerCovenantMemberValues& m) {
    m.entry = stream.readInt(32);
    m.stats.resize(RecruitBase::kStatCount);
    m.stats.readValues(stream);
    m.inventory = std::make_unique<Inventory>(nullptr);
    if (stream.hasFailed() || !m.inventory->read(stream, false, false, kSaveFileVersion)) return fail(stream);
    m.entityNumber = stream.readInt(32);
    if (!readIndexes(stream, m.statusEffects)) return false;
    m.nameIndex = stream.readUInt(32);
    return readIndexes(stream, m.skills);
}
}  // namespace

PlayerCovenantMemberValues::PlayerCovenantMemberValues() = default;
PlayerCovenantMemberValues::~PlayerCovenantMemberValues() = default;
PlayerCovenantMemberValues::PlayerCovenantMemberValues(PlayerCovenantMemberValues&&) noexcept = default;
PlayerCovenantMemberValues& PlayerCovenantMemberValues::operator=(PlayerCovenantMemberValues&&) noexcept = default;
PlayerCovenantValues::PlayerCovenantValues() = default;
PlayerCovenantValues::~PlayerCovenantValues() = default;

bool readPlayerCovenantValues(BitStream& stream, int32_t maxMembers, PlayerCovenantValues& out) {
    stream.readString(out.name);
    out.homeArea = stream.readInt(32);
    out.homeX = stream.readFloat();
    out.homeY = stream.readFloat();
    out.index = stream.readInt(32);
    out.inventory = std::make_unique<Inventory>(nullptr);
    if (stream.hasFailed() || !out.inventory->read(stream, false, false, kSaveFileVersion)) return fail(stream);
    const int32_t count = stream.readInt(32);
    if (stream.hasFailed() || count < 0 || count > maxMembers) return fail(stream);
    out.members.clear();
    std::vector<bool> taken(size_t(std::max(maxMembers, 0)), false);
    for (int32_t i = 0; i < count; ++i) {
        PlayerCovenantMemberValues member;
        member.slot = stream.readInt(32);
        if (stream.hasFailed() || member.slot < 0 || member.slot >= maxMembers || taken[size_t(member.slot)])
            return fail(stream);
        taken[size_t(member.slot)] = true;
        if (!readMember(stream, member)) return false;
        out.members.push_back(std::move(member));
    }
    for (int32_t& value : out.reserved) value = stream.readInt(32);
    out.maxPeople = stream.readInt(32);
    out.maxLifestone = stream.readInt(32);
    out.crystals = stream.readInt(32);
    out.destroyed = stream.readBool();
    out.underAttack = stream.readBool();
    out.alert = stream.readBool();
    out.raiding = stream.readBool();
    out.target = stream.readInt(32);
    out.lifestoneHealth = stream.readInt(32);
    out.lifestoneMaximum = stream.readInt(32);
    out.hasLeader = stream.readBool();
    if (out.hasLeader && !readMember(stream, out.leader)) return false;
    return !stream.hasFailed();
}

void writeNewCovenantJoin(BitStream& stream, const std::string& name) {
    stream.writeString(name);
    stream.writeBool(false);
    stream.writeBool(false);
}
