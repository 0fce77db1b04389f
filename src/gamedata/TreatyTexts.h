#pragma once
// Coloured names of treaties, trade routes and covenants, built in one place
// so that announcements, diplomacy screens and tooltips colour them alike:
// a colour code, the word, then the code of ColorType 145 ("Pop") that ends
// the colouring. Words meant for translation are localisation tokens,
// resolved when shown. The treaty and trade-route texts are GameData members
// (GameData::formatTreatyName, formatTreatyDescription, formatTradeRouteName,
// formatTradeRouteDescription), since their colours and numbers are rules.
#include <string>

class CovenantIdentity;

// The covenant's own name, or its definition's name when it has none: as it
// is for a player's covenant, else as a localisation token. "" for none.
std::string formatCovenantName(const CovenantIdentity* covenant);
// The covenant's display name as it is; "" for none.
std::string formatCovenantDisplayName(const CovenantIdentity* covenant);
