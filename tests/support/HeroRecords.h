#pragma once
// The client's two halves of the hero's records, written from their layouts
// alone and independent of the server's Player: the join record a client sends
// when it connects (an existing or a new hero) and the reader of the player
// state record the server sends in every state message. Tests use them as the
// reference the server's reader and writer must agree with.
//
// Join record: existing (bool), name (string); then for an existing hero
//   maximum health, health, skill tree 1, skill tree 2, class (int32 each),
//   client flags (uint32), 135 stats and 33 fun stats (int32 each, no count),
//   inventory (36 groups, network form), six quests (network form), player
//   flags (bit set), same world (bool; when set player gate, raid gate
//   (int32 level, float x, float y each) and visited levels (bit set)),
//   world id (int32), world stamp (uint32), same-world flags (bool; when set
//   the two activated-gate flag lists and the party (int list); when clear
//   and the game carries gates to the next world, the carried list's flags),
//   has position (bool; when set int32 level, float x, float y);
// for a new hero
//   skill tree 1, skill tree 2, class (int32 each), client flags (uint32),
//   inventory, the bonus count and its {stat, points} pairs (int32 each; only
//   when the game gives new heroes skill bonuses), 14 challenge bools.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/WorldPosition.h"
#include "engine/net/BitStream.h"

class AreaFlagList;
class InventoryBase;
class QuestBase;

namespace HeroRecords {
constexpr int32_t kStatCount = 135;
constexpr int32_t kFunStatCount = 33;
constexpr int32_t kQuestSlots = 6;
constexpr int32_t kChallenges = 14;
constexpr int32_t kStateStats = 59;
constexpr int32_t kDerivedValues = 9;
constexpr int32_t kSkillStats = 60;
constexpr int32_t kGroups = 36;

// The CharacterStat index of each of the 59 stats of the state record.
extern const std::array<int32_t, kStateStats> kStateStatOrder;
// The PlayerFlag bit of each challenge bool, in record order.
extern const std::array<int32_t, kChallenges> kChallengeBits;
}  // namespace HeroRecords

struct JoinRecord {
    bool existing = false;
    std::string name;

    int32_t maxHealth = 0;  // existing heroes only
    int32_t health = 0;     // existing heroes only
    int32_t skillTree1 = 0;
    int32_t skillTree2 = 0;
    int32_t classIndex = 0;
    uint32_t clientFlags = 0;
    // Existing heroes: 135 and 33 values (missing ones go as 0).
    std::vector<int32_t> stats;
    std::vector<int32_t> funStats;
    // Null: 36 empty groups.
    const InventoryBase* inventory = nullptr;
    // Existing heroes; a null slot goes as an empty quest.
    std::array<const QuestBase*, HeroRecords::kQuestSlots> quests{};
    BitSet playerFlags;
    bool sameWorld = false;
    WorldPosition playerGate;
    WorldPosition raidGate;
    BitSet visitedLevels;
    int32_t worldId = 0;
    uint32_t worldStamp = 0;
    bool sameWorldFlags = false;
    // One flag per entry of the world's activated-gate list.
    std::vector<bool> activatedGates;
    std::vector<bool> carriedGates;
    std::vector<int32_t> party;
    bool hasPosition = false;
    WorldPosition position;

    // New heroes: {stat index, points}, sent when the game uses them.
    std::vector<std::pair<int32_t, int32_t>> bonuses;
    std::array<bool, HeroRecords::kChallenges> challenges{};
};

// Writes the join record in the stream's mode. The game data's
// "UseNewCharSkillBonuses" and "CarryGatesToNextWorld" decide the optional
// parts, as on a real client.
void writeJoinRecord(BitStream& stream, const JoinRecord& record);

struct PlayerStateRecord {
    int32_t entityNumber = 0;
    std::string model;
    int32_t animation = 0;
    int32_t animationState = 0;
    int32_t animationLoop = 0;
    std::array<int32_t, HeroRecords::kStateStats> stats{};
    std::array<int32_t, HeroRecords::kDerivedValues> derived{};
    WorldPosition playerGate;
    WorldPosition raidGate;
    std::array<int32_t, HeroRecords::kSkillStats> skills{};
    uint32_t entityFlags = 0;
    int32_t groupCount = 0;
    std::string name;
    std::vector<int32_t> party;
    std::array<int32_t, HeroRecords::kFunStatCount> funStats{};
    uint32_t entityState = 0;
    int32_t autoTarget = 0;
    int32_t tradeRequest = 0;
    int32_t tradePartner = 0;
    int32_t tradeVersion = 0;
    int32_t partnerTradeVersion = 0;
    BitSet visitedLevels;
    BitSet playerFlags;
    int32_t combatMusic = 0;
    float musicVolume = 0.0f;
    bool finalFlag = false;

    // The stat of that CharacterStat index among the 59; 0 for others.
    int32_t stat(int32_t characterStat) const;
};

// Reads one player state record (delta coded when the stream records). The
// inventory groups go into `inventory`, the quests into `quests` and the
// activated-gate flags into `gates`, as a client's mirrors would take them.
// False when the stream failed.
bool readPlayerStateRecord(BitStream& stream, PlayerStateRecord& record, InventoryBase& inventory,
                           const std::array<QuestBase*, HeroRecords::kQuestSlots>& quests, AreaFlagList& gates);
