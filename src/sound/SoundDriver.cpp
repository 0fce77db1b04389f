/*
 * Holds the global driver pointer and splits the sources: up to two for music, the rest for other
 * types.
 */
#include "sound/SoundDriver.h"

#include <algorithm>

std::atomic<SoundDriver*> gSoundDriver{nullptr};

SourceRange sourceRangeForType(int32_t type, int32_t sourceCount) {
    if (type == SoundTypeMusic) return SourceRange{0, std::clamp(sourceCount, 0, 2)};
    if (type >= SoundTypePositional && type <= SoundTypeDialog) return SourceRange{2, std::max(sourceCount - 2, 0)};
    return SourceRange{};
}
