#pragma once
// The texts of a skill's tooltip in the skill slots: the whole description,
// the effects at one level, what the next point costs, what taking one back
// costs and regains, and the character-level requirement line. Each builder
// appends to the text it is given; the texts hold localisation tokens,
// colour codes and a font code, resolved when drawn. The level shown is the
// viewer's (levelFromStats of the stat array and the skill's skill stat).
// The class names the power; without one the texts say "$$Power$$".
#include <cstdint>
#include <string>

#include "gamedata/SkillDefinition.h"

class CharacterClass;
class StatArray;

// With skillPointsOnly (a recruit's slot) the cost names no money.
void buildDescription(const SkillDefinition& skill, const StatArray& stats, const CharacterClass* characterClass,
                      int32_t skillStatIndex, bool skillPointsOnly, std::string& text);
void buildEffectText(const SkillDefinition& skill, int32_t level, const StatArray& stats,
                     const CharacterClass* characterClass, std::string& text);
void buildCostText(const SkillDefinition& skill, const StatArray& stats, int32_t skillStatIndex, bool skillPointsOnly,
                   std::string& text);
void buildDecreaseCostText(const SkillDefinition& skill, const StatArray& stats, int32_t skillStatIndex,
                           std::string& text);
// With onlyWhenConstant nothing is written for a requirement that grows with
// the skill's level.
void buildRequiresLevelText(const SkillDefinition& skill, int32_t level, const StatArray& stats, bool onlyWhenConstant,
                            std::string& text);
