#pragma once
// The four lists through which the server's game and the client learn that a
// level was made ready, shown, hidden or unloaded. The world owns them and
// gives each of its levels a pointer; a level without one tells nobody.
#include <cstdint>
#include <functional>
#include <vector>

class LevelCallbackLists {
public:
    using Callback = std::function<void(int32_t level)>;

    // The ready list, then the shown list when shown is set.
    void runLevelReadyCallbacks(int32_t level, bool shown) const;
    // The hidden list when hidden is set, else the unloaded list.
    void runLevelUnloadedCallbacks(int32_t level, bool hidden) const;

    std::vector<Callback> levelReadyCallbacks;
    std::vector<Callback> levelUnloadedCallbacks;
    std::vector<Callback> levelShownCallbacks;
    std::vector<Callback> levelHiddenCallbacks;
    // Cleared while the world is torn down, so that no callback runs then.
    bool callbacksEnabled = true;
};
