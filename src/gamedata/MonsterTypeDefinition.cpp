/*
 * Builds a monster type from its database entry in two passes and answers questions about the
 * result. The load reads the entry's own values, resolves the archetype and joins that archetype's
 * type list; link later turns the names of related types into pointers, once all types are in the
 * registry. Level queries shift the stored window by the world difficulty at the time of the call,
 * so the record itself keeps the unshifted levels. Spawn chance and faction fall back to the
 * archetype where the type sets none.
 */
#include "gamedata/MonsterTypeDefinition.h"

#include "engine/core/PlatformSystem.h"
#include "engine/core/Print.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/StringUtils.h"
#include "engine/core/WorldGrid.h"
#include "engine/data/Database.h"
#include "gamedata/EntryReader.h"
#include "gamedata/GameData.h"
#include "gamedata/KeyTable.h"
#include "gamedata/MonsterArchetypeDefinition.h"
#include "gamedata/RuleFormulas.h"

int32_t shiftMonsterLevelForDifficulty(int32_t level) {
    const int32_t difficulty = gWorldGrid ? gWorldGrid->getDifficulty() : WorldDifficultyLevel::Normal;
    // A difficulty outside the table shifts nothing rather than read past it.
    if (difficulty <= WorldDifficultyLevel::Normal || difficulty >= WorldDifficultyLevel::Count || !gGameData)
        return level;
    // Level 1 lands exactly on the difficulty's start level: with a start of 41, level 3 becomes
    // 41 + 3 - 1 = 43. The sum is made in 64 bits so that it cannot overflow before it is
    // saturated.
    const int64_t shifted = int64_t(gGameData->difficultyMonsterLevelStart[difficulty]) + level - 1;
    return saturateToInt32(double(shifted));
}

namespace {
// For optional links: an empty or unknown name quietly gives null, while link reports unknown
// unique versions itself.
MonsterTypeDefinition* findType(const std::string& name) {
    if (name.empty() || !gGameData) return nullptr;
    return gGameData->findMonsterType(name);
}

// The keys read by table. Music is the only entry look-up, and the reads
// by hand after the table look none up, so the table goes first.
constexpr KeyRow<MonsterTypeDefinition> kTypeKeys[] = {
    {"Name", &MonsterTypeDefinition::name},
    {"PluralName", &MonsterTypeDefinition::pluralName},

    {"MinReputationLevel", &MonsterTypeDefinition::minReputationLevel},
    {"MaxReputationLevel", &MonsterTypeDefinition::maxReputationLevel},
    {"DifficultyLevel", &MonsterTypeDefinition::difficultyLevel},
    {"UniqueVersion", &MonsterTypeDefinition::uniqueVersionNames},
    {"LegendVersion", &MonsterTypeDefinition::legendVersionName},
    {"NonQuestVersion", &MonsterTypeDefinition::nonQuestVersionName},
    // An absent Rarity is Normal without a message; a misspelt one is
    // reported by the converter.
    {"Rarity", &MonsterTypeDefinition::rarity, monsterRarityFromName, MonsterRarity::Normal, EmptyName::Fallback},

    {"DeathSkill", &MonsterTypeDefinition::deathSkill},
    {"ModelName", &MonsterTypeDefinition::modelName},
    {"Enhancement", &MonsterTypeDefinition::enhancements},
    {"Skill", &MonsterTypeDefinition::skills},

    {"ParentMonsterType", &MonsterTypeDefinition::parentTypeName},
    {"ChildMonsterType", &MonsterTypeDefinition::childTypeName},
    {"BaseMonsterType", &MonsterTypeDefinition::baseTypeName},

    {"Scale", &MonsterTypeDefinition::scale},
    {"LightIntensity", &MonsterTypeDefinition::lightIntensity},
    {"HideSurface", &MonsterTypeDefinition::hideSurfaces},
    {"precache", &MonsterTypeDefinition::precache},
    {"FactionName", &MonsterTypeDefinition::factionName},
    {"Vendor", &MonsterTypeDefinition::vendor},
    {"SecretMonster", &MonsterTypeDefinition::secretMonster},
    {"TextFile", &MonsterTypeDefinition::textFile},
    {"TriggerName", &MonsterTypeDefinition::triggerName},
    {"TriggerOnDeath", &MonsterTypeDefinition::triggerOnDeath},

    {"Music", &MonsterTypeDefinition::music},
    {"CountAsKill", &MonsterTypeDefinition::countAsKill},
    {"MoraleBase", &MonsterTypeDefinition::moraleBase},
    {"SpawnChance", &MonsterTypeDefinition::spawnChance},
    {"NpcTitle", &MonsterTypeDefinition::npcTitle},
    {"PersonalityName", &MonsterTypeDefinition::personalityNames},
    {"MinPersonalities", &MonsterTypeDefinition::minPersonalities},
    {"MaxPersonalities", &MonsterTypeDefinition::maxPersonalities},
    {"IntroText", &MonsterTypeDefinition::introText},
};
}  // namespace

// Out of line: with this many members the constructor is large, and it
// is compiled once here rather than wherever a record is made.
MonsterTypeDefinition::MonsterTypeDefinition() = default;

// Needs the archetypes to be loaded already. The archetype keeps a pointer to this very object, so
// the record must not be moved or copied elsewhere afterwards. A null entry leaves the record as
// it was.
void MonsterTypeDefinition::load(DatabaseEntry* fromEntry) {
    if (!fromEntry) return;
    const EntryReader r(fromEntry);
    readKeys(r, *this, kTypeKeys);

    const int32_t level = r.getInt("Level");
    // A positive Level fixes both ends of the window, so Level 7 means 7..7 and any MinLevel or
    // MaxLevel is ignored. With 0 or less the two keys are read instead.
    if (level > 0) {
        minLevel = level;
        maxLevel = level;
    } else {
        minLevel = r.getInt("MinLevel");
        maxLevel = r.getInt("MaxLevel");
    }

    // Relies on the rarity that the key table has just read, so it must stay below readKeys.
    if ((isUniqueOrLegend() || rarity == MonsterRarity::Boss) && fromEntry->base)
        baseName = fromEntry->base->getString("Name");

    // The base chain's models count only when the entry itself names none.
    fromEntry->getStringList("RandomModelName", randomModelNames, true, true);

    // The keys are put together from the damage type names, so each array slot matches the damage
    // type of the same number.
    for (int32_t d = 0; d < DamageType::Count; ++d) {
        const std::string damageName = kDamageTypeNames[d];
        baseResistance[d] = r.getInt("BaseResistance" + damageName);
        damagePercent[d] = r.getFloat("DamagePercent" + damageName);
    }

    const std::string archetypeName = r.getString("Archetype");
    archetype = gGameData ? gGameData->findMonsterArchetype(archetypeName) : nullptr;
    // Fatal because the code below dereferences the archetype to join its list.
    if (!archetype) gPlatformSystem->fatalError(formatString("Missing monster archetype %s!", archetypeName.c_str()));
    // Unique and legendary types are placed by quests and events only, never
    // by the level choice.
    if (!isUniqueOrLegend()) archetype->types.push_back(this);

    // The names are looked up in the registry at once, so attachments, and likewise the chats
    // below, have to be loaded before the monster types.
    r.getDefinitionList("Attachment", attachments, [](const std::string& n) { return gGameData->findAttachment(n); });
    lightColor = parseColor(r.getString("LightColor"));
    r.getDefinitionList("NpcChat", npcChats, [](const std::string& n) { return gGameData->findNpcChat(n); });

    entry = fromEntry;
}

void MonsterTypeDefinition::link() {
    // Emptied first so that linking again rebuilds the list instead of doubling it.
    uniqueVersions.clear();
    // Unknown names are reported and left out, so the list holds no null but can be shorter than
    // the list of names.
    for (const std::string& uniqueName : uniqueVersionNames) {
        MonsterTypeDefinition* unique = gGameData ? gGameData->findMonsterType(uniqueName) : nullptr;
        if (unique)
            uniqueVersions.push_back(unique);
        else
            printError("Unknown monster type %s!\n", uniqueName.c_str());
    }
    legendVersion = findType(legendVersionName);
    nonQuestVersion = findType(nonQuestVersionName);
    parentType = findType(parentTypeName);
    childType = findType(childTypeName);
    baseType = findType(baseTypeName);
}

// The type's own chance wins only above 0. A type with 0 under an archetype with 0.5 gets 0.5, so
// a 0 here does not switch spawning off.
float MonsterTypeDefinition::getSpawnChance() const {
    if (spawnChance > 0.0f) return spawnChance;
    return archetype ? archetype->spawnChance : 0.0f;
}

int32_t MonsterTypeDefinition::getMinLevel(bool shiftForDifficulty) const {
    return shiftForDifficulty ? shiftMonsterLevelForDifficulty(minLevel) : minLevel;
}

// Always shifted, unlike the minimum, so compare it with getMinLevel(true); the unshifted minimum
// belongs to a different scale on higher difficulties.
int32_t MonsterTypeDefinition::getMaxLevel() const { return shiftMonsterLevelForDifficulty(maxLevel); }

// Returns a reference into this record or its archetype, valid only as long as that object lives.
// With neither a faction of its own nor an archetype, the name is empty.
const std::string& MonsterTypeDefinition::getFactionName() const {
    if (!factionName.empty() || !archetype) return factionName;
    return archetype->factionName;
}

MonsterTypeDefinition* MonsterTypeDefinition::randomUniqueVersion() const {
    const int32_t count = int32_t(uniqueVersions.size());
    // Returns before the draw, so a type without unique versions leaves the random stream
    // untouched.
    if (count == 0) return nullptr;
    return uniqueVersions[size_t(pickUniformIndex(count))];
}

// An ordinary type, or one whose entry has no base, is its own normal version. Otherwise the base
// entry is followed one step, and the result is null when no loaded type was read from it.
const MonsterTypeDefinition* MonsterTypeDefinition::getNormalVersion() const {
    if (!isUniqueOrLegend() || !entry || !entry->base) return this;
    return gGameData ? gGameData->findMonsterTypeByBlock(entry->base->index) : nullptr;
}
