#pragma once
// Money as the player reads it. Every amount is a signed 32-bit count of
// copper pieces: 1 gold = 100 silver = 10000 copper. The texts hold
// localisation tokens and colour codes (gold ^c061, silver ^c128, copper
// ^c026, a minus sign ^c001, ^c145 back to the previous colour) that the text
// renderer resolves when it draws them.
#include <cstdint>
#include <string>

struct MoneySplit {
    int32_t gold = 0;
    int32_t silver = 0;
    int32_t copper = 0;
};

// The coins of an amount; all 0 for an amount of 0 or less.
MoneySplit splitMoney(int32_t amount);

// "-" in red for a negative amount, then each coin kind that is there
// ("12$$GP$$" and so on; copper also when nothing else is), each in its
// colour; with spaced a blank follows the gold and the silver part.
std::string formatMoney(int32_t amount, bool spaced);
// The compact form gold/silver/copper: "^c0611/^c1280/^c0265^c145"; silver
// is left out only when there is no gold and no silver. A negative amount
// shows as 0 copper.
std::string formatMoneyShort(int32_t amount);
// One line per coin kind there is ("3 $$GoldPiece$$s"), with the language's
// plural ending. A negative amount shows as 0 copper.
std::string formatMoneyLong(int32_t amount);
// The two lines that tell what 100 copper and 100 silver pieces make.
std::string formatMoneyConversion();
