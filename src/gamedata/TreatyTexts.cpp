/*
 * Builds the coloured display strings for treaties, trade routes and covenants. Each name sits
 * between a colour code and the shared closing code, and both descriptions begin with the
 * formatted name of their kind. Treaty and trade route names go in as localization tokens, while
 * the labels around a trade route's numbers are plain English text.
 */
#include "gamedata/TreatyTexts.h"

#include "engine/core/ColorSystem.h"
#include "engine/core/StringUtils.h"
#include "engine/data/LocalizationTokens.h"
#include "gamedata/CovenantDefinition.h"
#include "gamedata/CovenantIdentity.h"
#include "gamedata/GameData.h"
#include "gamedata/NameTables.h"

namespace {
const std::string& endColor() {
    // Built on the first call and kept, so the returned reference stays valid.
    static const std::string code = colorCode(ColorPop);
    return code;
}

// Rule colours of a kind; a kind outside the table stays uncoloured (None).
template <size_t N>
int32_t colorOfKind(const int32_t (&colors)[N], int32_t kind) {
    return kind >= 0 && size_t(kind) < N ? colors[kind] : int32_t(ColorNone);
}

template <size_t N>
float valueOfKind(const float (&values)[N], int32_t kind) {
    // N is deduced from the table itself, so a kind past its end yields 0 and the trade route text
    // shows zeros.
    return kind >= 0 && size_t(kind) < N ? values[kind] : 0.0f;
}
}  // namespace

std::string GameData::formatTreatyName(int32_t kind) const {
    return colorCode(colorOfKind(treatyColor, kind)) + makeLocToken("Treaty" + covenantTreatyNameFromIndex(kind)) +
           endColor();
}

std::string GameData::formatTreatyDescription(int32_t kind) const {
    std::string text = formatTreatyName(kind) + "\n\n";
    // A kind outside these four keeps just its name and the blank line, with no description token.
    switch (kind) {
        case CovenantTreaty::Peace:
        case CovenantTreaty::NonAggressionPact:
        case CovenantTreaty::MutualProtectionPact:
        case CovenantTreaty::Alliance:
            text += makeLocToken("Treaty" + covenantTreatyNameFromIndex(kind) + "Desc");
            break;
        default:
            break;
    }
    return text;
}

std::string GameData::formatTradeRouteName(int32_t kind) const {
    return colorCode(colorOfKind(tradeRouteColor, kind)) + makeLocToken("TradeRoute" + tradeRouteNameFromIndex(kind)) +
           endColor();
}

std::string GameData::formatTradeRouteDescription(int32_t kind) const {
    std::string text = formatTradeRouteName(kind) + " Trade Route\n\n";
    text += formatString("Start value: %.0f Taxes\n", double(valueOfKind(tradeRouteStart, kind)));
    // The table holds a fraction: 0.5 prints as 50%.
    text += formatString("Max value: %.0f%% of Base Taxes\n", double(valueOfKind(tradeRouteMaxPercent, kind) * 100.0f));
    text += formatString("Increase Per Hour: %.1f\n", double(valueOfKind(tradeRouteIncreasePerHour, kind)));
    return text;
}

std::string formatCovenantName(const CovenantIdentity* covenant) {
    if (!covenant) return std::string();
    std::string text = colorCode(covenant->getColor());
    // Without a name of its own the covenant shows its definition's name.
    const std::string name = covenant->name.empty() ? covenant->getDefinitionName() : covenant->name;
    // A player names a covenant in the player's own words: nothing to translate.
    text += covenant->isPlayerCovenant() ? name : makeLocToken(name);
    return text + endColor();
}

std::string formatCovenantDisplayName(const CovenantIdentity* covenant) {
    if (!covenant) return std::string();
    // The display name goes in as returned, with no token added here.
    return colorCode(covenant->getColor()) + covenant->getDisplayName() + endColor();
}
