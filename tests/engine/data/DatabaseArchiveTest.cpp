/*
 * Checks which database files a load picks up and which sub-database each one lands in. The tests
 * write small list and entry files to a temporary folder, load them, then compare entry indices
 * and values. The first mixes assets, an expansion folder and a zip archive; the second has a list
 * file with no lines.
 */
#include <gtest/gtest.h>

#include <string>

#include "DataTestSupport.h"
#include "engine/core/PlatformSystem.h"
#include "engine/data/Database.h"
#include "engine/files/FileSystem.h"
#include "engine/files/ZipMaker.h"

// The expansion's list file, a file present in the expansion and in the
// assets, and a file found only inside an archive.
TEST(DatabaseFiles, ExpansionFolderAndArchivesTakePart) {
    DataTestEnvironment env;
    env.writeFile("Assets/Database/database.dbl", "common.gdb 1\n");
    env.writeFile("Assets/Database/common.gdb", "Common {\n    From assets\n}\n");
    env.writeFile("Expansions/Ashgrave/Assets/Database/databaseExp1.dbl", "exp.gdb 20\n");
    env.writeFile("Expansions/Ashgrave/Assets/Database/exp.gdb", "ExpOnly {\n    From expansion\n}\n");
    env.writeFile("Expansions/Ashgrave/Assets/Database/common.gdb", "Common {\n    From expansion\n}\n");
    ASSERT_TRUE(writeZip(env.base + "/Assets/Addons.zip",
                         {{"Database/zipped.gdb", "ZipOnly addsTo Common {\n    From zip\n}\n"}}));
    // The expansion flag and the archives must be in place before load, which looks for its files
    // then.
    gPlatformSystem->expansionPresent = true;
    gFileSystem->mountArchives();
    gDatabase->load();

    // Loaded once, with the expansion's text.
    ASSERT_EQ(gDatabase->entryCount(), 3);
    EXPECT_EQ(gDatabase->findEntry("Common")->getString("From"), "expansion");
    EXPECT_EQ(gDatabase->findEntry("ExpOnly")->index, makeDatabaseIndex(20, 0));
    DatabaseEntry* zipped = gDatabase->findEntry("ZipOnly");
    ASSERT_NE(zipped, nullptr);
    // No list names zipped.gdb, so it takes the number after the highest listed one, 20.
    EXPECT_EQ(subDatabaseOf(zipped->index), 21);
    std::vector<std::string> from;
    gDatabase->findEntry("Common")->getStringList("From", from);
    // Values from an adding entry come before the entry's own.
    EXPECT_EQ(from, (std::vector<std::string>{"zip", "expansion"}));
}

TEST(DatabaseFiles, AnEmptyListFileListsNothing) {
    DataTestEnvironment env;
    env.writeFile("Assets/Database/database.dbl", "");
    env.writeFile("Assets/Database/only.gdb", "Only {\n    Key value\n}\n");
    gDatabase->load();
    // The unlisted file is still loaded: with no number taken it becomes sub-database 0, and its
    // first entry gets index 0.
    EXPECT_EQ(gDatabase->findEntry("Only")->index, 0);
}
