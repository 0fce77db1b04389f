/*
 * Checks the texts built for treaties, trade routes and covenants, and the covenant getters behind
 * them. Each test first creates an environment from the same two fixtures, because the formatting
 * reads its colours and definitions through gGameData. The results are markup rather than finished
 * text: ^c and three digits set a colour, ^c145 ends each coloured name, and a pair of $$ encloses
 * a token for translation.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameDataTestSupport.h"
#include "gamedata/CovenantIdentity.h"
#include "gamedata/GameData.h"
#include "gamedata/NameTables.h"
#include "gamedata/TreatyTexts.h"

namespace {
std::vector<std::string> fixtures() {
    return {gameDataFixture("covenants/rules.gdb"), gameDataFixture("covenants/definitions.gdb")};
}

// The base class answers false, so this override alone leads the formatting to the player's
// branch, where a name is used as it stands, without token marks.
class PlayerCovenant : public CovenantIdentity {
public:
    bool isPlayerCovenant() const override { return true; }
};
}  // namespace

TEST(TreatyTexts, TreatyNamesAndDescriptions) {
    GameDataEnvironment env(fixtures());
    EXPECT_EQ(gGameData->formatTreatyName(CovenantTreaty::War), "^c003$$TreatyWar$$^c145");
    EXPECT_EQ(gGameData->formatTreatyName(CovenantTreaty::Peace), "^c074$$TreatyPeace$$^c145");
    EXPECT_EQ(gGameData->formatTreatyName(CovenantTreaty::BreakTradeRoute), "^c007$$TreatyBreakTradeRoute$$^c145");
    // Four kinds have a description; the others end with the two line breaks.
    EXPECT_EQ(gGameData->formatTreatyDescription(CovenantTreaty::None), "^c000$$TreatyNone$$^c145\n\n");
    EXPECT_EQ(gGameData->formatTreatyDescription(CovenantTreaty::War), "^c003$$TreatyWar$$^c145\n\n");
    EXPECT_EQ(gGameData->formatTreatyDescription(CovenantTreaty::Peace),
              "^c074$$TreatyPeace$$^c145\n\n$$TreatyPeaceDesc$$");
    EXPECT_EQ(gGameData->formatTreatyDescription(CovenantTreaty::NonAggressionPact),
              "^c005$$TreatyNonAggressionPact$$^c145\n\n$$TreatyNonAggressionPactDesc$$");
    EXPECT_EQ(gGameData->formatTreatyDescription(CovenantTreaty::MutualProtectionPact),
              "^c088$$TreatyMutualProtectionPact$$^c145\n\n$$TreatyMutualProtectionPactDesc$$");
    EXPECT_EQ(gGameData->formatTreatyDescription(CovenantTreaty::Alliance),
              "^c002$$TreatyAlliance$$^c145\n\n$$TreatyAllianceDesc$$");
    // A kind outside the table reads no colour from beyond it.
    EXPECT_EQ(gGameData->formatTreatyName(11), "^c146$$Treaty$$^c145");
}

TEST(TreatyTexts, TradeRouteNamesAndDescriptions) {
    GameDataEnvironment env(fixtures());
    EXPECT_EQ(gGameData->formatTradeRouteName(TradeRoute::Huge), "^c007$$TradeRouteHuge$$^c145");
    EXPECT_EQ(gGameData->formatTradeRouteDescription(TradeRoute::Small),
              "^c128$$TradeRouteSmall$$^c145 Trade Route\n\n"
              "Start value: -50 Taxes\n"
              "Max value: 25% of Base Taxes\n"
              "Increase Per Hour: 2.5\n");
    // An unknown route keeps the full layout with zeros in it. The hourly rate is printed with one
    // decimal, hence 0.0.
    EXPECT_EQ(gGameData->formatTradeRouteDescription(-1),
              "^c146$$TradeRoute$$^c145 Trade Route\n\n"
              "Start value: 0 Taxes\n"
              "Max value: 0% of Base Taxes\n"
              "Increase Per Hour: 0.0\n");
}

TEST(TreatyTexts, CovenantNames) {
    GameDataEnvironment env(fixtures());
    // A null covenant gives an empty text without colour codes, while a covenant whose definition
    // is not found still gets them.
    EXPECT_EQ(formatCovenantName(nullptr), "");
    EXPECT_EQ(formatCovenantDisplayName(nullptr), "");

    // A covenant of the game: its definition's name as a token, in its colour.
    CovenantIdentity alpha;
    alpha.setDefinitionByName("Alpha");
    EXPECT_EQ(formatCovenantName(&alpha), "^c061$$Alpha$$^c145");
    EXPECT_EQ(formatCovenantDisplayName(&alpha), "^c061$$AlphaShort$$^c145");
    // The covenant's own name replaces the definition's in the full form. The display form is
    // unchanged, because Alpha's short name goes before both.
    alpha.name = "Lamplighters";
    EXPECT_EQ(formatCovenantName(&alpha), "^c061$$Lamplighters$$^c145");
    EXPECT_EQ(formatCovenantDisplayName(&alpha), "^c061$$AlphaShort$$^c145");

    // A player's covenant: the player's own words, untranslated.
    PlayerCovenant player;
    player.setDefinitionByName("Gamma");
    player.name = "The $$Red$$ Hand";
    EXPECT_EQ(formatCovenantName(&player), "^c000The $$Red$$ Hand^c145");  // Gamma gives no colour: 0
    EXPECT_EQ(formatCovenantDisplayName(&player), "^c000The $$Red$$ Hand^c145");
    // Without a name of its own the player's covenant falls back to the definition's name, still
    // without token marks.
    player.name.clear();
    EXPECT_EQ(formatCovenantName(&player), "^c000Gamma^c145");
    EXPECT_EQ(formatCovenantDisplayName(&player), "^c000Gamma^c145");

    // An unknown colour name is "None"; no definition at all gives colour 0.
    CovenantIdentity beta;
    beta.setDefinitionByName("Beta");
    EXPECT_EQ(formatCovenantName(&beta), "^c146$$Beta$$^c145");
    CovenantIdentity lost;
    lost.setDefinitionByName("NoSuchCovenant");
    EXPECT_EQ(lost.definitionIndex, -1);
    // The full form wraps even an empty name, which leaves $$$$; the display form adds no token
    // for it.
    EXPECT_EQ(formatCovenantName(&lost), "^c000$$$$^c145");
    EXPECT_EQ(formatCovenantDisplayName(&lost), "^c000^c145");
}

TEST(TreatyTexts, CovenantIdentityReadsThroughItsDefinition) {
    GameDataEnvironment env(fixtures());
    CovenantIdentity covenant;
    EXPECT_EQ(covenant.definitionIndex, -1);
    EXPECT_FALSE(covenant.isPlayerCovenant());
    // An index of -1 means no definition. The getters then answer with empty text or colour 0, so
    // callers need not test for it first.
    EXPECT_EQ(covenant.getDefinition(), nullptr);
    EXPECT_EQ(covenant.getDefinitionName(), "");
    EXPECT_EQ(covenant.getColor(), 0);
    covenant.setDefinitionIndex(gGameData->findCovenantDefinitionIndex("Beta"));
    EXPECT_EQ(covenant.getDefinitionName(), "Beta");
    EXPECT_EQ(covenant.getShortName(), "");
    // Beta has no short name, so its display name is the definition's until the covenant gets a
    // name of its own.
    EXPECT_EQ(covenant.getDisplayName(), "Beta");
    covenant.name = "Own";
    EXPECT_EQ(covenant.getDisplayName(), "Own");
    // An index past the last definition is accepted here and gives null on lookup, while the
    // covenant's own name survives.
    covenant.setDefinitionIndex(99);
    EXPECT_EQ(covenant.getDefinition(), nullptr);
    EXPECT_EQ(covenant.getDisplayName(), "Own");
}
