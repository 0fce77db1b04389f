#pragma once
// What the text tests share: the localisation keys a text uses, and which of
// them the loaded translations lack.
#include <string>
#include <vector>

// Every key of every token in the text, nested argument tokens too, in order.
void collectLocKeys(const std::string& text, std::vector<std::string>& keys);
// The keys of the text without a translation, each once; "$$" left in the
// translated text counts as its own entry.
std::vector<std::string> untranslatedKeys(const std::string& text);
