#pragma once
// The client's skills: each skill of the hero's list keeps its place in its
// tree's display, and answers the skill interface's questions.
#include <cstdint>

#include "shared/SkillBase.h"
#include "shared/SkillListBase.h"

class SkillClient : public SkillBase {
public:
    // 1 for a basic skill, else the definition's maximum; 0 without one.
    int32_t getMaxLevel() const;
    // The definition's power cost at the effective level; 0 without one.
    int32_t getPowerCost() const;
    // What the skill interface shows of a skill: 16 when the owner's weapon
    // does not fit it, else the first cost or condition of its use at its
    // effective level that the owner and target fail (6 power, 7 stamina,
    // 8 to 13 as checkUseConditions gives), else 18 for a skill without
    // attackers when bit 26 of the flags is set, else 0. The context is the
    // caller's.
    static int32_t checkUsable(const EntityBase* owner, const SkillClient* skill, const EntityBase* target,
                               int32_t context, uint32_t flags);
    static constexpr uint32_t kNoAttackersFlag = 1u << 26;

    // A use was sent and the server has not answered it yet.
    bool inUse = false;
    // The place in the tree's display, both in 0..1.
    float x = 0.0f;
    float y = 0.0f;
};

class SkillListClient : public SkillListBase {
public:
    SkillBase* createSkill() override;
    // The trees are laid out again after every rebuild.
    void onRebuilt() override { layout(); }
    // Trees 0 to 2: a skill's row is its definition's base cost; the rows of
    // a tree spread evenly down it in cost order, the skills of a row evenly
    // across it in list order.
    void layout();
};
