#include "engine/core/TimerSystem.h"

TimerSystem* gTimerSystem = nullptr;
