// One fuzz input as an area layout file: read, written and read again (the
// second text must equal the first whenever every name can be written), then
// through the queries, the block choice and the editor's edge operations.
// Nothing here may crash, hang or trip a sanitizer.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/TextParser.h"
#include "worldgen/AreaResource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

std::vector<std::vector<uint8_t>> fuzzSeeds() {
    const char* const texts[] = {
        "2\nTextures/a.tga\n\"Textures/b c.tga\"\n\n3\nlevelEdgeClosed\nclosed\ndoor\n\n1\nModels/m.mdl\n\n"
        "block \"\" 1.000000 15 0 1 0 0 0\n{\n0 1 0 0 \n1 1 1 -1 \n0 0 0 0 \n0 9 0 0 \n\t2\n0\t\t2\n\t1\n1 1 0 4\n}\n\n"
        "block \"north gate\" 0.5 3 2 0 1 1 1\n{\n0 0\n",
        "1\nx\n\n0\n\n0\n\nBlock y\nblock{ block z 2e40 -1 -2\n{ 1 }\n",
        "2000000000\n-1\n7\n",
    };
    std::vector<std::vector<uint8_t>> seeds;
    for (const char* text : texts) seeds.emplace_back(text, text + std::char_traits<char>::length(text));
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Small blocks keep the inputs short.
    AreaResource area(4, 4);
    TextParser parser(reinterpret_cast<const char*>(data), size);
    area.read(parser);
    std::string first;
    const bool readable = area.formatText(first);
    AreaResource again(4, 4);
    TextParser reparse(first.data(), first.size());
    again.read(reparse);
    std::string second;
    again.formatText(second);
    if (readable && first != second) std::abort();

    int32_t requirements[4] = {-1, -3, -4, 0};
    std::vector<int32_t> uses;
    for (size_t i = 0; i < 4 && i < size; ++i) requirements[i] = int32_t(int8_t(data[i])) % 8 - 4;
    for (int32_t pick = 0; pick < 4; ++pick) again.pickBlock(requirements, uses);
    for (int32_t block = -1; block <= again.blockCount(); ++block) {
        ResourceHandle model;
        int32_t direction = 0;
        again.getTileTexture(block, 1, 2);
        again.getTileObject(block, 3, 0, model, direction);
        again.isSideOpen(block, block & 3);
        again.getBlockEdge(block, 2);
    }
    if (!again.edgeKinds.empty()) again.removeEdgeKind(again.edgeKinds.front());
    again.addEdgeKind("door");
    if (AreaBlock* block = again.getBlock(0)) block->setOpenSidesFromText(block->name);
    return 0;
}
