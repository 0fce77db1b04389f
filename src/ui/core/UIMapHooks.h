#pragma once
// What the client's maps answer the interface; each may be unset.
#include <cstdint>
#include <string>

#include "engine/core/Vector.h"

struct UIMapHooks {
    // The cursor while the world map is shown, else -1.
    int32_t (*worldMapCursor)() = nullptr;
    // A map's tool-tip at the cursor; false when it has none.
    bool (*toolTip)(std::string& text, Vec2& position, Vec2& size, float& alpha) = nullptr;
    // The menus were read (again): the map takes its widgets anew.
    void (*menusLoaded)() = nullptr;
};
extern UIMapHooks gUIMapHooks;
