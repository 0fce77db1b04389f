/*
 * Keeps a list of skill instances in step with a character class and answers queries about them.
 * Control enters through update, which compares classes, lets rebuild replace the instances and
 * then ticks them. Links between skills are resolved by name, so that step has to wait until the
 * whole list exists. The finders walk the vector in creation order and return the first match,
 * while the sums share nextUsableSkill as their filter. A pointer returned by a finder dangles
 * once a rebuild for another class has deleted the skills.
 */
#include "shared/SkillListBase.h"

#include "engine/core/Print.h"
#include "engine/data/DatabaseEntry.h"
#include "gamedata/CharacterClass.h"
#include "gamedata/SkillDefinition.h"
#include "gamedata/SkillTree.h"
#include "shared/EntityBase.h"
#include "shared/SkillBase.h"
#include "shared/SkillRules.h"

SkillListBase::~SkillListBase() { deleteSkills(); }

SkillBase* SkillListBase::createSkill() { return new SkillBase(); }

void SkillListBase::deleteSkills() {
    for (SkillBase* skill : skills) delete skill;
    // Without this the vector would keep dangling pointers, which the next rebuild would mix with
    // the new skills.
    skills.clear();
}

bool SkillListBase::update(const CharacterClass* newClass, float seconds, EntityBase* owner) {
    if (!newClass) return false;
    // Classes are compared by address, so another object with equal contents still counts as a
    // change. A fixed list skips the rebuild but is ticked below all the same.
    const bool rebuilt = !fixed && newClass != characterClass;
    if (rebuilt) rebuild(owner, newClass);
    for (SkillBase* skill : skills) skill->update(seconds);
    return rebuilt;
}

void SkillListBase::rebuild(EntityBase* owner, const CharacterClass* newClass) {
    // Runs before the first creation, so old and new skills never share the list. With a null
    // class the list ends up empty, and onRebuilt is still called.
    if (newClass != characterClass) deleteSkills();
    const int32_t treeCount = newClass ? newClass->getSkillTreeCount() : 0;
    for (int32_t i = 0; i < treeCount; ++i) {
        const SkillTree* tree = newClass->getSkillTree(i, owner);
        if (!tree) continue;
        for (int32_t j = 0; j < tree->getSkillCount(); ++j) {
            // An empty slot makes no skill but keeps the indexes after it.
            const SkillDefinition* definition = tree->getSkill(j);
            if (!definition) continue;
            SkillBase* skill = createSkill();
            skills.push_back(skill);
            skill->definition = definition;
            skill->treeIndex = i;
            skill->skillIndex = j;
            // onCreated can already read the definition and both indexes, but it runs before
            // setOwner, so an override must not count on the owner being set by this function.
            skill->onCreated();
            skill->setOwner(owner);
        }
    }
    // A skill may link to one from a later tree, so links can only be looked up after both loops
    // are done.
    resolveLinks();
    // Stored before onRebuilt, so an override sees the new class together with the finished list.
    characterClass = newClass;
    onRebuilt();
}

void SkillListBase::resolveLinks() {
    for (SkillBase* skill : skills)
        if (skill->definition && !skill->definition->linked.empty())
            skill->linkedSkill = findByName(skill->definition->linked);
    // Each chain is followed once, at most as many steps as there are skills:
    // a skill that comes back to itself lies on a circle.
    const size_t count = skills.size();
    // Collected first and cleared afterwards: cutting a link during the search would open the
    // circle and hide its other members. With A to B, B to C and C to B, the walk from A never
    // meets A again, so A keeps its link, while B and C are both cleared and reported.
    std::vector<SkillBase*> circling;
    for (SkillBase* skill : skills) {
        const SkillBase* at = skill->linkedSkill;
        for (size_t steps = 0; at && at != skill && steps < count; ++steps) at = at->linkedSkill;
        if (at == skill) circling.push_back(skill);
    }
    for (SkillBase* skill : circling) {
        skill->linkedSkill = nullptr;
        printError("Skill %s: its linked skills form a cycle\n", skill->definition->entryName().c_str());
    }
}

SkillBase* SkillListBase::findByDefinition(const SkillDefinition* definition) const {
    for (SkillBase* skill : skills)
        if (skill->definition == definition) return skill;
    return nullptr;
}

SkillBase* SkillListBase::findSkill(int32_t treeIndex, int32_t skillIndex) const {
    for (SkillBase* skill : skills)
        if (skill->treeIndex == treeIndex && skill->skillIndex == skillIndex) return skill;
    return nullptr;
}

SkillBase* SkillListBase::findByName(const std::string& name) const {
    for (SkillBase* skill : skills) {
        // Skills without a definition or without an entry are passed over, so even an empty name
        // cannot match them.
        const DatabaseEntry* entry = skill->definition ? skill->definition->getEntry() : nullptr;
        if (entry && entry->name == name) return skill;
    }
    return nullptr;
}

SkillBase* SkillListBase::findSkillNeedingStat(const StatArray& stats, int32_t stat) const {
    for (SkillBase* skill : skills) {
        if (!skill->definition || skill->definition->statReq != stat) continue;
        if (getStatShortfall(*skill->definition, skill->getEffectiveLevel(false), stats) > 0) return skill;
    }
    return nullptr;
}

bool SkillListBase::nextUsableSkill(const EntityBase* entity, int32_t& position) const {
    // The search starts one past position, and values below -1 also start at index 0. When nothing
    // is found, position keeps its old value.
    for (int32_t i = position < -1 ? 0 : position + 1; i < int32_t(skills.size()); ++i) {
        const SkillBase* skill = skills[size_t(i)];
        if (skill->definition && skill->meetsWeaponRequirement(entity) && skill->isLearned(entity)) {
            position = i;
            return true;
        }
    }
    return false;
}

float SkillListBase::sumSkillBonus(const EntityBase* entity, int32_t stat, int32_t attribute) const {
    float sum = 0.0f;
    // The loop has no increment because nextUsableSkill moves i itself. It returns only skills
    // with a definition, which is why the body dereferences it untested.
    for (int32_t i = -1; nextUsableSkill(entity, i);) {
        const SkillDefinition& definition = *skills[size_t(i)]->definition;
        if (definition.statChangePerAttributeStat == stat && definition.statChangePerAttributeAttribute == attribute)
            sum += definition.statChangePerAttributeChange;
    }
    return sum;
}

float SkillListBase::sumPowerGainOnHits(const EntityBase* entity, bool onHit, bool onCriticalHit, bool onCrushingBlow,
                                        bool onDeepWounds) const {
    float sum = 0.0f;
    for (int32_t i = -1; nextUsableSkill(entity, i);) {
        const SkillBase& skill = *skills[size_t(i)];
        const int32_t level = skill.getEffectiveLevel(false);
        // The flags are independent: a blow that is both a hit and a critical hit collects both
        // gains from the same skill.
        if (onHit) sum += skill.definition->getPowerGainOnHit(level);
        if (onCriticalHit) sum += skill.definition->getPowerGainOnCriticalHit(level);
        if (onCrushingBlow) sum += skill.definition->getPowerGainOnCrushingBlow(level);
        if (onDeepWounds) sum += skill.definition->getPowerGainOnDeepWounds(level);
    }
    return sum;
}

float SkillListBase::sumPowerGainWhenHit(const EntityBase* entity) const {
    float sum = 0.0f;
    for (int32_t i = -1; nextUsableSkill(entity, i);) {
        const SkillBase& skill = *skills[size_t(i)];
        sum += skill.definition->getPowerGainWhenHit(skill.getEffectiveLevel(false));
    }
    return sum;
}

float SkillListBase::sumPowerGainWhenDefended(const EntityBase* entity, int32_t kind) const {
    float sum = 0.0f;
    if (kind != 1 && kind != 2) return sum;
    for (int32_t i = -1; nextUsableSkill(entity, i);) {
        const SkillBase& skill = *skills[size_t(i)];
        const int32_t level = skill.getEffectiveLevel(false);
        sum +=
            kind == 1 ? skill.definition->getPowerGainWhenBlock(level) : skill.definition->getPowerGainWhenParry(level);
    }
    return sum;
}

float SkillListBase::sumPowerGainOnKill(const EntityBase* entity) const {
    float sum = 0.0f;
    for (int32_t i = -1; nextUsableSkill(entity, i);) {
        const SkillBase& skill = *skills[size_t(i)];
        sum += skill.definition->getPowerGainOnKill(skill.getEffectiveLevel(false));
    }
    return sum;
}
