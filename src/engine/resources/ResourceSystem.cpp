/*
 * Loads files into numbered slots that handles share by reference count, and deletes them again
 * when memory runs over the budget. A request finds or makes the slot of a name and queues it; the
 * loader thread takes the queue in order, but a slot that someone waits for goes first. A slot
 * whose count falls to zero goes on the release list and stays usable until its turn comes. Slots,
 * queues and names are shared under lock_, while reading files and building or deleting resources
 * happen outside it. Where no loader can do the work, the asking thread loads the file itself.
 */
#include "engine/resources/ResourceSystem.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <thread>

#include "engine/core/CriticalSection.h"
#include "engine/core/Memory.h"
#include "engine/core/PlatformSystem.h"
#include "engine/core/Print.h"
#include "engine/core/StringUtils.h"
#include "engine/files/FileSystem.h"

ResourceSystem* gResourceSystem = nullptr;

const UserVarRow<ResourceSystem> ResourceSystem::kUserVars[] = {
    {&ResourceSystem::printFilesWaitingOn_, "d_printFilesWaitingOn", "0"},
};

namespace {
// Works without a platform system too, where 0 only gives up the rest of the time slice.
void pause(uint32_t milliseconds) {
    if (gPlatformSystem)
        gPlatformSystem->sleep(milliseconds);
    else if (milliseconds == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

bool onLoaderThread() { return gPlatformSystem && gPlatformSystem->isLoaderThread(); }

// Data spells one file in several ways ("Models\\Orc.mdl", "models/orc.mdl").
std::string nameKey(const std::string& name) { return pathKey(name); }
}  // namespace

ResourceSystem::ResourceSystem() : lock_(CriticalSection::create()) {}

ResourceSystem::~ResourceSystem() {
    // The loader uses members of this object until it clears running_, so nothing may be torn down
    // before that.
    if (isRunning()) {
        setExiting();
        while (running_.load()) pause(0);
    }
    // Resources deleted below may hold handles; with the system gone those
    // only reset.
    if (gResourceSystem == this) gResourceSystem = nullptr;
    for (ResourceSlot& slot : slots_) {
        delete slot.resource;
        slot.resource = nullptr;
    }
    delete lock_;
}

void ResourceSystem::init() {
    if (started_.load()) return;
    if (gCommandSystem) {
        gCommandSystem->registerCommand(
            [](const CommandArgs& args) {
                if (gResourceSystem && !args.empty()) gResourceSystem->reloadExtension(args[0], false, -1);
            },
            "s", "reloadExtension", "extension", "Reloads all resources with this extension");
        gCommandSystem->registerCommand(
            [](const CommandArgs& args) {
                if (gResourceSystem && !args.empty()) gResourceSystem->printResourceInfo(args[0]);
            },
            "s", "printResourceInfo", "resourceName", "Prints out the info for the named resource");
    }
    // Text files are read whole, have no second extension and no redirect, and may be reloaded by
    // command.
    registerType(&TextResource::create, &TextResource::createMissing, "txt", MemoryGeneral, true, "", true, nullptr);
    getVars(*this, kUserVars);
    // Both flags are set before the thread starts: the loader clears running_ as its last act, and
    // setting it afterwards could overwrite that.
    running_.store(true);
    started_.store(true);
    if (!gPlatformSystem || !gPlatformSystem->startThread(&ResourceSystem::loaderMain, this)) {
        // Without the thread every resource is loaded by the thread that asks for it.
        started_.store(false);
        printError("Couldn't start the resource loader thread\n");
    }
}

// Registering an extension again replaces its earlier entry.
void ResourceSystem::registerType(ResourceType::CreateFunction create,
                                  ResourceType::CreateMissingFunction createMissing, const std::string& extension,
                                  int32_t category, bool readWholeFile, const std::string& altExtension,
                                  bool reloadable, ResourceType::RedirectFunction redirect) {
    CriticalSectionGuard guard(lock_);
    types_[extension] = ResourceType{.create = create,
                                     .createMissing = createMissing,
                                     .redirect = redirect,
                                     .category = category,
                                     .altExtension = altExtension,
                                     .readWholeFile = readWholeFile,
                                     .reloadable = reloadable};
}

// Gives a copy, since the table may change once the lock is dropped.
bool ResourceSystem::findType(const std::string& extension, ResourceType& out) {
    CriticalSectionGuard guard(lock_);
    const ResourceType* type = findTypeLocked(extension);
    if (!type) return false;
    out = *type;
    return true;
}

// The caller holds the lock, and the pointer is good only while it does. An exact match wins over
// one that differs in letter case.
const ResourceType* ResourceSystem::findTypeLocked(const std::string& extension) const {
    auto it = types_.find(extension);
    if (it != types_.end()) return &it->second;
    // Data written on a system that ignores letter case says "TGA" as often as "tga".
    for (const auto& pair : types_)
        if (compareNoCase(pair.first, extension) == 0) return &pair.second;
    return nullptr;
}

// Needs the lock. The index freed last is used first, so an index kept without a reference may
// later stand for another file. The caller fills in the fields of a reused slot.
int32_t ResourceSystem::allocateSlot() {
    if (!freeList_.empty()) {
        int32_t index = freeList_.back();
        freeList_.pop_back();
        return index;
    }
    slots_.emplace_back();
    slots_.back().index = int32_t(slots_.size() - 1);
    return slots_.back().index;
}

// Needs the lock. Nothing is deleted here: a caller with a loaded resource detaches it first.
void ResourceSystem::freeSlotLocked(int32_t index) {
    ResourceSlot& slot = slots_[size_t(index)];
    // Several slots can share one key, so the entry is picked by its index. This comes before
    // nameKey is cleared, as the key is needed to find it.
    auto range = byName_.equal_range(slot.nameKey);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == index) {
            byName_.erase(it);
            break;
        }
    }
    // A priority left behind would pass to whatever file gets this index next.
    if (prioritySlot_ == index) prioritySlot_ = -1;
    // inQueue and onReleaseList are left as they are: they tell whether the index still stands in
    // those lists, which stays true after the slot is freed and keeps a reused slot from being
    // listed twice.
    slot.isFree = true;
    slot.loaded = false;
    slot.missing = false;
    slot.refCount = 0;
    slot.name.clear();
    slot.nameKey.clear();
    freeList_.push_back(index);
}

// Needs the lock. The flag keeps an index in the queue at most once, however often it is asked
// for.
void ResourceSystem::queueLocked(int32_t index) {
    ResourceSlot& slot = slots_[size_t(index)];
    if (slot.inQueue) return;
    slot.inQueue = true;
    loadQueue_.push_back(index);
    wakeLoader();
}

// The count is raised under the mutex so that the change cannot fall between the loader's check of
// it and its going to sleep.
void ResourceSystem::wakeLoader() {
    {
        std::lock_guard<std::mutex> guard(wakeMutex_);
        ++wakes_;
    }
    wake_.notify_one();
}

uint64_t ResourceSystem::loaderWakes() {
    std::lock_guard<std::mutex> guard(wakeMutex_);
    return wakes_;
}

// Returns at once when a wake came after seen was read: with seen 7 and the count now 8 there is
// no sleep.
void ResourceSystem::waitForWake(uint64_t seen) {
    // Bounded: a budget set meanwhile still has the release list looked at.
    std::unique_lock<std::mutex> guard(wakeMutex_);
    wake_.wait_for(guard, std::chrono::milliseconds(200), [&] { return wakes_ != seen; });
}

// The name's slot is reused when there is one, and param then has no effect: it is stored only
// with a new slot. An empty name just releases what the handle held.
void ResourceSystem::request(const std::string& name, ResourceHandle& handle, int32_t param) {
    CriticalSectionGuard guard(lock_);
    if (name.empty()) {
        releaseLocked(handle.index);
        handle.index = -1;
        return;
    }
    std::string key = nameKey(name);
    int32_t found = -1;
    auto range = byName_.equal_range(key);
    // A slot released before it was loaded is still this name's slot until
    // the loader frees it (under this lock): taking it back keeps one slot
    // a name, where a new slot at each request would pile up unloaded.
    for (auto it = range.first; it != range.second; ++it)
        if (!slots_[size_t(it->second)].isFree && (found < 0 || it->second < found)) found = it->second;
    if (found >= 0) {
        // Rescued from the release list: the list element is checked against
        // the reference count when its turn comes.
        ResourceSlot& slot = slots_[size_t(found)];
        ++slot.refCount;
        // Taken off the load queue while unreferenced: it goes back on.
        if (!slot.loaded && !slot.loading) queueLocked(found);
    } else {
        found = allocateSlot();
        ResourceSlot& slot = slots_[size_t(found)];
        slot.resource = nullptr;
        slot.name = name;
        slot.nameKey = key;
        slot.param = param;
        slot.loaded = false;
        slot.missing = false;
        slot.isFree = false;
        slot.refCount = 1;
        byName_.emplace(key, found);
        queueLocked(found);
    }
    // Released last, because the handle may already hold this very slot: its count then goes 1, 2,
    // 1 and never touches zero, which would put it on the release list.
    releaseLocked(handle.index);
    handle.index = found;
}

// Indexes out of range and free slots are ignored.
void ResourceSystem::addRef(int32_t index) {
    CriticalSectionGuard guard(lock_);
    if (index < 0 || size_t(index) >= slots_.size() || slots_[size_t(index)].isFree) return;
    ++slots_[size_t(index)].refCount;
}

void ResourceSystem::release(int32_t index) {
    CriticalSectionGuard guard(lock_);
    releaseLocked(index);
}

// Needs the lock. The count never goes below zero, and reaching zero only lists the slot: the
// resource stays until releaseNext deletes it. A slot that was rescued and dropped again while
// still listed is not added a second time.
void ResourceSystem::releaseLocked(int32_t index) {
    if (index < 0 || size_t(index) >= slots_.size()) return;
    ResourceSlot& slot = slots_[size_t(index)];
    if (slot.isFree || slot.refCount <= 0) return;
    if (--slot.refCount < 1 && !slot.onReleaseList) {
        slot.onReleaseList = true;
        releaseList_.push_back(index);
        wakeLoader();
    }
}

// Empty for a free slot too, since freeing clears the name.
std::string ResourceSystem::slotName(int32_t index) {
    CriticalSectionGuard guard(lock_);
    if (index < 0 || size_t(index) >= slots_.size()) return std::string();
    return slots_[size_t(index)].name;
}

// Counts free slots as well, so it is the bound for walking the indexes and not the number of
// files.
int32_t ResourceSystem::slotCount() {
    CriticalSectionGuard guard(lock_);
    return int32_t(slots_.size());
}

bool ResourceSystem::slotHasExtension(int32_t index, const std::string& extension) {
    CriticalSectionGuard guard(lock_);
    if (index < 0 || size_t(index) >= slots_.size()) return false;
    const ResourceSlot& slot = slots_[size_t(index)];
    return slot.loaded && hasExtension(slot.name, extension);
}

bool ResourceSystem::isSlotLoaded(int32_t index) {
    CriticalSectionGuard guard(lock_);
    if (index < 0 || size_t(index) >= slots_.size()) return false;
    const ResourceSlot& slot = slots_[size_t(index)];
    return !slot.isFree && slot.loaded;
}

// visit runs with the lock held, so requests and look-ups from other threads wait until it
// returns. Loaded slots without a resource are passed over.
void ResourceSystem::forEachLoaded(const std::string& extension, const std::function<void(Resource*)>& visit) {
    CriticalSectionGuard guard(lock_);
    for (const ResourceSlot& slot : slots_)
        if (!slot.isFree && slot.loaded && slot.resource && hasExtension(slot.name, extension)) visit(slot.resource);
}

// Returns true once the slot is loaded, even if its file was missing, and false for a bad or free
// index. waited is set only when this thread had to pause for the loader, not when it loaded the
// file itself.
bool ResourceSystem::waitForSlot(int32_t index, bool& waited) {
    waited = false;
    {
        CriticalSectionGuard guard(lock_);
        if (index < 0 || size_t(index) >= slots_.size() || slots_[size_t(index)].isFree) return false;
        if (slots_[size_t(index)].loaded) return true;
    }
    bool leftContext = false;
    // A context held by this thread is given up for the length of the wait and taken back below,
    // also when the slot turned out to be gone.
    if (!onLoaderThread() && contextHooks_.heldByThisThread && contextHooks_.heldByThisThread() &&
        contextHooks_.leave) {
        contextHooks_.leave();
        leftContext = true;
    }
    bool present = true;
    for (;;) {
        // Nobody else will load it: the loader is this thread, has ended, is
        // ending, or never started.
        if (onLoaderThread() || !isRunning() || exiting_.load()) {
            loadInline(index);
            break;
        }
        {
            CriticalSectionGuard guard(lock_);
            const ResourceSlot& slot = slots_[size_t(index)];
            if (slot.loaded) break;
            // Asked for by index without a reference, and dropped meanwhile.
            if (slot.isFree) {
                present = false;
                break;
            }
            // There is one priority for all waiting threads, so each pass puts its own index back
            // if the loader or another waiter has changed it.
            if (prioritySlot_ != index) {
                prioritySlot_ = index;
                wakeLoader();
            }
        }
        waited = true;
        pause(0);
    }
    if (leftContext && contextHooks_.enter) contextHooks_.enter();
    if (!present) return false;
    CriticalSectionGuard guard(lock_);
    // Looked up again because the slot may have been sent for reloading since the loop ended, or
    // found free by loadInline.
    return slots_[size_t(index)].loaded;
}

Resource* ResourceSystem::getResource(int32_t index) { return getResourceChecked(index, true); }

Resource* ResourceSystem::getResourceIfPresent(int32_t index) { return getResourceChecked(index, false); }

// A slot counts as missing when nothing was built for it, not even a replacement from
// createMissing. That ends the program through getResource, while getResourceIfPresent gets null.
Resource* ResourceSystem::getResourceChecked(int32_t index, bool missingIsFatal) {
    bool waited = false;
    if (!waitForSlot(index, waited)) return nullptr;
    std::string name;
    bool missing;
    Resource* resource;
    {
        CriticalSectionGuard guard(lock_);
        const ResourceSlot& slot = slots_[size_t(index)];
        missing = slot.missing;
        resource = slot.resource;
        // Only a message needs the name: the frame's look-ups of loaded
        // slots allocate nothing.
        if ((missing && missingIsFatal) || waited) name = slot.name;
    }
    if (missing && missingIsFatal && gPlatformSystem)
        gPlatformSystem->fatalError(formatString("Critical file %s not found!", name.c_str()));
    UserVar* printWaits = printFilesWaitingOn_.get();
    if (waited && printWaits && printWaits->intValue != 0 && !hasExtension(name, "sdr"))
        printMessage("Waited on %s\n", name.c_str());
    return resource;
}

// The queue alone is not enough: a slot already taken from it is still being read, and
// loadingCount_ covers that time. Without a usable loader this thread works through the queue
// itself.
void ResourceSystem::waitUntilLoaded() {
    for (;;) {
        {
            CriticalSectionGuard guard(lock_);
            if (loadQueue_.empty() && prioritySlot_ < 0 && loadingCount_ == 0) return;
        }
        if (onLoaderThread() || !isRunning() || exiting_.load()) {
            if (!loadNext()) return;
        } else {
            pause(0);
        }
    }
}

// Needs the lock. The priority goes before the queue and is not taken out of it; its queue entry
// is skipped later as already loaded.
int32_t ResourceSystem::nextToLoad() {
    if (prioritySlot_ >= 0) {
        int32_t priority = prioritySlot_;
        const ResourceSlot& slot = slots_[size_t(priority)];
        const ResourceType* kind = findTypeLocked(getExtension(slot.name));
        if (kind && kind->redirect) {
            // The kind may name another slot that has to be loaded first. With priority 12 and a
            // redirect to an unloaded slot 5, this call returns 5 and the next one, with 5 loaded,
            // returns 12.
            int32_t first = kind->redirect(slot.name, slot.param);
            if (first >= 0 && size_t(first) < slots_.size() && first != priority) {
                const ResourceSlot& other = slots_[size_t(first)];
                // The priority stays until its own turn comes.
                if (!other.loaded && !other.loading && !other.isFree && other.refCount > 0) return first;
            }
        }
        prioritySlot_ = -1;
        return priority;
    }
    if (loadQueue_.empty()) return -1;
    int32_t index = loadQueue_.front();
    loadQueue_.pop_front();
    slots_[size_t(index)].inQueue = false;
    return index;
}

// True means that an entry was taken, even if it was only dropped; false means there was nothing
// to take. While exiting, entries are dropped without loading.
bool ResourceSystem::loadNext() {
    int32_t index;
    std::string name;
    int32_t param;
    {
        CriticalSectionGuard guard(lock_);
        index = nextToLoad();
        if (index < 0) return false;
        ResourceSlot& slot = slots_[size_t(index)];
        if (slot.isFree || slot.loaded || slot.loading || slot.refCount < 1 || exiting_.load()) {
            // Released before it was loaded: nothing holds it any more.
            if (!slot.isFree && !slot.loaded && !slot.loading && slot.refCount < 1 && !slot.inQueue)
                freeSlotLocked(index);
            return true;
        }
        // Marks the slot as taken: no other thread loads it and releaseNext leaves it alone. Name
        // and param are copied because the load runs without the lock.
        slot.loading = true;
        ++loadingCount_;
        name = slot.name;
        param = slot.param;
    }
    performLoad(index, name, param);
    return true;
}

// Loads one given slot on the calling thread, whatever its place in the queue or its reference
// count. If another thread has already claimed it, this one waits for that load to end and does
// not start a second.
void ResourceSystem::loadInline(int32_t index) {
    std::string name;
    int32_t param;
    for (;;) {
        {
            CriticalSectionGuard guard(lock_);
            ResourceSlot& slot = slots_[size_t(index)];
            if (slot.loaded || slot.isFree) return;
            if (!slot.loading) {
                slot.loading = true;
                ++loadingCount_;
                name = slot.name;
                param = slot.param;
                break;
            }
        }
        pause(0);  // the loader is finishing it
    }
    performLoad(index, name, param);
}

// A maker with neither function is stored as none.
void ResourceSystem::setFileMaker(FileMaker maker) {
    std::lock_guard<std::mutex> guard(makerMutex_);
    fileMaker_ = maker.prepare || maker.step ? std::make_shared<const FileMaker>(std::move(maker)) : nullptr;
}

// The shared pointer keeps a maker alive for a thread that is using it while another one is set.
std::shared_ptr<const FileMaker> ResourceSystem::fileMaker() {
    std::lock_guard<std::mutex> guard(makerMutex_);
    return fileMaker_;
}

// Called without the lock, for a slot already marked as loading. Finds the file, builds the
// resource, then puts it in the slot in one step.
void ResourceSystem::performLoad(int32_t index, const std::string& name, int32_t param) {
    if (const std::shared_ptr<const FileMaker> maker = fileMaker(); maker && maker->prepare) maker->prepare(name);
    ResourceType kind;
    bool haveKind = findType(getExtension(name), kind);
    FileHandle* file = nullptr;
    if (haveKind && kind.readWholeFile)
        file = gFileSystem ? gFileSystem->openFile(name, FileRead, false, Asset) : nullptr;
    // The second extension is tried when the first file was not opened. The file found there is
    // built by its own kind, but under the name that was requested.
    if (!file && haveKind && !kind.altExtension.empty() && gFileSystem) {
        ResourceType altKind;
        if (findType(kind.altExtension, altKind)) {
            file = gFileSystem->openFile(replaceExtension(name, kind.altExtension), FileRead, false, Asset);
            if (file) kind = altKind;
        }
    }

    Resource* resource = nullptr;
    bool made = false;
    char* buffer = nullptr;
    if (!file) {
        // Kinds that do not read the whole file are built from the name alone, with no buffer.
        if (haveKind && !kind.readWholeFile && kind.create) {
            resource = kind.create(name, nullptr, 0, param);
            made = true;
        } else {
            printError("Couldn't find %s\n", name.c_str());
            if (haveKind && kind.createMissing) {
                resource = kind.createMissing(name);
                made = true;
            }
        }
    } else {
        int64_t size = gFileSystem->getFileSize(file);
        // The smaller of the two limits counts. A size below zero fails as well, and an empty file
        // is passed on with no buffer and size 0.
        const int64_t budget = std::min(FileSystem::sizeBudget(name), FileSystem::kMaxLoadSize);
        if (size > budget)
            printError("%s is %lld bytes, more than such a file can need (%lld)\n", name.c_str(), (long long)size,
                       (long long)budget);
        bool ok = size >= 0 && size <= budget;
        if (ok && size > 0) {
            buffer = static_cast<char*>(allocMemory(size_t(size), kind.category));
            ok = buffer && gFileSystem->read(file, size_t(size), buffer);
        }
        // closeFile stands first so that the file is closed even when reading failed.
        ok = gFileSystem->closeFile(file) && ok;
        if (ok && kind.create) {
            resource = kind.create(name, buffer, int32_t(size), param);
            made = true;
        } else if (!ok) {
            // A damaged or truncated file is never handed over half read.
            printError("Couldn't read %s\n", name.c_str());
            if (kind.createMissing) {
                resource = kind.createMissing(name);
                made = true;
            }
        }
    }
    // Decided before the slot is filled: from then on another thread may release and delete the
    // resource, and it must not be read any more.
    bool kept = buffer && resource && (resource->keepsBuffer || resource->buffer == buffer);

    {
        CriticalSectionGuard guard(lock_);
        ResourceSlot& slot = slots_[size_t(index)];
        slot.resource = resource;
        slot.loaded = true;
        // A replacement from createMissing counts as made, so a file with one is not reported as
        // missing by the slot.
        slot.missing = !made;
        slot.loading = false;
        --loadingCount_;
        // Only set now, so name() is still empty while create runs.
        if (resource) resource->slotIndex = index;
        // Released while it was loading: it waits on the list like any other.
        if (slot.refCount < 1 && !slot.onReleaseList) {
            slot.onReleaseList = true;
            releaseList_.push_back(index);
            wakeLoader();
        }
    }
    if (buffer && !kept) freeMemory(buffer);
}

// Handles one entry of the release list per call. True means an entry was taken, also when the
// slot had been requested again and was kept.
bool ResourceSystem::releaseNext() {
    if (!exiting_.load()) {
        // Unused resources stay in memory while it is within the budget: with a budget of 100
        // bytes nothing goes at 100 in use, but at 101 it does. A budget below 1 means no limit,
        // and on exit the budget is ignored.
        int64_t budget = MemorySystem::budget();
        if (budget < 1 || budget >= MemorySystem::totalBytes()) return false;
    }
    Resource* doomed = nullptr;
    {
        CriticalSectionGuard guard(lock_);
        if (releaseList_.empty()) return false;
        int32_t index = releaseList_.front();
        releaseList_.pop_front();
        ResourceSlot& slot = slots_[size_t(index)];
        slot.onReleaseList = false;
        // Detached here, under the lock, so no request can reach the resource
        // while it is deleted below.
        if (!slot.isFree && slot.refCount < 1 && !slot.loading) {
            if (slot.loaded) {
                doomed = slot.resource;
                slot.resource = nullptr;
                freeSlotLocked(index);
            } else if (!slot.inQueue) {
                freeSlotLocked(index);
            }
        }
    }
    delete doomed;
    return true;
}

// Slots keep their index and references, so handles stay good and wait for the new load, while
// pointers taken from them earlier do not outlive this call. A key of -1 takes every loaded file
// of the extension; any other key takes only resources that report it. force skips the check that
// the kind may be reloaded.
void ResourceSystem::reloadExtension(const std::string& extension, bool force, int32_t key) {
    if (!force) {
        ResourceType kind;
        if (!findType(extension, kind) || !kind.reloadable) {
            printMessage("Can't reload extension %s through this method!\n", extension.c_str());
            return;
        }
    }
    std::vector<Resource*> doomed;
    {
        CriticalSectionGuard guard(lock_);
        for (ResourceSlot& slot : slots_) {
            if (slot.isFree || !slot.loaded || !hasExtension(slot.name, extension)) continue;
            if (key != -1 && !(slot.resource && slot.resource->reloadKey() == key)) continue;
            if (slot.resource) doomed.push_back(slot.resource);
            slot.resource = nullptr;
            slot.loaded = false;
            slot.missing = false;
            queueLocked(slot.index);
        }
    }
    // Deleted after the lock is dropped, as resources may hold handles that are released with
    // them.
    for (Resource* resource : doomed) delete resource;
}

void ResourceSystem::printResourceInfo(const std::string& name) {
    if (!gFileSystem || !gFileSystem->fileExists(Asset, name)) {
        printMessage("%s file doesn't exist\n", name.c_str());
        return;
    }
    ResourceType kind;
    if (!findType(getExtension(name), kind)) {
        // Asking would end the program over a typing error.
        printMessage("%s has no resource kind\n", name.c_str());
        return;
    }
    ResourceHandle handle;
    // The handle keeps the resource referenced while its info is printed.
    request(name, handle);
    if (Resource* resource = getResource(handle)) resource->printInfo();
    handle.release();
}

// Each pass does at most one load and one release, so a long release list does not hold up new
// requests.
void ResourceSystem::loaderMain(void* raw) {
    auto* self = static_cast<ResourceSystem*>(raw);
    if (gPlatformSystem) gPlatformSystem->loaderThreadId = gPlatformSystem->currentThreadId();
    for (;;) {
        // Taken before looking, so a wake while working is not lost.
        const uint64_t seen = self->loaderWakes();
        // Read before the work: the loop ends only after a pass that began in the exiting state
        // and found nothing to release, so the release list is emptied first.
        bool wasExiting = self->exiting_.load();
        bool loaded = self->loadNext();
        bool released = self->releaseNext();
        if (wasExiting && !released) break;
        if (wasExiting) continue;
        // Files still to be made, one between loads, while nothing is asked.
        bool made = false;
        if (!loaded && !released)
            if (const std::shared_ptr<const FileMaker> maker = self->fileMaker(); maker && maker->step)
                made = maker->step();
        if (loaded || released || made) {
            pause(0);
        } else if (MemorySystem::budget() >= 1) {
            // Memory grows past a budget without anything being queued: the
            // release list is looked at again soon.
            pause(10);
        } else {
            self->waitForWake(seen);
        }
    }
    if (gPlatformSystem) gPlatformSystem->loaderThreadId = 0xffffffffu;
    // The last touch: the system may be deleted as soon as this is seen.
    self->running_.store(false);
}
