#include <gtest/gtest.h>
#include <stdlib.h>

#include "engine/core/CriticalSection.h"
#include "platform/linux/LinuxCriticalSection.h"

#define THORNVALE_LEAK_OPTIONS "suppressions=" THORNVALE_SOURCE_DIR "/tests/lsan.supp:print_suppressions=0"

// Leak detection knows the third-party leaks of tests/lsan.supp in every test
// program, however it is started, and in the programs the tests start.
extern "C" const char* __lsan_default_options() { return THORNVALE_LEAK_OPTIONS; }

int main(int argc, char** argv) {
    setenv("LSAN_OPTIONS", THORNVALE_LEAK_OPTIONS, 0);
    // Systems make their locks through the platform's factory, as in the game.
    CriticalSection::setFactory(&LinuxCriticalSection::make);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
