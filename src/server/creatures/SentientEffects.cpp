// A creature's status effects: joining under the stacking rules, the tick
// and pruning, removal and weakening, the queries and the saved record.
#include <strings.h>

#include <algorithm>
#include <cstring>

#include "engine/data/Database.h"
#include "engine/net/BitStream.h"
#include "server/Sentient.h"
#include "server/creatures/Skill.h"
#include "server/creatures/StatusEffect.h"
#include "server/objects/Item.h"

namespace {

// A saved list longer than this is not a creature's.
constexpr int32_t kMaxSavedEffects = 4096;

}  // namespace

// The new effect belongs to this function only until stackStatusEffect takes it, and that call
// either lists it or deletes it, so the pointer must not be used afterwards. The strength is cut
// to a whole number: 2.9 goes in as 2.
void Sentient::addStatusEffect(DatabaseEntry* definition, Entity* inflicter, float strength) {
    if (!definition) return;
    auto* effect = new StatusEffect();
    effect->setEntry(definition, int32_t(strength), inflicter);
    stackStatusEffect(effect, inflicter);
}

// An empty name, a missing database and an unknown name all leave the creature as it was, and the
// caller is not told whether an effect joined.
void Sentient::addStatusEffectByName(const std::string& effectName, Entity* inflicter, float strength) {
    if (effectName.empty() || !gDatabase) return;
    if (DatabaseEntry* entry = gDatabase->findEntry(effectName)) addStatusEffect(entry, inflicter, strength);
}

// Gives the first match in list order. The inflicter counts only against an active effect of type
// OnePerInflicter, so two inflicters can each keep their own such effect on one creature.
StatusEffect* Sentient::findMatchingStatusEffect(const StatusEffect* effect, const Entity* inflicter) const {
    for (StatusEffect* active : statusEffects_) {
        if (!active->matches(effect)) continue;
        if (active->effectType == StatusEffectType::OnePerInflicter && active->inflicter() != inflicter) continue;
        return active;
    }
    return nullptr;
}

// Applies the same two tests as findMatchingStatusEffect. A change to one belongs in the other
// too, or stacking by match and stacking by count would disagree on which effects are alike.
int32_t Sentient::countMatchingStatusEffects(const StatusEffect* effect, const Entity* inflicter) const {
    int32_t n = 0;
    for (const StatusEffect* active : statusEffects_) {
        if (!active->matches(effect)) continue;
        if (active->effectType == StatusEffectType::OnePerInflicter && active->inflicter() != inflicter) continue;
        ++n;
    }
    return n;
}

// Answers without adding anything: the probe lives on the stack, is never started and never enters
// statusEffects_.
bool Sentient::acceptsStatusEffect(DatabaseEntry* definition, Entity* inflicter) const {
    // An immune creature would drop the effect on adding it: it cannot take it.
    if (!definition || isImmuneToStatusEffect(definition)) return false;
    StatusEffect probe;
    // The qualified call runs the base class's setEntry rather than StatusEffect's own. The probe
    // gets no inflicter, because the real one travels to the overload as an argument.
    probe.StatusEffectBase::setEntry(definition, 1, nullptr);
    return acceptsStatusEffect(probe, definition, inflicter);
}

// For the three types tested here stackStatusEffect would replace an existing match, whereas this
// answers no. It is therefore stricter than adding: yes means that no effect of those types would
// be pushed out.
bool Sentient::acceptsStatusEffect(const StatusEffect& probe, DatabaseEntry* definition, Entity* inflicter) const {
    if (!definition || isImmuneToStatusEffect(definition)) return false;
    const int32_t type = probe.effectType;
    if ((type == StatusEffectType::OnlyOne || type == StatusEffectType::OnePerInflicter ||
         type == StatusEffectType::OnlyOneExact) &&
        findMatchingStatusEffect(&probe, inflicter))
        return false;
    return probe.canAffect(this);
}

bool acceptsStatusEffectByName(const Entity* entity, const std::string& effectName, Entity* inflicter) {
    DatabaseEntry* entry = entity && gDatabase && !effectName.empty() ? gDatabase->findEntry(effectName) : nullptr;
    return entry && entity->acceptsStatusEffect(entry, inflicter);
}

// Takes ownership of the effect: on each path past the null test it ends up either in
// statusEffects_ or deleted.
void Sentient::stackStatusEffect(StatusEffect* effect, Entity* inflicter) {
    if (!effect) return;
    if ((isDead() && !effect->canAddToDead) || isImmuneToStatusEffect(effect->getEntry())) {
        delete effect;
        return;
    }
    // Later searches compare this stored inflicter when they look for an active OnePerInflicter
    // effect.
    effect->setInflicter(inflicter);
    StatusEffect* match =
        effect->effectType == StatusEffectType::Normal ? nullptr : findMatchingStatusEffect(effect, inflicter);
    bool keepNew = true;
    switch (effect->effectType) {
        case StatusEffectType::Combine:
            if (match) {
                // The old effect absorbs the new one and passes to the new inflicter, while the
                // new object is deleted below. Without a match the new effect joins like any
                // other.
                match->combine(effect);
                match->setInflicter(inflicter);
                keepNew = false;
            }
            break;
        case StatusEffectType::OnlyOne:
        case StatusEffectType::OnePerInflicter:
        case StatusEffectType::OnlyOneExact:
            // The old effect is only flagged and leaves in the next tickStatusEffects, so both
            // stand in the list until then. Erasing it here would shift the list under the tick's
            // index when an ending effect adds another.
            if (match) match->setRemoveFlag(true);
            break;
        case StatusEffectType::OnlyOneKeepOld:
            keepNew = !match;
            break;
        case StatusEffectType::OnlyOneKeepOldResetTime:
            if (match) match->restartLifetime();
            keepNew = !match;
            break;
        case StatusEffectType::Cancel:
            // The two cancel out: the old effect is flagged and the new one dropped. With nothing
            // to cancel, the new effect stays and waits for a later one.
            if (match) match->setRemoveFlag(true);
            keepNew = !match;
            break;
        case StatusEffectType::MaxCount:
            // The count is taken before the new effect joins. With maxCount 3 and two alike, 2 < 3
            // lets it in as the third; with three alike it is dropped.
            keepNew = countMatchingStatusEffects(effect, inflicter) < effect->maxCount;
            break;
        default:
            break;
    }
    if (keepNew) {
        // The effect is attached before it starts, so start() runs with its creature set. It is
        // listed last, so a search of statusEffects_ made during start() does not find it.
        effect->attach(this);
        effect->start();
        statusEffects_.push_back(effect);
    } else {
        delete effect;
    }
    recalculateStats(false);
}

void Sentient::tickStatusEffects(float seconds) {
    bool anyEnded = false;
    // By index: an ending effect may add another.
    for (size_t i = 0; i < statusEffects_.size();) {
        StatusEffect* effect = statusEffects_[i];
        // A flagged effect skips think() and goes straight to removal; a true result from think()
        // means the effect is over.
        if (!effect->removeFlag() && !effect->think(this, seconds)) {
            ++i;
            continue;
        }
        // The effect leaves the list before end() runs, so whatever end() looks up or adds no
        // longer meets it. The index stays put because the next effect has moved into this slot,
        // and effects added by end() go to the back and are reached in this same pass.
        statusEffects_.erase(statusEffects_.begin() + std::ptrdiff_t(i));
        effect->end();
        delete effect;
        anyEnded = true;
    }
    if (anyEnded) recalculateStats(false);
}

// Only flags the effects; their end() runs in the next tickStatusEffects. Use discardStatusEffects
// where they must end at once.
void Sentient::removeStatusEffectsByDefinition(const DatabaseEntry* definition) {
    for (StatusEffect* effect : statusEffects_)
        if (effect->getEntry() == definition) effect->setRemoveFlag(true);
    recalculateStats(false);
}

// Ends the effects immediately, erasing before end() as the tick does. Both definition and
// inflicter must be equal, so a null inflicter picks only effects that have none.
void Sentient::discardStatusEffects(const DatabaseEntry* definition, const Entity* inflicter) {
    bool any = false;
    // By index: an ending effect may add another.
    for (size_t i = 0; i < statusEffects_.size();) {
        StatusEffect* effect = statusEffects_[i];
        if (effect->getEntry() != definition || effect->inflicter() != inflicter) {
            ++i;
            continue;
        }
        statusEffects_.erase(statusEffects_.begin() + std::ptrdiff_t(i));
        effect->end();
        delete effect;
        any = true;
    }
    if (any) recalculateStats(false);
}

void Sentient::removeAllStatusEffects() {
    for (StatusEffect* effect : statusEffects_) effect->setRemoveFlag(true);
    recalculateStats(false);
}

void Sentient::weakenStatusEffectByName(const std::string& effectName, int32_t power) {
    for (StatusEffect* effect : statusEffects_) {
        const DatabaseEntry* entry = effect->getEntry();
        if (!entry || entry->name != effectName) continue;
        // The remainder is measured from the full strength, not from strengthLeft. Strength 10
        // weakened by 4 gives 6, and strengthLeft drops to 6 only if it was higher. The loop stops
        // after lowering one effect to a remainder above 0; an effect brought to 0 is flagged and
        // the search goes on.
        const int32_t r = std::max(0, effect->strength - power);
        if (r == 0) effect->setRemoveFlag(true);
        if (r < effect->strengthLeft) {
            effect->strengthLeft = r;
            if (r > 0) break;
        }
    }
    recalculateStats(false);
}

void Sentient::absorbHealingByName(const std::string& effectName, float amount) {
    for (StatusEffect* effect : statusEffects_) {
        const DatabaseEntry* entry = effect->getEntry();
        if (entry && entry->name == effectName) effect->absorbHealing(amount);
    }
}

void Sentient::absorbHealingOfType(int32_t type, float amount) {
    for (StatusEffect* effect : statusEffects_) effect->absorbHealingOfType(type, amount);
}

StatusEffect* Sentient::findStatusEffectByName(const std::string& effectName) const {
    for (StatusEffect* effect : statusEffects_) {
        const DatabaseEntry* entry = effect->getEntry();
        // An effect waiting for removal counts as gone here. Case is ignored, unlike in the
        // weakening and healing lookups by name, which compare exactly.
        if (!effect->removeFlag() && entry && strcasecmp(entry->name.c_str(), effectName.c_str()) == 0) return effect;
    }
    return nullptr;
}

namespace {

// False for an empty list, so the negated queries below answer yes for a creature without effects.
// Flagged effects still count until the tick removes them.
template <typename Test>
bool anyEffect(const std::vector<StatusEffect*>& effects, Test test) {
    return std::any_of(effects.begin(), effects.end(), [&](const StatusEffect* e) { return test(*e); });
}

}  // namespace

bool Sentient::hasStatusEffectWithId(int32_t id) const {
    return anyEffect(statusEffects_, [id](const StatusEffect& e) { return e.statusType == id; });
}
bool Sentient::isStealthed() const {
    return anyEffect(statusEffects_, [](const StatusEffect& e) { return e.cantSee; });
}
bool Sentient::canAttack() const {
    return !anyEffect(statusEffects_, [](const StatusEffect& e) { return e.cantAttack; });
}
bool Sentient::canUseSkill(bool isSpell, bool isAttack) const {
    return !anyEffect(statusEffects_, [=](const StatusEffect& e) {
        // An attack is stopped by cantAttack alone, even when it is a spell; cantUseSkills and
        // cantUseSpells apply only to skills that are not attacks.
        if (isAttack) return e.cantAttack;
        return e.cantUseSkills || (isSpell && e.cantUseSpells);
    });
}
bool Sentient::canFightNpcs() const {
    return !anyEffect(statusEffects_, [](const StatusEffect& e) { return e.cantFightNpcs; });
}
bool Sentient::hasFocusEffect() const {
    return anyEffect(statusEffects_, [](const StatusEffect& e) { return e.mustFocus || e.mustPartiallyFocus; });
}
bool Sentient::hasBreakOnDamageEffect() const {
    return anyEffect(statusEffects_, [](const StatusEffect& e) { return e.damageBreaks; });
}
bool Sentient::allowsPlayerToAttack() const {
    return anyEffect(statusEffects_, [](const StatusEffect& e) { return e.allowsPlayerToAttack; });
}
bool Sentient::disallowsPlayerToAttack() const {
    return anyEffect(statusEffects_, [](const StatusEffect& e) { return e.disallowsPlayerToAttack; });
}
bool Sentient::isDrunk() const {
    return anyEffect(statusEffects_, [](const StatusEffect& e) { return e.drunk; });
}
bool Sentient::hasFactionChangeEffect() const {
    return anyEffect(statusEffects_, [](const StatusEffect& e) { return !e.factionChange.empty(); });
}
// Harm means a negative flat or percentage health change. An effect from this entity that only
// hinders, such as one with cantAttack, does not count.
bool Sentient::hasHarmfulEffectFrom(const Entity* entity) const {
    return anyEffect(statusEffects_, [entity](const StatusEffect& e) {
        return e.inflicter() == entity && (e.healthChange < 0.0f || e.healthChangePercent < 0.0f);
    });
}

void Sentient::writeSavedStatusEffects(BitStream& stream) const {
    // The reader loops exactly this many times, so the filter here and the skip in the loop below
    // must stay the same.
    const auto n =
        std::count_if(statusEffects_.begin(), statusEffects_.end(), [](const StatusEffect* e) { return e->save; });
    stream.writeInt(32, int32_t(n));
    for (const StatusEffect* effect : statusEffects_) {
        if (!effect->save) continue;
        const DatabaseEntry* entry = effect->getEntry();
        // An effect without a definition still writes an empty name, which keeps the number of
        // records true; on reading, addStatusEffectByName ignores it.
        stream.writeString(entry ? entry->name : std::string());
        stream.writeInt(32, effect->count);
    }
}

bool Sentient::readSavedStatusEffects(BitStream& stream) {
    const int32_t n = stream.readInt(32);
    // Each saved effect takes at least a string's end and a number.
    if (stream.hasFailed() || n < 0 || n > kMaxSavedEffects || int64_t(n) > stream.remainingBits()) {
        stream.markFailed();
        return false;
    }
    for (int32_t i = 0; i < n; ++i) {
        const std::string name = stream.readString();
        const int32_t value = stream.readInt(32);
        // Tested before the pair is used, so a half-read record adds nothing. Effects added from
        // earlier records stay on the creature even though the result is false.
        if (stream.hasFailed()) return false;
        // A name the database no longer holds is skipped.
        addStatusEffectByName(name, this, float(value));
    }
    return true;
}

void Sentient::applyItemSetBonuses() {
    bool added = false;
    // applySetBonuses stands left of the || so that it runs for each equipped item; the other way
    // round, the first success would skip the remaining items.
    for (int32_t slot = 0; slot < Inventory::kEquipmentSlots; ++slot)
        if (auto* item = static_cast<Item*>(getItem(InventoryGroupIndex::Equipment, slot)))
            added = Item::applySetBonuses(this, item) || added;
    if (added) recalculateStats(false);
}

// The order matters: effects that end in tickStatusEffects are gone before updateEntityStates
// builds the state bits, so they no longer contribute to them.
void Sentient::update(float seconds) {
    Entity::update(seconds);
    if (skills_ && skills_->update(characterClass_, seconds, this)) recalculateStats(false);
    applyItemSetBonuses();
    tickStatusEffects(seconds);
    updateEntityStates(seconds);
    checkPowerTimer();
}
