/*
 * Runs the localisation system against the fixture game tree, with real files, user variables,
 * console and log. A test starts the systems, changes a user variable or runs a command, then
 * looks at translated text, paths or the log. A language change takes effect at the next
 * translation, so checks of the loaded state or the log come after a call that translates
 * something. English serves as the fallback for missing keys and for refused language names.
 */
#include "engine/core/Print.h"
#include "engine/core/StringUtils.h"
#include "engine/data/LocTestSupport.h"
#include "engine/data/LocalizationTokens.h"
#include "engine/files/FileSystem.h"

namespace {
// Looks up the stored text of a key without expanding tokens, unlike shown(). The table works in
// UTF-16, hence the conversion both ways.
std::string text(const std::string& key) {
    std::u16string k;
    narrowToWide(key, k);
    std::string out;
    wideToNarrow(gLocalizationSystem->findTranslation(k), out);
    return out;
}
}  // namespace

TEST_F(LocTest, TranslationFilesLoadInLayoutOrderThenByName) {
    start();
    LocalizationSystem& loc = *gLocalizationSystem;
    // zeta is named first; "TranslationFile" with its name on the next line
    // adds nothing, so base.trn comes from the listing, in name order.
    EXPECT_EQ(loc.translationFiles(), (std::vector<std::string>{"zeta.trn", "alpha.trn", "base.trn", "Beta.trn"}));
    // The earliest file to supply a key keeps it, so zeta beats the files after it. The listing
    // sorts without regard to case; by byte value "Beta.trn" would come before "alpha.trn".
    EXPECT_EQ(text("Dup"), "from zeta");
    EXPECT_EQ(text("Dup2"), "from alpha");
    EXPECT_EQ(text("Base"), "from base");
    EXPECT_TRUE(loc.hasTranslation("EmptyText"));
    EXPECT_EQ(text("EmptyText"), "");
    // A key with an empty text counts as present, yet its token shows the bare key, just as a
    // missing key would.
    EXPECT_EQ(shown("$$EmptyText$$"), "EmptyText");
    EXPECT_EQ(loc.keyboardTypeCount(), 3);
    EXPECT_EQ(loc.getKeyboardTypeName(1), "Swap");
    EXPECT_TRUE(loc.addRankEndings && loc.addPluralEnding && loc.addAOrAn);
}

TEST_F(LocTest, SwitchingLanguageReloadsOnTheNextTranslationWithEnglishFallback) {
    start();
    EXPECT_EQ(shown("$$A$$ $$Inner$$ $$EnglishOnly$$"), "x in only in English");
    gUserVarSystem->setTextByName("loc_language", "Echo");
    // Echo's file is UTF-16; keys it lacks come from English.
    EXPECT_EQ(shown("$$A$$ $$Inner$$ $$EnglishOnly$$"), "ECHO-x ECHO-in only in English");
    EXPECT_EQ(gLocalizationSystem->currentLanguage(), "Echo");
    // The ending and article switches belong to the language, and they are current only because
    // shown() above has already triggered the reload.
    EXPECT_FALSE(gLocalizationSystem->addAOrAn);
    EXPECT_EQ(indefiniteArticle("$$Umbrella$$"), "");
    // A key of both languages: Echo's own text wins over English.
    EXPECT_EQ(shown("$$Seconds$$"), "ECHO-seconds");
    gUserVarSystem->setTextByName("loc_language", "english");
    EXPECT_EQ(shown("$$A$$"), "x");
    EXPECT_EQ(gLocalizationSystem->translationFiles().front(), "zeta.trn");
}

TEST_F(LocTest, LanguageNameCannotLeaveTheLocFolder) {
    start();
    for (const char* bad : {"../../User", "/etc", "English/../../x", "..", ".hidden", "a\\b"}) {
        gUserVarSystem->setTextByName("loc_language", bad);
        EXPECT_EQ(shown("$$A$$"), "x") << bad;
        // The path form shows which folder is really in use, so a refused name must not appear in
        // it even in part.
        std::string path = "$$lang$$/layout.loc";
        gLocalizationSystem->translatePath(path);
        EXPECT_EQ(path, "loc/English/layout.loc") << bad;
    }
    EXPECT_NE(log().find("is not a folder of Loc; using English"), std::string::npos);
    EXPECT_FALSE(LocalizationSystem::isSafeFileName("../keys.trn"));
    EXPECT_FALSE(LocalizationSystem::isSafeFileName("/abs.trn"));
    // Going down into a subfolder is allowed; a parent step or a leading slash is not.
    EXPECT_TRUE(LocalizationSystem::isSafeFileName("sub/ok.trn"));
}

TEST_F(LocTest, LanguagePathOpensThroughTheFileSystem) {
    start();
    FileHandle* handle = gFileSystem->openFile("$$lang$$/layout.loc", FileRead, false, Asset);
    ASSERT_NE(handle, nullptr);
    gFileSystem->closeFile(handle);
    std::vector<char> bytes;
    // No message is translated after this switch, so the path lookup itself has to pick up the new
    // language.
    gUserVarSystem->setTextByName("loc_language", "Echo");
    ASSERT_TRUE(gFileSystem->loadFile("$$lang$$/layout.loc", Asset, bytes));
    EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("echo.trn"), std::string::npos);
}

TEST_F(LocTest, TranslateOffLeavesTokensButStillTranslatesPaths) {
    start();
    gUserVarSystem->setTextByName("loc_translate", "0");
    EXPECT_EQ(shown("$$A$$"), "$$A$$");
    // Paths ignore the switch, since the language's own files could not be found otherwise.
    std::string path = "$$lang$$/keyNames.loc";
    gLocalizationSystem->translatePath(path);
    EXPECT_EQ(path, "loc/English/keyNames.loc");
}

TEST_F(LocTest, MessagesAreTranslatedIntoConsoleAndLog) {
    start();
    // The inner token becomes "50 coins", which then fills the gap in the outer text: "You win 50
    // coins gold".
    printMessage("Prize: %s\n", "$$GambleWin~<$$Gold~<50@@>~$$@@>~$$");
    printError("%s\n", "$$Loop$$");
    const std::string written = log();
    EXPECT_NE(written.find("Prize: You win 50 coins gold\n"), std::string::npos);
    EXPECT_NE(written.find("Too many translation passes on"), std::string::npos);
    EXPECT_EQ(written.find("$$GambleWin"), std::string::npos);
}

TEST_F(LocTest, KeyNamesCodePageAndKeyboardMappings) {
    start();
    LocalizationSystem& loc = *gLocalizationSystem;
    EXPECT_EQ(loc.getKeyName(16), "Q");  // a later record replaces an earlier one
    EXPECT_EQ(loc.getKeyName(1), "Escape");
    // Key codes run from 0 to 255; the values just outside give an empty name instead of reading
    // past the table.
    EXPECT_EQ(loc.getKeyName(-1), "");
    EXPECT_EQ(loc.getKeyName(256), "");
    EXPECT_EQ(loc.getKeyCharacter(30, false), 'a');
    EXPECT_EQ(loc.getKeyCharacter(30, true), 'A');
    EXPECT_EQ(loc.getKeyCharacter(1, false), 0);
    EXPECT_EQ(loc.getKeyCharacter(57, false), ' ');
    EXPECT_EQ(loc.findKeyCode("home", false), 199);
    EXPECT_EQ(loc.findKeyCode("Too High", false), -1);
    // The second argument picks the result for an unknown or empty name: 2 when true, -1 when
    // false.
    EXPECT_EQ(loc.findKeyCode("Nope", true), 2);
    EXPECT_EQ(loc.findKeyCode("Nope", false), -1);
    EXPECT_EQ(loc.findKeyCode("", true), 2);
    EXPECT_EQ(loc.findKeyCode("", false), -1);

    // 8364 is the euro sign, which has byte 128 in the code page; 65 maps to itself, and code
    // points without an entry give -1.
    EXPECT_EQ(loc.mapCodePoint(8364), 128);
    EXPECT_EQ(loc.mapCodePoint(65), 65);
    EXPECT_EQ(loc.mapCodePoint(8211), 150);
    EXPECT_EQ(loc.mapCodePoint(8365), -1);
    EXPECT_EQ(loc.mapCodePoint(9000), -1);
    EXPECT_EQ(loc.toCodePageText(u"\u20ac5"),
              "\x80"
              "5");
    // No unit becomes a quote mark or a NUL by losing its high byte.
    EXPECT_EQ(loc.toCodePageText(u"\u0122\u0100\u2022"), "\xFF\xFF\xFF");

    EXPECT_EQ(loc.currentKeyboardType(), 0);
    EXPECT_EQ(loc.remapKey(16), 16);
    gUserVarSystem->setTextByName("loc_keyboardType", "1");
    // Type 1 swaps codes 16 and 30 in both directions, while a code outside the table, such as
    // 999, passes through unchanged.
    EXPECT_EQ(loc.remapKey(16), 30);
    EXPECT_EQ(loc.remapKey(30), 16);
    EXPECT_EQ(loc.remapKey(999), 999);
    // With three keyboard types the valid indexes are 0 to 2, so 7 falls back to type 0 and the
    // variable itself is put back to "0".
    gUserVarSystem->setTextByName("loc_keyboardType", "7");
    EXPECT_EQ(loc.remapKey(16), 16);
    EXPECT_EQ(gUserVarSystem->textByName("loc_keyboardType"), "0");
    gUserVarSystem->setTextByName("loc_keyboardType", "2");
    EXPECT_EQ(loc.remapKey(16), 16);  // a missing mapping file keeps the identity
    EXPECT_NE(log().find("Couldn't find keyboard mappings file missing.kbd!"), std::string::npos);
}

TEST_F(LocTest, LanguagesAreFoldersWithALayout) {
    start();
    std::vector<ListEntry> list;
    gCommandSystem->fillList(list, "getSupportedLanguages");
    std::vector<std::string> shownAndValue;
    for (const ListEntry& entry : list) shownAndValue.push_back(entry.text + "=" + entry.value);
    // The text is a token, so the language name can be translated, while the value stays the plain
    // folder name that loc_language takes. NoLayout is not offered because it has no layout file.
    EXPECT_EQ(shownAndValue, (std::vector<std::string>{"$$Echo$$=Echo", "$$English$$=English"}));
    EXPECT_EQ(LocalizationSystem::languageDisplayText("Echo"), "$$Echo$$");
}

TEST_F(LocTest, ReloadCommandReadsTheFilesAgain) {
    start();
    gLocalizationSystem->addTranslation(u"Extra", u"added");
    EXPECT_EQ(shown("$$Extra$$"), "added");
    run("reloadTranslations");
    // The reload rebuilds the table from the files, so a text added at run time is lost and the
    // bare key shows again.
    EXPECT_EQ(shown("$$Extra$$"), "Extra");
    EXPECT_EQ(shown("$$A$$"), "x");
}

TEST_F(LocTest, MissingLanguageFilesAreReported) {
    start();
    gUserVarSystem->setTextByName("loc_language", "NoLayout");
    // This call must come before the log is read, because it makes the system try to load the new
    // language.
    EXPECT_EQ(shown("$$A$$"), "x");  // English fills every key
    EXPECT_NE(log().find("Couldn't find translation file loc/NoLayout/layout.loc!"), std::string::npos);
}
