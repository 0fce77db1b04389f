#pragma once
// The player covenant block of a server-data message read into plain
// values: what the server says of the player's own covenant, kept until the
// client's covenant mirror takes it. Every count is bounded before use.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gamedata/StatArray.h"

class BitStream;
class Inventory;

struct PlayerCovenantMemberValues {
    int32_t slot = -1;
    int32_t entry = -1;
    StatArray stats;
    std::unique_ptr<Inventory> inventory;
    int32_t entityNumber = -1;
    std::vector<int32_t> statusEffects;
    uint32_t nameIndex = 0;
    std::vector<int32_t> skills;

    PlayerCovenantMemberValues();
    ~PlayerCovenantMemberValues();
    PlayerCovenantMemberValues(PlayerCovenantMemberValues&&) noexcept;
    PlayerCovenantMemberValues& operator=(PlayerCovenantMemberValues&&) noexcept;
};

struct PlayerCovenantValues {
    std::string name;
    int32_t homeArea = -1;
    float homeX = 0.0f;
    float homeY = 0.0f;
    int32_t index = -1;
    std::unique_ptr<Inventory> inventory;
    std::vector<PlayerCovenantMemberValues> members;
    int32_t reserved[4] = {};
    int32_t maxPeople = 0;
    int32_t maxLifestone = 0;
    int32_t crystals = 0;
    bool destroyed = false;
    bool underAttack = false;
    bool alert = false;
    bool raiding = false;
    int32_t target = -1;
    int32_t lifestoneHealth = 0;
    int32_t lifestoneMaximum = 0;
    bool hasLeader = false;
    PlayerCovenantMemberValues leader;

    PlayerCovenantValues();
    ~PlayerCovenantValues();
};

// False, with the stream failed, for a block that breaks off or whose
// member count or slots leave 0..maxMembers-1 (a slot named twice too).
bool readPlayerCovenantValues(BitStream& stream, int32_t maxMembers, PlayerCovenantValues& out);

// The covenant section of a Connect for a covenant the client knows nothing of
// yet: its name, no inventory, no members. The server builds it new.
void writeNewCovenantJoin(BitStream& stream, const std::string& name);
