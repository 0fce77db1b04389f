#pragma once
// A recruit of the player's covenant as the server's covenant update sends
// it, and as the Connect message carries it back; its shown name follows its
// entity while that is in the world.
#include <cstdint>
#include <string>

#include "shared/RecruitBase.h"

class BitStream;
class EntityClient;

class RecruitClient : public RecruitBase {
public:
    RecruitClient();

    // The recruit's record of the covenant update; false when the stream
    // failed.
    bool readUpdate(BitStream& stream);
    void writeForConnect(BitStream& stream) const;

    // What an entity mirror shows as its name, and the value that changes
    // whenever that may (its appearance seed with its definition).
    static std::string nameOf(const EntityClient& entity);
    static int32_t nameStampOf(const EntityClient& entity);

    int32_t entityNumber = -1;
    bool stale = false;
    std::string name;
    int32_t nameStamp = -1;
};
