#pragma once
// The Linux implementations of the engine's platform interfaces. This is the
// one place that names them: the system table makes each object at its step
// through these factories, and tests may put fakes in their place.
#include "engine/core/CriticalSection.h"

class FileSystem;
class GraphicsSystem;
class InputSystem;
class NetworkSystem;
class PlatformSystem;
class SystemInfo;
class TimerSystem;

struct PlatformFactory {
    CriticalSection::Factory lock = nullptr;
    PlatformSystem* (*platform)() = nullptr;
    FileSystem* (*files)() = nullptr;
    TimerSystem* (*timer)() = nullptr;
    SystemInfo* (*systemInfo)() = nullptr;
    NetworkSystem* (*network)() = nullptr;
    GraphicsSystem* (*graphics)() = nullptr;
    InputSystem* (*input)() = nullptr;
};

// The factories of the Linux objects.
const PlatformFactory& linuxPlatform();
