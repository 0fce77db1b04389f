#pragma once
// What the network carries of the Game as a whole: the sixteen baselines
// every message record is coded against, and the game-state record sent to
// each player.
#include <array>
#include <cstdint>

#include "engine/net/BitStream.h"

class FieldRecord;
class Game;
class Player;

class NetRecords {
public:
    explicit NetRecords(Game& game) : game_(game) {}
    NetRecords(const NetRecords&) = delete;
    NetRecords& operator=(const NetRecords&) = delete;

    // Kinds of message record: 0 the hero's state, 1 an item, 2 a quest, 3
    // the game state, 4..13 the entity type codes, 14 ClientData (none), 15
    // the player list.
    static constexpr int32_t kBaselineKinds = 16;
    // One prototype object per kind, written against nothing. A prototype
    // whose database entry is missing leaves an empty record, with a warning.
    void buildBaselines();
    const FieldRecord* getBaseline(int32_t kind) const;
    // The 16 baseline records' bytes in kind order, bit-packed (a join's
    // answer carries them).
    void writeBaselines(BitStream& message) const;
    // The game state for one player: clock, world value, the world's end,
    // covenants, time of day, town people, quests, prices, weather, the
    // world modifiers shown and the two lighting factors.
    void writeNetworkState(BitStream& stream, Player* player);

private:
    Game& game_;
    std::array<BitStream, kBaselineKinds> baselines_{};
};
