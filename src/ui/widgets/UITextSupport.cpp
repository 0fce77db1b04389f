/*
 * Wraps the colour, resource, sound and variable systems for the widgets, testing their global
 * pointers first so that a call without its system quietly does nothing or gives a fallback. The
 * number helpers bring menu-file sizes into int range.
 */
#include "ui/widgets/UITextSupport.h"

#include <algorithm>
#include <cmath>

#include "engine/console/HostContracts.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/ColorSystem.h"
#include "engine/core/StringUtils.h"
#include "engine/core/TextParser.h"
#include "engine/core/WorldPosition.h"
#include "engine/files/FilePaths.h"
#include "engine/resources/ResourceSystem.h"
#include "gamedata/GameData.h"
#include "sound/SoundSystem.h"

namespace uitext {
void tableColour(int32_t index, float out[3]) {
    Color c;
    if (gColorSystem)
        c = gColorSystem->getColor(index);
    else if (index == 0)
        c = Color{1.0f, 1.0f, 1.0f};
    out[0] = c.red, out[1] = c.green, out[2] = c.blue;
}

Vec2 readPair(TextParser& parser) {
    Vec2 v;
    v.x = parser.floatOrZero(false);
    v.y = parser.floatOrZero(false);
    return v;
}

std::string withNewlines(std::string value) {
    // An example: the four characters a, backslash, n, b come out as three, with a line break in
    // the middle.
    replaceAll(value, "\\n", "\n");
    return value;
}

void requestImage(const std::string& imageName, ResourceHandle& handle, int32_t parameter) {
    if (gResourceSystem) gResourceSystem->request(replaceExtension(imageName, "sdr"), handle, parameter);
}

void requestSystemSound(const char* key, ResourceHandle& handle) {
    if (!gGameData || !gResourceSystem) return;
    const std::string soundName = gGameData->getGameSystemString(key);
    if (!soundName.empty()) gResourceSystem->request(soundName, handle);
}

int32_t localOwner() { return gameClient().localPlayerNumber(); }

int32_t wholePart(double value) {
    // NaN is the one value unequal to itself; std::clamp would let it through and its cast to int
    // is undefined. Otherwise 3.9 gives 3 and 1e12 gives 2147483647.
    if (!(value == value)) return 0;
    return int32_t(std::clamp(value, -2147483647.0, 2147483647.0));
}

int32_t rowsIn(double span, double rowHeight) {
    // Written as negated tests so that NaN is refused too. A span of 100 with rows of 16 gives
    // floor(6.25), so 6.
    if (!(rowHeight > 0.0) || !(span > 0.0)) return 0;
    const double rows = std::floor(span / rowHeight);
    return rows >= 1e9 ? 1000000000 : int32_t(rows);
}

bool variablesLoaded() { return gUserVarSystem && gUserVarSystem->ready; }

void playInterfaceSound(const ResourceHandle& sound) {
    if (!sound.isSet() || !gSoundSystem) return;
    gSoundSystem->playSound(-1, sound, localOwner(), false, WorldPosition(), 0.0f, 0.0f);
}
}  // namespace uitext
