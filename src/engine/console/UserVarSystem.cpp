/*
 * Keeps named settings as text with matching float and integer forms, fills them from
 * configuration files and writes selected ones back. Files pass through readConfigText and the
 * virtual parseConfigLine into getVar and setText; later changes go through the setters, which end
 * in afterChange and may rewrite the user's file. The system owns the variables, while other code
 * holds UserVarRef objects that compare a generation number before touching their pointer.
 * Key-binding lines take a side path through two static hooks, which must be installed before
 * loading if those lines are to be kept.
 */
#include "engine/console/UserVarSystem.h"

#include <cmath>
#include <cstdio>
#include <iterator>

#include "engine/core/Print.h"
#include "engine/core/StringUtils.h"
#include "engine/core/TextParser.h"
#include "engine/files/FileSystem.h"

UserVarSystem* gUserVarSystem = nullptr;
UserVarSystem::KeyBindingReader UserVarSystem::keyBindingReader = nullptr;
UserVarSystem::KeyBindingWriter UserVarSystem::keyBindingWriter = nullptr;
const char* const kSecretMask = "********";

namespace {
// Starts at 1 because a reference assigned while no system exists records 0, which then matches no
// system created from this counter.
uint32_t gNextGeneration = 1;

// Replaces a file through a temporary copy and a rename, so a crash never
// leaves half a file behind.
bool writeFileReplacing(const std::string& path, const std::string& text) {
    std::string temporary = path + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // The file is closed even after a short write, and the close is checked too, since buffered
    // bytes may fail only when they are flushed.
    ok = (std::fclose(file) == 0) && ok;
    if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}
}  // namespace

bool isSecretVarName(const std::string& name) { return containsNoCase(name, "Password"); }

std::string quoteConfigToken(const std::string& text) { return quoteToken(text); }

namespace {
// The word after a user.cfg value that says its name and value are percent
// encoded: how a line holds what no token can (line breaks).
const char* const kEncodedMarker = "percentEncoded";

bool needsEncoding(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

std::string percentEncode(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        // Escapes blanks, control bytes, quote marks, slashes and the percent sign itself, so the
        // result stays one token and decodes without ambiguity. "a b" becomes "a%20b". The
        // unsigned loop variable keeps c >> 4 within 0 to 15 for bytes above 0x7F.
        if (c <= ' ' || c == 0x7F || c == '%' || c == '/' || c == '\\' || isQuoteChar(c)) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += char(c);
        }
    }
    return out;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string percentDecode(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text before they are read. "%41" gives 4 * 16 + 1 = 65,
        // the letter A, while a cut-off "%4" or a bad digit is copied through as it stands.
        int high = i + 2 < text.size() && text[i] == '%' ? hexDigit(text[i + 1]) : -1;
        int low = high >= 0 ? hexDigit(text[i + 2]) : -1;
        if (low >= 0) {
            out += char(high * 16 + low);
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}
}  // namespace

std::string configLine(const std::string& name, const std::string& value) {
    // An empty text becomes a pair of quote marks in the encoded form; without them the marker
    // word would be read as the value.
    auto encoded = [](const std::string& text) { return text.empty() ? std::string("\"\"") : percentEncode(text); };
    if (needsEncoding(name) || needsEncoding(value))
        return encoded(name) + " " + encoded(value) + " " + kEncodedMarker + "\n";
    std::string line = quoteConfigToken(name) + " ";
    if (!value.empty()) line += quoteConfigToken(value);
    return line + "\n";
}

std::string maskSecretsInLine(const std::string& line) {
    TextParser parser(line.data(), line.size());
    std::vector<std::string> tokens;
    std::string token;
    bool secret = false;
    while (parser.nextTokenString(token, false)) {
        // Once a secret's name has been seen, everything after it is masked, however many words
        // follow: "set myPassword a b" becomes "set myPassword ******** ********". Words before
        // the name stay readable.
        if (secret) {
            tokens.push_back(kSecretMask);
            continue;
        }
        tokens.push_back(token);
        if (isSecretVarName(token)) secret = true;
    }
    if (!secret) return line;
    std::string out;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (i) out += ' ';
        out += tokens[i] == kSecretMask ? tokens[i] : quoteConfigToken(tokens[i]);
    }
    if (!line.empty() && line.back() == '\n') out += '\n';
    return out;
}

// ---------------------------------------------------------------- UserVar

void UserVar::setText(const std::string& text, bool loading) {
    // A new variable already holds empty text, so setting "" stops here and records no default;
    // the first different value then becomes the default.
    if (text == value) return;
    value = text;
    floatValue = float(textToDouble(text));
    intValue = stringToInt(text);
    changed = true;
    afterChange(loading);
}

void UserVar::setInt(int32_t n) {
    // The number alone is not enough to compare: a new variable has intValue 0 with empty text,
    // and setting 0 must still store "0" and a default.
    if (n == intValue && !value.empty()) return;
    intValue = n;
    value = formatString("%d", n);
    floatValue = float(n);
    changed = true;
    afterChange(false);
}

void UserVar::setFloat(float x) {
    if (x == floatValue && !value.empty()) return;
    floatValue = x;
    // The text keeps six decimals while floatValue keeps x itself, so 0.0000001 is stored as
    // "0.000000" and reads back from a file as zero.
    value = formatString("%f", double(x));
    // Truncation towards zero, kept within the 32-bit range.
    double truncated = std::trunc(double(x));
    // Converting a NaN or an out-of-range number to an integer is undefined in C++, so those cases
    // are settled before the cast. 2.9 gives 2, -2.9 gives -2 and 1e12 gives 2147483647.
    if (std::isnan(truncated))
        intValue = 0;
    else if (truncated >= 2147483647.0)
        intValue = 2147483647;
    else if (truncated <= -2147483648.0)
        intValue = -2147483647 - 1;
    else
        intValue = int32_t(truncated);
    changed = true;
    afterChange(false);
}

void UserVar::afterChange(bool loading) {
    // Saving is held back while loading, because a rewrite in the middle of reading would drop the
    // user's settings that had not been read yet. The setters store the new value before calling
    // here, so the file receives it.
    if (save && !loading && owner_) owner_->saveUserConfig();
    if (!hasDefault) {
        defaultValue = value;
        hasDefault = true;
    }
}

bool UserVar::isSecret() const { return secretByUse || isSecretVarName(name); }

// An empty secret is shown as empty, which lets a reader tell an unset password from a set one.
std::string UserVar::shownValue() const { return isSecret() && !value.empty() ? kSecretMask : value; }

// ---------------------------------------------------------------- UserVarRef

UserVarRef::UserVarRef(UserVar* var) { *this = var; }

UserVarRef& UserVarRef::operator=(UserVar* var) {
    var_ = var;
    // Records which system the pointer belongs to; isValid compares it later, so a reference has
    // to be assigned again after the system is replaced.
    generation_ = gUserVarSystem ? gUserVarSystem->generation() : 0;
    return *this;
}

bool UserVarRef::isValid(bool report) const {
    // Nothing here follows var_, which may point to a variable destroyed with an older system. The
    // generation comparison rejects such a pointer before any caller uses it.
    if (var_ && gUserVarSystem && gUserVarSystem->ready && gUserVarSystem->generation() == generation_) return true;
    if (!report) return false;
    const char* message = "Trying to reference a userVar before it has been set up!\n";
    if (gUserVarSystem)
        gUserVarSystem->printError(message);
    else
        printError("%s", message);
    return false;
}

std::string UserVarRef::text() const { return isValid() ? var_->value : std::string(); }
int32_t UserVarRef::intValue() const { return isValid() ? var_->intValue : 0; }
float UserVarRef::floatValue() const { return isValid() ? var_->floatValue : 0.0f; }
// Follows the integer form, so a variable set to 0.5 by setFloat counts as false.
bool UserVarRef::boolValue() const { return isValid() ? var_->intValue != 0 : false; }
std::string UserVarRef::name() const { return isValid() ? var_->name : std::string(); }
void UserVarRef::setText(const std::string& text) {
    if (isValid()) var_->setText(text, false);
}

// ---------------------------------------------------------------- UserVarSystemBase

UserVarSystemBase::UserVarSystemBase() : generation_(gNextGeneration++) {}

UserVarSystemBase::~UserVarSystemBase() {
    // Lowered before the variables go, so that a reference checked during destruction is already
    // refused.
    ready = false;
    variables_.clear();
}

UserVar* UserVarSystemBase::findVar(const std::string& name) const {
    // The map orders names without regard to case, so "Volume" and "volume" are one variable.
    auto it = variables_.find(name);
    return it == variables_.end() ? nullptr : it->second.get();
}

UserVar* UserVarSystemBase::getVar(const std::string& name, const std::string& defaultText, bool create) {
    if (UserVar* var = findVar(name)) return var;
    if (!create) return nullptr;
    auto made = std::make_unique<UserVar>(name, this);
    UserVar* var = made.get();
    variables_.emplace(name, std::move(made));
    // Passed as loading, so creating a variable does not rewrite the user's file. The map owns the
    // object through a pointer, so the returned address stays good as other variables are added.
    var->setText(defaultText, true);
    return var;
}

std::string UserVarSystemBase::textByName(const std::string& name) const {
    UserVar* var = findVar(name);
    return var ? var->value : std::string();
}
int32_t UserVarSystemBase::intByName(const std::string& name) const {
    UserVar* var = findVar(name);
    return var ? var->intValue : 0;
}
float UserVarSystemBase::floatByName(const std::string& name) const {
    UserVar* var = findVar(name);
    return var ? var->floatValue : 0.0f;
}
bool UserVarSystemBase::boolByName(const std::string& name) const {
    UserVar* var = findVar(name);
    return var ? var->intValue != 0 : false;
}

void UserVarSystemBase::setTextByName(const std::string& name, const std::string& text) {
    // A missing variable is created with this text as its default, and the setText after it then
    // changes nothing. An existing one ignores the default and is changed by setText.
    getVar(name, text, true)->setText(text);
}

// Created with empty text so that the number set next is what gets recorded as the default.
void UserVarSystemBase::setIntByName(const std::string& name, int32_t n) { getVar(name, "", true)->setInt(n); }

void UserVarSystemBase::parseConfigLine(TextParser& parser, const std::string& name, bool isDefault) {
    // The value is read first and the rest of the line is gathered as flag words, because the
    // encoding marker among them decides how the name and value already read are to be understood.
    std::string value = parser.readString(false);
    std::vector<std::string> words;
    std::string word;
    while (parser.nextTokenString(word, false)) words.push_back(word);
    std::string varName = name;
    for (const std::string& w : words)
        if (w == kEncodedMarker) {
            varName = percentDecode(name);
            value = percentDecode(value);
            // A key-binding line cannot be spelled this way: it would be
            // written back as one.
            if (compareNoCase(varName, "VirtualKey") == 0) return;
        }
    UserVar* var = getVar(varName, value, true);
    // Overwrites a variable known from an earlier file, while its default stays at the first value
    // recorded. For a variable just created this does nothing.
    var->setText(value, true);
    // What the user's own file sets is written back to it.
    if (readingUserFile_) var->keptInUserFile = true;
    // Flag words count only in the default file: "volume 0.5 Save" there marks the variable for
    // saving, but the same line in another file sets just the value.
    if (!isDefault) return;
    for (const std::string& w : words) {
        if (compareNoCase(w, "Save") == 0) var->save = true;
        if (compareNoCase(w, "vidRestart") == 0) var->vidRestart = true;
    }
}

void UserVarSystemBase::readConfigText(const std::vector<char>& bytes, bool isDefault, bool userFile) {
    TextParser parser(bytes.data(), bytes.size());
    parser.skipByteOrderMark();
    // Held in a member because parseConfigLine is virtual and has no parameter for it; it is
    // cleared after the loop so later parsing does not mark variables as the user's.
    readingUserFile_ = userFile;
    std::string name;
    for (;;) {
        // A quote left open by a damaged line ends with that line.
        parser.inQuote = false;
        if (!parser.nextTokenString(name, true)) break;
        parseConfigLine(parser, name, isDefault);
    }
    readingUserFile_ = false;
}

std::string UserVarSystemBase::buildUserConfig() {
    std::string out;
    // Passwords stay in memory: user.cfg is plain text anyone may read.
    for (const auto& [name, var] : variables_)
        if ((var->save || var->keptInUserFile) && !var->isSecret()) out += configLine(name, var->value);
    out += '\n';
    writeExtraConfig(out);
    keepFromLookingMarked(out);
    return out;
}

void UserVarSystemBase::saveUserConfig() {
    std::string path = getConfigPath("user.cfg", true);
    // The base class returns an empty path, as does UserVarSystem without a file system, and then
    // nothing is written.
    if (path.empty()) return;
    // A file that cannot be written is silently not written.
    writeFileReplacing(path, buildUserConfig());
}

std::string UserVarSystemBase::completeVarName(const std::string& prefix, const std::string& current) const {
    // Steps through matches one call at a time: with volMusic and volSound and the prefix "vol",
    // an empty current gives volMusic, volMusic gives volSound, and volSound gives "". A current
    // name that is not in the map also gives "".
    bool passedCurrent = current.empty();
    for (const auto& [name, var] : variables_) {
        if (!passedCurrent) {
            if (compareNoCase(name, current) == 0) passedCurrent = true;
            continue;
        }
        if (startsWithNoCase(name, prefix)) return name;
    }
    return std::string();
}

void UserVarSystemBase::collectVarsWithPrefix(const std::string& prefix, std::vector<UserVar*>& list) const {
    for (const auto& [name, var] : variables_)
        if (startsWithNoCase(name, prefix)) list.push_back(var.get());
}

void UserVarSystemBase::printStats() {
    printMessage("\nUserVar System Stats\n");
    printMessage("-----------------\n");
    printMessage("-----------------\n");
}

// ---------------------------------------------------------------- UserVarSystem

void UserVarSystem::loadConfigFiles() {
    struct ConfigFile {
        const char* name;
        int32_t location;
        bool isDefault;
    };
    // The order is the precedence: a later file overrides values from an earlier one, so the
    // user's choices win over the build's and the defaults.
    static const ConfigFile kFiles[] = {
        {"default.cfg", ReadonlyUser, true}, {"buildAlt.cfg", ReadonlyUser, false}, {"build.cfg", ReadonlyUser, false},
        {"zones.cfg", ReadonlyUser, false},  {"zones.cfg", WritableUser, false},    {"user.cfg", WritableUser, false},
    };
    // Taken by position, so "user.cfg" has to stay the last row; otherwise another file's
    // variables would be marked as kept for the user.
    const ConfigFile& userFile = kFiles[std::size(kFiles) - 1];
    if (!gFileSystem) return;
    std::vector<char> bytes;
    for (const ConfigFile& file : kFiles) {
        // Missing and empty files are skipped without a word.
        if (!gFileSystem->loadFile(file.name, file.location, bytes)) continue;
        readConfigText(bytes, file.isDefault, &file == &userFile);
    }
}

void UserVarSystem::parseConfigLine(TextParser& parser, const std::string& name, bool isDefault) {
    if (compareNoCase(name, "VirtualKey") != 0) {
        UserVarSystemBase::parseConfigLine(parser, name, isDefault);
        return;
    }
    std::vector<std::string> tokens;
    std::string token;
    while (parser.nextTokenString(token, false)) tokens.push_back(token);
    // The tokens are consumed even when no reader is installed. Left in the parser, they would be
    // taken for the next variable name and value.
    if (keyBindingReader) keyBindingReader(tokens);
}

void UserVarSystem::writeExtraConfig(std::string& out) {
    if (keyBindingWriter) keyBindingWriter(out);
}

void UserVarSystem::printError(const std::string& text) { ::printError("%s", text.c_str()); }

void UserVarSystem::printMessage(const std::string& text) { ::printDeveloper("%s", text.c_str()); }

std::string UserVarSystem::getConfigPath(const std::string& name, bool writable) {
    if (!gFileSystem) return std::string();
    return gFileSystem->getFullPath(name, writable ? WritableUser : ReadonlyUser);
}

// The handlers look the system up when they run: the registry outlives it.
void UserVarSystem::registerCommands() {
    if (!gCommandSystem) return;
    gCommandSystem->registerCommand(
        [](const CommandArgs&) {
            UserVarSystem* self = gUserVarSystem;
            if (!self) return;
            self->printMessage(formatString("%d Vars\n", int(self->variables_.size())));
            self->printMessage("-----------\n");
            for (const auto& [name, var] : self->variables_)
                self->printMessage(formatString("%s - %s\n", name.c_str(), var->shownValue().c_str()));
        },
        "", "printvars", "", "Prints out all of the user vars");
    gCommandSystem->registerCommand(
        [](const CommandArgs& args) {
            if (!gUserVarSystem) return;
            UserVar* var = gUserVarSystem->getVar(args[0], "0", true);
            // A missing variable starts at "0", so its first toggle gives "1". Any nonzero integer
            // form, such as 5, toggles to "0".
            var->setText(var->intValue == 0 ? "1" : "0");
        },
        "s", "toggleUserVar", "varName", "Toggles the user var specified");
    gCommandSystem->registerCommand(
        [](const CommandArgs& args) {
            if (gUserVarSystem) gUserVarSystem->getVar(args[0], args[1], true)->setText(args[1]);
        },
        "ss", "setUserVar", "varName varValue", "Sets the user var specified to the specified value");
    gCommandSystem->registerCommand(
        [](const CommandArgs& args) {
            if (gUserVarSystem) gUserVarSystem->getVar(args[0], "", true)->setText("");
        },
        "s", "clearUserVar", "varName", "Clears the user var specified");
    gCommandSystem->registerCommand(
        [](const CommandArgs& args) {
            UserVar* var = gUserVarSystem ? gUserVarSystem->findVar(args[0]) : nullptr;
            // Unlike the set, toggle and clear commands, this one does not create a missing
            // variable. The sum is stored through setFloat, so 1 plus 0.5 becomes "1.500000".
            if (var) var->setFloat(var->floatValue + float(textToDouble(args[1])));
        },
        "sf", "addFloatUserVar", "varName floatValue", "Addes to the specified var");
}
