/*
 * Turns the text of an area file into blocks of tiles, objects and edge kinds, writes them back,
 * and picks blocks for level generation. Reading goes from create through read to readBlock, and
 * the three name lists come first because tiles, objects and edges are indices into them. Saving
 * goes from write through formatText, which compacts two of the lists and so renumbers their
 * indices. acquire and release count holders and load or free the shaders and models. The editing
 * calls keep stored indices in step with the lists, and pickBlock relies on edgeMatches to find
 * its candidates.
 */
#include "worldgen/AreaResource.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/console/DebugSystem.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/Memory.h"
#include "engine/core/Print.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/StringUtils.h"
#include "engine/core/TextParser.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/files/FilePaths.h"
#include "engine/files/FileSystem.h"
#include "engine/resources/ResourceSystem.h"
#include "engine/resources/Shader.h"
#include "gamedata/GameData.h"

// The position in this array is the keyword number that keywordIndex maps to a member, so both
// lists must keep the same order.
const char* const AreaResource::kEdgeKeywords[9] = {"levelEdgeClosed", "levelEdgeOpen", "levelBottleneck",
                                                    "closed",          "door",          "wall",
                                                    "bottomOpen",      "leftOpen",      "cornerOnly"};

namespace {
// Block sizes beyond any level; a file is never read into more.
constexpr int32_t kMaxBlockSide = 256;

// Forces a side into 1..256, so a size of 0 from missing game data still gives a block with one
// tile.
int32_t clampSide(int32_t side) { return std::clamp(side, 1, kMaxBlockSide); }

// "%f" of the weight, whatever the process locale.
void appendWeight(std::string& text, float weight) {
    // Ample for the largest float, which takes 39 digits before the point and six after it.
    char buffer[512];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, double(weight), std::chars_format::fixed, 6);
    // A weight that cannot be formatted still has to leave a number in the text, or the values
    // after it would be read one place off.
    if (result.ec != std::errc()) {
        text += "0.000000";
        return;
    }
    text.append(buffer, result.ptr);
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

// Tries the bare name first and falls back to quotes. A name stays bare unless it is empty, starts
// with a quote, or holds a blank, a brace or a comment mark: "a/b" stays bare, while "a//b" is
// quoted.
bool areaNameToken(const std::string& name, std::string& token) {
    bool plain = !name.empty() && !isQuoteChar(uint8_t(name[0]));
    for (size_t i = 0; plain && i < name.size(); ++i) {
        const char c = name[i];
        if (isBlank(c) || c == '{' || c == '}') plain = false;
        if (c == '/' && i + 1 < name.size() && (name[i + 1] == '/' || name[i + 1] == '*')) plain = false;
    }
    // Line ends and the end marker never stand inside a token, quoted or not.
    bool readable = name.find_first_of("\r\n\xff") == std::string::npos;
    // A bare name may end in a backslash, since no closing quote follows it; only the quoted form
    // below has to refuse that.
    if (plain) {
        token = name;
        return readable;
    }
    // An empty name skips the loop and becomes a pair of quotes, which keeps its place in a list.
    token.assign(1, '"');
    for (char c : name) {
        if (isQuoteChar(uint8_t(c))) token += '\\';
        token += c;
    }
    token += '"';
    // A backslash before the closing quote would escape it.
    if (!name.empty() && name.back() == '\\') readable = false;
    return readable;
}

// Both sides must already be in range, as the grid is allocated straight from their product.
// AreaResource passes its clamped sizes.
AreaBlock::AreaBlock(int32_t width, int32_t height)
    : tiles(size_t(width) * size_t(height), -1), tileObjects(size_t(width) * size_t(height)) {}

// Character k stands for bit k, so the lowest bit comes first: openSides 5 (bits 0 and 2) gives
// "1010".
std::string AreaBlock::getFlagsText() const {
    std::string text(4, '0');
    for (int32_t side = 0; side < 4; ++side)
        if (openSides & (1 << side)) text[size_t(side)] = '1';
    return text;
}

// Reverse of getFlagsText: "0110" sets bits 1 and 2, which is 6. A text of another length leaves
// the sides as they were, and a character other than '1' closes its side.
void AreaBlock::setOpenSidesFromText(const std::string& text) {
    if (text.size() != 4) return;
    openSides = 0;
    for (int32_t side = 0; side < 4; ++side)
        if (text[size_t(side)] == '1') openSides |= 1 << side;
}

// Sizes are clamped here once, so every block made later can use blockWidth and blockHeight
// unchecked.
AreaResource::AreaResource(int32_t width, int32_t height)
    : blockWidth(clampSide(width)), blockHeight(clampSide(height)) {}

AreaResource::~AreaResource() = default;

// Builds the resource on the heap and hands the bare pointer to the caller. Without game data both
// sizes are 0, which the constructor raises to 1.
Resource* AreaResource::create(const std::string& name, char* buffer, int32_t size, int32_t param) {
    (void)param;
    const int32_t width = gGameData ? gGameData->blockTileWidth : 0;
    const int32_t height = gGameData ? gGameData->blockTileHeight : 0;
    auto* area = new AreaResource(width, height);
    // Set before reading, because the warnings printed during the read name the file.
    area->fileName = name;
    // A null buffer or a size of 0 or less becomes an empty text, which gives empty lists and no
    // blocks.
    TextParser parser(buffer, buffer && size > 0 ? size_t(size) : 0);
    area->read(parser);
    return area;
}

// ---------------------------------------------------------------------------
// Reading

void AreaResource::readNameList(TextParser& parser, std::vector<std::string>& names, const char* what) {
    int32_t count = 0;
    parser.readInt(true, count);
    if (count < 0) count = 0;
    if (count > kMaxListEntries) {
        printWarning("%s: %d %s are more than %d; the rest are not read\n", fileName.c_str(), count, what,
                     kMaxListEntries);
        count = kMaxListEntries;
    }
    // The list gets its full length before any name is read. If the text ends early the remaining
    // names stay empty, and an index into them is still in range.
    names.assign(size_t(count), std::string());
    for (std::string& name : names)
        if (!parser.nextTokenString(name, true)) break;
}

// Reads the textures, edge kinds and objects in the order formatText writes them, then the blocks.
// The lists must be complete before the first block, since clampIndices checks each block against
// their sizes.
void AreaResource::read(TextParser& parser) {
    std::vector<std::string> names;
    readNameList(parser, names, "textures");
    textures.clear();
    textures.resize(names.size());
    for (size_t i = 0; i < names.size(); ++i) textures[i].name = std::move(names[i]);

    readNameList(parser, edgeKinds, "edge kinds");
    // Needed as soon as the kinds are known, because edgeMatches compares against the resolved
    // indices and not against names.
    resolveEdgeKeywords();

    readNameList(parser, names, "objects");
    objects.clear();
    objects.resize(names.size());
    for (size_t i = 0; i < names.size(); ++i) objects[i].name = std::move(names[i]);

    std::string token;
    while (parser.nextTokenString(token, true)) {
        // Anything between blocks is skipped token by token until the next "block", so stray text
        // does not end the read.
        if (token != "block") continue;
        if (int32_t(blocks.size()) >= kMaxBlocks) {
            printWarning("%s: more than %d blocks; the rest are not read\n", fileName.c_str(), kMaxBlocks);
            return;
        }
        readBlock(parser);
    }
}

void AreaResource::readBlock(TextParser& parser) {
    // The block joins the list before it is parsed, so one cut short by the end of the text is
    // kept with whatever was read. The reference stays good if the list grows, because the list
    // holds pointers.
    blocks.push_back(std::make_unique<AreaBlock>(blockWidth, blockHeight));
    AreaBlock& block = *blocks.back();
    parser.nextTokenString(block.name, true);

    int32_t value = 0;
    // The chain stops at the first value that cannot be read, and the settings after it keep their
    // defaults from AreaBlock.
    if (parser.readFloat(false, block.weight) && parser.readInt(false, block.openSides) &&
        parser.readInt(false, block.maxUses)) {
        // The order here is the order in the file, the same as in writeBlock. It differs from the
        // order of declaration in AreaBlock, where shelteredBlock comes before specialRoomBlock.
        bool* flags[4] = {&block.monsterBlock, &block.chestBlock, &block.specialRoomBlock, &block.shelteredBlock};
        for (bool* flag : flags) {
            if (!parser.readInt(false, value)) break;
            *flag = value != 0;
        }
    }

    std::string token;
    parser.nextTokenString(token, true);  // "{", whatever it says
    // A missing tile value reads as 0, the first texture; with an empty texture list clampIndices
    // then turns it into -1.
    for (int32_t& tile : block.tiles) tile = parser.readInt(true, value) ? value : 0;
    // The four edges come in side order: top, left, right, bottom.
    for (int32_t& edge : block.edges) edge = parser.readInt(true, value) ? value : 0;

    // One object per round, until the closing brace or the end of the text. The loop's token is
    // already the column, so only three more numbers are read.
    while (parser.nextTokenString(token, true) && token != "}") {
        const int32_t column = textToInt(token);
        const int32_t row = parser.intOrZero(false);
        const int32_t object = parser.intOrZero(false);
        const int32_t direction = parser.intOrZero(false);
        // Rows are counted from the top here, as in storage, so tileIndex with its flipped y must
        // not be used. With blockWidth 8, "2 1 5 4" puts object 5 at index 1 * 8 + 2 = 10. A
        // second line for the same tile replaces the first.
        if (column >= 0 && column < blockWidth && row >= 0 && row < blockHeight)
            block.tileObjects[size_t(row) * size_t(blockWidth) + size_t(column)] = TileObject{object, direction};
    }

    // Checked once after the whole block is read, which keeps it to one warning however many
    // values were off.
    if (clampIndices(block))
        printWarning("%s: block %d (%s) names textures, objects or edge kinds the file does not list\n",
                     fileName.c_str(), int32_t(blocks.size()) - 1, block.name.c_str());
}

// Tiles and objects may be -1 for none, while an edge has no such value and falls back to kind 0.
bool AreaResource::clampIndices(AreaBlock& block) const {
    bool changed = false;
    const int32_t textureCount = int32_t(textures.size());
    const int32_t objectCount = int32_t(objects.size());
    const int32_t edgeCount = int32_t(edgeKinds.size());
    for (int32_t& tile : block.tiles) {
        if (tile < -1 || tile >= textureCount) {
            tile = -1;
            changed = true;
        }
    }
    for (TileObject& object : block.tileObjects) {
        if (object.objectIndex < -1 || object.objectIndex >= objectCount) {
            object.objectIndex = -1;
            changed = true;
        }
    }
    for (int32_t& edge : block.edges) {
        // Kind 0 is let through even when the list of edge kinds is empty, since it is the default
        // of every edge.
        if (edge != 0 && (edge < 0 || edge >= edgeCount)) {
            edge = 0;
            changed = true;
        }
    }
    return changed;
}

// ---------------------------------------------------------------------------
// Writing

void AreaResource::compact() {
    // Each kept entry moves down by the number of erased entries before it.
    std::vector<int32_t> remap;
    // Builds the table from old to new index, with -1 for an entry that goes. Use counts 2, 0, 1
    // give 0, -1, 1, so a tile that held 2 now holds 1.
    auto renumber = [&](size_t count, auto isUsed) {
        remap.assign(count, -1);
        int32_t next = 0;
        for (size_t i = 0; i < count; ++i)
            if (isUsed(i)) remap[i] = next++;
    };

    // Counts are rebuilt from zero on each call; nothing keeps them up to date between calls.
    for (AreaTextureEntry& entry : textures) entry.useCount = 0;
    for (const auto& block : blocks)
        for (int32_t tile : block->tiles)
            if (tile >= 0 && size_t(tile) < textures.size()) ++textures[size_t(tile)].useCount;
    renumber(textures.size(), [&](size_t i) { return textures[i].useCount > 0; });
    // The tiles must be renumbered before the table is reused for the objects below. A used entry
    // has a table value of 0 or more, so no tile loses its texture here.
    for (const auto& block : blocks)
        for (int32_t& tile : block->tiles)
            if (tile >= 0 && size_t(tile) < remap.size()) tile = remap[size_t(tile)];
    std::vector<AreaTextureEntry> keptTextures;
    // Entries are moved in their old order, which is the order the table assumed, and they take
    // their shader handles with them.
    for (size_t i = 0; i < textures.size(); ++i)
        if (remap[i] >= 0) keptTextures.push_back(std::move(textures[i]));
    textures = std::move(keptTextures);

    for (AreaObjectEntry& entry : objects) entry.useCount = 0;
    for (const auto& block : blocks)
        for (const TileObject& object : block->tileObjects)
            if (object.objectIndex >= 0 && size_t(object.objectIndex) < objects.size())
                ++objects[size_t(object.objectIndex)].useCount;
    // Overwrites the texture table, so the textures must be finished by now. Edge kinds are not
    // compacted: unused ones stay in the list and in the file.
    renumber(objects.size(), [&](size_t i) { return objects[i].useCount > 0; });
    for (const auto& block : blocks)
        for (TileObject& object : block->tileObjects)
            if (object.objectIndex >= 0 && size_t(object.objectIndex) < remap.size())
                object.objectIndex = remap[size_t(object.objectIndex)];
    std::vector<AreaObjectEntry> keptObjects;
    for (size_t i = 0; i < objects.size(); ++i)
        if (remap[i] >= 0) keptObjects.push_back(std::move(objects[i]));
    objects = std::move(keptObjects);
}

void AreaResource::writeBlock(const AreaBlock& block, std::string& text) const {
    std::string name;
    // The result is ignored because this method has no way to report it; formatText checks the
    // same name before it calls here.
    areaNameToken(block.name, name);
    text += "block ";
    text += name;
    text += ' ';
    appendWeight(text, block.weight);
    appendFormat(text, " %d %d %d %d %d %d\n{\n", block.openSides, block.maxUses, block.monsterBlock ? 1 : 0,
                 block.chestBlock ? 1 : 0, block.specialRoomBlock ? 1 : 0, block.shelteredBlock ? 1 : 0);
    // Tiles are stored top row first, so going through storage in order already gives the order of
    // the file.
    for (int32_t row = 0; row < blockHeight; ++row) {
        for (int32_t column = 0; column < blockWidth; ++column)
            appendFormat(text, "%d ", block.tiles[size_t(row) * size_t(blockWidth) + size_t(column)]);
        text += '\n';
    }
    appendFormat(text, "\t%d\n%d\t\t%d\n\t%d\n", block.edges[0], block.edges[1], block.edges[2], block.edges[3]);
    for (int32_t row = 0; row < blockHeight; ++row) {
        for (int32_t column = 0; column < blockWidth; ++column) {
            const TileObject& object = block.tileObjects[size_t(row) * size_t(blockWidth) + size_t(column)];
            // Empty tiles get no line. Their direction is therefore not saved, and they read back
            // with the default one.
            if (object.objectIndex != -1)
                appendFormat(text, "%d %d %d %d\n", column, row, object.objectIndex, object.direction);
        }
    }
    text += "}\n";
}

// Changes the resource as well as the text: compact may renumber textures and objects, so an index
// a caller kept from before the call may point elsewhere afterwards.
bool AreaResource::formatText(std::string& text) {
    compact();
    bool readable = true;
    std::string token;
    // One writer for three lists whose entries differ in type; nameOf gets the name out of an
    // entry. The count line comes first because readNameList sizes its list from it.
    auto writeList = [&](auto& list, auto nameOf) {
        appendFormat(text, "%d\n", int32_t(list.size()));
        for (const auto& entry : list) {
            // A name that will not read back only clears the result; it is still written, so the
            // count and the later indices stay right.
            if (!areaNameToken(nameOf(entry), token)) readable = false;
            text += token;
            text += '\n';
        }
        text += '\n';
    };
    text.clear();
    writeList(textures, [](const AreaTextureEntry& entry) -> const std::string& { return entry.name; });
    writeList(edgeKinds, [](const std::string& name) -> const std::string& { return name; });
    writeList(objects, [](const AreaObjectEntry& entry) -> const std::string& { return entry.name; });
    for (const auto& block : blocks) {
        if (!areaNameToken(block->name, token)) readable = false;
        writeBlock(*block, text);
        text += '\n';
    }
    return readable;
}

// Checks the path, formats the text, then picks the place to save to. Only the normalized form is
// used for opening and writing; the path as given appears in the messages.
bool AreaResource::write(const std::string& path) {
    // Area files live under "Levels/" and nowhere else: the name may come
    // from data or the editor.
    std::string relative;
    if (!isSafeRelativePath(path) || !normalizeRelativePath(path, relative) || !startsWithNoCase(relative, "Levels/") ||
        relative.size() <= 7) {
        playDebugBeep();
        printWarning("%s not saved correctly\n", path.c_str());
        printError("Area files are saved under Levels/ only: %s\n", path.c_str());
        return false;
    }
    std::string text;
    // Only a warning, as the rest of the file is still worth saving. The return value tells
    // whether the write worked, not whether each name survives.
    if (!formatText(text)) printWarning("%s: a name cannot be written so that it reads back\n", path.c_str());
    bool written = false;
    if (gFileSystem) {
        // Saves over the copy in ExpansionAssets when one can be opened there, and otherwise goes
        // to Asset. The probe is closed first so that it is not open during the write.
        int32_t location = Asset;
        if (FileHandle* existing = gFileSystem->openFile(relative, FileRead, false, ExpansionAssets)) {
            gFileSystem->closeFile(existing);
            location = ExpansionAssets;
        }
        written = gFileSystem->writeTextFile(location, relative, text);
    }
    if (!written) {
        playDebugBeep();
        printWarning("%s not saved correctly\n", path.c_str());
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Textures and models

void AreaResource::acquire() {
    // Each call adds a holder, but only the first one loads anything; later holders share the same
    // handles.
    ++acquireCount;
    if (acquired) return;
    for (AreaTextureEntry& entry : textures) {
        loadShader(entry.name, entry.shader, ShaderLoadKind::Tile);
        entry.displayShader = entry.shader;
    }
    // An entry with an empty name, as a short list leaves behind, has nothing to load and keeps an
    // unset model.
    for (AreaObjectEntry& entry : objects)
        if (gResourceSystem && !entry.name.empty()) gResourceSystem->request(entry.name, entry.model);
    // Has to follow the shader loop, because replacements are found by comparing the slots of
    // loaded shaders.
    applyGroundDetail();
    acquired = true;
}

// Must be called once per acquire. After two acquires the first release leaves a count of 1 and
// returns; the second reaches 0 and frees the shaders and models.
void AreaResource::release() {
    --acquireCount;
    if (!acquired || acquireCount >= 1) return;
    for (AreaTextureEntry& entry : textures) {
        entry.shader.release();
        entry.displayShader.release();
    }
    for (AreaObjectEntry& entry : objects) entry.model.release();
    acquired = false;
}

void AreaResource::applyGroundDetail() {
    // Starts again from each entry's own shader, so a second call after the setting has changed
    // does not build on the old replacements.
    for (AreaTextureEntry& entry : textures) entry.displayShader = entry.shader;
    UserVarRef detail = gUserVarSystem ? gUserVarSystem->findVar("r_groundDetail") : nullptr;
    const int32_t level = detail.intValue();
    static const char* const kLevels[3] = {"Low", "Normal", "High"};
    std::string entryName = "GroundDetail" + removeExtension(stripDirectories(fileName));
    // Levels 0 to 2 add "Low", "Normal" or "High"; with another value the name without a suffix is
    // looked up.
    if (level >= 0 && level < 3) entryName += kLevels[level];
    const DatabaseEntry* entry = gDatabase ? gDatabase->findEntry(entryName) : nullptr;
    if (!entry) return;
    std::vector<std::string> replaced, with;
    entry->getStringList("Replace", replaced);
    entry->getStringList("With", with);
    // The two lists pair up by position, and names past the end of the shorter one are ignored.
    for (size_t i = 0; i < replaced.size() && i < with.size(); ++i) {
        const int32_t from = findTextureByName(replaced[i]);
        const int32_t to = findTextureByName(with[i]);
        if (from < 0 || to < 0) continue;
        const int32_t slot = textures[size_t(from)].shader.index;
        // Unloaded shaders have a negative slot. Without this test one such name would match all
        // unloaded entries at once.
        if (slot < 0) continue;
        // Compares what is shown now, so pairs apply in sequence: A to B followed by B to C leaves
        // both A and B showing C. Entries that share a slot change together.
        for (AreaTextureEntry& texture : textures)
            if (texture.displayShader.index == slot) texture.displayShader = textures[size_t(to)].shader;
    }
}

// ---------------------------------------------------------------------------
// Queries

int32_t AreaResource::tileIndex(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= blockWidth || y >= blockHeight) return -1;
    // Flips y, because storage starts at the top row. In a block 8 wide and 4 high, (3, 0) is
    // index 3 * 8 + 3 = 27 and (3, 3) is index 3.
    return (blockHeight - 1 - y) * blockWidth + x;
}

// The list keeps ownership. The pointer stays valid when blocks are added, since only the pointers
// in the list move.
AreaBlock* AreaResource::getBlock(int32_t index) const {
    if (index < 0 || index >= int32_t(blocks.size())) return nullptr;
    return blocks[size_t(index)].get();
}

ResourceHandle AreaResource::getTileTexture(int32_t blockIndex, int32_t x, int32_t y) const {
    const AreaBlock* block = getBlock(blockIndex);
    const int32_t tile = tileIndex(x, y);
    if (!block || tile < 0) return ResourceHandle();
    const int32_t texture = block->tiles[size_t(tile)];
    // The index is checked again because tiles is a public member and can be changed without
    // passing through clampIndices.
    if (texture < 0 || texture >= int32_t(textures.size())) return ResourceHandle();
    return textures[size_t(texture)].displayShader;
}

// direction is written only when an object is found, so a caller must not read it after -1.
int32_t AreaResource::getTileObject(int32_t blockIndex, int32_t x, int32_t y, ResourceHandle& model,
                                    int32_t& direction) const {
    const AreaBlock* block = getBlock(blockIndex);
    const int32_t tile = tileIndex(x, y);
    // The test for tile >= 0 has to come before the subscript, as tileIndex answers -1 outside the
    // block.
    const int32_t object = block && tile >= 0 ? block->tileObjects[size_t(tile)].objectIndex : -1;
    if (object < 0 || object >= int32_t(objects.size())) {
        model.release();
        return -1;
    }
    model = objects[size_t(object)].model;
    direction = block->tileObjects[size_t(tile)].direction;
    return object;
}

ResourceHandle AreaResource::getObjectModel(int32_t objectIndex) const {
    if (objectIndex < 0 || objectIndex >= int32_t(objects.size())) return ResourceHandle();
    return objects[size_t(objectIndex)].model;
}

bool AreaResource::isSideOpen(int32_t blockIndex, int32_t side) const {
    const AreaBlock* block = getBlock(blockIndex);
    return block && side >= 0 && side < 4 && (block->openSides & (1 << side)) != 0;
}

// An answer of -1 can be passed on as a requirement, where edgeMatches takes it as anything but a
// level edge. Level::neighbourEdge depends on this.
int32_t AreaResource::getBlockEdge(int32_t blockIndex, int32_t side) const {
    const AreaBlock* block = getBlock(blockIndex);
    return block && side >= 0 && side < 4 ? block->edges[side] : -1;
}

// Ignores case and returns the first match, so a later entry with the same name is not found.
int32_t AreaResource::findTextureByName(const std::string& name) const {
    for (size_t i = 0; i < textures.size(); ++i)
        if (compareNoCase(textures[i].name, name) == 0) return int32_t(i);
    return -1;
}

// No slot is the same as none: an unloaded entry never matches.
int32_t AreaResource::findTextureByShader(const ResourceHandle& handle) const {
    if (!handle.isSet()) return -1;
    // Compares the entry's own shader and not the displayed one, so a replacement shader leads to
    // its own entry and not to the one it stands in for.
    for (size_t i = 0; i < textures.size(); ++i)
        if (textures[i].shader.index == handle.index) return int32_t(i);
    return -1;
}

int32_t AreaResource::findObjectByModel(const ResourceHandle& handle) const {
    // Entries without a loaded model share the unset index, so an unset handle would otherwise
    // match the first of them.
    if (!handle.isSet()) return -1;
    for (size_t i = 0; i < objects.size(); ++i)
        if (objects[i].model.index == handle.index) return int32_t(i);
    return -1;
}

// ---------------------------------------------------------------------------
// Editing

AreaBlock* AreaResource::addBlock() {
    // The new block has no textures or objects, edge kind 0 on each side, all sides open and no
    // use limit.
    blocks.push_back(std::make_unique<AreaBlock>(blockWidth, blockHeight));
    return blocks.back().get();
}

void AreaResource::setTileTexture(int32_t blockIndex, int32_t x, int32_t y, const ResourceHandle& shader) {
    AreaBlock* block = getBlock(blockIndex);
    const int32_t tile = tileIndex(x, y);
    if (!block || tile < 0) return;
    // No shader clears the tile; a nameless entry would not read back.
    if (!shader.isSet()) {
        block->tiles[size_t(tile)] = -1;
        return;
    }
    // Reuses the entry that already has this shader, so painting many tiles with it adds one entry
    // at most.
    int32_t index = findTextureByShader(shader);
    if (index < 0) {
        AreaTextureEntry entry;
        entry.name = shader.name();
        entry.shader = shader;
        entry.displayShader = shader;
        // Added at the end, which leaves the indices in all other tiles valid. An entry that falls
        // out of use stays until compact runs.
        textures.push_back(std::move(entry));
        index = int32_t(textures.size()) - 1;
    }
    block->tiles[size_t(tile)] = index;
}

void AreaResource::setTileObject(int32_t blockIndex, int32_t x, int32_t y, const ResourceHandle& model,
                                 int32_t direction) {
    AreaBlock* block = getBlock(blockIndex);
    const int32_t tile = tileIndex(x, y);
    if (!block || tile < 0) return;
    if (!model.isSet()) {
        // An unset model means the tile is to be emptied, as with an unset shader in
        // setTileTexture.
        clearTileObject(blockIndex, x, y);
        return;
    }
    int32_t index = findObjectByModel(model);
    if (index < 0) {
        AreaObjectEntry entry;
        entry.name = model.name();
        entry.model = model;
        objects.push_back(std::move(entry));
        index = int32_t(objects.size()) - 1;
    }
    block->tileObjects[size_t(tile)] = TileObject{index, direction};
}

void AreaResource::clearTileObject(int32_t blockIndex, int32_t x, int32_t y) {
    AreaBlock* block = getBlock(blockIndex);
    const int32_t tile = tileIndex(x, y);
    // Only the index is reset. The old direction stays behind, but getTileObject and writeBlock
    // ignore it when there is no object.
    if (block && tile >= 0) block->tileObjects[size_t(tile)].objectIndex = -1;
}

void AreaResource::addEdgeKind(const std::string& name) {
    // This comparison is exact, while keywords are matched without regard to case, so "Door" and
    // "door" can both be in the list.
    if (std::find(edgeKinds.begin(), edgeKinds.end(), name) != edgeKinds.end()) return;
    edgeKinds.push_back(name);
    resolveEdgeKeywords();
}

void AreaResource::removeEdgeKind(const std::string& name) {
    auto found = std::find(edgeKinds.begin(), edgeKinds.end(), name);
    if (found == edgeKinds.end()) return;
    const int32_t erased = int32_t(found - edgeKinds.begin());
    // Edges are renumbered before the name goes. If kind 2 is removed, an edge of 2 becomes 0 and
    // an edge of 5 becomes 4, so it still names the same kind.
    for (const auto& block : blocks) {
        for (int32_t& edge : block->edges) {
            if (edge == erased)
                edge = 0;
            else if (edge > erased)
                --edge;
        }
    }
    edgeKinds.erase(found);
    // resolveEdgeKeywords sets only the keywords it finds, so without this reset a removed kind
    // would keep its old index.
    for (int32_t keyword = 0; keyword < 9; ++keyword) *keywordIndex(keyword) = -1;
    resolveEdgeKeywords();
}

// keyword must be 0..8; there is no check.
int32_t* AreaResource::keywordIndex(int32_t keyword) {
    int32_t* indices[9] = {&levelEdgeClosedKind, &levelEdgeOpenKind, &levelBottleneckKind,
                           &closedKind,          &doorKind,          &wallKind,
                           &bottomOpenKind,      &leftOpenKind,      &cornerOnlyKind};
    return indices[keyword];
}

// Later entries overwrite earlier ones, so with two names that differ only in case the last one
// counts. Keywords that are not in the list are left untouched.
void AreaResource::resolveEdgeKeywords() {
    for (size_t i = 0; i < edgeKinds.size(); ++i)
        for (int32_t keyword = 0; keyword < 9; ++keyword)
            if (compareNoCaseC(edgeKinds[i], kEdgeKeywords[keyword]) == 0) *keywordIndex(keyword) = int32_t(i);
}

// ---------------------------------------------------------------------------
// Block choice

bool AreaResource::edgeMatches(int32_t a, int32_t b) const {
    // Here a is the edge of the candidate block and b is what the slot asks for. Unresolved
    // keywords are -1, which matches no edge of 0 or more.
    auto isLevelKind = [&](int32_t kind) {
        return kind == levelEdgeClosedKind || kind == levelEdgeOpenKind || kind == levelBottleneckKind;
    };
    auto isDoorOrWall = [&](int32_t kind) { return kind == doorKind || kind == wallKind; };
    if (b == -3) return a == levelEdgeClosedKind || a == closedKind;
    if (b == -2) return a == levelEdgeOpenKind;
    if (b == -4) return a == levelBottleneckKind;
    // Has to come before the tests below: when bottomOpen, leftOpen or cornerOnly is not in the
    // file its index is -1 too, and a requirement of -1 must not end up there.
    if (b == -1 || b == doorKind || b == wallKind) return !isLevelKind(a);
    if (b == bottomOpenKind) return a == bottomOpenKind || a == cornerOnlyKind || isDoorOrWall(a);
    if (b == leftOpenKind) return a == leftOpenKind || a == cornerOnlyKind || isDoorOrWall(a);
    // Stricter than the two cases above: door, wall and another cornerOnly are all turned down.
    if (b == cornerOnlyKind) return a == bottomOpenKind || a == leftOpenKind;
    // Any other kind asks for itself, with door and wall accepted as well.
    return isDoorOrWall(a) || a == b;
}

int32_t AreaResource::pickBlock(const int32_t requirements[4], std::vector<int32_t>& blockUses) const {
    // The caller owns the counts and they carry on from pick to pick. resize adds zeros for new
    // blocks and keeps the old counts.
    blockUses.resize(blocks.size(), 0);
    // The candidates in list order; kept between picks so that a generation
    // allocates nothing per slot.
    thread_local std::vector<int32_t> candidates;
    candidates.clear();
    float total = 0.0f;
    for (size_t i = 0; i < blocks.size(); ++i) {
        const AreaBlock& block = *blocks[i];
        if (block.maxUses > 0 && blockUses[i] >= block.maxUses) continue;
        bool fits = true;
        for (int32_t side = 0; side < 4 && fits; ++side) fits = edgeMatches(block.edges[side], requirements[side]);
        if (!fits) continue;
        candidates.push_back(int32_t(i));
        total += block.weight;
    }
    // Returns before drawing, so a slot that nothing fits does not use up a random number.
    if (candidates.empty()) return -1;
    // Scales the draw to the total weight. With weights 1 and 3 and a draw of 0.5, r is 2; the
    // running sum is 1 after the first block and 4 after the second, so the second is taken.
    const float r = (gRandomSystem ? gRandomSystem->randomFloat(RandomBlocks) : 0.0f) * total;
    // A total of 0 (or a weight that is no number) falls to the first.
    int32_t chosen = candidates.front();
    float sum = 0.0f;
    for (int32_t candidate : candidates) {
        sum += blocks[size_t(candidate)]->weight;
        if (r <= sum) {
            chosen = candidate;
            break;
        }
    }
    // Counted at the moment of choice. A caller that throws the block away does not get the use
    // back.
    ++blockUses[size_t(chosen)];
    return chosen;
}
