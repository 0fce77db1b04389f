// The real start-up on the sample content: a new world with three rival
// covenants at level 5 raises three towns, each with a full lifestone, four
// pedestals and its members near home; six hundred ticks pass and the log
// stays clean.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "driver/Driver.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/Vector.h"
#include "gamedata/GameData.h"
#include "server/Actor.h"
#include "server/ActorCovenant.h"
#include "server/Diplomacy.h"
#include "server/Game.h"
#include "server/creatures/Recruit.h"
#include "support/TestSupport.h"

namespace {

struct TownSeen {
    int32_t covenants = 0;
    int32_t fullLifestones = 0;
    int32_t pedestals = 0;
    int32_t members = 0;
    int32_t membersNearHome = 0;
};

TownSeen look() {
    TownSeen seen;
    for (Covenant* covenant : gGame->diplomacy().covenants()) {
        auto* rival = dynamic_cast<ActorCovenant*>(covenant);
        if (!rival) continue;
        ++seen.covenants;
        if (rival->getLifestoneMaxHealth() > 0 && rival->getLifestoneHealth() == rival->getLifestoneMaxHealth())
            ++seen.fullLifestones;
        for (Entity* pedestal : rival->getPedestals()) seen.pedestals += pedestal != nullptr;
        for (const Recruit* member : rival->getMemberSlots()) {
            const Actor* actor = member ? member->actor.get() : nullptr;
            if (!actor) continue;
            ++seen.members;
            const Vec2 offset = rival->townPosition.offsetTo(actor->position());
            // Within a few tiles of the lifestone.
            if (actor->position().level == rival->townPosition.level && vec2Length(offset) < 600.0f)
                ++seen.membersNearHome;
        }
    }
    return seen;
}

TEST(CovenantDriver, ANewWorldRaisesThreeRivalTownsThatStand) {
    DriverOptions options;
    options.baseFolder = std::string(THORNVALE_SOURCE_DIR) + "/content";
    constexpr int32_t kTicks = 600;
    options.frames = kTicks + 1;
    TownSeen raised, after;
    options.afterFrame = [&](int frame) {
        ASSERT_NE(gGame, nullptr);
        if (frame == 0) {
            startDriverWorld({5, 3, ""});
            ASSERT_TRUE(gGame->isStarted());
            raised = look();
        }
        if (frame == kTicks) after = look();
    };
    DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(raised.covenants, 3);
    EXPECT_EQ(raised.fullLifestones, 3);
    EXPECT_EQ(raised.pedestals, 12);
    // Level 5 at 0.5 recruits a level: two members and the leader each.
    EXPECT_EQ(raised.members, 9);
    EXPECT_EQ(raised.membersNearHome, raised.members);
    EXPECT_EQ(after.covenants, 3);
    EXPECT_EQ(after.pedestals, 12);
    EXPECT_EQ(after.members, 9);
    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    for (const char* trouble : {"Warning", "WARNING", "Error", "ERROR", "Couldn't", "Unknown"})
        EXPECT_EQ(log.find(trouble), std::string::npos) << trouble << "\n" << log;
}

}  // namespace
