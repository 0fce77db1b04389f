#include <gtest/gtest.h>

#include "engine/core/CriticalSection.h"
#include "platform/linux/LinuxCriticalSection.h"

int main(int argc, char** argv) {
    // Systems make their locks through the platform's factory, as in the game.
    CriticalSection::setFactory(&LinuxCriticalSection::make);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
