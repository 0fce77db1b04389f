#pragma once
// User variables: every setting of the program, read from the configuration
// files at start-up, changed by console commands, menus and code; variables
// flagged Save are written back to "user.cfg".
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/console/CommandSystem.h"

class TextParser;
class UserVarSystemBase;

class UserVar {
public:
    UserVar(const std::string& varName, UserVarSystemBase* owner) : name(varName), owner_(owner) {}

    // Sets the text (and the number forms); nothing when it is equal. Outside
    // loading, a Save variable rewrites "user.cfg". The first value ever set
    // becomes the default.
    void setText(const std::string& text, bool loading = false);
    void setInt(int32_t n);
    void setFloat(float x);

    bool boolValue() const { return intValue != 0; }
    // Holds a secret (its name contains "Password"): shown masked.
    bool isSecret() const;
    // The value as printed to the console and the log.
    std::string shownValue() const;

    // Read freely; change through the setters.
    std::string value;
    float floatValue = 0.0f;
    int32_t intValue = 0;
    bool hasDefault = false;
    std::string defaultValue;
    // Set by every change; the system that reacts to the variable clears it.
    bool changed = false;
    bool save = false;        // written to "user.cfg"
    bool vidRestart = false;  // a change needs the video system restarted
    // Read from "user.cfg": written back there like a Save variable, so a
    // rewrite keeps what the user wrote.
    bool keptInUserFile = false;
    // Bound to a password field: a secret whatever its name.
    bool secretByUse = false;
    const std::string name;

private:
    void afterChange(bool loading);
    UserVarSystemBase* owner_;
};

// A system's reference to one variable. Valid while the user variables exist
// and have read the configuration files; reads then give "", 0 or false and
// print an error otherwise.
class UserVarRef {
public:
    UserVarRef() = default;
    UserVarRef(UserVar* var);  // NOLINT: assigned from getVar
    UserVarRef& operator=(UserVar* var);

    bool isValid(bool report = true) const;
    std::string text() const;
    int32_t intValue() const;
    float floatValue() const;
    bool boolValue() const;
    std::string name() const;
    void setText(const std::string& text);
    // The variable, or null when the reference is not valid (no report).
    UserVar* get() const { return isValid(false) ? var_ : nullptr; }

private:
    UserVar* var_ = nullptr;
    uint32_t generation_ = 0;
};

class UserVarSystemBase {
public:
    using VarMap = std::map<std::string, std::unique_ptr<UserVar>, NoCaseLess>;

    UserVarSystemBase();
    virtual ~UserVarSystemBase();

    virtual void loadConfigFiles() {}
    virtual void registerCommands() {}
    // Parses the rest of a line whose first token was `name`.
    virtual void parseConfigLine(TextParser& parser, const std::string& name, bool isDefault);
    // Appends lines written after the variables of "user.cfg".
    virtual void writeExtraConfig(std::string& out) { (void)out; }
    virtual void printError(const std::string& text) { (void)text; }
    virtual void printMessage(const std::string& text) { (void)text; }
    virtual std::string getConfigPath(const std::string& name, bool writable) {
        (void)name, (void)writable;
        return std::string();
    }

    // The variable `name`; when missing and create is set, a new one whose
    // value (and default) is defaultText. An existing variable is unchanged.
    UserVar* getVar(const std::string& name, const std::string& defaultText = std::string(), bool create = true);
    UserVar* findVar(const std::string& name) const;

    std::string textByName(const std::string& name) const;
    int32_t intByName(const std::string& name) const;
    float floatByName(const std::string& name) const;
    bool boolByName(const std::string& name) const;
    void setTextByName(const std::string& name, const std::string& text);
    void setIntByName(const std::string& name, int32_t n);

    // Rewrites "user.cfg" with every Save variable and the extra lines.
    void saveUserConfig();
    // The text "user.cfg" is rewritten with.
    std::string buildUserConfig();
    // Reads one configuration file's bytes (8-bit, or UTF-16 after FF FE);
    // userFile for "user.cfg".
    void readConfigText(const std::vector<char>& bytes, bool isDefault, bool userFile = false);

    std::string completeVarName(const std::string& prefix, const std::string& current) const;
    void collectVarsWithPrefix(const std::string& prefix, std::vector<UserVar*>& list) const;
    void printStats();

    const VarMap& variables() const { return variables_; }
    // Changes the number of the current system; references of older systems
    // become invalid.
    uint32_t generation() const { return generation_; }

    bool ready = false;

protected:
    VarMap variables_;
    uint32_t generation_;
    bool readingUserFile_ = false;
};

class UserVarSystem : public UserVarSystemBase {
public:
    // Key-binding lines ("VirtualKey ...") of the configuration files go to the
    // key bindings, which install these before the user variables are made.
    // The reader gets the tokens after "VirtualKey"; the writer appends the
    // binding lines of "user.cfg".
    using KeyBindingReader = void (*)(const std::vector<std::string>& tokens);
    using KeyBindingWriter = void (*)(std::string& out);
    static KeyBindingReader keyBindingReader;
    static KeyBindingWriter keyBindingWriter;

    void loadConfigFiles() override;
    void registerCommands() override;
    void parseConfigLine(TextParser& parser, const std::string& name, bool isDefault) override;
    void writeExtraConfig(std::string& out) override;
    void printError(const std::string& text) override;
    void printMessage(const std::string& text) override;
    std::string getConfigPath(const std::string& name, bool writable) override;
};

extern UserVarSystem* gUserVarSystem;

// Writes `text` as one token of a configuration line so that it reads back
// exactly: quoted when needed, quote marks escaped, backslashes before a
// quote mark doubled. A line break becomes a blank.
std::string quoteConfigToken(const std::string& text);
// One "user.cfg" line for a variable. A name or value with a line break is
// written percent encoded and marked so, and reads back exactly.
std::string configLine(const std::string& name, const std::string& value);
// Replaces what follows a secret's name in a command line with a mask.
std::string maskSecretsInLine(const std::string& line);
// True for names of variables that hold secrets.
bool isSecretVarName(const std::string& name);
extern const char* const kSecretMask;
