// The network form of a full hero inventory (Main, Equipment and four full
// bags of the sample content's items), as every state message carries it:
// encoded delta-coded against the previous state's record and decoded into
// the client's copy against its own. Reported beside the time: the bytes of
// the delta and of the plain network form.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/net/BitStream.h"
#include "engine/net/FieldRecord.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "shared/GameBase.h"
#include "shared/InventoryBase.h"
#include "shared/ItemBase.h"
#include "support/TestSupport.h"

namespace {
namespace Group = InventoryGroupIndex;

class BenchGame : public GameBase {
public:
    const FieldRecord* getBaseline(int32_t kind) const override {
        // Every kind but kBaselineItem gets null. The item record itself is null until Content's
        // constructor has made it, so no inventory may be written before then.
        return kind == kBaselineItem ? baselineItem : nullptr;
    }
    void initFromDatabase() override {}
    FieldRecord* baselineItem = nullptr;
};

// Points at the game member of Content. Items and inventories reach their game through this
// pointer, so Content's constructor sets it before it makes the first item.
BenchGame* gBenchGame = nullptr;

class BenchItem : public ItemBase {
public:
    GameBase* getGame() const override { return gBenchGame; }
};

class BenchInventory : public InventoryBase {
public:
    void setOwner(EntityBase*) override {}
    EntityBase* getOwner() const override { return nullptr; }
    // Items the inventory makes for itself are BenchItems too, so their getGame also finds
    // gBenchGame.
    ItemBase* createItem() override { return new BenchItem(); }
    GameBase* getGame() const override { return gBenchGame; }
};

// Builds one finished item: the entry comes first, then the modifiers, which applyModifiers and
// finishSetup work into it, and the stack count last. The caller gets a raw pointer and hands it
// straight to putItem.
ItemBase* make(const char* entry, const std::vector<const char*>& modifiers = {}, int32_t stack = 1) {
    auto* item = new BenchItem();
    item->setEntry(gDatabase->findEntry(entry));
    for (const char* name : modifiers) item->addMagicModifier(false, gDatabase->findEntry(name), -1.0f);
    item->applyModifiers();
    item->finishSetup();
    item->setStackCount(stack);
    return item;
}

struct Content {
    // Members are built in the order they are declared, so the systems and the database are up
    // before the game and the inventories below. The lambda is called on the spot to fill in the
    // setup.
    SystemsEnvironment env{[] {
        SystemsSetup setup;
        setup.base = std::string(THORNVALE_SOURCE_DIR) + "/content";
        setup.prefix = "thornvale-inventorybench-";
        setup.colors = true;
        setup.random = true;
        setup.database = true;
        setup.loadDatabase = true;
        setup.rows = {"fieldRecords", "sharedModels", "gameData"};
        return setup;
    }()};
    BenchGame game;
    BenchInventory server;
    BenchInventory client;
    // The two ends of the delta: what the server last sent and what the client last received. They
    // are set once, from the first state, and stay as they are, so every later delta is measured
    // against that same state.
    FieldRecord* serverPrevious = nullptr;
    FieldRecord* clientPrevious = nullptr;
    int32_t plainBytes = 0;

    Content() {
        gBenchGame = &game;
        // A plain BaseItem is written once with no previous record, and the record of that write
        // becomes the game's item baseline. This has to come before the first write of the server
        // inventory.
        BenchItem base;
        base.setEntry(gDatabase->findEntry("BaseItem"));
        BitStream s;
        s.setBitPacked(true);
        s.beginRecordWithStamps(nullptr, true);
        base.write(s, false);
        s.stopRecording();
        game.baselineItem = s.takeRecord();

        server.setGroupSize(Group::Main, gGameData->inventorySize);
        server.setGroupSize(Group::Equipment, 18);
        server.setGroupSize(Group::Stash, 8);
        server.setGroupSize(Group::SharedStash, 8);
        server.setGroupSize(Group::House, 8);
        server.setGroupSize(Group::Bookshelf, gGameData->bookshelfSize);
        server.setGroupSize(Group::Backup, 2);
        // Bag1 to Bag4 are given no size above. The bags go into Main first, and the filling loop
        // further down then reads each bag group's slotCount.
        for (int32_t i = 0; i < 4; ++i) server.putItem(Group::Main, i, make("Bag2"));
        // Each pair is an entry name and its Equipment slot as text, turned into a number by
        // std::stoi. The slots are all different and stay below the group's size of 18.
        const char* worn[][2] = {{"HelmIron", "0"},    {"PauldronsLeather", "2"}, {"CapeFen", "3"},
                                 {"HauberkMail", "4"}, {"BracersLeather", "5"},   {"GlovesLeather1", "6"},
                                 {"BeltLeather", "7"}, {"GreavesLeather1", "8"},  {"BootsLeather1", "9"},
                                 {"RingCopper", "10"}, {"AmuletPebble", "1"},     {"MaceKnobbed", "14"},
                                 {"DaggerReed", "15"}, {"Bow1-Crude", "16"}};
        for (const auto& piece : worn)
            server.putItem(Group::Equipment, std::stoi(piece[1]), make(piece[0], {"ModifierKeen1"}));
        const char* carried[] = {"PotionHealth1", "PotionMana1",  "LoafBarley",
                                 "SwordBriar",    "CuirassPlate", "AxeFelling"};
        int32_t n = 0;
        // The counter n runs on from bag to bag, so the six entries keep rotating. The first three
        // are stacked 1 to 9 high, the others singly: n = 7 gives PotionMana1 with a stack of 8, n
        // = 9 gives one SwordBriar. Slot 0 of Bag1 is n = 0, a single PotionHealth1.
        for (int32_t bag = Group::Bag1; bag <= Group::Bag4; ++bag)
            for (int32_t slot = 0; slot < server.getGroup(bag)->slotCount; ++slot, ++n)
                server.putItem(bag, slot, make(carried[n % 6], {}, n % 6 < 3 ? 1 + n % 9 : 1));

        BitStream plain;
        plain.setBitPacked(true);
        server.write(plain, false);
        plainBytes = plain.size();
        // The first state message: both sides then hold its record.
        BitStream first = encode(nullptr, serverPrevious);
        decode(first, nullptr, clientPrevious);
    }

    // The inventory is written while the stream records its fields, and the record then writes
    // itself out as a delta against previous. That must happen before takeRecord, which hands the
    // record to the caller, who has to delete or keep it.
    BitStream encode(const FieldRecord* previous, FieldRecord*& made) {
        BitStream s;
        s.setBitPacked(true);
        s.beginRecordWithStamps(previous, true);
        server.write(s, false);
        s.stopRecording();
        s.record()->write();
        made = s.takeRecord();
        return s;
    }

    void decode(BitStream& s, const FieldRecord* previous, FieldRecord*& made) {
        // The stream arrives as encode left it, standing at its end, so it is rewound before
        // reading. The previous record must describe the same state as the one given to encode, or
        // the delta is applied to the wrong values.
        s.rewind();
        s.beginReadRecord(previous, true);
        client.read(s, false, false, 103);
        s.stopRecording();
        made = s.takeRecord();
    }
};

Content& content() {
    // Built on the first call and never freed, then shared by the benchmarks of this file. Each
    // calls it ahead of its timing loop, which keeps the setup out of the measured time, but a
    // change to the server inventory carries over to whichever runs next.
    static Content* made = new Content();
    return *made;
}

void BM_UnchangedInventoryEncodeDecode(benchmark::State& state) {
    Content& c = content();
    int32_t bytes = 0;
    for (auto _ : state) {
        FieldRecord* sent = nullptr;
        FieldRecord* received = nullptr;
        BitStream s = c.encode(c.serverPrevious, sent);
        bytes = s.size();
        c.decode(s, c.clientPrevious, received);
        // Both records of the pass are dropped and the previous ones kept, so each pass does the
        // same work and memory does not grow.
        deleteFieldRecord(sent);
        deleteFieldRecord(received);
    }
    state.counters["deltaBytes"] = bytes;
    state.counters["plainBytes"] = c.plainBytes;
    state.counters["items"] = [&c] {
        int32_t n = 0;
        // The sum runs over all groups, so the bags lying in Main and the worn pieces count as
        // well as what the bags hold.
        for (int32_t g = 0; g < InventoryBase::kGroupCount; ++g) n += c.server.countItems(g);
        return n;
    }();
}
BENCHMARK(BM_UnchangedInventoryEncodeDecode)->Unit(benchmark::kMicrosecond);

// One potion's count changes between messages.
void BM_OneStackChangedEncodeDecode(benchmark::State& state) {
    Content& c = content();
    int32_t bytes = 0;
    int32_t count = 1;
    for (auto _ : state) {
        // Steps through 2, 3 and so on to 9, then back to 1, so the count differs from the
        // preceding pass and stays within 1 to 9.
        count = count % 9 + 1;
        c.server.getItem(Group::Bag1, 0)->setStackCount(count);
        FieldRecord* sent = nullptr;
        FieldRecord* received = nullptr;
        BitStream s = c.encode(c.serverPrevious, sent);
        bytes = s.size();
        c.decode(s, c.clientPrevious, received);
        deleteFieldRecord(sent);
        deleteFieldRecord(received);
    }
    state.counters["deltaBytes"] = bytes;
}
BENCHMARK(BM_OneStackChangedEncodeDecode)->Unit(benchmark::kMicrosecond);

// The plain network form, for reference.
void BM_PlainNetworkForm(benchmark::State& state) {
    Content& c = content();
    for (auto _ : state) {
        // No record is begun here, so the fields go straight through the stream and there is
        // nothing to delete afterwards.
        BitStream s;
        s.setBitPacked(true);
        c.server.write(s, false);
        s.rewind();
        c.client.read(s, false, false, 103);
        benchmark::DoNotOptimize(s.size());
    }
}
BENCHMARK(BM_PlainNetworkForm)->Unit(benchmark::kMicrosecond);
}  // namespace
