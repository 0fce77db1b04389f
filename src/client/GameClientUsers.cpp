// The game client's user: the profile's name, the name it joins with, the
// unlock test of classes and adventures, the random class of a new hero, and
// the text of a saved monster.
#include <string>
#include <vector>

#include "client/ClientSystem.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "client/UserProfile.h"
#include "engine/console/UserVarSystem.h"
#include "engine/data/Database.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterArchetypeDefinition.h"
#include "gamedata/MonsterTypeDefinition.h"

// An empty string stands for no current profile.
std::string GameClient::getUserName() const {
    const UserProfile* profile = UserProfile::current();
    return profile ? profile->userName : std::string();
}

void GameClient::syncUserNameVar() const {
    if (!gUserVarSystem) return;
    // With no profile the variable is overwritten with empty text, so it does not keep the name of
    // an earlier user.
    if (UserVar* v = gUserVarSystem->getVar("UserName", "", true)) v->setText(getUserName());
}

// The profile comes first, then a named hero, then the PlayerName variable. A current profile
// decides the matter even if its name is empty; the later sources are not tried then.
std::string GameClient::getUserPlayerName() const {
    if (UserProfile::current()) return getUserName();
    if (gClientSystem && gClientSystem->hero && !gClientSystem->hero->name().empty())
        return gClientSystem->hero->name();
    return gUserVarSystem ? gUserVarSystem->textByName("PlayerName") : std::string();
}

// An entry whose Unlocks value is 0 is open to everybody. Any other needs a current profile that
// holds an unlock under the entry's name, so without a profile it stays locked.
bool GameClient::isUnlocked(const DatabaseEntry* entry) const {
    if (!entry) return false;
    if (entry->getInt("Unlocks") == 0) return true;
    const UserProfile* profile = UserProfile::current();
    return profile && profile->hasUnlock(entry->name);
}

std::vector<const DatabaseEntry*> GameClient::getAvailableAdventures() const {
    std::vector<const DatabaseEntry*> adventures;
    if (!gDatabase) return adventures;
    for (const DatabaseEntry* e = gDatabase->firstEntryOfType(EntryTypeAdventure); e; e = gDatabase->nextEntryOfType(e))
        if (isUnlocked(e)) adventures.push_back(e);
    return adventures;
}

// Draws evenly from the player classes that are unlocked, and returns null if there are none,
// which callers must expect.
const DatabaseEntry* GameClient::pickRandomClass() {
    std::vector<const DatabaseEntry*> candidates;
    if (gDatabase)
        for (const DatabaseEntry* e = gDatabase->firstEntryOfType(EntryTypeClass); e; e = gDatabase->nextEntryOfType(e))
            if (e->getInt("PlayerClass") != 0 && isUnlocked(e)) candidates.push_back(e);
    if (candidates.empty()) return nullptr;
    const int32_t count = int32_t(candidates.size());
    int32_t i = int32_t(float(count) * random_.randomFloat(0));
    // Keeps the index inside the list should the random number come out as 1. With 4 candidates,
    // 0.99 gives index 3, while 1.0 would give 4 and is cut back to 3.
    if (i >= count) i = count - 1;
    return candidates[size_t(i)];
}

std::string GameClient::getSavedMonsterText(int32_t entry, int32_t packed, bool withAtLevel) {
    // Entry -1 means nothing is saved. That, an unknown entry and an entry without a monster type
    // all lead to the same "none" text.
    const DatabaseEntry* e = entry != -1 && gDatabase ? gDatabase->getEntry(entry) : nullptr;
    const MonsterTypeDefinition* type = e && gGameData ? gGameData->findMonsterType(e->name) : nullptr;
    if (!type) return "$$SavedMonsterTextNone$$";
    // Three bytes share the number: level lowest, rank next, then the level for the "at level"
    // part. For example 0x0C0305 holds level 5, rank 3 and 12.
    const int32_t level = packed & 0xFF;
    const int32_t rank = (packed >> 8) & 0xFF;
    const int32_t metAt = (packed >> 16) & 0xFF;
    const MonsterArchetypeDefinition* archetype = type->archetype;
    std::string text;
    // Renegades and thieves are shown by a general word in place of the type's name, and get no
    // colour code or rank word in front.
    if (archetype && archetype->npcRenegade) {
        text = "$$SavedMonsterTextRenegade$$";
    } else if (archetype && archetype->npcThief) {
        text = "$$SavedMonsterTextThief$$";
    } else {
        // The rank comes from saved data and may be any value up to 255, so it is checked against
        // the table's size before it is used as an index. Rank 0 gets no colour.
        if (rank > 0 && rank < MonsterRarity::Count && gGameData) text += gGameData->monsterColorCode[rank];
        // Ranks 3 and 4 put their word before the name, ranks 1 and 2 put theirs after it. A type
        // named Wolf reads "$$Elite$$ Wolf" at rank 3 and "Wolf $$Champion$$" at rank 1.
        if (rank == 3 || rank == 4) text += "$$Elite$$ ";
        text += type->name;
        if (rank == 1 || rank == 2) text += " $$Champion$$";
    }
    if (rank > 0) text += "^c145";
    if (!text.empty()) {
        text += " ($$SavedMonsterTextLevel$$ " + std::to_string(level) + ")";
        if (withAtLevel) text += " $$SavedMonsterTextAtLevel$$ " + std::to_string(metAt);
    }
    return text;
}
