/*
 * Resolves a tree's skill names through the global registry, so a skill loaded after the tree
 * leaves a null slot.
 */
#include "gamedata/SkillTree.h"

#include "gamedata/EntryReader.h"
#include "gamedata/GameData.h"

SkillTree::~SkillTree() = default;

void SkillTree::loadFromDatabase(DatabaseEntry* entry) {
    const EntryReader r(entry);
    name = r.getString("Name");
    desc = r.getString("Desc");
    std::vector<std::string> names;
    r.getStringList("Skill", names);
    // A repeated load replaces the slots instead of appending to them.
    skills.clear();
    for (const std::string& skillName : names) {
        int32_t index = gGameData ? gGameData->findSkillIndex(skillName) : -1;
        skills.push_back(index >= 0 ? gGameData->skills[index] : nullptr);
    }
    startingSkills = r.getInt("StartingSkills");
}
