#include "engine/core/CriticalSection.h"

#include <cstdio>
#include <cstdlib>

namespace {
CriticalSection::Factory gLockFactory = nullptr;
}

CriticalSection* CriticalSection::create() {
    if (!gLockFactory) {
        // A programming error: a system made a lock before the platform layer
        // was installed.
        std::fputs("No lock factory installed\n", stderr);
        std::abort();
    }
    return gLockFactory();
}

void CriticalSection::setFactory(Factory factory) { gLockFactory = factory; }

CriticalSection::Factory CriticalSection::factory() { return gLockFactory; }
