/*
 * Checks how character names become paths below chars/, and how the files there are listed,
 * deleted and refused. The path test compares strings alone, while the listing and deletion test
 * works on real files in a FileTree. Refusals outlive a single call, so their test clears them
 * before and after.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <utility>

#include "engine/files/TestFileTree.h"
#include "engine/files/UserFiles.h"
#include "support/PrintCapture.h"

TEST(UserFiles, EveryNameStaysInTheCharacterFolder) {
    const std::string long70(70, 'a');
    // "é" is two bytes: the cut backs up rather than halve it.
    const std::string accented = std::string(63, 'b') + "\xC3\xA9" + "c";
    // Dots, separators and control characters are dropped but inner spaces stay. A name with
    // nothing left gives an empty path, not "chars/.chr".
    const std::pair<std::string, std::string> rows[] = {
        {"Keep", "chars/Keep.chr"},
        {"Mr. Reed", "chars/Mr Reed.chr"},
        {"../../etc/passwd", "chars/etcpasswd.chr"},
        {"..\\up", "chars/up.chr"},
        {"C:evil", "chars/Cevil.chr"},
        {"a?b*c<d>e\"f|g", "chars/abcdefg.chr"},
        {"tab\there\nline\x7f", "chars/tabhereline.chr"},
        {long70, "chars/" + std::string(64, 'a') + ".chr"},
        {accented, "chars/" + std::string(63, 'b') + ".chr"},
        {"", ""},
        {"..", ""},
        {"./.\\.", ""},
        {"\x01\x02", ""},
    };
    for (const auto& [name, path] : rows) EXPECT_EQ(userFilePath(name, "chr"), path) << name;
    EXPECT_EQ(userFilePath("Ann-Town-3", "txt", "Logs"), "chars/Logs/Ann-Town-3.txt");
    // An empty extension adds no trailing dot.
    EXPECT_EQ(userFilePath("Ann", ""), "chars/Ann");
}

TEST(UserFiles, ListingsSortWithoutLetterCaseAndDeletingTellsFailure) {
    FileTree tree;
    for (const char* name : {"bob.chr", "Carl.chr", "anna.chr", "Anna.CHR", "zed.usr"})
        writeWholeFile(tree.user(std::string("chars/") + name), "x");
    // "Anna.CHR" is listed because the extension matches in either case; zed.usr is left out.
    const std::vector<std::string> expected = {"Anna", "anna", "bob", "Carl"};
    EXPECT_EQ(listUserFiles("chr"), expected);

    // Deleting a missing file counts as success, since the file is gone either way.
    EXPECT_TRUE(deleteUserFile(userFilePath("Mr. Reed", "chr")));  // never was
    writeWholeFile(tree.user("chars/Mr Reed.chr"), "hero");
    EXPECT_TRUE(deleteUserFile(userFilePath("Mr. Reed", "chr")));
    EXPECT_FALSE(pathExists(tree.user("chars/Mr Reed.chr")));

    // A folder where the file should be cannot be deleted as a file.
    ASSERT_EQ(mkdir(tree.user("chars/stuck.chr").c_str(), 0700), 0);
    // The capture must exist before the call whose warning it counts.
    PrintCapture warnings({MessageWarning});
    EXPECT_FALSE(deleteUserFile("chars/stuck.chr"));
    EXPECT_EQ(warnings.countWith("Could not delete", "stuck.chr"), 1);
}

TEST(UserFiles, ARefusalHoldsWhateverTheLetterCase) {
    clearRefusedUserFiles();
    refuseUserFile("chars/Ann.chr");
    EXPECT_TRUE(isUserFileRefused("Chars/ANN.chr"));
    EXPECT_FALSE(isUserFileRefused("chars/Bob.chr"));
    clearRefusedUserFiles();
    EXPECT_FALSE(isUserFileRefused("chars/Ann.chr"));
}
