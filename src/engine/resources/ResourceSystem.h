#pragma once
// The resource manager: files requested by name are loaded on the loader
// thread by the kind registered for their extension, shared through
// reference counts, and freed once unreferenced and over the memory budget.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/console/UserVarTable.h"
#include "engine/resources/Resource.h"

class CriticalSection;

struct ResourceType {
    using CreateFunction = Resource* (*)(const std::string& name, char* buffer, int32_t size, int32_t param);
    using CreateMissingFunction = Resource* (*)(const std::string& name);
    // The slot that must be loaded before this one, or -1.
    using RedirectFunction = int32_t (*)(const std::string& name, int32_t param);

    CreateFunction create = nullptr;
    CreateMissingFunction createMissing = nullptr;
    RedirectFunction redirect = nullptr;
    int32_t category = 1;
    std::string altExtension;
    bool readWholeFile = true;
    bool reloadable = false;
};

struct ResourceSlot {
    Resource* resource = nullptr;
    std::string name;
    std::string nameKey;  // pathKey of the name: slots match names ignoring case and slash kind
    bool loaded = false;
    int32_t refCount = 0;
    int32_t index = -1;
    bool missing = false;
    int32_t param = 0;
    // Bookkeeping of the queues; a slot index may sit in a list after its
    // state moved on, so every list element is checked against these.
    bool isFree = false;
    bool inQueue = false;
    bool loading = false;
    bool onReleaseList = false;
};

// How a thread that waits for a resource hands the rendering context to the
// loader (which may upload textures) and takes it back. Installed by the
// graphics system; without it nothing is handed over.
struct RenderContextHooks {
    bool (*heldByThisThread)() = nullptr;
    void (*leave)() = nullptr;
    void (*enter)() = nullptr;
};

// Files made from others before they can be read, such as the textures the
// graphics builds from the artists' images: `prepare` makes the named file
// first when it is still to be made, on the thread about to read it; `step`
// makes one more in the loader thread's idle time and answers false once
// nothing is left. Both may run on any thread.
struct FileMaker {
    std::function<void(const std::string& name)> prepare;
    std::function<bool()> step;
};

class ResourceSystem {
public:
    ResourceSystem();
    ~ResourceSystem();
    ResourceSystem(const ResourceSystem&) = delete;
    ResourceSystem& operator=(const ResourceSystem&) = delete;

    // Starts the loader thread, registers the commands reloadExtension and
    // printResourceInfo, the "txt" kind and d_printFilesWaitingOn.
    void init();
    void registerType(ResourceType::CreateFunction create, ResourceType::CreateMissingFunction createMissing,
                      const std::string& extension, int32_t category, bool readWholeFile,
                      const std::string& altExtension, bool reloadable, ResourceType::RedirectFunction redirect);

    // Points handle at the slot of name (sharing a slot already there),
    // queueing the file when it is new; the handle's old slot is released.
    // An empty name only releases.
    void request(const std::string& name, ResourceHandle& handle, int32_t param = 0);
    void addRef(int32_t index);
    void release(int32_t index);
    // The resource, waiting for the loader when needed; null for -1. A file
    // that was missing with no substitute ends the program.
    Resource* getResource(const ResourceHandle& handle) { return getResource(handle.index); }
    Resource* getResource(int32_t index);
    // As getResource, but a file that was missing gives null: for parts whose
    // absence the user copes with.
    Resource* getResourceIfPresent(int32_t index);
    std::string slotName(int32_t index);
    int32_t slotCount();
    // The slot is loaded and its name has that extension (letter case ignored).
    bool slotHasExtension(int32_t index, const std::string& extension);
    // The slot has finished loading (also when its file was missing); asked
    // under the lock, never waiting for the loader.
    bool isSlotLoaded(int32_t index);
    // Calls visit for the resource of every loaded slot whose name has that
    // extension, under the lock: no resource goes while it is visited. visit
    // must not call back into the resource system.
    void forEachLoaded(const std::string& extension, const std::function<void(Resource*)>& visit);
    // Returns once nothing is queued or being loaded.
    void waitUntilLoaded();
    // Deletes the loaded resources of that extension (and reload key, unless
    // -1) and queues them again. Without force only reloadable kinds.
    void reloadExtension(const std::string& extension, bool force, int32_t key);
    void printResourceInfo(const std::string& name);

    // Shutdown: the loader frees every unreferenced resource, loads nothing
    // more and ends; wait while isRunning().
    void setExiting() {
        exiting_.store(true);
        wakeLoader();
    }
    bool isRunning() const { return started_.load() && running_.load(); }
    void setContextHooks(const RenderContextHooks& hooks) { contextHooks_ = hooks; }
    // Replaces the file maker; an empty one makes nothing.
    void setFileMaker(FileMaker maker);
    const RenderContextHooks& contextHooks() const { return contextHooks_; }

private:
    static void loaderMain(void* self);
    bool loadNext();
    bool releaseNext();
    int32_t nextToLoad();
    void loadInline(int32_t index);
    void performLoad(int32_t index, const std::string& name, int32_t param);
    bool findType(const std::string& extension, ResourceType& out);
    const ResourceType* findTypeLocked(const std::string& extension) const;
    // Lock held for these.
    int32_t allocateSlot();
    void freeSlotLocked(int32_t index);
    void releaseLocked(int32_t index);
    void queueLocked(int32_t index);
    Resource* getResourceChecked(int32_t index, bool missingIsFatal);
    // Waits until the slot is loaded; false for an index without a slot.
    bool waitForSlot(int32_t index, bool& waited);
    // The loader sleeps until something is queued, released or asked first,
    // instead of looking every few milliseconds.
    void wakeLoader();
    uint64_t loaderWakes();
    void waitForWake(uint64_t seen);

    std::map<std::string, ResourceType> types_;
    std::atomic<bool> running_{true};
    std::atomic<bool> exiting_{false};
    std::atomic<bool> started_{false};
    std::vector<ResourceSlot> slots_;
    std::deque<int32_t> loadQueue_;
    std::deque<int32_t> releaseList_;
    std::vector<int32_t> freeList_;
    std::unordered_multimap<std::string, int32_t> byName_;
    int32_t prioritySlot_ = -1;
    int32_t loadingCount_ = 0;
    CriticalSection* lock_ = nullptr;
    std::mutex wakeMutex_;
    std::condition_variable wake_;
    uint64_t wakes_ = 0;
    RenderContextHooks contextHooks_;
    std::shared_ptr<const FileMaker> fileMaker();
    std::mutex makerMutex_;
    std::shared_ptr<const FileMaker> fileMaker_;
    static const UserVarRow<ResourceSystem> kUserVars[];
    // "Waited on %s" is printed for each wait while it is set.
    UserVarRef printFilesWaitingOn_;
};

extern ResourceSystem* gResourceSystem;
