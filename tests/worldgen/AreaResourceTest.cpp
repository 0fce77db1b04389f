/*
 * Tests the text form of area files, from parsing through the editing and picking done on a loaded
 * area to writing it back. Tiles, edges and objects are indexes into the file's lists, so much of
 * the checking is that these indexes still fit after a bad value, a removal or a compaction.
 * Writing changes the area as well, since formatting drops unused textures and objects. Some tests
 * set global hooks or pointers and must reset them before they end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "engine/console/DebugSystem.h"
#include "engine/core/Print.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/TextParser.h"
#include "engine/files/FileSystem.h"
#include "engine/resources/ResourceSystem.h"
#include "support/TestSupport.h"
#include "worldgen/AreaResource.h"
#include "worldgen/WorldgenTestSupport.h"

namespace {
// The caller gives the block size, because the text does not state it; a wrong size would split
// the numbers into the wrong grids. The file name is set before reading because the reader's
// warnings begin with it.
std::unique_ptr<AreaResource> readArea(const std::string& text, int32_t width = 4, int32_t height = 4) {
    auto area = std::make_unique<AreaResource>(width, height);
    area->fileName = "Levels/test.ara";
    TextParser parser(text.data(), text.size());
    area->read(parser);
    return area;
}

// Takes the area as non-const because formatting compacts it: list sizes and tile indexes can
// differ afterwards, so anything to be compared with the loaded state must be saved first.
std::string formatted(AreaResource& area) {
    std::string text;
    area.formatText(text);
    return text;
}

// Every sample area file, as the game names them.
std::vector<std::string> sampleAreas() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(contentBase() + "/Assets/Levels"))
        if (entry.path().extension() == ".ara") names.push_back(entry.path().filename().string());
    // Directory order is unspecified; sorting keeps the order of the checks the same on every
    // machine.
    std::sort(names.begin(), names.end());
    return names;
}

// Tile (x, y) of a block, y upwards.
int32_t tileAt(const AreaResource& area, int32_t block, int32_t x, int32_t y) {
    // The first stored row is the top one: in a 4 by 4 block, (0, 3) is element 0.
    return area.getBlock(block)->tiles[size_t(area.tileIndex(x, y))];
}
}  // namespace

// The writer is what made the sample files, so reading and writing one
// changes no byte; and each lists only textures and objects its tiles use.
TEST(AreaFile, SampleFilesReadAndWriteToTheSameBytes) {
    const std::vector<std::string> names = sampleAreas();
    // Without this an empty folder would pass, as the loop would have nothing to check.
    ASSERT_EQ(names.size(), 6u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string bytes = readWholeFile(contentBase() + "/Assets/Levels/" + name);
        std::unique_ptr<AreaResource> area = readArea(bytes, 8, 8);
        // Taken before formatting, which would drop unused entries; equal sizes afterwards mean
        // there were none.
        const size_t textures = area->textures.size(), objects = area->objects.size();
        EXPECT_EQ(formatted(*area), bytes);
        EXPECT_EQ(area->textures.size(), textures);
        EXPECT_EQ(area->objects.size(), objects);
        EXPECT_GE(area->doorKind, 0);
        // The secret levels' rooms meet no other level: the cellar's eight,
        // the hoard's four.
        if (name == "cellar.ara" || name == "hoard.ara") {
            EXPECT_EQ(area->blockCount(), name == "cellar.ara" ? 8 : 4);
            continue;
        }
        EXPECT_GE(area->blockCount(), 16);
        // Generation asks for these by name.
        EXPECT_GE(area->levelEdgeClosedKind, 0);
        EXPECT_GE(area->levelBottleneckKind, 0);
    }
}

// A damaged file: a nameless block and a name with a blank read back as
// they were; values outside their lists read as none, with one warning per
// block; written and read again it gives the same blocks.
TEST(AreaFile, DamagedFileReadsSafelyAndSurvivesARoundTrip) {
    // Static because the sink lambda captures nothing, and cleared because a static would keep the
    // warnings of an earlier run in the same process.
    static std::vector<std::string> warnings;
    warnings.clear();
    setPrintSink([](int kind, const std::string& text) {
        if (kind == MessageWarning) warnings.push_back(text);
    });
    std::unique_ptr<AreaResource> area = readArea(readWholeFile(fixturePath("worldgen/damaged.ara")));
    // Removed right after the read, so the formatting and second read below add nothing to the
    // list.
    setPrintSink(nullptr);
    // Several bad values in block 0 share one warning, and block 1 adds none.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0],
              "Levels/test.ara: block 0 () names textures, objects or edge kinds the file does not list\n");
    ASSERT_EQ(area->blockCount(), 2);
    const AreaBlock& nameless = *area->getBlock(0);
    EXPECT_EQ(nameless.name, "");
    EXPECT_FLOAT_EQ(nameless.weight, 1.0f);
    EXPECT_EQ(nameless.openSides, 15);
    EXPECT_TRUE(nameless.monsterBlock);
    EXPECT_EQ(tileAt(*area, 0, 1, 2), 1);
    EXPECT_EQ(tileAt(*area, 0, 2, 2), -1);  // 9: past the three textures
    EXPECT_EQ(tileAt(*area, 0, 1, 1), -1);  // -7
    // A bad edge becomes kind 0, unlike tiles and objects, which become -1.
    EXPECT_EQ(nameless.edges[0], 1);
    EXPECT_EQ(nameless.edges[1], 0);  // 5: past the two edge kinds
    EXPECT_EQ(nameless.edges[3], 0);  // -2
    EXPECT_EQ(nameless.tileObjects[size_t(1 * 4 + 1)].objectIndex, 0);
    EXPECT_EQ(nameless.tileObjects[size_t(2 * 4 + 2)].objectIndex, -1);  // 7
    const AreaBlock& gate = *area->getBlock(1);
    EXPECT_EQ(gate.name, "north gate");
    EXPECT_FLOAT_EQ(gate.weight, 0.5f);
    EXPECT_EQ(gate.openSides, 7);
    EXPECT_EQ(gate.maxUses, 2);
    EXPECT_FALSE(gate.monsterBlock);
    EXPECT_TRUE(gate.chestBlock);
    EXPECT_TRUE(gate.specialRoomBlock);
    EXPECT_TRUE(gate.shelteredBlock);

    // From here on the area is in its compacted state, which is why its blocks can be compared
    // index by index with those read back from the text.
    const std::string once = formatted(*area);
    // Nothing uses the third texture or the second model any more.
    EXPECT_EQ(area->textures.size(), 2u);
    EXPECT_EQ(area->objects.size(), 1u);
    // After the name come weight, open sides, maximum uses, then the monster, chest, special room
    // and sheltered flags.
    EXPECT_NE(once.find("block \"\" 1.000000 15 0 1 0 0 0\n"), std::string::npos) << once;
    EXPECT_NE(once.find("block \"north gate\" 0.500000 7 2 0 1 1 1\n"), std::string::npos) << once;
    EXPECT_NE(once.find("\"Textures/old rock.tga\"\n"), std::string::npos);
    std::unique_ptr<AreaResource> again = readArea(once);
    // The first writing left nothing unused, so a second one must give the same text.
    EXPECT_EQ(formatted(*again), once);
    for (int32_t b = 0; b < 2; ++b) {
        EXPECT_EQ(again->getBlock(b)->name, area->getBlock(b)->name);
        EXPECT_EQ(again->getBlock(b)->tiles, area->getBlock(b)->tiles);
        for (int32_t side = 0; side < 4; ++side)
            EXPECT_EQ(again->getBlock(b)->edges[side], area->getBlock(b)->edges[side]);
    }
}

// The reader's rules, one line each.
TEST(AreaFile, ReaderRules) {
    // Put in front of the blocks of every case: one texture, two edge kinds and one model, so the
    // valid indexes are 0, 0 to 1, and 0.
    const std::string lists = "1\nTextures/a.tga\n\n2\nclosed\ndoor\n\n1\nModels/m.mdl\n\n";
    struct Case {
        const char* what;
        std::string blocks;
        std::function<void(const AreaResource&)> check;
    };
    const std::vector<Case> cases = {
        {"a header with only a name takes the defaults", "block lone\n{\n}\n",
         [](const AreaResource& area) {
             const AreaBlock& block = *area.getBlock(0);
             EXPECT_FLOAT_EQ(block.weight, 1.0f);
             EXPECT_EQ(block.openSides, 15);
             EXPECT_EQ(block.maxUses, 0);
             EXPECT_FALSE(block.monsterBlock || block.chestBlock || block.specialRoomBlock || block.shelteredBlock);
         }},
        {"the sixth number is the special room, the seventh sheltered", "block b 2 3 4 0 0 1 0\n{\n}\n",
         [](const AreaResource& area) {
             EXPECT_TRUE(area.getBlock(0)->specialRoomBlock);
             EXPECT_FALSE(area.getBlock(0)->shelteredBlock);
         }},
        {"a truncated grid gives the first texture", "block b 1 15 0 0 0 0 0\n{\n-1 -1",
         [](const AreaResource& area) {
             // Two tiles were read before the text ended. The first and the last of the missing
             // ones are 0, a real texture index, and not the -1 of an empty tile.
             EXPECT_EQ(area.getBlock(0)->tiles[0], -1);
             EXPECT_EQ(area.getBlock(0)->tiles[2], 0);
             EXPECT_EQ(area.getBlock(0)->tiles[15], 0);
         }},
        {"object lines outside the block are ignored",
         "block b\n{\n0 0 0 0\n0 0 0 0\n0 0 0 0\n0 0 0 0\n0 0 0 0\n0 0 0 0\n4 0 0 0\n0 -1 0 2\n3 3 0 6\n}\n",
         [](const AreaResource& area) {
             // Sixteen tiles and four edges come first, then four object lines of position, object
             // and direction. The positions 4 0 and 0 -1 lie outside the 4 by 4 grid, which leaves
             // 0 0 and 3 3; the latter is element 3 * 4 + 3 = 15.
             int32_t placed = 0;
             for (const TileObject& object : area.getBlock(0)->tileObjects) placed += object.objectIndex >= 0;
             EXPECT_EQ(placed, 2);
             EXPECT_EQ(area.getBlock(0)->tileObjects[15].direction, 6);
         }},
        {"Block with a capital letter is no block; braces stand alone", "Block x\n{\n}\nblock{ y\n",
         [](const AreaResource& area) { EXPECT_EQ(area.blockCount(), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<AreaResource> area = readArea(lists + c.blocks);
        c.check(*area);
    }
}

// A count beyond any area's lists is cut, so a hostile count allocates
// nothing large.
TEST(AreaFile, HugeCountsAreCut) {
    std::unique_ptr<AreaResource> area = readArea("2000000000\na\nb\n");
    // The list has the full cut size although the text holds two names; the entries past the end
    // of the text stay blank, and the later lists find no count and stay empty.
    EXPECT_EQ(area->textures.size(), size_t(AreaResource::kMaxListEntries));
    EXPECT_EQ(area->textures[1].name, "b");
    EXPECT_EQ(area->textures[2].name, "");
    EXPECT_TRUE(area->edgeKinds.empty());
    EXPECT_TRUE(area->objects.empty());
    // A negative count gives an empty list and takes no names, so the next number is still read as
    // the edge kind count.
    area = readArea("-5\n1\ndoor\n0\n");
    EXPECT_TRUE(area->textures.empty());
    EXPECT_EQ(area->edgeKinds, std::vector<std::string>{"door"});
}

// Names are quoted only when a plain token would not read back.
TEST(AreaFile, NamesAreQuotedOnlyWhenNeeded) {
    // The token is the expected written form; readable is the expected return value, false when
    // the token would not read back as the name.
    struct Case {
        std::string name;
        std::string token;
        bool readable;
    };
    // Blanks, tabs, comment starts, a lone brace, a leading quote and the empty name need quoting;
    // a quote or backslash inside a word does not. In the last case the closing quote follows a
    // backslash and would read as an escaped quote, so the string would have no end.
    const std::vector<Case> cases = {
        {"Textures/Tiles/grass.tga", "Textures/Tiles/grass.tga", true},
        {"", "\"\"", true},
        {"north gate", "\"north gate\"", true},
        {"say\"hi\"", "say\"hi\"", true},
        {"\"quoted\"", "\"\\\"quoted\\\"\"", true},
        {"a//b", "\"a//b\"", true},
        {"a/*b", "\"a/*b\"", true},
        {"{", "\"{\"", true},
        {"tab\there", "\"tab\there\"", true},
        {"back\\slash", "back\\slash", true},
        {"ends in \\", "\"ends in \\\"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string token;
        EXPECT_EQ(areaNameToken(c.name, token), c.readable);
        EXPECT_EQ(token, c.token);
        if (!c.readable) continue;
        TextParser parser(token.data(), token.size());
        // A value that no case uses, or the empty name would match even if the parser had left the
        // string alone.
        std::string back = "unread";
        EXPECT_TRUE(parser.nextTokenString(back, true));
        EXPECT_EQ(back, c.name);
    }
}

// Character i of the text stands for bit i, so "1010" is 1 + 4 = 5. The second half checks that
// removing an edge kind moves the block edges and the remembered kind indexes together.
TEST(AreaFile, OpenSidesTextAndEdgeKindRemoval) {
    AreaBlock block(4, 4);
    block.setOpenSidesFromText("1010");
    EXPECT_EQ(block.openSides, 5);
    EXPECT_EQ(block.getFlagsText(), "1010");
    // Too short to name four sides, so it is ignored and 5 stays; taken as bits it would have
    // given 7.
    block.setOpenSidesFromText("111");
    EXPECT_EQ(block.openSides, 5);

    std::unique_ptr<AreaResource> area = readArea(
        "0\n\n6\nlevelEdgeClosed\nwall\ngravel\nclosed\ndoor\ncornerOnly\n\n0\n\n"
        "block b\n{\n0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n2 5 1 3\n}\n");
    EXPECT_EQ(area->closedKind, 3);
    EXPECT_EQ(area->cornerOnlyKind, 5);
    // Gravel is kind 2: edges of 2 fall back to 0, higher ones drop by one, and 1 stays. The
    // remembered indexes must drop too, or closedKind would go on pointing at 3, which is now the
    // door.
    area->removeEdgeKind("gravel");
    const AreaBlock& b = *area->getBlock(0);
    EXPECT_EQ(b.edges[0], 0);  // was gravel
    EXPECT_EQ(b.edges[1], 4);  // cornerOnly moved down
    EXPECT_EQ(b.edges[2], 1);
    EXPECT_EQ(b.edges[3], 2);  // closed moved down
    EXPECT_EQ(area->closedKind, 2);
    EXPECT_EQ(area->doorKind, 3);
    EXPECT_EQ(area->cornerOnlyKind, 4);
    EXPECT_EQ(area->levelBottleneckKind, -1);
    // Five kinds are left, so the new one gets index 5; adding the same name again must not make a
    // seventh entry.
    area->addEdgeKind("levelBottleneck");
    area->addEdgeKind("levelBottleneck");
    EXPECT_EQ(area->edgeKinds.size(), 6u);
    EXPECT_EQ(area->levelBottleneckKind, 5);
}

// Edge matching and the weighted pick, as generation uses them.
TEST(AreaFile, EdgeMatchingAndWeightedPick) {
    std::unique_ptr<AreaResource> area = readArea(
        "0\n\n9\nlevelEdgeClosed\nlevelEdgeOpen\nlevelBottleneck\nclosed\ndoor\nwall\nbottomOpen\nleftOpen\n"
        "cornerOnly\n\n0\n\n");
    // Used as indexes into the nine names above, so both must keep the same order. OTHER is 9, one
    // past the list, and so equals no kind found by name.
    enum { LC, LO, LB, C, D, W, BO, LEFT, CO, OTHER };
    struct Case {
        int32_t requirement;
        std::vector<int32_t> accepted;
    };
    // The requirement is either a negative code or an edge kind. -1 takes all but the three level
    // kinds. The relation is not symmetric: a door requirement accepts cornerOnly, but a
    // cornerOnly requirement refuses a door, so the arguments of edgeMatches must not be swapped.
    const std::vector<Case> cases = {
        {-3, {LC, C}},
        {-2, {LO}},
        {-4, {LB}},
        {-1, {C, D, W, BO, LEFT, CO, OTHER}},
        {D, {C, D, W, BO, LEFT, CO, OTHER}},
        {W, {C, D, W, BO, LEFT, CO, OTHER}},
        {BO, {D, W, BO, CO}},
        {LEFT, {D, W, LEFT, CO}},
        {CO, {BO, LEFT}},
        {C, {C, D, W}},
        {OTHER, {D, W, OTHER}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requirement);
        // Runs over all ten kinds, so the refusals are checked as well as the matches.
        for (int32_t kind = LC; kind <= OTHER; ++kind) {
            const bool accepted = std::find(c.accepted.begin(), c.accepted.end(), kind) != c.accepted.end();
            EXPECT_EQ(area->edgeMatches(kind, c.requirement), accepted) << kind;
        }
    }

    RandomSystem random(7u);
    // The pick draws from the global system. This one is local, so the pointer must be cleared
    // before the test returns.
    gRandomSystem = &random;
    for (int32_t i = 0; i < 3; ++i) {
        AreaBlock* block = area->addBlock();
        block->weight = 0.0f;
        for (int32_t& edge : block->edges) edge = D;
    }
    area->getBlock(2)->maxUses = 2;
    std::vector<int32_t> uses;
    const int32_t any[4] = {-1, -1, -1, -1};
    // All weights 0: the first candidate.
    EXPECT_EQ(area->pickBlock(any, uses), 0);
    // A level edge on one side fails the -1 requirement, which takes block 0 out. Block 2 then
    // holds all the weight and wins whatever the seed.
    area->getBlock(0)->edges[0] = LC;
    area->getBlock(1)->weight = 0.0f;
    area->getBlock(2)->weight = 1.0f;
    EXPECT_EQ(area->pickBlock(any, uses), 2);
    EXPECT_EQ(area->pickBlock(any, uses), 2);
    // Used up: the next candidate.
    EXPECT_EQ(area->pickBlock(any, uses), 1);
    // One pick of block 0, one of block 1 and two of block 2. The vector started empty, so
    // pickBlock sizes it itself, and it has to be passed on between picks for the limit to hold.
    EXPECT_EQ(uses, (std::vector<int32_t>{1, 1, 2}));
    const int32_t bottleneck[4] = {-4, -1, -1, -1};
    // No block has a bottleneck edge on the first side; -1 means no candidate, which callers must
    // check before using it as an index.
    EXPECT_EQ(area->pickBlock(bottleneck, uses), -1);
    gRandomSystem = nullptr;
}

// The editor's operations: no shader clears a tile; textures and objects no
// tile uses vanish when the file is written, and the tiles follow.
TEST(AreaFile, EditingAndCompaction) {
    // Only the first tile uses texture 0, the other fifteen use 2, and nothing uses 1. The one
    // object line places model 1 on that first tile.
    std::unique_ptr<AreaResource> area = readArea(
        "3\nTextures/a.tga\nTextures/b.tga\nTextures/c.tga\n\n1\nclosed\n\n2\nModels/x.mdl\nModels/y.mdl\n\n"
        "block b\n{\n0 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2\n0 0 0 0\n0 0 1 4\n}\n");
    area->setTileTexture(0, 0, 3, ResourceHandle());
    EXPECT_EQ(tileAt(*area, 0, 0, 3), -1);
    // Clearing a tile leaves the lists alone; unused entries go only when the area is compacted.
    EXPECT_EQ(area->textures.size(), 3u);
    area->clearTileObject(0, 0, 3);
    EXPECT_EQ(area->getBlock(0)->tileObjects[0].objectIndex, -1);
    // Only the object index is reset; the old direction stays, so a direction alone does not mean
    // that an object is there.
    EXPECT_EQ(area->getBlock(0)->tileObjects[0].direction, 4);
    area->compact();
    ASSERT_EQ(area->textures.size(), 1u);
    EXPECT_EQ(area->textures[0].name, "Textures/c.tga");
    // Texture 2 has moved to index 0, and the tiles that named it must be renumbered with it.
    EXPECT_EQ(tileAt(*area, 0, 1, 3), 0);
    EXPECT_TRUE(area->objects.empty());
}

// The writer saves under Levels/ only.
TEST(AreaFile, WriterRefusesPathsOutsideLevels) {
    SystemsSetup setup;
    setup.prefix = "thornvale-areawrite-";
    SystemsEnvironment env(setup);
    AreaResource area(4, 4);
    area.addBlock()->name = "only";
    // Each refused save beeps.
    static int beeps;
    beeps = 0;
    DebugSystem::hooks.playBeep = [] { ++beeps; };
    // Absolute paths, climbing out, another folder, a missing file name and a missing folder. The
    // third path starts with Levels/ and still leaves it, so a check of the prefix alone would not
    // do.
    for (const char* bad : {"/tmp/x.ara", "../x.ara", "Levels/../../x.ara", "Database/x.ara", "Levels/", "x.ara"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(area.write(bad));
    }
    EXPECT_EQ(beeps, 6);
    // A backslash counts as a separator: the file is read back below under its forward slash name,
    // and a successful save does not beep.
    ASSERT_TRUE(area.write("Levels\\saved.ara"));
    EXPECT_EQ(beeps, 6);
    DebugSystem::hooks.playBeep = nullptr;
    const std::string saved = readWholeFile(gFileSystem->getFullPath("Levels/saved.ara", Asset));
    EXPECT_NE(saved.find("block only 1.000000 15 0 0 0 0 0\n"), std::string::npos) << saved;
}
