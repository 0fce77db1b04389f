/*
 * Manages what a loaded file owns and how handles count their references. A resource frees its own
 * buffer when it is deleted. A handle stores only a slot number, and the counting and the look-up
 * go through gResourceSystem, so a handle does nothing but reset once that pointer is null.
 */
#include "engine/resources/Resource.h"

#include <cstring>

#include "engine/core/Memory.h"
#include "engine/core/Print.h"
#include "engine/resources/ResourceSystem.h"

Resource::~Resource() {
    if (buffer) freeMemory(buffer);
    buffer = nullptr;
}

void Resource::printInfo() {
    printMessage("This type doesn't support printInfo yet (ask a programmer if really needed)\n");
}

std::string Resource::name() const {
    return gResourceSystem && slotIndex >= 0 ? gResourceSystem->slotName(slotIndex) : std::string();
}

Resource* TextResource::create(const std::string& name, char* buffer, int32_t size, int32_t param) {
    (void)name, (void)param;
    auto* resource = new TextResource();
    resource->buffer = buffer;
    resource->size = buffer ? size : 0;
    resource->keepsBuffer = true;
    return resource;
}

Resource* TextResource::createMissing(const std::string& name) {
    (void)name;
    return new TextResource();
}

// When the allocation fails the result is the same as for an empty text: no buffer and size 0.
// Otherwise "abc" gives size 4, and text() returns the closing zero as its fourth character.
TextResource* TextResource::fromString(const std::string& text) {
    auto* resource = new TextResource();
    resource->keepsBuffer = true;
    if (text.empty()) return resource;
    resource->buffer = static_cast<char*>(allocMemory(text.size() + 1, MemoryGeneral));
    if (!resource->buffer) return resource;
    std::memcpy(resource->buffer, text.data(), text.size());
    resource->buffer[text.size()] = 0;
    resource->size = int32_t(text.size() + 1);
    return resource;
}

ResourceHandle::ResourceHandle(const ResourceHandle& other) : index(other.index) {
    if (index >= 0 && gResourceSystem) gResourceSystem->addRef(index);
}

// The reference changes hands without touching its count: the old slot is released, and the other
// handle is set to -1 so its destructor drops nothing.
ResourceHandle& ResourceHandle::operator=(ResourceHandle&& other) noexcept {
    if (this != &other) {
        release();
        index = other.index;
        other.index = -1;
    }
    return *this;
}

ResourceHandle& ResourceHandle::assign(const ResourceHandle& other) {
    if (this == &other) return *this;
    // Reference the new slot first: both may be the same slot.
    int32_t old = index;
    index = other.index;
    // With two handles on one slot the count goes 2, 3, 2.
    if (gResourceSystem) {
        if (index >= 0) gResourceSystem->addRef(index);
        if (old >= 0) gResourceSystem->release(old);
    }
    return *this;
}

void ResourceHandle::release() {
    if (index >= 0 && gResourceSystem) gResourceSystem->release(index);
    index = -1;
}

Resource* ResourceHandle::get() const { return gResourceSystem ? gResourceSystem->getResource(index) : nullptr; }

std::string ResourceHandle::name() const { return gResourceSystem ? gResourceSystem->slotName(index) : std::string(); }
