#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "GameDataTestSupport.h"
#include "engine/core/RandomSystem.h"
#include "gamedata/CovenantIdentity.h"
#include "gamedata/DiplomacyTexts.h"
#include "gamedata/GameData.h"
#include "gamedata/NameTables.h"

namespace {
class DiplomacyTexts : public ::testing::Test {
protected:
    DiplomacyTexts() : env({gameDataFixture("covenants/rules.gdb"), gameDataFixture("covenants/definitions.gdb")}) {
        alpha.setDefinitionByName("Alpha");
        gamma.setDefinitionByName("Gamma");
    }
    GameDataEnvironment env;
    CovenantIdentity alpha;
    CovenantIdentity gamma;
    CovenantIdentity none;  // no definition
};
}  // namespace

// A response's name completes its key "DiplomacyTextResponse<name>": every
// response has one, which leads back to it.
TEST_F(DiplomacyTexts, ResponseNames) {
    for (int32_t response = 0; response < CovenantResponse::Count; ++response) {
        const std::string name = covenantResponseNameFromIndex(response);
        ASSERT_FALSE(name.empty()) << response;
        EXPECT_EQ(gCovenantResponseTable.indexOf(name), response) << name;
    }
    EXPECT_EQ(covenantResponseNameFromIndex(CovenantResponse::OfferGood), "OfferGood");
    EXPECT_EQ(covenantResponseNameFromIndex(CovenantResponse::Count), "");
    EXPECT_EQ(covenantResponseNameFromIndex(-1), "");
}

TEST_F(DiplomacyTexts, EveryLineOfAKeyIsDrawnWithTheResponseColour) {
    // Two lines of Alpha's own and one of its Base: all three come up.
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const uint32_t before = gRandomSystem->state(RandomGeneral);
        seen.insert(diplomacyResponseText(&alpha, CovenantResponse::OfferGood, ""));
        EXPECT_EQ(gRandomSystem->state(RandomGeneral), RandomSystem::stepValue(before));  // one draw each
    }
    EXPECT_EQ(seen, (std::set<std::string>{"^c002alpha good 1", "^c002alpha good 2", "^c002parent good"}));
}

TEST_F(DiplomacyTexts, ColoursByResponse) {
    EXPECT_EQ(diplomacyResponseText(&alpha, CovenantResponse::OfferBad, ""), "^c001alpha bad");
    EXPECT_EQ(diplomacyResponseText(&alpha, CovenantResponse::DemandRejected, ""), "^c001alpha refuses");
    // TradeAccepted has no colour: the plain line, here from the Base.
    EXPECT_EQ(diplomacyResponseText(&gamma, CovenantResponse::TradeAccepted, ""), "parent accepted");
    EXPECT_EQ(diplomacyResponseText(&gamma, CovenantResponse::OfferGood, ""), "^c002parent good");
}

TEST_F(DiplomacyTexts, SuffixFallsBackOnceToTheKeyWithout) {
    EXPECT_EQ(diplomacyResponseText(&alpha, CovenantResponse::OfferBad, "Angry"), "^c001alpha bad angry");
    EXPECT_EQ(diplomacyResponseText(&alpha, CovenantResponse::OfferBad, "Calm"), "^c001alpha bad");
    // Neither key: nothing, and no colour code either.
    const uint32_t before = gRandomSystem->state(RandomGeneral);
    EXPECT_EQ(diplomacyResponseText(&gamma, CovenantResponse::OfferBad, "Angry"), "");
    EXPECT_EQ(diplomacyResponseText(&alpha, CovenantResponse::CantAfford, ""), "");
    EXPECT_EQ(gRandomSystem->state(RandomGeneral), before);
    // A value outside the table has no name: its key is the prefix and the suffix.
    EXPECT_EQ(diplomacyResponseText(&alpha, 99, "Odd"), "odd one");
}

TEST_F(DiplomacyTexts, NoCovenantDefinitionOrLine) {
    const uint32_t before = gRandomSystem->state(RandomGeneral);
    EXPECT_EQ(randomCovenantText(nullptr, "DiplomacyTextResponseOfferGood"), "");
    EXPECT_EQ(randomCovenantText(&none, "DiplomacyTextResponseOfferGood"), "");
    EXPECT_EQ(randomCovenantText(&alpha, "NoSuchKey"), "");
    EXPECT_EQ(diplomacyResponseText(nullptr, CovenantResponse::OfferGood, "Angry"), "");
    EXPECT_EQ(gRandomSystem->state(RandomGeneral), before);
    EXPECT_EQ(randomCovenantText(&alpha, "DiplomacyTextResponseOfferBad"), "alpha bad");
}
