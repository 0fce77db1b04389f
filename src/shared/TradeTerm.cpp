/*
 * Edits a list of trade terms in place, by side or by index; later terms move down, so indices
 * held elsewhere shift.
 */
#include "shared/TradeTerm.h"

#include <algorithm>

void removeTradeTermsOfSide(std::vector<TradeTerm>& terms, int32_t side) {
    terms.erase(std::remove_if(terms.begin(), terms.end(), [side](const TradeTerm& term) { return term.side == side; }),
                terms.end());
}

void removeTradeTerm(std::vector<TradeTerm>& terms, int32_t index) {
    if (index < 0 || size_t(index) >= terms.size()) return;
    terms.erase(terms.begin() + index);
}
