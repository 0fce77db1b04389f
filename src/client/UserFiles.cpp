#include "client/UserFiles.h"

#include "shared/PlayerNames.h"

std::string characterFilePath(const std::string& name, const std::string& extension) {
    std::string clean;
    for (char c : cleanPlayerName(name, NameCleaning::ForOthers))
        if (c != '/' && c != '\\' && c != ':' && static_cast<unsigned char>(c) >= 32) clean += c;
    // Dots only within the name: a leading one would make "..", or a hidden file.
    while (!clean.empty() && clean.front() == '.') clean.erase(clean.begin());
    if (clean.empty()) clean = "_";
    return "chars/" + clean + extension;
}
