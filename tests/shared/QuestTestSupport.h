#pragma once
// The quest tests' world: a game with a covenant difficulty, a quest that
// places itself as the server's quest would (its monster types, items, name
// seeds and targets from the definition, drawn from stream 0), a small grid
// of named levels with a sub-level standing in for the world, and the
// fixture base under tests/fixtures/shared/quests.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/WorldGrid.h"
#include "engine/net/FieldRecord.h"
#include "shared/GameBase.h"
#include "shared/QuestBase.h"
#include "support/TestSupport.h"

class QuestGame : public GameBase {
public:
    const FieldRecord* getBaseline(int32_t) const override { return nullptr; }
    void initFromDatabase() override {}
};

class TestQuest : public QuestBase {
public:
    explicit TestQuest(QuestGame* owner = nullptr) : game(owner) {}
    ~TestQuest() override = default;

    // The server's placement: only for a quest being made (not from a
    // record), and only what the record carries.
    void setUp(bool fromRecord, const QuestBase* relatedQuest, int32_t a, int32_t b) override;
    GameBase* getGame() const override { return game; }
    int32_t getNpcCount() const override { return npcCount; }

    static const std::vector<std::string> kNpcNames;
    static const std::vector<int32_t> kNpcTypes;
    QuestGame* game = nullptr;
    int32_t setUpCalls = 0;
    // The town's people the quest sees; every test NPC unless a test says.
    int32_t npcCount = int32_t(kNpcNames.size());
    // The indices read, for tests that show nothing reads outside them.
    mutable std::vector<int32_t> npcReads;

protected:
    void readNpcName(std::string& out, int32_t index) const override;
    int32_t readNpcType(int32_t index) const override;
};

// Levels 0 "$$Town$$", 1 "$$Fields$$", 2 "$$Crypt$$" below 1, 3 "$$Depths$$"
// below 2; monster levels 1, 2, 3, 4. Built or not as the test says.
class FakeWorldGrid : public WorldGrid {
public:
    int32_t getNeighbourLevel(int32_t, int32_t) const override { return -1; }
    bool getLevelLocation(int32_t, int32_t& column, int32_t& row, int32_t&) const override {
        column = row = 0;
        return false;
    }
    int32_t getLevelCount() const override { return built ? 4 : 0; }
    Vec2 getAreaStartPosition(int32_t, std::string_view) const override { return Vec2{}; }
    bool isBuilt() const override { return built; }
    std::string getLevelName(int32_t level) const override;
    bool isSubLevel(int32_t level) const override { return built && (level == 2 || level == 3); }
    int32_t getRootLevelIndex(int32_t level) const override;
    int32_t findLevelIndexForMonsterLevel(int32_t monsterLevel, float fraction, bool skipSubLevels) const override;

    bool built = true;
};

// Sets gWorldGrid while it lives.
struct ScopedWorldGrid {
    explicit ScopedWorldGrid(WorldGrid* grid) : previous(gWorldGrid) { gWorldGrid = grid; }
    ~ScopedWorldGrid() { gWorldGrid = previous; }
    ScopedWorldGrid(const ScopedWorldGrid&) = delete;
    ScopedWorldGrid& operator=(const ScopedWorldGrid&) = delete;
    WorldGrid* previous;
};

// The fixture with colours, names, random streams, the database, the
// localisation and the game data.
SystemsSetup questFixtureSetup(uint32_t seed = 12345u);
DatabaseEntry* questEntry(const std::string& name);

// A quest made as the server makes one: assignDefinition, rollParameters,
// setUp, generateTargets.
void buildQuest(TestQuest& quest, const std::string& definition, int32_t level, uint32_t seed,
                const GameClock& start = GameClock{});

struct FieldRecordDeleter {
    void operator()(FieldRecord* record) const { deleteFieldRecord(record); }
};
using FieldRecordPtr = std::unique_ptr<FieldRecord, FieldRecordDeleter>;

// The network record of an empty quest: the baseline quest records are
// delta-coded against.
FieldRecordPtr emptyQuestBaseline();
// The quest's network record, bit-packed and delta-coded against the
// baseline, read into the target; what read returned.
bool sendDelta(const QuestBase& from, QuestBase& to, const FieldRecord* baseline);

// Everything rolled or read that the texts show, one field a line.
std::string questState(TestQuest& quest);

// The keys of every token in the text, nested ones too, that the current
// language does not translate; "(unclosed)" for a broken token.
std::vector<std::string> untranslatedQuestKeys(const std::string& text);
