// The GameClient's quest table as the interface and the hero ask it, the
// two menus the game state opens at its end, the autosave's countdown and
// the unlock checks.
#include <algorithm>

#include "client/ClientSystem.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "engine/console/CommandSystem.h"
#include "engine/console/HostContracts.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/StringUtils.h"
#include "engine/data/Database.h"
#include "engine/data/LocalizationTokens.h"
#include "gamedata/NameTables.h"
#include "gamedata/QuestDefinition.h"

namespace {
// A null slot and a row whose questId is -1 both count as no quest, so callers can hand over a raw
// table entry without testing it first.
bool isValid(const QuestClient* quest) { return quest && quest->questId != -1; }

PlayerClient* localHero() { return gClientSystem ? gClientSystem->hero.get() : nullptr; }

// A plain linear search, so an empty list simply finds nothing.
bool contains(const std::vector<int32_t>& ids, int32_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

void runLocal(const char* line) {
    if (gCommandSystem) gCommandSystem->executeLine(line, true);
}
}  // namespace

// ---------------------------------------------------------------------------
// The quest table

QuestClient* GameClient::getQuest(int32_t i) const {
    // Null comes back both for an index outside the table and for an empty slot, so callers have
    // one case to test. The index is checked while still signed, because a negative one turned
    // into size_t would become a huge position.
    return i >= 0 && i < int32_t(quests.size()) ? quests[size_t(i)].get() : nullptr;
}

// Returns the table position, not the quest id, of the first completed quest that the entity
// offers. The position is what getQuest and getQuestText take; -1 means no match or no entity.
int32_t GameClient::findQuestIndex(const EntityClient* entity) const {
    if (!entity) return -1;
    for (size_t i = 0; i < quests.size(); ++i) {
        const QuestClient* quest = quests[i].get();
        if (isValid(quest) && quest->isComplete() && contains(entity->offeredQuests, quest->questId)) return int32_t(i);
    }
    return -1;
}

bool GameClient::hasCompletedQuestIn(const std::vector<int32_t>& questIds) const {
    for (const auto& quest : quests)
        if (isValid(quest.get()) && quest->isComplete() && contains(questIds, quest->questId)) return true;
    return false;
}

std::string GameClient::getQuestText(int32_t i, bool simple) const {
    QuestClient* quest = getQuest(i);
    std::string text;
    if (!isValid(quest)) return text;
    // Without a client system the title is built for level -1, so the text still comes out when no
    // player position can be had.
    const int32_t playerLevel = gClientSystem ? gClientSystem->getPlayerPosition().level : -1;
    quest->buildTitle(text, simple, playerLevel, false, false);
    return text;
}

// Gives the quest's description as seen at the hero's level and the current clock, with one extra
// line for recruit quests. No hero or no valid quest gives an empty string.
std::string GameClient::getQuestLeadingEnemyText(int32_t i) const {
    QuestClient* quest = getQuest(i);
    const PlayerClient* hero = localHero();
    std::string text;
    if (!hero || !isValid(quest)) return text;
    quest->buildDescription(text, hero->level, clock);
    if (quest->questType != QuestType::Recruit) return text;
    // The most kills wins; the earliest in the list on ties.
    const CovenantClient* leader = nullptr;
    // The strict comparison is what keeps the earlier covenant on a tie: with kills 3, 5, 5 the
    // second entry replaces the first and the third does not replace it.
    for (const auto& covenant : covenants_)
        if (!leader || covenant->killCount > leader->killCount) leader = covenant.get();
    // When nobody has killed yet the top count is 0 and the line is left out, rather than naming
    // the first covenant as leader.
    if (leader && leader->killCount > 0)
        appendFormat(text, "Leading enemy covenant: %s with %d kill%s\n", leader->name.c_str(), leader->killCount,
                     pluralEnding(leader->killCount).c_str());
    return text;
}

// The three flags widen the search, so with all of them false the answer is false. Only quests
// still open count: completed and failed ones are passed over before their type is looked at.
bool GameClient::hasMatchingQuest(bool townAttack, bool siege, bool others, bool skipQuiet) const {
    for (const auto& quest : quests) {
        if (!isValid(quest.get()) || quest->isComplete() || quest->failed) continue;
        // A quest without a definition cannot be told to be quiet, so it stays in the search even
        // when skipQuiet is set.
        if (skipQuiet && quest->definition && quest->definition->quiet) continue;
        const int32_t type = quest->questType;
        if (townAttack && type == QuestType::TownAttack) return true;
        if (siege && type == QuestType::Siege) return true;
        if (others &&
            (type == QuestType::Assassin || type == QuestType::RenegadeAttack || type == QuestType::MonsterScout))
            return true;
    }
    return false;
}

// Appends to rows without clearing them, so a caller wanting a fresh list must empty it first. The
// rows follow the order of the target's offers, not that of the quest table, and nothing is added
// without a hero or a target.
void GameClient::getAvailableQuests(std::vector<QuestRow>& rows) const {
    const PlayerClient* hero = localHero();
    if (!hero) return;
    const EntityClient* target = getEntity(hero->getTargetNumber(true));
    if (!target) return;
    for (int32_t id : target->offeredQuests) {
        if (hero->holdsQuest(id)) continue;
        for (size_t i = 0; i < quests.size(); ++i) {
            // An offered id that has no entry in the table yet yields no row.
            if (!quests[i] || quests[i]->questId != id) continue;
            rows.push_back(QuestRow{getQuestText(int32_t(i), false), formatString("%d", id)});
            // One row per offered id is enough, so the search stops at the first table entry that
            // carries it.
            break;
        }
    }
}

// ---------------------------------------------------------------------------
// The game's end menus

void GameClient::setAlliedVictoryShown(bool shown) {
    // Only a change of state goes further, so calling this repeatedly with the same value neither
    // saves again nor sends the menu command again.
    if (alliedVictoryMenuShown == shown) return;
    alliedVictoryMenuShown = shown;
    if (!shown) {
        runLocal("hideMenu AlliedVictory");
        return;
    }
    // The save is made before the menu command runs, and only on the way in; hiding the menu does
    // not save.
    if (hooks.saveGame) hooks.saveGame();
    runLocal("showMenu AlliedVictory");
}

void GameClient::setConfirmWinShown(bool shown) {
    if (confirmWinMenuShown == shown) return;
    // The flag is set before the menu command runs, so a call with the same value made from within
    // that command would return at once.
    confirmWinMenuShown = shown;
    if (!shown) {
        runLocal("hideMenu ConfirmWin");
        return;
    }
    runLocal("showMenu ConfirmWin");
    playSound(GameSound::WonGame);
}

// ---------------------------------------------------------------------------
// Autosave

void GameClient::updateTimers(float seconds) {
    if (!inGame) return;
    // The setting is read afresh on each call. A change does not touch a countdown already
    // running; it counts from the next start. Set to 0 midway, the running countdown still ends
    // with its save and then stops for good.
    const float every = gUserVarSystem ? gUserVarSystem->floatByName("autoSaveTime") : 0.0f;
    // Counting down comes before starting, so a countdown begun in this call keeps its full length
    // and does not lose this frame's seconds. The floor at 0 keeps a long frame from leaving a
    // negative rest.
    if (autoSaveRunning) autoSaveLeft = std::max(0.0f, autoSaveLeft - seconds);
    if (!autoSaveRunning && every > 0.0f) {
        autoSaveRunning = true;
        autoSaveLeft = autoSaveTotal = every;
    }
    const bool paused = gameClient().gamePaused();
    // Any unpaused update clears the mark, so the next pause is allowed its own single save.
    if (!paused) savedWhilePaused = false;
    if (!autoSaveRunning || autoSaveLeft > 0.0f) return;
    // A long pause saves once, not at every turn of the countdown.
    if (!(paused && savedWhilePaused) && hooks.saveGame) hooks.saveGame();
    if (paused) savedWhilePaused = true;
    if (every > 0.0f) {
        // The countdown restarts whether or not a save was made, so during a long pause it keeps
        // turning and merely skips the save.
        autoSaveLeft = autoSaveTotal = every;
    } else {
        autoSaveRunning = false;
    }
}

// ---------------------------------------------------------------------------
// Unlocks

void GameClient::buildUnlockList() {
    // Clearing the list and the position together lets this be called again after a change of
    // data. The list holds pointers to the database's own entries, so it is good only as long as
    // those entries live.
    unlocks.clear();
    nextUnlock = 0;
    if (!gDatabase) return;
    for (const DatabaseEntry* e = gDatabase->firstEntryOfType(EntryTypeUnlock); e; e = gDatabase->nextEntryOfType(e))
        unlocks.push_back(e);
}

// Tests either the whole list at once or the next slice of at most kUnlocksPerFrame entries, which
// spreads the cost over several calls. A full check leaves nextUnlock alone, so the slices carry
// on where they were.
void GameClient::checkUnlocks(bool all) {
    const int32_t count = int32_t(unlocks.size());
    if (count == 0) return;
    const auto test = [](const DatabaseEntry* unlock) {
        if (hooks.testUnlock) hooks.testUnlock(unlock);
    };
    if (all) {
        for (const DatabaseEntry* unlock : unlocks) test(unlock);
        return;
    }
    // Guards against a position left outside the list, which would index past its end below.
    if (nextUnlock < 0 || nextUnlock >= count) nextUnlock = 0;
    const int32_t end = std::min(count, nextUnlock + kUnlocksPerFrame);
    for (int32_t i = nextUnlock; i < end; ++i) test(unlocks[size_t(i)]);
    // The last slice may be short and is followed by a fresh start. With 10 entries and slices of
    // 4, the calls test 0 to 3, 4 to 7, then 8 and 9, and the next begins at 0 again.
    nextUnlock = end >= count ? 0 : end;
}
