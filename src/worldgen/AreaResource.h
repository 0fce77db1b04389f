#pragma once
// An area layout file (.ara, under "Levels/"): the hand-made blocks levels
// are built from. Each block is a grid of ground tiles with the objects that
// stand on them, the kind of each of its four edges and a few settings.
//
// Layout, as the writer produces it (numbers in the "C" locale):
//   <texture count>\n <name>\n ... \n          ground textures (tile values)
//   <edge kind count>\n <name>\n ... \n        edge kinds (edge values)
//   <object count>\n <name>\n ... \n           models (object indices)
//   block <name> <weight %f> <openSides> <maxUses> <monster> <chest> <specialRoom> <sheltered>\n
//   {\n
//   H lines of W texture indices, top row first, each "%d "\n
//   \t<top>\n<left>\t\t<right>\n\t<bottom>\n
//   <column> <row from the top> <object index> <direction>\n   per tile with an object
//   }\n\n
// A name is quoted only when a plain token would not read back (empty, with
// blanks, quotes, comment marks or braces). Block tiles are stored rows from
// the top: tile (x, y), y upwards, lives at (H - 1 - y) * W + x.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/resources/Resource.h"

class TextParser;

struct AreaTextureEntry {
    std::string name;
    ResourceHandle shader;
    // What tiles of this entry show: the shader, or its ground-detail stand-in.
    ResourceHandle displayShader;
    int32_t useCount = 0;  // scratch while compacting
};

struct AreaObjectEntry {
    std::string name;
    ResourceHandle model;
    int32_t useCount = 0;
};

struct TileObject {
    int32_t objectIndex = -1;
    int32_t direction = 4;  // eighths of a turn
};

class AreaBlock {
public:
    AreaBlock(int32_t width, int32_t height);

    // "1" or "0" per side 0..3.
    std::string getFlagsText() const;
    // Only a text of exactly four characters: each '1' opens its side.
    void setOpenSidesFromText(const std::string& text);

    std::vector<int32_t> tiles;  // texture indices, -1 none
    std::vector<TileObject> tileObjects;
    int32_t edges[4] = {0, 0, 0, 0};  // edge kind indices by side
    std::string name;
    float weight = 1.0f;
    int32_t maxUses = 0;  // 0: no limit
    bool monsterBlock = false;
    bool chestBlock = false;
    bool shelteredBlock = false;
    bool specialRoomBlock = false;
    int32_t openSides = 15;  // bit k: a path may pass side k
};

class AreaResource : public Resource {
public:
    // The edge kinds generation reads, by name.
    static const char* const kEdgeKeywords[9];
    // More entries than any area needs; a file asking for more is damaged.
    static constexpr int32_t kMaxListEntries = 32767;
    static constexpr int32_t kMaxBlocks = 4096;

    // Blocks of width x height tiles (each at least 1, at most 256).
    AreaResource(int32_t blockWidth, int32_t blockHeight);
    ~AreaResource() override;

    // The file read with the game data's block size (the world's "ara"
    // kind creates through it).
    static Resource* create(const std::string& name, char* buffer, int32_t size, int32_t param);

    // Fills a fresh resource from the file's text. Never fails: missing values
    // take their defaults; a value outside its list reads as none (-1 for
    // tiles and objects, 0 for edges) with one warning per block.
    void read(TextParser& parser);
    void readBlock(TextParser& parser);
    // Compacts, formats and saves under "Levels/"; false (with a warning)
    // when the path is not a relative path there or the write failed.
    bool write(const std::string& path);
    void writeBlock(const AreaBlock& block, std::string& text) const;
    // Compacts and formats the whole file. False when a name cannot be
    // written so that it reads back (a name that needs quotes and ends in a
    // backslash): the text then holds it as well as it can.
    bool formatText(std::string& text);
    // Drops the textures and objects no tile uses, renumbering the tiles.
    void compact();

    void acquire();
    void release();
    void applyGroundDetail();

    AreaBlock* getBlock(int32_t index) const;
    int32_t blockCount() const { return int32_t(blocks.size()); }
    // A new reference to the tile's display shader; -1 for no block or texture.
    ResourceHandle getTileTexture(int32_t blockIndex, int32_t x, int32_t y) const;
    // The tile's object index, its model in model and its direction; without
    // an object -1, model released.
    int32_t getTileObject(int32_t blockIndex, int32_t x, int32_t y, ResourceHandle& model, int32_t& direction) const;
    ResourceHandle getObjectModel(int32_t objectIndex) const;
    bool isSideOpen(int32_t blockIndex, int32_t side) const;
    int32_t getBlockEdge(int32_t blockIndex, int32_t side) const;
    int32_t findTextureByName(const std::string& name) const;
    int32_t findTextureByShader(const ResourceHandle& handle) const;
    int32_t findObjectByModel(const ResourceHandle& handle) const;

    // The area editor's operations.
    AreaBlock* addBlock();
    void setTileTexture(int32_t blockIndex, int32_t x, int32_t y, const ResourceHandle& shader);
    void setTileObject(int32_t blockIndex, int32_t x, int32_t y, const ResourceHandle& model, int32_t direction);
    void clearTileObject(int32_t blockIndex, int32_t x, int32_t y);
    void addEdgeKind(const std::string& name);
    void removeEdgeKind(const std::string& name);
    void resolveEdgeKeywords();

    // Block choice (level generation). Requirements: an edge kind index, -1
    // anything but a level edge, -2 an open level edge, -3 a closed level
    // edge, -4 a bottleneck.
    bool edgeMatches(int32_t kind, int32_t requirement) const;
    // A weighted pick among the blocks whose edges meet the four
    // requirements (by side) and whose use limit is not reached; its use
    // counted. -1 when none fits.
    int32_t pickBlock(const int32_t requirements[4], std::vector<int32_t>& blockUses) const;

    // Storage index of tile (x, y); -1 outside the block.
    int32_t tileIndex(int32_t x, int32_t y) const;

    int32_t blockWidth;
    int32_t blockHeight;
    // The file as requested, for messages and the ground-detail entry.
    std::string fileName;

    bool acquired = false;
    int32_t acquireCount = 0;
    std::vector<AreaTextureEntry> textures;
    std::vector<AreaObjectEntry> objects;
    std::vector<std::string> edgeKinds;
    int32_t levelEdgeClosedKind = -1;
    int32_t levelEdgeOpenKind = -1;
    int32_t levelBottleneckKind = -1;
    int32_t closedKind = -1;
    int32_t doorKind = -1;
    int32_t wallKind = -1;
    int32_t bottomOpenKind = -1;
    int32_t leftOpenKind = -1;
    int32_t cornerOnlyKind = -1;
    std::vector<std::unique_ptr<AreaBlock>> blocks;

private:
    void readNameList(TextParser& parser, std::vector<std::string>& names, const char* what);
    // Puts values outside their lists to none; true when any was.
    bool clampIndices(AreaBlock& block) const;
    int32_t* keywordIndex(int32_t keyword);
};

// The token that reads back as this name: the name itself, or quoted with
// its quotes escaped. False when no token reads back as it.
bool areaNameToken(const std::string& name, std::string& token);
