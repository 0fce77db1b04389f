#pragma once
// Turns the language-neutral texts of the program into the player's
// language. Each language has a folder under "Loc": "layout.loc" (translation
// files, keyboard layouts, word-ending switches), translation files ".trn"
// (token key and text), "keyNames.loc" (key code, name, normal and shifted
// text), "codePageToUnicode.map" and the keyboard mapping files. English is
// the fallback for keys a language lacks.
#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/console/UserVarTable.h"
#include "engine/console/VirtualKeySystem.h"

class CriticalSection;
struct ListEntry;

struct KeyNameEntry {
    std::string name;     // the key's display name
    std::string normal;   // what the key types
    std::string shifted;  // what it types with Shift
};

class LocalizationSystem : public KeyNames {
public:
    // Reads the loaded text resources again in the new language; installed
    // by the resource manager while it lives.
    static void (*reloadTexts)();

    // Passes of one translation; tokens may nest this deep.
    static constexpr int32_t kMaxPasses = 10;
    // A translated text never grows beyond this many units (or its own length
    // when that is longer): nested tokens, also in text that came from other
    // players, cannot blow up.
    static constexpr size_t kMaxTranslatedLength = 16384;
    static constexpr int32_t kKeyCount = 256;

    LocalizationSystem();
    ~LocalizationSystem();
    LocalizationSystem(const LocalizationSystem&) = delete;
    LocalizationSystem& operator=(const LocalizationSystem&) = delete;

    // Start-up: the variables loc_language, loc_translate, loc_keyboardType;
    // the first load of every file; reloadTranslations and the list provider
    // getSupportedLanguages.
    void registerCommands();

    // Replaces the tokens of the text; pathOnly replaces only "$$lang$$".
    // Runs on any thread; only the main thread notices a new language.
    void translate(std::u16string& text, bool pathOnly, int32_t depth = 0);
    void translateToWide(const std::string& text, std::u16string& out);
    void translatePath(std::string& text);
    // The translated text of one key text (between the token's "$$"), with
    // its arguments put in; tokens inside the arguments stay for the next pass.
    std::u16string translateKey(const std::u16string& keyText, size_t limit = kMaxTranslatedLength);

    // Changes whenever a translation may come out differently: texts loaded
    // or added, the language read again, translating switched. On the main
    // thread it first notices a new setting, as translate does.
    uint32_t revision();

    bool hasTranslation(const std::string& key);
    // "" when the key has no text.
    std::u16string findTranslation(const std::u16string& key);
    // The first text of a key wins.
    void addTranslation(const std::u16string& key, const std::u16string& text);
    size_t translationCount();

    // Reads the layout and the translations again (the command, or a new
    // loc_language noticed by translate).
    void reload();
    void loadLayout();
    void loadTranslations();
    bool loadTranslationFile(const std::string& name, bool englishFallback);
    void loadCodePage();
    void loadKeyNames();
    void loadKeyboardMapping(int32_t type);
    // Readers over a file's bytes (8-bit, or UTF-16 after FF FE).
    void parseLayout(const std::vector<char>& bytes);
    void parseTranslations(const std::vector<char>& bytes);
    void parseCodePage(const std::vector<char>& bytes);
    void parseKeyNames(const std::vector<char>& bytes);
    void parseKeyboardMapping(const std::vector<char>& bytes);

    // Code page value of a Unicode unit; -1 when it has none.
    int32_t mapCodePoint(char16_t c) const;
    // Each unit through mapCodePoint; a value that is no byte of the code
    // page becomes 0xFF (codePageByte).
    std::string toCodePageText(const std::u16string& text) const override;

    std::string getKeyName(int32_t code) const override;
    char getKeyCharacter(int32_t code, bool shifted) const;
    // The first code whose name matches (letter case ignored); not found: 2
    // with fallback, else -1.
    int32_t findKeyCode(const std::string& name, bool fallback) const override;
    // The code through the chosen keyboard layout's mapping.
    int32_t remapKey(int32_t code);
    std::string getKeyboardTypeName(int32_t index) const;
    int32_t keyboardTypeCount() const { return int32_t(keyboardTypeNames_.size()); }
    int32_t currentKeyboardType() const { return currentKeyboardType_; }

    // Languages with a "layout.loc" under "Loc", cached until a reload.
    void listLanguages(std::vector<std::string>& out);
    // The list provider getSupportedLanguages: the language names (the value
    // of each choice; its display text is languageDisplayText).
    void fillSupportedLanguages(std::vector<ListEntry>& out);
    static std::string languageDisplayText(const std::string& language);

    // A language name is one plain folder name: letters, digits, blanks, "_"
    // and "-", not starting with a dot. Anything else would leave "Loc".
    static bool isSafeLanguageName(const std::string& name);
    // A file name from a layout file: relative, no "..", no drive.
    static bool isSafeFileName(const std::string& name);

    const std::string& currentLanguage() const { return currentLanguage_; }
    // The folder "$$lang$$" stands for: "loc/" + language.
    std::string languageFolder();
    const std::vector<std::string>& translationFiles() const { return translationFiles_; }
    const std::vector<KeyNameEntry>& keyNames() const { return keyNames_; }

    // Word-ending switches of the layout; read by the word operations.
    bool addRankEndings = true;
    bool addPluralEnding = true;
    bool addAOrAn = true;

private:
    bool onMainThread() const;
    void setTranslateOn(bool on);
    // Main thread: takes the translate setting and reads a new language in
    // (while translating is off, only when asked); false before the
    // settings exist.
    bool followSettings(bool languageWhenOff);
    // Takes the language of loc_language; a name that could leave the "Loc"
    // folder is refused and English used.
    void takeLanguage(const std::string& language);
    std::string layoutPath() const;
    std::string languageFile(const char* name) const;
    bool loadLanguageFile(const std::string& path, std::vector<char>& bytes);

    std::map<std::u16string, std::u16string> translations_;
    // The user variables, made in this order.
    static const UserVarRow<LocalizationSystem> kUserVars[];
    UserVarRef languageVar_;
    UserVarRef translateVar_;
    UserVarRef keyboardTypeVar_;
    std::string currentLanguage_;
    std::string languageName_ = "English";  // the checked name the folder uses
    std::vector<int32_t> unicodeToCodePage_;
    std::vector<std::string> translationFiles_;
    std::vector<std::string> keyboardTypeNames_;
    std::vector<std::string> keyboardMappingFiles_;
    std::vector<KeyNameEntry> keyNames_;
    int32_t currentKeyboardType_ = -1;
    std::vector<int32_t> keyboardMapping_;
    std::vector<std::string> supportedLanguages_;

    // Guards the table and the language folder: paths are translated on the
    // loader thread too. Never held while anything prints or opens a file.
    CriticalSection* lock_ = nullptr;
    std::atomic<bool> translateOn_{true};
    std::atomic<uint32_t> revision_{0};
    bool varsCreated_ = false;
    uint32_t mainThread_ = 0;
};

extern LocalizationSystem* gLocalizationSystem;

// The console's translate step and the file system's path translation.
std::string translateMessage(const std::string& text);
std::string translateFilePath(const std::string& path);
// The code page value of a UTF-16 unit (-1 for none), for the tokenizer's
// narrowing of UTF-16 files.
int32_t codePageValue(char16_t unit);
