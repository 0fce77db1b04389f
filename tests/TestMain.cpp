#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/PortalSystem.h"
#include "app/SystemTable.h"
#include "engine/console/CommandSystem.h"
#include "engine/console/DebugSystem.h"
#include "engine/console/LogSystem.h"
#include "engine/console/ProfileSystem.h"
#include "engine/console/UserVarSystem.h"
#include "engine/console/VirtualKeySystem.h"
#include "engine/core/ColorSystem.h"
#include "engine/core/CriticalSection.h"
#include "engine/core/PlatformSystem.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/SystemInfo.h"
#include "engine/core/TimerSystem.h"
#include "engine/data/Database.h"
#include "engine/data/EventSystem.h"
#include "engine/data/Listener.h"
#include "engine/data/LocalizationSystem.h"
#include "engine/data/NameGenerator.h"
#include "engine/files/FileSystem.h"
#include "engine/net/FieldRecord.h"
#include "engine/net/NetworkSystem.h"
#include "engine/resources/ResourceSystem.h"
#include "gamedata/GameData.h"
#include "platform/linux/LinuxCriticalSection.h"

namespace {
// After every test no system may be left in its global and no hook set, so
// that each test passes alone and in any order. A test that leaves one fails
// the run, named.
class NothingLeftBehind : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo& test) override {
        std::vector<std::string> left;
        for (const std::string& hook : hooksLeftSet())
            if (hook != "CriticalSection factory") left.push_back(hook);
        if (CriticalSection::factory() != &LinuxCriticalSection::make) left.emplace_back("CriticalSection factory");
        auto check = [&](const void* global, const char* name) {
            if (global) left.emplace_back(name);
        };
        check(gPlatformSystem, "gPlatformSystem");
        check(gFileSystem, "gFileSystem");
        check(gDebugSystem, "gDebugSystem");
        check(gLogSystem, "gLogSystem");
        check(gLocalizationSystem, "gLocalizationSystem");
        check(gListenerClassRegistry, "gListenerClassRegistry");
        check(gEventSystem, "gEventSystem");
        check(gCommandSystem, "gCommandSystem");
        check(gVirtualKeySystem, "gVirtualKeySystem");
        check(gUserVarSystem, "gUserVarSystem");
        check(gTimerSystem, "gTimerSystem");
        check(gProfileSystem, "gProfileSystem");
        check(gColorSystem, "gColorSystem");
        check(gNameGenerator, "gNameGenerator");
        check(gRandomSystem, "gRandomSystem");
        check(gFieldRecordPool, "gFieldRecordPool");
        check(gResourceSystem, "gResourceSystem");
        check(gDatabase, "gDatabase");
        check(gSystemInfo, "gSystemInfo");
        check(gNetworkSystem, "gNetworkSystem");
        check(gPortalSystem, "gPortalSystem");
        check(gGameData, "gGameData");
        if (left.empty()) return;
        std::string names;
        for (const std::string& name : left) names += " " + name;
        ADD_FAILURE() << test.test_suite_name() << "." << test.name() << " left set:" << names;
    }
};
}  // namespace

int main(int argc, char** argv) {
    // Systems make their locks through the platform's factory, as in the game.
    CriticalSection::setFactory(&LinuxCriticalSection::make);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new NothingLeftBehind());
    return RUN_ALL_TESTS();
}
