/*
 * Supplies the base host's player list, a blank name without slots.
 */
#include "server/ServerSystem.h"

#include "engine/net/BitStream.h"

ServerSystem* gServerSystem = nullptr;

void ServerSystem::writePlayerList(BitStream& stream, const Player*) {
    stream.writeString(std::string());
    // A recording stream whose record is null also takes the plain branch.
    if (FieldRecord* record = stream.isRecordingActive() ? stream.record() : nullptr) {
        record->beginRecordList(0);
        record->endNested();
    } else {
        stream.writeInt(32, 0);
    }
}
