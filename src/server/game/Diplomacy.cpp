#include "server/Diplomacy.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Print.h"
#include "engine/core/RandomSystem.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterArchetypeDefinition.h"
#include "gamedata/MonsterTypeDefinition.h"
#include "gamedata/NameTables.h"
#include "gamedata/QuestDefinition.h"
#include "server/Actor.h"
#include "server/Covenant.h"
#include "server/Game.h"
#include "server/GameHelpers.h"
#include "server/GameRules.h"
#include "server/GameSystems.h"
#include "server/Quest.h"
#include "server/Sentient.h"
#include "server/Spawner.h"

namespace {
// The absolute-influence stat is the covenant's influence total.
constexpr int32_t kAbsoluteInfluence = 3;

}  // namespace

Diplomacy::~Diplomacy() {
    for (Covenant* covenant : covenants_) delete covenant;
}

void Diplomacy::clear() {
    worldEnded_ = townSavedDone_ = alliedVictoryOffered_ = false;
    worldWon_ = worldLost_ = awaitingWinConfirm_ = winConfirmed_ = false;
    sitesFree_ = int32_t(sites_.size());
    aiCovenantCount_ = 0;
    for (Covenant* covenant : covenants_) delete covenant;
    covenants_.clear();
    records_ = WorldRecords{};
}

void Diplomacy::applyRules(const GameRules& rules) {
    sites_ = rules.covenantSites;
    sitesFree_ = int32_t(sites_.size());
}

void Diplomacy::reloadFactions() {
    if (!gFactionSystem) return;
    gFactionSystem->clearFactions();
    gFactionSystem->loadFactions();
}

// ---- Covenants ----
void Diplomacy::addCovenant(Covenant* covenant) {
    if (covenant) covenants_.push_back(covenant);
}

Covenant* Diplomacy::getCovenant(int32_t index) const {
    return index >= 0 && size_t(index) < covenants_.size() ? covenants_[size_t(index)] : nullptr;
}

WorldPosition Diplomacy::takeCovenantPosition() {
    if (sitesFree_ <= 0 || sitesFree_ > int32_t(sites_.size())) {
        printError("No free covenant town site left\n");
        return WorldPosition{-1, 0.0f, 0.0f, true};
    }
    const int32_t k = drawIndex(sitesFree_);
    const WorldPosition site = sites_[size_t(k)];
    std::swap(sites_[size_t(k)], sites_[size_t(sitesFree_ - 1)]);
    --sitesFree_;
    return site;
}

Covenant* Diplomacy::pickRandomLiveCovenant() const {
    std::vector<Covenant*> living;
    for (Covenant* covenant : covenants_)
        if (covenant && !covenant->destroyed) living.push_back(covenant);
    if (living.empty()) return nullptr;
    return living[size_t(drawIndex(int32_t(living.size())))];
}

int32_t Diplomacy::averageCovenantStat(int32_t stat) const {
    int64_t sum = 0;
    int32_t count = 0;
    for (const Covenant* covenant : covenants_) {
        if (!covenant || covenant->destroyed) continue;
        sum += stat == kAbsoluteInfluence ? covenant->getInfluence() : covenant->stats.get(stat);
        ++count;
    }
    return count ? int32_t(sum / count) : 0;
}

void Diplomacy::notifyCovenantsOfKill(Entity* victim, Entity* killer) { (void)victim, (void)killer; }

bool Diplomacy::isCovenantAligned(const Entity* entity) const {
    if (!entity) return false;
    if (entity->getCovenant() || dynamic_cast<const Player*>(entity)) return true;
    const auto* actor = dynamic_cast<const Actor*>(entity);
    return actor && (actor->monsterRarity() != 0 || actor->isPet());
}

bool Diplomacy::isPlayerSideEntity(const Entity* entity) const {
    if (!entity) return false;
    const Covenant* covenant = entity->getCovenant();
    return (covenant && covenant->isPlayerCovenant()) || dynamic_cast<const Player*>(entity) != nullptr;
}

// ---- The tick ----
void Diplomacy::tickTimers(float seconds) {
    for (CountdownTimer* timer : {&upkeepTimer_, &winConfirmTimer_}) timer->tick(seconds);
}

void Diplomacy::updateCovenants(float seconds) {
    for (size_t i = 0; i < covenants_.size(); ++i) covenants_[i]->update(seconds);
}

void Diplomacy::collectUpkeep() {
    if (upkeepTimer_.running && !upkeepTimer_.isExpired()) return;
    for (size_t i = 0; i < covenants_.size(); ++i) covenants_[i]->payUpkeep();
    const float period = gGameData ? gGameData->taxPeriod : 0.0f;
    upkeepTimer_.running = true;
    upkeepTimer_.length = period;
    upkeepTimer_.remaining = period;
}

void Diplomacy::checkWorldEnd() {
    const std::vector<Player*>& players = game_.players();
    Player* first = players.empty() ? nullptr : players.front();
    Covenant* firstCovenant = first ? first->getCovenant() : nullptr;
    if (!worldEnded_ && !alliedVictoryOffered_) {
        const bool won =
            checkConquest(false) || (checkAlliedVictory() && firstCovenant && findStrongestCovenant() == firstCovenant);
        if (won) {
            if (gGameData && gGameData->confirmWin && !winConfirmed_) {
                awaitingWinConfirm_ = true;
                townSaved();
            } else {
                worldConquered(true);
            }
        }
    }
    if (isWinConfirmed() && awaitingWinConfirm_) {
        winConfirmTimer_.running = false;
        awaitingWinConfirm_ = false;
        winConfirmed_ = true;
        worldConquered(true);
    }
    if (!alliedVictoryOffered_ && !worldEnded_ && checkAlliedVictory() && findStrongestCovenant() != firstCovenant)
        alliedVictoryOffered_ = true;
    if (checkTownLost() && !worldEnded_) gameLost();
}

bool Diplomacy::isLostAndEnded() const { return game_.isStarted() && checkTownLost() && worldEnded_; }

// ---- Records for the win text ----
void Diplomacy::recordSolvedQuest(const Quest* quest) {
    if (!quest) return;
    ++records_.worldValues[0];
    const QuestDefinition* definition = quest->definition;
    const bool boss = definition && definition->boss;
    int32_t score = quest->level;
    if (definition && definition->epic) score += 2;
    if (boss) score += 3;
    if (!boss && quest->questType == QuestType::KillMonsterGroup) score += 2;
    if (!boss && quest->questType == QuestType::UniqueMonsterSpotted) score += 1;
    if (score < records_.worldRecordA.value) return;
    records_.worldRecordA.value = score;
    const_cast<Quest*>(quest)->buildTitle(records_.worldRecordA.text, true, 0, false, false);
}

void Diplomacy::recordKill(const Actor* victim) {
    if (!victim) return;
    if (victim->npc()) {
        // A death under a flagged status effect is left out; creatures carry
        // no status effects of their own yet, so none is flagged.
        const int32_t base = victim->archetype() ? victim->archetype()->reputationChangeForKill : 0;
        const float change =
            std::ceil(game_.spawner().applyWorldModifiers(float(base), ModifiedChanceType::NpcKilledReputationChange));
        if (change < 0.0f) ++records_.worldValues[3];
        return;
    }
    if (!gGameData || !victim->monsterType()) return;
    const MonsterTypeDefinition* type = victim->monsterType();
    const int32_t rarity = std::clamp(victim->monsterRarity(), 0, int32_t(MonsterRarity::Count) - 1);
    const int32_t value =
        int32_t(float(gGameData->monsterXpValue(false, victim->getStat(CharacterStat::Level), 1, 0, type)) *
                gGameData->xpMultMonster[rarity]);
    if (value < records_.worldRecordB.value) return;
    records_.worldRecordB.value = value;
    if (type->rarity == MonsterRarity::Unique || type->rarity == MonsterRarity::Legend)
        records_.worldRecordB.text = gGameData->monsterColorCode[type->rarity] + type->name + "^c145";
    else
        records_.worldRecordB.text = type->name;
}

std::string Diplomacy::getWorldString(int32_t index) const {
    const std::vector<std::string>& strings = records_.worldStrings;
    return index >= 0 && size_t(index) < strings.size() ? strings[size_t(index)] : std::string();
}
