// The localisation files' readers: the first byte picks the file kind
// (layout, translations, code page, key names, keyboard mapping), the rest is
// the file, 8-bit or UTF-16. Then texts are translated and narrowed with what
// was read; translations stay within their cap.
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "FuzzSupport.h"
#include "engine/data/LocalizationSystem.h"

// Runs one of five parsers on a fresh LocalizationSystem, then puts translation, narrowing to the
// code page and the key lookups through whatever tables that parser left. Since a run fills from
// one kind of file only, the later calls also meet tables that were never loaded. fuzzSeeds puts
// the same kind byte in front of its bodies, so its numbers and the switch must change together.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {
// Widens byte by byte, so the result has as many units as the text has bytes. Where char is
// signed, bytes from 0x80 up turn into units from 0xFF80 up.
std::u16string widen(const std::string& text) { return std::u16string(text.begin(), text.end()); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    fuzzSetUp();
    const std::vector<char> bytes(data + 1, data + size);
    LocalizationSystem loc;
    // The remainder lets any first byte pick a parser: 7 gives 2, the code page, and 4 or 9 falls
    // to the default.
    switch (data[0] % 5) {
        case 0:
            loc.parseLayout(bytes);
            break;
        case 1:
            loc.parseTranslations(bytes);
            break;
        case 2:
            loc.parseCodePage(bytes);
            break;
        case 3:
            loc.parseKeyNames(bytes);
            break;
        default:
            loc.parseKeyboardMapping(bytes);
            break;
    }
    // Translated texts: nested tokens and arguments from the input itself.
    const std::string text(bytes.begin(), bytes.end());
    for (const std::string& sample :
         {std::string("$$") + text.substr(0, 40) + "$$", std::string("x $$a$$ $$b[[1||2]]$$ $$c[[$$a$$]]$$"),
          std::string("$$lang$$/") + text.substr(0, 16)}) {
        // translate rewrites its argument in place, so the size below is that of the result. The
        // limit adds the sample's own length to the cap.
        std::u16string wide = widen(sample);
        loc.translate(wide, false, 0);
        if (wide.size() > LocalizationSystem::kMaxTranslatedLength + sample.size())
            fuzzFail("a translation grew past its cap");
        (void)loc.toCodePageText(wide);
        // Starts from the sample again, as wide now holds the translated text.
        std::u16string path = widen(sample);
        loc.translate(path, true, 0);
    }
    // -1 and 256 lie just outside the range of a byte, 0 to 255.
    for (int32_t code : {-1, 0, 1, 57, 255, 256}) {
        (void)loc.getKeyName(code);
        (void)loc.getKeyCharacter(code, code & 1);
        (void)loc.remapKey(code);
    }
    (void)loc.findKeyCode(text.substr(0, 12), true);
    return 0;
}

std::vector<std::vector<uint8_t>> fuzzSeeds() {
    std::vector<std::vector<uint8_t>> seeds;
    const std::pair<const char*, uint8_t> files[] = {{"content/Assets/Loc/English/layout.loc", 0},
                                                     {"content/Assets/Loc/English/engine.trn", 1},
                                                     {"content/Assets/Loc/English/codePageToUnicode.map", 2},
                                                     {"content/Assets/Loc/English/keyNames.loc", 3},
                                                     {"content/Assets/Loc/English/azerty.kbd", 4},
                                                     {"tests/fixtures/loc/Assets/Loc/Echo/echo.trn", 1}};
    auto add = [&](uint8_t kind, const std::string& body) {
        std::vector<uint8_t> seed{kind};
        seed.insert(seed.end(), body.begin(), body.end());
        seeds.push_back(seed);
    };
    add(0, "TranslationFile a.trn\nKeyboardMappingFile Qwerty qwerty.kbd\nAddRankEndings 1\n");
    add(1, "a \"A ##1## $$b$$\"\nb \"[[x||y]]\"\nc \"##1####2##\"\n");
    // The length is given because the text holds zero bytes: without it the string would end after
    // "k". The first two bytes are the little-endian UTF-16 mark.
    add(1, std::string("\xFF\xFE"
                       "k\0 \0\"\0v\0\"\0",
                       12));
    add(2, "128 8364\n34 8220\n255 65535\n");
    add(4, "16 30\n30 16\n");
    for (const auto& [file, kind] : files) {
        // An empty body adds no seed, and a longer one is cut to its first 4000 bytes.
        std::vector<uint8_t> body = sourceFile(file);
        if (!body.empty()) add(kind, std::string(body.begin(), body.begin() + std::min<size_t>(body.size(), 4000)));
    }
    return seeds;
}
