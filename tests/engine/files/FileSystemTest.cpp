#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/files/Archive.h"
#include "engine/files/TestFileTree.h"
#include "engine/net/BitStream.h"

namespace {
// Assets with two zips and real files, an expansion folder with its own zip.
void buildSearchTree(FileTree& tree) {
    // Each copy of a path holds a text naming its source, so the loaded bytes tell which copy won.
    writeWholeFile(tree.asset("Database/x.gdb"), "asset");
    writeWholeFile(tree.expansion("Database/X.gdb"), "expansion");
    writeWholeFile(tree.expansion("expansionPresent.txt"), "");
    // "a.zip" sorts before "B.zip" only when letter case is ignored, so B wins.
    ASSERT_TRUE(writeZip(tree.asset("a.zip"), {{"Database/x.gdb", "zip a"},
                                               {"Database/zipOnly.gdb", "only in a, longer than it looks"},
                                               {"Shared.txt", "from a"}}));
    // The spelling differs from a.zip's Shared.txt, and the level's name holds a backslash: both
    // have to be matched by a normalized name, not byte for byte.
    ASSERT_TRUE(writeZip(tree.asset("B.zip"), {{"shared.TXT", "from b"}, {"Levels\\Town.lvl", "town"}}));
    ASSERT_TRUE(writeZip(tree.expansion("Exp.zip"), {{"ExpShared.txt", "from expansion zip"}}));
    // The same member as in Exp.zip. Among the asset archives c.zip sorts last, so only the rank
    // of the expansion folder can put Exp.zip before it.
    ASSERT_TRUE(writeZip(tree.asset("c.zip"), {{"ExpShared.txt", "from c"}}));
}
}  // namespace

TEST(FileSystem, AssetReadsFollowTheSearchOrder) {
    FileTree tree;
    buildSearchTree(tree);
    tree.platform->expansionPresent = true;
    // The platform flag is set before mounting, so the expansion's archive is counted: a, B and c
    // from the assets and Exp from the expansion make 4.
    tree.fs->mountArchives();
    EXPECT_EQ(tree.fs->archiveCount(), 4u);

    // The expansion's real file beats the asset folder's file and the member;
    // backslashes and other letter case resolve.
    EXPECT_EQ(tree.load("DATABASE\\X.GDB"), "expansion");
    // A member of the same path: the expansion's archive beats the assets' ones.
    EXPECT_EQ(tree.load("expshared.txt"), "from expansion zip");
    // Two asset archives: the one whose name sorts last, ignoring case.
    EXPECT_EQ(tree.load("Shared.txt"), "from b");
    EXPECT_EQ(tree.load("levels/TOWN.LVL"), "town");

    tree.platform->expansionPresent = false;
    // Mounting again with the flag off drops the expansion's archive, and the asset copies show
    // through.
    tree.fs->mountArchives();
    EXPECT_EQ(tree.load("Database/x.gdb"), "asset");
    EXPECT_EQ(tree.load("expshared.txt"), "from c");

    // Real files are found before members; the user-writable assets first.
    writeWholeFile(tree.root + "/data/Assets/database/X.GDB", "user writable");
    EXPECT_EQ(tree.load("Database/x.gdb"), "user writable");
    // The copies are now taken away from the top: without the user's file the installed one would
    // answer, and without that one too the member in a.zip is reached.
    unlink((tree.root + "/data/Assets/database/X.GDB").c_str());
    unlink(tree.asset("Database/x.gdb").c_str());
    EXPECT_EQ(tree.load("Database/x.gdb"), "zip a");

    FileHandle* member = tree.fs->openFile("database/ziponly.gdb", FileRead, false, Asset);
    ASSERT_NE(member, nullptr);
    // A member has no FILE of its own, so its size has to come from the archive's directory: 31
    // bytes here.
    EXPECT_EQ(member->file, nullptr);
    EXPECT_EQ(tree.fs->getFileSize(member), int64_t(std::strlen("only in a, longer than it looks")));
    EXPECT_TRUE(tree.fs->closeFile(member));
    EXPECT_GT(tree.fs->archiveFilesOpened(), 0);

    // Members are only reached through the Asset location.
    EXPECT_EQ(tree.load("Shared.txt", WritableUser), "<none>");
    // findVirtualFile takes the full path the member would have under the asset folder, again in
    // any letter case. The size is that of the unpacked text, "town".
    EXPECT_EQ(tree.fs->findVirtualFile(tree.asset("LEVELS/town.lvl"))->uncompressedSize, 4u);
}

TEST(FileSystem, PathsResolveWithoutRegardToLetterCase) {
    FileTree tree;
    writeWholeFile(tree.asset("Loc/English/layout.loc"), "layout");
    writeWholeFile(tree.user("chars/Hero.wld"), "old hero");
    // Folder names and the file name are both matched without regard to case.
    EXPECT_EQ(tree.load("loc/ENGLISH/Layout.LOC"), "layout");
    EXPECT_TRUE(tree.fs->fileExists(WritableUser, "Chars\\hero.WLD"));

    // A write goes into the existing folder and replaces the existing file,
    // whatever the spelling.
    EXPECT_TRUE(tree.fs->writeTextFile(WritableUser, "Chars/HERO.wld", "new hero"));
    // The text lands in chars/Hero.wld although the write said Chars/HERO.wld. A second file or
    // folder differing only in case would leave later loads with two candidates.
    EXPECT_EQ(readWholeFile(tree.user("chars/Hero.wld")), "new hero");
    EXPECT_FALSE(pathExists(tree.user("Chars")));

    // Where two spellings exist, the exact one wins.
    writeWholeFile(tree.user("Chars/Hero.wld"), "other folder");
    // Now chars and Chars both exist, and each exact spelling has to reach its own file.
    EXPECT_EQ(tree.load("Chars/Hero.wld", WritableUser), "other folder");
    EXPECT_EQ(tree.load("chars/Hero.wld", WritableUser), "new hero");

    // A file made after the folder was looked at is still found.
    writeWholeFile(tree.user("chars/Late.wld"), "late");
    EXPECT_EQ(tree.load("chars/LATE.wld", WritableUser), "late");
}

// Names are answered from the folders' listings while the disk reports no
// change; each change made outside the file system is seen at the next open.
TEST(FileSystem, ListedFoldersFollowChangesOnDisk) {
    FileTree tree;
    writeWholeFile(tree.asset("Maps/a.map"), "a");
    EXPECT_EQ(tree.load("maps/A.MAP"), "a");
    // This miss must not be remembered past the next change on disk: B.map is written right after
    // it and has to be found.
    EXPECT_EQ(tree.load("Maps/b.map"), "<none>");
    writeWholeFile(tree.asset("Maps/B.map"), "b");
    EXPECT_EQ(tree.load("maps/b.map"), "b");
    // The reverse case: a.map was loaded before, so a listing kept too long would still name it.
    ASSERT_EQ(std::remove(tree.asset("Maps/a.map").c_str()), 0);
    EXPECT_EQ(tree.load("Maps/a.map"), "<none>");
    // A folder renamed: its old name is gone, its files are under the new one.
    ASSERT_EQ(std::rename(tree.asset("Maps").c_str(), tree.asset("Levels").c_str()), 0);
    EXPECT_EQ(tree.load("maps/b.map"), "<none>");
    EXPECT_EQ(tree.load("LEVELS/b.map"), "b");
    // Maps exists again beside Levels, and must give its own new file, not the b.map that moved
    // away with the old folder.
    writeWholeFile(tree.asset("Maps/b.map"), "new");
    EXPECT_EQ(tree.load("Maps/b.map"), "new");
    // A user asset made later shadows the installed one.
    writeWholeFile(tree.root + "/data/Assets/Levels/b.map", "user");
    EXPECT_EQ(tree.load("Levels/b.map"), "user");
}

TEST(FileSystem, PathsThatLeaveTheirFolderOpenNothing) {
    FileTree tree;
    // The target lies one level above the user folder, where "../secret.txt" would lead.
    writeWholeFile(tree.root + "/data/secret.txt", "secret");
    writeWholeFile(tree.user("inside.txt"), "inside");
    // "a/../../secret.txt" goes one folder down and two up, so it ends outside although it does
    // not start with "..". The empty path and "." name the folder itself, which is no file to
    // open.
    for (const char* path :
         {"../secret.txt", "a/../../secret.txt", "..\\secret.txt", "/etc/passwd", "C:/x.txt", "c:\\x.txt", "", "."}) {
        EXPECT_EQ(tree.fs->openFile(path, FileRead, false, WritableUser), nullptr) << path;
        EXPECT_EQ(tree.fs->openFile(path, FileWrite, false, WritableUser), nullptr) << path;
        EXPECT_FALSE(tree.fs->deleteFile(path)) << path;
    }
    // The content also shows that no refused write emptied the file and no refused delete removed
    // it.
    EXPECT_EQ(readWholeFile(tree.root + "/data/secret.txt"), "secret");
    // The pair "sub/.." cancels out before the disk is asked, so this opens even though no folder
    // named sub was made.
    EXPECT_EQ(tree.load("sub/../inside.txt", WritableUser), "inside");  // stays inside
    // A location without a folder opens nothing rather than the root.
    EXPECT_EQ(tree.fs->openFile("etc/passwd", FileRead, false, 7), nullptr);
}

TEST(FileSystem, UnsafeArchiveMembersAreLeftOutWithAMessage) {
    FileTree tree;
    ASSERT_TRUE(writeZip(tree.asset("mod.zip"), {{"../evil.txt", "evil"},
                                                 {"/abs.txt", "abs"},
                                                 {"C:/drive.txt", "drive"},
                                                 {"dir/../../up.txt", "up"},
                                                 {"good/ok.txt", "ok"}}));
    tree.fs->mountArchives();
    // Refusing single members does not refuse the archive: it stays mounted with its good member.
    ASSERT_EQ(tree.fs->archiveCount(), 1u);
    EXPECT_EQ(tree.load("good/ok.txt"), "ok");
    // Each refused member is looked up where its path would have put it, and under its plain name
    // inside the asset folder, so a member kept under a shortened path would show up too.
    EXPECT_EQ(tree.fs->findVirtualFile(tree.root + "/evil.txt"), nullptr);
    EXPECT_EQ(tree.fs->findVirtualFile(tree.asset("abs.txt")), nullptr);
    EXPECT_EQ(tree.fs->findVirtualFile(tree.asset("up.txt")), nullptr);
    EXPECT_EQ(tree.fs->findVirtualFile(tree.asset("C:/drive.txt")), nullptr);
    std::string log = tree.log();
    for (const char* name : {"\"../evil.txt\"", "\"/abs.txt\"", "\"C:/drive.txt\"", "\"dir/../../up.txt\""})
        EXPECT_NE(log.find(std::string("mod.zip: member ") + name + " left out (unsafe path)"), std::string::npos)
            << name;
    EXPECT_FALSE(pathExists(tree.root + "/evil.txt"));

    // Not a zip at all: reported, nothing mounted, nothing crashes.
    writeWholeFile(tree.asset("broken.zip"), "PK\x03\x04 this is not an archive");
    tree.fs->mountArchives();
    // Only mod.zip counts. It has now been mounted twice, so a second mount replaces the earlier
    // list instead of adding to it.
    EXPECT_EQ(tree.fs->archiveCount(), 1u);
    EXPECT_NE(tree.log().find("Couldn't open archive"), std::string::npos);
}

TEST(FileSystem, DamagedMembersAndShortReadsFail) {
    FileTree tree;
    const std::string content(4000, 'q');
    // The third value stores the member without compression; its bytes then stand in the zip as
    // they are and can be found and changed below.
    ASSERT_TRUE(writeZip(tree.asset("data.zip"), {{"stored.bin", content, true}, {"fine.txt", "fine"}}));
    // Flip one byte of the stored member's data: its checksum no longer fits.
    std::string zip = readWholeFile(tree.asset("data.zip"));
    size_t at = zip.find(content);
    ASSERT_NE(at, std::string::npos);
    zip[at + 100] = 'x';
    writeWholeFile(tree.asset("data.zip"), zip);
    tree.fs->mountArchives();

    // Old content is put in first: a failed load has to empty the vector, or a caller that ignores
    // the result would take the old bytes for the file's.
    std::vector<char> out{'s', 't', 'a', 'l', 'e'};
    EXPECT_FALSE(tree.fs->loadFile("stored.bin", Asset, out));
    EXPECT_TRUE(out.empty());
    // The damage stays with its member; the others in the archive still load.
    EXPECT_EQ(tree.load("fine.txt"), "fine");

    // Reading past the end is a failure, not a partly filled success.
    writeWholeFile(tree.user("short.bin"), "12345");
    FileHandle* handle = tree.fs->openFile("short.bin", FileRead, false, WritableUser);
    ASSERT_NE(handle, nullptr);
    char buffer[16];
    // The file holds 5 bytes and 16 are asked for.
    EXPECT_FALSE(tree.fs->read(handle, sizeof buffer, buffer));
    EXPECT_TRUE(tree.fs->closeFile(handle));
    writeWholeFile(tree.user("empty.txt"), "");
    EXPECT_EQ(tree.load("empty.txt", WritableUser), "<none>");
}

TEST(FileSystem, OneVectorTakesLargeAndSmallMembersInTurn) {
    // Members whose compressed bytes are over a megabyte, read whole, and a
    // small one between them, all into the same vector.
    auto noise = [](size_t size, uint32_t seed) {
        // Noise hardly shrinks under deflate, so 3 and 4 MiB members stay over a megabyte when
        // compressed. Repeated text would fall far below that.
        std::string out(size, '\0');
        for (char& c : out) {
            seed = seed * 1664525u + 1013904223u;
            // The top byte is taken because the low bits of such a generator repeat after short
            // periods: the lowest one just alternates.
            c = char(seed >> 24);
        }
        return out;
    };
    FileTree tree;
    const std::string big = noise(3u << 20, 1), bigger = noise(4u << 20, 2), tiny = "tiny";
    ASSERT_TRUE(writeZip(tree.asset("big.zip"), {{"big.bin", big}, {"bigger.bin", bigger}, {"tiny.txt", tiny}}));
    tree.fs->mountArchives();
    std::vector<char> out;
    // The sizes go from 3 MiB to 4 bytes, to 4 MiB, to 3 MiB and back to 4 MiB. Each load has to
    // set the vector's size exactly; bytes left from a longer member would make the comparison
    // fail.
    for (const auto& [name, want] : std::vector<std::pair<std::string, const std::string*>>{{"big.bin", &big},
                                                                                            {"tiny.txt", &tiny},
                                                                                            {"bigger.bin", &bigger},
                                                                                            {"big.bin", &big},
                                                                                            {"bigger.bin", &bigger}}) {
        ASSERT_TRUE(tree.fs->loadFile(name, Asset, out)) << name;
        // Compared inside EXPECT_TRUE, since EXPECT_EQ would print megabytes of noise on a
        // mismatch.
        EXPECT_TRUE(std::string(out.begin(), out.end()) == *want) << name;
    }
}

TEST(FileSystem, LargeMemberChecksumSummedInPiecesCatchesOneWrongByte) {
    // A large member's checksum is summed in pieces: a byte wrong in the
    // last piece still fails the read; the intact member still passes.
    std::string content(size_t(5) << 20, '\0');
    uint32_t seed = 7;
    for (char& c : content) {
        seed = seed * 1664525u + 1013904223u;
        c = char(seed >> 24);
    }
    FileTree tree;
    // The same content in an undamaged archive: without it, a checksum summed wrongly for every
    // large member would look like damage found.
    ASSERT_TRUE(writeZip(tree.asset("good.zip"), {{"good.bin", content, true}}));
    ASSERT_TRUE(writeZip(tree.asset("bad.zip"), {{"bad.bin", content, true}}));
    std::string zip = readWholeFile(tree.asset("bad.zip"));
    // In noise the first 64 bytes are enough to find where the stored data starts.
    size_t at = zip.find(content.substr(0, 64));
    ASSERT_NE(at, std::string::npos);
    // The tenth byte from the end. Flipping a bit changes the byte whatever its value, while
    // writing a fixed character could happen to match it.
    zip[at + content.size() - 10] ^= 1;
    writeWholeFile(tree.asset("bad.zip"), zip);
    tree.fs->mountArchives();
    std::vector<char> out;
    ASSERT_TRUE(tree.fs->loadFile("good.bin", Asset, out));
    EXPECT_TRUE(std::string(out.begin(), out.end()) == content);
    EXPECT_FALSE(tree.fs->loadFile("bad.bin", Asset, out));
    EXPECT_NE(tree.log().find("member bad.bin is damaged (its checksum is wrong)"), std::string::npos);
}

TEST(FileSystem, TwoMembersOfOneArchiveOpenAtOnceReadTheirOwnBytes) {
    FileTree tree;
    ASSERT_TRUE(writeZip(tree.asset("two.zip"), {{"one.txt", "first member"}, {"two.txt", "second member"}}));
    tree.fs->mountArchives();
    FileHandle* one = tree.fs->openFile("one.txt", FileRead, false, Asset);
    // Opened before anything is read from the first: with one shared read position, opening the
    // second member would move the first one's reads.
    FileHandle* two = tree.fs->openFile("two.txt", FileRead, false, Asset);
    ASSERT_TRUE(one && two);
    // The buffers have no room for a closing zero, so the strings below are built with their
    // lengths.
    char a[5] = {}, b[6] = {};
    EXPECT_TRUE(tree.fs->read(one, 5, a));
    EXPECT_TRUE(tree.fs->read(two, 6, b));
    EXPECT_EQ(std::string(a, 5), "first");
    EXPECT_EQ(std::string(b, 6), "second");
    EXPECT_TRUE(tree.fs->closeFile(one));
    EXPECT_TRUE(tree.fs->closeFile(two));
    // The last argument asks for a zip handle of the member's own, which ownsZipHandle then
    // reports.
    FileHandle* fresh = tree.fs->openFile("two.txt", FileRead, false, Asset, true);
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->ownsZipHandle);
    EXPECT_TRUE(tree.fs->closeFile(fresh));
}

TEST(FileSystem, WritesCreateFoldersAndCloseReportsNull) {
    FileTree tree;
    EXPECT_FALSE(tree.fs->closeFile(nullptr));
    // Neither deep nor deep/er exists yet; opening for writing has to make both.
    FileHandle* handle = tree.fs->openFile("deep/er/file.txt", FileWrite, true, WritableUser);
    ASSERT_NE(handle, nullptr);
    EXPECT_TRUE(tree.fs->writeText(handle, "abc"));
    // Writing no bytes is a success and adds nothing.
    EXPECT_TRUE(tree.fs->writeBytes({}, handle));
    EXPECT_TRUE(tree.fs->writeBytes({'d', 'e'}, handle));
    EXPECT_TRUE(tree.fs->closeFile(handle));
    EXPECT_EQ(readWholeFile(tree.user("deep/er/file.txt")), "abcde");
    handle = tree.fs->openFile("deep/er/file.txt", FileAppend, false, WritableUser);
    EXPECT_TRUE(tree.fs->writeText(handle, "f"));
    EXPECT_TRUE(tree.fs->closeFile(handle));
    EXPECT_EQ(tree.load("deep/er/file.txt", WritableUser), "abcdef");
    // Summed over both handles: 3 for "abc", 0, 2 for "de" and 1 for "f".
    EXPECT_EQ(tree.fs->bytesWritten(), 6);

    // Renaming and deleting take no location: their paths are relative to the user folder.
    EXPECT_TRUE(tree.fs->renameFile("deep/er/file.txt", "deep/moved.txt"));
    EXPECT_EQ(tree.load("DEEP/Moved.txt", WritableUser), "abcdef");
    EXPECT_TRUE(tree.fs->deleteFile("deep/moved.txt"));
    EXPECT_FALSE(tree.fs->fileExists(WritableUser, "deep/moved.txt"));
    // A folder is not a file.
    EXPECT_EQ(tree.fs->openFile("deep", FileRead, false, WritableUser), nullptr);
}

TEST(FileSystem, SafeSaveLeavesNothingBehindAndSurvivesAFailedRename) {
    FileTree tree;
    std::vector<char> first{'o', 'l', 'd'};
    ASSERT_TRUE(tree.fs->saveFileSafely("chars/hero.chr", first));  // no old file yet
    // The second save has an old file to replace, and must leave neither the temporary file nor a
    // backup beside it.
    ASSERT_TRUE(tree.fs->saveFileSafely("chars/hero.chr", std::vector<char>{'n', 'e', 'w'}));
    EXPECT_EQ(readWholeFile(tree.user("chars/hero.chr")), "new");
    EXPECT_FALSE(pathExists(tree.user("chars/hero.chr.tmp")));
    EXPECT_FALSE(pathExists(tree.user("chars/hero.chr.bak")));

    // From here on a rename onto hero.chr fails, as it could on a real disk at the last step of a
    // save.
    tree.fs->failRenamesOnto("hero.chr");
    EXPECT_FALSE(tree.fs->saveFileSafely("Chars/HERO.chr", std::vector<char>{'l', 'o', 's', 't'}));
    // The old content has to survive the failure, and the unfinished new file must not stay
    // behind.
    EXPECT_EQ(readWholeFile(tree.user("chars/hero.chr")), "new");
    EXPECT_FALSE(pathExists(tree.user("chars/hero.chr.tmp")));
    EXPECT_FALSE(pathExists(tree.user("chars/hero.chr.bak")));

    // Nothing outside the user folder.
    EXPECT_FALSE(tree.fs->saveFileSafely("../escape.chr", first));
    EXPECT_FALSE(pathExists(tree.root + "/data/escape.chr"));
}

TEST(FileSystem, NumberedNamesTimesAndStats) {
    FileTree tree;
    writeWholeFile(tree.user("shot0000.tga"), "x");
    writeWholeFile(tree.user("shot0001.tga"), "x");
    // 0000 and 0001 are taken, so the first free number is 2, padded to four digits.
    EXPECT_EQ(tree.fs->findFreeNumberedName("shot", "tga"), "shot0002.tga");
    // Fills all 10000 names that four digits can form.
    for (int n = 0; n <= 9999; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "full/s%04d.tga", n);
        writeWholeFile(tree.user(name), "");
    }
    // All taken: no name rather than one that would be overwritten.
    EXPECT_EQ(tree.fs->findFreeNumberedName("full/s", "tga"), "");

    writeWholeFile(tree.user("a.cfg"), "a");
    writeWholeFile(tree.user("b.cfg"), "b");
    struct utimbuf older {
        1000000000, 1000000000
    };
    // Sets b.cfg back to 2001. Both files were written just now and could otherwise carry the same
    // second, which leaves neither one newer.
    utime(tree.user("b.cfg").c_str(), &older);
    EXPECT_TRUE(tree.fs->isFileNewer("a.cfg", "b.cfg", WritableUser));
    EXPECT_FALSE(tree.fs->isFileNewer("b.cfg", "a.cfg", WritableUser));
    // A missing file counts as older than an existing one, whichever side it stands on.
    EXPECT_FALSE(tree.fs->isFileNewer("none.cfg", "a.cfg", WritableUser));
    EXPECT_TRUE(tree.fs->isFileNewer("a.cfg", "none.cfg", WritableUser));
    // A member's time comes from the archive (2020 in the test zips).
    ASSERT_TRUE(writeZip(tree.asset("t.zip"), {{"member.txt", "m"}}));
    tree.fs->mountArchives();
    // Written now, so its time is later than the member's.
    writeWholeFile(tree.asset("real.txt"), "r");
    EXPECT_TRUE(tree.fs->isFileNewer("real.txt", "member.txt", Asset));
    EXPECT_FALSE(tree.fs->isFileNewer("member.txt", "real.txt", Asset));

    // Held open while the stats are printed, because they name the files still open.
    FileHandle* open = tree.fs->openFile("a.cfg", FileRead, false, WritableUser);
    tree.fs->printStats();
    tree.fs->closeFile(open);
    std::string log = tree.log();
    EXPECT_NE(log.find("File System Stats"), std::string::npos);
    EXPECT_NE(log.find("File a.cfg still open"), std::string::npos);
    EXPECT_NE(log.find("Virtual Files opened : "), std::string::npos);
}

TEST(FilePaths, Helpers) {
    EXPECT_EQ(stripDirectories("a/b\\c.txt"), "c.txt");
    // The prefix matches in any letter case and with or without its slash; the slash after it is
    // removed as well. A path without the prefix comes back unchanged.
    EXPECT_EQ(removePathPrefix("Levels/Town/x.lvl", "levels"), "Town/x.lvl");
    EXPECT_EQ(removePathPrefix("Other/x.lvl", "levels/"), "Other/x.lvl");
    // The folder is recognised despite its case and the backslash, so it is not put in front
    // twice.
    EXPECT_EQ(FileSystem::prependFolder("Models", "models\\orc.mdl"), "models\\orc.mdl");
    EXPECT_EQ(FileSystem::prependFolder("Models", "orc.mdl"), "Models/orc.mdl");
    EXPECT_EQ(ensureTrailingSlash("a"), "a/");
    EXPECT_EQ(ensureTrailingSlash("a/"), "a/");
    EXPECT_EQ(parentFolder("a/b/c"), "a/b");
    EXPECT_EQ(parentFolder("c"), "");
    std::string text = "a/b/c";
    EXPECT_TRUE(stripLastPathPart(text));
    EXPECT_EQ(text, "a/b");
    text = "c";
    EXPECT_FALSE(stripLastPathPart(text));
    // The first dot of the bare name counts: "dir.x/" takes 6 characters and "name" 4, so the dot
    // is at 10 and the extension is "tar.gz". The dot in the folder's name is skipped.
    EXPECT_EQ(findExtensionDot("dir.x/name.tar.gz"), 10);
    EXPECT_EQ(findExtensionDot("dir.x/name"), -1);
    EXPECT_EQ(removeExtension("a.b/c.mdl"), "a.b/c");
    EXPECT_EQ(replaceExtension("bat.tga", "dds"), "bat.dds");
    EXPECT_EQ(ensureExtension("orc.MDA", "mda"), "orc.MDA");
    EXPECT_EQ(ensureExtension("orc", "mda"), "orc.mda");
    EXPECT_TRUE(hasExtension("X.GDB", "gdb"));
    EXPECT_FALSE(hasExtension("x.gdbx", "gdb"));
    // Characters that file names cannot hold on some systems are dropped, and so are dots and both
    // slashes; a player's name can then neither add a folder nor an extension. The space stays.
    EXPECT_EQ(makeSaveFileName("chars", "Sir. Who?<a>:b\"c|d*e/f\\g", "chr"), "chars/Sir Whoabcdefg.chr");
    // Here the last dot counts, unlike in findExtensionDot, and a name without a dot has no
    // extension.
    EXPECT_TRUE(matchesListExtension("a.b.ZIP", "zip"));
    EXPECT_FALSE(matchesListExtension("zip", "zip"));

    std::string out;
    // "." and the empty part between two slashes vanish, and "c/.." cancels out, which leaves
    // a/b/d.
    EXPECT_TRUE(normalizeRelativePath("a\\.\\b//c/../d", out));
    EXPECT_EQ(out, "a/b/d");
    for (const char* bad : {"../a", "a/../../b", "/a", "C:a", "d:\\a"}) EXPECT_FALSE(normalizeRelativePath(bad, out));
    // The length is given because a plain literal would end at the zero. C file calls would stop
    // there too and open "a" instead of the whole name.
    EXPECT_FALSE(normalizeRelativePath(std::string("a\0b", 3), out));
    EXPECT_TRUE(isSafeRelativePath("dir/file.txt"));
    // Stricter than normalizeRelativePath: "a/../b" stays inside its folder but is refused for its
    // "..", and so is the empty path.
    for (const char* bad : {"a/../b", "..", "/a", "C:/a", ""}) EXPECT_FALSE(isSafeRelativePath(bad)) << bad;
    EXPECT_EQ(pathKey("A\\B/C/"), "a/b/c");

    // The fields run from seconds up to the year. a is midnight on day 2 and b is 23:59:59 on day
    // 1, so a is later by one second although its first three fields are smaller.
    FileTime a{0, 0, 0, 2, 1, 120}, b{59, 59, 23, 1, 1, 120};
    EXPECT_TRUE(compareFileTimes(a, b));
    EXPECT_FALSE(compareFileTimes(b, a));
    // Equal times are not newer.
    EXPECT_FALSE(compareFileTimes(a, a));
    EXPECT_EQ(getFileTime("/no/such/file").year, 0);
}

TEST(FileSystem, SafeSaveCanKeepTheOldFileAsBak) {
    using OldFile = FileSystem::OldFile;
    FileTree tree;
    ASSERT_TRUE(tree.fs->saveFileSafely("chars/global.pwl", std::vector<char>{'o', 'n', 'e'}, OldFile::KeepAsBak));
    EXPECT_FALSE(pathExists(tree.user("chars/global.pwl.bak"))) << "no old file, no backup";
    // This save moves "one" to the backup and the next replaces that with "two": only the last
    // version before the current one is kept.
    ASSERT_TRUE(tree.fs->saveFileSafely("chars/global.pwl", std::vector<char>{'t', 'w', 'o'}, OldFile::KeepAsBak));
    ASSERT_TRUE(tree.fs->saveFileSafely("chars/global.pwl", std::vector<char>{'s', 'i', 'x'}, OldFile::KeepAsBak));
    EXPECT_EQ(readWholeFile(tree.user("chars/global.pwl")), "six");
    EXPECT_EQ(readWholeFile(tree.user("chars/global.pwl.bak")), "two");
    EXPECT_FALSE(pathExists(tree.user("chars/global.pwl.tmp")));

    // The rename fails with an old file and its backup already in place; the current file must
    // still read "six" afterwards.
    tree.fs->failRenamesOnto("global.pwl");
    EXPECT_FALSE(
        tree.fs->saveFileSafely("chars/global.pwl", std::vector<char>{'l', 'o', 's', 't'}, OldFile::KeepAsBak));
    EXPECT_EQ(readWholeFile(tree.user("chars/global.pwl")), "six");
    EXPECT_FALSE(pathExists(tree.user("chars/global.pwl.tmp")));
}

TEST(FileSystem, SaveFilesLoadIntoByteStreams) {
    FileTree tree;
    BitStream out;
    // Fields carry no names in the stream, so the reads below must follow the same order and the
    // same width of 32 bits.
    out.writeInt(32, 103);
    out.writeString("hero");
    std::vector<char> bytes(out.bytes().begin(), out.bytes().end());
    ASSERT_TRUE(tree.fs->saveFileSafely("chars/hero.wld", bytes));

    BitStream in;
    ASSERT_TRUE(tree.fs->loadIntoBitStream("Chars/HERO.wld", in));
    // Reading has to start at the first byte, so the stream is rewound after loading.
    in.rewind();
    EXPECT_EQ(in.readInt(32), 103);
    EXPECT_EQ(in.readString(), "hero");
    EXPECT_FALSE(in.hasFailed());
    BitStream none;
    // A missing file is reported by the result, so a caller can tell it from a file that was read.
    EXPECT_FALSE(tree.fs->loadIntoBitStream("chars/missing.wld", none));
}
