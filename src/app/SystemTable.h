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

// What a step of a row does besides making its system: registering its
// commands, variables and resource kinds (after the bootstrap rows), starting
// it at a later stage, or stopping it on the way down before anything goes.
enum class StepKind : uint8_t { Register, Start, Stop };

// A step and its place: it runs once the rows of `stage` are made, by `order`
// among the steps of that stage. Stop steps run in the reverse of their
// places, so a stop placed where its row started mirrors that start.
struct SystemStep {
    StepKind kind;
    SystemStage stage;
    uint16_t order;
    void (*run)();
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
    // Its steps of start-up and shutdown.
    std::vector<SystemStep> steps{};
    // The module it belongs to: naming the module makes all of its rows.
    const char* module = nullptr;
};

// A named step as a table run reports it: "row.register", "row.start" or
// "row.stop".
std::string stepName(const SystemRow& row, const SystemStep& step);

// Every row, in start-up order.
const std::vector<SystemRow>& systemRows();

class SystemTable {
public:
    // Makes every row of the stage in order, or only those named in `only`
    // when it is not empty (by their name or their module's).
    void createStage(SystemStage stage, const std::vector<std::string_view>& only = {});
    // Makes the named rows (or modules) of every stage, in table order.
    void createRows(const std::vector<std::string_view>& names);
    // Runs the register and start steps placed at the stage, of the rows this
    // table made, by their order. With `only`, just the steps it names: a row
    // name picks all of that row's steps, "row.register" or "row.start" one
    // kind.
    void runSteps(SystemStage stage, const std::vector<std::string_view>& only = {});
    // Runs the stop steps of the rows whose steps ran, the latest place
    // first. Each runs once.
    void stopAll();
    // Stops what is still started, then deletes what this table made, newest
    // first.
    void destroyAll();

    bool isCreated(std::string_view name) const;

    SystemOptions options;
    // The names of the rows as they were made and as they were deleted.
    std::vector<std::string> created;
    std::vector<std::string> destroyed;
    // The steps as they ran, stops included (stepName).
    std::vector<std::string> stepsRun;

private:
    void createRow(const SystemRow& row);
    std::vector<const SystemRow*> live_;
    // Rows whose register or start steps ran: their stops are owed.
    std::vector<const SystemRow*> started_;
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
