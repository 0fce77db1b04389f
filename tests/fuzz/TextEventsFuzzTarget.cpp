// One fuzz input as a character file's event history: the first byte picks
// the file version (16 has no block), the rest is the block. A read that
// succeeds holds at most the saved limit of lines, each stored and shown,
// and writes back the same lines; a failed read leaves no events.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver/HeadlessSystems.h"
#include "engine/net/BitStream.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {
std::vector<uint8_t> block(uint8_t version, const std::vector<std::string>& lines, int32_t count) {
    BitStream stream;
    stream.writeInt(32, count);
    for (const std::string& line : lines) stream.writeString(line);
    std::vector<uint8_t> bytes{version};
    bytes.insert(bytes.end(), stream.bytes().begin(), stream.bytes().end());
    return bytes;
}

std::vector<std::string> historyLines(const GraphicsSystem& graphics) {
    std::vector<std::string> lines;
    for (const TextEvent& event : graphics.textEvents())
        if (event.kind == 4) lines.push_back(event.text);
    return lines;
}
}  // namespace

std::vector<std::vector<uint8_t>> fuzzSeeds() {
    return {block(17, {"$$LevelUp$$", "^c002Found 12 gold", ""}, 3), block(16, {"old"}, 1),
            block(40, {"a", "b"}, 2000000000), block(17, {}, -1), block(17, {"cut"}, 2)};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static HeadlessGraphicsSystem* graphics = new HeadlessGraphicsSystem();
    graphics->addTextEvent("left over", 1.0f, 2.0f, 5.0f, 4, false, true);
    BitStream stream;
    stream.appendBytes(data + 1, size - 1);
    stream.rewind();
    const int32_t version = data[0];
    const bool read = graphics->loadTextEvents(stream, version);
    const std::vector<std::string> lines = historyLines(*graphics);
    if (!read) {
        if (!graphics->textEvents().empty() || !stream.hasFailed()) fuzzFail("a failed read left events");
        return 0;
    }
    if (version <= 16 && !lines.empty()) fuzzFail("an old file gave a history");
    if (lines.size() > 100 || graphics->textEvents().size() != lines.size()) fuzzFail("history out of bounds");
    if (graphics->historyStored() != int32_t(lines.size()) || graphics->historyShown() != int32_t(lines.size()))
        fuzzFail("counts disagree with the lines");
    BitStream again;
    graphics->saveTextEvents(again);
    again.rewind();
    if (!graphics->loadTextEvents(again, 17) || historyLines(*graphics) != lines) fuzzFail("round trip changed");
    return 0;
}
