/*
 * Fills the engine's factory table with functions that each create one Linux object, so that
 * callers work with the base interfaces alone.
 */
#include "platform/linux/LinuxPlatform.h"

#include "platform/linux/LinuxCriticalSection.h"
#include "platform/linux/LinuxFileSystem.h"
#include "platform/linux/LinuxGraphicsSystem.h"
#include "platform/linux/LinuxInputSystem.h"
#include "platform/linux/LinuxNetworkSystem.h"
#include "platform/linux/LinuxPlatformSystem.h"
#include "platform/linux/LinuxSystemInfo.h"
#include "platform/linux/LinuxTimerSystem.h"

const PlatformFactory& linuxPlatform() {
    // One shared table, built on the first call. Each entry from platform to input makes a new
    // object on every call and keeps no pointer to it, so the caller takes it over. The entries
    // must follow the field order of PlatformFactory.
    static const PlatformFactory factory{
        .lock = &LinuxCriticalSection::make,
        .platform = []() -> PlatformSystem* { return new LinuxPlatformSystem(); },
        .files = []() -> FileSystem* { return new LinuxFileSystem(); },
        .timer = []() -> TimerSystem* { return new LinuxTimerSystem(); },
        .systemInfo = []() -> SystemInfo* { return new LinuxSystemInfo(); },
        .network = []() -> NetworkSystem* { return new LinuxNetworkSystem(); },
        .graphics = []() -> GraphicsSystem* { return new LinuxGraphicsSystem(); },
        .input = []() -> InputSystem* { return new LinuxInputSystem(); },
    };
    return factory;
}
