// The hot paths of every message and save: a state message of 300 records of
// 40 fields, 10% of them changed, encoded and decoded against per-object
// baselines as the hosts do each tick; and the raw stream forms.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/net/BitStream.h"
#include "engine/net/FieldRecord.h"
#include "support/TestSupport.h"

namespace {
constexpr int kObjects = 300;
// Has to equal the 28 + 8 + 4 members of Object, since change() turns a number below it into an
// array index.
constexpr int kFields = 40;

// An object's fields: 28 ints of mixed widths, 8 floats, 4 bools.
struct Object {
    int32_t ints[28];
    float floats[8];
    bool bools[4];
};

// The order and the widths (20 ints of 32 bits, then 8 of 12) have to match readObject() exactly,
// as the reader passes the same widths again.
void writeObject(BitStream& s, const Object& o) {
    for (int i = 0; i < 28; ++i) s.writeInt(i < 20 ? 32 : 12, o.ints[i], i == 0);
    for (float f : o.floats) s.writeFloat(f);
    for (bool b : o.bools) s.writeBool(b);
}

void readObject(BitStream& s, Object& o) {
    for (int i = 0; i < 28; ++i) o.ints[i] = s.readInt(i < 20 ? 32 : 12);
    for (float& f : o.floats) f = s.readFloat();
    for (bool& b : o.bools) b = s.readBool();
}

// Depends on n alone, so every run starts from the same data. The last eight ints start below 2000
// to fit their 12 bits: n = 2, i = 21 gives (262 + 357) % 2000 = 619.
Object makeObject(int n) {
    Object o;
    for (int i = 0; i < 28; ++i) o.ints[i] = (n * 131 + i * 17) % (i < 20 ? 100000 : 2000);
    for (int i = 0; i < 8; ++i) o.floats[i] = float(n) * 0.25f + float(i);
    for (int i = 0; i < 4; ++i) o.bools[i] = (n + i) % 3 == 0;
    return o;
}

// Changes 4 of the 40 fields of every object (10%).
void change(std::vector<Object>& objects, int round) {
    for (int n = 0; n < kObjects; ++n) {
        Object& o = objects[size_t(n)];
        for (int k = 0; k < 4; ++k) {
            // The steps 0, 11, 22 and 33 differ modulo 40, so the four fields are distinct. Object
            // 1 in round 1 gets 20, 31, 2 and 13: three ints and floats[3].
            int field = (n * 7 + round * 13 + k * 11) % kFields;
            if (field < 28)
                o.ints[field] += 1;
            else if (field < 36)
                o.floats[field - 28] += 0.5f;
            else
                o.bools[field - 36] = !o.bools[field - 36];
        }
    }
}

// Owns the last record of each object at one end, null until the first message. Pass it by
// reference: a copy would delete the same records again.
struct Baselines {
    std::vector<FieldRecord*> records = std::vector<FieldRecord*>(kObjects, nullptr);
    ~Baselines() {
        for (FieldRecord* r : records) deleteFieldRecord(r);
    }
    // Takes ownership of r and deletes the record it replaces, so call it only when the old
    // baseline is no longer needed.
    void store(int n, FieldRecord* r) {
        deleteFieldRecord(records[size_t(n)]);
        records[size_t(n)] = r;
    }
};

// Writes each object against its record from the previous message, then makes the new record the
// baseline for the next. The store comes last because it deletes the baseline the record was begun
// with. The acknowledged stamp trails by two: message 5 carries 3.
void encode(BitStream& message, const std::vector<Object>& objects, Baselines& writer, int32_t stamp) {
    message.clear();
    message.setBitPacked(true);
    message.setStamp(stamp);
    message.setAckStamp(stamp - 2);
    message.writeUInt(8, 3);
    for (int n = 0; n < kObjects; ++n) {
        message.beginRecordWithStamps(writer.records[size_t(n)], true);
        writeObject(message, objects[size_t(n)]);
        message.stopRecording();
        message.record()->write();
        writer.store(n, message.takeRecord());
    }
}

// Mirrors encode(), reading the leading 8 bits only to get past them. The rewind lets the same
// message be decoded repeatedly.
void decode(BitStream& message, std::vector<Object>& objects, Baselines& reader) {
    message.rewind();
    message.readUInt(8);
    for (int n = 0; n < kObjects; ++n) {
        message.beginReadRecord(reader.records[size_t(n)], true);
        readObject(message, objects[size_t(n)]);
        message.stopRecording();
        reader.store(n, message.takeRecord());
    }
}

// The order of the members matters: systems is built first and destroyed last, so the record pool
// is still there when both Baselines delete their records.
struct World {
    SystemsEnvironment systems{rowsOnly({"fieldRecords"})};  // the record pool's row
    std::vector<Object> objects;
    Baselines writer, reader;
    BitStream message;
    World() {
        for (int n = 0; n < kObjects; ++n) objects.push_back(makeObject(n));
        // The first message against no baseline sets up both ends.
        encode(message, objects, writer, 1);
        std::vector<Object> got(kObjects);
        decode(message, got, reader);
    }
};

// The objects change while the timing is paused, so only the encoding is measured. The constructor
// used stamp 1; the first round therefore sends stamp 2.
void BM_StateMessageEncode(benchmark::State& state) {
    World w;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        change(w.objects, ++round);
        state.ResumeTiming();
        encode(w.message, w.objects, w.writer, round + 1);
        benchmark::DoNotOptimize(w.message.data());
    }
    state.counters["bytes"] = double(w.message.size());
}
BENCHMARK(BM_StateMessageEncode)->Unit(benchmark::kMicrosecond);

void BM_StateMessageDecode(benchmark::State& state) {
    World w;
    change(w.objects, 1);
    encode(w.message, w.objects, w.writer, 2);
    std::vector<Object> got(kObjects);
    // One message is decoded over and over. After the first pass, the baselines are the records of
    // its own previous decoding.
    for (auto _ : state) {
        decode(w.message, got, w.reader);
        benchmark::DoNotOptimize(got.data());
    }
    if (w.message.hasFailed()) state.SkipWithError("decode failed");
    // One field per object serves as a sample. It covers both cases: round 1 changed ints[5] in
    // object 16, as (112 + 13) % 40 = 5, but not in object 0.
    for (int n = 0; n < kObjects; ++n)
        if (got[size_t(n)].ints[5] != w.objects[size_t(n)].ints[5]) state.SkipWithError("decoded values differ");
    state.counters["bytes"] = double(w.message.size());
}
BENCHMARK(BM_StateMessageDecode)->Unit(benchmark::kMicrosecond);

// The values run from -30000 to 66903, so both signs and many sizes are packed. The sum gives the
// reads a result that has to be computed.
void BM_PackedIntsWriteRead(benchmark::State& state) {
    BitStream s;
    s.setBitPacked(true);
    for (auto _ : state) {
        s.clear();
        s.setBitPacked(true);
        for (int i = 0; i < 1000; ++i) s.writeInt(32, i * 97 - 30000);
        s.rewind();
        int64_t sum = 0;
        for (int i = 0; i < 1000; ++i) sum += s.readInt(32);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_PackedIntsWriteRead);

// Leaves bit packing off, unlike the benchmark above. Each of the 1000 rounds handles an int, a
// float and a string, hence 3000 items per iteration.
void BM_ByteModeSaveLikeWriteRead(benchmark::State& state) {
    BitStream s;
    std::string name = "Sword of the Thornvale Wardens";
    std::string out;
    for (auto _ : state) {
        s.clear();
        for (int i = 0; i < 1000; ++i) {
            s.writeInt(32, i);
            s.writeFloat(float(i));
            s.writeString(name);
        }
        s.rewind();
        int64_t sum = 0;
        for (int i = 0; i < 1000; ++i) {
            sum += s.readInt(32);
            sum += int64_t(s.readFloat());
            s.readString(out);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 3000);
}
BENCHMARK(BM_ByteModeSaveLikeWriteRead);
}  // namespace
