#include "server/ServerSystem.h"

ServerSystem* gServerSystem = nullptr;
