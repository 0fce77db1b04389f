/*
 * Turns a copper count into display text. An amount is first split into gold, silver and copper,
 * and each formatter then adds the coins it wants to show, wrapped in colour codes and
 * localisation tokens. Only formatMoney handles a negative amount by its sign; the short and long
 * forms go through splitMoney, which yields no coins for it. Nothing is stored between calls.
 */
#include "shared/MoneyTexts.h"

#include "engine/core/ColorSystem.h"
#include "engine/core/StringUtils.h"
#include "engine/data/LocalizationTokens.h"

namespace {
// Indices of the colour table.
constexpr int32_t kRed = 1;
constexpr int32_t kCopper = 26;
constexpr int32_t kGold = 61;
constexpr int32_t kSilver = 128;

// The coins of a positive amount in 64 bits, so that the negated smallest
// int32 splits too.
MoneySplit split(int64_t amount) {
    MoneySplit coins;
    if (amount <= 0) return coins;
    // 123456 splits into 56 copper, 1234 % 100 = 34 silver and 12 gold.
    coins.copper = int32_t(amount % 100);
    coins.silver = int32_t(amount / 100 % 100);
    coins.gold = int32_t(amount / 10000);
    return coins;
}
}  // namespace

MoneySplit splitMoney(int32_t amount) { return split(amount); }

std::string formatMoney(int32_t amount, bool spaced) {
    std::string text;
    // Widened before the sign is turned: -2147483648 has no positive counterpart in 32 bits.
    int64_t positive = amount;
    if (positive < 0) {
        text += colorCode(kRed) + "-" + colorCode(ColorPop);
        positive = -positive;
    }
    // Calls split directly, because the negated amount may not fit splitMoney's parameter.
    const MoneySplit coins = split(positive);
    const char* blank = spaced ? " " : "";
    if (coins.gold > 0)
        appendFormat(text, "%s%d$$GP$$%s%s", colorCode(kGold).c_str(), coins.gold, blank, colorCode(ColorPop).c_str());
    if (coins.silver > 0)
        appendFormat(text, "%s%d$$SP$$%s%s", colorCode(kSilver).c_str(), coins.silver, blank,
                     colorCode(ColorPop).c_str());
    // An amount of 0 still has to show something, so it prints 0 copper.
    if (coins.copper > 0 || (coins.gold == 0 && coins.silver == 0))
        appendFormat(text, "%s%d$$CP$$%s", colorCode(kCopper).c_str(), coins.copper, colorCode(ColorPop).c_str());
    return text;
}

std::string formatMoneyShort(int32_t amount) {
    const MoneySplit coins = splitMoney(amount);
    std::string text;
    if (coins.gold > 0) appendFormat(text, "%s%d/", colorCode(kGold).c_str(), coins.gold);
    // Silver prints even at 0 once there is gold, so that the places keep their meaning; 250 gives
    // 2/50.
    if (coins.gold > 0 || coins.silver > 0) appendFormat(text, "%s%d/", colorCode(kSilver).c_str(), coins.silver);
    appendFormat(text, "%s%d%s", colorCode(kCopper).c_str(), coins.copper, colorCode(ColorPop).c_str());
    return text;
}

std::string formatMoneyLong(int32_t amount) {
    const MoneySplit coins = splitMoney(amount);
    std::string text;
    if (coins.gold > 0)
        appendFormat(text, "%s%d $$GoldPiece$$%s\n", colorCode(kGold).c_str(), coins.gold,
                     pluralEnding(coins.gold).c_str());
    if (coins.silver > 0)
        appendFormat(text, "%s%d $$SilverPiece$$%s\n", colorCode(kSilver).c_str(), coins.silver,
                     pluralEnding(coins.silver).c_str());
    // The gold and silver lines end in a line break, the copper line does not.
    if (coins.copper > 0 || (coins.gold == 0 && coins.silver == 0))
        appendFormat(text, "%s%d $$CopperPiece$$%s", colorCode(kCopper).c_str(), coins.copper,
                     pluralEnding(coins.copper).c_str());
    return text + colorCode(ColorPop);
}

std::string formatMoneyConversion() {
    const std::string pop = colorCode(ColorPop);
    return formatString("%s%d $$CopperPieces$$%s = %s1 $$SilverPiece$$%s\n", colorCode(kCopper).c_str(), 100,
                        pop.c_str(), colorCode(kSilver).c_str(), pop.c_str()) +
           formatString("%s%d $$SilverPieces$$%s = %s1 $$GoldPiece$$%s\n", colorCode(kSilver).c_str(), 100, pop.c_str(),
                        colorCode(kGold).c_str(), pop.c_str());
}
