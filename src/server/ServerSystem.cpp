#include "server/ServerSystem.h"

#include "engine/core/StringUtils.h"

ServerSystem* gServerSystem = nullptr;

int32_t ServerSystem::getSharedHandle(const std::string& fileName) {
    if (fileName.empty()) return -1;
    for (size_t i = 0; i < sharedNames_.size(); ++i)
        if (compareNoCase(sharedNames_[i], fileName) == 0) return int32_t(i);
    sharedNames_.push_back(fileName);
    return int32_t(sharedNames_.size() - 1);
}
