// One row per behaviour type. A type whose class is not written yet is made
// as a stand-in that never starts, so a stack naming it still loads.
#include <cstdio>

#include "engine/core/Print.h"
#include "server/behaviors/BehaviorAdventure.h"
#include "server/behaviors/BehaviorApproach.h"
#include "server/behaviors/BehaviorBase.h"
#include "server/behaviors/BehaviorCorpse.h"
#include "server/behaviors/BehaviorIdle.h"
#include "server/behaviors/BehaviorJump.h"
#include "server/behaviors/BehaviorLeader.h"
#include "server/behaviors/BehaviorMelee.h"
#include "server/behaviors/BehaviorOneJob.h"
#include "server/behaviors/BehaviorRanged.h"
#include "server/behaviors/BehaviorRetreat.h"
#include "server/behaviors/BehaviorReturnHome.h"
#include "server/behaviors/BehaviorSleep.h"
#include "server/behaviors/BehaviorTeleport.h"
#include "server/behaviors/BehaviorUseObject.h"
#include "server/behaviors/BehaviorUseSkill.h"

namespace {

// Keeps the number it was built with, so getType() still reports the requested type even though
// canStart() refuses every time.
class BehaviorPlaceholder : public BehaviorBase {
public:
    explicit BehaviorPlaceholder(int32_t type) : type_(type) {}
    // There is nothing to copy: the only state is the type number, which the constructor has
    // already set.
    void copyFrom(const BehaviorBase&) override {}
    int32_t getType() const override { return type_; }
    bool canStart() override { return false; }
    bool shouldContinue() override { return false; }
    void update(float) override {}

private:
    int32_t type_;
};

using MakeBehavior = BehaviorBase* (*)();

// Each instantiation is a plain function with the MakeBehavior signature, so T must derive from
// BehaviorBase and be constructible without arguments. The raw pointer belongs to the caller.
template <class T>
BehaviorBase* make() {
    return new T();
}

// The type number is a template argument because a plain function pointer without parameters has
// nowhere else to carry it.
template <int32_t Type>
BehaviorBase* placeholder() {
    return new BehaviorPlaceholder(Type);
}

namespace type = ActorBehavior;

// Indexed directly by type number, so the row order must follow the ActorBehavior numbering; the
// names at the row ends are comments and nothing checks them. Too many rows fail to compile, but a
// missing last row would silently become a null pointer.
const MakeBehavior kMakers[type::Count] = {
    &make<BehaviorSleep>,             // Sleep
    &make<BehaviorIdle>,              // Idle
    &make<BehaviorMelee>,             // Melee
    &make<BehaviorReturnHome>,        // ReturnHome
    &make<BehaviorRanged>,            // Ranged
    &make<BehaviorApproach>,          // Approach
    &make<BehaviorRetreat>,           // Retreat
    &make<BehaviorSuicide>,           // Suicide
    &make<BehaviorTeleport>,          // Teleport
    &make<BehaviorSpawner>,           // Spawner
    &make<BehaviorRaiseDead>,         // RaiseDead
    &make<BehaviorDestroyCorpse>,     // DestroyCorpse
    &make<BehaviorEatCorpse>,         // EatCorpse
    &make<BehaviorFollowLeader>,      // FollowLeader
    &make<BehaviorAvoidLeader>,       // AvoidLeader
    &make<BehaviorTeleportToLeader>,  // TeleportToLeader
    &make<BehaviorTeleportRaid>,      // TeleportRaid
    &make<BehaviorUseSkill>,          // UseSkill
    &make<BehaviorPray>,              // Pray
    &make<BehaviorLifestoneRegen>,    // LifestoneRegen
    &make<BehaviorAdventure>,         // Adventure
    &make<BehaviorJump>,              // Jump
    &make<BehaviorUseObject>,         // UseObject
    &placeholder<type::Activity>,     // Activity
};

}  // namespace

// Valid types run from 0 to Count - 1; for -1 or Count it prints an error and hands back a
// BehaviorSleep, so the caller gets an object either way.
BehaviorPtr createBehavior(int32_t type) {
    if (type < 0 || type >= ActorBehavior::Count) {
        char number[16];
        std::snprintf(number, sizeof number, "%d", int(type));
        printError("Could not create behavior %s\n", number);
        return BehaviorPtr(new BehaviorSleep());
    }
    return BehaviorPtr(kMakers[type]());
}

// Looks at the class, since getType() of a placeholder gives the same number a real behaviour
// would.
bool isPlaceholderBehavior(const BehaviorBase& behavior) {
    return dynamic_cast<const BehaviorPlaceholder*>(&behavior) != nullptr;
}
