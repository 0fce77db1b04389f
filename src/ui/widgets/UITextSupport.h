#pragma once
// Small helpers the text fields, text boxes and choosers share.
#include <cstdint>
#include <string>

#include "engine/core/Vector.h"
#include "engine/resources/Resource.h"

class TextParser;

namespace uitext {
// A colour of the colour table; without a table white for the first colour,
// black for the others.
void tableColour(int32_t index, float out[3]);
Vec2 readPair(TextParser& parser);
// Every backslash-n of a menu text as a line break.
std::string withNewlines(std::string value);
// The shader of an interface image, with the interface's load parameter
// unless told another.
void requestImage(const std::string& imageName, ResourceHandle& handle, int32_t parameter = 6);
// The sound the game system names under `key` ("SoundNameUISelect").
void requestSystemSound(const char* key, ResourceHandle& handle);
// The local hero's entity number, -1 without one.
int32_t localOwner();
// A count or place from a float of a menu file, kept within int range.
int32_t wholePart(double value);
// Rows of a given height in a span; 0 for no usable height. Hostile sizes
// (a huge span over a tiny height) stay within an int.
int32_t rowsIn(double span, double rowHeight);
// The user variables are loaded and may be read.
bool variablesLoaded();
// Plays a loaded interface sound without a position.
void playInterfaceSound(const ResourceHandle& sound);
}  // namespace uitext
