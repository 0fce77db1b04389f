/*
 * Reports memory use by category on the console, both directly and through the printmem command.
 * The figures are copied first and the total is rebuilt from those copies, so the sums agree
 * within one report.
 */
#include "engine/console/CommandSystem.h"
#include "engine/core/Memory.h"
#include "engine/core/Print.h"

void MemorySystem::printStats() {
    printDeveloper("\nMemory System Stats\n");
    printDeveloper("-----------------\n");
    // Snapshot every record first: printing allocates, and the report should
    // add up.
    MemoryStats snapshot[MemoryCategoryCount];
    for (int category = MemoryTotal; category < MemoryCategoryCount; ++category) snapshot[category] = stats(category);
    // Total is the sum of the categories as read just now.
    MemoryStats& total = snapshot[MemoryTotal];
    // maxBytes is left out on purpose: it keeps the recorded peak, which the sums cannot supply.
    total.bytes = total.blocks = total.allocations = total.deallocations = 0;
    for (int category = MemoryGeneral; category < MemoryCategoryCount; ++category) {
        total.bytes += snapshot[category].bytes;
        total.blocks += snapshot[category].blocks;
        total.allocations += snapshot[category].allocations;
        total.deallocations += snapshot[category].deallocations;
    }
    // The fresh sum can exceed the recorded peak: with a peak of 900 and a sum of 1000, the report
    // shows 1000 for both.
    if (total.maxBytes < total.bytes) total.maxBytes = total.bytes;
    for (const MemoryStats& s : snapshot) {
        printDeveloper("Type - %s\n", s.name);
        printDeveloper("Bytes allocated : %lld\n", (long long)s.bytes);
        printDeveloper("Max bytes allocated : %lld\n", (long long)s.maxBytes);
        printDeveloper("Total allocations : %lld\n", (long long)s.allocations);
        printDeveloper("Total deallocations : %lld\n", (long long)s.deallocations);
        printDeveloper("# blocks : %lld\n\n", (long long)s.blocks);
    }
    printDeveloper("-----------------\n");
    printDeveloper("total memory - %lld\n", (long long)total.bytes);
}

void MemorySystem::registerCommands() {
    // Without a command system nothing is registered, so that system must exist before this call.
    if (!gCommandSystem) return;
    gCommandSystem->registerCommand([](const CommandArgs&) { printStats(); }, "", "printmem", "",
                                    "Prints out all memory stats");
}
