/*
 * Turns text lines into calls of registered handlers. A line is split into a name and arguments,
 * the name is looked up without regard to case, and a fixed series of checks decides whether the
 * line is refused, run here or rebuilt and sent on to the server. The local, from-server and
 * from-client entry points differ only in the arguments they pass to that one path. Commands, list
 * providers and validators sit in maps filled by registration, so a name must be registered before
 * a line or menu can use it.
 */
#include "engine/console/CommandSystem.h"

#include <set>

#include "engine/console/HostContracts.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/Print.h"
#include "engine/core/StringUtils.h"
#include "engine/core/TextParser.h"

// Starts null, and the constructor does not set it.
CommandSystem* gCommandSystem = nullptr;

namespace {
// The minimum of five characters leaves at least one between the marks: "##a##" is a reference,
// "####" is plain text.
bool isVarReference(const std::string& arg) {
    return arg.size() >= 5 && arg.compare(0, 2, "##") == 0 && arg.compare(arg.size() - 2, 2, "##") == 0;
}

// The line as given, for the "Incorrect format" report: name and arguments
// before substitution, so a secret substituted from ##name## is not shown.
std::string lineAsGiven(const std::string& name, const CommandArgs& args) {
    std::string line = name;
    for (const std::string& arg : args) line += " " + arg;
    return maskSecretsInLine(line);
}
}  // namespace

bool NoCaseLess::operator()(const std::string& a, const std::string& b) const { return compareNoCase(a, b) < 0; }

namespace {
// Names a server's line was refused for, logged once each. The registry is
// one object at a time: its list starts and ends with it.
std::set<std::string, NoCaseLess> gRefusedFromServer;
}  // namespace

CommandSystem::CommandSystem() { gRefusedFromServer.clear(); }
CommandSystem::~CommandSystem() { gRefusedFromServer.clear(); }

void CommandSystem::registerCommand(ClientCommandHandler handler, const std::string& argTypes, const std::string& name,
                                    const std::string& argNames, const std::string& help, bool internalOnly,
                                    uint32_t flags) {
    // The first registration of a name keeps it.
    commands_.try_emplace(name, Command{.clientHandler = std::move(handler),
                                        .serverHandler = {},
                                        .argTypes = argTypes,
                                        .argNames = argNames,
                                        .help = help,
                                        .internalOnly = internalOnly,
                                        .flags = flags});
}

void CommandSystem::registerServerCommand(ServerCommandHandler handler, const std::string& argTypes,
                                          const std::string& name, const std::string& argNames, const std::string& help,
                                          bool needsPlayer, bool internalOnly, uint32_t flags) {
    // Client and server commands share one map, so a name can belong to only one kind. The empty
    // clientHandler is what later marks the entry as a server command.
    commands_.try_emplace(name, Command{.clientHandler = {},
                                        .serverHandler = std::move(handler),
                                        .argTypes = argTypes,
                                        .argNames = argNames,
                                        .help = help,
                                        .internalOnly = internalOnly,
                                        .needsPlayer = needsPlayer,
                                        .flags = flags});
}

// The pointer stays valid as long as this object, since entries are never erased.
Command* CommandSystem::findCommand(const std::string& name) {
    auto it = commands_.find(name);
    return it == commands_.end() ? nullptr : &it->second;
}

// Both outputs are cleared first, so a line without tokens gives an empty name and no arguments.
void CommandSystem::splitLine(const std::string& line, std::string& name, CommandArgs& args, bool substitute) {
    name.clear();
    args.clear();
    TextParser parser(line.data(), line.size());
    std::string token;
    if (!parser.nextTokenString(token, false)) return;
    name = token;
    while (parser.nextTokenString(token, false)) {
        if (substitute && isVarReference(token)) {
            // Drops two marks at each end: "##name##" has 8 characters, so 4 are taken from
            // position 2.
            std::string varName = token.substr(2, token.size() - 4);
            // Substitution comes after splitting, so a value with blanks remains one argument.
            // Without a variable system the argument becomes empty but keeps its place, and later
            // arguments do not shift.
            token = gUserVarSystem ? gUserVarSystem->textByName(varName) : std::string();
        }
        args.push_back(token);
    }
}

std::string CommandSystem::buildLine(const std::string& name, const CommandArgs& args) {
    std::string line = name;
    for (const std::string& arg : args) {
        line += ' ';
        line += quoteConfigToken(arg);
    }
    return line;
}

bool CommandSystem::checkArguments(const std::string& name, const Command& command, const CommandArgs& args,
                                   const CommandArgs& rawArgs) const {
    if (command.flags & CommandNoArgumentCheck) return true;
    const size_t n = command.argTypes.size();
    auto refuse = [&]() {
        printMessage("Incorrect format\n");
        printUsage(name, command);
        printMessage("%s\n", lineAsGiven(name, rawArgs).c_str());
        return false;
    };
    // The number of type letters is the upper limit: "sI" takes one or two arguments, and a third
    // is refused.
    if (args.size() > n) return refuse();
    for (size_t i = 0; i < n; ++i) {
        const char letter = command.argTypes[i];
        if (i < args.size()) {
            if (letter == 'i' || letter == 'f') {
                if (!isNumber(args[i])) return refuse();
            } else if (letter == 's') {
                // Catches a quoted empty argument as well as a reference whose variable has no
                // text.
                if (args[i].empty()) return refuse();
            }
        } else if (!(letter >= 'A' && letter <= 'Z')) {
            // Any upper-case letter may be left out ("B" an optional boolean).
            return false;
        }
    }
    return true;
}

bool CommandSystem::execute(const std::string& line, int32_t clientIndex, CommandSender* player, bool onServer,
                            bool internal, CommandOrigin origin) {
    // Must precede the split, because the origin decides whether references are substituted.
    if (onServer) origin = CommandOrigin::Network;
    std::string name;
    CommandArgs args;
    CommandArgs rawArgs;
    // For a network line "##name##" stays literal text, so the sender cannot have this side's user
    // variables filled in.
    splitLine(line, name, args, origin == CommandOrigin::Local);
    if (origin == CommandOrigin::Local)
        splitLine(line, name, rawArgs, false);
    else
        rawArgs = args;
    auto it = commands_.find(name);
    if (it == commands_.end()) return false;
    // The registered spelling, used in messages whatever letter case was typed.
    const std::string& commandName = it->first;
    // Stays valid while the handler runs: registering never moves map entries
    // and nothing is ever unregistered.
    const Command& command = it->second;

    // Lines from the server arrive with internal set, so internalOnly does not hold them back;
    // this flag does. Testing it before the arguments keeps a refused line from printing usage
    // text.
    if (origin == CommandOrigin::Network && !onServer && !(command.flags & CommandAllowedFromServer)) {
        // Once per name: a hostile server must not flood the log.
        if (gRefusedFromServer.insert(commandName).second)
            printDeveloper("Refused command from the server - %s\n", commandName.c_str());
        return true;
    }
    // Runs before forwarding, so a line that fails the check is not sent to the server. The result
    // is still true because the name is known.
    if (!checkArguments(commandName, command, args, rawArgs)) return true;
    if (command.internalOnly && !internal) return true;
    // Has to come before the needsPlayer test: executeLine passes no player, so a typed command
    // that needs one would otherwise stop here instead of reaching the server.
    if (!onServer && !command.clientHandler) {
        forward(line, origin == CommandOrigin::Local);
        return true;
    }
    if (command.needsPlayer && !player) return true;
    if (onServer) {
        if (!command.serverHandler) {
            printDeveloper("Not a server command - %s\n", commandName.c_str());
            return true;
        }
        // Decided on the server, just before the handler would run, from the client index and
        // player passed in with the line.
        if ((command.flags & CommandHostOnly) && !serverHost().isHost(clientIndex, player)) {
            printDeveloper("Only the host may run %s\n", commandName.c_str());
            return true;
        }
        command.serverHandler(args, clientIndex, player);
    } else {
        command.clientHandler(args);
    }
    return true;
}

bool CommandSystem::executeLine(const std::string& line, bool internal) {
    return execute(line, 0, nullptr, false, internal);
}

bool CommandSystem::executeFromServer(const std::string& line) {
    return execute(line, 0, nullptr, false, true, CommandOrigin::Network);
}

// With internal set, internalOnly does not apply on this path; needsPlayer and CommandHostOnly do.
bool CommandSystem::executeFromClient(const std::string& line, int32_t clientIndex, CommandSender* player) {
    return execute(line, clientIndex, player, true, true, CommandOrigin::Network);
}

// Splits and rebuilds instead of sending the line as typed, because the server does not
// substitute. A variable holding "two words" is filled in here and quoted, so it arrives as one
// argument.
void CommandSystem::forward(const std::string& line, bool substitute) {
    std::string name;
    CommandArgs args;
    splitLine(line, name, args, substitute);
    gameClient().forwardCommand(buildLine(name, args));
}

// Walks the map in its sorted order. With map, maplist and mute registered, prefix "ma" and
// current "map" give "maplist"; passing "maplist" next gives "". A current name that is unknown or
// internal-only also gives "".
std::string CommandSystem::completeCommandName(const std::string& prefix, const std::string& current) const {
    bool passedCurrent = current.empty();
    for (const auto& [name, command] : commands_) {
        if (command.internalOnly) continue;
        if (!passedCurrent) {
            if (compareNoCase(name, current) == 0) passedCurrent = true;
            continue;
        }
        if (startsWithNoCase(name, prefix)) return name;
    }
    return std::string();
}

// For name "give", types "iS", argument names "count item" and help "Gives", the result is "give
// int count string item (opt) - Gives".
std::string CommandSystem::usageLine(const std::string& name, const Command& command) const {
    std::string line = name + " ";
    TextParser names(command.argNames.data(), command.argNames.size());
    for (char letter : command.argTypes) {
        switch (letter) {
            case 'i':
            case 'I':
                line += "int ";
                break;
            case 'f':
            case 'F':
                line += "float ";
                break;
            case 's':
            case 'S':
                line += "string ";
                break;
            default:
                break;
        }
        // Reads one name per letter, including letters with no type word, to keep names and types
        // in step.
        line += names.readString(false);
        line += " ";
        if (letter >= 'A' && letter <= 'Z') line += "(opt) ";
    }
    if (!command.help.empty()) line += "- " + command.help;
    return line;
}

void CommandSystem::printUsage(const std::string& name, const Command& command) const {
    // The text goes through "%s" so that a percent sign in a help text is not read as a format.
    printMessage("%s\n", usageLine(name, command).c_str());
}

void CommandSystem::printCommandHelp(const std::string& name) {
    auto it = commands_.find(name);
    if (it == commands_.end()) {
        printMessage("%s command not found\n", name.c_str());
        return;
    }
    printUsage(it->first, it->second);
}

void CommandSystem::registerListProvider(const std::string& name, ListProvider provider) {
    // As with commands, emplace keeps the first provider registered under a name.
    listProviders_.emplace(name, std::move(provider));
}

ListProvider* CommandSystem::findListProvider(const std::string& name) {
    auto it = listProviders_.find(name);
    return it == listProviders_.end() ? nullptr : &it->second;
}

// An unknown name leaves the list empty, so entries from an earlier fill never remain.
void CommandSystem::fillList(std::vector<ListEntry>& list, const std::string& name) {
    list.clear();
    if (ListProvider* provider = findListProvider(name)) (*provider)(list);
}

void CommandSystem::registerValidator(const std::string& name, Validator validator) {
    validators_.emplace(name, std::move(validator));
}

Validator* CommandSystem::findValidator(const std::string& name) {
    auto it = validators_.find(name);
    return it == validators_.end() ? nullptr : &it->second;
}

void CommandSystem::registerCommands() {
    // The handler captures this and is stored in the same object, so it cannot outlive it. A
    // copied CommandSystem would hold a handler that still lists the original's commands.
    registerCommand(
        [this](const CommandArgs&) {
            // Counts internal-only commands too, although the loop below leaves them out.
            printDeveloper("%d Commands\n", int(commands_.size()));
            printDeveloper("-----------\n");
            for (const auto& [name, command] : commands_)
                if (!command.internalOnly) printUsage(name, command);
        },
        "", "printcommands", "", "Prints out info for all commands");
}
