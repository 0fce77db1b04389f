/*
 * Checks that folder listings merge loose files, a zip archive and the expansion folder into one
 * view. Names match without regard to case, and a name found in several places is listed once.
 */
#include <gtest/gtest.h>

#include "engine/files/TestFileTree.h"

using Names = std::vector<std::string>;

TEST(LinuxFileSystem, ListingsJoinDiskArchivesAndExpansionSorted) {
    FileTree tree;
    for (const char* name : {"Levels/b.lvl", "Levels/A.LVL", "Levels/notes.txt", "Levels/Sub/deep.lvl"})
        writeWholeFile(tree.asset(name), "x");
    writeWholeFile(tree.expansion("Levels/exp.lvl"), "x");
    writeWholeFile(tree.expansion("expansionPresent.txt"), "");
    ASSERT_TRUE(writeZip(
        tree.asset("z.zip"),
        {{"levels/c.lvl", "c"}, {"Levels/B.LVL", "dup"}, {"Levels/ZipOnly/inner.lvl", "i"}, {"Levels/sub/", ""}}));
    // Set before mountArchives, so the expansion is already known when the archives are mounted.
    tree.platform->expansionPresent = true;
    tree.fs->mountArchives();

    Names files;
    // The first flag goes into subfolders and the last leaves the expansion out. Expansion files
    // come first, and the archive's B.LVL is dropped as a duplicate of b.lvl on disk.
    tree.fs->listFiles("levels", "LVL", files, Asset, false, true, false, false);
    EXPECT_EQ(files, (Names{"levels/exp.lvl", "levels/A.LVL", "levels/b.lvl", "levels/c.lvl"}));

    Names bare;
    tree.fs->listFiles("Levels", "lvl", bare, Asset, false, false, true, true);
    EXPECT_EQ(bare, (Names{"A.LVL", "b.lvl", "c.lvl"}));

    Names folders;
    tree.fs->listSubdirectories("LEVELS", folders, Asset);
    EXPECT_EQ(folders, (Names{"Sub", "ZipOnly"}));

    Names all;
    tree.fs->listFiles("Levels", "lvl", all, Asset, true, true, false, true);
    EXPECT_EQ(all, (Names{"Levels/A.LVL", "Levels/b.lvl", "Levels/c.lvl", "Levels/Sub/deep.lvl",
                          "Levels/ZipOnly/inner.lvl"}));

    Names top;
    tree.fs->listFiles("", "ZIP", top, Asset, false, false, false, true);
    EXPECT_EQ(top, (Names{"z.zip"}));

    Names none;
    tree.fs->listFiles("Nowhere", "lvl", none, Asset, true, true, false, true);
    // A path that climbs out with .. finds nothing, just like a missing folder.
    tree.fs->listFiles("../Assets", "zip", none, Asset, false, false, false, true);
    EXPECT_TRUE(none.empty());
}
