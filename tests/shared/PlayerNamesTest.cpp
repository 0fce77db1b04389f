/*
 * Runs cleanPlayerName over a table of raw names, one cleaning mode a row; a name with nothing
 * left comes back as Player.
 */
#include <gtest/gtest.h>

#include "shared/PlayerNames.h"

// ForOthers takes out $$ marks and complete colour codes; ^c01x lacks a third digit and stays.
// Hero also drops an incomplete ^c but leaves its digits, so a$b^c12~> becomes a$b12~>.
TEST(PlayerNames, CleaningTable) {
    struct Case {
        std::string in;
        NameCleaning how;
        std::string out;
    } cases[] = {
        {"Ann", NameCleaning::Plain, "Ann"},
        {"", NameCleaning::Plain, "Player"},
        {"\"\n\t", NameCleaning::Plain, "Player"},
        {"A\"n\rn\x7f", NameCleaning::Plain, "Ann"},
        {std::string(40, 'x'), NameCleaning::Plain, std::string(32, 'x')},
        // Dropped characters do not count towards the 32 bytes.
        {std::string(10, '"') + std::string(40, 'y'), NameCleaning::Plain, std::string(32, 'y')},
        {"^c001Red$$Key$$", NameCleaning::Plain, "^c001Red$$Key$$"},
        {"^c001Red$$Key$$", NameCleaning::ForOthers, "RedKey"},
        {"^c01x", NameCleaning::ForOthers, "^c01x"},
        {"a$b^c12", NameCleaning::ForOthers, "a$b^c12"},
        {"^c123", NameCleaning::ForOthers, "Player"},
        {"^c001Red$$Key$$", NameCleaning::Hero, "RedKey"},
        {"a~<b>~c@@d^ce", NameCleaning::Hero, "abcde"},
        {"~~<<@\"@", NameCleaning::Hero, "Player"},
        {"a$b^c12~>", NameCleaning::Hero, "a$b12~>"},
    };
    for (const Case& c : cases) EXPECT_EQ(cleanPlayerName(c.in, c.how), c.out) << c.in;
}
