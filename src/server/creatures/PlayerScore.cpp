// The hero's score bonuses, killing sprees, monster records, the end of a
// world, disarmed traps, unique finds, skills an attribute brings within
// reach, and the refund of over-learned skills.
#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "engine/data/DatabaseEntry.h"
#include "engine/data/LocalizationTokens.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterQueries.h"
#include "gamedata/MonsterTypeDefinition.h"
#include "gamedata/SkillDefinition.h"
#include "server/Actor.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/PlayerRoster.h"
#include "server/ServerSystem.h"
#include "server/Spawner.h"
#include "server/Town.h"
#include "server/creatures/CombatSystem.h"
#include "server/creatures/Skill.h"
#include "server/objects/Chest.h"
#include "shared/ItemBase.h"
#include "shared/SkillRules.h"
#include "worldgen/World.h"

namespace {

// Turns a hero's deeds into score, experience, money and records. A kill enters checkKillSprees,
// which feeds one history per kind of spree through checkSpree; a full history leads to
// awardBonus, which raises the score and tells the roster. onWorldConquered later multiplies that
// score by factors for time, deaths, slain monsters and secrets. Monster records sit in two
// neighbouring fun stats, written by recordMonster and read by recordedMonsterValue.
// refundOverlearnedSkills gives points back for linked skills and adds money for them.
constexpr float kBonusSoundRange = 100.0f;

// Works in double, so many days cannot overflow. One day, 2 hours, 3 minutes and 4 seconds give
// (1440 + 120 + 3) * 60 + 4 = 93784.
double clockSeconds(const GameClock& c) {
    return (double(c.days) * 1440.0 + double(c.hours) * 60.0 + double(c.minutes)) * 60.0 + double(c.seconds);
}

// A counter that starts again at 0 rather than overflowing.
void raiseWrapping(StatArray& stats, int32_t index) {
    // The limit is tested before adding because signed overflow is undefined in C++.
    const int32_t value = stats.get(index);
    stats.set(index, value == INT32_MAX ? 0 : value + 1);
}

// Two 32-bit values cannot overflow a 64-bit sum, so clamping afterwards is exact: INT32_MAX + 5
// stays INT32_MAX.
int32_t addSaturating(int32_t a, int32_t b) {
    return int32_t(std::clamp<int64_t>(int64_t(a) + b, INT32_MIN, INT32_MAX));
}

// One spree's check: the kill joins the history, kills older than the
// window leave it (for a specific spree also those of another kind before
// the first of this kind), and a full history fires and empties.
bool checkSpree(KillHistory& history, const DatabaseEntry* key, const GameClock& now, float window, int32_t needed,
                bool specific) {
    // A kill without a key is not recorded and leaves the history as it was.
    if (!key) return false;
    history.keys.push_back(key);
    history.times.push_back(now);
    const double at = clockSeconds(now);
    // Counts the oldest entries to drop. With a window of 10 and kills at 0, 5 and 12 seconds, the
    // first goes because 12 exceeds 10; a kill exactly 10 seconds old stays.
    size_t first = 0;
    while (first < history.times.size() && at - clockSeconds(history.times[first]) > double(window)) ++first;
    // As each call does this, a specific history holds a single kind between calls. After A, A a
    // kill of B drops both and leaves B alone, so another kind of victim restarts the spree.
    if (specific)
        while (first < history.keys.size() && history.keys[first] != key) ++first;
    // keys and times run in parallel, so both must lose the same number of entries from the front.
    history.keys.erase(history.keys.begin(), history.keys.begin() + std::ptrdiff_t(first));
    history.times.erase(history.times.begin(), history.times.begin() + std::ptrdiff_t(first));
    // The new kill is already counted: with 3 needed, the third kill fires. Emptying the history
    // then makes the next kill the first of a new spree.
    if (int32_t(history.keys.size()) < needed) return false;
    history.clear();
    return true;
}

// The level a skill's points give: its fixed level, 1 for a basic skill,
// else from the stat it follows or its own skill stat.
int32_t levelFromPointsOf(const Player& hero, const SkillBase& skill) {
    // The definition is used without a test, so callers must have checked it, as
    // refundOverlearnedSkills does.
    const SkillDefinition& definition = *skill.definition;
    if (skill.fixedLevel >= 0) return skill.fixedLevel;
    if (definition.basicSkill) return 1;
    if (definition.statReq != CharacterStat::None)
        return levelFromPoints(definition, hero.stats().get(definition.statReq));
    // Each tree owns a block of 20 stats starting at Skill1: tree 1, index 4 reads Skill1 + 24.
    return hero.stats().get(CharacterStat::Skill1 + skill.treeIndex * 20 + skill.skillIndex);
}

// A point taken back for the refund: no charge, levels read through links.
bool takeBackSkillPoint(Player& hero, SkillBase& skill) {
    const int32_t stat = skill.getSkillStatIndex(true);
    const int32_t level = skill.getEffectiveLevel(true);
    // All refusals come before the first change, so false means that nothing was touched. The
    // refund loop depends on this result to stop.
    if (stat < CharacterStat::Skill1 || level <= skill.definition->startingSkillLevel || level <= 0) return false;
    StatArray& s = hero.stats();
    const int32_t points = s.get(stat);
    if (points <= 0) return false;
    s.set(stat, points - 1);
    // Gives back the price of the very point removed: going from 3 points to 2 returns
    // getPointCost(2).
    s.set(CharacterStat::SkillPointsLeft, s.get(CharacterStat::SkillPointsLeft) + skill.getPointCost(points - 1));
    // The stat is already lowered when the skill hears its new count, and the recalculation comes
    // last so that it works from the changed values.
    if (auto* own = dynamic_cast<Skill*>(&skill)) own->onUnlearned(points - 1);
    hero.recalculateStats(false);
    return true;
}

}  // namespace

void Player::awardBonus(const std::string& subject, const std::string& bonusKey, int32_t score) {
    // A score of 0 or less is neither announced nor counted.
    if (score < 1) return;
    const std::string text = makeLocToken(bonusKey, "%s %s", formatGroupedNumber(score).c_str(), subject.c_str());
    sendTextToClient("dmg " + std::to_string(entityNumber()) + " " + text);
    StatArray& s = stats();
    s.set(CharacterStat::Score, addSaturating(s.get(CharacterStat::Score), score));
    // The roster is given the bonus itself, not the hero's new total.
    if (gGame) gGame->roster().shareScoreWithPlayers(this, score);
    raiseWrapping(funStats(), CharacterFunStat::BonusScores);
    if (gServerSystem)
        gServerSystem->broadcastSound("Sounds/Items/uniqueSpawn.ogg", entityNumber(), position(), kBonusSoundRange,
                                      1.0f, false);
}

void Player::checkKillSprees(Entity* victim) {
    if (!victim || !gGame) return;
    // One reading of the clock serves all sprees, so they judge the kill at the same moment.
    const GameClock now = gGame->clock();
    // Game data must be loaded before kills are reported.
    const GameData& d = *gGameData;
    if (auto* actor = dynamic_cast<Actor*>(victim)) {
        const MonsterTypeDefinition* type = actor->monsterType();
        // Variants count under their base type where there is one, so a mix of them builds one
        // specific spree. The bonus text still names the victim's own type.
        const MonsterTypeDefinition* keyType = type && type->baseType ? type->baseType : type;
        const DatabaseEntry* key = keyType ? keyType->entry : nullptr;
        // A score setting of 0 switches a spree off, and the short circuit then keeps the kill out
        // of its history. The sprees are independent, so one kill can complete several at once.
        if (d.bonusKillingSpreeScore > 0 && checkSpree(spreeHistory(kKillingSpree), key, now, d.bonusKillingSpreeTime,
                                                       d.bonusKillingSpreeCount, false)) {
            // The courage variant is worth the plain spree's score.
            const bool courage = d.bonusCourageSpreeScore > 0 && health() < d.bonusCourageSpreeHealth;
            // The hero's health matters only at the moment the spree completes, not during the
            // earlier kills.
            awardBonus("", courage ? "BonusCourageSpree" : "BonusKillingSpree", d.bonusKillingSpreeScore);
        }
        if (d.bonusSpecificKillingSpreeScore > 0 &&
            checkSpree(spreeHistory(kSpecificKillingSpree), key, now, d.bonusSpecificKillingSpreeTime,
                       d.bonusSpecificKillingSpreeCount, true))
            awardBonus(type ? type->name : std::string(), "BonusSpecificKillingSpree",
                       d.bonusSpecificKillingSpreeScore);
        if (d.bonusMassacreScore > 0 &&
            checkSpree(spreeHistory(kMassacre), key, now, d.bonusMassacreTime, d.bonusMassacreCount, false))
            awardBonus("", "BonusMassacre", d.bonusMassacreScore);
        return;
    }
    // Chests are the only objects that count. Any mix of them will do, because the check is not a
    // specific one.
    if (dynamic_cast<Chest*>(victim)) {
        if (d.bonusObjectKillingSpreeScore > 0 &&
            checkSpree(spreeHistory(kObjectKillingSpree), victim->getEntry(), now, d.bonusObjectKillingSpreeTime,
                       d.bonusObjectKillingSpreeCount, false))
            awardBonus("", "BonusObjectKillingSpree", d.bonusObjectKillingSpreeScore);
    }
}

void Player::onWorldConquered(bool fullWin) {
    StatArray& fun = funStats();
    raiseWrapping(fun, fullWin ? CharacterFunStat::GamesWon : CharacterFunStat::GamesPartiallyWon);
    // Solving the quests held in the slots comes with the quests' own work.
    if (gWorld && gGame) {
        // A reference to the game's own list: the world's names join those gathered through
        // addUnlock, and the whole list goes to this hero's client.
        std::vector<std::string>& unlocks = gGame->unlockNames();
        unlocks.insert(unlocks.end(), gWorld->unlockOnWin.begin(), gWorld->unlockOnWin.end());
        for (const std::string& name : unlocks) sendTextToClient("unlock " + name);
    }
    StatArray& s = stats();
    // Score x m as the rules compute it, in single precision, then floored.
    auto multiply = [&s](float m) {
        // A factor of 1 skips the trip through float, which would round scores above 2^24.
        if (m == 1.0f) return;
        // Each factor is floored on its own, so factors cannot be merged: 5 times 1.5 gives 7 and
        // again 10, while 5 times 2.25 would give 11.
        const float scaled = std::floor(float(s.get(CharacterStat::Score)) * m);
        // Clamped in double, which holds every int32 exactly, because casting an out-of-range
        // value is undefined.
        s.set(CharacterStat::Score, int32_t(std::clamp(double(scaled), double(INT32_MIN), double(INT32_MAX))));
    };
    if (gWorld && gGame) {
        const double t = clockSeconds(gGame->clock());
        // At most one time factor applies, and both limits are strict. With limits of 600 and 900,
        // a win at 600 seconds gets the good factor and one at 900 gets none.
        if (t < double(gWorld->greatTimeInSeconds))
            multiply(gWorld->greatTimeScoreMult);
        else if (t < double(gWorld->goodTimeInSeconds))
            multiply(gWorld->goodTimeScoreMult);
    }
    const int32_t deaths = fun.get(CharacterFunStat::Deaths);
    // The number of deaths is the index, so a table of three entries covers 0, 1 and 2 deaths;
    // beyond that the score stays as it is.
    if (deaths >= 0 && size_t(deaths) < gGameData->deathScoreMult.size())
        multiply(gGameData->deathScoreMult[size_t(deaths)]);
    const bool allSlain = gGame && gGame->spawner().areAllMonstersDead();
    if (allSlain) multiply(gGameData->killAllMonstersScoreMult);
    fun.set(CharacterFunStat::DestroyedByMonsters, allSlain ? 1 : 0);
    // Reaching the number is enough, so a world with 0 secrets meets this with none found.
    if (gWorld && s.get(CharacterStat::SecretsFound) >= gWorld->numSecrets)
        multiply(gGameData->foundAllSecretsScoreMult);
}

void Player::onGameLost() {
    raiseWrapping(funStats(), CharacterFunStat::GamesLost);
    // The isDead test keeps a hero that has already fallen from being killed again. Health drops
    // to 0 before the combat system is told, and the hero is passed as both entities.
    if (isFlagSet(PlayerFlag::HonorableDeath) && !isDead() && gCombatSystem) {
        setHealth(0);
        gCombatSystem->onKilled(this, this, false, nullptr);
    }
}

int32_t Player::monsterRecordValue(const Entity* monster, bool usePlayerLevel) const {
    const auto* actor = dynamic_cast<const Actor*>(monster);
    if (!actor || !gGameData) return 0;
    // Without the hero's level the reference is fixed at 1, so the hero's progress does not enter
    // through it.
    const int32_t reference = usePlayerLevel ? stats().get(CharacterStat::Level) : 1;
    return gGameData->monsterXpValue(usePlayerLevel, actor->monsterRarity(), reference,
                                     actor->getStat(CharacterStat::Level), actor->monsterType());
}

int32_t Player::recordedMonsterValue(int32_t funStatIndex, bool usePlayerLevel) const {
    // A record takes two neighbouring stats, so the highest valid start is kFunStatCount - 2.
    if (!gGameData || funStatIndex < 0 || funStatIndex + 1 >= kFunStatCount) return 0;
    const std::vector<int32_t> record = {funStats().get(funStatIndex), funStats().get(funStatIndex + 1)};
    return gGameData->monsterXpValueFromRecord(record, 0, usePlayerLevel);
}

void Player::recordMonster(const Entity* monster, int32_t funStatIndex) {
    const auto* actor = dynamic_cast<const Actor*>(monster);
    if (!actor) return;
    std::vector<int32_t> record;
    // Bits 0-7 the monster's level, 8-15 its rarity, 16 and up the hero's.
    packMonsterRecord(stats().get(CharacterStat::Level), actor->monsterType(), record,
                      actor->getStat(CharacterStat::Level), actor->monsterRarity(), 0);
    // The caller must leave the stat after funStatIndex free, since the second half of the record
    // goes there.
    funStats().set(funStatIndex, record[0]);
    funStats().set(funStatIndex + 1, record[1]);
}

void Player::onTrapDisarmed(Entity* trap) {
    // The entity handed over holds the trap; objects answer their level as
    // stat 10.
    const int32_t level = trap ? trap->getStat(10) : 0;
    StatArray& fun = funStats();
    // Keeps the highest level so far. A null trap counts as level 0, and experience is still
    // requested for it.
    fun.set(CharacterFunStat::BestTrapDisarmed, std::max(fun.get(CharacterFunStat::BestTrapDisarmed), level));
    awardExperience(level, 5, 1.0f);
}

void Player::onFoundUniqueItem(ItemBase* item) {
    // Relies on the order of the rarity values: everything from Set to Legendary qualifies, both
    // ends included.
    if (!item || item->rarity < ItemRarity::Set || item->rarity > ItemRarity::Legendary) return;
    if (gGame)
        gGame->town().addDynamicNpcChat("FoundUniqueItem", makeLocArgs("%s", item->getDisplayName(false).c_str()),
                                        this);
}

void Player::announceBonusSkill(int32_t stat) {
    SkillList* list = skills();
    SkillBase* skill = nullptr;
    for (SkillBase* candidate : list ? list->skills : std::vector<SkillBase*>()) {
        if (!candidate->definition || candidate->definition->statReq != stat) continue;
        // Skills that follow this stat but lack nothing are passed over, so the first one still
        // short is chosen.
        if (getStatShortfall(*candidate->definition, candidate->getEffectiveLevel(false), stats()) > 0) {
            skill = candidate;
            break;
        }
    }
    if (!skill) return;
    const SkillDefinition& definition = *skill->definition;
    // Speaks only when a single point is missing. A larger shortfall ends the call, and later
    // skills are not tried. The level named below is the effective one plus 1, so level 3 is
    // announced as 4.
    if (getStatShortfall(definition, skill->getEffectiveLevel(false), stats()) != 1) return;
    if (definition.basicSkill || definition.maxSkillLevel == 1)
        showMessage(makeLocToken("HaveReceivedBonusSkillX", "%s", definition.name.c_str()), 2);
    else
        showMessage(makeLocToken("HaveReceivedBonusSkillXLevelY", "%s %d", definition.name.c_str(),
                                 skill->getEffectiveLevel(false) + 1),
                    2);
}

void Player::refundOverlearnedSkills() {
    SkillList* list = skills();
    if (!list) return;
    StatArray& s = stats();
    // Noted before the walk, so the payment rests on the points really returned, whatever each one
    // cost.
    const int32_t pointsBefore = s.get(CharacterStat::SkillPointsLeft);
    for (int32_t tree = 0; tree < 3; ++tree) {
        for (int32_t index = 0; index < 20; ++index) {
            SkillBase* skill = list->findSkill(tree, index);
            // Only skills tied to a linked skill are considered. The definition test also covers
            // both helpers, which use it unchecked.
            if (!skill || !skill->definition || !skill->linkedSkill) continue;
            const SkillDefinition& definition = *skill->definition;
            if (skill->getEffectiveLevel(false) <= definition.startingSkillLevel) continue;
            // Each point taken back must lower the skill's own stat; a level
            // that follows another stat would never fall, so the walk stops
            // once a point changes nothing.
            while (levelFromPointsOf(*this, *skill) > definition.startingSkillLevel)
                if (!takeBackSkillPoint(*this, *skill)) break;
        }
    }
    const int32_t refunded = s.get(CharacterStat::SkillPointsLeft) - pointsBefore;
    if (refunded > 0) {
        // Rounded up once for the whole sum: 3 points at 2.5 pay 8, not 9. The returned points
        // remain available as well.
        const double money = std::ceil(double(refunded) * double(gGameData->valueEachPoint[ItemValueStat::Training]));
        s.set(CharacterStat::Money,
              int32_t(std::clamp(double(s.get(CharacterStat::Money)) + money, double(INT32_MIN), double(INT32_MAX))));
    }
}
