#pragma once
// The half of a skill instance that the server's skill and the client's
// mirror share: which definition it is, where it sits in the skill trees,
// who owns it, its cool-down, and the queries every side asks of it.
//
// Cool-down states: idle (not cooling), cooling (time left) and spent
// (cooling with no time left, which counts as ready).
#include <cstdint>

class EntityBase;
class SkillDefinition;
class StatArray;

class SkillBase {
public:
    // A chain of "Linked" skills longer than there are skill stats must go
    // round in a circle; the walk gives up there.
    static constexpr int32_t kMaxLinkSteps = 60;

    SkillBase() = default;
    // The base owns nothing: its list deletes it.
    virtual ~SkillBase();
    SkillBase(const SkillBase&) = delete;
    SkillBase& operator=(const SkillBase&) = delete;

    // ---- Virtual operations, after the destructor ----
    // Counts the cool-down down, never below 0.
    virtual void update(float seconds);
    // Called by the list right after it made the skill.
    virtual void onCreated() {}
    virtual void setOwner(EntityBase* entity) { owner = entity; }
    // Where the server applies what a new level gives.
    virtual void applyLevel(int32_t) {}

    // fixedLevel when set; else 1 for a basic skill, 0 without a definition
    // or an owner, the owner's skill stat (links followed unless ignoreLink)
    // for a skill without "StatReq", or the level from the owner's points.
    int32_t getEffectiveLevel(bool ignoreLink) const;
    // Skill1..Skill60 (10 + tree x 20 + index) of the skill, or of the last
    // skill of its chain of links; 0 for none (a basic skill, a position
    // outside the trees, a basic skill in the chain).
    int32_t getSkillStatIndex(bool ignoreLink) const;
    bool isLearned(const EntityBase* entity) const;
    // Skill points for the next point: only skills without "StatReq" cost any.
    int32_t getPointCost(int32_t level) const;
    // Starts the cool-down of "ReuseTime" at the effective level.
    void startCooldown();
    bool isReady() const { return !cooling || cooldownLeft <= 0.0f; }
    float getCooldownLeft() const { return cooling ? cooldownLeft : 0.0f; }
    // Time left over the whole "ReuseTime"; 0 when not cooling.
    float getCooldownFraction() const;
    // Whether "WeaponType" accepts an ItemRequirement kind; a one-handed
    // axe, sword or mace entry accepts its two-handed kind too.
    bool weaponTypeAllowed(int32_t kind) const;
    // The weapon in the primary hand and the shield the skill needs.
    bool meetsWeaponRequirement(const EntityBase* entity) const;
    // SkillUseFailure::DontMeetRequirements for the weapon test, else the
    // definition's use conditions at the effective level.
    int32_t checkUse(const EntityBase* user, const StatArray& stats, const EntityBase* target, uint32_t userStates,
                     bool skipStateTest) const;
    // Whether using the skill turns the user toward its target.
    bool facesTarget(const EntityBase* user) const;
    // The definition's own dynamic-stat multipliers, or its status effect's.
    bool affectsCriticals() const;
    bool affectsCrushingBlows() const;
    bool affectsDeepWounds() const;

    const SkillDefinition* definition = nullptr;
    int32_t fixedLevel = -1;  // -1: the level is computed
    // The cool-down was started; stays set when the time has run out.
    bool cooling = false;
    // Kept for the server's and the client's skills.
    bool sideFlag = true;
    float sideTimers[2] = {};
    float cooldownTotal = 0.0f;  // length of the last cool-down started
    float cooldownLeft = 0.0f;   // read only while cooling
    int32_t treeIndex = -1;      // tree slot of the class, 0 to 2 for class skills
    int32_t skillIndex = -1;     // slot in the tree, 0 to 19 for class skills
    EntityBase* owner = nullptr;
    // The skill of the same list that "Linked" names.
    SkillBase* linkedSkill = nullptr;
};
