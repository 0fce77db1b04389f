/*
 * Rebuilds one covenant from its game-state record and answers questions about it from the stored
 * result. readRecord takes the fields in strict stream order, keeps the former destroyed flag and
 * relations just long enough to notice a change worth a sound or a help topic, and marks the
 * covenant received once the whole record has been read. The trade income, trait, mood and crest
 * methods work on that stored state together with the loaded game data, and give 0, null, an empty
 * text or an unset handle where the data are not there.
 */
#include "client/CovenantClient.h"

#include <algorithm>
#include <cmath>

#include "client/GameClient.h"
#include "engine/console/HostContracts.h"
#include "engine/net/BitStream.h"
#include "engine/resources/ResourceSystem.h"
#include "engine/resources/Shader.h"
#include "gamedata/CovenantDefinition.h"
#include "gamedata/CovenantTrait.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "netplay/NetProtocol.h"

namespace {
// The most traits one record may name; the bits left bound it first.
constexpr int32_t kMaxTraits = 256;
}  // namespace

CovenantClient::CovenantClient() {
    if (gResourceSystem) gResourceSystem->request(kEliminatedSoundName, eliminatedSound_);
}

CovenantClient::~CovenantClient() = default;

int32_t CovenantClient::getInfluence() const { return stats.get(CovenantStat::AbsoluteInfluence); }

int32_t CovenantClient::getTradeRouteIncome(int32_t cap, int32_t other, int32_t routeSize,
                                            const GameClock& routeStart) const {
    if (!gGameData || !gGameClient || other < 0) return 0;
    const CovenantClient* partner = gGameClient->getCovenant(other, false);
    if (!partner) return 0;
    const GameClock age = GameClient::clockDifference(gGameClient->clock, routeStart);
    // Negative influence or taxes count as 0. The smaller of cap and taxes is what the route earns
    // on: a cap of 500 against taxes of 300 passes 300.
    const int32_t influence = std::max(partner->getInfluence(), 0);
    const int32_t taxes = std::max(gGameData->taxesForXp(influence), 0);
    return gGameData->tradeRouteValue(age.days, age.hours, age.minutes, age.seconds, routeSize,
                                      float(std::min(cap, taxes)));
}

bool CovenantClient::readRecord(BitStream& s, int32_t covenants) {
    // Fields are stored as they are read, so a record that fails partway leaves the earlier ones
    // changed; the false result and the untouched received flag tell the caller.
    setDefinitionIndex(s.readInt(32));
    readNetString(s, name);
    home.level = s.readInt(32);
    home.x = s.readFloat();
    home.y = s.readFloat();
    home.valid = true;
    const bool nowDestroyed = s.readBool();
    // Eliminated while the player watched: not when first seen so.
    if (nowDestroyed && received && !destroyed && !s.hasFailed()) GameClient::playLocalSound(eliminatedSound_);
    destroyed = nowDestroyed;
    int32_t influence = 0;
    for (int32_t stat = CovenantStat::InfluenceAdventure; stat <= CovenantStat::InfluenceTransferred; ++stat) {
        const int32_t v = s.readInt(32);
        stats.set(stat, v);
        // The sum is made in 64 bits and clamped at each step, so INT32_MAX plus 5 stays INT32_MAX
        // instead of overflowing. The total is not in the record; it is derived here from the
        // single influence stats.
        influence = int32_t(std::clamp<int64_t>(int64_t(influence) + v, INT32_MIN, INT32_MAX));
    }
    stats.set(CovenantStat::AbsoluteInfluence, influence);
    stats.set(CovenantStat::GuardCosts, s.readInt(32));
    for (int32_t stat :
         {CovenantStat::People, CovenantStat::Items, CovenantStat::LifeStone, CovenantStat::House, CovenantStat::Money})
        stats.set(stat, s.readInt(32));
    value = s.readInt(32);
    setLifestoneHealth(s.readInt(32));
    setLifestoneMaxHealth(s.readInt(32));
    for (int32_t i = 0; i < covenants && !s.hasFailed(); ++i) {
        const bool had = i < int32_t(relations.size()) && relations[size_t(i)];
        const float before = had ? relations[size_t(i)]->relation : 0.0f;
        // All the fields of an entry are read before any is used, so an entry skipped below still
        // leaves the stream at the start of the next one.
        const float read = s.readFloat();
        const int32_t treaty = s.readInt(32);
        const int32_t route = s.readInt(32);
        GameClock start;
        start.days = s.readInt(32);
        start.hours = s.readInt(32);
        start.minutes = s.readInt(32);
        start.seconds = s.readFloat();
        if (s.hasFailed()) break;
        // NaN reads as the lowest relation.
        const float now = std::isnan(read) ? 0.0f : std::clamp(read, 0.0f, 100.0f);
        if (!ensureRelation(i)) continue;
        setRelation(i, now);
        // Only a crossing counts: 50 to 40 shows the topic, 40 to 30 does not. A relation without
        // an earlier entry starts from 0 and so cannot trigger it.
        if (before > kLowRelation && now <= kLowRelation && i == covenants - 1 && i != index)
            GameClient::showHelpTopic("LowRelation");
        setTreaty(i, treaty);
        setTradeRouteWithTime(i, route, start);
    }
    killCount = s.readInt(32);
    int32_t count = s.readInt(32);
    // The count is checked against the bits left before the loop trusts it: 10 traits need at
    // least 170 bits packed, or 320 in byte form.
    if (count < 0 || count > kMaxTraits || int64_t(count) * (s.isBitPacked() ? 17 : 32) > s.remainingBits()) {
        s.markFailed();
        return false;
    }
    traits.clear();
    for (int32_t i = 0; i < count; ++i) {
        const int32_t trait = s.readInt(32);
        // A trait the data do not hold is left out.
        if (const CovenantTrait* t = gGameData ? gGameData->covenantTraits.at(trait) : nullptr) traits.push_back(t);
    }
    extraValue = s.readInt(32);
    extraFlag = s.readBool();
    lastValue = s.readInt(32);
    if (s.hasFailed()) return false;
    received = true;
    return true;
}

const CovenantTrait* CovenantClient::getTrait(int32_t i) const {
    return i >= 0 && i < int32_t(traits.size()) ? traits[size_t(i)] : nullptr;
}

std::string CovenantClient::getRelationText(int32_t other) {
    const CovenantDefinition* definition = getDefinition();
    if (!definition) return std::string();
    // Without an entry for other the mood for relation 0 is given; the text is empty only when
    // there is no definition.
    const bool has = other >= 0 && other < int32_t(relations.size()) && relations[size_t(other)];
    return definition->getMoodName(has ? getRelation(other) : 0.0f);
}

const ResourceHandle& CovenantClient::getIconTexture() {
    // The flag is set before the lookups, so the shader is asked for at most once and later calls
    // return the handle as it stands.
    if (iconAsked_) return icon_;
    iconAsked_ = true;
    const CovenantDefinition* definition = getDefinition();
    if (definition && !definition->SmallCrestName.empty() && gResourceSystem)
        loadShader(definition->SmallCrestName, icon_, ShaderLoadKind::AlphaBlended);
    return icon_;
}
