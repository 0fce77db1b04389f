#pragma once
// The local hero on the client. Least for now: its name, its class and its
// position; the client's world mirror makes it an entity mirror.
#include <string>

#include "engine/core/WorldPosition.h"

class BitStream;

class PlayerClient {
public:
    // The new-character part of Connect. Until the character records exist
    // it is the hero's name and class name.
    void writeNewCharacter(BitStream& stream) const;

    std::string name;
    std::string className;
    WorldPosition position{0, 0.0f, 0.0f, true};
};
