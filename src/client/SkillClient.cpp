#include "client/SkillClient.h"

#include <map>

#include "gamedata/SkillDefinition.h"

int32_t SkillClient::getMaxLevel() const {
    if (!definition) return 0;
    return definition->basicSkill ? 1 : definition->maxSkillLevel;
}

int32_t SkillClient::getPowerCost() const {
    return definition ? definition->getPowerCost(getEffectiveLevel(false)) : 0;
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
