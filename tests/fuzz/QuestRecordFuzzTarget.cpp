// One fuzz input as a quest record, read as a save of any version, a network
// message or a delta-coded message against the empty quest, into a fresh
// quest and into one already built; a quest that reads is written and read
// back and must agree with itself. The quests come from the quest tests'
// fixture database. Nothing here may crash, end the program, trip a
// sanitizer or allocate beyond what the input can hold.
//
// Input: a mode byte (bit 0 bit-packed, bit 1 save form, bit 2 delta-coded
// when bit-packed and not a save, bit 3 re-roll), a save version byte (0..255), then the record.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "app/SystemTable.h"
#include "engine/data/Database.h"
#include "engine/net/BitStream.h"
#include "engine/net/FieldRecord.h"
#include "shared/GameBase.h"
#include "shared/QuestBase.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
std::vector<std::vector<uint8_t>> fuzzSeeds();

namespace {
const char* const kFixtureFiles[] = {"Database/database.dbl", "Database/system.gdb", "Database/monsters.gdb",
                                     "Database/items.gdb",    "Database/quests.gdb", "Names/npcsMale.txt",
                                     "Names/npcsFemale.txt"};

class FuzzGame : public GameBase {
public:
    const FieldRecord* getBaseline(int32_t) const override { return nullptr; }
    void initFromDatabase() override {}
};

FuzzGame* gGame = nullptr;
FieldRecord* gEmptyQuest = nullptr;

class FuzzQuest : public QuestBase {
public:
    GameBase* getGame() const override { return gGame; }
    int32_t getNpcCount() const override { return 3; }

protected:
    void readNpcName(std::string& out, int32_t index) const override { out = "Npc" + std::to_string(index); }
    int32_t readNpcType(int32_t index) const override { return index; }
};

// Reads the stream in the given form; what read answered.
bool readIn(QuestBase& quest, BitStream stream, bool delta, bool saveForm, bool reroll, int32_t version, bool& failed) {
    stream.rewind();
    if (delta) stream.beginReadRecord(gEmptyQuest, true);
    const bool changed = quest.read(stream, reroll, saveForm, version);
    if (delta) {
        stream.stopRecording();
        deleteFieldRecord(stream.takeRecord());
    }
    failed = stream.hasFailed();
    return changed;
}

BitStream writeOut(const QuestBase& quest, bool bitPacked, bool delta, bool saveForm) {
    BitStream stream;
    stream.setBitPacked(bitPacked);
    if (delta) stream.beginRecordWithStamps(gEmptyQuest, true);
    quest.write(stream, saveForm);
    if (delta) {
        stream.stopRecording();
        stream.record()->write();
        deleteFieldRecord(stream.takeRecord());
    }
    return stream;
}

void build(QuestBase& quest, const char* entry, int32_t level, uint32_t seed) {
    quest.npcNameSeed = {seed * 3u, seed * 7u};
    quest.assignDefinition(GameClock{}, level, seed, gDatabase->findEntry(entry), 0);
    quest.rollParameters(false);
    quest.generateTargets();
}

// Everything the texts and rewards read, exercised once.
void exercise(QuestBase& quest) {
    std::string text;
    quest.buildTitle(text, false, 1, true, true);
    quest.buildProgressText(text, true);
    quest.buildProgressText(text, false);
    quest.buildQuestionText(text);
    quest.getAnswerOption(1, text);
    quest.buildDescription(text, 3, GameClock{});
    quest.getReputationReward(1);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzSetUp();
    for (const char* file : kFixtureFiles) {
        const std::vector<uint8_t> bytes = sourceFile(std::string("tests/fixtures/shared/quests/Assets/") + file);
        fuzzWriteFile(std::string("Assets/") + file, bytes.data(), bytes.size());
    }
    static SystemTable systems;
    systems.options.randomSeed = 1;
    systems.createRows({"colors", "names", "random", "fieldRecords", "database"});
    gDatabase->load();
    systems.createRows({"sharedModels", "gameData"});
    gGame = new FuzzGame();
    FuzzQuest empty;
    BitStream stream;
    stream.setBitPacked(true);
    stream.beginRecordWithStamps(nullptr, true);
    empty.write(stream, false);
    stream.stopRecording();
    gEmptyQuest = stream.takeRecord();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!gGame || !gDatabase || !gDatabase->findEntry("TQKillMonsters")) {
        std::fprintf(stderr, "The quest reader needs the fixture database: initialize first.\n");
        std::abort();
    }
    if (size < 2) return 0;
    const bool bitPacked = (data[0] & 1) != 0;
    const bool saveForm = (data[0] & 2) != 0;
    // Only messages are delta-coded; saves never are.
    const bool delta = bitPacked && !saveForm && (data[0] & 4) != 0;
    const bool reroll = (data[0] & 8) != 0;
    const int32_t version = data[1];
    BitStream stream;
    stream.setBitPacked(bitPacked);
    stream.appendBytes(data + 2, size - 2);

    bool failed = false;
    FuzzQuest fresh;
    readIn(fresh, stream, delta, saveForm, reroll, version, failed);
    if (!failed) {
        exercise(fresh);
        // What was read writes and reads back to the same quest.
        FuzzQuest again;
        bool againFailed = false;
        readIn(again, writeOut(fresh, bitPacked, delta, saveForm), delta, saveForm, reroll, 255, againFailed);
        if (againFailed) fuzzFail("a quest read from a record does not read back");
        if (again.level != fresh.level || again.seed != fresh.seed || again.definition != fresh.definition ||
            again.targets.size() != fresh.targets.size())
            fuzzFail("a quest read back differs");
    }
    FuzzQuest built;
    build(built, "TQGroup", 3, 99u);
    const int32_t levelBefore = built.level;
    const size_t targetsBefore = built.targets.size();
    readIn(built, stream, delta, saveForm, reroll, version, failed);
    if (failed && (built.level != levelBefore || built.targets.size() != targetsBefore))
        fuzzFail("a failed record changed the quest");
    return 0;
}

// Seeds: records of a few quests in every form, saves of the gated versions.
std::vector<std::vector<uint8_t>> fuzzSeeds() {
    std::vector<std::vector<uint8_t>> seeds;
    FuzzQuest kill, group, ransom;
    build(kill, "TQKillMonsters", 3, 5u);
    build(group, "TQGroup", 2, 11u);
    group.targets.resize(3);
    group.targets[1].done = 1;
    build(ransom, "TQKidnapping", 4, 17u);
    ransom.fail(true, false);
    ransom.failReason = 3;
    for (uint8_t mode : {0, 1, 2, 3, 5, 9, 13}) {
        for (const QuestBase* quest : {static_cast<const QuestBase*>(&kill), static_cast<const QuestBase*>(&group),
                                       static_cast<const QuestBase*>(&ransom)}) {
            const BitStream stream = writeOut(*quest, (mode & 1) != 0, (mode & 4) != 0, (mode & 2) != 0);
            for (uint8_t version : {uint8_t(103), uint8_t(56), uint8_t(67), uint8_t(78)}) {
                if (version != 103 && (mode & 2) == 0) continue;
                std::vector<uint8_t> seed = {mode, version};
                seed.insert(seed.end(), stream.bytes().begin(), stream.bytes().end());
                seeds.push_back(seed);
            }
        }
    }
    return seeds;
}
