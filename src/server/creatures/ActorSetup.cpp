// Actors made from a monster type: the monsters of the levels and the town's
// people. The set-up fills a freshly built actor from its type and
// archetype in a fixed order, so that the random streams move the same way
// for the same type; the base-stat formulas grow its numbers with its level
// and the world's difficulty.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/RandomSystem.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterArchetypeDefinition.h"
#include "gamedata/MonsterAttributes.h"
#include "gamedata/MonsterTypeDefinition.h"
#include "gamedata/Personality.h"
#include "gamedata/SkillDefinition.h"
#include "server/Actor.h"
#include "server/Game.h"
#include "server/GameSystems.h"
#include "server/Sentient.h"
#include "server/Spawner.h"
#include "server/creatures/Skill.h"
#include "worldgen/World.h"

namespace {

// The world-modifier kind that scales the gargoyle chance.
constexpr int32_t kGargoyleChanceModifier = 6;

// min + k with k = floor(n x r), n = max - min + 1, from one draw of stream 0.
int32_t uniformInt(int32_t low, int32_t high) {
    // With low 2 and high 5, n is 4; a draw of 0.6 gives 2.4, so k is 2 and the result 4. An empty
    // range returns low without drawing, which leaves the stream where it was.
    const int32_t n = high - low + 1;
    if (n <= 0) return low;
    int32_t k = int32_t(float(n) * (gRandomSystem ? gRandomSystem->randomFloat(0) : 0.0f));
    // The product is made in single precision and can round up to n itself, which would give high
    // + 1.
    if (k == n) k = n - 1;
    return low + k;
}

int32_t worldDifficulty() {
    // The result is used as an index into the difficulty tables, so it is held within them
    // whatever the world says; without a world it is 0.
    return std::clamp(gWorld ? gWorld->difficulty : 0, 0, int32_t(WorldDifficultyLevel::Count) - 1);
}

// Base when the level is below 2, else base + (level - 1) x growth.
float grown(float base, float perLevel, int32_t level) { return level < 2 ? base : base + float(level - 1) * perLevel; }

// floor(value + 0.5) in the definitions' single precision, saturated.
int32_t roundHalfUp(float value) {
    // Halves go upwards: 2.5 becomes 3 and -2.5 becomes -2. The limits are compared in double,
    // which holds both exactly, and the negated tests send a NaN to the minimum instead of into an
    // undefined conversion.
    const double rounded = std::floor(double(value + 0.5f));
    if (!(rounded > double(std::numeric_limits<int32_t>::min()))) return std::numeric_limits<int32_t>::min();
    if (!(rounded < double(std::numeric_limits<int32_t>::max()))) return std::numeric_limits<int32_t>::max();
    return int32_t(rounded);
}

}  // namespace

// ---- Set-up ----

void Actor::setupFromMonsterEntry(MonsterTypeDefinition* type, int32_t level, bool restoring) {
    if (!type || !type->archetype) return;
    MonsterArchetypeDefinition& a = *type->archetype;
    // 1. Type, archetype and class; the class's trees come first in the
    // skill list, as the class's own update would make them.
    monsterType_ = type;
    archetype_ = &a;
    setName(type->name);
    setClass(a.classIndex, false);
    if (characterClass() && skills()->characterClass != characterClass()) skills()->rebuild(this, characterClass());
    // 2.
    stats().set(CharacterStat::Level, level);
    // 3.
    if (type->entry && getEntry() != type->entry) setEntry(type->entry);
    // 4.
    monsterAttributes_ = gGameData ? gGameData->getMonsterAttributes(a.classIndex) : nullptr;
    // The attributes depend on class and level, and the damage and armour below read both
    // monsterAttributes_ and the level stat, so this step cannot move behind them. A class without
    // attributes gets zeros.
    for (int32_t i = 0; i < MonsterAttributes::kAttributeCount; ++i)
        stats().set(CharacterStat::BaseStrength + i,
                    monsterAttributes_ ? monsterAttributes_->getAttribute(i, level) : 0);
    // 5.
    stats().set(CharacterStat::MinDamage, getBaseMinDamage());
    stats().set(CharacterStat::MaxDamage, getBaseMaxDamage());
    stats().set(CharacterStat::Armor, getBaseArmor());
    // 6.
    const float moveMult = gGameData ? gGameData->difficultyMoveSpeedMult[worldDifficulty()] : 1.0f;
    setBaseMovement(roundHalfUp(moveMult * float(a.baseSpeed)));
    // 7, 8.
    sprintSpeed_ = uniformInt(a.minSprintSpeed, a.maxSprintSpeed);
    idleDistance_ = a.idleDistance;
    // 9.
    const std::string& faction = type->factionName.empty() ? a.factionName : type->factionName;
    // The type's faction name takes precedence over the archetype's; with no name or no faction
    // system the index is -1.
    setFactionIndex(gFactionSystem && !faction.empty() ? gFactionSystem->addFaction(faction) : -1);
    // 10, 11.
    isNpc_ = a.npc;
    // An archetype that fades starts fully transparent; updateFading brings it up to the
    // archetype's alpha later.
    setOpacity(a.invisibleDistance > 0.0f ? 0.0f : a.alpha);
    // 12.
    for (int32_t t = 0; t < DamageType::Count; ++t) baseResistance_[t] = a.baseResistance[t] + type->baseResistance[t];
    // 13.
    addEnhancements(a.enhancements);
    // 14.
    cloneBehaviors();
    // 15.
    for (const std::string& name : a.skills) addSkill(name);
    // 16.
    if (!restoring) createDefinitionItems();
    // 17.
    addEnhancements(type->enhancements);
    // A skill named by both the archetype and the type is added once, since addSkill returns the
    // one it finds.
    for (const std::string& name : type->skills) addSkill(name);
    // 18.
    const std::string& deathSkillName = !type->deathSkill.empty() ? type->deathSkill : a.deathSkill;
    // The death skill joins the ordinary skill list as well, and death_ keeps a pointer to it. The
    // type's name wins over the archetype's.
    death_.setDeathSkill(deathSkillName.empty() ? nullptr : addSkill(deathSkillName));
    // 19.
    if (!type->randomModelNames.empty()) {
        // Model names are tried from the most specific: the type's random list, its fixed model,
        // then the archetype's. The draw is made just when there is a random list.
        const int32_t pick = uniformInt(0, int32_t(type->randomModelNames.size()) - 1);
        setModel(type->randomModelNames[size_t(pick)]);
    } else if (!type->modelName.empty()) {
        setModel(type->modelName);
    } else if (!a.modelName.empty()) {
        setModel(a.modelName);
    }
    // 20.
    setRadius(a.radius);
    // The seed is one step of stream 0, so its place among the other draws matters. Actor::load
    // replaces it with the saved one.
    seed_ = gRandomSystem ? gRandomSystem->step(0) : 0u;
    // 21.
    if (a.randomColor) {
        auto channel = [](float low, float high) {
            return low + (high - low) * (gRandomSystem ? gRandomSystem->randomFloat(0) : 0.0f);
        };
        // Three separate draws in the order red, green, blue; changing the order would give
        // another colour for the same stream.
        const float red = channel(a.randomColorMin.red, a.randomColorMax.red);
        const float green = channel(a.randomColorMin.green, a.randomColorMax.green);
        const float blue = channel(a.randomColorMin.blue, a.randomColorMax.blue);
        const float color[3] = {red, green, blue};
        setBaseLightColor(color);
        setBaseLightIntensity(0.0f);
    } else if (type->lightIntensity > 0.0f) {
        const float color[3] = {type->lightColor.red, type->lightColor.green, type->lightColor.blue};
        setBaseLightColor(color);
        setBaseLightIntensity(type->lightIntensity);
    } else if (a.lightIntensity > 0.0f) {
        const float color[3] = {a.lightColor.red, a.lightColor.green, a.lightColor.blue};
        setBaseLightColor(color);
        setBaseLightIntensity(a.lightIntensity);
    }
    setNegativeLight(a.negativeLight);
    // 22.
    for (const std::vector<int32_t>* list : {&type->hideSurfaces, &a.hideSurfaces})
        for (int32_t surface : *list)
            if (surface >= 0 && size_t(surface) < surfaceMask().size()) surfaceMask()[size_t(surface)] = false;
    // 23.
    if (!restoring) {
        // The mark left by the previous spawn is read and then cleared, so the extra chance
        // reaches just the next actor. With a hide chance of 0.2 and a group extra of 0.5, an
        // actor made right after a hidden one hides with 0.7.
        const bool previousHid = gGame && gGame->previousSpawnHid();
        if (gGame) gGame->setPreviousSpawnHid(false);
        if (a.hideChance > 0.0f) {
            const float chance = a.hideChance + (previousHid ? a.groupExtraHideChance : 0.0f);
            if (gRandomSystem && gRandomSystem->randomFloat(0) < chance) {
                setFlags(flags() | EntityFlag::Hidden);
                chooseIdleAnimation(0);
                if (gGame) gGame->setPreviousSpawnHid(true);
            }
        }
    }
    // 24, 25.
    morale_ = moraleTarget_ = type->moraleBase > 0.0f ? type->moraleBase : a.moraleBase;
    aiActive_ = a.startActive;
    // 26.
    if (a.entry) createHazard(this, a.entry);
    // 27.
    if (!a.canBeHurt) setFlags(flags() | EntityFlag::TakeNoDamage);
    if (!a.collisionMask.empty()) {
        const int32_t mask = collisionMaskFromName(a.collisionMask);
        // A mask name that is not known gives a negative number, and the actor keeps the collision
        // mask it had.
        if (mask >= 0) setCollisionMask(mask);
    }
    // 28.
    stats().set(CharacterStat::Skill1, std::max(level, 1));
    recalculateStats(true);
    // 29.
    if (!restoring) {
        // Starting items come after the first recalculation, and a second one takes them in when
        // the archetype has no random items.
        for (DatabaseEntry* item : a.startingItems) createItemInInventory(item, false, 0, false);
        if (!a.randomItems && !a.startingItems.empty()) recalculateStats(true);
    }
    // 30: the definitions carry no activity lists yet; personalities add
    // theirs below.
    // 31.
    if (!restoring) {
        addPersonalities();
        // People and actors already hidden in step 23 are left out and make no draw; the roll uses
        // the archetype's chance after the world's modifiers.
        if (!isNpc_ && !(flags() & EntityFlag::Hidden) && gGame) {
            const float chance = gGame->spawner().applyWorldModifiers(a.gargoyleChance, kGargoyleChanceModifier);
            // The roll is made even while gargoyles are not, so that the
            // stream stays in step.
            const bool gargoyle = gRandomSystem && gRandomSystem->randomFloat(0) < chance;
            if (gargoyle) isGargoyle_ = true;
        }
    }
    // 32.
    if (activityCheckTimer_.running && activityCheckTimer_.length > a.sensesTime) {
        // The first activity check is brought forward when the timer is longer than the senses
        // time: a timer of 5 with a senses time of 2 is cut to 2. A shorter one is left as it is.
        activityCheckTimer_.length = a.sensesTime;
        activityCheckTimer_.remaining = a.sensesTime;
    }
    // 33.
    if (a.startingMoneyMult > 0.0f && gGameData) {
        // The rolled money is scaled and rounded up, then added to what the actor holds: a roll of
        // 25 at 0.5 gives 13. The sum is made in double and clamped, so it cannot overflow the
        // stat.
        const double money =
            std::ceil(double(gGameData->rollMoney(stats().get(CharacterStat::Level))) * double(a.startingMoneyMult));
        stats().set(CharacterStat::Money, int32_t(std::clamp(double(stats().get(CharacterStat::Money)) + money,
                                                             double(std::numeric_limits<int32_t>::min()),
                                                             double(std::numeric_limits<int32_t>::max()))));
    }
    // 34.
    immunities_.clear();
    // Immunities are the sum of the type's and the archetype's lists. Names the database does not
    // know are passed over.
    for (DatabaseEntry* entry : {type->entry, a.entry}) {
        if (!entry || !gDatabase) continue;
        std::vector<std::string> names;
        entry->getStringList("Immunity", names);
        for (const std::string& name : names)
            if (DatabaseEntry* immunity = gDatabase->findEntry(name)) immunities_.push_back(immunity);
    }
}

void Actor::addEnhancements(const std::vector<std::string>& names) {
    if (!gDatabase) return;
    for (const std::string& name : names)
        if (DatabaseEntry* entry = gDatabase->findEntry(name)) addOwnStatusEffect(entry);
}

// Returns the actor's skill for this name, made if need be, or null when the data has no such
// skill. Calling it twice gives the same skill, which set-up and spawn records rely on.
Skill* Actor::addSkill(const std::string& name) {
    SkillDefinition* definition = gGameData ? gGameData->findSkill(name) : nullptr;
    if (!definition) return nullptr;
    if (auto* found = static_cast<Skill*>(skills()->findByDefinition(definition))) return found;
    auto* skill = static_cast<Skill*>(skills()->createSkill());
    // Its level lives in the skill stat after the list's former length.
    skill->definition = definition;
    skill->treeIndex = 0;
    // This is taken before the push. With three skills in the list the new one gets index 4 and
    // stands at position 3, where autoRaiseSkills keeps its level in Skill2 + 3.
    skill->skillIndex = int32_t(skills()->skills.size()) + 1;
    skills()->skills.push_back(skill);
    skill->onCreated();
    skill->setOwner(this);
    return skill;
}

Skill* Actor::addSkillByDefinition(const std::string& name) { return addSkill(name); }

void Actor::createDefinitionItems() {
    if (!archetype_) return;
    const MonsterArchetypeDefinition& a = *archetype_;
    auto add = [&](const std::string& name) {
        if (isNpc_)
            addSkillByDefinition(name);
        else
            addSkill(name);
    };
    for (const std::string& name : a.requiredSkills) add(name);
    if (a.numRandomSkills > 0 && !a.randomSkills.empty()) {
        std::vector<int32_t> picks;
        // Indices are sampled first and then turned into names; a sampled skill that the actor
        // already has adds nothing new.
        randomSample(int32_t(a.randomSkills.size()), a.numRandomSkills, picks);
        for (int32_t pick : picks) add(a.randomSkills[size_t(pick)]);
    }
    if (a.useSkillPoints) autoRaiseSkills();
}

void Actor::autoRaiseSkills() {
    if (!archetype_ || !archetype_->useSkillPoints) return;
    // The points are summed as if the actor had grown level by level. From 0 starting points at
    // level 5, with 1 per level and a raise of 1 every 2 levels, levels 2 to 5 give 2 + 2 + 3 + 3
    // = 10.
    int64_t points = archetype_->startingSkillPoints;
    if (gGameData) {
        const int32_t level = stats().get(CharacterStat::Level);
        for (int32_t i = 2; i <= level; ++i) {
            points += gGameData->baseSkillPointsPerLevel;
            if (gGameData->levelsBetweenSkillPointRaises >= 1)
                points += int64_t(i / gGameData->levelsBetweenSkillPointRaises) * gGameData->skillPointRaise;
        }
    }
    // Levels live in the stats from Skill2 on, so skills past the end of the stat table get no
    // points instead of writing outside it.
    const int32_t count = std::min(int32_t(skills()->skills.size()), Sentient::kStatCount - CharacterStat::Skill2);
    // All levels go back to 0 before spending, so a second call shares out the full sum again and
    // does not add to the first.
    for (int32_t j = 0; j < count; ++j) stats().set(CharacterStat::Skill2 + j, 0);
    // A skill that costs nothing and has no top level is raised once per
    // spending at most: it would otherwise win forever.
    std::vector<bool> freeRaised(size_t(count), false);
    while (points > 0) {
        int32_t winner = -1;
        int64_t winnerWeight = 0, winnerCost = 0;
        for (int32_t j = 0; j < count; ++j) {
            const SkillDefinition* d = skills()->skills[size_t(j)]->definition;
            if (!d) continue;
            const int32_t have = stats().get(CharacterStat::Skill2 + j);
            // A basic skill stops at 1; for others a top level of 0 means there is none.
            const int32_t limit = d->basicSkill ? 1 : d->maxSkillLevel;
            if (limit > 0 && have >= limit) continue;
            // A cost below 0 would pay points back and never let the spending
            // end: such a point is free.
            const int64_t cost =
                d->statReq == CharacterStat::None
                    ? std::max<int64_t>(0, int64_t(d->baseCost) + int64_t(have) * d->costIncreasePerLevel)
                    : 0;
            if (cost == 0 && limit == 0 && freeRaised[size_t(j)]) continue;
            // The weight decides which skill is next, the cost what is paid. A base cost of 2 with
            // 1 more per level costs 5 at level 3, and with a multiplier of 0.5 weighs 3. The
            // lowest weight wins, and on a tie the earlier skill.
            const int64_t weight = int64_t(std::floor(double(d->comparePointsMult) * double(cost) + 0.5));
            if (winner < 0 || weight < winnerWeight) {
                winner = j;
                winnerWeight = weight;
                winnerCost = cost;
            }
        }
        // Spending ends when the winner cannot be paid for, even if a skill with a higher weight
        // could be; the points left over are dropped.
        if (winner < 0 || points < winnerCost) break;
        points -= winnerCost;
        const SkillDefinition* won = skills()->skills[size_t(winner)]->definition;
        // A winner that cost nothing leaves the points as they are, so this mark is what lets the
        // loop end for skills without a top level.
        if (winnerCost == 0 && !won->basicSkill && won->maxSkillLevel == 0) freeRaised[size_t(winner)] = true;
        stats().set(CharacterStat::Skill2 + winner, stats().get(CharacterStat::Skill2 + winner) + 1);
    }
}

// Named personalities come first, the type's and then the archetype's, and the random ones are
// added after them. Each random pick is given the list so far, including the picks before it.
void Actor::addPersonalities() {
    if (!gGameData || !monsterType_ || !archetype_) return;
    auto append = [&](Personality* personality) {
        if (personality) personalities_.push_back(personality);
    };
    for (const std::vector<std::string>* names : {&monsterType_->personalityNames, &archetype_->personalityNames})
        for (const std::string& name : *names) append(gGameData->findPersonality(name));
    if (monsterType_->maxPersonalities < 1 && archetype_->maxPersonalities < 1) return;
    // Minimum and maximum are chosen separately: a type's value of 1 or more replaces the
    // archetype's, anything lower falls back to it.
    const int32_t low =
        monsterType_->minPersonalities >= 1 ? monsterType_->minPersonalities : archetype_->minPersonalities;
    const int32_t high =
        monsterType_->maxPersonalities >= 1 ? monsterType_->maxPersonalities : archetype_->maxPersonalities;
    const int32_t n = uniformInt(low, high);
    for (int32_t i = 0; i < n; ++i) append(gGameData->pickRandomPersonality(personalities_));
}

void Actor::raiseToLevel(int32_t level) {
    // The share of health is taken before levelling and put back after it: 50 of 100 becomes 65
    // when the maximum grows to 130. The level is not lowered, and the loop ends as soon as
    // levelUp refuses.
    const float fraction = getHealthFraction();
    while (stats().get(CharacterStat::Level) < level && levelUp()) {}
    setHealth(int32_t(std::ceil(double(maxHealth()) * double(fraction))));
}

bool Actor::isCommonNpc() const {
    const int32_t type = getNpcType();
    // A type other than None rules the actor out, except a recruit that already belongs to a
    // covenant, which goes on to the archetype's tests.
    if (type != NpcType::None && !(type == NpcType::Recruit && getCovenant())) return false;
    return !archetype_ || !(archetype_->canBeRescued || archetype_->canReceiveDelivery || archetype_->canBeEscorted);
}

int32_t Actor::getNpcType() const { return archetype_ && archetype_->npc ? archetype_->npcType : 0; }

// ---- Base stats ----

bool Actor::usesPersonStats() const { return isNpc_ && getNpcType() != NpcType::None; }

// People with a type of their own get 1.0 and so do not grow with the world's difficulty. The
// callers test gGameData themselves, because the table they pass is one of its members.
float Actor::difficultyFactor(const float* table) const {
    return usesPersonStats() || !gGameData ? 1.0f : table[worldDifficulty()];
}

int32_t Actor::getBaseArmor() const {
    if (!monsterAttributes_) return 0;
    const MonsterAttributes& m = *monsterAttributes_;
    const float armor = grown(m.baseArmor, m.armorPerLevel, stats().get(CharacterStat::Level));
    const float factor = gGameData ? difficultyFactor(gGameData->difficultyArmorMult) : 1.0f;
    // The cast cuts the fraction off, unlike roundHalfUp in the other formulas: 10 with 2 per
    // level is 18 at level 5, and a multiplier of 1.1 gives 19.8, so 19.
    return int32_t((archetype_ ? archetype_->armorMult : 1.0f) * armor * factor);
}

int32_t Actor::getBaseDefense() const {
    if (!archetype_) return 0;
    const float factor = gGameData ? difficultyFactor(gGameData->difficultyDefenseMult) : 1.0f;
    // Builds on the Sentient's own defence, and rounds once at the end so that the two multipliers
    // do not each lose a fraction.
    return roundHalfUp(factor * (float(Sentient::getBaseDefense()) * archetype_->defenseMult));
}

int32_t Actor::getBaseAttack() const {
    const float factor = gGameData ? difficultyFactor(gGameData->difficultyAttackMult) : 1.0f;
    const float mult = archetype_ ? archetype_->attackMult : 1.0f;
    return roundHalfUp(factor * (float(Sentient::getBaseAttack()) * mult));
}

int32_t Actor::getBaseMaxHealth() const {
    // A creature whose definition grows no health still lives, at every
    // recalculation and not only at birth: below 1 it could never die.
    const int32_t base = Sentient::getBaseMaxHealth();
    if (!archetype_) return base;
    const float factor = gGameData ? difficultyFactor(gGameData->difficultyHealthMult) : 1.0f;
    // The lower bound of 1 applies after rounding, so a tiny multiplier cannot bring it to 0: a
    // base of 10 at 0.01 would round to 0 and comes out as 1.
    return std::max(roundHalfUp(float(base) * archetype_->healthMult * factor), 1);
}

int32_t Actor::getBaseMinDamage() const {
    if (!monsterAttributes_) return 0;
    const float factor = gGameData ? difficultyFactor(gGameData->difficultyDamageMult) : 1.0f;
    const MonsterAttributes& m = *monsterAttributes_;
    // For example, 4 with 1.5 per level is 7 at level 3, and a difficulty factor of 1.25 makes it
    // 8.75, rounded to 9.
    return roundHalfUp(grown(m.minDamage, m.minDamagePerLevel, stats().get(CharacterStat::Level)) * factor);
}

int32_t Actor::getBaseMaxDamage() const {
    if (!monsterAttributes_) return 0;
    const float factor = gGameData ? difficultyFactor(gGameData->difficultyDamageMult) : 1.0f;
    const MonsterAttributes& m = *monsterAttributes_;
    return roundHalfUp(grown(m.maxDamage, m.maxDamagePerLevel, stats().get(CharacterStat::Level)) * factor);
}

int32_t Actor::getBaseResistance(int32_t stat) const {
    // Physical resistance does not grow with the monster's level here; it is left to Sentient, as
    // is each resistance when the class has no attributes.
    if (!monsterAttributes_ || stat == CharacterStat::ResistancePhysical) return Sentient::getBaseResistance(stat);
    const float factor = gGameData ? difficultyFactor(gGameData->difficultyResistanceMult) : 1.0f;
    const MonsterAttributes& m = *monsterAttributes_;
    return roundHalfUp(factor * grown(m.baseResistance, m.resistancePerLevel, stats().get(CharacterStat::Level)));
}
