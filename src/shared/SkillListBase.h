#pragma once
// The half of a creature's skill list that the server and the client share:
// it owns the skill instances, rebuilds them from the character class's
// skill trees whenever the class changes, ticks their cool-downs, finds
// skills and sums their power gains.
#include <cstdint>
#include <string>
#include <vector>

class CharacterClass;
class EntityBase;
class SkillBase;
class SkillDefinition;
class StatArray;

class SkillListBase {
public:
    SkillListBase() = default;
    // Deletes the skills.
    virtual ~SkillListBase();
    SkillListBase(const SkillListBase&) = delete;
    SkillListBase& operator=(const SkillListBase&) = delete;

    // ---- Virtual operations, after the destructor ----
    // A new skill of the side's kind; the base makes a plain SkillBase.
    virtual SkillBase* createSkill();
    // At the end of every rebuild.
    virtual void onRebuilt() {}

    // Nothing without a class (false). Rebuilds when the list is not fixed
    // and the class changed, then updates every skill; true when it rebuilt.
    bool update(const CharacterClass* characterClass, float seconds, EntityBase* owner);
    // A skill per filled slot of the class's trees (the owner's chosen trees
    // where the class lets the player choose), then the "Linked" skills.
    // A new class first deletes the skills of the old one.
    void rebuild(EntityBase* owner, const CharacterClass* characterClass);

    SkillBase* findByDefinition(const SkillDefinition* definition) const;
    SkillBase* findSkill(int32_t treeIndex, int32_t skillIndex) const;
    // By the definition's entry name, exactly.
    SkillBase* findByName(const std::string& name) const;
    // The first skill whose "StatReq" is the stat and that still misses
    // points for its next level.
    SkillBase* findSkillNeedingStat(const StatArray& stats, int32_t stat) const;
    // The next skill after position (-1 to start) that has a definition,
    // passes the weapon test and is learned by the entity; false when none
    // is left.
    bool nextUsableSkill(const EntityBase* entity, int32_t& position) const;
    // "StatChangePerAttributeChange" of the usable skills whose stat and
    // attribute pair is the one asked for.
    float sumSkillBonus(const EntityBase* entity, int32_t stat, int32_t attribute) const;
    // The power gains of the usable skills at their effective levels.
    float sumPowerGainOnHits(const EntityBase* entity, bool onHit, bool onCriticalHit, bool onCrushingBlow,
                             bool onDeepWounds) const;
    float sumPowerGainWhenHit(const EntityBase* entity) const;
    // Kind 1: "PowerGainWhenBlock"; kind 2: "PowerGainWhenParry"; else 0.
    float sumPowerGainWhenDefended(const EntityBase* entity, int32_t kind) const;
    float sumPowerGainOnKill(const EntityBase* entity) const;

    std::vector<SkillBase*> skills;  // owned, in creation order
    const CharacterClass* characterClass = nullptr;
    // Given its skills one by one: never rebuilt.
    bool fixed = false;
    // Kept for the server's and the client's lists.
    int32_t sideValue = 0;

private:
    void deleteSkills();
    // Sets linkedSkill from "Linked"; skills whose chain comes back to
    // themselves get none, and an error each.
    void resolveLinks();
};
