/*
 * Checks the graded copies of items that the game data adds to the database: which items get them,
 * how they are named and how far their levels move. Each test starts from a freshly loaded fixture
 * and looks the copies up in gDatabase by item name, hyphen and grade name. The generator has
 * already run by then, so the later tests call it again, first with its done flag still set and
 * then with the flag cleared after parsing extra entries.
 */
#include <gtest/gtest.h>

#include <string>

#include "DefinitionTestSupport.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "gamedata/GameData.h"

namespace {
class ItemQualityVariants : public ::testing::Test {
protected:
    DefinitionTestEnvironment env{"gamedata/definitions"};
};
}  // namespace

TEST_F(ItemQualityVariants, OrdinaryItemsGetTheirNamedGradesWithShiftedLevels) {
    ASSERT_TRUE(gGameData->qualityVariantsAdded);
    const DatabaseEntry* sword = gDatabase->findEntry("Sword");
    struct Grade {
        const char* name;
        const char* quality;
        int32_t level;
    };
    // Level 2 - 2 is raised to 1.
    for (const Grade& grade : {Grade{"Sword-Shoddy", "Shoddy", 1}, Grade{"Sword-Worn", "Worn", 1},
                               Grade{"Sword-Fine", "Fine", 3}, Grade{"Sword-Masterwork", "Masterwork", 4}}) {
        const DatabaseEntry* variant = gDatabase->findEntry(grade.name);
        ASSERT_NE(variant, nullptr) << grade.name;
        EXPECT_TRUE(variant->generated);
        EXPECT_EQ(variant->base, sword);
        EXPECT_EQ(variant->getString("QualityName"), grade.quality);
        EXPECT_EQ(variant->getInt("ItemLevel"), grade.level);
        EXPECT_EQ(variant->getType(), EntryTypeItem);
        // Generated into the sub-database linked to the items' one.
        EXPECT_EQ(subDatabaseOf(variant->index), 4);
    }
    // An empty grade name makes no grade.
    EXPECT_EQ(gDatabase->findEntry("Dagger-Worn"), nullptr);
    EXPECT_NE(gDatabase->findEntry("Dagger-Fine"), nullptr);
    // Masterwork adds 2 levels, as it takes the Sword from 2 to 4, so 7 means a plain Dagger of
    // level 5.
    EXPECT_EQ(gDatabase->findEntry("Dagger-Masterwork")->getInt("ItemLevel"), 7);
}

TEST_F(ItemQualityVariants, AnArtifactGetsOnlyItsLegendaryVersion) {
    const DatabaseEntry* legendary = gDatabase->findEntry("Lantern-Legendary");
    ASSERT_NE(legendary, nullptr);
    EXPECT_EQ(legendary->base, gDatabase->findEntry("Lantern"));
    // The copy carries its own Artifact 0, which hides the value it would otherwise inherit from
    // the Lantern.
    EXPECT_EQ(legendary->getInt("Artifact"), 0);
    EXPECT_EQ(legendary->getInt("Legendary"), 1);
    EXPECT_EQ(legendary->getInt("ItemLevel"), 9);
    EXPECT_EQ(gDatabase->findEntry("Lantern-Fine"), nullptr);
    EXPECT_EQ(gDatabase->findEntry("Lantern-Legendary-Legendary"), nullptr);
}

TEST_F(ItemQualityVariants, UniqueLegendarySetAndUnnamedItemsAndVariantsGetNone) {
    // The last two names would exist if the generator took its own copies as input and graded them
    // again.
    for (const char* name : {"Mirebane-Fine", "OldCrown-Fine", "OldCrown-Legendary", "WardenHelm-Fine",
                             "PlainRock-Fine", "Sword-Fine-Fine", "Sword-Shoddy-Worn"})
        EXPECT_EQ(gDatabase->findEntry(name), nullptr) << name;
}

TEST_F(ItemQualityVariants, ASecondRequestCreatesNothing) {
    const int32_t count = gDatabase->entryCount();
    gGameData->addItemQualityVariants();
    EXPECT_EQ(gDatabase->entryCount(), count);
    // The single steps refuse what they are not meant for.
    gGameData->addLegendaryVariant(gDatabase->findEntry("Sword"));
    gGameData->addLegendaryVariant(nullptr);
    // PlainRock is refused for having no name, although the key and the level shift are valid.
    gGameData->addQualityVariant("QualityGood", gDatabase->findEntry("PlainRock"), 1);
    EXPECT_EQ(gDatabase->entryCount(), count);
}

// Grades inherited through a shared chain of bases, one of them overridden:
// each item gets what a lookup of the grade keys on it gives.
TEST_F(ItemQualityVariants, GradesComeThroughSharedBasesAndOverridingEntries) {
    const DatabaseEntry* sword = gDatabase->findEntry("Sword");
    ASSERT_NE(sword, nullptr);
    // Parsing adds to the current sub-database, so the Sword's is chosen first to put the chain
    // among the items.
    gDatabase->current = gDatabase->getSubDatabase(subDatabaseOf(sword->index));
    const std::string text =
        "ChainBase { Base Sword QualityGood Keen }\n"
        "ChainMid { Base ChainBase ItemLevel 10 }\n"
        "ChainLeafA { Base ChainMid }\n"
        "ChainLeafB { Base ChainMid QualityPoor \"\" }\n"
        "ChainPatch overrides ChainBase { QualityExcellent Superb }\n";
    gDatabase->parseText(text.data(), text.size(), "chain.gdb");
    // With the flag still set the next call would add nothing, as ASecondRequestCreatesNothing
    // shows.
    gGameData->qualityVariantsAdded = false;
    gGameData->addItemQualityVariants();
    struct Grade {
        const char* name;
        int32_t level;  // 0: no such grade
    };
    // ChainMid's level 10 moves by -2, -1, +1 and +2 to 8, 9, 11 and 12. Keen and Superb replace
    // the Sword's Fine and Masterwork, and the empty QualityPoor on ChainLeafB hides the inherited
    // Worn.
    for (const Grade& grade :
         {Grade{"ChainLeafA-Shoddy", 8}, Grade{"ChainLeafA-Worn", 9}, Grade{"ChainLeafA-Keen", 11},
          Grade{"ChainLeafA-Superb", 12}, Grade{"ChainLeafB-Shoddy", 8}, Grade{"ChainLeafB-Worn", 0},
          Grade{"ChainLeafB-Keen", 11}, Grade{"ChainLeafB-Superb", 12}, Grade{"ChainLeafA-Fine", 0},
          Grade{"ChainLeafA-Masterwork", 0}}) {
        const DatabaseEntry* variant = gDatabase->findEntry(grade.name);
        if (grade.level == 0) {
            EXPECT_EQ(variant, nullptr) << grade.name;
            continue;
        }
        ASSERT_NE(variant, nullptr) << grade.name;
        EXPECT_EQ(variant->getInt("ItemLevel"), grade.level) << grade.name;
    }
}
