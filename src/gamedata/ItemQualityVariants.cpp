// Items derived from the data's items at start-up: a legendary version of
// every artifact and up to four quality grades of every ordinary item. Each
// is a generated database entry based on its template, so every reader of
// item entries treats it like any other item.
#include "engine/core/StringUtils.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "gamedata/GameData.h"
#include "gamedata/RuleFormulas.h"

void GameData::addItemQualityVariants() {
    if (qualityVariantsAdded || !gDatabase) return;
    // The walk meets the entries appended here as well; being generated,
    // they get no variants of their own.
    for (DatabaseEntry* entry = gDatabase->firstEntryOfType(EntryTypeItem); entry;
         entry = gDatabase->nextEntryOfType(entry)) {
        if (entry->generated) continue;
        if (entry->getInt("Artifact") != 0) {
            addLegendaryVariant(entry);
            continue;
        }
        if (entry->getInt("Unique") != 0 || entry->getInt("Legendary") != 0 || !entry->getString("Set").empty())
            continue;
        addQualityVariant("QualityTerrible", entry, -2);
        addQualityVariant("QualityPoor", entry, -1);
        addQualityVariant("QualityGood", entry, 1);
        addQualityVariant("QualityExcellent", entry, 2);
    }
    qualityVariantsAdded = true;
}

void GameData::addLegendaryVariant(DatabaseEntry* entry) {
    if (!entry || entry->getInt("Artifact") == 0 || !gDatabase) return;
    DatabaseEntry* variant = gDatabase->addGeneratedEntry(entry->name + "-Legendary", entry);
    if (!variant) return;
    variant->setValue("Base", entry->name);
    variant->setValue("Artifact", "0");
    variant->setValue("Legendary", "1");
}

void GameData::addQualityVariant(const std::string& qualityKey, DatabaseEntry* entry, int32_t levelDelta) {
    if (!entry || !gDatabase) return;
    // A grade exists only where the data names it.
    const DatabaseValue* quality = entry->findValue(qualityKey);
    if (!quality || quality->value.empty()) return;
    const std::string qualityName = quality->value;
    DatabaseEntry* variant = gDatabase->addGeneratedEntry(entry->name + "-" + qualityName, entry);
    if (!variant) return;
    variant->setValue("Base", entry->name);
    variant->setValue("QualityName", qualityName);
    const int32_t level = saturateToInt32(double(entry->getInt("ItemLevel")) + double(levelDelta));
    variant->setValue("ItemLevel", formatString("%d", level > 1 ? level : 1));
}
