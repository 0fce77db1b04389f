/*
 * Loads covenant traits from a fixture database and checks their order, multipliers, references,
 * conflicts and multiplier names. Each test builds its own GameDataEnvironment from the same two
 * texts and then reads the globals gGameData and gDatabase, which that environment fills. So env
 * has to be constructed before the first lookup, and pointers or references taken from the
 * registry are good only while it lives. The expected numbers and names mirror the fixture files,
 * and a change there has to be followed here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameDataTestSupport.h"
#include "engine/data/Database.h"
#include "gamedata/CovenantTrait.h"
#include "gamedata/GameData.h"
#include "gamedata/NameTables.h"

namespace {
// The position in this list decides the sub-database number: the rules become 0, the traits 1.
std::vector<std::string> traitFixtures() {
    return {gameDataFixture("covenants/rules.gdb"), gameDataFixture("covenants/traits.gdb")};
}
}  // namespace

TEST(CovenantTrait, LoadedInDatabaseOrderWithTheirIndex) {
    GameDataEnvironment env(traitFixtures());
    // Stops the test here when the count is off, since the loop below indexes the list up to 3.
    ASSERT_EQ(gGameData->covenantTraits.size(), 4);
    const char* names[] = {"Plain", "TaxesEmpty", "Honorable", "MoreHonorable"};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(gGameData->covenantTraits[i]->entryName(), names[i]);
        EXPECT_EQ(gGameData->covenantTraits[i]->index, i);
        // Compares pointers: the lookup by name must lead to the very object in the list, not to
        // an equal one.
        EXPECT_EQ(gGameData->findCovenantTrait(names[i]), gGameData->covenantTraits[i]);
    }
    EXPECT_EQ(gGameData->findCovenantTrait("plain"), nullptr);  // exact names only
}

TEST(CovenantTrait, MultipliersAreOneUnlessGiven) {
    GameDataEnvironment env(traitFixtures());
    const CovenantTrait& plain = *gGameData->findCovenantTrait("Plain");
    for (float multiplier : plain.CovMult) EXPECT_EQ(multiplier, 1.0f);
    EXPECT_EQ(plain.Name, "");
    EXPECT_EQ(plain.StatusEffect, nullptr);
    EXPECT_EQ(plain.ConflictingTrait, nullptr);

    // A key given with an empty value counts as given and reads 0.
    const CovenantTrait& taxes = *gGameData->findCovenantTrait("TaxesEmpty");
    // Goes through every kind, not just Taxes, so that a 0 written to the wrong slot shows up as
    // well.
    for (int32_t kind = 0; kind < CovenantMultiplier::Count; ++kind)
        EXPECT_EQ(taxes.CovMult[size_t(kind)], kind == CovenantMultiplier::Taxes ? 0.0f : 1.0f) << kind;

    const CovenantTrait& honorable = *gGameData->findCovenantTrait("Honorable");
    EXPECT_EQ(honorable.Name, "$$Honorable$$");
    EXPECT_EQ(honorable.Desc, "$$HonorableDesc$$");
    EXPECT_EQ(honorable.TextureName, "Icons/honorable");
    // StatusEffect and ConflictingTrait point at database entries, so they are compared with what
    // gDatabase finds and not with the trait objects of the registry.
    EXPECT_EQ(honorable.StatusEffect, gDatabase->findEntry("EffectHonor"));
    EXPECT_EQ(honorable.ConflictingTrait, gDatabase->findEntry("Plain"));
    EXPECT_EQ(honorable.CovMult[CovenantMultiplier::Influence], 1.5f);
    EXPECT_EQ(honorable.CovMult[CovenantMultiplier::Honor], 2.0f);
    EXPECT_EQ(honorable.CovMult[CovenantMultiplier::Trading], 0.5f);
    EXPECT_EQ(honorable.CovMult[CovenantMultiplier::Taxes], 1.0f);

    // Through the Base: its own Honor, the base's other multipliers; unknown
    // names leave the references empty.
    const CovenantTrait& more = *gGameData->findCovenantTrait("MoreHonorable");
    EXPECT_EQ(more.CovMult[CovenantMultiplier::Honor], 3.0f);
    EXPECT_EQ(more.CovMult[CovenantMultiplier::Influence], 1.5f);
    EXPECT_EQ(more.CovMult[CovenantMultiplier::Trading], 0.5f);
    EXPECT_EQ(more.CovMult[CovenantMultiplier::Gifts], 1.0f);
    EXPECT_EQ(more.Name, "$$Honorable$$");
    EXPECT_EQ(more.StatusEffect, nullptr);
    EXPECT_EQ(more.ConflictingTrait, nullptr);
    EXPECT_EQ(env.log().find("Unknown"), std::string::npos);

    // A trait made outside the registry has index -1, which is no list position, and neutral
    // multipliers.
    CovenantTrait fresh;
    EXPECT_EQ(fresh.index, -1);
    for (float multiplier : fresh.CovMult) EXPECT_EQ(multiplier, 1.0f);
}

TEST(CovenantTrait, ConflictsWithTheTraitsOfAList) {
    GameDataEnvironment env(traitFixtures());
    // The question runs one way, from the trait passed second: Honorable meets Plain in a list as
    // a conflict, while Plain asked against a list with Honorable does not.
    CovenantTrait* plain = gGameData->findCovenantTrait("Plain");
    CovenantTrait* taxes = gGameData->findCovenantTrait("TaxesEmpty");
    CovenantTrait* honorable = gGameData->findCovenantTrait("Honorable");
    CovenantTrait* more = gGameData->findCovenantTrait("MoreHonorable");
    // Honorable excludes Plain, and only Plain.
    EXPECT_TRUE(covenantTraitConflicts({taxes, plain}, honorable));
    EXPECT_FALSE(covenantTraitConflicts({taxes, more}, honorable));
    EXPECT_FALSE(covenantTraitConflicts({}, honorable));
    // Without a ConflictingTrait (or naming no entry) nothing conflicts.
    EXPECT_FALSE(covenantTraitConflicts({plain, honorable, taxes}, plain));
    // Plain is in this list too, but MoreHonorable's own ConflictingTrait finds no entry and so
    // leaves nothing to compare with.
    EXPECT_FALSE(covenantTraitConflicts({plain, honorable, taxes}, more));
    EXPECT_FALSE(covenantTraitConflicts({plain}, nullptr));
    // Null is allowed both as the trait asked about and as an element of the list.
    EXPECT_FALSE(covenantTraitConflicts({nullptr, taxes}, honorable));
}

// A multiplier's name completes its key "CovMult<name>" and, as a token, is
// translated for the screen: every kind has one, which leads back to it.
TEST(CovenantTrait, MultiplierNames) {
    GameDataEnvironment env(traitFixtures());
    for (int32_t kind = 0; kind < CovenantMultiplier::Count; ++kind) {
        const std::string name = covenantMultiplierNameFromIndex(kind, false);
        // An empty name would make the way back through the table meaningless, so the test ends
        // here.
        ASSERT_FALSE(name.empty()) << kind;
        EXPECT_EQ(gCovenantMultiplierTable.indexOf(name), kind) << name;
        EXPECT_EQ(covenantMultiplierNameFromIndex(kind, true), "$$" + name + "$$");
    }
    // The values just past either end have no name. Asked for as a token, -1 gives an empty string
    // too, not a bare "$$$$".
    EXPECT_EQ(covenantMultiplierNameFromIndex(CovenantMultiplier::Count, false), "");
    EXPECT_EQ(covenantMultiplierNameFromIndex(-1, true), "");
}
