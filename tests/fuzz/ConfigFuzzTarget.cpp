// The configuration files' reader: one input read as default.cfg (when its
// first byte is odd) or as user.cfg, key-binding lines included. What
// user.cfg is rewritten with must read back as the same settings and
// bindings; anything else is a finding.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "engine/console/UserVarSystem.h"
#include "engine/console/VirtualKeySystem.h"

// Checks that configuration text survives a round trip. The input is parsed into new variable and
// key systems, the user.cfg text is built from them, and that text is parsed again by a second
// pair. Since readConfig both creates and destroys the global systems, the rewritten text is what
// links the two passes. Kept variables, key bindings and the text itself must come out equal.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {
// Pairs stay in the order the systems list them, so a changed order counts as a difference as well
// as a changed value.
struct Settings {
    std::vector<std::pair<std::string, std::string>> vars;
    std::vector<std::pair<std::string, std::string>> keys;
};

// Reads the bytes into new systems and returns what "user.cfg" would keep,
// with the text it would be rewritten with.
Settings readConfig(const std::vector<char>& bytes, bool isDefault, std::string& rewritten) {
    // The key system and both hooks are in place before any text is read, because binding lines
    // reach the key system through these static pointers.
    gVirtualKeySystem = new VirtualKeySystem();
    UserVarSystem::keyBindingReader = &VirtualKeySystem::readBindingLine;
    UserVarSystem::keyBindingWriter = &VirtualKeySystem::writeBindingLines;
    gUserVarSystem = new UserVarSystem();
    gUserVarSystem->readConfigText(bytes, isDefault, !isDefault);
    gUserVarSystem->ready = true;
    Settings kept;
    for (const auto& [name, var] : gUserVarSystem->variables())
        // A password is never written to user.cfg, so it cannot read back.
        if ((var->save || var->keptInUserFile) && !var->isSecret()) kept.vars.emplace_back(name, var->value);
    for (const VirtualKey& key : gVirtualKeySystem->virtualKeys()) kept.keys.emplace_back(key.name, key.bindingText);
    // Built while both systems and the writer hook still exist, since the teardown below removes
    // them.
    rewritten = gUserVarSystem->buildUserConfig();
    delete gUserVarSystem;
    gUserVarSystem = nullptr;
    UserVarSystem::keyBindingReader = nullptr;
    UserVarSystem::keyBindingWriter = nullptr;
    delete gVirtualKeySystem;
    gVirtualKeySystem = nullptr;
    return kept;
}
std::string describe(const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::string out;
    for (const auto& [name, value] : pairs) {
        out += "[";
        // Unsigned, so byte 255 is printed as 255 and not as -1.
        for (unsigned char c : name + "=" + value)
            out += (c >= 32 && c < 127) ? std::string(1, char(c)) : "\\x" + std::to_string(c);
        out += "] ";
    }
    return out;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const bool isDefault = data[0] & 1;
    // An input of one byte gives an empty text, which still makes the full round trip.
    std::vector<char> bytes(data + 1, data + size);
    std::string rewritten;
    Settings first = readConfig(bytes, isDefault, rewritten);
    std::vector<char> again(rewritten.begin(), rewritten.end());
    std::string second;
    // Read as user.cfg whatever the first pass was, because the rewritten text is always that
    // file's.
    Settings back = readConfig(again, false, second);
    if (back.vars != first.vars)
        fuzzFail("the settings of user.cfg do not read back:\n" + describe({{"", rewritten}}) + "\n" +
                 describe(first.vars) + "\n" + describe(back.vars));
    if (back.keys != first.keys) fuzzFail("the key bindings of user.cfg do not read back:\n" + rewritten);
    // Comparing the text as well catches differences that the two lists of pairs do not hold.
    if (second != rewritten) fuzzFail("user.cfg changes from one rewrite to the next:\n" + rewritten);
    return 0;
}

std::vector<std::vector<uint8_t>> fuzzSeeds() {
    auto seed = [](char first, const std::string& text) {
        std::vector<uint8_t> bytes{uint8_t(first)};
        bytes.insert(bytes.end(), text.begin(), text.end());
        return bytes;
    };
    std::vector<std::vector<uint8_t>> seeds;
    seeds.push_back(seed(1,
                         "developer 1\nr_fov 60 Save vidRestart\nPlayerName \"Wren Ashdown\" Save\n"
                         "VirtualKey Forward W\nVirtualKey Console \"`\"\n"));
    // A UTF-8 byte order mark, escaped quotes and a stray 0xFF byte. The literal is split after
    // \xBF because the c of custom would otherwise join the hex escape.
    seeds.push_back(seed(0,
                         "\xEF\xBB\xBF"
                         "custom \"a \\\"b\\\" c\\\\\"\n// \xFF\nVirtualKey Jump \"Space\"\nlast 1\n"));
    // Little-endian UTF-16 for "x 1" and a newline. The length is explicit because the text holds
    // zero bytes: 2 for the mark and 4 + 4 for the characters make 10.
    seeds.push_back(seed(0, std::string("\xFF\xFE"
                                        "x\0 \0"
                                        "1\0\n\0",
                                        10)));
    seeds.push_back(seed(0, "%0A%0D percentEncoded\nline%0Abreak \"two%0Dlines\" percentEncoded\n"));
    seeds.push_back(seed(1, "ServerPassword \"hunter two\" Save\nmyPASSWORDhint 1 Save\nkept 2 Save\n"));
    std::vector<uint8_t> sample = sourceFile("content/User/default.cfg");
    if (!sample.empty()) seeds.push_back(seed(1, std::string(sample.begin(), sample.end())));
    return seeds;
}
