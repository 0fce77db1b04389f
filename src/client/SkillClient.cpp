#include "client/SkillClient.h"

#include <map>

#include "client/EntityClient.h"
#include "client/PlayerClient.h"
#include "gamedata/EnumNames.h"
#include "gamedata/SkillDefinition.h"
#include "gamedata/StatArray.h"
#include "shared/SkillRules.h"

int32_t SkillClient::getMaxLevel() const {
    if (!definition) return 0;
    return definition->basicSkill ? 1 : definition->maxSkillLevel;
}

int32_t SkillClient::getPowerCost() const {
    return definition ? definition->getPowerCost(getEffectiveLevel(false)) : 0;
}

int32_t SkillClient::checkUsable(const EntityBase* owner, const SkillClient* skill, const EntityBase* target, int32_t,
                                 uint32_t flags) {
    if (!skill || !skill->definition) return SkillUseFailure::NotPossible;
    if (!skill->meetsWeaponRequirement(owner)) return SkillUseFailure::DontMeetRequirements;
    const SkillDefinition& d = *skill->definition;
    const int32_t level = skill->getEffectiveLevel(false);
    // The hero has its whole record; another mirror only the power its
    // record carries, and its stamina is not known here.
    const auto* hero = dynamic_cast<const PlayerClient*>(owner);
    // Declared outside the branch because stats may point at it until checkUseConditions has
    // returned.
    StatArray mirrorStats(CharacterStat::Count);
    const StatArray* stats = owner ? owner->getStats() : nullptr;
    if (!stats) {
        const auto* mirror = dynamic_cast<const EntityClient*>(owner);
        mirrorStats.set(CharacterStat::Power, mirror ? mirror->power : 0);
        // The stamina is set to the skill's own cost at this level, so an amount the mirror does
        // not know is not held against it.
        mirrorStats.set(CharacterStat::Stamina, d.getStamina(level));
        stats = &mirrorStats;
    }
    const uint32_t states = hero ? hero->entityStateMask : owner ? owner->entityStates() : 0u;
    const int32_t code = checkUseConditions(d, level, *stats, owner, target, states, false);
    if (code != SkillUseFailure::None) return code;
    if (d.noAttackers && (flags & kNoAttackersFlag)) return SkillUseFailure::InViewOfEnemies;
    return SkillUseFailure::None;
}

SkillBase* SkillListClient::createSkill() { return new SkillClient(); }

void SkillListClient::layout() {
    for (int32_t tree = 0; tree < 3; ++tree) {
        // Skills per row; the map orders the rows by cost.
        std::map<int32_t, int32_t> perRow;
        for (const SkillBase* skill : skills)
            if (skill->treeIndex == tree) ++perRow[skill->definition ? skill->definition->baseCost : 0];
        std::map<int32_t, int32_t> rank;
        // The map runs in ascending cost, so costs 5, 10 and 20 get ranks 0, 1 and 2.
        for (const auto& [row, count] : perRow) rank.emplace(row, int32_t(rank.size()));
        const int32_t rows = int32_t(perRow.size());
        std::map<int32_t, int32_t> placed;
        for (SkillBase* skill : skills) {
            if (skill->treeIndex != tree) continue;
            auto* client = dynamic_cast<SkillClient*>(skill);
            if (!client) continue;
            const int32_t row = skill->definition ? skill->definition->baseCost : 0;
            // Dividing by the count plus one keeps skills off the edges: two in a row stand at 1/3
            // and 2/3.
            client->x = float(placed[row] + 1) / float(perRow[row] + 1);
            client->y = float(rank[row] + 1) / float(rows + 1);
            ++placed[row];
        }
    }
}
