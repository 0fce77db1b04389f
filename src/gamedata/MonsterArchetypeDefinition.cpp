/*
 * Fills a monster archetype record from one database entry and answers the questions that depend
 * on it: which monster types fit a level, how long to wait before an attack or a skill, how much
 * morale changes on damage. load() runs first and sets the fields that the const methods below it
 * read. The list of types is the exception: load() only empties it, so level look-ups find nothing
 * until it has been filled afterwards. Random choices and waits share gRandomSystem; when it is
 * null they settle on the first candidate or the low end of the range instead of failing.
 */
#include "gamedata/MonsterArchetypeDefinition.h"

#include <algorithm>

#include "engine/core/RandomSystem.h"
#include "engine/data/Database.h"
#include "gamedata/EntryReader.h"
#include "gamedata/GameData.h"
#include "gamedata/KeyTable.h"
#include "gamedata/MonsterTypeDefinition.h"

// KeyRow takes its converter as a plain function pointer, so the table's member function is
// wrapped in a free function that the MoraleSourceType row can name.
int32_t moraleSourceTypeFromName(std::string_view name) { return gMoraleSourceTypeTable.indexOf(name); }

// An empty range also gives 0, which is no valid index into an empty list. Callers that index with
// the result therefore test for an empty list first, as randomTypeForLevel and
// randomDonationRewardStatusEffect do.
int32_t pickUniformIndex(int32_t count) {
    if (count <= 0 || !gRandomSystem) return 0;
    return randomInt(RandomGeneral, count);
}

namespace {
// The keys read by table, in two parts: the NPC type is read by hand between
// them, so that the converters' messages keep their order. The reads by hand
// after the second part are silent and look no entries up.
constexpr KeyRow<MonsterArchetypeDefinition> kArchetypeKeys[] = {
    {"BaseAggressionRange", &MonsterArchetypeDefinition::baseAggressionRange},
    {"BaseHidingAggressionRange", &MonsterArchetypeDefinition::baseHidingAggressionRange},
    {"BaseSpeed", &MonsterArchetypeDefinition::baseSpeed},
    {"MinSprintSpeed", &MonsterArchetypeDefinition::minSprintSpeed},
    {"MaxSprintSpeed", &MonsterArchetypeDefinition::maxSprintSpeed},
    {"IdleDistance", &MonsterArchetypeDefinition::idleDistance},
    {"ArchetypeName", &MonsterArchetypeDefinition::archetypeName},
    {"ModelName", &MonsterArchetypeDefinition::modelName},
    {"FactionName", &MonsterArchetypeDefinition::factionName},
    {"OnSightSound", &MonsterArchetypeDefinition::onSightSound},
    {"OnHateSound", &MonsterArchetypeDefinition::onHateSound},
    {"IdleSound", &MonsterArchetypeDefinition::idleSound},
    {"PainSound", &MonsterArchetypeDefinition::painSound},
    {"DeathSkill", &MonsterArchetypeDefinition::deathSkill},
    {"AutoRezTime", &MonsterArchetypeDefinition::autoRezTime},
    {"Npc", &MonsterArchetypeDefinition::npc},
    {"GivesQuests", &MonsterArchetypeDefinition::givesQuests},
    {"CanBeRescued", &MonsterArchetypeDefinition::canBeRescued},
    {"CanReceiveDelivery", &MonsterArchetypeDefinition::canReceiveDelivery},
    {"CanGiveDelivery", &MonsterArchetypeDefinition::canGiveDelivery},
    {"CanBeEscorted", &MonsterArchetypeDefinition::canBeEscorted},

    {"Skill", &MonsterArchetypeDefinition::skills},
    {"RequiredSkill", &MonsterArchetypeDefinition::requiredSkills},
    {"RandomSkill", &MonsterArchetypeDefinition::randomSkills},
    {"NumRandomSkills", &MonsterArchetypeDefinition::numRandomSkills},
    {"UseSkillPoints", &MonsterArchetypeDefinition::useSkillPoints},
    {"Enhancement", &MonsterArchetypeDefinition::enhancements},
    {"StartingItem", &MonsterArchetypeDefinition::startingItems, kDropMissing},
    {"RandomItems", &MonsterArchetypeDefinition::randomItems},
    {"CanBeRaised", &MonsterArchetypeDefinition::canBeRaised},
    {"CanBeSpawned", &MonsterArchetypeDefinition::canBeSpawned},
    {"CanGoRenegade", &MonsterArchetypeDefinition::canGoRenegade},
    {"CanBeEaten", &MonsterArchetypeDefinition::canBeEaten},
    {"CanKidnap", &MonsterArchetypeDefinition::canKidnap},
    {"CanBeScout", &MonsterArchetypeDefinition::canBeScout},
    {"CanBeAssassin", &MonsterArchetypeDefinition::canBeAssassin},
    {"EnemyStealthedAggressionMultiplier", &MonsterArchetypeDefinition::enemyStealthedAggressionMultiplier},
    {"EnemyStealthedAggressionChance", &MonsterArchetypeDefinition::enemyStealthedAggressionChance},
    {"Alpha", &MonsterArchetypeDefinition::alpha},
    {"LootExtraMoney", &MonsterArchetypeDefinition::lootExtraMoney},
    {"LootExtraItemsChance", &MonsterArchetypeDefinition::lootExtraItemsChance},
    {"LootExtraMagicChance", &MonsterArchetypeDefinition::lootExtraMagicChance},
    {"NoLoot", &MonsterArchetypeDefinition::noLoot},
    {"StartingMoneyMult", &MonsterArchetypeDefinition::startingMoneyMult},
    {"IdleCallGroupName", &MonsterArchetypeDefinition::idleCallGroup},
    {"ArmorMult", &MonsterArchetypeDefinition::armorMult},
    {"DefenseMult", &MonsterArchetypeDefinition::defenseMult},
    {"AttackMult", &MonsterArchetypeDefinition::attackMult},
    {"HealthMult", &MonsterArchetypeDefinition::healthMult},
    {"InvisibleDistance", &MonsterArchetypeDefinition::invisibleDistance},
    {"RandomNameFile", &MonsterArchetypeDefinition::randomNameFile},
    {"LightIntensity", &MonsterArchetypeDefinition::lightIntensity},
    {"NegativeLight", &MonsterArchetypeDefinition::negativeLight},
    {"RandomColor", &MonsterArchetypeDefinition::randomColor},
    {"HideSurface", &MonsterArchetypeDefinition::hideSurfaces},
    {"precache", &MonsterArchetypeDefinition::precache},
    {"StartingSkillPoints", &MonsterArchetypeDefinition::startingSkillPoints},
    {"InitChance", &MonsterArchetypeDefinition::initChance},
    {"SpawnChance", &MonsterArchetypeDefinition::spawnChance},
    {"MaxLookAtDistance", &MonsterArchetypeDefinition::maxLookAtDistance},
    {"HeadSurface", &MonsterArchetypeDefinition::headSurface},
    {"randomHeadTexture", &MonsterArchetypeDefinition::randomHeadTextures},
    {"RandomScale", &MonsterArchetypeDefinition::randomScale},
    {"MinRandomScale", &MonsterArchetypeDefinition::minRandomScale},
    {"MaxRandomScale", &MonsterArchetypeDefinition::maxRandomScale},
    {"QuestItem", &MonsterArchetypeDefinition::questItem},
    {"QuestItemDropChance", &MonsterArchetypeDefinition::questItemDropChance},
    {"IntroText", &MonsterArchetypeDefinition::introText},

    {"AttackTime", &MonsterArchetypeDefinition::attackTime},
    {"AttackTimeSpread", &MonsterArchetypeDefinition::attackTimeSpread},
    {"SensesTime", &MonsterArchetypeDefinition::sensesTime},
    {"HearingTime", &MonsterArchetypeDefinition::hearingTime},
    {"StartActive", &MonsterArchetypeDefinition::startActive},
    {"HealingHateMult", &MonsterArchetypeDefinition::healingHateMult},
    {"CanBeGuard", &MonsterArchetypeDefinition::canBeGuard},
    {"CanBeBoss", &MonsterArchetypeDefinition::canBeBoss},
    {"CanGiveMonsterQuest", &MonsterArchetypeDefinition::canGiveMonsterQuest},
    {"CanHaveUprising", &MonsterArchetypeDefinition::canHaveUprising},
    {"CanBeQuestGoal", &MonsterArchetypeDefinition::canBeQuestGoal},
    {"XpMult", &MonsterArchetypeDefinition::xpMult},
    {"ScoreForKill", &MonsterArchetypeDefinition::scoreForKill},
    {"QuestItemName", &MonsterArchetypeDefinition::questItemName},
    {"GuardItem", &MonsterArchetypeDefinition::guardItem},
    {"GuardValueMult", &MonsterArchetypeDefinition::guardValueMult},
    {"Scale", &MonsterArchetypeDefinition::scale},
    {"Radius", &MonsterArchetypeDefinition::radius},
    {"SelectRadius", &MonsterArchetypeDefinition::selectRadius},
    {"CanTurn", &MonsterArchetypeDefinition::canTurn},
    {"CanMove", &MonsterArchetypeDefinition::canMove},
    {"CanFly", &MonsterArchetypeDefinition::canFly},
};

// The Follower row keeps names without an entry as null, unlike StartingItem in the first table,
// so a reader of followers has to expect null pointers. The two morale rows with a converter fill
// integer lists; without that third argument they would still compile, but as IntList rows that
// read numbers instead of names.
constexpr KeyRow<MonsterArchetypeDefinition> kMoreArchetypeKeys[] = {
    {"Follower", &MonsterArchetypeDefinition::followers, kKeepMissing},
    {"MaxFollowers", &MonsterArchetypeDefinition::maxFollowers},
    {"FollowerRange", &MonsterArchetypeDefinition::followerRange},
    {"ClearFollowerEnemies", &MonsterArchetypeDefinition::clearFollowerEnemies},
    {"FollowerStatusEffect", &MonsterArchetypeDefinition::followerStatusEffect},
    {"UseLeaderFaction", &MonsterArchetypeDefinition::useLeaderFaction},
    {"CanBeAttacked", &MonsterArchetypeDefinition::canBeAttacked},
    {"CanPlayerAttack", &MonsterArchetypeDefinition::canPlayerAttack},
    {"CanBeSelected", &MonsterArchetypeDefinition::canBeSelected},
    {"CanBeHurt", &MonsterArchetypeDefinition::canBeHurt},
    {"CanBeCriticallyHit", &MonsterArchetypeDefinition::canBeCriticallyHit},
    {"CanGetDeepWounds", &MonsterArchetypeDefinition::canGetDeepWounds},
    {"CanBeStunned", &MonsterArchetypeDefinition::canBeStunned},
    {"CanLifeBeStolen", &MonsterArchetypeDefinition::canLifeBeStolen},
    {"NpcGhost", &MonsterArchetypeDefinition::npcGhost},
    {"NpcRenegade", &MonsterArchetypeDefinition::npcRenegade},
    {"NpcPrisoner", &MonsterArchetypeDefinition::npcPrisoner},
    {"NpcQelsCursed", &MonsterArchetypeDefinition::npcQelsCursed},
    {"NpcThief", &MonsterArchetypeDefinition::npcThief},
    {"SimpleDefenseOnly", &MonsterArchetypeDefinition::simpleDefenseOnly},

    {"MinSkillWaitFullHealth", &MonsterArchetypeDefinition::minSkillWaitFullHealth},
    {"MaxSkillWaitFullHealth", &MonsterArchetypeDefinition::maxSkillWaitFullHealth},
    {"MinSkillWaitLowHealth", &MonsterArchetypeDefinition::minSkillWaitLowHealth},
    {"MaxSkillWaitLowHealth", &MonsterArchetypeDefinition::maxSkillWaitLowHealth},
    {"LowHealthPercent", &MonsterArchetypeDefinition::lowHealthPercent},
    {"AlwaysWander", &MonsterArchetypeDefinition::alwaysWander},
    {"TextFile", &MonsterArchetypeDefinition::textFile},
    {"HideChance", &MonsterArchetypeDefinition::hideChance},
    {"GroupExtraHideChance", &MonsterArchetypeDefinition::groupExtraHideChance},
    {"HiddenWhenDead", &MonsterArchetypeDefinition::hiddenWhenDead},
    {"DeathFadeTime", &MonsterArchetypeDefinition::deathFadeTime},
    {"HideFromMiniMap", &MonsterArchetypeDefinition::hideFromMiniMap},
    {"MinDistanceFromSameType", &MonsterArchetypeDefinition::minDistanceFromSameType},
    {"Trap", &MonsterArchetypeDefinition::trap},
    {"Inanimate", &MonsterArchetypeDefinition::inanimate},
    {"SecretMonster", &MonsterArchetypeDefinition::secretMonster},
    {"Music", &MonsterArchetypeDefinition::music},

    {"MoraleBase", &MonsterArchetypeDefinition::moraleBase},
    {"MoraleMin", &MonsterArchetypeDefinition::moraleMin},
    {"MoraleMax", &MonsterArchetypeDefinition::moraleMax},
    {"MoraleChangePerSec", &MonsterArchetypeDefinition::moraleChangePerSec},
    {"MoraleChangeOnHit", &MonsterArchetypeDefinition::moraleChangeOnHit},
    {"MoraleChangeWhenHurt", &MonsterArchetypeDefinition::moraleChangeWhenHurt},
    {"MoraleChangeWhenHurtNoEnemy", &MonsterArchetypeDefinition::moraleChangeWhenHurtNoEnemy},
    {"MoraleChangeOnSteal", &MonsterArchetypeDefinition::moraleChangeOnSteal},
    {"MoraleChangeOnNearbyLightningStrike", &MonsterArchetypeDefinition::moraleChangeOnNearbyLightningStrike},
    {"MoraleSourceType", &MonsterArchetypeDefinition::moraleSourceTypes, moraleSourceTypeFromName},
    {"MoraleSourceHazardType", &MonsterArchetypeDefinition::moraleSourceHazardTypes, damageTypeFromName},
    {"MoraleSourceChange", &MonsterArchetypeDefinition::moraleSourceChanges},
    {"MoraleSourceRange", &MonsterArchetypeDefinition::moraleSourceRange},
    {"MoraleBonusLevel", &MonsterArchetypeDefinition::moraleBonusLevel},
    {"MoraleBonusName", &MonsterArchetypeDefinition::moraleBonusName},
    {"MoralePenaltyLevel", &MonsterArchetypeDefinition::moralePenaltyLevel},
    {"MoralePenaltyName", &MonsterArchetypeDefinition::moralePenaltyName},

    {"VictimRaiseDeadTime", &MonsterArchetypeDefinition::victimRaiseDeadTime},
    {"VictimRaiseDeadStatusEffect", &MonsterArchetypeDefinition::victimRaiseDeadStatusEffect},
    {"GargoyleChance", &MonsterArchetypeDefinition::gargoyleChance},
    {"GargoyleStatueChance", &MonsterArchetypeDefinition::gargoyleStatueChance},
    {"ReputationChangeForKill", &MonsterArchetypeDefinition::reputationChangeForKill},
    {"CollisionMask", &MonsterArchetypeDefinition::collisionMask},
    {"AlwaysNormalRarity", &MonsterArchetypeDefinition::alwaysNormalRarity},
    {"PersonalityName", &MonsterArchetypeDefinition::personalityNames},
    {"MinPersonalities", &MonsterArchetypeDefinition::minPersonalities},
    {"MaxPersonalities", &MonsterArchetypeDefinition::maxPersonalities},
    {"CanRepairItems", &MonsterArchetypeDefinition::canRepairItems},
    {"HitDurabilityMult", &MonsterArchetypeDefinition::hitDurabilityMult},
    {"Male", &MonsterArchetypeDefinition::male},
    {"ItemsCanChangeSkin", &MonsterArchetypeDefinition::itemsCanChangeSkin},
    {"AttackObjectsInWay", &MonsterArchetypeDefinition::attackObjectsInWay},
    {"PainNoiseRange", &MonsterArchetypeDefinition::painNoiseRange},
    {"DonationRewardChance", &MonsterArchetypeDefinition::donationRewardChance},
    {"DonationRewardChanceSuccessMult", &MonsterArchetypeDefinition::donationRewardChanceSuccessMult},
    {"DonationRewardStatusEffect", &MonsterArchetypeDefinition::donationRewardStatusEffects},
    {"DonationRewardOnSelf", &MonsterArchetypeDefinition::donationRewardOnSelf},
    {"NoRelationships", &MonsterArchetypeDefinition::noRelationships},
};
}  // namespace

// Out of line: with this many members the constructor is large, and it
// is compiled once here rather than wherever a record is made.
MonsterArchetypeDefinition::MonsterArchetypeDefinition() = default;

// A null entry leaves the record exactly as it was. Otherwise the steps depend on each other: the
// first table sets npc, which decides whether the NPC type is read, and the second sets the waits
// from which hasSkillWait is derived. A new key read by hand that can report a message belongs
// where its message should appear.
void MonsterArchetypeDefinition::load(DatabaseEntry* fromEntry) {
    if (!fromEntry) return;
    const EntryReader r(fromEntry);
    entry = fromEntry;
    name = fromEntry->name;
    // Nothing further down refills this list. Loading a record a second time thus drops the types
    // attached to it, and they must be attached again.
    types.clear();

    const std::string className = r.getString("Class");
    // An empty name, absent game data and a name that is not found all end as a negative index,
    // which the next line turns into 0. After a load classIndex is therefore never negative, but 0
    // can mean either the first class or no usable class name.
    const int32_t foundClass = className.empty() || !gGameData ? -1 : gGameData->findCharacterClassIndex(className);
    classIndex = foundClass < 0 ? 0 : foundClass;

    // The row count is deduced from the array, so a new row needs no change here. This call has to
    // precede the test of npc, because the Npc row is what sets it.
    readKeys(r, *this, kArchetypeKeys);

    // Reset before the test, so that a record loaded again from an entry that is no NPC does not
    // keep the type of its earlier load.
    npcType = 0;
    if (npc) {
        // An NPC archetype without the key keeps the first type quietly; a
        // misspelt one is reported by the converter.
        const std::string typeName = r.getString("NpcType");
        if (!typeName.empty()) npcType = npcTypeFromName(typeName);
    }

    readKeys(r, *this, kMoreArchetypeKeys);

    // Derived from the second table, hence after it. Only the upper bounds count: with both of
    // them at 0 there is no wait, even if a lower bound is 2, and rollSkillWait returns 0 without
    // rolling.
    hasSkillWait = maxSkillWaitFullHealth > 0.0f || maxSkillWaitLowHealth > 0.0f;
    // The key states a ban and the member a permission, so the value is inverted.
    attachmentsAllowed = !r.getBool("NoAttachments");

    // The keys are made of a prefix and the damage type's name, so renaming an entry of
    // kDamageTypeNames also changes which keys are read from the data. The same index selects the
    // name and the slot in all three members, so the order of the names must match DamageType, and
    // each member needs at least DamageType::Count elements, since the writes are not range
    // checked.
    for (int32_t d = 0; d < DamageType::Count; ++d) {
        const std::string damageName = kDamageTypeNames[d];
        baseResistance[d] = r.getInt("BaseResistance" + damageName);
        damagePercent[d] = r.getFloat("DamagePercent" + damageName);
        moraleChangeWhenDamaged[size_t(d)] = r.getFloat("MoraleChangeWhenDamaged" + damageName);
    }
    // Sound and effect for one attack sound type share the name suffix and the index, so both
    // members have to cover AttackSoundType::Count.
    for (int32_t s = 0; s < AttackSoundType::Count; ++s) {
        const std::string soundType = attackSoundTypeName(s);
        attackSounds[s] = r.getString("AttackSound" + soundType);
        combatEffects[s] = r.getString("CombatEffect" + soundType);
    }

    // Names are resolved through the global game data at the time of the load; without it every
    // name resolves to null. The chats below work the same way.
    r.getDefinitionList("Attachment", attachments,
                        [](const std::string& n) { return gGameData ? gGameData->findAttachment(n) : nullptr; });
    r.getDefinitionList("NpcChat", npcChats,
                        [](const std::string& n) { return gGameData ? gGameData->findNpcChat(n) : nullptr; });
    // Colours are text in the data and are parsed once here. An empty text goes to parseColor as
    // well, unlike the class and NPC type names, which are tested for being empty first.
    lightColor = parseColor(r.getString("LightColor"));
    randomColorMin = parseColor(r.getString("RandomColorMin"));
    randomColorMax = parseColor(r.getString("RandomColorMax"));
}

// Both ends of a type's level span count as fitting: a type from 3 to 7 is taken at levels 3 and 7
// but not at 8. Whatever out held before is discarded, and the result keeps the order of types.
// Each pointer in types is dereferenced unchecked, so the list must hold no null.
void MonsterArchetypeDefinition::collectTypesForLevel(std::vector<MonsterTypeDefinition*>& out, int32_t level) const {
    out.clear();
    for (MonsterTypeDefinition* type : types) {
        if (type->getMinLevel(true) > level || level > type->getMaxLevel()) continue;
        // A type listed twice is taken once; otherwise randomTypeForLevel would pick it twice as
        // often as the others.
        if (std::find(out.begin(), out.end(), type) == out.end()) out.push_back(type);
    }
}

// Each fitting type has one place in the list and so the same chance. Null means that no type fits
// the level, and callers have to handle it. Without a random system the first fitting type in list
// order is returned.
MonsterTypeDefinition* MonsterArchetypeDefinition::randomTypeForLevel(int32_t level) const {
    std::vector<MonsterTypeDefinition*> fitting;
    collectTypesForLevel(fitting, level);
    // Must come before the pick, whose 0 for an empty list would index past its end.
    if (fitting.empty()) return nullptr;
    return fitting[size_t(pickUniformIndex(int32_t(fitting.size())))];
}

// Scales attackTime by a factor between 1 - spread and 1 + spread. With a time of 2 and a spread
// of 0.25 the factor runs from 0.75 to 1.25, so a roll of 0 gives 1.5 and a roll of 0.5 gives 2. A
// positive time stays at or above zero only while the spread is at most 1. Without a random system
// the roll is 0, the short end for a positive spread.
float MonsterArchetypeDefinition::rollAttackTime() const {
    const float r = gRandomSystem ? gRandomSystem->randomFloat(RandomGeneral) : 0.0f;
    const float low = 1.0f - attackTimeSpread;
    const float high = 1.0f + attackTimeSpread;
    return attackTime * (low + r * (high - low));
}

// Below lowHealthPercent the wait is rolled in the low-health range; from there up to full health
// the range slides towards the full-health one. Take a threshold of 0.2, a low range of 1 to 2 and
// a full range of 3 to 6: at health 0.6, t is 0.4 / 0.8 = 0.5, the range becomes 2 to 4, and a
// roll of 0.5 gives 3. Both healthFraction and lowHealthPercent are fractions of 1, not values up
// to 100.
float MonsterArchetypeDefinition::rollSkillWait(float healthFraction) const {
    if (!hasSkillWait) return 0.0f;
    const float r = gRandomSystem ? gRandomSystem->randomFloat(RandomGeneral) : 0.0f;
    // Health exactly at the threshold goes on to the blend, where t is 0 and yields the same
    // low-health range, so the wait does not jump there.
    if (lowHealthPercent > healthFraction)
        return minSkillWaitLowHealth + r * (maxSkillWaitLowHealth - minSkillWaitLowHealth);
    // With LowHealthPercent at 1 or above there is no span to blend over:
    // such a monster is at full health here, not at 0 / 0.
    const float span = 1.0f - lowHealthPercent;
    // t is not clamped: a healthFraction above 1 pushes the range beyond the full-health bounds.
    const float t = span > 0.0f ? (healthFraction - lowHealthPercent) / span : 1.0f;
    // The lower and upper bounds are blended separately and the single roll is applied last, so
    // the result lies between two bounds that belong to the same health.
    const float low = minSkillWaitLowHealth + t * (minSkillWaitFullHealth - minSkillWaitLowHealth);
    const float high = maxSkillWaitLowHealth + t * (maxSkillWaitFullHealth - maxSkillWaitLowHealth);
    return low + r * (high - low);
}

// The division is a whole-number one and drops the remainder before the factor applies: amount 7
// with divisor 2 counts as 3, and a factor of -1.5 then gives -4.5. An amount smaller than the
// divisor, such as 5 with 10, changes nothing.
float MonsterArchetypeDefinition::getMoraleChangeWhenDamaged(int32_t damageType, int32_t amount,
                                                             int32_t divisor) const {
    // Integer division by zero is undefined, so a zero divisor yields no change. The lower bound
    // is tested while the type is still signed; cast to size_t first, -1 would become a huge
    // index.
    if (divisor == 0 || damageType < 0 || damageType >= int32_t(moraleChangeWhenDamaged.size())) return 0.0f;
    // INT32_MIN / -1 does not fit; computed wide, the quotient is exact.
    const int64_t quotient = int64_t(amount) / int64_t(divisor);
    // The conversion to float can round quotients beyond 16777216, the limit up to which float
    // holds every whole number.
    return float(quotient) * moraleChangeWhenDamaged[size_t(damageType)];
}

// An empty string stands for no reward. Unlike the types for a level, names are not reduced to
// distinct ones here, so a name that stands twice in the list has twice the chance.
std::string MonsterArchetypeDefinition::randomDonationRewardStatusEffect() const {
    if (donationRewardStatusEffects.empty()) return std::string();
    return donationRewardStatusEffects[size_t(pickUniformIndex(int32_t(donationRewardStatusEffects.size())))];
}
