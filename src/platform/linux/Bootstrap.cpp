#include "platform/linux/Bootstrap.h"

#include "engine/console/DebugSystem.h"
#include "engine/console/LogSystem.h"
#include "engine/data/Database.h"
#include "platform/linux/LinuxCriticalSection.h"
#include "platform/linux/LinuxFileSystem.h"
#include "platform/linux/LinuxPlatformSystem.h"
#include "platform/linux/LinuxSystemInfo.h"
#include "platform/linux/LinuxTimerSystem.h"

void createPlatformSystems() {
    CriticalSection::setFactory(&LinuxCriticalSection::make);
    replaceSystem(gPlatformSystem, new LinuxPlatformSystem());
    FileSystem::install(new LinuxFileSystem(), "Assets");
    createSystemOnce(gDebugSystem);
    replaceSystem(gLogSystem, new LogSystem());
    replaceSystem(gTimerSystem, new LinuxTimerSystem());
    createSystemOnce(gDatabase);
    replaceSystem(gSystemInfo, new LinuxSystemInfo());
}
