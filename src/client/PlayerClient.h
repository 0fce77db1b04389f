#pragma once
// The local hero on the client: an entity mirror with the player's name,
// class and the state its server sends.
#include <cstdint>
#include <string>
#include <vector>

#include "client/EntityClient.h"

class BitStream;

class PlayerClient : public EntityClient {
public:
    PlayerClient();
    // The new-character part of Connect. Until the character records exist
    // it is the hero's name and class name.
    void writeNewCharacter(BitStream& stream) const;
    // The hero's state record. Least for now, with the server's least
    // writer: the hero's entity number, health, maximum health and level;
    // the hero's full record replaces both together, keeping the number
    // first.
    bool readPlayerState(BitStream& stream);

    std::string className;
    // The item timers by ItemTimer kind (the hero's state record fills
    // them): a running one with time left keeps items of its kind unused.
    struct ItemTimerState {
        bool active = false;
        float remaining = 0.0f;
    };
    ItemTimerState itemTimers[5];
    // The use slots: kind 0 an item, 1 a skill of a tree (-1 empty).
    struct UseSlot {
        int32_t kind = -1;
        int32_t tree = 0;
        int32_t skill = 0;
    };
    std::vector<UseSlot> useSlots;
    // A stand-in read for a baseline: no play-log lines, no files.
    bool fake = false;
};
