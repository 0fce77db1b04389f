#pragma once
// Localisation tokens. Text meant for the player is written as
// "$$Key$$" or, with arguments, "$$Key~<first@@second@@>~$$"; arguments may
// hold whole tokens again. A translated text names its arguments "##1##",
// "##2##", ... The LocalizationSystem resolves tokens when a text is shown.
#include <cstddef>
#include <cstdint>
#include <string>

extern const char* const kLocTokenMark;        // "$$"
extern const char* const kLocArgsOpen;         // "~<"
extern const char* const kLocArgsClose;        // ">~"
extern const char* const kLocArgSeparator;     // "@@"
extern const char* const kLocPlaceholderMark;  // "##"
extern const char* const kLocPathKey;          // "lang"
extern const char* const kLocDigitSeparator;   // ","
extern const char* const kLocMinusSign;        // "-"
extern const char* const kLocPathSeparator;    // "/"
extern const char16_t* const kLocTokenMarkWide;
extern const char16_t* const kLocArgsOpenWide;
extern const char16_t* const kLocArgsCloseWide;
extern const char16_t* const kLocArgSeparatorWide;
extern const char16_t* const kLocPlaceholderMarkWide;

// The argument part of a token is at most this long (a 1024-byte buffer).
constexpr size_t kLocArgsMaxLength = 1023;

// "$$" + key + "$$".
std::string makeLocToken(const std::string& key);
// "$$" + key + the argument part of format filled with the values + "$$".
// The blanks of the format (not those of the values) separate the arguments.
std::string makeLocToken(const std::string& key, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Only the filled argument part, "~<" ... ">~".
std::string makeLocArgs(const char* format, ...) __attribute__((format(printf, 1, 2)));
// "%s %d" -> "~<%s@@%d@@>~".
std::string makeLocArgsFormat(const char* format);
// "$$" + key + argument part + "$$".
std::string joinLocToken(const std::string& key, const std::string& argumentPart);
// The text with every "$$" removed; keys and argument lists stay.
std::string stripLocMarkers(const std::string& text);

// Finders over wide text; positions are unit offsets, npos for none.
// The next token from position: its opening "$$" in start and its closing
// "$$" in close (npos when the token is unclosed). False when there is none.
bool findLocToken(const std::u16string& text, size_t position, size_t& start, size_t& close);
// From just after an opening "~<": the matching ">~".
size_t findLocArgsEnd(const std::u16string& text, size_t position);
// From an argument's start: the "@@" that ends it, skipping nested lists.
size_t findLocArgSeparator(const std::u16string& text, size_t position);

// Word operations of the current language (the layout's switches).
// "st", "nd", "rd", "th"; 11-13 (also 111-113 and so on) take "th".
std::string rankEnding(int32_t n);
// "s" for more than one.
std::string pluralEnding(int32_t n);
// "a" or "an" for the translated text.
std::string indefiniteArticle(const std::string& text);
// "'" after a final s, else "'s"; "" for an empty name.
std::string possessiveEnding(const std::string& name);
// 1234567 -> "1,234,567"; -1000 -> "-1,000".
std::string formatGroupedNumber(int32_t n);
