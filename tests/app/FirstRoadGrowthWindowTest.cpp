// A hero grows and falls in the real window, through xdotool alone: a quick
// start puts it in town; on the heath, with experience just short of a level,
// clicks on a monster kill it and the level rises on the server and on the
// Hud; back in town the Hud's button opens the stats screen, whose points
// show and whose "+" raises Strength on the server, and the skills button
// opens the skill tree, whose plus raises a skill on the server; then, on
// the heath again, a weakened hero falls to a monster's blows; the fallen
// hero's menu, put away and brought back by a click on the world, offers to
// rise again, and its button brings the hero back in town with its share of
// health, keeping its level, its lives (when not limited) and the points it
// spent, its lifestone poorer and experience owed. Each step waits for what
// it needs and takes a screenshot through the Print Screen key.
//
// This session tests growth and the fall, not the road: it sets the hero up
// through the server (armed and put on the heath, its experience set just
// short of a level, put beside its monsters, kept whole in its fight and
// weakened for its fall). The road by input alone is FirstRoadWindowTest's
// and FirstRoadDungeonWindowTest's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "app/Application.h"
#include "app/HeroTargets.h"
#include "app/RoadSession.h"
#include "app/SystemTable.h"
#include "app/WindowScript.h"
#include "app/XWindowTools.h"
#include "client/ClientSystem.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "driver/Driver.h"
#include "engine/console/CommandSystem.h"
#include "engine/resources/ResourceSystem.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "graphics/GraphicsSystem.h"
#include "server/Actor.h"
#include "server/Covenant.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/objects/Item.h"
#include "ui/core/UISystem.h"
#include "ui/widgets/UISkillSlot.h"
#include "worldgen/Level.h"
#include "worldgen/World.h"

namespace {
using namespace road;

struct Seen {
    Picture leveled, stats, raised, skilled, fallen, risen;
    int32_t levelBefore = -1, levelAfter = -1;
    std::string hudLevel, hudPoints;
    int32_t attributePoints = -1, skillPoints = -1;
    std::string statsPoints;
    int32_t strengthBefore = -1, strengthAfter = -1, attributePointsAfter = -1;
    std::string strengthShown;
    int32_t skillStat = -1, skillBefore = -1, skillAfter = -1, skillPointsAfter = -1;
    bool fellEarly = false, deadMenuShown = false, deadOnServer = false;
    int32_t townLevel = -1, risenLevel = -1, risenHealth = -1, risenMaxHealth = -1;
    float resurrectHealthPercent = 0.0f;
    int32_t levelAfterRising = -1, strengthAfterRising = -1, skillAfterRising = -1;
    bool deadMenuHidden = false, mirrorInTown = false;
    // What the fall costs: the covenant's lifestone pays the hero's health,
    // a death to a monster of no covenant leaves experience owed.
    bool covenant = false, killerOfCovenant = false;
    int32_t lifestoneBefore = -1, lifestoneAfter = -1, lifestoneMax = -1, heroMaxHealth = -1;
    int32_t xpDebtBefore = -1, xpDebtAfter = -1;
    bool limitedLives = false;
    int32_t livesBefore = -1, livesAfter = -1;
};

// The first plus of the skill tree's shown sub-menu that the hero's points
// pay for.
UISkillSlotIncrease* raisablePlus(std::string& name) {
    for (int32_t tree = 0; tree < 3; ++tree)
        for (int32_t i = 0; i < 20; ++i) {
            name = "SkillTree" + std::to_string(tree) + "::Skill" + std::to_string(i) + "Plus";
            auto* plus = dynamic_cast<UISkillSlotIncrease*>(gUISystem->findWidget(name));
            if (plus && plus->isVisible(true) && plus->canIncrease()) return plus;
        }
    return nullptr;
}

// The living monster of the spot's level nearest the spot that the hero may
// fight.
Actor* monsterNear(const Player& hero, const WorldPosition& spot) {
    Actor* best = nullptr;
    float bestGap = 0.0f;
    for (const auto& slot : gGame->entityTable()) {
        auto* actor = dynamic_cast<Actor*>(slot.entity);
        if (!actor || actor->npc() || actor->isDead() || actor->position().level != spot.level ||
            !hero.isEnemy(actor) || !canBeStruck(*actor))
            continue;
        const Vec2 d = spot.offsetTo(actor->position());
        const float gap = d.x * d.x + d.y * d.y;
        if (!best || gap < bestGap) {
            best = actor;
            bestGap = gap;
        }
    }
    return best;
}

UISkillSlot* slotOf(UISkillSlotIncrease* plus) { return dynamic_cast<UISkillSlot*>(plus->parentWidget); }

}  // namespace

TEST(FirstRoadGrowthWindow, LevelGainedPointsSpentDeathAndTheWayBack) {
    if (!programOnPath("Xvfb") || !programOnPath("xdotool")) GTEST_SKIP() << "needs Xvfb and xdotool";
    PrivateDisplay display;
    ASSERT_TRUE(display.ok());
    TempFolder home("thornvale-growth-");
    Seen seen;
    Shot shot;
    shot.userFolder = home.path + "/Thornvale/User";
    int32_t monster = -1, killer = -1;
    bool pressing = false;
    WorldPosition townStart, killSpot;
    int32_t skillTab = -1;

    // The strikes of the kill: pressed at the monster's point, let go, and
    // pressed again where it stands now; true once it is dead.
    auto strike = [&](int32_t number) {
        Entity* body = gGame->getEntity(number);
        if (!body || body->isDead()) {
            if (pressing) gPending.push_back("mouseup 1");
            pressing = false;
            return true;
        }
        float x = 0.0f, y = 0.0f;
        if (!entityPoint(number, x, y)) return false;
        pressAgainAt(x, y, pressing);
        return false;
    };

    bool keepWhole = true;
    Session session;
    session.steps = {
        {"a quick start puts the hero in town",
         [&](int call) {
             if (call == 0) gCommandSystem->executeLine("start both 0 0", true);
             if (!heroPlaced() || !shown("Hud")) return false;
             townStart = serverHero()->position();
             seen.townLevel = townStart.level;
             return true;
         }},
        toTheHeathArmed("to the heath, a sword in hand and a level nearly earned", townStart),
        {"beside a monster",
         [&](int) {
             Player* hero = serverHero();
             Actor* first = hero ? nearestMonsterToFight(*hero) : nullptr;
             if (!first) return false;
             monster = first->entityNumber();
             seen.levelBefore = hero->stats().get(CharacterStat::Level);
             // Any experience the kill is worth ends the level.
             hero->stats().set(CharacterStat::Xp, std::max(hero->stats().get(CharacterStat::XpNeeded) - 1, 0));
             WorldPosition near = first->position();
             near.x -= 2.0f * gGameData->gridWidth;
             hero->warpTo(near);
             return true;
         }},
        {"clicks on the monster kill it",
         [&](int) {
             Player* hero = serverHero();
             if (!hero || !heroPlaced()) return false;
             // The fight is the level's, not the hero's life: kept whole.
             if (hero->isDead()) seen.fellEarly = true;
             hero->setHealth(hero->maxHealth());
             killSpot = hero->position();
             return strike(monster);
         }},
        {"the level rises on the server and on the Hud",
         [&](int) {
             Player* hero = serverHero();
             if (!hero) return false;
             if (hero->isDead()) seen.fellEarly = true;
             hero->setHealth(hero->maxHealth());
             seen.levelAfter = hero->stats().get(CharacterStat::Level);
             seen.hudLevel = shownText(gUISystem->findWidget("Hud::PlayerLevel"));
             UIWidget* points = gUISystem->findWidget("Hud::AttributePoints");
             seen.hudPoints = points && points->isVisible(true) ? shownText(points) : "";
             return seen.levelAfter > seen.levelBefore && !seen.hudPoints.empty() &&
                    seen.hudLevel.find(std::to_string(seen.levelAfter)) != std::string::npos;
         }},
        shotStep("the level's screenshot", shot, seen.leveled),
        {"back in town to spend the points",
         // The heath's monsters would not wait while the screens are open.
         [&](int call) {
             Player* hero = serverHero();
             if (!hero) return false;
             if (hero->isDead()) seen.fellEarly = true;
             if (call == 0) hero->warpTo(townStart);
             return heroPlaced() && hero->position().level == townStart.level;
         }},
        {"the Hud's button opens the stats screen", [&](int) { return clickWidget("Hud::StatsButton"); }},
        {"the stats screen shows the points to spend",
         [&](int) {
             Player* hero = serverHero();
             if (!hero || !shown("Stats")) return false;
             seen.attributePoints = hero->stats().get(CharacterStat::AttributePointsLeft);
             seen.skillPoints = hero->stats().get(CharacterStat::SkillPointsLeft);
             seen.statsPoints = shownText(gUISystem->findWidget("Stats::Points"));
             UIWidget* plus = gUISystem->findWidget("Stats::IncreaseStrength");
             return seen.attributePoints > 0 && plus && plus->isVisible(true) &&
                    seen.statsPoints.find(std::to_string(seen.attributePoints)) != std::string::npos;
         }},
        shotStep("the stats' screenshot", shot, seen.stats),
        {"a click on Strength's plus",
         [&](int) {
             Player* hero = serverHero();
             if (!hero) return false;
             seen.strengthBefore = hero->stats().get(CharacterStat::BaseStrength);
             return clickWidget("Stats::IncreaseStrength");
         }},
        {"the server raises Strength and the points fall",
         [&](int) {
             Player* hero = serverHero();
             if (!hero) return false;
             seen.strengthAfter = hero->stats().get(CharacterStat::BaseStrength);
             seen.attributePointsAfter = hero->stats().get(CharacterStat::AttributePointsLeft);
             seen.strengthShown = shownText(gUISystem->findWidget("Stats::Strength"));
             const PlayerClient* mine = gClientSystem->hero.get();
             return seen.strengthAfter > seen.strengthBefore && mine &&
                    mine->getStat(CharacterStat::Strength) == hero->stats().get(CharacterStat::Strength) &&
                    seen.strengthShown.find(std::to_string(hero->stats().get(CharacterStat::Strength))) !=
                        std::string::npos;
         }},
        shotStep("the raise's screenshot", shot, seen.raised),
        {"the stats screen closed", [&](int) { return clickWidget("Stats::Close"); }},
        {"the skills button opens the skill tree",
         [&](int) { return !shown("Stats") && clickWidget("Hud::SkillTreeButton"); }},
        {"a click on a skill's plus",
         [&](int call) {
             Player* hero = serverHero();
             if (!hero || !shown("SkillTree")) return false;
             std::string name;
             UISkillSlotIncrease* plus = raisablePlus(name);
             if (!plus) {
                 // Another tree's tab may hold the skills the points buy.
                 if (call % 40 == 0 && skillTab < 2) clickWidget("SkillTree::Tab" + std::to_string(++skillTab));
                 return false;
             }
             UISkillSlot* slot = slotOf(plus);
             if (!slot) return false;
             seen.skillStat = int32_t(CharacterStat::Skill1) + slot->tree * 20 + slot->skillIndex;
             seen.skillBefore = hero->stats().get(seen.skillStat);
             seen.skillPoints = hero->stats().get(CharacterStat::SkillPointsLeft);
             return clickWidget(name);
         }},
        {"the server raises the skill and the skill points fall",
         [&](int) {
             Player* hero = serverHero();
             if (!hero) return false;
             seen.skillAfter = hero->stats().get(seen.skillStat);
             seen.skillPointsAfter = hero->stats().get(CharacterStat::SkillPointsLeft);
             return seen.skillAfter > seen.skillBefore;
         }},
        shotStep("the skill's screenshot", shot, seen.skilled),
        {"the skill tree closed", [&](int) { return clickWidget("SkillTree::Close"); }},
        {"weakened beside another monster",
         [&](int call) {
             Player* hero = serverHero();
             if (!hero || shown("SkillTree")) return false;
             if (hero->isDead()) seen.fellEarly = true;
             if (call == 0) {
                 keepWhole = false;
                 Actor* next = monsterNear(*hero, killSpot);
                 if (!next) return false;
                 killer = next->entityNumber();
                 WorldPosition near = next->position();
                 near.x -= 1.5f * gGameData->gridWidth;
                 hero->warpTo(near);
                 return false;
             }
             if (!heroPlaced() || hero->position().level != killSpot.level) return false;
             Entity* next = gGame->getEntity(killer);
             if (!next) return false;
             seen.killerOfCovenant = next->getCovenant() != nullptr;
             if (const Covenant* own = hero->getCovenant()) {
                 seen.covenant = true;
                 seen.lifestoneBefore = own->getLifestoneHealth();
                 seen.lifestoneMax = own->getLifestoneMaxHealth();
             }
             seen.heroMaxHealth = hero->maxHealth();
             seen.xpDebtBefore = hero->stats().get(CharacterStat::XpDebt);
             seen.livesBefore = hero->stats().get(CharacterStat::Lives);
             seen.limitedLives = gGameData->limitedLives;
             return true;
         }},
        {"a monster's blows kill the hero",
         [&](int call) {
             Player* hero = serverHero();
             if (!hero || !heroPlaced()) return false;
             if (hero->isDead()) {
                 if (pressing) gPending.push_back("mouseup 1");
                 pressing = false;
                 seen.deadOnServer = true;
                 return true;
             }
             // One blow is enough; a monster still asleep is woken by a click.
             hero->setHealth(std::min(hero->health(), 1));
             if (call > 0 && call % 120 == 0 && !pressing)
                 strike(killer);
             else if (pressing && call % 120 == 10)
                 strike(killer);
             return false;
         }},
        {"the fallen hero's menu",
         [&](int) {
             seen.deadMenuShown = shown("PlayerDead");
             return seen.deadMenuShown && gUISystem->findWidget("PlayerDead::Resurrect") &&
                    gUISystem->findWidget("PlayerDead::Resurrect")->isVisible(true);
         }},
        shotStep("the fall's screenshot", shot, seen.fallen),
        {"the menu put away by its Close",
         [&](int call) {
             if (call == 0) clickWidget("PlayerDead::Close");
             return call > 0 && !shown("PlayerDead");
         }},
        {"a click on the world brings the menu back",
         [&](int call) {
             if (call > 0 && shown("PlayerDead")) return true;
             // Tried again now and then: a click on the world sometimes
             // starts nothing.
             if (call % 60 == 0) clickAt(320.0f, 300.0f);
             return false;
         }},
        {"its button raises the hero", [&](int) { return clickWidget("PlayerDead::Resurrect"); }},
        {"back in town, alive",
         [&](int) {
             Player* hero = serverHero();
             if (!hero || hero->isDead() || !heroPlaced()) return false;
             seen.risenLevel = hero->position().level;
             seen.risenHealth = hero->health();
             seen.risenMaxHealth = hero->maxHealth();
             seen.resurrectHealthPercent = gGameData->resurrectHealthPercent;
             seen.levelAfterRising = hero->stats().get(CharacterStat::Level);
             seen.strengthAfterRising = hero->stats().get(CharacterStat::BaseStrength);
             seen.skillAfterRising = hero->stats().get(seen.skillStat);
             seen.xpDebtAfter = hero->stats().get(CharacterStat::XpDebt);
             seen.livesAfter = hero->stats().get(CharacterStat::Lives);
             if (const Covenant* own = hero->getCovenant()) seen.lifestoneAfter = own->getLifestoneHealth();
             seen.deadMenuHidden = !shown("PlayerDead");
             seen.mirrorInTown = gClientSystem->hero->position().level == seen.townLevel;
             return seen.risenLevel == seen.townLevel && seen.deadMenuHidden && seen.mirrorInTown;
         }},
        loaderSettles(20),
        shotStep("the return's screenshot", shot, seen.risen),
    };

    DriverOptions options;
    options.baseFolder = kContent;
    options.dataHome = home.path;
    options.window = true;
    // Print Screen writes PNG files the test reads back.
    options.script = {"r_screenshotType 1"};
    options.frames = 100000000;
    options.afterFrame = [&](int) {
        // Until it is weakened to fall, the hero is kept whole every frame,
        // between the steps too: woken monsters soon kill a new hero.
        if (keepWhole)
            if (Player* hero = joinedHero(); hero && !hero->isDead()) hero->setHealth(hero->maxHealth());
        session.frame();
    };
    // The same world and the same draws on every run.
    gSystems.options.randomSeed = 3;
    const DriverResult run = runDriver(options);
    gSystems.options.randomSeed = 0;
    if (pressing) xdotool("mouseup 1");
    gPending.clear();
    const std::string log = readWholeFile(home.path + "/Thornvale/User/log.txt");
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_TRUE(session.failed.empty()) << "stuck at: " << session.failed << "\n" << log;

    // The kill ended the level: the server's level and the Hud's agree.
    EXPECT_EQ(seen.levelBefore, 1);
    // A kill worth more than the level's rest may end the next one too.
    EXPECT_GT(seen.levelAfter, seen.levelBefore);
    EXPECT_NE(seen.hudLevel.find(std::to_string(seen.levelAfter)), std::string::npos) << seen.hudLevel;
    EXPECT_GT(seen.leveled.variance, 1.0);
    EXPECT_EQ(seen.hudPoints, "Points to spend");
    // The server's word of the level and of the fall reached the player.
    EXPECT_NE(log.find("You are now level " + std::to_string(seen.levelBefore + 1) + ":"), std::string::npos) << log;
    EXPECT_NE(log.find(" was killed by "), std::string::npos) << log;
    // The level's points, shown on the stats screen and spent there.
    EXPECT_GT(seen.attributePoints, 0);
    EXPECT_GT(seen.skillPoints, 0);
    EXPECT_NE(seen.statsPoints.find(std::to_string(seen.attributePoints)), std::string::npos) << seen.statsPoints;
    EXPECT_GT(seen.stats.variance, 1.0);
    EXPECT_EQ(seen.strengthAfter, seen.strengthBefore + 1);
    EXPECT_EQ(seen.attributePointsAfter, seen.attributePoints - 1);
    EXPECT_GT(seen.raised.variance, 1.0);
    // The skill tree's plus spent skill points on the server.
    EXPECT_EQ(seen.skillAfter, seen.skillBefore + 1);
    EXPECT_LT(seen.skillPointsAfter, seen.skillPoints);
    EXPECT_GT(seen.skilled.variance, 1.0);
    // The fall and the way back: in town, with the share of health the rules
    // give, the level and the spent points kept.
    EXPECT_FALSE(seen.fellEarly);
    EXPECT_TRUE(seen.deadOnServer);
    EXPECT_TRUE(seen.deadMenuShown);
    EXPECT_GT(seen.fallen.variance, 1.0);
    EXPECT_EQ(seen.risenLevel, seen.townLevel);
    EXPECT_GT(seen.risenHealth, 0);
    // The rules' share, and what regeneration added before the look.
    const int32_t share = int32_t(seen.resurrectHealthPercent * float(seen.risenMaxHealth));
    EXPECT_GE(seen.risenHealth, share);
    EXPECT_LE(seen.risenHealth, share + seen.risenMaxHealth / 10) << "of " << seen.risenMaxHealth;
    EXPECT_EQ(seen.levelAfterRising, seen.levelAfter);
    EXPECT_EQ(seen.strengthAfterRising, seen.strengthAfter);
    EXPECT_EQ(seen.skillAfterRising, seen.skillAfter);
    EXPECT_TRUE(seen.deadMenuHidden);
    EXPECT_TRUE(seen.mirrorInTown);
    EXPECT_GT(seen.risen.variance, 1.0);
    if (seen.covenant && seen.lifestoneBefore > seen.lifestoneMax / 4) {
        EXPECT_LT(seen.lifestoneAfter, seen.lifestoneBefore);
        EXPECT_GE(seen.lifestoneAfter, std::max(seen.lifestoneMax / 4, seen.lifestoneBefore - seen.heroMaxHealth));
    }
    if (!seen.killerOfCovenant) {
        EXPECT_GT(seen.xpDebtAfter, seen.xpDebtBefore);
    }
    // A single-player game spends a life when lives are limited.
    EXPECT_EQ(seen.livesAfter, seen.limitedLives ? std::max(seen.livesBefore - 1, 0) : seen.livesBefore);
    EXPECT_EQ(log.find("^c001"), std::string::npos) << "no error\n" << log;
}
