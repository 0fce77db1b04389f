/*
 * Turns the state of a quest into on-screen messages and sounds. updateAnnouncements compares the
 * current progress, goal and failure with two remembered values, announced and lastShownProgress,
 * so a state that stays the same over many frames is reported once. onReset and setUp prepare
 * those two values and must run before the first update. The remaining overrides hand the shared
 * quest code the town's people of the running game, or empty values while there is no game client.
 */
#include "client/QuestClient.h"

#include "client/ClientSystem.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "gamedata/NameTables.h"

void QuestClient::onReset() {
    announced = false;
    // No real progress equals -1, so without a following setUp even a progress of 0 would be
    // announced.
    lastShownProgress = -1;
}

void QuestClient::setUp(bool fromRecord, const QuestBase* relatedQuest, int32_t a, int32_t b) {
    // The base runs first, since the progress it leaves is what counts as already shown.
    QuestBase::setUp(fromRecord, relatedQuest, a, b);
    lastShownProgress = progress;
}

GameBase* QuestClient::getGame() const { return gGameClient; }

int32_t QuestClient::getNpcCount() const { return gGameClient ? int32_t(gGameClient->townNpcs.size()) : 0; }

// The index is not checked here: callers keep it from 0 to below getNpcCount.
void QuestClient::readNpcName(std::string& out, int32_t index) const {
    out = gGameClient ? gGameClient->townNpcs[size_t(index)].name : std::string();
}

int32_t QuestClient::readNpcType(int32_t index) const {
    return gGameClient ? gGameClient->townNpcs[size_t(index)].npcType : 0;
}

namespace {
// Its goal reached, failed or not: a quest that is both announces completion.
bool goalReached(const QuestBase& q) {
    // A quest without targets is measured by progress against goal. With targets every one must be
    // full: 3 of 3 and 1 of 2 is not reached.
    if (q.targets.empty()) return q.progress >= q.goal;
    for (const QuestTarget& target : q.targets)
        if (target.done < target.needed) return false;
    return true;
}
}  // namespace

void QuestClient::updateAnnouncements() {
    if (!definition || !gGameClient) return;
    GameClient& game = *gGameClient;
    // Quests on one of the town's people pick that person here once.
    if (questType == QuestType::DeadlyPoison || questType == QuestType::Petrify || questType == QuestType::Kidnapping ||
        questType == QuestType::Illness) {
        // While no person is picked the roll is tried again on each call, and nothing is
        // announced.
        if (npcIndex == -1) rollParameters(true);
        if (npcIndex == -1) return;
    }
    const PlayerClient* hero = gClientSystem ? gClientSystem->hero.get() : nullptr;
    if (questType == QuestType::TutorialUseSlot && !goalReached(*this) && hero) {
        int32_t skillSlots = 0, itemSlots = 0;
        for (size_t i = 0; i < hero->useSlots.size(); ++i) {
            const PlayerClient::UseSlot& slot = hero->useSlots[i];
            // The first slot's default skill does not count.
            if (slot.kind == 1 && (i > 0 || slot.tree != 0 || slot.skill != 0)) ++skillSlots;
            if (slot.kind == 0) ++itemSlots;
        }
        // One skill and one item are needed. The default skill in slot 0, a skill in slot 1 and an
        // item in slot 2 give 1 and 1, which completes the quest.
        if (skillSlots >= 1 && itemSlots >= 1) {
            markComplete();
            if (gClientSystem) gClientSystem->sendCommand("completeQuest " + std::to_string(questId));
        }
    }
    // Judged after the tutorial step, so a quest completed just above is announced in the same
    // call.
    const bool complete = goalReached(*this);
    if (complete && !announced) {
        game.showAnnouncement("$$AnnounceQuestCompleted$$");
        game.playSound(GameSound::QuestComplete);
        announced = true;
    } else if (failed && !announced) {
        std::string title;
        buildTitle(title, false, hero ? hero->level : 0, false, false);
        game.showAnnouncement(title + (obsolete ? " $$AnnounceQuestObsolete$$" : " $$AnnounceQuestFailed$$"));
        game.playSound(GameSound::QuestFailed);
        announced = true;
    }
    // A monster quest counts in its first target, other quests in progress. A step from 2 to 3
    // shows one text, and then 3 is remembered.
    const int32_t tracked = questType == QuestType::MonsterQuest && !targets.empty() ? targets.front().done : progress;
    if (tracked != lastShownProgress && !complete) {
        std::string text;
        buildProgressText(text, false);
        game.showAnnouncement(text);
        lastShownProgress = tracked;
    }
}
