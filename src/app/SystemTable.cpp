#include "app/SystemTable.h"

#include <algorithm>

#include "app/PortalSystem.h"
#include "engine/console/CommandSystem.h"
#include "engine/console/DebugSystem.h"
#include "engine/console/LogSystem.h"
#include "engine/console/ProfileSystem.h"
#include "engine/console/UserVarSystem.h"
#include "engine/console/VirtualKeySystem.h"
#include "engine/core/ColorSystem.h"
#include "engine/core/CriticalSection.h"
#include "engine/core/MathUtils.h"
#include "engine/core/PlatformSystem.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/SystemInfo.h"
#include "engine/core/TextParser.h"
#include "engine/core/TimerSystem.h"
#include "engine/core/WorldGrid.h"
#include "engine/core/WorldPosition.h"
#include "engine/data/Database.h"
#include "engine/data/EventSystem.h"
#include "engine/data/Listener.h"
#include "engine/data/LocalizationSystem.h"
#include "engine/data/NameGenerator.h"
#include "engine/files/FileSystem.h"
#include "engine/net/FieldRecord.h"
#include "engine/net/NetworkSystem.h"
#include "engine/resources/ModelResource.h"
#include "engine/resources/ResourceSystem.h"
#include "engine/resources/Skin.h"
#include "gamedata/GameData.h"
#include "platform/linux/LinuxPlatform.h"

SystemTable gSystems;

namespace {
template <typename T>
void deleteSystem(T*& global) {
    delete global;
    global = nullptr;
}

// The lock factory in place before the platform row installed its own; the
// row puts it back, so a test process keeps the one its main installed.
CriticalSection::Factory gPreviousLockFactory = nullptr;

// Rows, in the order of start-up. Each system is deleted in the reverse.
const std::vector<SystemRow> kRows = {
    {"platform", SystemStage::Bootstrap,
     [](const SystemOptions& o) {
         gPreviousLockFactory = CriticalSection::factory();
         CriticalSection::setFactory(linuxPlatform().lock);
         replaceSystem(gPlatformSystem, o.platform ? o.platform : linuxPlatform().platform());
     },
     [] {
         deleteSystem(gPlatformSystem);
         CriticalSection::setFactory(gPreviousLockFactory);
         gPreviousLockFactory = nullptr;
     }},
    {"files", SystemStage::Bootstrap,
     [](const SystemOptions& o) {
         FileSystem::install(o.fileSystem ? o.fileSystem : linuxPlatform().files(), "Assets");
     },
     [] { deleteSystem(gFileSystem); }},
    {"debug", SystemStage::Bootstrap, [](const SystemOptions&) { createSystemOnce(gDebugSystem); },
     [] { deleteSystem(gDebugSystem); }},
    {"log", SystemStage::Bootstrap, [](const SystemOptions&) { replaceSystem(gLogSystem, new LogSystem()); },
     [] { deleteSystem(gLogSystem); }},
    // Every message is translated on its way to the console and the log, and
    // "$$lang$$" in a path becomes the language's folder; UTF-16 files are
    // narrowed through the language's code page.
    {"localization", SystemStage::Bootstrap,
     [](const SystemOptions&) {
         createSystemOnce(gLocalizationSystem);
         VirtualKeySystem::keyNames = gLocalizationSystem;
         DebugSystem::hooks.translate = &translateMessage;
         TextParser::setCodePage(&codePageValue);
         if (gFileSystem) gFileSystem->setPathTranslator(&translateFilePath);
     },
     [] {
         DebugSystem::hooks.translate = nullptr;
         TextParser::setCodePage(nullptr);
         VirtualKeySystem::keyNames = nullptr;
         if (gFileSystem) gFileSystem->setPathTranslator(nullptr);
         deleteSystem(gLocalizationSystem);
     }},
    {"listeners", SystemStage::Bootstrap, [](const SystemOptions&) { createSystemOnce(gListenerClassRegistry); },
     [] { deleteSystem(gListenerClassRegistry); }},
    {"events", SystemStage::Bootstrap, [](const SystemOptions&) { EventSystem::create(); },
     [] { deleteSystem(gEventSystem); }},
    {"commands", SystemStage::Bootstrap, [](const SystemOptions&) { createSystemOnce(gCommandSystem); },
     [] { deleteSystem(gCommandSystem); }},
    // The key bindings are lines of the configuration files.
    {"keys", SystemStage::Bootstrap,
     [](const SystemOptions&) {
         createSystemOnce(gVirtualKeySystem);
         UserVarSystem::keyBindingReader = &VirtualKeySystem::readBindingLine;
         UserVarSystem::keyBindingWriter = &VirtualKeySystem::writeBindingLines;
     },
     [] {
         UserVarSystem::keyBindingReader = nullptr;
         UserVarSystem::keyBindingWriter = nullptr;
         deleteSystem(gVirtualKeySystem);
     }},
    // The user variables read the configuration files at once, before any
    // system registers a variable.
    {"uservars", SystemStage::Bootstrap,
     [](const SystemOptions& o) {
         replaceSystem(gUserVarSystem, new UserVarSystem());
         if (o.readConfigFiles) gUserVarSystem->loadConfigFiles();
         gUserVarSystem->ready = true;
     },
     [] { deleteSystem(gUserVarSystem); }},
    {"timer", SystemStage::Bootstrap,
     [](const SystemOptions& o) { replaceSystem(gTimerSystem, o.timer ? o.timer : linuxPlatform().timer()); },
     [] { deleteSystem(gTimerSystem); }},
    {"profiler", SystemStage::Bootstrap, [](const SystemOptions&) { createSystemOnce(gProfileSystem); },
     [] { deleteSystem(gProfileSystem); }},
    {"colors", SystemStage::Bootstrap, [](const SystemOptions&) { createSystemOnce(gColorSystem); },
     [] { deleteSystem(gColorSystem); }},
    {"names", SystemStage::Bootstrap, [](const SystemOptions&) { createSystemOnce(gNameGenerator); },
     [] { deleteSystem(gNameGenerator); }},
    {"random", SystemStage::Bootstrap,
     [](const SystemOptions& o) {
         if (!gRandomSystem) gRandomSystem = o.randomSeed ? new RandomSystem(o.randomSeed) : new RandomSystem();
     },
     [] { deleteSystem(gRandomSystem); }},
    {"fieldRecords", SystemStage::Bootstrap, [](const SystemOptions&) { createSystemOnce(gFieldRecordPool); },
     [] { deleteSystem(gFieldRecordPool); }},
    // Loaded texts are read again when the language changes.
    {"resources", SystemStage::Bootstrap,
     [](const SystemOptions&) {
         createSystemOnce(gResourceSystem);
         LocalizationSystem::reloadTexts = [] {
             if (gResourceSystem) gResourceSystem->reloadExtension("txt", false, -1);
         };
     },
     [] {
         LocalizationSystem::reloadTexts = nullptr;
         deleteSystem(gResourceSystem);
     }},
    {"database", SystemStage::Bootstrap, [](const SystemOptions&) { createSystemOnce(gDatabase); },
     [] { deleteSystem(gDatabase); }},
    {"systemInfo", SystemStage::Bootstrap,
     [](const SystemOptions&) { replaceSystem(gSystemInfo, linuxPlatform().systemInfo()); },
     [] { deleteSystem(gSystemInfo); }},
    {"network", SystemStage::Bootstrap,
     [](const SystemOptions&) { replaceSystem(gNetworkSystem, linuxPlatform().network()); },
     [] {
         if (gNetworkSystem) gNetworkSystem->shutdown();
         deleteSystem(gNetworkSystem);
     }},
    {"portal", SystemStage::Portal, [](const SystemOptions&) { createSystemOnce(gPortalSystem); },
     [] { deleteSystem(gPortalSystem); }},
    // Ends the program when the data were made for another version. The maths
    // snap to the rules' collision grid, world positions wrap at the rules'
    // level size, and model offsets are measured in the rules' tiles.
    {"gameData", SystemStage::GameData,
     [](const SystemOptions&) {
         GameData::create();
         setGridSettings(gGameData->gridWidth, gGameData->gridHeight, gGameData->gridOffsetX);
         setLevelSize(gGameData->levelWidth, gGameData->levelHeight);
         gModelRules = ModelRules{gGameData->tileSize, gGameData->gridWidth};
     },
     [] {
         gModelRules = ModelRules{};
         setLevelSize(0.0f, 0.0f);
         setGridSettings(0.0f, 0.0f, 0.0f);
         deleteSystem(gGameData);
     }},
};
}  // namespace

const std::vector<SystemRow>& systemRows() { return kRows; }

void SystemTable::createRow(const SystemRow& row) {
    row.create(options);
    // A row run twice (the bootstrap again) is still deleted once.
    if (!isCreated(row.name)) live_.push_back(&row);
    created.emplace_back(row.name);
}

void SystemTable::createStage(SystemStage stage, const std::vector<std::string_view>& only) {
    for (const SystemRow& row : kRows) {
        if (row.stage != stage) continue;
        if (!only.empty() && std::find(only.begin(), only.end(), row.name) == only.end()) continue;
        createRow(row);
    }
}

void SystemTable::createRows(const std::vector<std::string_view>& names) {
    for (const SystemRow& row : kRows)
        if (std::find(names.begin(), names.end(), row.name) != names.end()) createRow(row);
}

void SystemTable::destroyAll() {
    while (!live_.empty()) {
        const SystemRow* row = live_.back();
        live_.pop_back();
        row->destroy();
        destroyed.emplace_back(row->name);
    }
}

bool SystemTable::isCreated(std::string_view name) const {
    return std::any_of(live_.begin(), live_.end(), [&](const SystemRow* row) { return name == row->name; });
}

std::vector<std::string> hooksLeftSet() {
    std::vector<std::string> left;
    auto check = [&](bool set, const char* name) {
        if (set) left.emplace_back(name);
    };
    check(CriticalSection::factory() != nullptr, "CriticalSection factory");
    check(DebugSystem::hooks.keyWentDown != nullptr, "DebugSystem::hooks.keyWentDown");
    check(DebugSystem::hooks.keyToChar != nullptr, "DebugSystem::hooks.keyToChar");
    check(DebugSystem::hooks.setKeyHook != nullptr, "DebugSystem::hooks.setKeyHook");
    check(DebugSystem::hooks.translate != nullptr, "DebugSystem::hooks.translate");
    check(TextParser::codePage() != nullptr, "TextParser code page");
    check(UserVarSystem::keyBindingReader != nullptr, "UserVarSystem::keyBindingReader");
    check(UserVarSystem::keyBindingWriter != nullptr, "UserVarSystem::keyBindingWriter");
    check(VirtualKeySystem::clearKeyWentDown != nullptr, "VirtualKeySystem::clearKeyWentDown");
    check(CommandSystem::forwardHook != nullptr, "CommandSystem::forwardHook");
    check(VirtualKeySystem::keyNames != nullptr, "VirtualKeySystem::keyNames");
    check(LocalizationSystem::reloadTexts != nullptr, "LocalizationSystem::reloadTexts");
    check(printSink() != nullptr, "print sink");
    check(gModelShaderLoader != nullptr, "gModelShaderLoader");
    check(gWorldGrid != nullptr, "gWorldGrid");
    check(gGridSizeX != 0.0f || gGridSizeY != 0.0f || gGridOffset != 0.0f, "grid settings");
    check(gLevelWidthUnits != 0.0f || gLevelHeightUnits != 0.0f, "level size");
    check(gModelRules.tileSize != 0.0f || gModelRules.gridSize != 0.0f, "model rules");
    return left;
}
