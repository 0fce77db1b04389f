/*
 * Loads a status effect's fields from its database entry and answers questions about the loaded
 * effect, such as whether it matches another, what it is worth and whom it can affect. Values that
 * may grow with the stack run through a table of stacked keys, as the own value plus (count - 1)
 * times the value in the "PerLevel" entry. The count and the own entry must be set before a load,
 * because the stacked reads use both. The first load of an entry goes key by key into a shared
 * template; later loads copy that template and recompute just the keys that grow.
 */
#include "shared/StatusEffectBase.h"

#include <cmath>
#include <limits>
#include <memory>
#include <unordered_map>

#include "engine/core/Print.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "gamedata/EntryReader.h"
#include "gamedata/GameData.h"
#include "gamedata/KeyTable.h"
#include "gamedata/RuleFormulas.h"
#include "shared/EntityBase.h"

// While this is null, loadFromTemplate declines and loads go key by key. It is a raw pointer, so
// whoever sets it also has to release the object with deleteStatusEffectTemplates.
StatusEffectTemplates* gStatusEffectTemplates = nullptr;

namespace {
using Fields = StatusEffectFields;

// Where a stacked value goes.
enum class Stack : uint8_t {
    Int,          // an int member
    Float,        // a float member
    Percent,      // a float member, stored divided by 100
    StatChange,   // statChanges[index]
    StatMult,     // statMults[index], in thousandths truncated
    Dynamic,      // one of the four dynamic-stat rows, [index]
    DamageFloat,  // a float per damage type, [index]
    DamageInt,    // an int per damage type, [index]
};

// One row of the stacked table. The kind decides which member pointer is set; the others stay
// null, so the store functions must switch on the kind before they dereference one. StatChange and
// StatMult rows need no pointer, just the index.
struct StackedKey {
    std::string key;
    Stack kind;
    int32_t index = 0;
    bool auraOnly = false;  // 0 unless the effect is an aura
    int32_t Fields::*intMember = nullptr;
    float Fields::*floatMember = nullptr;
    float (Fields::*dynamicRow)[DynamicStat::Count] = nullptr;
    float (Fields::*damageFloats)[DamageType::Count] = nullptr;
    int32_t (Fields::*damageInts)[DamageType::Count] = nullptr;

    // StatMult is missing here on purpose: it ends up as an integer, but is read and stacked as a
    // float and truncated last. Own 0.5 and per level 0.25 at a count of 3 give 1.0, stored as
    // 1000; reading them as integers would lose the fractions.
    bool isInt() const { return kind == Stack::Int || kind == Stack::StatChange || kind == Stack::DamageInt; }
};

StackedKey intKey(const char* key, int32_t Fields::*member) {
    StackedKey k{key, Stack::Int};
    k.intMember = member;
    return k;
}

// A Percent key uses the same kind of float member as a Float key; the kind changes how storeFloat
// writes it, not where.
StackedKey floatKey(const char* key, float Fields::*member, Stack kind = Stack::Float) {
    StackedKey k{key, kind};
    k.floatMember = member;
    return k;
}

// The position in kDynamicStatNames becomes the index into the row, so the names must stay in the
// order of the DynamicStat values.
void addDynamicRow(std::vector<StackedKey>& keys, const char* stem, float (Fields::*row)[DynamicStat::Count]) {
    for (int32_t d = 0; d < DynamicStat::Count; ++d) {
        StackedKey k{std::string(stem) + kDynamicStatNames[d], Stack::Dynamic, d};
        k.dynamicRow = row;
        keys.push_back(std::move(k));
    }
}

void addDamageInts(std::vector<StackedKey>& keys, const char* stem, int32_t (Fields::*row)[DamageType::Count]) {
    for (int32_t t = 0; t < DamageType::Count; ++t) {
        StackedKey k{std::string(stem) + kDamageTypeNames[t], Stack::DamageInt, t};
        k.damageInts = row;
        keys.push_back(std::move(k));
    }
}

// Every key read through the stacked slots, with its full name made once.
std::vector<StackedKey> makeStackedKeys() {
    // Growth records refer to rows by their position in this vector. A new key may go anywhere,
    // since positions are worked out afresh in each run, but its kind must fit the member pointer
    // it sets.
    std::vector<StackedKey> keys;
    keys.push_back(floatKey("TickTime", &Fields::tickTime));
    keys.push_back(floatKey("RandomizeTickTime", &Fields::randomizeTickTime));
    keys.push_back(floatKey("TotalTime", &Fields::totalTime));
    keys.push_back(floatKey("HealthChange", &Fields::healthChange));
    keys.push_back(floatKey("HealthChangeInflation", &Fields::healthChangeInflation));
    keys.push_back(floatKey("HealthChangePercent", &Fields::healthChangePercent, Stack::Percent));
    keys.push_back(floatKey("DamageOthersRange", &Fields::damageOthersRange));
    keys.push_back(floatKey("PowerChange", &Fields::powerChange));
    keys.push_back(floatKey("PowerChangePercent", &Fields::powerChangePercent, Stack::Percent));
    keys.push_back(floatKey("StaminaChange", &Fields::staminaChange));
    // These rows depend on kCharacterStatNames being in the order of the stat indices that
    // statChanges and statMults use.
    for (int32_t s = 0; s < Fields::kStatCount; ++s)
        keys.push_back(StackedKey{std::string("StatChange") + kCharacterStatNames[s], Stack::StatChange, s});
    for (int32_t s = 0; s < Fields::kStatCount; ++s)
        keys.push_back(StackedKey{std::string("StatMult") + kCharacterStatNames[s], Stack::StatMult, s});
    addDynamicRow(keys, "DynamicStatChange", &Fields::dynamicStatChanges);
    addDynamicRow(keys, "DynamicStatMult", &Fields::dynamicStatMults);
    addDynamicRow(keys, "DefendingDynamicStatChange", &Fields::defendingDynamicStatChanges);
    addDynamicRow(keys, "DefendingDynamicStatMult", &Fields::defendingDynamicStatMults);
    keys.push_back(intKey("DamageOnHit", &Fields::damageOnHit));
    keys.push_back(floatKey("DamageOnHitPercent", &Fields::damageOnHitPercent));
    keys.push_back(floatKey("DamageOnHitRange", &Fields::damageOnHitRange));
    keys.push_back(intKey("PowerLeechPerHit", &Fields::powerLeechPerHit));
    keys.push_back(floatKey("PowerBurnPerHitPercent", &Fields::powerBurnPerHitPercent));
    keys.push_back(floatKey("StaminaBurnPerHitPercent", &Fields::staminaBurnPerHitPercent));
    keys.push_back(intKey("Strength", &Fields::strength));
    keys.push_back(intKey("AbsorbDamage", &Fields::absorbDamage));
    keys.push_back(floatKey("AbsorbDamageAwayFromPlayer", &Fields::absorbDamageAwayFromPlayer));
    keys.push_back(floatKey("AbsorbDamagePercent", &Fields::absorbDamagePercent));
    addDamageInts(keys, "ExtraMinDamagePercent", &Fields::extraMinDamagePercent);
    addDamageInts(keys, "ExtraMaxDamagePercent", &Fields::extraMaxDamagePercent);
    keys.push_back(intKey("ExtraMinDamagePercentElemental", &Fields::extraMinDamagePercentElemental));
    keys.push_back(intKey("ExtraMaxDamagePercentElemental", &Fields::extraMaxDamagePercentElemental));
    keys.push_back(floatKey("LifeSteal", &Fields::lifeSteal, Stack::Percent));
    for (int32_t t = 0; t < DamageType::Count; ++t) {
        StackedKey k{std::string("DamageMult") + kDamageTypeNames[t], Stack::DamageFloat, t};
        k.damageFloats = &Fields::damageMults;
        keys.push_back(std::move(k));
    }
    // Marked auraOnly so that an entry without the Aura flag loads a distance of 0, even if it
    // names one.
    StackedKey auraDistance = floatKey("AuraDistance", &Fields::auraDistance);
    auraDistance.auraOnly = true;
    keys.push_back(std::move(auraDistance));
    keys.push_back(floatKey("SkillChance", &Fields::skillChance));
    keys.push_back(floatKey("StrengthTime", &Fields::strengthTime));
    return keys;
}

// Built on the first call and constant afterwards, which keeps the indices stored in the templates
// valid.
const std::vector<StackedKey>& stackedKeys() {
    static const std::vector<StackedKey> keys = makeStackedKeys();
    return keys;
}

// own + (count - 1) x per, in integers; saturates, as the count of a
// client's effect comes from the server.
int32_t stackInt(int32_t own, int32_t per, int32_t count) {
    // The product of two 32-bit values fits in 64 bits, so the limits are tested against the true
    // result. Own 2000000000 with 500000000 per level at a count of 3 makes 3000000000 and is
    // stored as 2147483647.
    const int64_t value = int64_t(own) + (int64_t(count) - 1) * int64_t(per);
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

// Both callers come here only with a count above 1, so count - 1 cannot overflow.
float stackFloat(float own, float per, int32_t count) { return own + float(count - 1) * per; }

// Handles exactly the kinds for which isInt() is true. Any other kind is dropped silently, so
// callers have to choose between this and storeFloat by isInt().
void storeInt(Fields& f, const StackedKey& k, int32_t value) {
    switch (k.kind) {
        case Stack::Int:
            f.*k.intMember = value;
            break;
        case Stack::StatChange:
            f.statChanges.set(k.index, value);
            break;
        case Stack::DamageInt:
            (f.*k.damageInts)[k.index] = value;
            break;
        default:
            break;
    }
}

void storeFloat(Fields& f, const StackedKey& k, float value) {
    switch (k.kind) {
        case Stack::Float:
            f.*k.floatMember = value;
            break;
        case Stack::Percent:
            // The division comes after stacking, so own and per-level values are both in percent:
            // 10 plus 2 x 5 is 20, stored as 0.2.
            f.*k.floatMember = value / 100.0f;
            break;
        case Stack::StatMult:
            f.statMults.set(k.index, truncToInt32(value * 1000.0f));
            break;
        case Stack::Dynamic:
            (f.*k.dynamicRow)[k.index] = value;
            break;
        case Stack::DamageFloat:
            (f.*k.damageFloats)[k.index] = value;
            break;
        default:
            break;
    }
}

// Keys read from the own entry, not stacked.
constexpr KeyRow<Fields> kEntryKeys[] = {
    {"Name", &Fields::name},
    {"Desc", &Fields::description},
    {"DamageType", &Fields::damageType, damageTypeFromName, DamageType::Physical, EmptyName::Fallback},
    {"isPowerRegen", &Fields::isPowerRegen},
    {"BasicRegen", &Fields::basicRegen},
    {"Public", &Fields::isPublic},
    {"Forever", &Fields::forever},
    {"EffectType", &Fields::effectType, statusEffectTypeFromName, StatusEffectType::Normal, EmptyName::Fallback},
    {"CombinedStatusEffect", &Fields::combinedStatusEffect},
    {"GroupName", &Fields::groupName},
    {"StatusType", &Fields::statusType, statusTypeFromName, StatusType::Normal, EmptyName::Fallback},
    {"RemoveOnEvent", &Fields::removeOnEvent, simpleEventFromName, SimpleEvent::None, EmptyName::Fallback},
    {"MustFocus", &Fields::mustFocus},
    {"MustPartiallyFocus", &Fields::mustPartiallyFocus},
    {"MustRemainUnknown", &Fields::mustRemainUnknown},
    {"MustHaveNoEnemy", &Fields::mustHaveNoEnemy},
    {"MustHaveLeader", &Fields::mustHaveLeader},
    {"MustHavePower", &Fields::mustHavePower},
    {"PrintFailure", &Fields::printFailure},
    {"CantAttack", &Fields::cantAttack},
    {"CantSee", &Fields::cantSee},
    {"CantUseSkills", &Fields::cantUseSkills},
    {"CantUseSpells", &Fields::cantUseSpells},
    {"CantMove", &Fields::cantMove},
    {"CantFightNpcs", &Fields::cantFightNpcs},
    {"DamageBreaks", &Fields::damageBreaks},
    {"SkillUseBreaks", &Fields::skillUseBreaks},
    {"AttackedBreaks", &Fields::attackedBreaks},
    {"AbsorbAllDamage", &Fields::absorbAllDamage},
    {"AbsorbTrapDamageOnly", &Fields::absorbTrapDamageOnly},
    {"RemoveOnDeath", &Fields::removeOnDeath},
    {"Aura", &Fields::aura},
    {"AuraOffensive", &Fields::auraOffensive},
    {"AuraFriends", &Fields::auraFriends},
    {"AuraPets", &Fields::auraPets},
    {"AuraSentientsOnly", &Fields::auraSentientsOnly},
    {"AuraProjectileSpeedMult", &Fields::auraProjectileSpeedMult},
    {"OnHitEffectModelName", &Fields::onHitEffectModelName},
    {"WhenHitEffectModelName", &Fields::whenHitEffectModelName},
    {"EffectTime", &Fields::effectTime},
    {"Alpha", &Fields::alpha},
    {"ItemSetEffect", &Fields::itemSetEffect},
    {"OnlyWhenRaiding", &Fields::onlyWhenRaiding},
    {"OnlyWhenBeingRaided", &Fields::onlyWhenBeingRaided},
    {"InformOthers", &Fields::informOthers},
    {"OnHitSkill", &Fields::onHitSkill},
    {"WhenHitSkill", &Fields::whenHitSkill},
    {"WhenMissedSkill", &Fields::whenMissedSkill},
    {"WhenKilledSkill", &Fields::whenKilledSkill},
    {"StrengthEffectEasy", &Fields::strengthEffectEasy},
    {"StrengthEffectHard", &Fields::strengthEffectHard},
    {"CheckSuccess", &Fields::checkSuccess},
    {"ItemDamageChance", &Fields::itemDamageChance},
    {"CanAddToDead", &Fields::canAddToDead},
    {"FactionChange", &Fields::factionChange},
    {"ModelChange", &Fields::modelChange},
    {"StartSound", &Fields::startSound},
    {"EndSound", &Fields::endSound},
    {"Save", &Fields::save},
    {"Hide", &Fields::hide},
    {"EntityName", &Fields::entityName},
    {"EntityNamePrefix", &Fields::entityNamePrefix},
    {"EntityNameSuffix", &Fields::entityNameSuffix},
    {"CanEat", &Fields::canEat},
    {"MaxCount", &Fields::maxCount},
    {"ShowSurface", &Fields::showSurfaces},
    {"AllowsPlayerToAttack", &Fields::allowsPlayerToAttack},
    {"DisallowsPlayerToAttack", &Fields::disallowsPlayerToAttack},
    {"GroundMovementOnly", &Fields::groundMovementOnly},
    {"AnimateOnly", &Fields::animateOnly},
    {"Pet", &Fields::pet},
    {"HideFromMiniMap", &Fields::hideFromMiniMap},
    {"Drunk", &Fields::drunk},
};

// A bit per EntityState name of the repeated key.
uint32_t readStateMask(const EntryReader& reader, std::string_view key) {
    // States outside 0 to 31 are skipped, as shifting a 32-bit value that far is undefined. A name
    // given twice sets the same bit again; states 0 and 3 together give 1 | 8 = 9.
    std::vector<std::string> names;
    reader.getStringList(key, names);
    uint32_t mask = 0;
    for (const std::string& stateName : names) {
        const int32_t state = entityStateFromName(stateName);
        if (state >= 0 && state < 32) mask |= 1u << state;
    }
    return mask;
}

// Without game data each point is worth 0, so computeValue can be called before it is loaded. The
// kind is used as an index without a range check.
float valueEachPoint(int32_t kind) { return gGameData ? gGameData->valueEachPoint[kind] : 0.0f; }
}  // namespace

// What one entry loads to at a stack count of 1, and the stacked keys whose
// per-level value is not 0: at a higher count only those change.
struct StatusEffectTemplate {
    // Holds the values as read from the two entries, before any division by 100 or multiplication
    // by 1000, so that restacking takes the same path through the store functions as a load key by
    // key. Either the int pair or the float pair is used, and the other stays 0.
    struct Growth {
        uint32_t key;  // into stackedKeys()
        int32_t ownInt, perInt;
        float ownFloat, perFloat;
    };
    StatusEffectFields loaded;
    std::vector<Growth> growth;
};

// Keeps one template per entry, found by the entry's address. Call find before add: only find
// notices that gDatabase has changed and drops templates whose entries belong to the former
// database. The map owns the templates through unique_ptr, so a returned pointer survives
// rehashing, but not a change of database or a second add for the same entry.
class StatusEffectTemplates {
public:
    // Null when the entry has no template yet.
    const StatusEffectTemplate* find(const DatabaseEntry* entry) {
        // Templates point into the database they were made from.
        if (database_ != gDatabase) {
            made_.clear();
            database_ = gDatabase;
        }
        auto found = made_.find(entry);
        return found == made_.end() ? nullptr : found->second.get();
    }
    const StatusEffectTemplate* add(const DatabaseEntry* entry, std::unique_ptr<StatusEffectTemplate> made) {
        return (made_[entry] = std::move(made)).get();
    }

private:
    const Database* database_ = nullptr;
    std::unordered_map<const DatabaseEntry*, std::unique_ptr<StatusEffectTemplate>> made_;
};

// The class is defined in this source file alone, so code elsewhere has to create and delete it
// through this pair of functions.
StatusEffectTemplates* createStatusEffectTemplates() { return new StatusEffectTemplates(); }

void deleteStatusEffectTemplates(StatusEffectTemplates* templates) { delete templates; }

// The timers list points at this object's own two timers. A memberwise copy of the whole object
// would leave it pointing at the source's timers, which is why templates hold and copy just the
// StatusEffectFields part.
StatusEffectBase::StatusEffectBase() : timers{&durationTimer, &tickTimer} {}

StatusEffectBase::~StatusEffectBase() = default;

// A count of 0 or less reads the same as 1, and without a per-level entry the own value holds at
// every count. Own 10 with 5 per level at a count of 3 gives 20. The own value comes from entry_,
// not from an entry passed to a load.
int32_t StatusEffectBase::getInt(std::string_view key) const {
    const int32_t own = entry_ ? entry_->getInt(key) : 0;
    if (!perLevel || count <= 1) return own;
    return stackInt(own, perLevel->getInt(key), count);
}

float StatusEffectBase::getFloat(std::string_view key) const {
    const float own = entry_ ? entry_->getFloat(key, 0.0f) : 0.0f;
    if (!perLevel || count <= 1) return own;
    return stackFloat(own, perLevel->getFloat(key, 0.0f), count);
}

// The template path either does the whole load or returns false before changing any field, so the
// fallback starts from an untouched object.
void StatusEffectBase::loadFromDatabase(DatabaseEntry* entry) {
    if (loadFromTemplate(entry)) return;
    loadKeyByKey(entry);
}

// Plain keys, state names and name lists come from the entry passed in, while stacked keys go
// through getInt and getFloat and so come from entry_. The two are normally the same entry. Fields
// are written in an order that matters: perLevel before the stacked reads, and the plain keys
// before the tests of aura and checkSuccess.
void StatusEffectBase::loadKeyByKey(DatabaseEntry* entry) {
    Fields& f = *this;
    const EntryReader r(entry);
    // Every stacked read below goes through the per-level entry.
    f.perLevel = r.getEntry("PerLevel");
    // This sets aura and checkSuccess, which decide below whether the aura distance, the aura
    // effect and the success effect are read at all.
    readKeys(r, f, kEntryKeys);
    f.entityStates = readStateMask(r, "EntityState");
    // The arrays start empty, also when an object is loaded a second time.
    f.statChanges.clear();
    f.statMults.clear();
    for (const StackedKey& k : stackedKeys()) {
        if (k.auraOnly && !f.aura) {
            // Writes the 0 instead of skipping the key, so that a distance from an earlier load
            // does not remain. It goes straight to storeFloat, so an auraOnly key must be of a
            // float kind.
            storeFloat(f, k, 0.0f);
            continue;
        }
        if (k.isInt())
            storeInt(f, k, getInt(k.key));
        else
            storeFloat(f, k, getFloat(k.key));
    }
    // A load restores the full strength, so any part used up before it is forgotten.
    f.strengthLeft = f.strength;
    f.auraStatusEffect = f.aura ? r.getEntry("AuraStatusEffect") : nullptr;
    f.successEndEffect = f.checkSuccess ? r.getEntry("SuccessEndEffect") : nullptr;
    r.getStringList("EffectModelName", f.effectModelNames);
    r.getStringList("EffectTagName", f.effectTagNames);
    // The two lists belong together by position. When their lengths differ there is no telling
    // which tag goes with which model, so both are emptied and the effect loads without them.
    if (f.effectModelNames.size() != f.effectTagNames.size()) {
        printMessage("Effect name count doesn't match tag count in %s\n", entry ? entry->name.c_str() : "");
        f.effectModelNames.clear();
        f.effectTagNames.clear();
    }
}

// Makes the entry's template on first use, copies it over the fields, then restacks the growing
// keys for this object's count. The caller must already have set entry_ and count.
bool StatusEffectBase::loadFromTemplate(DatabaseEntry* entry) {
    // A load of another entry than the own one reads the two mixed: rare
    // enough to go key by key.
    if (!gStatusEffectTemplates || !entry || entry != entry_) return false;
    const StatusEffectTemplate* made = gStatusEffectTemplates->find(entry);
    if (!made) {
        auto fresh = std::make_unique<StatusEffectTemplate>();
        // A separate object reads the entry, so nothing of this object's state or count gets into
        // the shared template. Its entry_ must be set, because the stacked reads take their own
        // values from there, and the count of 1 keeps per-level values out of the result.
        StatusEffectBase probe;
        probe.entry_ = entry;
        probe.count = 1;
        // Calls loadKeyByKey directly: loadFromDatabase would come back here, find no template yet
        // and recurse without end.
        probe.loadKeyByKey(entry);
        fresh->loaded = static_cast<const Fields&>(probe);
        if (const DatabaseEntry* per = probe.perLevel) {
            const std::vector<StackedKey>& keys = stackedKeys();
            for (uint32_t i = 0; i < keys.size(); ++i) {
                const StackedKey& k = keys[i];
                // Without an aura the distance is 0 at every count, so it must not be recorded as
                // growing.
                if (k.auraOnly && !probe.aura) continue;
                StatusEffectTemplate::Growth g{i, 0, 0, 0.0f, 0.0f};
                if (k.isInt()) {
                    g.perInt = per->getInt(k.key);
                    // A key that adds nothing per level has its final value in the copied fields
                    // already, so leaving it out saves work on each stacked load.
                    if (g.perInt == 0) continue;
                    g.ownInt = entry->getInt(k.key);
                } else {
                    g.perFloat = per->getFloat(k.key, 0.0f);
                    if (g.perFloat == 0.0f) continue;
                    g.ownFloat = entry->getFloat(k.key, 0.0f);
                }
                fresh->growth.push_back(g);
            }
        }
        made = gStatusEffectTemplates->add(entry, std::move(fresh));
    }
    Fields& f = *this;
    // Replaces every field, including those changed during play, such as a healthChange reduced by
    // absorbHealing. The count is tested after this copy, so it must stay outside
    // StatusEffectFields; otherwise it would be 1 here and nothing would stack.
    f = made->loaded;
    if (f.perLevel && count > 1) {
        const std::vector<StackedKey>& keys = stackedKeys();
        for (const StatusEffectTemplate::Growth& g : made->growth) {
            const StackedKey& k = keys[g.key];
            if (k.isInt())
                storeInt(f, k, stackInt(g.ownInt, g.perInt, count));
            else
                storeFloat(f, k, stackFloat(g.ownFloat, g.perFloat, count));
        }
        // The copied strengthLeft belongs to a count of 1 and has to follow the restacked
        // strength. With 100 and 20 per level at a count of 3, strength becomes 140 while the copy
        // still says 100.
        f.strengthLeft = f.strength;
    }
    return true;
}

// The count and entry_ are assigned before the load because both load paths read them. With an
// unchanged entry just the count is replaced, and the fields keep their values until another load.
void StatusEffectBase::setEntry(DatabaseEntry* entry, int32_t stackCount, EntityBase*) {
    count = stackCount;
    if (entry == entry_) return;
    entry_ = entry;
    loadFromDatabase(entry);
}

// A timer that is not running gives 0, whatever its remaining time holds.
float StatusEffectBase::getTimeLeft() const { return durationTimer.running ? durationTimer.remaining : 0.0f; }

// An effect that has ended matches nothing, so it cannot stand in for a live one. Effects of
// different types never match; within OnlyOneExact the entry itself must be the same, while for
// other types two different entries match when they share a group name.
bool StatusEffectBase::matches(const StatusEffectBase* other) const {
    if (!other || ended || other->ended || effectType != other->effectType) return false;
    if (effectType == StatusEffectType::OnlyOneExact) return entry_ == other->entry_;
    return groupName == other->groupName;
}

// Healing wears down a harmful health change and lowers the count to the copies still needed to
// cover the rest. With -30 at a count of 3, healing 12 leaves -18; at -10 per copy that is 1.8,
// rounded up to 2, as a partly healed copy still counts. Effects that do no harm are left alone.
void StatusEffectBase::absorbHealing(float amount) {
    if (!(healthChange < 0.0f)) return;
    // Must be taken before healthChange is altered. A count of 0 gives 0 here, which avoids the
    // division and leaves the count as it is below.
    const float perCopy = count != 0 ? healthChange / float(count) : 0.0f;
    healthChange += amount;
    if (perCopy != 0.0f) count = ceilToInt32(healthChange / perCopy);
    if (healthChange >= 0.0f) {
        ended = true;
        // Healed away: nothing is left of the stack, not a negative count.
        count = 0;
    }
}

void StatusEffectBase::absorbHealingOfType(int32_t type, float amount) {
    if (type == damageType) absorbHealing(amount);
}

float StatusEffectBase::scaleByStrength(float value) const {
    // Tested first so that an effect with no strength at all, 0 left of 0, acts in full instead of
    // being scaled to nothing. Otherwise the share left applies: a value of 20 with 25 of 100 left
    // becomes 5.
    if (strengthLeft == strength) return value;
    if (strength < 1) return 0.0f;
    return value * float(strengthLeft) / float(strength);
}

float StatusEffectBase::timeMultiplierForLevel(float referenceLevel, int32_t level) const {
    const float n = float(level);
    // Each level below the reference adds the same step, so the change is linear. With a reference
    // of 10, level 8 and a strengthEffectEasy of 1.1, the result is 1 + 2 x 0.1 = 1.2.
    if (n < referenceLevel) return 1.0f + (referenceLevel - n) * (strengthEffectEasy - 1.0f);
    if (n == referenceLevel) return 1.0f;
    const float fraction = referenceLevel - std::trunc(referenceLevel);
    return (1.0f - (1.0f - fraction) * (1.0f - strengthEffectEasy)) *
           std::pow(strengthEffectHard, n - std::ceil(referenceLevel));
}

float StatusEffectBase::computeValue() const {
    // Only whole ticks count: 10 seconds with a tick every 3 gives 3. Without a positive tick time
    // there are no ticks, so health and power changes add no worth.
    const float ticks = tickTime > 0.0f ? std::floor(totalTime / tickTime) : 0.0f;
    const float minutes = totalTime / 60.0f;
    float worth = valueEachPoint(ItemValueStat::HealthChangeOverTime) * healthChange * ticks +
                  ticks * valueEachPoint(ItemValueStat::PowerChangeOverTime) * powerChange;
    // The loops here and below include both ends and rely on the stats between them having
    // consecutive values. Worth grows with duration: a change of 4 lasting 90 seconds counts as 4
    // x 1.5 = 6 points.
    for (int32_t s = CharacterStat::Strength; s <= CharacterStat::Spirit; ++s)
        worth += float(statChanges.get(s)) * valueEachPoint(ItemValueStat::TemporaryAttribute) * minutes;
    for (int32_t s = CharacterStat::ResistancePhysical; s <= CharacterStat::ResistanceMagic; ++s)
        worth += float(statChanges.get(s)) * valueEachPoint(ItemValueStat::TemporaryResistance) * minutes;
    worth += float(statChanges.get(CharacterStat::MagicChance)) * valueEachPoint(ItemValueStat::TemporaryMagicChance) *
             minutes;
    return worth;
}

// Looks at the dynamicStatMults row alone, as the two checks below do; flat changes and the
// defending rows have no say. A multiplier of 0 or less counts as no effect.
bool StatusEffectBase::affectsCriticals() const {
    return dynamicStatMults[DynamicStat::CriticalHit] > 0.0f || dynamicStatMults[DynamicStat::CriticalHeal] > 0.0f ||
           dynamicStatMults[DynamicStat::MagicCriticalHit] > 0.0f;
}

bool StatusEffectBase::affectsCrushingBlows() const {
    return dynamicStatMults[DynamicStat::CrushingBlow] > 0.0f ||
           dynamicStatMults[DynamicStat::MagicCrushingBlow] > 0.0f;
}

bool StatusEffectBase::affectsDeepWounds() const { return dynamicStatMults[DynamicStat::DeepWounds] > 0.0f; }

// Each restriction applies only when its flag is set, so an effect without them can affect any
// target that is not null.
bool StatusEffectBase::canAffect(const EntityBase* target) const {
    if (!target) return false;
    // The target must be able to move and unable to fly; one that stands fixed is refused just
    // like a flyer.
    if (groundMovementOnly && !(target->canMove() && !target->canFly())) return false;
    if (animateOnly && target->isInanimate()) return false;
    // A stun takes hold only on what can be stunned.
    if (cantAttack && cantUseSkills && cantMove && !target->canBeStunned()) return false;
    return true;
}
