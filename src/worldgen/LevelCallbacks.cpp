/*
 * Runs the level callbacks in list order, each before the call returns; while callbacksEnabled is
 * false both methods return at once and nobody is told.
 */
#include "worldgen/LevelCallbacks.h"

void LevelCallbackLists::runLevelReadyCallbacks(int32_t level, bool shown) const {
    if (!callbacksEnabled) return;
    for (const Callback& callback : levelReadyCallbacks) callback(level);
    if (shown)
        for (const Callback& callback : levelShownCallbacks) callback(level);
}

void LevelCallbackLists::runLevelUnloadedCallbacks(int32_t level, bool hidden) const {
    if (!callbacksEnabled) return;
    for (const Callback& callback : hidden ? levelHiddenCallbacks : levelUnloadedCallbacks) callback(level);
}
