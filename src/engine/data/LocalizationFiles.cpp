// The readers of a language's files.
#include <algorithm>

#include "engine/core/CriticalSection.h"
#include "engine/core/Print.h"
#include "engine/core/StringUtils.h"
#include "engine/core/TextParser.h"
#include "engine/data/LocalizationSystem.h"
#include "engine/files/FileSystem.h"

namespace {
const char* const kEnglishFolder = "Loc/English";

TextParser parserOver(const std::vector<char>& bytes) {
    TextParser parser(bytes.data(), bytes.size());
    parser.skipByteOrderMark();
    return parser;
}

// The text of a token in the language's code page.
std::string codePageToken(const LocalizationSystem& self, TextParser& parser, bool crossLines) {
    // A missing token gives an empty string. The conversion uses the code page table, so that
    // table must be filled before key names are parsed.
    std::u16string token;
    if (!parser.nextToken(token, crossLines)) return std::string();
    return self.toCodePageText(token);
}

// This order decides which file's text is kept when two files hold the same key, as the earlier
// one wins.
bool lessNoCase(const std::string& a, const std::string& b) { return compareNoCase(a, b) < 0; }
}  // namespace

// Gives "$$lang$$/name"; the token stays in the path until translatePath replaces it with the
// folder of the current language.
std::string LocalizationSystem::languageFile(const char* name) const {
    return formatString("%s%s%s/%s", "$$", "lang", "$$", name);
}

std::string LocalizationSystem::layoutPath() const { return languageFile("layout.loc"); }

bool LocalizationSystem::loadLanguageFile(const std::string& path, std::vector<char>& bytes) {
    bytes.clear();
    if (!gFileSystem) return false;
    std::string translated = path;
    translatePath(translated);
    return gFileSystem->loadFile(translated, Asset, bytes);
}

// ---------------------------------------------------------------- layout

void LocalizationSystem::parseLayout(const std::vector<char>& bytes) {
    TextParser parser = parserOver(bytes);
    std::string keyword;
    // Keywords may start on a new line, but their arguments are read from the same line only, so a
    // missing argument does not swallow the next keyword.
    while (parser.nextTokenString(keyword, true)) {
        if (compareNoCase(keyword, "TranslationFile") == 0) {
            std::string file;
            if (parser.nextTokenString(file, false) && !file.empty()) translationFiles_.push_back(file);
        } else if (compareNoCase(keyword, "KeyboardMappingFile") == 0) {
            std::string name;
            std::string file;
            parser.nextTokenString(name, false);
            parser.nextTokenString(file, false);
            // Names and files are stored only in pairs, which keeps one index, the keyboard type,
            // valid in both lists.
            if (!name.empty() && !file.empty()) {
                keyboardTypeNames_.push_back(name);
                keyboardMappingFiles_.push_back(file);
            }
        } else if (compareNoCase(keyword, "AddRankEndings") == 0) {
            addRankEndings = parser.boolOrFalse();
        } else if (compareNoCase(keyword, "AddPluralEnding") == 0) {
            addPluralEnding = parser.boolOrFalse();
        } else if (compareNoCase(keyword, "AddAOrAn") == 0) {
            addAOrAn = parser.boolOrFalse();
        }
    }
}

void LocalizationSystem::loadLayout() {
    translationFiles_.clear();
    keyboardTypeNames_.clear();
    keyboardMappingFiles_.clear();
    UserVar* language = languageVar_.get();
    // This must come before the first translatePath. The path token is filled from languageName_,
    // and translatePath also reaches followSettings, which would start another reload while
    // currentLanguage_ still differed from the variable.
    takeLanguage(language ? language->value : std::string("English"));

    std::vector<char> bytes;
    if (!loadLanguageFile(layoutPath(), bytes)) {
        // The path token is resolved for the message first, because printing translates tokens as
        // texts and would not put the folder there.
        std::string shown = layoutPath();
        translatePath(shown);
        printError("Couldn't find translation file %s!\n", shown.c_str());
        return;
    }
    parseLayout(bytes);

    // Files the layout does not name are added behind its own, so on a shared key the layout's
    // files win. Without a layout this point is not reached and the list stays empty.
    std::string folder = formatString("%s%s%s", "$$", "lang", "$$");
    translatePath(folder);
    std::vector<std::string> names;
    if (gFileSystem) gFileSystem->listFiles(folder, "trn", names, Asset, false, false, false, false);
    std::stable_sort(names.begin(), names.end(), lessNoCase);
    for (const std::string& name : names)
        if (std::find(translationFiles_.begin(), translationFiles_.end(), name) == translationFiles_.end())
            translationFiles_.push_back(name);
}

// ---------------------------------------------------------------- translations

void LocalizationSystem::parseTranslations(const std::vector<char>& bytes) {
    TextParser parser = parserOver(bytes);
    std::u16string key;
    std::u16string text;
    while (parser.nextToken(key, true)) {
        // A key alone on its line is stored with an empty text. It still occupies the key, so
        // later files cannot fill it, and translate shows the key itself.
        if (!parser.nextToken(text, false)) text.clear();
        addTranslation(key, text);
    }
}

bool LocalizationSystem::loadTranslationFile(const std::string& name, bool englishFallback) {
    // The name is joined to the folder as it stands, so one that climbs out with ".." is refused
    // before a file is opened.
    if (!isSafeFileName(name)) {
        printError("Translation file name %s leaves the language folder; skipped\n", name.c_str());
        return false;
    }
    std::vector<char> bytes;
    bool found = englishFallback
                     ? gFileSystem && gFileSystem->loadFile(std::string(kEnglishFolder) + "/" + name, Asset, bytes)
                     : loadLanguageFile("$$lang$$/" + name, bytes);
    if (!found) {
        if (!englishFallback) printError("Couldn't find translation file %s!\n", name.c_str());
        return false;
    }
    parseTranslations(bytes);
    return true;
}

void LocalizationSystem::loadTranslations() {
    for (const std::string& name : translationFiles_) loadTranslationFile(name, false);
    // Reports a variable that is not set up yet.
    languageVar_.isValid(true);
    // Only the keys the language lacks come from English: the first text wins.
    if (compareNoCase(languageName_, "English") == 0) return;
    // The English files come from the folder listing, since the only layout parsed is that of the
    // current language.
    std::vector<std::string> names;
    if (gFileSystem) gFileSystem->listFiles(kEnglishFolder, "trn", names, Asset, false, false, false, false);
    std::stable_sort(names.begin(), names.end(), lessNoCase);
    for (const std::string& file : names) loadTranslationFile(file, true);
}

// ---------------------------------------------------------------- code page, key names, keyboard mappings

void LocalizationSystem::parseCodePage(const std::vector<char>& bytes) {
    TextParser parser = parserOver(bytes);
    int32_t codePageValue = 0;
    while (parser.readInt(true, codePageValue)) {
        const int32_t unicode = parser.intOrZero(false);
        if (unicode < 0 || unicode > 65535) continue;
        // Characters skipped by the growth get -1, which stands for no entry. A row "128 8364"
        // grows an empty table to 8365 entries and stores 128 at 8364.
        if (size_t(unicode) >= unicodeToCodePage_.size()) unicodeToCodePage_.resize(size_t(unicode) + 1, -1);
        unicodeToCodePage_[size_t(unicode)] = codePageValue;
    }
}

void LocalizationSystem::loadCodePage() {
    unicodeToCodePage_.clear();
    std::vector<char> bytes;
    // Without a code page file every character stands for itself.
    if (loadLanguageFile(languageFile("codePageToUnicode.map"), bytes)) parseCodePage(bytes);
}

void LocalizationSystem::parseKeyNames(const std::vector<char>& bytes) {
    if (keyNames_.size() != size_t(kKeyCount)) keyNames_.assign(size_t(kKeyCount), KeyNameEntry());
    TextParser parser = parserOver(bytes);
    int32_t code = 0;
    while (parser.readInt(true, code)) {
        KeyNameEntry entry;
        entry.name = codePageToken(*this, parser, false);
        entry.normal = codePageToken(*this, parser, false);
        entry.shifted = codePageToken(*this, parser, false);
        // Tested only after the three texts are read, so that a refused row is used up and its
        // texts are not taken for the next code.
        if (code < 0 || code >= kKeyCount) continue;
        keyNames_[size_t(code)] = entry;
    }
}

void LocalizationSystem::loadKeyNames() {
    keyNames_.assign(size_t(kKeyCount), KeyNameEntry());
    std::vector<char> bytes;
    const std::string path = languageFile("keyNames.loc");
    if (!loadLanguageFile(path, bytes)) {
        std::string shown = path;
        translatePath(shown);
        printError("Couldn't find keynames file %s!\n", shown.c_str());
        return;
    }
    parseKeyNames(bytes);
}

void LocalizationSystem::parseKeyboardMapping(const std::vector<char>& bytes) {
    // Every code maps to itself until the file says otherwise.
    if (keyboardMapping_.size() != size_t(kKeyCount)) {
        keyboardMapping_.resize(size_t(kKeyCount));
        for (int32_t i = 0; i < kKeyCount; ++i) keyboardMapping_[size_t(i)] = i;
    }
    TextParser parser = parserOver(bytes);
    std::string source;
    std::string target;
    while (parser.nextTokenString(source, true)) {
        // A source without a target on its line maps to 0.
        if (!parser.nextTokenString(target, false)) target.assign(1, '0');
        const int32_t from = stringToInt(source);
        if (from >= 0 && from < kKeyCount) keyboardMapping_[size_t(from)] = stringToInt(target);
    }
}

void LocalizationSystem::loadKeyboardMapping(int32_t type) {
    if (keyboardMappingFiles_.empty()) return;
    // An index outside the list falls back to the first file: with two files, type 5 becomes 0.
    // The variable is set to match, because remapKey compares it with currentKeyboardType_ and
    // would load again on each key while they differ.
    if (type < 0 || size_t(type) >= keyboardMappingFiles_.size()) {
        if (UserVar* var = keyboardTypeVar_.get()) var->setText("0");
        type = 0;
    }
    // Noted before the file is read. If the file is missing, keys map to themselves and remapKey
    // does not repeat the load for the next key.
    currentKeyboardType_ = type;
    keyboardMapping_.resize(size_t(kKeyCount));
    for (int32_t i = 0; i < kKeyCount; ++i) keyboardMapping_[size_t(i)] = i;
    const std::string& file = keyboardMappingFiles_[size_t(type)];
    std::vector<char> bytes;
    if (!isSafeFileName(file) || !loadLanguageFile("$$lang$$/" + file, bytes)) {
        printError("Couldn't find keyboard mappings file %s!\n", file.c_str());
        return;
    }
    parseKeyboardMapping(bytes);
}

// ---------------------------------------------------------------- languages

void LocalizationSystem::listLanguages(std::vector<std::string>& out) {
    // The list is kept until reload clears it. An empty result is not remembered, so the next call
    // scans again.
    if (supportedLanguages_.empty() && gFileSystem) {
        std::vector<std::string> folders;
        gFileSystem->listSubdirectories("Loc", folders, Asset);
        for (std::string name : folders) {
            if (!name.empty() && name.back() == '/') name.pop_back();
            // The same test as in takeLanguage, so a language offered here is not replaced by
            // English when it is chosen.
            if (!isSafeLanguageName(name)) continue;
            std::string path = "Loc/" + name;
            if (path.back() != '/') path += '/';
            path += "layout.loc";
            // Opening only shows that the folder has a layout, as in "Loc/French/layout.loc";
            // nothing is read, so the handle is closed at once.
            FileHandle* handle = gFileSystem->openFile(path, FileRead, false, Asset);
            if (!handle) continue;
            gFileSystem->closeFile(handle);
            if (std::find(supportedLanguages_.begin(), supportedLanguages_.end(), name) == supportedLanguages_.end())
                supportedLanguages_.push_back(name);
        }
    }
    out = supportedLanguages_;
}

void LocalizationSystem::reload() {
    supportedLanguages_.clear();
    {
        // The lock covers only the clearing, as addTranslation takes it for each entry. Until
        // loading ends, other threads may find keys without texts.
        CriticalSectionGuard guard(lock_);
        translations_.clear();
    }
    // Raised before and after loading, so a text fetched in between carries an older number than
    // the finished table.
    ++revision_;
    // The layout takes the language of loc_language.
    loadLayout();
    loadTranslations();
    ++revision_;
    // Loaded texts are read again in the new language.
    if (reloadTexts) reloadTexts();
}
