// Archives written by other tools, and archives built to hurt: members
// beyond their kind's budget or compressed like no asset, damaged members.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/files/Archive.h"
#include "engine/files/TestFileTree.h"

namespace {
// ru_maxrss in bytes: the peak resident size of the process so far.
int64_t peakResidentBytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return int64_t(usage.ru_maxrss) * 1024;
}

// A zip whose one member inflates to `size` zero bytes, written in pieces.
bool writeInflatingZip(const std::string& path, const std::string& member, uint64_t size) {
    makeParentFolders(path);
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip) return false;
    zip_fileinfo info{};
    bool ok = zipOpenNewFileInZip64(zip, member.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                    Z_BEST_COMPRESSION, size > 0xffffffffu) == ZIP_OK;
    const std::vector<char> zeros(size_t(1) << 20, 0);
    for (uint64_t written = 0; ok && written < size; written += zeros.size())
        ok = zipWriteInFileInZip(zip, zeros.data(), unsigned(zeros.size())) == ZIP_OK;
    ok = zipCloseFileInZip(zip) == ZIP_OK && ok;
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

// Where the central directory's record of a member starts; npos when none.
size_t directoryRecord(const std::string& zip, const std::string& member) {
    const std::string signature("PK\x01\x02", 4);
    for (size_t at = zip.find(signature); at != std::string::npos && at + 46 <= zip.size();
         at = zip.find(signature, at + 4)) {
        const size_t nameLength = size_t(uint8_t(zip[at + 28])) | size_t(uint8_t(zip[at + 29])) << 8;
        if (zip.compare(at + 46, nameLength, member) == 0 && nameLength == member.size()) return at;
    }
    return std::string::npos;
}
}  // namespace

TEST(Archives, ZipsOfOtherToolsReadLikeAnyOther) {
    // Made by Info-ZIP: plain, zip64 size fields (zip -fz), streamed with data
    // descriptors (zip to a pipe), and stored.
    for (const char* name : {"deflated.zip", "zip64.zip", "streamed.zip", "stored.zip"}) {
        FileTree tree;
        writeWholeFile(tree.asset(name), readWholeFile(fixturePath(std::string("zip/") + name)));
        tree.fs->mountArchives();
        ASSERT_EQ(tree.fs->archiveCount(), 1u) << name;
        EXPECT_EQ(tree.load("Database/fromzip.gdb"), "FromZip {\n    Key 7\n    Name \"made by zip\"\n}\n") << name;
        EXPECT_EQ(tree.load("Notes/readme.txt"), "A member of a fixture archive.\n") << name;
        EXPECT_EQ(tree.log().find("left out"), std::string::npos) << name << "\n" << tree.log();
        EXPECT_EQ(tree.log().find("damaged"), std::string::npos) << name << "\n" << tree.log();
    }
    // A stored member with zip64 sizes is checked against its checksum too.
    for (const char* name : {"zip64.zip", "stored.zip"}) {
        FileTree tree;
        std::string zip = readWholeFile(fixturePath(std::string("zip/") + name));
        const size_t at = zip.find("A member of");
        ASSERT_NE(at, std::string::npos) << name;
        zip[at] = 'B';
        writeWholeFile(tree.asset(name), zip);
        tree.fs->mountArchives();
        EXPECT_EQ(tree.load("Notes/readme.txt"), "<none>") << name;
        EXPECT_NE(tree.log().find("member Notes/readme.txt is damaged (its checksum is wrong)"), std::string::npos)
            << name << "\n"
            << tree.log();
    }
}

TEST(Archives, AMemberInflatingToAGibibyteIsRefusedBeforeItIsInflated) {
    FileTree tree;
    ASSERT_TRUE(writeInflatingZip(tree.asset("bomb.zip"), "Textures/huge.tga", uint64_t(1) << 30));
    ASSERT_TRUE(writeZip(tree.asset("fine.zip"), {{"Database/small.gdb", std::string(10000, 'x')}}));
    const int64_t peakBefore = peakResidentBytes();
    tree.fs->mountArchives();
    std::vector<char> bytes;
    EXPECT_FALSE(tree.fs->loadFile("Textures/huge.tga", Asset, bytes));
    EXPECT_EQ(tree.fs->openFile("Textures/huge.tga", FileRead, false, Asset), nullptr);
    EXPECT_EQ(tree.load("Database/small.gdb"), std::string(10000, 'x'));  // compressed a thousand times: small
    EXPECT_LT(peakResidentBytes() - peakBefore, int64_t(200) << 20);
    const std::string log = tree.log();
    EXPECT_NE(log.find("bomb.zip: member \"Textures/huge.tga\" left out (it would inflate to 1073741824 bytes"),
              std::string::npos)
        << log;
}

TEST(Archives, BudgetsFollowTheKindAndTheRatio) {
    EXPECT_EQ(FileSystem::sizeBudget("Database/a.GDB"), FileSystem::kMaxTextSize);
    EXPECT_EQ(FileSystem::sizeBudget("Models/x.tag"), FileSystem::kMaxTextSize);
    EXPECT_EQ(FileSystem::sizeBudget("Sounds/x.ogg"), FileSystem::kMaxStreamedSize);
    EXPECT_EQ(FileSystem::sizeBudget("Textures/x.tga"), FileSystem::kMaxLoadSize);
    // The kind is the bare name's extension from its first dot on.
    const std::pair<const char*, int64_t> kinds[] = {{"Sounds.gdb/x", FileSystem::kMaxLoadSize},
                                                     {"Sounds.gdb\\x.OGV", FileSystem::kMaxStreamedSize},
                                                     {"Database/a.b.gdb", FileSystem::kMaxLoadSize},
                                                     {"Database/a.gdbx", FileSystem::kMaxLoadSize},
                                                     {"Database/a.gd", FileSystem::kMaxLoadSize},
                                                     {"Database/a.", FileSystem::kMaxLoadSize},
                                                     {"WAV", FileSystem::kMaxLoadSize},
                                                     {".Wav", FileSystem::kMaxStreamedSize}};
    for (const auto& [path, budget] : kinds) EXPECT_EQ(FileSystem::sizeBudget(path), budget) << path;

    FileTree tree;
    // 80 MiB of text: beyond what a database file can need.
    ASSERT_TRUE(writeInflatingZip(tree.asset("text.zip"), "Database/big.gdb", uint64_t(80) << 20));
    // 8 MiB of zeros: within the budget, but compressed a thousand times.
    ASSERT_TRUE(writeInflatingZip(tree.asset("ratio.zip"), "Textures/flat.tga", uint64_t(8) << 20));
    tree.fs->mountArchives();
    EXPECT_EQ(tree.fs->findVirtualFile(tree.asset("Database/big.gdb")), nullptr);
    EXPECT_EQ(tree.fs->findVirtualFile(tree.asset("Textures/flat.tga")), nullptr);
    const std::string log = tree.log();
    EXPECT_NE(log.find("text.zip: member \"Database/big.gdb\" left out (it would inflate to 83886080 bytes, more "
                       "than such a file can need (67108864))"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("ratio.zip: member \"Textures/flat.tga\" left out (it would inflate "), std::string::npos)
        << log;
    EXPECT_NE(log.find("a ratio no asset has"), std::string::npos) << log;

    // A real text file beyond its budget is not read either, with a message.
    writeWholeFile(tree.user("huge.cfg"), std::string(size_t(FileSystem::kMaxTextSize) + 1, ' '));
    EXPECT_EQ(tree.load("huge.cfg", WritableUser), "<none>");
    EXPECT_NE(tree.log().find("huge.cfg is 67108865 bytes, more than such a file can need"), std::string::npos);
}

TEST(Archives, DamagedMembersSayWhichMemberAndArchive) {
    FileTree tree;
    const std::string content(4000, 'q');
    ASSERT_TRUE(writeZip(tree.asset("data.zip"),
                         {{"stored.bin", content, true}, {"fine.txt", "fine"}, {"moved.txt", "moved", true}}));
    std::string zip = readWholeFile(tree.asset("data.zip"));
    // One byte of the stored member's data: its checksum no longer fits.
    size_t at = zip.find(content);
    ASSERT_NE(at, std::string::npos);
    zip[at + 100] = 'x';
    // The directory's record of moved.txt points at the local header of
    // fine.txt: the header found there is not the member's.
    const size_t movedRecord = directoryRecord(zip, "moved.txt");
    const size_t fineRecord = directoryRecord(zip, "fine.txt");
    ASSERT_NE(movedRecord, std::string::npos);
    ASSERT_NE(fineRecord, std::string::npos);
    zip.replace(movedRecord + 42, 4, zip.substr(fineRecord + 42, 4));
    writeWholeFile(tree.asset("data.zip"), zip);
    tree.fs->mountArchives();

    EXPECT_EQ(tree.load("stored.bin"), "<none>");
    EXPECT_EQ(tree.load("moved.txt"), "<none>");
    EXPECT_EQ(tree.load("fine.txt"), "fine");
    const std::string log = tree.log();
    EXPECT_NE(log.find("data.zip: member stored.bin is damaged (its checksum is wrong)"), std::string::npos) << log;
    EXPECT_NE(log.find("data.zip: member moved.txt could not be opened; its local header is damaged"),
              std::string::npos)
        << log;
}

// A mounted zip cut short in place by another program: members past its new
// end read as damaged, with their message, rather than ending the program
// (small members are copied from a mapping of the zip, which faults there).
// Written back whole, they read again.
TEST(Archives, AZipCutShortWhileMountedReadsAsDamaged) {
    FileTree tree;
    std::string first(20000, 'a'), last(20000, 'z');
    for (size_t i = 0; i < first.size(); i += 7) first[i] = char('0' + i % 10);
    ASSERT_TRUE(writeZip(tree.asset("data.zip"), {{"first.bin", first, true}, {"last.bin", last, true}}));
    const std::string whole = readWholeFile(tree.asset("data.zip"));
    tree.fs->mountArchives();
    EXPECT_EQ(tree.load("last.bin"), last);

    ASSERT_EQ(truncate(tree.asset("data.zip").c_str(), 100), 0);
    EXPECT_EQ(tree.load("last.bin"), "<none>");
    EXPECT_EQ(tree.load("first.bin"), "<none>");
    const std::string log = tree.log();
    EXPECT_NE(log.find("data.zip: member last.bin could not be opened; its local header is damaged"), std::string::npos)
        << log;

    writeWholeFile(tree.asset("data.zip"), whole);
    EXPECT_EQ(tree.load("last.bin"), last);
    EXPECT_EQ(tree.load("first.bin"), first);
}

// A zip64 end record whose directory offset lies near 2^64 makes the member
// positions wrap: nothing is read outside what the file holds, whatever the
// offset. The fixture's directory really starts at byte 230; its first record
// is 196 bytes long, so at 2^64 - 188 the second member sits at byte 8.
TEST(Archives, DirectoryOffsetsThatWrapReadNothingOutsideTheFile) {
    const std::string longName = std::string(150, 'a') + ".txt";
    const std::string base = readWholeFile(fixturePath("../fuzz/corpus/zip/finding-zip64-directory-offset-wraps"));
    ASSERT_EQ(base.size(), 579u);
    struct Case {
        uint64_t offset;
        const char* first;
        const char* second;
    } cases[] = {
        {230, "first", "second"},
        {~uint64_t(0) - 187, "<none>", "<none>"},
        {~uint64_t(0) - 45, "<none>", "<none>"},
        {~uint64_t(0), "<none>", "<none>"},
        {uint64_t(1) << 63, "<none>", "<none>"},
        {579, "<none>", "<none>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        std::string zip = base;
        for (int i = 0; i < 8; ++i) zip[zip.size() - 50 + size_t(i)] = char(c.offset >> (8 * i));
        FileTree tree;
        writeWholeFile(tree.asset("wrap.zip"), zip);
        tree.fs->mountArchives();
        EXPECT_EQ(tree.load(longName), c.first);
        EXPECT_EQ(tree.load("b.txt"), c.second);
    }
}
