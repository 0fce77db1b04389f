#pragma once
// The one table of the program's systems. Each row makes one system at its
// stage of start-up and installs the hooks it gives to other systems; the
// table deletes what it made in exactly the reverse order, clearing each
// row's hooks as its system goes. The game, the test driver and the tests all
// start their systems through these rows (tests pick a subset).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class FileSystem;
class GraphicsSystem;
class InputSystem;
class NetworkSystem;
class PlatformSystem;
class TimerSystem;

// When in start-up a row's system is made.
enum class SystemStage : uint8_t {
    Bootstrap,  // createPlatformSystems, before anything else
    Portal,     // after the systems registered their commands
    GameData,   // after the database loaded
    World,      // after graphics and sound start: the world
    Game,       // after input and the debug console start: the path finder
    Count
};

// What a run may change about the rows. Objects given here are taken over
// in place of the ones the platform would make.
struct SystemOptions {
    PlatformSystem* platform = nullptr;
    FileSystem* fileSystem = nullptr;
    TimerSystem* timer = nullptr;
    GraphicsSystem* graphics = nullptr;
    InputSystem* input = nullptr;
    NetworkSystem* network = nullptr;
    // Streams seeded with this value; 0 seeds them from the calendar time.
    uint32_t randomSeed = 0;
    // The user variables read default.cfg, ..., user.cfg when made.
    bool readConfigFiles = true;
};

struct SystemRow {
    const char* name;
    SystemStage stage;
    // Makes the system (a replace step deletes an object already there, a
    // create-once step keeps it) and installs the hooks it gives.
    void (*create)(const SystemOptions& options);
    // Clears its hooks, deletes it and nulls its global.
    void (*destroy)();
    // Whether its global holds an object.
    bool (*exists)();
};

// Every row, in start-up order.
const std::vector<SystemRow>& systemRows();

class SystemTable {
public:
    // Makes every row of the stage in order, or only those named in `only`
    // when it is not empty.
    void createStage(SystemStage stage, const std::vector<std::string_view>& only = {});
    // Makes the named rows of every stage, in table order.
    void createRows(const std::vector<std::string_view>& names);
    // Deletes what this table made, newest first.
    void destroyAll();

    bool isCreated(std::string_view name) const;

    SystemOptions options;
    // The names of the rows as they were made and as they were deleted.
    std::vector<std::string> created;
    std::vector<std::string> destroyed;

private:
    void createRow(const SystemRow& row);
    std::vector<const SystemRow*> live_;
};

// The two kinds of step. A replace step makes the new object before the old
// one goes; a create-once step keeps an object already there.
template <typename Base, typename Made>
void replaceSystem(Base*& global, Made* made) {
    Base* old = global;
    global = made;
    // The same object given again stays.
    if (old != made) delete old;
}

template <typename T>
void createSystemOnce(T*& global) {
    if (!global) global = new T();
}

// The table the program runs on.
extern SystemTable gSystems;

// Hooks and rule settings that a row installs and nothing cleared: their
// names. Empty after a full teardown.
std::vector<std::string> hooksLeftSet();
