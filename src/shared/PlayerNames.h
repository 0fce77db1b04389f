#pragma once
// The one cleaning of a player's name as it arrives from outside (a Join, a
// character record). Names end up in command lines, log lines and other
// players' screens, so nothing in them may break a line or a quoted argument.
#include <string>

constexpr size_t kMaxPlayerNameBytes = 32;

enum class NameCleaning {
    Plain,      // control characters and double quotes dropped
    ForOthers,  // also colour codes ("^c" and three digits) and "$$" marks
    // A hero's name, which other players' texts and localisation arguments
    // carry: also every "^c", "$$", "~<", ">~" and "@@" the client's text
    // and command parsers would act on.
    Hero,
};

// The cleaned name, cut to 32 bytes; "Player" when nothing is left.
std::string cleanPlayerName(const std::string& name, NameCleaning how = NameCleaning::Plain);
