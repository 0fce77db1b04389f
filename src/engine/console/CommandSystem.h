#pragma once
// Console commands: the one control surface of the program. Typed lines, key
// bindings, menu buttons, program code and both directions of the network all
// run command lines through CommandSystem::execute.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

// Who sent a line to the server: the player of a connected client, which the
// server defines on top of this.
class CommandSender {
public:
    virtual ~CommandSender() = default;
};

using CommandArgs = std::vector<std::string>;
// Runs a command on the client (or in a single process: the local side).
using ClientCommandHandler = std::function<void(const CommandArgs& args)>;
// Runs a command on the server for the client `clientIndex` and its player
// (null when the line has none).
using ServerCommandHandler = std::function<void(const CommandArgs& args, int32_t clientIndex, CommandSender* player)>;
// One entry of a list the menus' list boxes and drop-down lists show: the
// shown text, its tool-tip (two halves), the value written or sent when the
// entry is chosen (may stay empty) and whether it can be chosen.
struct ListEntry {
    std::string text;
    std::string toolTip;
    std::string toolTipExtra;
    std::string value;
    bool enabled = true;
};
// Fills a list for the menus' drop-down lists and list widgets.
using ListProvider = std::function<void(std::vector<ListEntry>& list)>;
// Checks an edit field (through the user variables the field edits); a
// refusing validator puts its message into the user variable LastError.
using Validator = std::function<bool()>;

// Bits of Command::flags.
enum CommandFlag : uint32_t {
    // The arguments are not checked against argTypes.
    CommandNoArgumentCheck = 1u << 0,
    // A client command that a server may run on this client (text commands the
    // server sends). Lines from a server naming any other command are refused.
    CommandAllowedFromServer = 1u << 1,
    // A server command that only the hosting player may run; checked through
    // the host check that the server host installs.
    CommandHostOnly = 1u << 2,
};

// Where a line comes from. Lines from the network never get ##name##
// substitution; lines a server sends run only CommandAllowedFromServer commands.
enum class CommandOrigin { Local, Network };

struct Command {
    ClientCommandHandler clientHandler;  // empty for a server command
    ServerCommandHandler serverHandler;  // empty for a client command
    // One letter per argument: "s" string, "i" integer, "f" float; upper case
    // marks an optional argument; other letters are not checked.
    std::string argTypes;
    std::string argNames;  // blank-separated names for the usage line
    std::string help;
    bool internalOnly = false;  // refused for typed and key-bound lines
    bool needsPlayer = false;   // refused on the server without a player
    uint32_t flags = 0;         // CommandFlag bits
};

// ASCII case-insensitive order: names that differ only in case are one key.
struct NoCaseLess {
    bool operator()(const std::string& a, const std::string& b) const;
};

class CommandSystem {
public:
    using CommandMap = std::map<std::string, Command, NoCaseLess>;

    // A client-typed server command goes to the server through the game
    // client's contract (dropped without a client); host-only commands ask the
    // server host's (refused without one): engine/console/HostContracts.h.

    CommandSystem();
    ~CommandSystem();

    // A client command. The first registration of a name wins; later ones
    // (letter case ignored) are dropped silently.
    void registerCommand(ClientCommandHandler handler, const std::string& argTypes, const std::string& name,
                         const std::string& argNames, const std::string& help, bool internalOnly = false,
                         uint32_t flags = 0);
    // A server command.
    void registerServerCommand(ServerCommandHandler handler, const std::string& argTypes, const std::string& name,
                               const std::string& argNames, const std::string& help, bool needsPlayer = false,
                               bool internalOnly = false, uint32_t flags = 0);

    // Runs a line. True when the name is registered (whether or not the command
    // then ran), false for an unknown name. onServer lines always count as
    // coming from the network.
    bool execute(const std::string& line, int32_t clientIndex, CommandSender* player, bool onServer, bool internal,
                 CommandOrigin origin = CommandOrigin::Local);
    // The client-side form: execute(line, 0, null, false, internal).
    bool executeLine(const std::string& line, bool internal);
    // A text command received from the server (client host).
    bool executeFromServer(const std::string& line);
    // A text command received from a client (server host).
    bool executeFromClient(const std::string& line, int32_t clientIndex, CommandSender* player);

    Command* findCommand(const std::string& name);
    const CommandMap& commands() const { return commands_; }

    // Splits a line into its name and arguments; with substitute, arguments of
    // the form ##name## become the text of that user variable.
    static void splitLine(const std::string& line, std::string& name, CommandArgs& args, bool substitute = true);
    // Rebuilds a line: blanks between, empty arguments as "", arguments with
    // blanks quoted, quote marks escaped.
    static std::string buildLine(const std::string& name, const CommandArgs& args);

    // Next command name after `current` that begins with `prefix` ("" at the end).
    std::string completeCommandName(const std::string& prefix, const std::string& current) const;
    // The usage line of a command, printed as one normal message.
    void printUsage(const std::string& name, const Command& command) const;
    std::string usageLine(const std::string& name, const Command& command) const;
    void printCommandHelp(const std::string& name);

    void registerListProvider(const std::string& name, ListProvider provider);
    ListProvider* findListProvider(const std::string& name);
    // Empties the list, then lets the named provider fill it.
    void fillList(std::vector<ListEntry>& list, const std::string& name);

    void registerValidator(const std::string& name, Validator validator);
    Validator* findValidator(const std::string& name);
    const std::map<std::string, Validator, NoCaseLess>& validators() const { return validators_; }

    // Registers printcommands.
    void registerCommands();

private:
    bool checkArguments(const std::string& name, const Command& command, const CommandArgs& args,
                        const CommandArgs& rawArgs) const;
    void forward(const std::string& line, bool substitute);

    CommandMap commands_;
    std::map<std::string, ListProvider, NoCaseLess> listProviders_;
    std::map<std::string, Validator, NoCaseLess> validators_;
};

extern CommandSystem* gCommandSystem;
