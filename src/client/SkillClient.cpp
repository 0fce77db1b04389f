#include "client/SkillClient.h"

#include <map>

#include "client/EntityClient.h"
#include "gamedata/SkillDefinition.h"
#include "shared/SkillRules.h"

int32_t SkillClient::getMaxLevel() const {
    if (!definition) return 0;
    return definition->basicSkill ? 1 : definition->maxSkillLevel;
}

int32_t SkillClient::getPowerCost() const {
    return definition ? definition->getPowerCost(getEffectiveLevel(false)) : 0;
}

int32_t SkillClient::checkUsable(const EntityBase* owner, const SkillClient* skill, const EntityBase*, int32_t,
                                 uint32_t flags) {
    if (!skill || !skill->definition) return SkillUseFailure::NotPossible;
    if (!skill->meetsWeaponRequirement(owner)) return SkillUseFailure::DontMeetRequirements;
    // The power the owner has: a mirror's from its record.
    const auto* mirror = dynamic_cast<const EntityClient*>(owner);
    const int32_t power = mirror ? mirror->power : 0;
    if (skill->getPowerCost() > power) return SkillUseFailure::NotEnoughPower;
    if (skill->definition->noAttackers && (flags & kNoAttackersFlag)) return SkillUseFailure::InViewOfEnemies;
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
        for (const auto& [row, count] : perRow) rank.emplace(row, int32_t(rank.size()));
        const int32_t rows = int32_t(perRow.size());
        std::map<int32_t, int32_t> placed;
        for (SkillBase* skill : skills) {
            if (skill->treeIndex != tree) continue;
            auto* client = dynamic_cast<SkillClient*>(skill);
            if (!client) continue;
            const int32_t row = skill->definition ? skill->definition->baseCost : 0;
            client->x = float(placed[row] + 1) / float(perRow[row] + 1);
            client->y = float(rank[row] + 1) / float(rows + 1);
            ++placed[row];
        }
    }
}
