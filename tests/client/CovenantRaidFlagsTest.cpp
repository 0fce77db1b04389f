// A local game of covenants: the raid flags the server sends with the
// player's covenant reach the interface's answers and the covenant mirror,
// and the interface sees a server that runs here without hosting others.
#include <gtest/gtest.h>

#include "client/BothHosts.h"
#include "client/ClientSystem.h"
#include "client/PlayerCovenantClient.h"
#include "gamedata/NameTables.h"
#include "server/Covenant.h"
#include "server/Diplomacy.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/PlayerCovenant.h"
#include "support/TestSupport.h"
#include "ui/widgets/UIClientAccess.h"

namespace {
constexpr float kFrame = 0.05f;

void frames(int32_t n) {
    for (int32_t i = 0; i < n; ++i) frameBothHosts(kFrame);
}
}  // namespace

TEST(CovenantRaidFlags, TheServersRaidFlagsReachTheInterface) {
    SystemsEnvironment env(localHeroSetup(fixturePath("server/players"), "thornvale-raidflags-"));
    Player* hero = joinLocalGame(kFrame);
    ASSERT_NE(hero, nullptr) << env.log();
    auto* own = dynamic_cast<PlayerCovenant*>(hero->covenant());
    ASSERT_NE(own, nullptr);
    Covenant* other = nullptr;
    for (int32_t i = 0; i < gGame->diplomacy().getCovenantCount() && !other; ++i)
        if (i != own->index && gGame->diplomacy().getCovenant(i)) other = gGame->diplomacy().getCovenant(i);
    ASSERT_NE(other, nullptr);
    UIClientAccess& client = uiClient();
    EXPECT_TRUE(client.flag(UIFlag::ServerRuns));
    EXPECT_FALSE(client.flag(UIFlag::Hosting));
    frames(4);
    EXPECT_FALSE(client.flag(UIFlag::CovenantBeingRaided));
    EXPECT_FALSE(client.flag(UIFlag::CovenantRaiding));
    // The client's covenant mirror holds what the server sends of ours.
    const PlayerCovenantClient* mirror = gClientSystem->covenantMirror();
    ASSERT_NE(mirror, nullptr);
    EXPECT_EQ(mirror->index, own->index);
    EXPECT_EQ(mirror->getLifestoneMaxHealth(), own->getLifestoneMaxHealth());
    EXPECT_EQ(mirror->getLifestoneHealth(), own->getLifestoneHealth());

    // Another covenant raids ours.
    other->raidTarget = own->index;
    other->setTreaty(own->index, CovenantTreaty::Raid);
    own->setTreaty(other->index, CovenantTreaty::Raid);
    frames(4);
    EXPECT_TRUE(client.flag(UIFlag::CovenantBeingRaided));
    EXPECT_FALSE(client.flag(UIFlag::CovenantRaiding));
    EXPECT_TRUE(mirror->underAttack);

    // Ours raids it back; then both raids end.
    own->raidTarget = other->index;
    frames(4);
    EXPECT_TRUE(client.flag(UIFlag::CovenantRaiding));
    other->raidTarget = -1;
    own->raidTarget = -1;
    frames(4);
    EXPECT_FALSE(client.flag(UIFlag::CovenantBeingRaided));
    EXPECT_FALSE(client.flag(UIFlag::CovenantRaiding));
}
