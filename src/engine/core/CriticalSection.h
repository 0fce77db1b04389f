#pragma once

// A lock that the thread holding it may enter again; it is left as often as
// it was entered.
class CriticalSection {
public:
    virtual ~CriticalSection() = default;
    virtual void enter() = 0;
    virtual void leave() = 0;

    // Makes a lock of the platform's kind. The platform layer installs the
    // factory before any system is created.
    static CriticalSection* create();
    using Factory = CriticalSection* (*)();
    static void setFactory(Factory factory);
    static Factory factory();
};

// Holds a lock for one scope.
class CriticalSectionGuard {
public:
    explicit CriticalSectionGuard(CriticalSection* lock) : lock_(lock) {
        if (lock_) lock_->enter();
    }
    ~CriticalSectionGuard() {
        if (lock_) lock_->leave();
    }
    CriticalSectionGuard(const CriticalSectionGuard&) = delete;
    CriticalSectionGuard& operator=(const CriticalSectionGuard&) = delete;

private:
    CriticalSection* lock_;
};
