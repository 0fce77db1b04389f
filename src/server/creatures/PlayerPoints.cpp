// The hero's growth: level-ups and their points, reputation rewards, and
// raising and taking back attributes and skills.
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/PlatformSystem.h"
#include "engine/data/LocalizationTokens.h"
#include "gamedata/CharacterClass.h"
#include "gamedata/GameData.h"
#include "gamedata/RuleFormulas.h"
#include "gamedata/SkillDefinition.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/ServerSystem.h"
#include "server/creatures/Skill.h"
#include "server/objects/Item.h"
#include "server/objects/ItemGround.h"
#include "worldgen/SpawnSystem.h"

namespace CS = CharacterStat;

namespace {
// Bounds each of the two search loops in onReputationLevelUp, so one reward creates at most 200
// items.
constexpr int32_t kRewardTries = 100;
constexpr const char* kLevelUpSound = "Sounds/levelUp.ogg";

// The base attribute of "Strength" .. "Spirit"; -1 for any other name.
int32_t baseAttributeOf(const std::string& name) {
    const int32_t stat = characterStatFromName(name);
    if (stat < CS::Strength || stat > CS::Spirit) return -1;
    // Relies on the base attributes standing in the same order as Strength .. Spirit: the stat two
    // places after Strength maps to the one two places after BaseStrength.
    return CS::BaseStrength + (stat - CS::Strength);
}

// Skill1 .. Skill60 of the skill; -1 for a skill that no points raise.
int32_t raisableStatOf(const SkillBase* skill, bool selector) {
    // The callers test only the result before they dereference the skill, so a null one must come
    // out as -1. That holds as long as stat 0 lies outside Skill1 .. Skill60.
    const int32_t stat = skill ? skill->getSkillStatIndex(selector) : 0;
    return stat >= CS::Skill1 && stat <= CS::Skill60 ? stat : -1;
}

// Takes the amount off in 64 bits and stops at 0: 5 from a stat of 3 leaves 0. A shortfall is not
// reported, so callers compare the balance with the price first.
void spend(StatArray& stats, int32_t stat, int64_t amount) {
    stats.set(stat, int32_t(std::clamp<int64_t>(int64_t(stats.get(stat)) - amount, 0, INT32_MAX)));
}

// Silences the level and reputation notices only; refusals such as "$$NotEnoughMoney$$" are shown
// regardless.
bool onlyChat() { return gGameData && gGameData->sendOnlyChatMessages; }

void celebrate(Player& hero) {
    if (gServerSystem)
        gServerSystem->broadcastSound(kLevelUpSound, hero.entityNumber(), hero.position(), 100.0f, 1.0f, false);
    if (gGameData) Entity::spawnTemporaryEffect(gGameData->modelNameLevelUp, "origin", &hero, 2.0f);
}
}  // namespace

// Base points plus one raise for each full interval of levels. With an interval of 5, a raise of 1
// and a base of 2, level 12 gives 12 / 5 = 2 raises, so 4 points. The join record's skill limit
// sums this over the levels too, so a change here moves that limit.
int32_t Player::skillPointsForLevel(int32_t level) {
    if (!gGameData) return 0;
    const int32_t between = gGameData->levelsBetweenSkillPointRaises;
    // An interval below 1 means no raises, and it keeps the division below from dividing by zero.
    if (between < 1) return gGameData->baseSkillPointsPerLevel;
    return saturateToInt32(double(level / between) * double(gGameData->skillPointRaise) +
                           double(gGameData->baseSkillPointsPerLevel));
}

bool Player::levelUp() {
    if (stats().get(CS::Level) >= kLevelCap) return false;
    // Called while the stat still holds its old value, as in increaseAttribute.
    announceBonusSkill(CS::Level);
    if (!Sentient::levelUp()) return false;
    // Read after Sentient::levelUp has succeeded, so the points and the message go by the level
    // the hero holds now.
    const int32_t level = stats().get(CS::Level);
    const int32_t attributePoints = gGameData ? gGameData->attributePointsPerLevel : 0;
    const int32_t skillPoints = skillPointsForLevel(level);
    stats().set(CS::AttributePointsLeft,
                saturateToInt32(double(stats().get(CS::AttributePointsLeft)) + attributePoints));
    stats().set(CS::SkillPointsLeft, saturateToInt32(double(stats().get(CS::SkillPointsLeft)) + skillPoints));
    celebrate(*this);
    if (!onlyChat()) showMessage(makeLocToken("NowLevelX", "%d %d %d", level, attributePoints, skillPoints), 3);
    if (gGame) gGame->onPlayerLevelUp(this);
    return true;
}

// Looks for a set item in two passes, then puts it into the bags or, failing that, on the ground.
// The item belongs to this method until one of them takes it.
void Player::onReputationLevelUp() {
    const int32_t level = stats().get(CS::Level);
    const int32_t reputation = stats().get(CS::ReputationLevel);
    ItemBase* item = nullptr;
    // The item is rolled for the character level; the reputation level appears only in the
    // messages.
    auto make = [level]() -> ItemBase* {
        return gSpawnSystem ? gSpawnSystem->createRandomItem(-1, level, false, 0.0f, 0.0f, -1, -1.0f, -1, nullptr,
                                                             ItemRarity::Set)
                            : nullptr;
    };
    // First pass: keeps only an item of the hero's preferred armor class and deletes the others. A
    // roll that yields nothing uses up a try as well.
    for (int32_t i = 0; i < kRewardTries && !item; ++i) {
        item = make();
        if (item && !isPreferredArmorClass(item)) {
            delete item;
            item = nullptr;
        }
    }
    // Second pass, entered only when the first found nothing: the first item of whatever armor
    // class will do.
    for (int32_t i = 0; i < kRewardTries && !item; ++i) item = make();
    if (!item) {
        if (!onlyChat()) showMessage(makeLocToken("NowReputationLevelX", "%d", reputation), 3);
        celebrate(*this);
        return;
    }
    item->identified = true;
    // Copied while the item is still in hand, because the messages are built after it has been
    // handed over.
    const std::string name = item->getDisplayName(true);
    // A result of 1 leaves the item here to be dropped; other results count as delivered.
    if (deliverIntoBags(item, true) != 1) {
        refreshAfterEquipmentChange();
        if (!onlyChat()) showMessage(makeLocToken("NowReputationLevelXReward", "%d %s", reputation, name.c_str()), 3);
    } else {
        // When the drop fails, the item is deleted and the method ends without message or
        // celebration.
        if (!ItemGround::spawnDropped(position(), false, static_cast<Item*>(item), false, true, false)) {
            delete item;
            return;
        }
        if (!onlyChat())
            showMessage(makeLocToken("NowReputationLevelXRewardGround", "%d %s", reputation, name.c_str()), 3);
    }
    celebrate(*this);
}

void Player::increaseAttribute(const std::string& attributeName) {
    if (stats().get(CS::AttributePointsLeft) <= 0 || !gGameData) return;
    const int32_t stat = baseAttributeOf(attributeName);
    if (stat < 0) return;
    // A cap the data does not set (0) holds nothing back, as at level-ups.
    const int32_t cap = gGameData->getMaxBaseAttribute(stat);
    if (cap > 0 && stats().get(stat) >= cap) return;
    announceBonusSkill(stat);
    int32_t value = saturateToInt32(double(stats().get(stat)) + 1.0);
    if (cap > 0) value = std::min(value, cap);
    stats().set(stat, value);
    spend(stats(), CS::AttributePointsLeft, 1);
    recalculateStats(false);
}

void Player::decreaseAttribute(const std::string& attributeName) {
    if (!gPlatformSystem || !gPlatformSystem->expansionPresent || !gGameData) return;
    const int32_t stat = baseAttributeOf(attributeName);
    const CharacterClass* heroClass = characterClass();
    if (stat < 0 || !heroClass) return;
    const int32_t start = heroClass->getBaseStat(stat - CS::BaseStrength);
    const int32_t value = stats().get(stat);
    // The class's own starting value is the floor; only points above it can be sold back.
    if (value <= start) return;
    // The price scales with the points still above the start. At a rate of 100 and a start of 10,
    // going from 13 back to 10 costs 300, 200 and 100.
    const double cost = std::floor(double(gGameData->valueEachPoint[ItemValueStat::AttributeBuyBack]) *
                                   (double(value) - double(start)));
    if (double(stats().get(CS::Money)) < cost) {
        showMessage("$$NotEnoughMoney$$", 4);
        return;
    }
    spend(stats(), CS::Money, int64_t(cost));
    stats().set(stat, std::max(value - 1, 0));
    stats().set(CS::AttributePointsLeft, saturateToInt32(double(stats().get(CS::AttributePointsLeft)) + 1.0));
    recalculateStats(false);
}

void Player::increaseSkill(int32_t tree, int32_t skillIndex) {
    SkillBase* skill = skills() ? skills()->findSkill(tree, skillIndex) : nullptr;
    const int32_t stat = raisableStatOf(skill, false);
    // The stat test must stay first: it is what stops a null skill from being dereferenced.
    if (stat < 0 || !skill->definition || !gGameData) return;
    const int32_t level = stats().get(stat);
    // Prices the step from this level to the next; decreaseSkill asks for level - 1 and so refunds
    // the same step.
    const int32_t points = skill->getPointCost(level);
    if (stats().get(CS::SkillPointsLeft) < points) return;
    const double cost = std::floor(double(gGameData->valueEachPoint[ItemValueStat::Training]) * double(points));
    if (double(stats().get(CS::Money)) < cost) {
        showMessage("$$NotEnoughMoney$$", 4);
        return;
    }
    // Asks for the level being bought, not the one held. Up to here nothing has changed, so a
    // refusal costs nothing.
    if (stats().get(CS::Level) < skill->definition->getMinCharLevel(level + 1)) {
        showMessage("$$NotHighEnoughLevel$$", 4);
        return;
    }
    stats().set(stat, saturateToInt32(double(level) + 1.0));
    stats().set(CS::LastSkillRaised, stat);
    spend(stats(), CS::SkillPointsLeft, points);
    spend(stats(), CS::Money, int64_t(cost));
    skill->applyLevel(stats().get(stat));
    recalculateStats(false);
}

void Player::decreaseSkill(int32_t tree, int32_t skillIndex, bool charge, bool selector) {
    SkillBase* skill = skills() ? skills()->findSkill(tree, skillIndex) : nullptr;
    const int32_t stat = raisableStatOf(skill, selector);
    if (stat < 0 || !skill->definition || !gGameData) return;
    const int32_t effective = skill->getEffectiveLevel(selector);
    // The effective level decides whether a point may go, while the refund and the new value below
    // go by the stat itself.
    if (effective <= skill->definition->startingSkillLevel || effective <= 0) return;
    const int32_t level = stats().get(stat);
    const int32_t refund = skill->getPointCost(level - 1);
    int64_t cost = 0;
    if (charge) {
        // Rounded down before tripling: a rate of 2.5 for 1 point costs 2 x 3 = 6, not 7.
        cost = int64_t(std::floor(double(gGameData->valueEachPoint[ItemValueStat::Training]) * double(refund))) * 3;
        if (int64_t(stats().get(CS::Money)) < cost) {
            showMessage("$$NotEnoughMoney$$", 4);
            return;
        }
    }
    stats().set(stat, std::max(level - 1, 0));
    stats().set(CS::SkillPointsLeft, saturateToInt32(double(stats().get(CS::SkillPointsLeft)) + double(refund)));
    // Without the charge the points still come back, but no money is taken.
    if (charge) spend(stats(), CS::Money, cost);
    // Runs after the stat is lowered, since it is handed the level that remains.
    static_cast<Skill*>(skill)->onUnlearned(stats().get(stat));
    recalculateStats(false);
}
