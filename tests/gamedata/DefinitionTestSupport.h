#pragma once
// The game data registry built from a fixture database through the real
// loading road, with the colour table as well.
#include <string>

#include "GameDataTestSupport.h"

class DefinitionTestEnvironment : public SystemsEnvironment {
public:
    // fixture: a folder under tests/fixtures holding Assets/Database.
    explicit DefinitionTestEnvironment(const std::string& fixture) : SystemsEnvironment(withColors(fixture)) {}

private:
    static SystemsSetup withColors(const std::string& fixture) {
        SystemsSetup setup = registrySetup(fixturePath(fixture), "thornvale-defs-", 12345u);
        setup.colors = true;
        return setup;
    }
};
