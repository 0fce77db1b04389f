#pragma once
// Where a user's character, covenant and world files live.
#include <string>

// "chars/" + the name + the extension. The name is cleaned first, so a typed
// name cannot leave the folder: no path separators, no "..", no control
// characters; an empty result gives "_".
std::string characterFilePath(const std::string& name, const std::string& extension);
