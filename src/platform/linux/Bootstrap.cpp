/*
 * Builds the engine's global systems in one fixed sequence and connects those that call each other
 * through hooks. The order matters: later steps use globals and hooks set by earlier ones, such as
 * the file system's path translator. A repeated call makes new platform objects, log and user
 * variables but keeps the other systems that already exist.
 */
#include "platform/linux/Bootstrap.h"

#include "engine/console/CommandSystem.h"
#include "engine/console/DebugSystem.h"
#include "engine/console/LogSystem.h"
#include "engine/console/UserVarSystem.h"
#include "engine/console/VirtualKeySystem.h"
#include "engine/core/ColorSystem.h"
#include "engine/core/ProfileSystem.h"
#include "engine/core/RandomSystem.h"
#include "engine/data/Database.h"
#include "engine/data/EventSystem.h"
#include "engine/data/Listener.h"
#include "engine/data/LocalizationSystem.h"
#include "engine/data/NameGenerator.h"
#include "engine/net/FieldRecord.h"
#include "engine/resources/ResourceSystem.h"
#include "platform/linux/LinuxCriticalSection.h"
#include "platform/linux/LinuxFileSystem.h"
#include "platform/linux/LinuxNetworkSystem.h"
#include "platform/linux/LinuxPlatformSystem.h"
#include "platform/linux/LinuxSystemInfo.h"
#include "platform/linux/LinuxTimerSystem.h"

void createPlatformSystems() {
    // Set before any system is made, so that critical sections created through the factory from
    // here on are the Linux ones.
    CriticalSection::setFactory(&LinuxCriticalSection::make);
    replaceSystem(gPlatformSystem, new LinuxPlatformSystem());
    FileSystem::install(new LinuxFileSystem(), "Assets");
    createSystemOnce(gDebugSystem);
    replaceSystem(gLogSystem, new LogSystem());
    createSystemOnce(gLocalizationSystem);
    // Every message is translated on its way to the console and the log, and
    // "$$lang$$" in a path becomes the language's folder.
    DebugSystem::hooks.translate = &translateMessage;
    // Needs the file system installed above, and follows the localization system whose translation
    // it brings in.
    gFileSystem->setPathTranslator(&translateFilePath);
    createSystemOnce(gListenerClassRegistry);
    EventSystem::create();
    createSystemOnce(gCommandSystem);
    createSystemOnce(gVirtualKeySystem);
    // Both hooks are in place before loadConfigFiles, so key binding lines met there can already
    // be read.
    UserVarSystem::keyBindingReader = &VirtualKeySystem::readBindingLine;
    UserVarSystem::keyBindingWriter = &VirtualKeySystem::writeBindingLines;
    // The user variables read the configuration files at once, before any
    // system registers a variable.
    replaceSystem(gUserVarSystem, new UserVarSystem());
    gUserVarSystem->loadConfigFiles();
    gUserVarSystem->ready = true;
    replaceSystem(gTimerSystem, new LinuxTimerSystem());
    createSystemOnce(gProfileSystem);
    createSystemOnce(gColorSystem);
    createSystemOnce(gNameGenerator);
    createSystemOnce(gRandomSystem);
    createSystemOnce(gFieldRecordPool);
    createSystemOnce(gResourceSystem);
    createSystemOnce(gDatabase);
    replaceSystem(gSystemInfo, new LinuxSystemInfo());
    replaceSystem(gNetworkSystem, new LinuxNetworkSystem());
}
