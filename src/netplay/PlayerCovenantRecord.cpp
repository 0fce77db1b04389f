/*
 * Writes the shortest covenant section: a name, then two false flags.
 */
#include "netplay/PlayerCovenantRecord.h"

#include "engine/net/BitStream.h"

void writeNewCovenantJoin(BitStream& stream, const std::string& name) {
    stream.writeString(name);
    stream.writeBool(false);
    stream.writeBool(false);
}
