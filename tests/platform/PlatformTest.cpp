/*
 * Runs the Linux platform classes and their text helpers on the real machine: locks, clock,
 * threads, the instance lock, links, system information and user folders. There is no shared
 * fixture; each test builds the objects it needs. Because real threads and clocks are involved,
 * the tests poll with an upper limit or check ranges where exact timing cannot be known. The
 * folder test changes environment variables, which belong to the whole process.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "driver/Driver.h"
#include "engine/console/DebugSystem.h"
#include "engine/core/PlatformSystem.h"
#include "engine/core/SystemInfo.h"
#include "engine/files/FileSystem.h"
#include "platform/linux/LinuxCriticalSection.h"
#include "platform/linux/LinuxFileSystem.h"
#include "platform/linux/LinuxPlatformSystem.h"
#include "platform/linux/LinuxSystemInfo.h"
#include "platform/linux/LinuxTimerSystem.h"

TEST(CriticalSection, IsRecursiveAndExcludesOtherThreads) {
    LinuxCriticalSection lock;
    lock.enter();
    lock.enter();  // the holder may enter again
    std::atomic<bool> otherGotIn{false};
    // The second thread blocks in enter until the lock has been left as often as it was entered.
    // The sleep gives it time to get there; if it is slow, the check below still passes.
    std::thread other([&] {
        lock.enter();
        otherGotIn = true;
        lock.leave();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    lock.leave();
    EXPECT_FALSE(otherGotIn.load());  // still held once
    // Must come before join, or both threads would wait for each other.
    lock.leave();
    other.join();
    EXPECT_TRUE(otherGotIn.load());
}

TEST(Timer, StartsNearTheWrapAndWraps) {
    // A second before the wrap, so a loaded machine cannot pass it before
    // the first reading; then read until the clock has come round.
    LinuxTimerSystem timer(4294967295u - 1000);
    const uint32_t first = timer.currentTimeMs();
    ASSERT_GE(first, 4294967295u - 1000);
    uint32_t second = first;
    // At most 1000 rounds of 10 ms, so a clock that never wraps fails the test instead of hanging
    // it.
    for (int i = 0; i < 1000 && second >= first; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        second = timer.currentTimeMs();
    }
    EXPECT_LT(second, first);  // wrapped
    // The difference has to be taken across the wrap: from 900 ms before it to 5 ms after it is
    // about 905, not a huge or negative number.
    const uint32_t elapsed = elapsedMs(first, second, timer.wrapValue);
    EXPECT_GE(elapsed, 4294967295u - first);
    EXPECT_LT(elapsed, 10000u);
}

TEST(Platform, TimeOfDayTextUsesATwelveHourClock) {
    EXPECT_EQ(timeOfDayText(0, 5), "12:05");
    // An hour of one digit is padded with a space to keep the width, and hour 0 reads as 12.
    EXPECT_EQ(timeOfDayText(13, 7), " 1:07");
    EXPECT_EQ(timeOfDayText(12, 30), "12:30");
    EXPECT_EQ(timeOfDayText(23, 59), "11:59");
    EXPECT_EQ(ceilToInt(1.2f), 2);
    // Rounding goes towards plus infinity, so -1.5 becomes -1 and not -2.
    EXPECT_EQ(ceilToInt(-1.5f), -1);
}

TEST(Platform, ByteOrderAndFloatsRoundTrip) {
    LinuxPlatformSystem platform;
    EXPECT_FALSE(platform.isBigEndian());
    EXPECT_FALSE(platform.isWindows());
    // The float travels as a 32-bit integer and is read back through a pointer to it; the double
    // does the same in 64 bits.
    uint32_t stored = platform.writeFloat(1.5f);
    EXPECT_EQ(platform.readFloat(&stored), 1.5f);
    uint64_t storedD = platform.writeDouble(-2.25);
    EXPECT_EQ(platform.readDouble(&storedD), -2.25);
    EXPECT_EQ(platform.readS32(platform.writeS32(-7)), -7);
}

TEST(Platform, SecondCopyFindsTheInstanceLockTaken) {
    TempFolder temp("thornvale-lock-");
    const std::string& folder = temp.path;
    LinuxPlatformSystem first, second;
    EXPECT_TRUE(first.acquireInstanceLock(folder));
    // Both objects live in one process, so the lock has to belong to the object; one held by the
    // process as a whole would let the second in.
    EXPECT_FALSE(second.acquireInstanceLock(folder));
    first.releaseInstanceLock();
    EXPECT_TRUE(second.acquireInstanceLock(folder));
}

TEST(Platform, ThreadsRunAndHaveTheirOwnIds) {
    LinuxPlatformSystem platform;
    // The thread function captures nothing, so it reaches the test through statics. They are set
    // again on each run, before the thread starts.
    static std::atomic<uint32_t> seen;
    static LinuxPlatformSystem* p;
    seen = 0;
    p = &platform;
    ASSERT_TRUE(platform.startThread([](void*) { seen = p->currentThreadId(); }, nullptr));
    // Waits up to a second; 0 means the thread has not reported yet, so a real id must not be 0.
    for (int i = 0; i < 200 && seen == 0; ++i) platform.sleep(5);
    EXPECT_NE(seen.load(), 0u);
    EXPECT_NE(seen.load(), platform.currentThreadId());
    platform.loaderThreadId = seen.load();
    EXPECT_FALSE(platform.isLoaderThread());
}

TEST(Platform, MailLinkEncodesTheBody) {
    EXPECT_EQ(buildMailLink("a@b.org", "", "", false), "mailto:a@b.org");
    EXPECT_EQ(buildMailLink("a@b.org", "Hi", "x&y\nz", false), "mailto:a@b.org?subject=Hi&body=x%26y%0az");
    // With the last argument true the link carries a fixed notice in place of the body text.
    std::string viaClipboard = buildMailLink("a@b.org", "", "long", true);
    EXPECT_NE(viaClipboard.find("&body=The%20message%20body%20was%20too%20big"), std::string::npos);
    // "http://" in front unless already there; nothing in the address can
    // become an option, another scheme or a second argument.
    EXPECT_EQ(buildUrl("example.org/a b"), "http://example.org/a%20b");
    EXPECT_EQ(buildUrl("https://x.org"), "https://x.org");
    EXPECT_EQ(buildUrl("file:///etc/passwd"), "http://file:///etc/passwd");
    EXPECT_EQ(buildUrl("-x\"y"), "http://-x%22y");
}

TEST(Platform, FatalErrorLogsAndExitsWithOne) {
    // The block runs in a child process, so the exit does not end the test program; the message is
    // looked for in the child's error output.
    EXPECT_EXIT(
        {
            SystemsEnvironment systems(SystemsSetup{.enterBase = false, .dialogs = false, .registerCommands = true});
            gPlatformSystem->fatalError("Boom happened");
        },
        ::testing::ExitedWithCode(1), "Critical Error: Boom happened");
}

TEST(SystemInfo, FeatureListText) {
    LinuxSystemInfo info;
    EXPECT_EQ(info.featureListText(), "");
    info.setFeature(FeatureFPU);
    info.setFeature(FeatureMMX);
    info.setFeature(FeatureSSE3);
    info.setFeature(99);  // out of range: ignored
    EXPECT_EQ(info.featureListText(), "FPU, MMX, SSE3");
}

// The values differ from machine to machine, so the checks only ask for something plausible. The
// drives are gathered but not compared.
TEST(SystemInfo, ReadsThisMachine) {
    LinuxSystemInfo info;
    info.gatherOs();
    info.gatherProcessor();
    info.gatherMemory();
    info.gatherDrives();
    info.gatherIdentity();
    EXPECT_NE(info.osName.find("Linux"), std::string::npos);
    EXPECT_GT(info.processor.processorCount, 0);
    EXPECT_GT(info.ramMegabytes, 0);
#if defined(__x86_64__)
    EXPECT_FALSE(info.processor.typeText.empty());
    EXPECT_TRUE(info.hasFeature(FeatureSSE2));  // every x86-64 has it
#endif
    EXPECT_FALSE(info.computerName.empty());
}

TEST(SystemInfo, OsReleasePrettyName) {
    // The quotes around the value are removed; without the key the result is empty.
    EXPECT_EQ(osReleasePrettyName("NAME=x\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"),
              "Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(osReleasePrettyName("NAME=x\n"), "");
}

TEST(FileSystem, LinuxFoldersFollowXdgAndFallBack) {
    ProcessStateGuard keep;
    std::string dataHome = makeTempFolder("thornvale-xdg-");
    // Set before setupUserFolders, which derives the writable folders from it.
    setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    LinuxFileSystem fs;
    fs.setupUserFolders("Assets");
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(fs.getFolder(Base), cwd);
    EXPECT_EQ(fs.getFolder(Asset), std::string(cwd) + "/Assets");
    EXPECT_EQ(fs.getFolder(ReadonlyUser), std::string(cwd) + "/User");
    EXPECT_EQ(fs.getFolder(WritableUser), dataHome + "/Thornvale/User");
    EXPECT_EQ(fs.getFolder(AssetUserWritable), dataHome + "/Thornvale/Assets");
    EXPECT_EQ(fs.getFolder(AssetWritable), fs.getFolder(Asset));  // empty: falls back
    // An unknown folder number gives the writable user folder.
    EXPECT_EQ(fs.getFolder(99), fs.getFolder(WritableUser));
    // The temporary folder started out empty, so the setup has to create the user folder itself.
    EXPECT_EQ(access((dataHome + "/Thornvale/User").c_str(), W_OK), 0);
    // The XDG rules accept absolute paths only, so a relative value counts as unset and HOME
    // decides.
    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    setenv("HOME", dataHome.c_str(), 1);
    EXPECT_EQ(xdgDataHome(), dataHome + "/.local/share");
    removeTempFolder(dataHome);
}
