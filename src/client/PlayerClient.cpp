#include "client/PlayerClient.h"

#include "engine/net/BitStream.h"
#include "netplay/NetProtocol.h"

void PlayerClient::writeNewCharacter(BitStream& stream) const {
    ::writeNewCharacter(stream, NewCharacter{name, className});
}

bool PlayerClient::readPlayerState(BitStream& stream) {
    const int32_t number = stream.readInt(32);
    // The table has no slot beyond its end: such a number names none.
    entityNumber = isEntityNumber(number) ? number : -1;
    health = stream.readInt(32);
    maxHealth = stream.readInt(32);
    level = stream.readInt(32);
    return !stream.hasFailed();
}
