/*
 * Holds the one installed source of game answers and supplies default answers while none is
 * installed.
 */
#include "ui/widgets/UIClientAccess.h"

#include "engine/core/Print.h"

namespace {
UIClientAccess gMissing;
// Not owned: whoever installs an object must keep it alive until another one or null replaces it.
UIClientAccess* gInstalled = nullptr;
}  // namespace

int32_t UIClientAccess::number(UINumber which, int32_t a, int32_t b, const std::string& s) {
    (void)a, (void)b, (void)s;
    switch (which) {
        case UINumber::HeroClass:
        case UINumber::TradeRequester:
        case UINumber::PlayerCovenantIndex:
        case UINumber::DiplomacyPartner:
        case UINumber::PlayerEntityOfSlot:
        case UINumber::QuestSlotId:
        case UINumber::InfluenceRank:
        case UINumber::PowerRank:
        case UINumber::PowerRankCovenant:
        case UINumber::ProfileKillTally:
        case UINumber::ProfileDeathTally:
            return -1;
        case UINumber::Treaty:
            return 1;  // Peace
        case UINumber::SupplyFactorPercent:
        case UINumber::SupplyPricePercent:
        case UINumber::TimeScorePercent:
            // A factor of 1 times 100, so a price of 40 stays 40.
            return 100;
        // A newly added UINumber gets 0 here; if 0 is a real index for it, it needs a case above.
        default:
            return 0;
    }
}

UIClientAccess& uiClient() { return gInstalled ? *gInstalled : gMissing; }
void setUIClientAccess(UIClientAccess* access) { gInstalled = access; }
bool uiClientInstalled() { return gInstalled != nullptr; }

void UIClientAccess::showInvalidAction(const std::string& text) { printDeveloper("Refused: %s\n", text.c_str()); }
