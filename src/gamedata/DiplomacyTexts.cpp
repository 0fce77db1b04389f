/*
 * Picks the line a covenant says in a diplomatic situation and colours it by response.
 * diplomacyResponseText builds a key from response and suffix, randomCovenantText draws one of
 * that key's values from the covenant's definition entry, and responseColor decides on the prefix.
 */
#include "gamedata/DiplomacyTexts.h"

#include <vector>

#include "engine/core/ColorSystem.h"
#include "engine/core/RandomSystem.h"
#include "engine/data/DatabaseEntry.h"
#include "gamedata/CovenantDefinition.h"
#include "gamedata/CovenantIdentity.h"
#include "gamedata/NameTables.h"

namespace {
// The colour of the lines of each CovenantResponse; -1 leaves a line plain.
// Good news is green, bad news red, a near miss yellow.
constexpr int32_t kNoColor = -1;
// Indexed by response value, so the rows must keep the enum's order. A missing row would compile
// and become 0, which is not kNoColor, and its line would get a colour code.
constexpr int32_t kResponseColors[CovenantResponse::Count] = {
    kNoColor,     // None
    kNoColor,     // OfferBlank
    ColorGreen,   // OfferGood
    ColorYellow,  // OfferClose
    ColorRed,     // OfferBad
    kNoColor,     // Trade
    ColorGreen,   // Gift
    ColorRed,     // Demand
    kNoColor,     // TradeAccepted
    ColorRed,     // TradeRejected
    kNoColor,     // DemandAccepted
    ColorRed,     // DemandRejected
    kNoColor,     // TradeAcceptedConfirmation
    kNoColor,     // TradeRejectedConfirmation
    kNoColor,     // DemandAcceptedConfirmation
    ColorRed,     // DemandRejectedConfirmation
    kNoColor,     // OfferExpired
    kNoColor,     // NoTradePossible
    kNoColor,     // CantAfford
    kNoColor,     // DontWant
    kNoColor,     // GiftAccepted
};

int32_t responseColor(int32_t response) {
    if (response < 0 || response >= CovenantResponse::Count) return kNoColor;
    return kResponseColors[response];
}
}  // namespace

std::string covenantResponseNameFromIndex(int32_t response) { return gCovenantResponseTable.nameAt(response); }

// The empty list must return before the draw, since there would be no element to index.
std::string randomCovenantText(const CovenantIdentity* covenant, const std::string& key) {
    if (!covenant) return std::string();
    const CovenantDefinition* definition = covenant->getDefinition();
    if (!definition || !definition->getEntry()) return std::string();
    std::vector<std::string> lines;
    definition->getEntry()->getStringList(key, lines, true, false);
    if (lines.empty()) return std::string();
    return lines[size_t(randomInt(int32_t(lines.size())))];
}

// The second call has an empty suffix, so the recursion ends after one step. An empty line that
// was drawn counts as missing too, even if the key has other lines.
std::string diplomacyResponseText(const CovenantIdentity* covenant, int32_t response, const std::string& suffix) {
    const std::string key = "DiplomacyTextResponse" + covenantResponseNameFromIndex(response) + suffix;
    std::string text = randomCovenantText(covenant, key);
    if (text.empty()) {
        if (suffix.empty()) return std::string();
        // Returned as it is, because the inner call has already put the colour code in front.
        return diplomacyResponseText(covenant, response, std::string());
    }
    const int32_t color = responseColor(response);
    return color == kNoColor ? text : colorCode(color) + text;
}
