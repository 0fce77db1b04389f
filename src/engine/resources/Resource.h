#pragma once
// Loaded files shared through reference-counted handles.
#include <cstdint>
#include <string>

// Base of every loadable file kind.
class Resource {
public:
    Resource() = default;
    virtual ~Resource();
    Resource(const Resource&) = delete;
    Resource& operator=(const Resource&) = delete;

    virtual void printInfo();
    // Selects resources for ResourceSystem::reloadExtension; -1 in the base.
    virtual int32_t reloadKey() const { return -1; }
    // The file name its slot was requested by; "" before it is loaded.
    std::string name() const;

    // The file's bytes from the tracked allocator; freed with the resource.
    char* buffer = nullptr;
    int32_t size = 0;
    // Set when the resource keeps the buffer it was created from.
    bool keepsBuffer = false;
    int32_t slotIndex = -1;
};

// A text file as read: not zero-terminated, size is the file's size.
class TextResource : public Resource {
public:
    // The kind's callbacks, registered for "txt".
    static Resource* create(const std::string& name, char* buffer, int32_t size, int32_t param);
    static Resource* createMissing(const std::string& name);
    // A copy of the text followed by a zero byte (size = length + 1); an empty
    // text gives no buffer and size 0.
    static TextResource* fromString(const std::string& text);

    std::string text() const { return buffer ? std::string(buffer, size_t(size)) : std::string(); }
};

// A reference-counted slot number, -1 for none. Copies add a reference,
// destruction and release drop one. Once the resource system is gone,
// handles only reset.
class ResourceHandle {
public:
    ResourceHandle() = default;
    ResourceHandle(const ResourceHandle& other);
    ResourceHandle(ResourceHandle&& other) noexcept : index(other.index) { other.index = -1; }
    ResourceHandle& operator=(const ResourceHandle& other) { return assign(other); }
    ResourceHandle& operator=(ResourceHandle&& other) noexcept;
    ~ResourceHandle() { release(); }

    ResourceHandle& assign(const ResourceHandle& other);
    void release();
    bool isSet() const { return index >= 0; }
    // The resource, waiting for the loader when it is not ready yet.
    Resource* get() const;
    std::string name() const;

    int32_t index = -1;
};
