/*
 * Wraps a recursive pthread mutex behind the engine's lock interface.
 */
#include "platform/linux/LinuxCriticalSection.h"

LinuxCriticalSection::LinuxCriticalSection() {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&mutex_, &attr);
    // The mutex keeps its own settings after initialisation, so the attribute object can be
    // destroyed here.
    pthread_mutexattr_destroy(&attr);
}

LinuxCriticalSection::~LinuxCriticalSection() { pthread_mutex_destroy(&mutex_); }
void LinuxCriticalSection::enter() { pthread_mutex_lock(&mutex_); }
void LinuxCriticalSection::leave() { pthread_mutex_unlock(&mutex_); }
CriticalSection* LinuxCriticalSection::make() { return new LinuxCriticalSection(); }
