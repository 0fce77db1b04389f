#include "client/PlayerClient.h"

#include "netplay/NetProtocol.h"

void PlayerClient::writeNewCharacter(BitStream& stream) const {
    ::writeNewCharacter(stream, NewCharacter{name, className});
}
