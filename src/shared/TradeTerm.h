#pragma once
// One term of a trade offer between two sides (players, covenants): what a
// side gives, of which kind and how much. The server's and the client's trade
// offers hold their terms in a list and edit it with these helpers.
#include <cstdint>
#include <vector>

// The kinds of terms a trade between players moves or nets out.
namespace TradeTermKind {
constexpr int32_t Influence = 1;
constexpr int32_t Money = 6;
constexpr int32_t Item = 7;
constexpr int32_t Crystals = 8;
}  // namespace TradeTermKind

struct TradeTerm {
    int32_t side = 0;
    int32_t kind = 0;
    int32_t value = 0;

    bool operator==(const TradeTerm&) const = default;
};

// Removes every term of the side, keeping the order of the rest.
void removeTradeTermsOfSide(std::vector<TradeTerm>& terms, int32_t side);
// Removes the term at index, keeping the order of the rest; nothing for an
// index outside the list.
void removeTradeTerm(std::vector<TradeTerm>& terms, int32_t index);
