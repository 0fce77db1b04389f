/*
 * Declares the pthread-based lock, whose make() returns a heap object that the caller must delete.
 */
#pragma once
#include <pthread.h>

#include "engine/core/CriticalSection.h"

// A recursive POSIX mutex.
class LinuxCriticalSection : public CriticalSection {
public:
    LinuxCriticalSection();
    ~LinuxCriticalSection() override;
    void enter() override;
    void leave() override;

    static CriticalSection* make();

private:
    pthread_mutex_t mutex_;
};
