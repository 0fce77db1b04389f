// The commands a client sends for its player: the gate every line passes
// (length, the connection's budget, the name, the arguments' form) and the
// table of the commands, registered in their order.
#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "engine/console/CommandSystem.h"
#include "engine/core/Print.h"
#include "engine/core/StringUtils.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/ServerSystem.h"
#include "server/game/ServerCommandTable.h"

namespace {

// The name of an unknown command as the log shows it.
std::string printableName(const std::string& name) {
    std::string out;
    for (char c : name) {
        if (out.size() >= 64) break;
        const auto u = static_cast<unsigned char>(c);
        out += u >= 0x20 && u < 0x7f ? c : '?';
    }
    return out;
}

// Whether the arguments fit the command's letters as the registry checks
// them; a line that lacks a required argument is dropped quietly.
enum class Fit { Fits, Incorrect, Missing };
Fit argumentsFit(const Command& command, const CommandArgs& args) {
    if (command.flags & CommandNoArgumentCheck) return Fit::Fits;
    const size_t n = command.argTypes.size();
    if (args.size() > n) return Fit::Incorrect;
    for (size_t i = 0; i < n; ++i) {
        const char letter = command.argTypes[i];
        if (i < args.size()) {
            if ((letter == 'i' || letter == 'f') && !isNumber(args[i])) return Fit::Incorrect;
            if (letter == 's' && args[i].empty()) return Fit::Incorrect;
        } else if (!(letter >= 'A' && letter <= 'Z')) {
            return Fit::Missing;
        }
    }
    return Fit::Fits;
}

}  // namespace

void Game::initModule() {
    if (!gCommandSystem) return;
    for (const ServerCommandRow& row : serverCommandRows())
        gCommandSystem->registerServerCommand(row.handler, row.types, row.name, row.argNames, row.help, row.needsPlayer,
                                              row.internalOnly, row.flags);
}

Entity* Game::entityFromArgument(const std::string& text) const {
    // Read as unsigned: a negative number is past the table as well.
    const int32_t number = stringToInt(text);
    return number >= 0 && number < kEntitySlots ? getEntity(number) : nullptr;
}

void Game::logCommandRefusal(ServerConnection* connection, const std::string& text) {
    if (!connection) {
        printMessage("%s\n", text.c_str());
        return;
    }
    CommandBudget& budget = connection->commandBudget();
    const auto second = int64_t(runSeconds_);
    if (second < budget.nextLogSecond) {
        ++budget.unlogged;
        return;
    }
    if (budget.unlogged > 0)
        printMessage("%s (%d more refused from %s)\n", text.c_str(), budget.unlogged, connection->name().c_str());
    else
        printMessage("%s\n", text.c_str());
    budget.unlogged = 0;
    budget.nextLogSecond = second + 1;
}

bool Game::runClientCommand(const std::string& line, ServerConnection* connection, Player* player) {
    if (!gCommandSystem) return false;
    static const std::string kHost = "the host";
    const std::string& who = connection ? connection->name() : kHost;
    if (connection) {
        CommandBudget& budget = connection->commandBudget();
        // The saving grows by the ticks run since it last grew.
        if (budget.lastTick < 0) budget.lastTick = tickCount_;
        if (tickCount_ > budget.lastTick) {
            const int64_t grown = int64_t(budget.saved) + (tickCount_ - budget.lastTick) * kCommandLinesPerTick;
            budget.saved = int32_t(std::min<int64_t>(grown, kMaxSavedCommandLines));
            budget.lastTick = tickCount_;
        }
        if (budget.saved <= 0) {
            const auto second = int64_t(runSeconds_);
            const size_t bucket = size_t(second % kFloodSeconds);
            if (budget.dropSecond[bucket] != second) {
                budget.dropSecond[bucket] = second;
                budget.dropsPerSecond[bucket] = 0;
            }
            ++budget.dropsPerSecond[bucket];
            int32_t recent = 0;
            for (size_t i = 0; i < budget.dropsPerSecond.size(); ++i)
                if (budget.dropSecond[i] > second - kFloodSeconds) recent += budget.dropsPerSecond[i];
            if (recent >= kFloodDrops) {
                printMessage("Disconnected %s: command flood\n", who.c_str());
                if (gServerSystem) gServerSystem->disconnect(connection);
                return false;
            }
            // The common case of a flood: no text is made for a line the log
            // would hold back.
            if (second < budget.nextLogSecond)
                ++budget.unlogged;
            else
                logCommandRefusal(connection, "Dropped a command line from " + who + ": over its budget");
            return false;
        }
        --budget.saved;
    }
    if (line.size() > kMaxCommandLineBytes) {
        logCommandRefusal(connection,
                          "Refused a command line of " + std::to_string(line.size()) + " bytes from " + who);
        return false;
    }
    std::string name;
    CommandArgs args;
    CommandSystem::splitLine(line, name, args, false);
    const Command* command = gCommandSystem->findCommand(name);
    if (!command || !command->serverHandler) {
        logCommandRefusal(connection, "Unknown server command - " + printableName(name));
        return false;
    }
    switch (argumentsFit(*command, args)) {
        case Fit::Incorrect:
            logCommandRefusal(connection, "Incorrect format from " + who + ": " +
                                              gCommandSystem->usageLine(printableName(name), *command));
            return false;
        case Fit::Missing:
            return false;
        case Fit::Fits:
            break;
    }
    const int32_t client = gServerSystem && connection ? gServerSystem->clientIndexOf(connection) : -1;
    gCommandSystem->executeFromClient(line, client, player);
    return true;
}
