#include "client/PlayerClient.h"

#include "engine/net/BitStream.h"
#include "netplay/NetProtocol.h"

PlayerClient::PlayerClient() {
    // No place (level -1) until the hero's own record gives it one: its
    // ClientData then leaves the server's hero where it stands.
    storePosition(WorldPosition{-1, 0.0f, 0.0f, false});
    storeOrigin(WorldPosition{-1, 0.0f, 0.0f, false});
    setFacing(0);
}

void PlayerClient::writeNewCharacter(BitStream& stream) const {
    ::writeNewCharacter(stream, NewCharacter{name(), className});
}

bool PlayerClient::readPlayerState(BitStream& stream) {
    const int32_t number = stream.readInt(32);
    // The table has no slot beyond its end: such a number names none.
    setEntityNumber(isEntityNumber(number) ? number : -1);
    setHealth(stream.readInt(32));
    setMaxHealth(stream.readInt(32));
    level = stream.readInt(32);
    return !stream.hasFailed();
}
