/*
 * Prints the tracked heap's counters as developer messages, one section per category and then the
 * overall bytes, and ties that report to a console command.
 */
#include "engine/console/CommandSystem.h"
#include "engine/console/LogSystem.h"
#include "engine/core/Memory.h"

void MemorySystem::printStats() {
    printDeveloper("\nMemory System Stats\n");
    printDeveloper("-----------------\n");
    for (int category = MemoryTotal; category < MemoryCategoryCount; ++category) {
        // One copy per category keeps its lines in agreement. Printing can itself allocate, so the
        // total read again at the end may differ from the first section's.
        MemoryStats s = stats(category);
        printDeveloper("Type - %s\n", s.name);
        printDeveloper("Bytes allocated : %lld\n", (long long)s.bytes);
        printDeveloper("Max bytes allocated : %lld\n", (long long)s.maxBytes);
        printDeveloper("Total allocations : %lld\n", (long long)s.allocations);
        printDeveloper("Total deallocations : %lld\n", (long long)s.deallocations);
        printDeveloper("# blocks : %lld\n\n", (long long)s.blocks);
    }
    printDeveloper("-----------------\n");
    printDeveloper("total memory - %lld\n", (long long)stats(MemoryTotal).bytes);
}

void MemorySystem::registerCommands() {
    // The command system must exist before this call, or nothing is registered.
    if (!gCommandSystem) return;
    gCommandSystem->registerCommand([](const CommandArgs&) { printStats(); }, "", "printmem", "",
                                    "Prints out all memory stats");
}
