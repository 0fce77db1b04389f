// One fuzz input as the save header of an entity in a world file, read at
// any file version, byte-mode or bit-packed; a header that reads is written
// again through an entity and must read back the same. Nothing here may
// crash, trip a sanitizer or allocate beyond what the input holds.
//
// Input: a mode byte (bit 0 bit-packed), a version byte, then the header.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "engine/net/BitStream.h"
#include "server/Entity.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
std::vector<std::vector<uint8_t>> fuzzSeeds();

namespace {
BitStream streamOf(const uint8_t* data, size_t size, bool packed) {
    BitStream stream;
    stream.setBitPacked(packed);
    stream.appendBytes(data, size);
    stream.rewind();
    return stream;
}

std::vector<uint8_t> seed(bool packed, uint8_t version, const std::string& model, const std::string& definition,
                          int32_t facing, int32_t number) {
    BitStream stream;
    stream.setBitPacked(packed);
    stream.writeInt(32, 2);
    stream.writeFloat(120.5f);
    stream.writeFloat(64.0f);
    stream.writeInt(32, facing);
    stream.writeString(model);
    stream.writeString(definition);
    if (version >= 54) stream.writeInt(32, number);
    std::vector<uint8_t> bytes{uint8_t(packed ? 1 : 0), version};
    bytes.insert(bytes.end(), stream.bytes().begin(), stream.bytes().end());
    return bytes;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const bool packed = data[0] & 1;
    const int32_t version = data[1];
    BitStream stream = streamOf(data + 2, size - 2, packed);
    WorldPosition position;
    int32_t facing = -1, number = -1;
    std::string model, definition;
    if (!Entity::readSaveHeader(stream, version, position, facing, model, definition, number)) return 0;
    if (facing < 0 || facing > 7) fuzzFail("a header that read has no direction");
    if (model.size() > size || definition.size() > size) fuzzFail("a header read names longer than its input");
    // Written through an entity without a definition: the name comes back "".
    Entity entity;
    entity.storePosition(position);
    entity.setFacing(facing);
    entity.setModelName(model);
    entity.setEntityNumber(number);
    BitStream again;
    again.setBitPacked(packed);
    Entity::writeSaveHeader(again, &entity);
    again.rewind();
    WorldPosition copyPosition;
    int32_t copyFacing = -1, copyNumber = -2;
    std::string copyModel, copyDefinition = "x";
    if (!Entity::readSaveHeader(again, 103, copyPosition, copyFacing, copyModel, copyDefinition, copyNumber))
        fuzzFail("a written header does not read back");
    if (copyFacing != facing || copyModel != model || !copyDefinition.empty() || copyNumber != number ||
        copyPosition.level != position.level)
        fuzzFail("a written header reads back differently");
    return 0;
}

std::vector<std::vector<uint8_t>> fuzzSeeds() {
    return {seed(false, 103, "Models/Props/crate.mdl", "ObjectCrateKindling", 3, 41),
            seed(true, 103, "Models/Props/crate.mdl", "ObjectCrateKindling", 7, -1),
            seed(false, 53, "Models/Props/ashPile.mdl", "ObjectAshPile", 0, 0), seed(false, 60, "", "", 9, 12),
            seed(false, 103, "Models/Props/signpost.mdl", "ObjectSignpost", 2, 1500)};
}
