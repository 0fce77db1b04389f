// The hero's character records: the join record its client sends and the
// player state record the server sends back.
#include "engine/net/BitStream.h"
#include "server/creatures/Player.h"

bool Player::readCharacter(BitStream& stream) {
    (void)stream;
    return false;
}

void Player::writeCharacter(BitStream& stream) const {
    stream.writeInt(32, entityNumber());
    stream.writeInt(32, health());
    stream.writeInt(32, maxHealth());
    stream.writeInt(32, stats().get(CharacterStat::Level));
}
