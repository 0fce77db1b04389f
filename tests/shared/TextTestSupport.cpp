/*
 * Gathers the localisation keys of a text by walking its tokens in wide form and descending into
 * their arguments, so a token's own key comes before the keys nested in it. The gathered keys,
 * duplicates included, are then held against the loaded translations, and the whole text is
 * translated once to see whether a "$$" survives.
 */
#include "shared/TextTestSupport.h"

#include <algorithm>

#include "engine/core/StringUtils.h"
#include "engine/data/LocalizationSystem.h"
#include "engine/data/LocalizationTokens.h"

namespace {
void collectWide(const std::u16string& text, std::vector<std::string>& keys) {
    const size_t npos = std::u16string::npos;
    size_t position = 0;
    size_t start = 0;
    size_t close = 0;
    while (findLocToken(text, position, start, close) && close != npos) {
        const std::u16string inner = text.substr(start + 2, close - start - 2);
        const size_t open = inner.find(kLocArgsOpenWide);
        std::string key;
        wideToNarrow(open == npos ? inner : inner.substr(0, open), key);
        keys.push_back(key);
        if (open != npos) {
            const size_t end = findLocArgsEnd(inner, open + 2);
            size_t r = open + 2;
            for (;;) {
                const size_t sep = findLocArgSeparator(inner, r);
                // An argument ends in a separator, so "~<3@@9@@>~" gives "3" and "9"; a separator
                // past the list's end stops the loop.
                if (sep == npos || (end != npos && sep > end)) break;
                collectWide(inner.substr(r, sep - r), keys);
                r = sep + 2;
            }
        }
        position = close + 2;
    }
}
}  // namespace

void collectLocKeys(const std::string& text, std::vector<std::string>& keys) {
    std::u16string wide;
    narrowToWide(text, wide);
    collectWide(wide, keys);
}

std::vector<std::string> untranslatedKeys(const std::string& text) {
    std::vector<std::string> keys;
    collectLocKeys(text, keys);
    std::vector<std::string> missing;
    // Without a localization system no key counts as missing.
    for (const std::string& key : keys)
        if (gLocalizationSystem && !gLocalizationSystem->hasTranslation(key) &&
            std::find(missing.begin(), missing.end(), key) == missing.end())
            missing.push_back(key);
    if (translateMessage(text).find("$$") != std::string::npos) missing.push_back("$$ left after translation");
    return missing;
}
