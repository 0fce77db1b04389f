#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameDataTestSupport.h"
#include "engine/data/Database.h"
#include "engine/net/BitStream.h"
#include "gamedata/DataRefs.h"
#include "gamedata/GameData.h"

namespace {
// Sub-database 0 holds the rules, sub-database 1 three plain entries.
class DataRefs : public ::testing::Test {
protected:
    DataRefs()
        : env_(std::vector<std::string>{"GameSystem {\n Version 1.029\n}\n", "First {\n}\nSecond {\n}\nThird {\n}\n"}) {
    }
    GameDataEnvironment env_;
};

BitStream reopened(const BitStream& written) {
    BitStream stream = written;
    stream.rewind();
    return stream;
}
}  // namespace

TEST_F(DataRefs, EntryReferencesInEveryForm) {
    DatabaseEntry* third = env_.entry("Third");
    ASSERT_NE(third, nullptr);
    ASSERT_EQ(third->index, 65538);

    // Old saves hold the number: 65538 is ordinal 2 of sub-database 1.
    BitStream old;
    old.writeInt(32, 65538);
    BitStream in = reopened(old);
    EXPECT_EQ(readDataRef(in, true, 37), third);

    // From version 38 the name is stored, and found again by name.
    BitStream save;
    writeDataRef(save, third->index, true);
    writeDataRef(save, kNoDatabaseIndex, true);
    save.writeString("Gone");  // an entry renamed since the save
    in = reopened(save);
    EXPECT_EQ(readDataRef(in, true, 38), third);
    EXPECT_EQ(readDataRef(in, true, 38), nullptr);
    EXPECT_EQ(readDataRef(in, true, 103), nullptr);
    in = reopened(save);
    EXPECT_EQ(in.readString(), "Third");

    // On the network the number travels, in bit-packed form too.
    for (bool packed : {false, true}) {
        BitStream net;
        net.setBitPacked(packed);
        writeDataRef(net, third->index, false);
        writeDataRef(net, kNoDatabaseIndex, false);
        net.writeInt(32, 5 * 65536);  // no such sub-database
        net.writeInt(32, 65536 + 3);  // beyond the sub-database's entries
        in = reopened(net);
        EXPECT_EQ(readDataRef(in, false, 0), third);
        EXPECT_EQ(readDataRef(in, false, 0), nullptr);
        EXPECT_EQ(readDataRef(in, false, 0), nullptr);
        EXPECT_EQ(readDataRef(in, false, 0), nullptr);
        // A truncated stream reads as no reference.
        EXPECT_EQ(readDataRef(in, false, 0), nullptr);
    }
}

TEST_F(DataRefs, MonsterTypeReferencesOfNothing) {
    BitStream net;
    writeMonsterTypeRef(net, nullptr, false);
    net.writeInt(32, 7);  // no monster types in this data
    BitStream in = reopened(net);
    EXPECT_EQ(in.readInt(32), -1);
    in = reopened(net);
    EXPECT_EQ(readMonsterTypeRef(in, false, 0), nullptr);
    EXPECT_EQ(readMonsterTypeRef(in, false, 0), nullptr);

    BitStream save;
    writeMonsterTypeRef(save, nullptr, true);
    in = reopened(save);
    EXPECT_EQ(in.readString(), "");
    in = reopened(save);
    EXPECT_EQ(readMonsterTypeRef(in, true, 38), nullptr);
}
