#pragma once
// The one version numbering of the saves. World files, character files,
// profiles, world map files, shared stashes, the fallen heroes and every
// record nested in them (items, inventories, quests, creatures, objects,
// level records, area lists, the event history) count the same versions:
// a file starts with its version and its records are read at it. Each
// constant is the first version holding what its note names; readers gate
// on these names only. A new version goes at the end of the list, and the
// writers' versions below move up to it.
#include <cstdint>

namespace SaveVersion {
inline constexpr int32_t kWithWeather = 10;              // world: the weather's state
inline constexpr int32_t kWithAreaFlagVariant = 14;      // area lists: a difficulty per entry
inline constexpr int32_t kWithTextHistory = 17;          // character: the event history lines
inline constexpr int32_t kOldestCharacterFile = 19;      // character: older files are refused
inline constexpr int32_t kWithUseSlotExtra = 20;         // character: an extra value per use slot
inline constexpr int32_t kWithMapGates = 35;             // world map: the gates found
inline constexpr int32_t kWithNamedRefs = 38;            // records: data entries by name, not number
inline constexpr int32_t kWithSpawnRestore = 40;         // spawn record: items and skills
inline constexpr int32_t kWithHiddenFlag = 52;           // creature: hidden or not
inline constexpr int32_t kWithStatusEffects = 53;        // creature: its status effects
inline constexpr int32_t kWithEntityNumber = 54;         // entity: its number in the table
inline constexpr int32_t kWithGroundItem = 56;           // item on the ground: its item record
inline constexpr int32_t kWithQuestNameSeed = 57;        // quest: the first person's name seed
inline constexpr int32_t kWithQuestDefinitionName = 58;  // quest: its definition by name
inline constexpr int32_t kWithClassNames = 59;           // character: classes by name
inline constexpr int32_t kWithDoorFoundInfo = 60;        // door: what was found behind it
inline constexpr int32_t kWithRespawnQueue = 61;         // level record: the respawn queue
inline constexpr int32_t kWithMonsterLevelOffset = 62;   // world: the monster level offset
inline constexpr int32_t kWithTallies = 63;              // character: the tallies
inline constexpr int32_t kWithPersonalities = 64;        // creature: its personalities
inline constexpr int32_t kWithWinAndLoss = 65;           // world: won and lost
inline constexpr int32_t kWithPersonLevel = 66;          // person: its level
inline constexpr int32_t kWithQuestItem = 67;            // quest: its quest item
inline constexpr int32_t kWithQuestGender = 68;          // quest: the first person's gender
inline constexpr int32_t kWithQuestRewardItem = 69;      // quest: its reward item
inline constexpr int32_t kWithLevelRecordCount = 70;     // world: the level record count
inline constexpr int32_t kWithQuestSecondPerson = 71;    // quest: the second person
inline constexpr int32_t kWithTownSavedDone = 72;        // world: the town saved
inline constexpr int32_t kWithoutPersonOldFlag = 73;     // person: drops a bool no longer read
inline constexpr int32_t kWithFlagsInPlace = 75;         // character: the flags before the use slots
inline constexpr int32_t kWithBossMark = 76;             // creature: a boss mark
inline constexpr int32_t kWithCreatureSeed = 77;         // creature: its seed
inline constexpr int32_t kWithQuestObsolete = 79;        // quest: obsolete or not
inline constexpr int32_t kWithSavedFlags = 80;           // world: the saved flags
inline constexpr int32_t kWithRandomValue = 80;          // character: its random value
inline constexpr int32_t kWithQuestFailReason = 81;      // quest: why it failed
inline constexpr int32_t kWithWorldRecords = 83;         // world: the world records
inline constexpr int32_t kWithLevelClearCount = 84;      // creature: counts for the level's clearing
inline constexpr int32_t kWithKilledOnce = 85;           // creature: killed once
inline constexpr int32_t kWithPersonHappiness = 87;      // person: happiness
inline constexpr int32_t kWithHomePosition = 88;         // creature: home position and money
inline constexpr int32_t kWithPersonHunger = 88;         // person: hunger
inline constexpr int32_t kWithRelationships = 89;        // world: the covenants' relationships
inline constexpr int32_t kWithDayOfYear = 90;            // world: the day of the year
inline constexpr int32_t kWithEgoLevel = 93;             // item: the ego level requirement
inline constexpr int32_t kWithPersonInventory = 94;      // person: an inventory
inline constexpr int32_t kWithExpansionFlag = 95;        // world: the expansion flag
inline constexpr int32_t kKeepsFlag9 = 96;               // character: flag 9 is kept, not cleared
inline constexpr int32_t kWithWorldSizeName = 97;        // world: the world size by name
inline constexpr int32_t kWithClearedAnnounced = 98;     // level record: the clearing announced
inline constexpr int32_t kWithKeepCells = 99;            // level record: the cells kept
inline constexpr int32_t kWithEverPopulated = 100;       // level record: the cells ever populated
inline constexpr int32_t kWithDonationChance = 101;      // person: the donation reward chance
inline constexpr int32_t kWithRarity = 103;              // creature: its rarity, not a boss mark
inline constexpr int32_t kWithCovenantMark = 104;        // character: a bool before the covenant's block
inline constexpr int32_t kWithPlacedTiles = 105;         // level record: the cells' tile objects placed, rooms drawn
}  // namespace SaveVersion

// The version written at the head of world files, profiles, world map files,
// shared stashes and the fallen heroes.
inline constexpr int32_t kSaveFileVersion = SaveVersion::kWithPlacedTiles;
// The version character files are written at.
inline constexpr int32_t kCharacterFileVersion = SaveVersion::kWithCovenantMark;
// The newest version a record writer knows; writers of older versions leave
// out what their readers do not read.
inline constexpr int32_t kNewestSaveRecordVersion = SaveVersion::kWithPlacedTiles;
