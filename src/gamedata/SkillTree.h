#pragma once
// One page of a class's skill trees, read from a database entry of type
// "SkillTree". The position of a skill in the slot list is its skill index;
// a name without a loaded skill leaves an empty slot that keeps its place.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/data/SimpleData.h"

class SkillDefinition;

class SkillTree : public SimpleData {
public:
    SkillTree() = default;
    ~SkillTree() override;
    SkillTree(const SkillTree&) = delete;
    SkillTree& operator=(const SkillTree&) = delete;

    void loadFromDatabase(DatabaseEntry* entry) override;
    // Slots, empty ones included.
    int32_t getSkillCount() const { return int32_t(skills.size()); }
    // Null for an empty slot or an index outside the tree.
    SkillDefinition* getSkill(int32_t index) const {
        return index >= 0 && index < getSkillCount() ? skills[size_t(index)] : nullptr;
    }

    std::string name;
    std::string desc;
    std::vector<SkillDefinition*> skills;  // owned by the registry
    int32_t startingSkills = 0;
};
