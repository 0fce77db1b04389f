// The covenant's record in the game-state message.
#include "engine/net/BitStream.h"
#include "gamedata/EnumNames.h"
#include "server/Covenant.h"
#include "server/Diplomacy.h"
#include "server/Game.h"
#include "server/Sentient.h"

namespace {
int32_t listCount() { return gGame ? gGame->diplomacy().getCovenantCount() : 0; }

void writeClock(BitStream& stream, const GameClock& clock) {
    stream.writeInt(32, clock.days);
    stream.writeInt(32, clock.hours);
    stream.writeInt(32, clock.minutes);
    stream.writeFloat(clock.seconds);
}

// Writes the same fields in the same order as a known relation does: a float, two integers and a
// clock. Change one and the other must follow, or all that comes after it in the message shifts.
void writeEmptyRelation(BitStream& stream) {
    stream.writeFloat(0.0f);
    stream.writeInt(32, CovenantTreaty::Peace);
    stream.writeInt(32, 0);
    writeClock(stream, GameClock{});
}
}  // namespace

// The fields carry no tags, so their order and widths are the format. writeVacantState has to keep
// step with it field by field.
void Covenant::writeNetworkState(BitStream& stream) const {
    stream.writeInt(32, definitionIndex);
    stream.writeString(name.empty() ? getDefinitionName() : name);
    stream.writeInt(32, townPosition.level);
    stream.writeFloat(townPosition.x);
    stream.writeFloat(townPosition.y);
    stream.writeBool(destroyed);
    for (int32_t bucket : influence) stream.writeInt(32, bucket);
    for (int32_t stat : {CovenantStat::GuardCosts, CovenantStat::People, CovenantStat::Items, CovenantStat::LifeStone,
                         CovenantStat::House, CovenantStat::Money})
        stream.writeInt(32, stats.get(stat));
    stream.writeInt(32, leaderLevel);
    stream.writeInt(32, getLifestoneHealth());
    stream.writeInt(32, getLifestoneMaxHealth());
    // One relation is written per entry of the world's covenant list, however long this covenant's
    // own table is. The count itself is not written, so the reader has to know it already.
    const int32_t count = listCount();
    for (int32_t i = 0; i < count; ++i) {
        // The table may be shorter than the list or have gaps; a default entry fills the place so
        // that later ones keep their position.
        const bool known = i < int32_t(relations.size()) && relations[size_t(i)];
        if (!known) {
            writeEmptyRelation(stream);
            continue;
        }
        const CovenantRelation& r = *relations[size_t(i)];
        stream.writeFloat(r.relation);
        stream.writeInt(32, r.treaty);
        stream.writeInt(32, r.tradeRoute);
        writeClock(stream, r.tradeRouteStart);
    }
    stream.writeInt(32, getAdventureValue());
    const int32_t traits = getTraitCount();
    stream.writeInt(32, traits);
    for (int32_t t = 0; t < traits; ++t) stream.writeInt(32, getTrait(t));
    const auto* leader = dynamic_cast<const Sentient*>(getLeader());
    // A missing leader, or one that is no Sentient, still takes up the field, with 0.
    stream.writeInt(32, leader ? leader->getStat(CharacterStat::Money) : 0);
    stream.writeBool(isUnderAttack());
    stream.writeInt(32, raidTarget);
}

void Covenant::writeVacantState(BitStream& stream, int32_t covenantCount) {
    stream.writeInt(32, -1);
    stream.writeString(std::string());
    stream.writeInt(32, -1);
    stream.writeFloat(0.0f);
    stream.writeFloat(0.0f);
    stream.writeBool(true);
    // Four influence buckets, six stats, then the leader's level and the lifestone's health and
    // maximum.
    for (int32_t i = 0; i < 4 + 6 + 3; ++i) stream.writeInt(32, 0);
    for (int32_t i = 0; i < covenantCount; ++i) writeEmptyRelation(stream);
    stream.writeInt(32, 0);
    // The trait count: with 0 here no traits follow, and the next integer is the leader's money.
    stream.writeInt(32, 0);
    stream.writeInt(32, 0);
    stream.writeBool(false);
    stream.writeInt(32, -1);
}
