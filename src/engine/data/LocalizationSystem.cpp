/*
 * Replaces $$key$$ tokens in texts with entries of the translation table, and the path token in
 * file names with the current language's folder. The work is done by translate, in passes over the
 * wide text; on the main thread each pass first follows the user variables, which can reload the
 * table in another language. The lock guards the table and languageName_, which other threads
 * read. The revision number rises when entries are added, the switch changes or the table is
 * reloaded, so holders of translated text can tell that it is stale.
 */
#include "engine/data/LocalizationSystem.h"

#include <algorithm>

#include "engine/console/CommandSystem.h"
#include "engine/core/CriticalSection.h"
#include "engine/core/PlatformSystem.h"
#include "engine/core/Print.h"
#include "engine/core/StringUtils.h"
#include "engine/data/LocalizationTokens.h"

LocalizationSystem* gLocalizationSystem = nullptr;
void (*LocalizationSystem::reloadTexts)() = nullptr;

const UserVarRow<LocalizationSystem> LocalizationSystem::kUserVars[] = {
    {&LocalizationSystem::languageVar_, "loc_language", "English"},
    {&LocalizationSystem::translateVar_, "loc_translate", "1"},
    {&LocalizationSystem::keyboardTypeVar_, "loc_keyboardType", "0"},
};

namespace {
bool equalsNoCaseWide(const std::u16string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        char16_t x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z') x = char16_t(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != char16_t(static_cast<unsigned char>(y))) return false;
    }
    return i == a.size() && b[i] == 0;
}

// A short, token-free copy of a text for an error message: printing the text
// itself would translate it again.
std::string describeText(const std::u16string& text) {
    std::string narrow;
    wideToNarrow(text, narrow);
    narrow = stripLocMarkers(narrow);
    if (narrow.size() > 200) narrow = narrow.substr(0, 200) + "...";
    return narrow;
}
}  // namespace

LocalizationSystem::LocalizationSystem() {
    lock_ = CriticalSection::create();
    // The constructing thread counts as the main thread, so the object must be created there, once
    // the platform system exists.
    if (gPlatformSystem) mainThread_ = gPlatformSystem->currentThreadId();
}

LocalizationSystem::~LocalizationSystem() { delete lock_; }

bool LocalizationSystem::onMainThread() const {
    return !gPlatformSystem || gPlatformSystem->currentThreadId() == mainThread_;
}

// The name becomes a single folder under Loc, so separators are refused: "pt-BR" passes, while
// "a/b" fails on the slash and "a..b" on the last test.
bool LocalizationSystem::isSafeLanguageName(const std::string& name) {
    if (name.empty() || name.size() > 64 || name[0] == '.' || name[0] == ' ') return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '-' || c == ' ' || c == '.';
        if (!ok) return false;
    }
    return name.find("..") == std::string::npos;
}

bool LocalizationSystem::isSafeFileName(const std::string& name) {
    if (name.empty() || name[0] == '/' || name[0] == '\\') return false;
    if (name.size() > 1 && name[1] == ':') return false;
    std::string part;
    for (size_t i = 0; i <= name.size(); ++i) {
        // The loop runs one step past the end and supplies a closing slash, so the last part is
        // tested too: "a/.." is refused there, while "a..b" passes because only a whole part
        // counts.
        const char c = i < name.size() ? name[i] : '/';
        if (c == 0) return false;
        if (c == '/' || c == '\\') {
            if (part == "..") return false;
            part.clear();
        } else {
            part += c;
        }
    }
    return true;
}

void LocalizationSystem::takeLanguage(const std::string& language) {
    // Kept as asked, even when the name is refused below. followSettings compares the variable
    // with this value, so storing "English" for a refused name would make it reload on every pass.
    currentLanguage_ = language;
    std::string name = language;
    if (!isSafeLanguageName(name)) {
        printError("Language name %s is not a folder of Loc; using English\n", stripLocMarkers(language).c_str());
        name = "English";
    }
    CriticalSectionGuard guard(lock_);
    languageName_ = name;
}

std::string LocalizationSystem::languageFolder() {
    CriticalSectionGuard guard(lock_);
    return "loc/" + languageName_;
}

// ---------------------------------------------------------------- table

std::u16string LocalizationSystem::findTranslation(const std::u16string& key) {
    CriticalSectionGuard guard(lock_);
    auto it = translations_.find(key);
    // Returns a copy, because a reload may clear the table once the lock is released. A missing
    // key and an empty text look alike here; hasTranslation tells them apart.
    return it == translations_.end() ? std::u16string() : it->second;
}

bool LocalizationSystem::hasTranslation(const std::string& key) {
    std::u16string wide;
    narrowToWide(key, wide);
    CriticalSectionGuard guard(lock_);
    return translations_.count(wide) != 0;
}

void LocalizationSystem::addTranslation(const std::u16string& key, const std::u16string& text) {
    CriticalSectionGuard guard(lock_);
    // emplace keeps an existing entry, which is what makes the first loaded text win; a refused
    // duplicate leaves the revision alone.
    if (translations_.emplace(key, text).second) ++revision_;
}

void LocalizationSystem::setTranslateOn(bool on) {
    if (translateOn_.exchange(on) != on) ++revision_;
}

bool LocalizationSystem::followSettings(bool languageWhenOff) {
    // False means that the settings could not be read yet. On the main thread translate then
    // carries on whatever the switch says, so start-up messages are translated as far as the table
    // allows.
    if (!varsCreated_ || !gUserVarSystem || !gUserVarSystem->ready) return false;
    UserVar* translateVar = translateVar_.get();
    setTranslateOn(translateVar && translateVar->intValue != 0);
    // With translation switched off, texts do not need the language, so a change waits. Paths do
    // need it, and their passes ask for the check with languageWhenOff.
    if (!languageWhenOff && !translateOn_) return true;
    UserVar* language = languageVar_.get();
    if (language && language->value != currentLanguage_) reload();
    return true;
}

uint32_t LocalizationSystem::revision() {
    // Other threads only read the number: following the settings may run a whole reload, which is
    // left to the main thread.
    if (onMainThread()) followSettings(false);
    return revision_.load();
}

size_t LocalizationSystem::translationCount() {
    CriticalSectionGuard guard(lock_);
    return translations_.size();
}

// ---------------------------------------------------------------- translation

std::u16string LocalizationSystem::translateKey(const std::u16string& keyText, size_t limit) {
    const size_t npos = std::u16string::npos;
    const size_t a = keyText.find(kLocArgsOpenWide);
    if (a == npos) return findTranslation(keyText);
    const std::u16string name = keyText.substr(0, a);
    std::u16string text = findTranslation(name);
    // Without a text, the name alone is used and the arguments are dropped, unless the name itself
    // holds placeholders.
    if (text.empty()) text = name;
    size_t r = a + 2;
    const size_t end = findLocArgsEnd(keyText, r);
    int32_t n = 1;
    for (;;) {
        const size_t sep = findLocArgSeparator(keyText, r);
        if (sep == npos || sep > end) break;
        // Arguments are numbered from 1: with Ann and 5, placeholder 1 becomes Ann and placeholder
        // 2 becomes 5. The mark on both sides of the number keeps 1 from matching inside 10.
        const std::u16string placeholder = formatWide("%s%d%s", kLocPlaceholderMark, n, kLocPlaceholderMark);
        replaceAllWide(text, placeholder, keyText.substr(r, sep - r));
        if (text.size() > limit) {
            text.resize(limit);
            break;
        }
        ++n;
        r = sep + 2;
    }
    return text;
}

void LocalizationSystem::translate(std::u16string& text, bool pathOnly, int32_t depth) {
    const size_t npos = std::u16string::npos;
    // An input already longer than kMaxTranslatedLength sets the limit itself, so it is cut only
    // if translation makes it grow.
    const size_t limit = std::max(text.size(), kMaxTranslatedLength);
    const bool mainThread = onMainThread();
    for (;; ++depth) {
        // A replacement may hold tokens of its own, which the next pass resolves. A text that
        // contains its own key would never run out of them, so the number of passes is bounded.
        if (depth >= kMaxPasses) {
            printError("Too many translation passes on %s!\n", describeText(text).c_str());
            return;
        }
        if (mainThread) {
            if (followSettings(pathOnly) && !pathOnly && !translateOn_) return;
        } else if (!pathOnly && !translateOn_) {
            return;
        }

        size_t start = 0;
        size_t close = 0;
        if (!findLocToken(text, 0, start, close) || close == npos) return;
        std::u16string output;
        output.reserve(text.size());
        size_t p = 0;
        bool cut = false;
        std::u16string folder;
        for (;;) {
            output.append(text, p, start - p);
            // In "Hi $$A$$!" start is 3 and close is 6, so the key is the one character at 5, and
            // p moves to 8, where the "!" is copied later.
            const std::u16string key = text.substr(start + 2, close - start - 2);
            if (!pathOnly) {
                std::u16string replacement = translateKey(key, limit);
                // A key without a text is shown without its markers, so the next pass does not
                // meet it again.
                output += replacement.empty() ? key : replacement;
            } else if (equalsNoCaseWide(key, kLocPathKey)) {
                if (folder.empty()) narrowToWide(languageFolder(), folder);
                output += folder;
            } else {
                output += key;
            }
            p = close + 2;
            if (output.size() > limit) {
                cut = true;
                break;
            }
            if (!findLocToken(text, p, start, close) || close == npos) break;
        }
        // After a cut the rest of the input is dropped; appending it would put text behind a gap.
        if (!cut) output.append(text, p, npos);
        if (output.size() > limit) {
            output.resize(limit);
            cut = true;
        }
        text.swap(output);
        if (cut) {
            printWarning("Translated text cut at %d characters\n", int(limit));
            return;
        }
    }
}

void LocalizationSystem::translateToWide(const std::string& text, std::u16string& out) {
    narrowToWide(text, out);
    translate(out, false, 0);
}

// Ordinary keys in a path are not looked up but lose their markers. This works with translation
// switched off too, since files must still be found.
void LocalizationSystem::translatePath(std::string& text) {
    std::u16string wide;
    narrowToWide(text, wide);
    translate(wide, true, 0);
    wideToNarrow(wide, text);
}

// ---------------------------------------------------------------- code page and keys

int32_t LocalizationSystem::mapCodePoint(char16_t c) const {
    if (unicodeToCodePage_.empty()) return c;
    if (size_t(c) >= unicodeToCodePage_.size()) return -1;
    const int32_t entry = unicodeToCodePage_[c];
    // With a table loaded, a character below 256 inside it but without a row stands for itself, so
    // 65 stays 65; a higher one such as 8364 gives -1, meaning no counterpart.
    if (entry == -1 && c < 256) return c;
    return entry;
}

std::string LocalizationSystem::toCodePageText(const std::u16string& text) const {
    std::string out;
    out.reserve(text.size());
    for (char16_t c : text) out += codePageByte(c, mapCodePoint(c));
    return out;
}

std::string LocalizationSystem::getKeyName(int32_t code) const {
    if (code < 0 || size_t(code) >= keyNames_.size()) return std::string();
    return keyNames_[size_t(code)].name;
}

char LocalizationSystem::getKeyCharacter(int32_t code, bool shifted) const {
    if (code < 0 || size_t(code) >= keyNames_.size()) return 0;
    const KeyNameEntry& entry = keyNames_[size_t(code)];
    const std::string& text = shifted ? entry.shifted : entry.normal;
    return text.empty() ? 0 : text[0];
}

int32_t LocalizationSystem::findKeyCode(const std::string& name, bool fallback) const {
    // Unnamed entries hold empty names, so an empty search would match the first of them. If two
    // codes share a name, the lower one is returned.
    if (!name.empty()) {
        for (size_t i = 0; i < keyNames_.size(); ++i)
            if (compareNoCase(keyNames_[i].name, name) == 0) return int32_t(i);
    }
    return fallback ? 2 : -1;
}

int32_t LocalizationSystem::remapKey(int32_t code) {
    if (code < 0 || size_t(code) >= keyboardMapping_.size()) return code;
    UserVar* type = keyboardTypeVar_.get();
    const int32_t wanted = type ? type->intValue : 0;
    // A changed keyboard type is noticed here, on the next key, rather than when the variable is
    // set.
    if (wanted != currentKeyboardType_) loadKeyboardMapping(wanted);
    if (size_t(code) >= keyboardMapping_.size()) return code;
    return keyboardMapping_[size_t(code)];
}

std::string LocalizationSystem::getKeyboardTypeName(int32_t index) const {
    if (index < 0 || size_t(index) >= keyboardTypeNames_.size()) return std::string();
    return keyboardTypeNames_[size_t(index)];
}

std::string LocalizationSystem::languageDisplayText(const std::string& language) {
    return formatString("$$%s$$", language.c_str());
}

void LocalizationSystem::fillSupportedLanguages(std::vector<ListEntry>& out) {
    std::vector<std::string> languages;
    listLanguages(languages);
    for (const std::string& language : languages) {
        ListEntry entry;
        // The shown text is a token, so the language's name is itself translated; the value stays
        // the plain folder name that loc_language expects.
        entry.text = formatString("$$%s$$", language.c_str());
        entry.value = formatString("%s", language.c_str());
        out.push_back(std::move(entry));
    }
}

// ---------------------------------------------------------------- lifecycle

void LocalizationSystem::registerCommands() {
    if (gUserVarSystem) {
        // The variables come first because loadLayout reads the language from them. The code page
        // must be loaded before the key names, which are converted through it, and the layout
        // before the keyboard mapping, whose file list it fills.
        getVars(*this, kUserVars);
        varsCreated_ = true;
    }
    loadLayout();
    loadTranslations();
    loadCodePage();
    loadKeyNames();
    UserVar* type = keyboardTypeVar_.get();
    loadKeyboardMapping(type ? type->intValue : 0);
    if (!gCommandSystem) return;
    gCommandSystem->registerCommand(
        [](const CommandArgs&) {
            if (gLocalizationSystem) gLocalizationSystem->reload();
        },
        "", "reloadTranslations", "", "Reloads all of the translations");
    gCommandSystem->registerListProvider("getSupportedLanguages", [](std::vector<ListEntry>& list) {
        if (gLocalizationSystem) gLocalizationSystem->fillSupportedLanguages(list);
    });
}

std::string translateMessage(const std::string& text) {
    LocalizationSystem* self = gLocalizationSystem;
    if (!self) return text;
    // Every message runs the pass, tokens or not: a new language is noticed
    // on the next translation.
    std::u16string wide;
    narrowToWide(text, wide);
    self->translate(wide, false, 0);
    // A text without markers goes back byte for byte, as the trip through the code page could
    // change it.
    if (text.find("$$") == std::string::npos) return text;
    // Back to 8 bits through the code page, as the fonts show text.
    return self->toCodePageText(wide);
}

int32_t codePageValue(char16_t unit) {
    LocalizationSystem* self = gLocalizationSystem;
    return self ? self->mapCodePoint(unit) : (unit <= 0xFF ? int32_t(unit) : -1);
}

std::string translateFilePath(const std::string& path) {
    LocalizationSystem* self = gLocalizationSystem;
    // A path without tokens returns at once and, unlike a message, does not check for a changed
    // language.
    if (!self || path.find("$$") == std::string::npos) return path;
    std::string out = path;
    self->translatePath(out);
    return out;
}
