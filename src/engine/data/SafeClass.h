#pragma once
// Safe pointers: a pointer to a SafeClass registers itself with its target,
// and the target clears every registered pointer when it is destroyed, so
// nobody uses a dead object. Safe pointers and their targets belong to the
// main thread.
#include <cstdint>
#include <vector>

#include "engine/data/SimpleData.h"

class SafePointerBase;

class SafeClass : public SimpleData {
public:
    SafeClass() = default;
    // Pointers stay with the object they were aimed at, never with a copy.
    SafeClass(const SafeClass& other) : SimpleData(other) {}
    SafeClass& operator=(const SafeClass& other) {
        SimpleData::operator=(other);
        return *this;
    }
    // Sets every registered pointer to null.
    ~SafeClass() override;

    size_t safePointerCount() const { return pointers_.size(); }

private:
    friend class SafePointerBase;
    std::vector<SafePointerBase*> pointers_;
};

// The untyped half of SafePointer. Each pointer remembers its slot in the
// target's list, so registering and unregistering take constant time.
class SafePointerBase {
public:
    SafePointerBase() = default;
    SafePointerBase(const SafePointerBase& other) { assignTarget(other.target_); }
    SafePointerBase& operator=(const SafePointerBase& other) {
        if (this != &other) assignTarget(other.target_);
        return *this;
    }
    ~SafePointerBase() { assignTarget(nullptr); }

protected:
    // Unregisters from the old target, then registers with the new one.
    void assignTarget(SafeClass* target);
    SafeClass* target_ = nullptr;

private:
    friend class SafeClass;
    size_t slot_ = 0;
};

template <typename T>
class SafePointer : public SafePointerBase {
public:
    SafePointer() = default;
    SafePointer(T* target) { assignTarget(target); }  // NOLINT: converts like a plain pointer
    SafePointer& operator=(T* target) {
        assignTarget(target);
        return *this;
    }

    // An empty pointer gets its target and registers with it.
    void initTo(T* target) { assignTarget(target); }
    // Unregisters from the old target, then registers with the new one; a
    // null target registers nothing.
    void assign(T* target) { assignTarget(target); }

    T* get() const { return static_cast<T*>(target_); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    operator T*() const { return get(); }  // NOLINT
};
