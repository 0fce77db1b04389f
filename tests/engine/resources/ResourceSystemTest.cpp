/*
 * These tests drive the global resource system through handles, over small files written into a
 * tree made for each test. A request gives a handle its slot, and get() then yields the loaded
 * resource, which is usually built on the loader thread. The test kinds count their constructions
 * and destructions in process-wide atomics, and the fixture zeroes these before each test. What
 * the loader does in its own time is polled for or given a pause, while what get() has waited for
 * is checked at once.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/core/Memory.h"
#include "engine/files/TestFileTree.h"
#include "engine/resources/ResourceSystem.h"

namespace {
// Atomic because the loader thread changes these while the test thread reads them.
std::atomic<int> gCreated{0};
std::atomic<int> gDeleted{0};
std::atomic<uint32_t> gCreatedOnThread{0};

// A text kind that counts its loads and notes the thread they ran on.
class CountedResource : public Resource {
public:
    ~CountedResource() override { ++gDeleted; }
    // Compared with the last argument of reloadExtension: a reload for key 3 passes this kind by,
    // one for key 7 rebuilds it.
    int32_t reloadKey() const override { return 7; }
};

// The tests read the buffer through textOf long after the load, so the resource takes the pointer
// and is marked as keeping it.
Resource* createCounted(const std::string&, char* buffer, int32_t size, int32_t) {
    ++gCreated;
    gCreatedOnThread = gPlatformSystem->currentThreadId();
    auto* resource = new CountedResource();
    resource->buffer = buffer;
    resource->size = size;
    resource->keepsBuffer = true;
    return resource;
}

// At 3 ms or more per load, a batch of requests stays queued long enough for a test to act while
// the loader is busy.
Resource* createSlow(const std::string& name, char* buffer, int32_t size, int32_t param) {
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    return createCounted(name, buffer, size, param);
}

// Deleting takes a while, so a request that arrives meanwhile is likely.
class DyingResource : public Resource {
public:
    ~DyingResource() override {
        // Set before the sleep, so a holder of the pointer can see the flag for the whole
        // millisecond that the destructor lingers.
        dying = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::atomic<bool> dying{false};
};

Resource* createDying(const std::string&, char*, int32_t, int32_t) { return new DyingResource(); }

std::string textOf(Resource* resource) {
    // The length comes from size because file bytes carry no terminator. A null resource or buffer
    // gives an empty string, so a failed load shows up as a mismatch and not as a crash.
    return resource && resource->buffer ? std::string(resource->buffer, size_t(resource->size)) : std::string();
}

class ResourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        gCreated = 0;
        gDeleted = 0;
        MemorySystem::setBudget(0);
        gResourceSystem->init();
        // The true after the extension string lets reloadExtension work on this kind without
        // force; "tex" is registered with false further down and is refused.
        gResourceSystem->registerType(&createCounted, nullptr, "cnt", MemoryGeneral, true, "", true, nullptr);
    }
    // The budget is static and outlives the fixture, so a test's tiny budget must not carry over
    // into whatever runs next.
    void TearDown() override { MemorySystem::setBudget(0); }
    // Waits (bounded) for the loader to reach a state.
    template <typename Condition>
    bool eventually(Condition condition) {
        // Gives up after 2000 sleeps of at least 1 ms, so a condition that never holds costs two
        // seconds or more.
        for (int i = 0; i < 2000; ++i) {
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // One last look, since the condition may have come true during the final sleep.
        return condition();
    }

    // As a member it is built before SetUp and destroyed after TearDown, so it outlives the
    // handles local to a test body.
    FileTree tree{{"resources"}};
};
}  // namespace

TEST_F(ResourceTest, RequestsShareOneSlotLoadedOnTheLoaderThread) {
    writeWholeFile(tree.asset("Text/story.txt"), "Once upon a time");
    ResourceHandle a, b;
    gResourceSystem->request("Text/story.txt", a);
    gResourceSystem->request("TEXT\\STORY.TXT", b);  // same name, other spelling
    // Compared before any get(), so the sharing is settled at the request and not at the load.
    EXPECT_EQ(a.index, b.index);
    auto* text = dynamic_cast<TextResource*>(a.get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "Once upon a time");
    // The name keeps the spelling of the first request.
    EXPECT_EQ(text->name(), "Text/story.txt");
    EXPECT_EQ(b.get(), text);

    // The loader thread builds resources.
    writeWholeFile(tree.asset("n.cnt"), "counted");
    ResourceHandle c;
    gResourceSystem->request("n.cnt", c);
    ASSERT_NE(c.get(), nullptr);
    EXPECT_EQ(gCreatedOnThread.load(), tree.platform->loaderThreadId);
    EXPECT_NE(gCreatedOnThread.load(), tree.platform->currentThreadId());

    // Released and asked for again before it is freed: not reloaded.
    c.release();
    EXPECT_EQ(c.index, -1);
    ResourceHandle d;
    gResourceSystem->request("n.cnt", d);
    EXPECT_EQ(textOf(d.get()), "counted");
    // Only n.cnt counts here, as the text kind doesn't touch the counter. A second load would make
    // it 2.
    EXPECT_EQ(gCreated.load(), 1);
}

TEST_F(ResourceTest, HandlesCountReferences) {
    writeWholeFile(tree.asset("h.cnt"), "h");
    MemorySystem::setBudget(1);  // every unreferenced resource goes
    ResourceHandle first;
    gResourceSystem->request("h.cnt", first);
    ASSERT_NE(first.get(), nullptr);
    {
        // The references go 1 (first), 2 (copy), 3 (assigned), then back to 2 when first is
        // released. The move hands one over without changing the count, and the end of the block
        // drops both.
        ResourceHandle copy(first);
        ResourceHandle assigned;
        assigned = copy;
        first.release();
        ResourceHandle moved(std::move(assigned));
        EXPECT_EQ(assigned.index, -1);
        // Still referenced by two handles: it stays.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // The extension matches whatever its case: the file was requested as h.cnt.
        EXPECT_TRUE(gResourceSystem->slotHasExtension(copy.index, "CNT"));
        EXPECT_EQ(gDeleted.load(), 0);
    }
    EXPECT_TRUE(eventually([] { return gDeleted.load() == 1; }));

    // A handle asked for its own name again keeps its resource.
    ResourceHandle h;
    gResourceSystem->request("h.cnt", h);
    Resource* loaded = h.get();
    // If the handle let go of its reference before taking the new one, the count would touch zero
    // and the loader, under a budget of 1, could free the resource in between.
    gResourceSystem->request("h.cnt", h);
    EXPECT_EQ(h.get(), loaded);
    gResourceSystem->request("", h);
    EXPECT_EQ(h.index, -1);
    EXPECT_EQ(h.get(), nullptr);
}

TEST_F(ResourceTest, MissingTextFileGivesAnEmptyResourceAndAnError) {
    ResourceHandle handle;
    gResourceSystem->request("Text/Missing.txt", handle);
    auto* text = dynamic_cast<TextResource*>(handle.get());
    ASSERT_NE(text, nullptr);
    // A missing text file still yields an object, so users must look at the size or buffer and not
    // only at the pointer.
    EXPECT_EQ(text->size, 0);
    EXPECT_EQ(text->buffer, nullptr);
    EXPECT_NE(tree.log().find("Couldn't find Text/Missing.txt\n"), std::string::npos);

    // A kind without a substitute: the user of the file ends the program. The
    // child must run its own loader thread, so it starts afresh.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The expected message is a regular expression matched against the child's error output, and
    // the exit code must be 1.
    EXPECT_EXIT(
        {
            ResourceHandle gone;
            gResourceSystem->request("gone.cnt", gone);
            gone.get();
        },
        ::testing::ExitedWithCode(1), "Critical file gone.cnt not found!");
}

TEST_F(ResourceTest, BudgetDecidesWhetherReleasedResourcesAreFreed) {
    writeWholeFile(tree.asset("a.cnt"), "a");
    writeWholeFile(tree.asset("b.cnt"), "b");
    // Leaves 128 MiB of headroom above what is in use now, so the release below puts no pressure
    // on the budget.
    MemorySystem::setBudget(MemorySystem::totalBytes() + (int64_t(128) << 20));
    ResourceHandle a;
    gResourceSystem->request("a.cnt", a);
    ASSERT_NE(a.get(), nullptr);
    // Saved first because release() sets the handle's index to -1.
    int32_t slot = a.index;
    a.release();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_TRUE(gResourceSystem->slotHasExtension(slot, "cnt"));  // under budget: kept
    EXPECT_EQ(gDeleted.load(), 0);

    MemorySystem::setBudget(1);
    EXPECT_TRUE(eventually([&] { return !gResourceSystem->slotHasExtension(slot, "cnt"); }));
    // The loader empties the slot first and deletes the resource just after.
    EXPECT_TRUE(eventually([&] { return gDeleted.load() == 1; }));
    EXPECT_EQ(gDeleted.load(), 1);
    // A freed slot is used again.
    ResourceHandle b;
    gResourceSystem->request("b.cnt", b);
    EXPECT_EQ(b.index, slot);
    EXPECT_EQ(textOf(b.get()), "b");
}

TEST_F(ResourceTest, AlternativeExtensionLoadsWhenTheFileIsMissing) {
    gResourceSystem->registerType(&createCounted, nullptr, "tex", MemoryGraphics, true, "alt", false, nullptr);
    gResourceSystem->registerType(&createSlow, nullptr, "alt", MemoryGraphics, true, "", false, nullptr);
    writeWholeFile(tree.asset("Textures/bat.alt"), "alternative");
    ResourceHandle handle;
    gResourceSystem->request("Textures/bat.tex", handle);
    // Only the .alt file was written, so this text can come from nowhere but the substitute
    // extension.
    EXPECT_EQ(textOf(handle.get()), "alternative");
    // Not reloadable without force.
    gResourceSystem->reloadExtension("tex", false, -1);
    EXPECT_NE(tree.log().find("Can't reload extension tex through this method!"), std::string::npos);
}

TEST_F(ResourceTest, AWaitedSlotJumpsTheQueue) {
    gResourceSystem->registerType(&createSlow, nullptr, "slw", MemoryGeneral, true, "", false, nullptr);
    const int count = 200;
    std::vector<ResourceHandle> handles(count);
    for (int i = 0; i < count; ++i) {
        std::string name = "q" + std::to_string(i) + ".slw";
        writeWholeFile(tree.asset(name), name);
        gResourceSystem->request(name, handles[size_t(i)]);
    }
    EXPECT_EQ(textOf(handles.back().get()), "q199.slw");
    // In plain queue order the last of 200 files would load after all the others, with the count
    // at 200. Fewer than 100 loads shows that get() moved it forward.
    EXPECT_LT(gCreated.load(), count / 2);
    gResourceSystem->waitUntilLoaded();
    // Exactly 200: the jump neither lost a queued load nor ran one twice.
    EXPECT_EQ(gCreated.load(), count);
}

// A name asked for and let go while the loader is busy elsewhere keeps one
// slot, and the last request still gets it loaded.
TEST_F(ResourceTest, ANameReleasedBeforeItsLoadKeepsOneSlot) {
    gResourceSystem->registerType(&createSlow, nullptr, "slw", MemoryGeneral, true, "", false, nullptr);
    // Fifty slow loads give the loader at least 150 ms of work, so the loop below most likely runs
    // before spark.cnt is reached.
    std::vector<ResourceHandle> busy(50);
    for (size_t i = 0; i < busy.size(); ++i) {
        const std::string name = "b" + std::to_string(i) + ".slw";
        writeWholeFile(tree.asset(name), name);
        gResourceSystem->request(name, busy[i]);
    }
    writeWholeFile(tree.asset("spark.cnt"), "spark");
    ResourceHandle held;
    gResourceSystem->request("spark.cnt", held);
    // Noted before the loop: a release and request that took a new slot would change the index or
    // raise the slot count.
    const int32_t index = held.index, slots = gResourceSystem->slotCount();
    for (int i = 0; i < 20; ++i) {
        held.release();
        gResourceSystem->request("spark.cnt", held);
        EXPECT_EQ(held.index, index);
    }
    EXPECT_EQ(gResourceSystem->slotCount(), slots);
    EXPECT_EQ(textOf(held.get()), "spark");
    gResourceSystem->waitUntilLoaded();
}

TEST_F(ResourceTest, ReloadRebuildsMatchingResources) {
    writeWholeFile(tree.asset("r.cnt"), "one");
    ResourceHandle handle;
    gResourceSystem->request("r.cnt", handle);
    EXPECT_EQ(textOf(handle.get()), "one");
    writeWholeFile(tree.asset("r.cnt"), "two");
    gResourceSystem->reloadExtension("cnt", false, 3);  // other key: untouched
    EXPECT_EQ(textOf(handle.get()), "one");
    gResourceSystem->reloadExtension("CNT", true, 7);
    // The same handle now gives the new resource, so a pointer from an earlier get() must not be
    // used after a reload.
    EXPECT_EQ(textOf(handle.get()), "two");
    // Two builds, the first load and the rebuild, against one deletion, that of the replaced
    // resource.
    EXPECT_EQ(gCreated.load(), 2);
    EXPECT_EQ(gDeleted.load(), 1);
}

TEST_F(ResourceTest, FreeingNeverHandsOutADyingResource) {
    gResourceSystem->registerType(&createDying, nullptr, "dyg", MemoryGeneral, true, "", false, nullptr);
    writeWholeFile(tree.asset("busy.dyg"), "busy text");
    MemorySystem::setBudget(1);  // the loader frees whatever is released at once
    for (int i = 0; i < 200; ++i) {
        ResourceHandle handle;
        gResourceSystem->request("busy.dyg", handle);
        auto* resource = static_cast<DyingResource*>(handle.get());
        ASSERT_NE(resource, nullptr);
        ASSERT_FALSE(resource->dying.load()) << "iteration " << i;
        handle.release();
        // Varied pauses land the next request at varied points of the free.
        std::this_thread::sleep_for(std::chrono::microseconds(i % 8 * 150));
    }
}

TEST_F(ResourceTest, ShutdownFreesUnreferencedResourcesAndEndsTheLoader) {
    writeWholeFile(tree.asset("kept.cnt"), "k");
    writeWholeFile(tree.asset("dropped.cnt"), "d");
    // Ample budget, so the dropped resource stays until shutdown frees it.
    MemorySystem::setBudget(MemorySystem::totalBytes() + (int64_t(128) << 20));
    ResourceHandle kept, dropped;
    gResourceSystem->request("kept.cnt", kept);
    gResourceSystem->request("dropped.cnt", dropped);
    ASSERT_NE(kept.get(), nullptr);
    ASSERT_NE(dropped.get(), nullptr);
    dropped.release();
    EXPECT_TRUE(gResourceSystem->isRunning());
    gResourceSystem->setExiting();
    EXPECT_TRUE(eventually([] { return !gResourceSystem->isRunning(); }));
    // Only the dropped one: kept is still referenced and survives the end of the loader.
    EXPECT_EQ(gDeleted.load(), 1);  // budget or not
    EXPECT_EQ(tree.platform->loaderThreadId, 0xffffffffu);
    // With the loader gone, a new request is loaded by the asker.
    writeWholeFile(tree.asset("late.txt"), "late");
    ResourceHandle late;
    gResourceSystem->request("late.txt", late);
    EXPECT_EQ(textOf(late.get()), "late");
    delete gResourceSystem;
    EXPECT_EQ(gResourceSystem, nullptr);
    // Deleting the system frees kept too, although a handle still refers to it. The late text
    // isn't of the counting kind.
    EXPECT_EQ(gDeleted.load(), 2);
    kept.release();  // the system is gone: the handle only resets
    late.release();
    EXPECT_EQ(kept.index, -1);
}

TEST_F(ResourceTest, ConsoleCommandsAndTheWaitReport) {
    writeWholeFile(tree.asset("Text/info.txt"), "info");
    writeWholeFile(tree.asset("c.cnt"), "one");
    gCommandSystem->executeLine("printResourceInfo Text/info.txt", false);
    gCommandSystem->executeLine("printResourceInfo nothere.txt", false);
    std::string log = tree.log();
    EXPECT_NE(log.find("This type doesn't support printInfo yet (ask a programmer if really needed)"),
              std::string::npos);
    EXPECT_NE(log.find("nothere.txt file doesn't exist\n"), std::string::npos);

    ResourceHandle handle;
    gResourceSystem->request("c.cnt", handle);
    EXPECT_EQ(textOf(handle.get()), "one");
    writeWholeFile(tree.asset("c.cnt"), "two");
    gCommandSystem->executeLine("reloadExtension cnt", false);
    // The command gives no key, yet the resource with key 7 is rebuilt.
    EXPECT_EQ(textOf(handle.get()), "two");

    gUserVarSystem->setTextByName("d_printFilesWaitingOn", "1");
    gResourceSystem->registerType(&createSlow, nullptr, "slw", MemoryGeneral, true, "", false, nullptr);
    writeWholeFile(tree.asset("w.slw"), "w");
    writeWholeFile(tree.asset("w.sdr"), "s");
    // Slow as well, so that get() probably has to wait for it and its absence from the report
    // means something.
    gResourceSystem->registerType(&createSlow, nullptr, "sdr", MemoryGeneral, true, "", false, nullptr);
    ResourceHandle waitedOn, shader;
    gResourceSystem->request("w.slw", waitedOn);
    gResourceSystem->request("w.SDR", shader);
    waitedOn.get();
    shader.get();
    log = tree.log();
    EXPECT_NE(log.find("Waited on w.slw\n"), std::string::npos);
    // Waits for the sdr extension are left out of the report, even when it is asked for in
    // capitals.
    EXPECT_EQ(log.find("Waited on w.SDR"), std::string::npos);
}

TEST(TextResource, FromString) {
    TextResource* text = TextResource::fromString("abc");
    ASSERT_NE(text, nullptr);
    // Three characters and the terminator, unlike text loaded from a file, whose size is the bare
    // byte count.
    EXPECT_EQ(text->size, 4);
    EXPECT_STREQ(text->buffer, "abc");
    delete text;
    TextResource* empty = TextResource::fromString("");
    // Empty text gets no buffer at all, so the size is 0 and not 1 for a lone terminator.
    EXPECT_EQ(empty->size, 0);
    EXPECT_EQ(empty->buffer, nullptr);
    delete empty;
}
