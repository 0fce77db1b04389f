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
    r.getDefinitionList("RandomAttachment", randomChoices,
                        [](const std::string& n) { return gGameData ? gGameData->findAttachment(n) : nullptr; });
}

Attachment* Attachment::pickRandom() {
    if (randomChoices.empty()) return this;
    return randomChoices[size_t(randomInt(RandomAttachments, int32_t(randomChoices.size())))];
}
