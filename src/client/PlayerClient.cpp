#include "client/PlayerClient.h"

#include "engine/net/BitStream.h"
#include "netplay/NetProtocol.h"

void PlayerClient::writeNewCharacter(BitStream& stream) const {
    ::writeNewCharacter(stream, NewCharacter{name, className});
}

bool PlayerClient::readPlayerState(BitStream& stream) {
    health = stream.readInt(32);
    maxHealth = stream.readInt(32);
    level = stream.readInt(32);
    return !stream.hasFailed();
}
