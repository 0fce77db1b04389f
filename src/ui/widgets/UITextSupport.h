#pragma once
// Small helpers the text fields, text boxes and choosers share.
#include <cstdint>
#include <string>

#include "engine/core/Vector.h"
#include "engine/resources/Resource.h"

class TextParser;

namespace uitext {
// A colour of the colour table (white when there is none).
void tableColour(int32_t index, float out[3]);
Vec2 readPair(TextParser& parser);
// Every backslash-n of a menu text as a line break.
std::string withNewlines(std::string value);
// The shader of an interface image, with the interface's load parameter.
void requestImage(const std::string& imageName, ResourceHandle& handle);
// The sound the game system names under `key` ("SoundNameUISelect").
void requestSystemSound(const char* key, ResourceHandle& handle);
// The local hero's entity number, -1 without one.
int32_t localOwner();
// Plays a loaded interface sound without a position.
void playInterfaceSound(const ResourceHandle& sound);
}  // namespace uitext
