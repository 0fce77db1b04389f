// The quest's state, its seeded rolls, its level placement and its progress.
#include "shared/QuestBase.h"

#include <algorithm>
#include <cmath>

#include "engine/core/RandomSystem.h"
#include "engine/core/WorldGrid.h"
#include "engine/core/WorldPosition.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/data/NameGenerator.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterArchetypeDefinition.h"
#include "gamedata/MonsterTypeDefinition.h"
#include "gamedata/QuestDefinition.h"
#include "shared/GameBase.h"

int32_t saturateToInt(double value) {
    // NaN fails both range tests below, and converting it, or a value out of range, to int32_t is
    // undefined in C++.
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return INT32_MAX;
    if (value <= -2147483648.0) return INT32_MIN;
    return int32_t(value);
}

namespace {
int32_t saturate64(int64_t value) {
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return int32_t(value);
}

// One operand is widened first, so the sum itself cannot overflow before it is clamped.
int32_t addSaturating(int32_t a, int32_t b) { return saturate64(int64_t(a) + b); }

// An index below n from stream 3: int(draw x n), a draw that gives n
// becoming n - 1. Every side must make exactly the same draws.
int32_t indexBelow(int64_t n) {
    // Without a random system the draw counts as 0, which picks index 0 of a non-empty range.
    const float draw = gRandomSystem ? gRandomSystem->randomFloat(RandomSeeded) : 0.0f;
    int64_t r = int64_t(saturateToInt(double(draw * float(n))));
    // With n = 5 a draw of 0.5 gives 2, and a draw of 1.0 gives 5, pulled back to 4. With n = 0
    // the result is -1, which callers must accept as "none".
    if (r == n) r = n - 1;
    return saturate64(r);
}

// Without a random system the roll is the lower bound.
int32_t rollRange(int32_t low, int32_t high) { return gRandomSystem ? randomIntRange(RandomSeeded, low, high) : low; }

// A float range roll; an empty range (an overflowed bound too) gives its
// bound, still after one draw, so that later draws stay in step.
float rollFloat(float low, float high) {
    const float draw = gRandomSystem ? gRandomSystem->randomFloat(RandomSeeded) : 0.0f;
    if (low == high) return low;
    // Bounds 10 and 20 with a draw of 0.25 give 12.5.
    return low + (high - low) * draw;
}

void seedStream(uint32_t value) {
    if (gRandomSystem) gRandomSystem->seed(RandomSeeded, value);
}

// A missing type counts as a spawn chance of 0, so the scaled counts fall back to their lower
// clamp.
float spawnChanceOf(const MonsterTypeDefinition* type) { return type ? type->getSpawnChance() : 0.0f; }

float averageMoney(int32_t level) { return gGameData ? gGameData->averageMoneyForLevel(level) : 0.0f; }

bool isOneOf(int32_t type, std::initializer_list<int32_t> types) {
    return std::find(types.begin(), types.end(), type) != types.end();
}

// Quest types whose title and text come from a rolled "TextList" entry.
constexpr int32_t kTextVariantTypes[] = {1,  2,  3,  4,  5,  6,  9,  10, 11, 12, 13, 18, 19, 20, 21,
                                         25, 26, 27, 31, 41, 42, 43, 45, 46, 47, 48, 50, 56, 57, 58};
}  // namespace

// reset ends in the virtual onReset. Called from this constructor it reaches the base version, as
// the derived part does not exist yet; a derived class must initialise its own fields itself.
QuestBase::QuestBase() { reset(); }

QuestBase::~QuestBase() = default;

void QuestBase::onReset() {}

void QuestBase::setUp(bool, const QuestBase*, int32_t, int32_t) {}

bool QuestBase::isConditionMet() const { return true; }

void QuestBase::markComplete() {
    if (targets.empty()) {
        progress = goal;
        return;
    }
    for (QuestTarget& target : targets) target.done = target.needed;
}

void QuestBase::fail(bool isObsolete, bool) {
    failed = true;
    obsolete = isObsolete;
}

// The test for 0 keeps a missing NPC type from matching a definition whose returnNpcType is 0 as
// well.
bool QuestBase::canTurnIn(int32_t npcType) const {
    return npcType != 0 && definition && npcType == definition->returnNpcType;
}

void QuestBase::reset() {
    definition = nullptr;
    level = -1;
    seed = 0;
    progress = 0;
    goal = 0;
    clearable = true;
    monsterType = nullptr;
    questItem = nullptr;
    rewardItem = nullptr;
    xpReward = 0;
    moneyReward = 0;
    levelFraction = 0.0f;
    // -1 marks the level as unresolved; getWorldLevel looks it up on the next request.
    worldLevel = -1;
    secondaryLevel = -1;
    failed = false;
    failReason = QuestFailReason::None;
    obsolete = false;
    targets.clear();
    recruitLevel = 0;
    npcIndex = 0;
    npcMale = {false, false};
    textVariant = -1;
    setUpDone = false;
    npcNames[0].clear();
    npcNames[1].clear();
    needsRegeneration = false;
    betweenWaves = false;
    onReset();
}

bool QuestBase::assignDefinition(const GameClock& start, int32_t newLevel, uint32_t newSeed, const DatabaseEntry* entry,
                                 int32_t newProgress) {
    const DatabaseEntry* current = definition ? definition->getEntry() : nullptr;
    // needsRegeneration defeats this shortcut: the same level, seed and entry must be rolled again
    // when the goal was made before the world grid was built.
    if (!needsRegeneration && newLevel == level && newSeed == seed && entry == current) return false;
    reset();
    // A level of -1 means an empty quest. The reset above has already cleared the old one, so
    // false here does not mean that nothing changed.
    if (newLevel == -1) return false;
    level = newLevel;
    seed = newSeed;
    startClock = start;
    progress = newProgress;
    definition = gGameData && entry ? gGameData->findQuestDefinitionByEntry(entry) : nullptr;
    if (!definition) return false;
    questType = definition->questType;
    if (definition->forceLevel > 0) level = definition->forceLevel;
    return true;
}

void QuestBase::rollParameters(bool keepGoal) {
    // Seeding first makes the rolls depend on the quest alone, not on draws made earlier for
    // something else. The order of the draws below is part of the result: adding, removing or
    // moving one changes every later value of existing seeds.
    seedStream(seed);
    levelFraction = gRandomSystem ? gRandomSystem->randomFloat(RandomSeeded) : 0.0f;
    worldLevel = secondaryLevel = -1;
    // Traps and Siege roll their goal further down even when keepGoal is set.
    if (!keepGoal) goal = 1;
    if (!definition) return;
    if (questType == QuestType::Recruit) {
        // Both ends stay within 1 to 100. At level 3 with changes of -5 and +2 the range is 1 to
        // 5; a draw of 0.5 gives index 2 and so recruitLevel 3.
        const int32_t low = std::clamp(addSaturating(level, definition->minLevelChange), 1, 100);
        const int32_t high = std::clamp(addSaturating(level, definition->maxLevelChange), 1, 100);
        recruitLevel = saturate64(int64_t(low) + indexBelow(int64_t(high) - low + 1));
    }
    // The draw depends on getNpcCount, so each side must report the same number of NPCs or it
    // picks another one. Without NPCs npcIndex becomes -1.
    if (isOneOf(questType, {QuestType::DeadlyPoison, QuestType::Kidnapping, QuestType::Petrify, QuestType::Illness}))
        npcIndex = indexBelow(getNpcCount());
    else if (isOneOf(questType, {QuestType::PoisonedSupply, QuestType::Revenge}))
        npcIndex = indexBelow(int64_t(definition->textList.size()));
    // A minCount of 3 and a maxCount of 6 give four choices; a draw of 0.5 gives index 2 and a
    // goal of 5.
    if (isOneOf(questType, {QuestType::Traps, QuestType::Siege}))
        goal = saturate64(int64_t(definition->minCount) +
                          indexBelow(int64_t(definition->maxCount) - definition->minCount + 1));
    // The last draw of this method. It is not made for an empty list, and textVariant then stays
    // as it was.
    if (std::find(std::begin(kTextVariantTypes), std::end(kTextVariantTypes), questType) !=
            std::end(kTextVariantTypes) &&
        !definition->textList.empty())
        textVariant = indexBelow(int64_t(definition->textList.size()));
}

// Reports the range without drawing. A fixed count comes first, then an explicit range, and only
// then one scaled by the monster type's spawn chance.
void QuestBase::getGoalRange(int32_t& low, int32_t& high) const {
    low = high = 0;
    if (!definition) return;
    const float s = spawnChanceOf(monsterType);
    if (definition->count >= 1) {
        low = high = definition->count;
        return;
    }
    if (definition->minCount >= 1 && definition->maxCount >= 1) {
        low = definition->minCount;
        high = definition->maxCount;
        return;
    }
    // Multipliers of 10 and 20 with a spawn chance of 0.5 give 5 to 10. The low end is at least 2
    // here, whereas rollMonsterScaledCount allows 1.
    low = std::clamp(saturateToInt(double(definition->minCountMult * s)), 2, 100);
    high = saturateToInt(double(s * definition->maxCountMult));
    // An upper end at or below the low one collapses the range to a single value, so the range is
    // never reversed.
    high = high <= low ? low : std::min(high, 100);
}

int32_t QuestBase::rollMonsterScaledCount(const MonsterTypeDefinition* type) const {
    if (!definition) return 1;
    const float s = spawnChanceOf(type);
    const int32_t low = std::clamp(saturateToInt(double(definition->minCountMult * s)), 1, 100);
    int32_t high = saturateToInt(double(s * definition->maxCountMult));
    // Same rule as in getGoalRange: low is already clamped to 1 to 100, and high ends up between
    // low and 100.
    high = high <= low ? low : std::min(high, 100);
    return rollRange(low, high);
}

// Makes two draws from stream 3, experience first and then money, whatever the count or rarity.
// Callers rely on this to stay in step.
void QuestBase::addTargetReward(int32_t count, int32_t rarity) {
    if (!definition) return;
    const int32_t low = saturate64(int64_t(definition->xpMinRewardPerMonster) * count);
    const int32_t high = saturate64(int64_t(definition->xpMaxRewardPerMonster) * count);
    // With 10 to 20 points per monster and a count of 3 the range is 30 to 60; a draw of 0.5 gives
    // index 15, so 45 before the rarity multiplier.
    const int32_t x = saturate64(int64_t(low) + indexBelow(int64_t(high) - low + 1));
    // A rarity outside the table gives a multiplier of 0 and so no experience. Money does not
    // depend on rarity.
    const float mult =
        gGameData && rarity >= 0 && rarity < MonsterRarity::Count ? gGameData->xpMultMonster[rarity] : 0.0f;
    xpReward = addSaturating(xpReward, saturateToInt(double(mult * float(x))));
    const float base = averageMoney(level) * float(count);
    const float money =
        rollFloat(base * definition->moneyRewardMinMultiplier, base * definition->moneyRewardMaxMultiplier);
    moneyReward = addSaturating(moneyReward, saturateToInt(double(money)));
}

// Starts from zero, then rolls once for the whole goal or once per target. Goal and needed counts
// must therefore be final before the call, and the order of the targets matters to the draws.
void QuestBase::computeRewards(int32_t rarity) {
    xpReward = moneyReward = 0;
    if (targets.empty()) {
        addTargetReward(goal, rarity);
        return;
    }
    for (const QuestTarget& target : targets) addTargetReward(target.needed, target.rarity);
}

void QuestBase::generateTargets() {
    // setUpDone keeps a finished set-up from being rolled over.
    if (level == -1 || setUpDone || !definition) return;
    // Seeded again, so that the targets and rewards do not depend on how many draws rollParameters
    // and setUp have used.
    seedStream(seed);
    // These draws come ahead of those in generateByType, so the boss flag shifts what the later
    // rolls give.
    if (definition->boss) computeRewards(MonsterRarity::Boss);
    generateByType();
    applyTimeLimit();
}

void QuestBase::rollItemCount(bool countFromRange) {
    // A fixed count makes no draw, so the rewards then use the first draws available.
    if (definition->count > 0)
        goal = definition->count;
    else if (countFromRange)
        goal = rollRange(definition->minCount, definition->maxCount);
    else
        goal = rollMonsterScaledCount(monsterType);
    // Assigns the reward where addTargetReward adds to it, and applies no rarity multiplier.
    xpReward = rollRange(saturate64(int64_t(goal) * definition->xpMinRewardPerMonster),
                         saturate64(int64_t(goal) * definition->xpMaxRewardPerMonster));
    const float b = averageMoney(level) * float(goal);
    moneyReward = saturateToInt(
        double(rollFloat(b * definition->moneyRewardMinMultiplier, b * definition->moneyRewardMaxMultiplier)));
}

// Each row settles goal or needed first where the rewards depend on it, since computeRewards reads
// them. The order of calls inside a row is also the order of its draws.
void QuestBase::generateByType() {
    using namespace QuestType;
    switch (questType) {
        case KillMonsters:
        case Recruit:
        case Uprising:
        case Infestation: {
            int32_t low = 0, high = 0;
            getGoalRange(low, high);
            goal = saturate64(int64_t(low) + indexBelow(int64_t(high) - low + 1));
            // A definition without the key reads 0, which would make every
            // count on a sub-level 0: only a positive factor other than 1 scales.
            if (definition->dungeonCountMult > 0.0f && definition->dungeonCountMult != 1.0f) {
                // The scaling needs to know the quest's level, which cannot be looked up before
                // the grid is built.
                if (gWorldGrid && gWorldGrid->isBuilt()) {
                    resolveQuestLevels();
                    if (gWorldGrid->isSubLevel(worldLevel))
                        goal = saturateToInt(std::ceil(double(definition->dungeonCountMult * float(goal))));
                } else {
                    // Keeps the unscaled goal for now and makes the next assignDefinition start
                    // over even with unchanged arguments.
                    needsRegeneration = true;
                }
            }
            // Comes after the scaling, so the rewards follow the final goal.
            computeRewards(MonsterRarity::Normal);
            break;
        }
        case WarAgainstBarbarians:
            // The rewards are rolled for a single kill; the real goal is rolled afterwards and
            // does not raise them.
            goal = 1;
            computeRewards(MonsterRarity::Normal);
            goal = rollMonsterScaledCount(monsterType);
            break;
        case UniqueMonsterSpotted:
        case Assassin:
        case GhostRevenge:
        case Revenge:
            goal = 1;
            computeRewards(MonsterRarity::Unique);
            break;
        case MonsterScout:
        case MonsterHunter:
        case Renegade:
        case Thief:
        case RenegadeAttack:
        case Trigger:
        case ScoutLocation:
            goal = 1;
            computeRewards(MonsterRarity::Normal);
            break;
        case KillMonsterGroup:
        case Meeting:
            // Must come before computeRewards, which pays each target by its needed count.
            for (QuestTarget& target : targets) target.needed = 1;
            computeRewards(MonsterRarity::Normal);
            break;
        case RescueNpc:
        case Delivery:
        case Escort:
        case Kidnapping: {
            goal = 1;
            computeRewards(MonsterRarity::Normal);
            const float a = averageMoney(level);
            // Drawn after the rewards, from the average money of the quest's level.
            cost =
                saturateToInt(double(rollFloat(a * definition->costMinMultiplier, a * definition->costMaxMultiplier)));
            break;
        }
        case Siege:
            // The goal was already rolled in rollParameters.
            computeRewards(MonsterRarity::Normal);
            break;
        case MonsterQuestItem:
        case DeadlyPoison:
        case Plague:
        case Petrify:
        case Illness:
            rollItemCount(false);
            break;
        case LevelQuestItem:
        case PoisonedSupply:
            rollItemCount(true);
            break;
        case ClearLevel:
            goal = rollRange(definition->minCount, definition->maxCount);
            computeRewards(MonsterRarity::Normal);
            break;
        case MonsterQuest:
            // The second target (the quest's giver) needs no kills.
            if (!targets.empty()) targets[0].needed = rollMonsterScaledCount(targets[0].monsterType);
            // A needed count of 0 adds nothing to the rewards, but addTargetReward still makes its
            // two draws for it.
            if (targets.size() > 1) targets[1].needed = 0;
            computeRewards(MonsterRarity::Normal);
            break;
        case TutorialEquipWeapon:
        case TutorialUseSlot:
        case TutorialCovenantTrade:
        case TutorialGetQuest:
            computeRewards(MonsterRarity::Normal);
            break;
        case TutorialInvestigateHouse:
        case TutorialTalkToQuestGivers:
        case TutorialTalkToVendors: {
            const size_t count = questType == TutorialInvestigateHouse    ? 6
                                 : questType == TutorialTalkToQuestGivers ? 3
                                                                          : 5;
            // resize leaves existing entries in place, so the done counts of targets already there
            // survive.
            targets.resize(count);
            for (QuestTarget& target : targets) target.needed = 1;
            computeRewards(MonsterRarity::Normal);
            break;
        }
        case TreasureMap:
        case Evidence:
        case TownAttack:
            // Pays for one monster, whatever the goal, and adds to the rewards without clearing
            // them first.
            addTargetReward(1, MonsterRarity::Normal);
            break;
        // Types without a row, such as Traps, keep the goal from rollParameters and draw nothing
        // here.
        default:
            break;
    }
}

void QuestBase::applyTimeLimit() {
    // Without a positive maxTime there is no draw and the deadline is left alone. The negated test
    // also turns away NaN.
    if (!(definition->maxTime > 0.0f)) return;
    float t = rollFloat(definition->minTime, definition->maxTime);
    if (definition->useDifficultyTimeMult && gGameData) {
        const GameBase* game = getGame();
        int32_t difficulty = game ? game->covenantDifficulty : CovenantDifficultyLevel::Average;
        // The difficulty indexes a table below, so a value outside it falls back to Average.
        if (difficulty < 0 || difficulty >= CovenantDifficultyLevel::Count)
            difficulty = CovenantDifficultyLevel::Average;
        t *= gGameData->difficultyTimeMult[difficulty];
    }
    // The limit runs from the quest's start, not from the moment of this call, so rolling it again
    // later gives the same deadline.
    deadline = startClock;
    deadline.seconds += t;
    deadline.normalize();
}

void QuestBase::seedRandom() const { seedStream(npcNameSeed[0]); }

// Follows the usual building order, then lays the other quest's placement over its own before
// generateTargets, whose counts and rewards depend on the monster type and the targets.
void QuestBase::copyFrom(const QuestBase* other) {
    if (!other) return;
    assignDefinition(other->startClock, other->level, other->seed,
                     other->definition ? other->definition->getEntry() : nullptr, 0);
    rollParameters(false);
    setUp(false, other, 0, 0);
    questId = other->questId;
    const bool byTarget = isOneOf(other->questType, {QuestType::KillMonsterGroup, QuestType::MonsterQuest,
                                                     QuestType::War, QuestType::Meeting}) &&
                          !other->targets.empty();
    // For these kinds the first target holds the monster type, so it also becomes this quest's
    // own.
    monsterType = byTarget ? const_cast<MonsterTypeDefinition*>(other->getTargetMonsterType(0)) : other->monsterType;
    questItem = other->questItem;
    rewardItem = other->rewardItem;
    npcNameSeed = other->npcNameSeed;
    npcMale = other->npcMale;
    progress = other->progress;
    if (!other->targets.empty()) targets = other->targets;
    generateTargets();
    // The goal has just been rolled here, so completion is carried over explicitly rather than
    // left to the copied counts.
    if (other->isComplete()) markComplete();
}

// ---------------------------------------------------------------- levels

void QuestBase::resolveQuestLevels() {
    worldLevel = secondaryLevel = -1;
    // Leaves both levels at -1 when nothing can be resolved yet, so the getters try again on their
    // next call.
    if (!definition || !definition->hasWorldLevel || !gWorldGrid) return;
    const WorldGrid& world = *gWorldGrid;
    using namespace QuestType;
    // The first matching rule wins: the definition's alwaysMaxLevel and inTown flags override the
    // quest type, and the search by monster level is the last resort.
    if (definition->alwaysMaxLevel) {
        worldLevel = world.getLevelCount() - 1;
    } else if (definition->inTown) {
        worldLevel = 0;
    } else if (questType == Escort) {
        // An escort spans two levels, found for one monster level below the quest's and for its
        // own. levelFraction comes from the seed, so the choice repeats.
        worldLevel = world.findLevelIndexForMonsterLevel(level - 1, levelFraction, false);
        secondaryLevel = world.findLevelIndexForMonsterLevel(level, levelFraction, false);
    } else if (isOneOf(questType, {TownAttack, Thief, Assassin, MonsterScout, RenegadeAttack, Debt, Infestation})) {
        worldLevel = secondaryLevel = 0;
    } else if (questType == Siege) {
        worldLevel = 1;
    } else if (definition->defaultArea) {
        worldLevel = world.findLevelIndexOfArea(definition->defaultArea);
    } else {
        worldLevel = world.findLevelIndexForMonsterLevel(addSaturating(level, definition->levelBonus), levelFraction,
                                                         definition->aboveGroundOnly);
    }
}

int32_t QuestBase::getWorldLevel() {
    if (worldLevel == -1) resolveQuestLevels();
    return worldLevel;
}

int32_t QuestBase::getSecondaryLevel() {
    if (secondaryLevel == -1) resolveQuestLevels();
    return secondaryLevel;
}

bool QuestBase::isOnLevel(int32_t levelIndex) {
    if (isEmpty() || failed || isComplete()) return false;
    if (questType == QuestType::Traps || questType == QuestType::WanderingVendor) return false;
    // The call also resolves both levels, which the next line reads directly from the fields.
    if (getWorldLevel() == -1) return false;
    return levelIndex == worldLevel || levelIndex == secondaryLevel;
}

// ---------------------------------------------------------------- progress

bool QuestBase::isComplete() const {
    if (failed) return false;
    // With goal 0, as after reset, this holds at once; callers that mean a real quest check
    // isEmpty too.
    if (targets.empty()) return progress >= goal;
    // A target that needs 0 kills counts as met from the start.
    for (const QuestTarget& target : targets)
        if (target.done < target.needed) return false;
    return true;
}

bool QuestBase::hasStarted() const {
    if (questType == QuestType::WarAgainstBarbarians) return false;
    if (progress > 0) return true;
    for (const QuestTarget& target : targets)
        if (target.done > 0) return true;
    // A failed quest counts as started even with no progress.
    return failed;
}

void QuestBase::addProgress() {
    // Stops at the goal, so extra kills do not pile up.
    if (progress < goal) ++progress;
}

const MonsterTypeDefinition* QuestBase::getTargetMonsterType(int32_t i) const {
    if (isOneOf(questType,
                {QuestType::KillMonsterGroup, QuestType::War, QuestType::MonsterQuest, QuestType::Meeting}) &&
        i >= 0 && size_t(i) < targets.size())
        return targets[size_t(i)].monsterType;
    return monsterType;
}

// A kill of the quest's own type that its kind does not count by type goes
// on to the kind's own rule: a group's or a war's first target would
// otherwise never count, and a level with a monster type could not be
// cleared of that type.
bool QuestBase::countKill(const MonsterTypeDefinition* killed, const WorldPosition& position) {
    if (failed || !killed || !definition || isComplete() || !isConditionMet()) return false;
    using namespace QuestType;
    bool counted = false;
    const MonsterTypeDefinition* t = getTargetMonsterType(0);
    // A variant also matches through its baseType, but just one step up.
    const bool ofQuestType = t && (killed == t || killed->baseType == t);
    const bool countsByType = isOneOf(questType, {Uprising, WarAgainstBarbarians, KillMonsters, UniqueMonsterSpotted,
                                                  Recruit, Assassin, MonsterQuest}) ||
                              definition->boss;
    if (ofQuestType && countsByType) {
        if (questType == Uprising || questType == WarAgainstBarbarians) {
            // These two kinds count a kill only on the quest's own level.
            counted = position.level == getWorldLevel();
        } else if (isOneOf(questType, {KillMonsters, UniqueMonsterSpotted, Recruit, Assassin}) || definition->boss) {
            counted = true;
        } else {
            // Kills of a monster quest count on the target alone.
            if (targets.empty() || targets[0].monsterType != killed || targets[0].done >= targets[0].needed)
                return false;
            if (definition->specificLevel && position.level != getWorldLevel()) return false;
            // Returns without addProgress: for this kind progress stays untouched and isComplete
            // reads the targets.
            ++targets[0].done;
            return true;
        }
    } else if (questType == ClearLevel) {
        // Any monster type counts for clearing a level, except those whose archetype is inanimate.
        counted = position.level == getWorldLevel() && !(killed->archetype && killed->archetype->inanimate);
    } else if (questType != Meeting && !targets.empty()) {
        for (QuestTarget& target : targets) {
            if (target.monsterType == killed && target.done < target.needed) {
                ++target.done;
                counted = true;
                // One kill fills one target at most. If two targets want the same type once each,
                // the first kill fills the first and the second kill the other.
                break;
            }
        }
    }
    if (counted) addProgress();
    return counted;
}

void QuestBase::mergeProgressFrom(const QuestBase& other) {
    // Takes the larger value rather than the sum, so merging the same quest twice changes nothing.
    progress = std::max(progress, other.progress);
    // Targets are matched by position, so lists of different length are left alone.
    if (!targets.empty() && targets.size() == other.targets.size())
        for (size_t i = 0; i < targets.size(); ++i) targets[i].done = std::max(targets[i].done, other.targets[i].done);
}

bool QuestBase::involvesEntity(const DatabaseEntry* entry) const {
    if (failed || !definition) return false;
    // Once enough is collected the quest loses interest, unless its definition allows extra
    // pickups.
    if (progress >= goal && !definition->canPickupExtra) return false;
    using namespace QuestType;
    // These kinds ask about the monster's entry, the next group about the item's. The null checks
    // keep a null entry from matching an unset one.
    if (isOneOf(questType, {MonsterQuestItem, DeadlyPoison, Petrify, Plague, Illness}))
        return monsterType && monsterType->entry && monsterType->entry == entry;
    if (isOneOf(questType, {LevelQuestItem, PoisonedSupply})) return questItem && questItem == entry;
    return false;
}

float QuestBase::getTimeLeft(const GameClock& now) const {
    if (!deadline.isAfter(now)) return 0.0f;
    const GameClock span = now.difference(deadline);
    // 1 day, 2 hours, 3 minutes and 4 seconds give 86400 + 7200 + 180 + 4 = 93784.
    return float(span.days) * 86400.0f + float(span.hours) * 3600.0f + float(span.minutes) * 60.0f + span.seconds;
}

bool QuestBase::isOverdue(const GameClock& now, float extraSeconds) const {
    if (!definition) return false;
    // Only Debt and definitions with a positive npcGatherSuccessChance can be overdue.
    if (!(definition->npcGatherSuccessChance > 0.0f) && questType != QuestType::Debt) return false;
    // Measured from the start of the quest; the rolled deadline plays no part.
    GameClock limit = startClock;
    limit.seconds += extraSeconds;
    limit.normalize();
    return limit.isBefore(now);
}

int32_t QuestBase::getReputationReward(int32_t playerLevel) const {
    if (!definition || !gGameData) return 0;
    const float mult = gGameData->levelDifferenceMult(level, playerLevel, true);
    // floor rounds down for negative values too: -2.5 becomes -3, where truncation alone would
    // give -2.
    return saturateToInt(std::floor(double(mult * float(definition->reputationChangeSuccess))));
}

// ---------------------------------------------------------------- NPC names

void QuestBase::getNpcName(std::string& out, int32_t index) const {
    out.clear();
    // Checks the index so that readNpcName can rely on a valid one.
    if (index >= 0 && index < getNpcCount()) readNpcName(out, index);
}

int32_t QuestBase::getNpcType(int32_t index) const {
    return index >= 0 && index < getNpcCount() ? readNpcType(index) : NpcType::None;
}

void QuestBase::pickNpcName(std::string& out, int32_t i) const {
    out.clear();
    if (i < 0 || i > 1 || !gNameGenerator) return;
    // The name follows from the stored seed and sex alone, so the same pair asks for the same name
    // each time.
    out = gNameGenerator->generateName(npcMale[size_t(i)] ? "npcsMale" : "npcsFemale", npcNameSeed[size_t(i)]);
}

const std::string& QuestBase::getQuestNpcName(int32_t i) {
    // Static, because the method returns a reference that must outlive the call.
    static const std::string kNone;
    if (i < 0 || i > 1) return kNone;
    std::string& name = npcNames[size_t(i)];
    // An empty string means not made yet, so a name that came out empty is tried again on the next
    // call. reset clears the cache.
    if (!name.empty() || !definition) return name;
    using namespace QuestType;
    if (definition->needRandomNpcName || definition->pickRandomNpc || questType == DeadlyPoison || questType == Illness)
        pickNpcName(name, i);
    else if (questType == Petrify || questType == Kidnapping)
        getNpcName(name, npcIndex);
    if (isOneOf(questType, {DeadlyPoison, Petrify, Kidnapping, Illness})) {
        const int32_t type = getNpcType(npcIndex);
        // The type is added in brackets as a localisation token, but not for None, OneShot or
        // Normal.
        if (type != NpcType::None && type != NpcType::OneShot && type != NpcType::Normal)
            name += " ($$NpcType" + gNpcTypeTable.nameAt(type) + "$$)";
    }
    return name;
}

bool QuestBase::isUniqueOrLegend(const MonsterTypeDefinition* type) const { return type && type->isUniqueOrLegend(); }
