// The mirrors over twenty seconds of a local game: walkers, two walkers
// branded by two sources each (one mirror per source, whatever the
// strengths), a gate, a blade on the ground and a beam between two walkers,
// printed once a second and held to a golden record; each walking mirror
// keeps within a tile of its entity and a warp shows at once; a branded
// walker keeps its health and the hero's own mirror shows the hero's.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "client/BothHosts.h"
#include "client/ClientSystem.h"
#include "client/EntityClient.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "client/StatusEffectClient.h"
#include "engine/core/Print.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/resources/ResourceSystem.h"
#include "gamedata/GameData.h"
#include "netplay/ServerHost.h"
#include "server/Actor.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/Sentient.h"
#include "server/creatures/Projectile.h"
#include "server/objects/Gate.h"
#include "server/objects/Item.h"
#include "server/objects/ItemGround.h"
#include "support/TestSupport.h"

namespace {

constexpr int32_t kWalkers = 20;
constexpr float kFrame = 0.05f;
constexpr int32_t kFramesPerSecond = 20;
constexpr int32_t kSeconds = 20;
constexpr int32_t kWarpSecond = 12;
constexpr float kLegSeconds = 4.0f;
constexpr int32_t kHeroMaxHealth = 40;
constexpr int32_t kHeroHealth = 25;

struct MirrorRun {
    std::string record;
    std::string log;
};

WorldPosition offsetFrom(const WorldPosition& at, float dx, float dy) {
    WorldPosition out = at;
    out.x += dx;
    out.y += dy;
    out.normalize();
    return out;
}

template <typename T>
T* placed(T* e, const WorldPosition& at) {
    e->setAlwaysRelevant(true);
    e->setPosition(at);
    if (gGame->addEntity(e, 0, false) < 0) {
        delete e;
        return nullptr;
    }
    return e;
}

std::string entryName(int32_t index) {
    const DatabaseEntry* entry = gDatabase && index >= 0 ? gDatabase->getEntry(index) : nullptr;
    return entry ? entry->name : std::to_string(index);
}

std::string mirrorLine(int32_t second, int32_t slot, const EntityClient& m) {
    // Its own level as the server sent it, then where it stands.
    std::string line =
        formatString("%02d %4d %-12s L%d @%d %5d %5d %d/%d", second, slot, entryName(m.definition).c_str(), m.level,
                     m.position().level, int32_t(std::lround(m.position().x)), int32_t(std::lround(m.position().y)),
                     m.health(), m.maxHealth());
    line += " [";
    for (const auto& effect : m.statusEffects())
        line += formatString(" %s:%d", entryName(effect->definitionIndex).c_str(), effect->source);
    line += " ] [";
    for (int32_t s = 0; s < EntityClient::kEquipmentSlots; ++s) {
        const EquipmentVisual& visual = m.equipmentVisual(s);
        if (visual.model.isSet())
            line += formatString(" %d:%s", s, gResourceSystem->slotName(visual.model.index).c_str());
    }
    return line + " ]\n";
}

Actor* walker(const WorldPosition& at, int32_t level) {
    auto* actor = new Actor();
    actor->setupFromMonsterEntry(gGameData->findMonsterType("Walker"), level, true);
    return placed(actor, at);
}

void playTwentySeconds(MirrorRun& run) {
    SystemsEnvironment env(
        bothHostsSetup(fixturePath("client/world"),
                       {"names", "fieldRecords", "resources", "network", "clientHost", "serverHost", "gameClient",
                        "listeners", "events", "gameData", "world", "spawnSystem", "game"},
                       "thornvale-mirror-", 1));
    ClientSystem& client = *gClientSystem;
    gServerHost->start(false, false, 1, 1, 0, 0, "World", "", 1);
    client.loadGame(false);
    client.startGame(false, false);
    for (int i = 0; i < 2000 && client.state != ClientState::InGame; ++i) frameBothHosts(kFrame);
    EXPECT_EQ(client.state, ClientState::InGame) << env.log();
    NetConnection* connection = gServerHost->connectionAt(0);
    Player* hero = connection ? connection->hero.get() : nullptr;
    if (!hero) {
        ADD_FAILURE() << "no hero";
        return;
    }
    // The town's middle, clear of the level's edges.
    const WorldPosition home{0, 512.0f, 512.0f, true};
    hero->setPosition(home);
    // The fixture's hero has no model: sent all the same, so that the
    // client has its table entity. Its class grows no health: it is given
    // some, short of its maximum.
    hero->setAlwaysRelevant(true);
    hero->setMaxHealth(kHeroMaxHealth);
    hero->setHealth(kHeroHealth);
    client.hero->storePosition(home);
    client.hero->storeOrigin(home);
    const float tile = gGameData->tileSize;

    // Twenty walkers in a 5 x 4 grid, each pacing to and fro along its own leg.
    std::vector<Actor*> walkers;
    std::vector<WorldPosition> legStart, legEnd;
    for (int32_t i = 0; i < kWalkers; ++i) {
        const WorldPosition at = offsetFrom(home, float(i % 5) * 60.0f - 120.0f, float(i / 5) * 60.0f - 90.0f);
        Actor* actor = walker(at, 1 + i % 4);
        ASSERT_NE(actor, nullptr);
        walkers.push_back(actor);
        legStart.push_back(at);
        legEnd.push_back(offsetFrom(at, float(i % 3) * 10.0f + 20.0f, float(i % 2) * 25.0f));
    }
    // Every third walker carries the blade.
    for (int32_t i = 0; i < kWalkers; i += 3) {
        auto* blade = new Item();
        blade->setEntry(gDatabase->findEntry("MirrorBlade"));
        blade->finishSetup();
        walkers[size_t(i)]->inventory()->putItem(InventoryGroupIndex::Equipment, EquipedLocation::HandPrimary, blade);
    }
    // One brand from two walkers on the first, of two strengths, and on the
    // seventh of one strength: two mirrors each, one per source.
    DatabaseEntry* brand = gDatabase->findEntry("MirrorBrand");
    walkers[0]->addStatusEffect(brand, walkers[1], 2.0f);
    walkers[0]->addStatusEffect(brand, walkers[2], 3.0f);
    walkers[6]->addStatusEffect(brand, walkers[7], 2.0f);
    walkers[6]->addStatusEffect(brand, walkers[8], 2.0f);

    auto* gate = new Gate();
    gate->setEntry(gDatabase->findEntry("ObjectGate"));
    gate->loadFromDatabase(gDatabase->findEntry("ObjectGate"));
    auto* far = new Gate();
    far->setEntry(gDatabase->findEntry("ObjectGate"));
    far->loadFromDatabase(gDatabase->findEntry("ObjectGate"));
    ASSERT_NE(placed(gate, offsetFrom(home, 200.0f, 0.0f)), nullptr);
    ASSERT_NE(placed(far, offsetFrom(home, 200.0f, 200.0f)), nullptr);
    gate->setPartner(far);
    far->setPartner(gate);

    auto* ground = new ItemGround();
    ground->setEntry(gDatabase->findEntry("MirrorBlade"));
    ground->loadFromDatabase(gDatabase->findEntry("MirrorBlade"));
    ground->setItem(new Item());
    ground->item()->setEntry(gDatabase->findEntry("MirrorBlade"));
    ground->item()->finishSetup();
    ASSERT_NE(placed(ground, offsetFrom(home, -200.0f, 0.0f)), nullptr);

    Projectile* beam = Projectile::spawn("MirrorBeam", nullptr, false, false, walkers[3], walkers[4], WorldPosition3{},
                                         nullptr, 1, 0.0f, nullptr, nullptr, 0.0f, false);
    EXPECT_NE(beam, nullptr);
    if (beam) beam->setAlwaysRelevant(true);

    // A few frames for the first records to arrive.
    for (int32_t frame = 0; frame < 4; ++frame) frameBothHosts(kFrame);
    std::vector<bool> outbound(size_t(kWalkers), true);
    const WorldPosition warpTo = offsetFrom(legStart[5], 0.0f, 4.0f * tile);
    for (int32_t frame = 0; frame <= kSeconds * kFramesPerSecond; ++frame) {
        if (frame % int32_t(kLegSeconds * kFramesPerSecond) == 0) {
            for (size_t i = 0; i < walkers.size(); ++i) {
                Entity::moveTo(walkers[i], outbound[i] ? legEnd[i] : legStart[i], kLegSeconds);
                outbound[i] = !outbound[i];
            }
        }
        const int32_t warpFrame = kWarpSecond * kFramesPerSecond + 1;
        if (frame == warpFrame) {
            // Far beyond a tile: no gliding there.
            Entity::moveTo(walkers[5], warpTo, 0.0f);
            legStart[5] = warpTo;
            legEnd[5] = warpTo;
        }
        frameBothHosts(kFrame);
        // The record of a frame's end arrives in the next frame: the warp
        // shows there, whole.
        if (frame == warpFrame + 1) {
            const EntityClient* m = gGameClient->getEntity(walkers[5]->entityNumber());
            ASSERT_NE(m, nullptr);
            EXPECT_FALSE(m->moving);
            EXPECT_EQ(m->position().x, warpTo.x);
            EXPECT_EQ(m->position().y, warpTo.y);
        }
        for (const Actor* actor : walkers) {
            if (frame == warpFrame && actor == walkers[5]) continue;
            const EntityClient* m = gGameClient->getEntity(actor->entityNumber());
            ASSERT_NE(m, nullptr) << frame;
            const Vec2 apart = m->position().offsetTo(actor->position());
            EXPECT_LE(std::hypot(apart.x, apart.y), tile) << "frame " << frame << " slot " << actor->entityNumber();
        }
        if (frame == kFramesPerSecond) {
            // One mirror per source, whatever the strengths.
            for (size_t branded : {size_t(0), size_t(6)}) {
                std::vector<int32_t> sources;
                for (const auto& effect : gGameClient->getEntity(walkers[branded]->entityNumber())->statusEffects())
                    sources.push_back(effect->source);
                EXPECT_EQ(sources, (std::vector<int32_t>{walkers[branded + 1]->entityNumber(),
                                                         walkers[branded + 2]->entityNumber()}))
                    << branded;
            }
        }
        if (frame == kSeconds * kFramesPerSecond) {
            // A branded walker, recalculated, still lives; the hero's own
            // mirror shows the health its table entity brings, after the
            // drawing step that these frames otherwise leave out.
            for (const Actor* actor : walkers) {
                EXPECT_GE(actor->maxHealth(), 1) << actor->entityNumber();
                EXPECT_GE(gGameClient->getEntity(actor->entityNumber())->maxHealth(), 1) << actor->entityNumber();
            }
            client.drawOverlay(kFrame);
            EXPECT_EQ(client.hero->maxHealth(), kHeroMaxHealth);
            EXPECT_EQ(client.hero->health(), kHeroHealth);
        }
        if (frame % kFramesPerSecond) continue;
        for (int32_t slot = 0; slot < GameClient::kEntitySlots; ++slot)
            if (const EntityClient* m = gGameClient->getEntity(slot))
                run.record += mirrorLine(frame / kFramesPerSecond, slot, *m);
    }
    run.log = env.log();
}

TEST(MirrorGolden, TwentySecondsOfMirrorsMatchTheRecordTwice) {
    MirrorRun first, second;
    playTwentySeconds(first);
    ASSERT_FALSE(first.record.empty()) << first.log;
    const std::string golden = fixturePath("client/mirror.log");
    if (std::getenv("THORNVALE_UPDATE_GOLDEN")) writeWholeFile(golden, first.record);
    EXPECT_EQ(first.record, readWholeFile(golden));
    playTwentySeconds(second);
    EXPECT_EQ(second.record, first.record);
}

}  // namespace
