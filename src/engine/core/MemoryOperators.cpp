// The program's global allocation functions, over the tracked heap. A file of
// their own: with shared subsystem libraries they are linked into each
// executable, where they take precedence over any other definition (the
// sanitizer runtime's among them).
#include <new>

#include "engine/core/Memory.h"

namespace {

// Every throwing form ends here, the plain ones with alignment 0. Each failed pass reads the new
// handler again, because a handler may free memory, install another handler or remove itself. The
// loop ends with a block, with std::bad_alloc once no handler is set, or with whatever the handler
// throws.
void* newOrThrow(size_t size, size_t alignment) {
    for (;;) {
        if (void* block = allocMemoryAligned(size, alignment, MemoryGeneral)) return block;
        std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}

}  // namespace

void* operator new(size_t size) { return newOrThrow(size, 0); }
void* operator new[](size_t size) { return newOrThrow(size, 0); }
void* operator new(size_t size, std::align_val_t al) { return newOrThrow(size, static_cast<size_t>(al)); }
void* operator new[](size_t size, std::align_val_t al) { return newOrThrow(size, static_cast<size_t>(al)); }
// The nothrow forms hand the heap's null straight to the caller, since no exception may leave
// them.
void* operator new(size_t size, const std::nothrow_t&) noexcept { return allocMemory(size, MemoryGeneral); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return allocMemory(size, MemoryGeneral); }
void* operator new(size_t size, std::align_val_t al, const std::nothrow_t&) noexcept {
    return allocMemoryAligned(size, static_cast<size_t>(al), MemoryGeneral);
}
void* operator new[](size_t size, std::align_val_t al, const std::nothrow_t&) noexcept {
    return allocMemoryAligned(size, static_cast<size_t>(al), MemoryGeneral);
}
void operator delete(void* block) noexcept { freeMemory(block); }
void operator delete[](void* block) noexcept { freeMemory(block); }
// The size must be the one given to new: the release is counted from it, not from the header. A
// request of 10 is charged (10 + 11) & ~3 = 20 bytes, and a delete with size 10 takes off the same
// 20.
void operator delete(void* block, size_t size) noexcept { freeNewBlock(block, size); }
void operator delete[](void* block, size_t size) noexcept { freeNewBlock(block, size); }
// The alignment goes unused, as the header sits right before the user data whatever the alignment.
void operator delete(void* block, std::align_val_t) noexcept { freeMemory(block); }
void operator delete[](void* block, std::align_val_t) noexcept { freeMemory(block); }
void operator delete(void* block, size_t size, std::align_val_t) noexcept { freeNewBlock(block, size); }
void operator delete[](void* block, size_t size, std::align_val_t) noexcept { freeNewBlock(block, size); }
// A new expression calls the nothrow deletes itself when the constructor throws.
void operator delete(void* block, const std::nothrow_t&) noexcept { freeMemory(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { freeMemory(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { freeMemory(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { freeMemory(block); }
