#pragma once
// The lines a covenant answers with when a player makes it an offer, trades,
// demands or gives. They are repeated keys of the covenant's definition
// entry, "DiplomacyTextResponse" + the CovenantResponse name + an optional
// suffix, several lines per situation; one is drawn at random each time.
#include <cstdint>
#include <string>

class CovenantIdentity;

// The CovenantResponse name of a value; "" outside the table.
std::string covenantResponseNameFromIndex(int32_t response);

// One value of the key in the entry of the covenant's definition, drawn with
// random stream 0; "" (without drawing) for no covenant, definition, entry or
// value.
std::string randomCovenantText(const CovenantIdentity* covenant, const std::string& key);

// A line for the response, with the response's colour code in front where it
// has one. A suffix whose key the entry lacks falls back once to the key
// without suffix; "" when there is no line at all.
std::string diplomacyResponseText(const CovenantIdentity* covenant, int32_t response, const std::string& suffix);
