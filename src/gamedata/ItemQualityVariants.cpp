// Items derived from the data's items at start-up: a legendary version of
// every artifact and up to four quality grades of every ordinary item. Each
// is a generated database entry based on its template, so every reader of
// item entries treats it like any other item.
#include <string>
#include <string_view>

#include "engine/core/StringUtils.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/data/DatabaseKeyScan.h"
#include "gamedata/GameData.h"
#include "gamedata/RuleFormulas.h"

namespace {
// What the scan asks of each item, found in one walk of its base chain.
enum ScanKey {
    ScanArtifact,
    ScanUnique,
    ScanLegendary,
    ScanSet,
    ScanFirstQuality,
    ScanItemLevel = ScanFirstQuality + 4,
    ScanKeys
};
constexpr DatabaseKeyScan<ScanKeys>::Keys kScanKeys = {"Artifact",    "Unique",           "Legendary",
                                                       "Set",         "QualityTerrible",  "QualityPoor",
                                                       "QualityGood", "QualityExcellent", "ItemLevel"};
constexpr int32_t kQualityDeltas[4] = {-2, -1, 1, 2};

// The grade named by `quality` (the item's value of its quality key), at
// the item's level moved by levelDelta.
void addQualityVariantFrom(DatabaseEntry* entry, const DatabaseValue* quality, int32_t itemLevel, int32_t levelDelta) {
    // A grade exists only where the data names it.
    if (!quality || quality->value.empty()) return;
    const std::string qualityName = quality->value;
    DatabaseEntry* variant = gDatabase->addGeneratedEntry(entry->name + "-" + qualityName, entry);
    if (!variant) return;
    // A variant holds these two values for good; there are several per item.
    variant->reserveValues(2);
    variant->setValue("Base", entry->name);
    variant->setValue("QualityName", qualityName);
    const int32_t level = saturateToInt32(double(itemLevel) + double(levelDelta));
    variant->setValue("ItemLevel", formatString("%d", level > 1 ? level : 1));
}
}  // namespace

void GameData::addItemQualityVariants() {
    if (qualityVariantsAdded || !gDatabase) return;
    // The walk meets the entries appended here as well; being generated,
    // they get no variants of their own.
    DatabaseKeyScan<ScanKeys> answers(kScanKeys);
    for (DatabaseEntry* entry = gDatabase->firstEntryOfType(EntryTypeItem); entry;
         entry = gDatabase->nextEntryOfType(entry)) {
        if (entry->generated) continue;
        const DatabaseValue* found[ScanKeys];
        answers.find(entry, found);
        if (DatabaseEntry::intOf(found[ScanArtifact]) != 0) {
            addLegendaryVariant(entry);
            continue;
        }
        if (DatabaseEntry::intOf(found[ScanUnique]) != 0 || DatabaseEntry::intOf(found[ScanLegendary]) != 0 ||
            (found[ScanSet] && !found[ScanSet]->value.empty()))
            continue;
        // The item's own values stay as they are while its variants are added.
        const int32_t itemLevel = DatabaseEntry::intOf(found[ScanItemLevel]);
        for (int32_t q = 0; q < 4; ++q)
            addQualityVariantFrom(entry, found[ScanFirstQuality + q], itemLevel, kQualityDeltas[q]);
    }
    qualityVariantsAdded = true;
}

void GameData::addLegendaryVariant(DatabaseEntry* entry) {
    if (!entry || entry->getInt("Artifact") == 0 || !gDatabase) return;
    DatabaseEntry* variant = gDatabase->addGeneratedEntry(entry->name + "-Legendary", entry);
    if (!variant) return;
    variant->reserveValues(2);
    variant->setValue("Base", entry->name);
    variant->setValue("Artifact", "0");
    variant->setValue("Legendary", "1");
}

void GameData::addQualityVariant(const std::string& qualityKey, DatabaseEntry* entry, int32_t levelDelta) {
    if (!entry || !gDatabase) return;
    addQualityVariantFrom(entry, entry->findValue(qualityKey), entry->getInt("ItemLevel"), levelDelta);
}
