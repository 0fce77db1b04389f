#include "gamedata/Attachment.h"

#include "engine/core/RandomSystem.h"
#include "gamedata/EntryReader.h"
#include "gamedata/GameData.h"

Attachment::~Attachment() = default;

void Attachment::loadFromDatabase(DatabaseEntry* entry) {
    const EntryReader r(entry);
    modelName = r.getString("ModelName");
    skinName = r.getString("SkinName");
    tagName = r.getString("TagName");
    itemName = r.getString("ItemName");
    scale = r.getFloat("Scale");
    // Only attachments already in the registry can be found, so a choice
    // never names a later attachment or this one.
    std::vector<std::string> names;
    r.getStringList("RandomAttachment", names);
    randomChoices.clear();
    for (const std::string& choice : names)
        if (Attachment* found = gGameData ? gGameData->findAttachment(choice) : nullptr) randomChoices.push_back(found);
}

Attachment* Attachment::pickRandom() {
    if (randomChoices.empty()) return this;
    return randomChoices[size_t(randomInt(RandomAttachments, int32_t(randomChoices.size())))];
}
