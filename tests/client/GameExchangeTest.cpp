// The in-game exchange between the two hosts: the join's baselines, the
// ServerData and ClientData records, relevance, removals, sounds, shared
// handles and NewWorld, over the loop-back and over UDP on 127.0.0.1 with a
// lossy network.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "client/BothHosts.h"
#include "client/ClientSystem.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "engine/console/CommandSystem.h"
#include "engine/console/UserVarSystem.h"
#include "engine/data/Database.h"
#include "engine/net/FieldRecord.h"
#include "engine/resources/ResourceSystem.h"
#include "gamedata/GameData.h"
#include "netplay/ServerHost.h"
#include "server/Actor.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/Sentient.h"
#include "server/Town.h"
#include "server/creatures/Projectile.h"
#include "server/objects/Gate.h"
#include "server/objects/Item.h"
#include "server/objects/ItemGround.h"
#include "support/ProtocolPeer.h"
#include "support/TestSupport.h"
#include "worldgen/World.h"

namespace {
// Fixture for every test here: a server and a client live in one process and step together through
// frameBothHosts. GoogleTest builds a new object for each test, so env_ brings the systems up anew
// and no test sees another's world.
class GameExchange : public ::testing::Test {
protected:
    static SystemsSetup setup() {
        return bothHostsSetup(fixturePath("netplay/game"),
                              {"names", "fieldRecords", "resources", "network", "clientHost", "serverHost",
                               "gameClient", "listeners", "events", "gameData", "world", "spawnSystem", "game"},
                              "thornvale-exchange-", 1);
    }
    GameExchange() : env_(setup()) {}

    void frame(float seconds) { frameBothHosts(seconds); }
    // A local (network false) or UDP game with the client in it.
    void join(bool network) {
        // UDP needs both sockets: the server's opens before start, the client's before startGame.
        // With network false neither is opened and the same steps run over the loop-back.
        ClientSystem& client = *gClientSystem;
        if (network) gServerHost->setupSocket(true);
        gServerHost->start(network, false, 1, 1, 0, 0, "World", "", 1);
        client.loadGame(false);
        if (network) client.setupSocket(true);
        client.startGame(network, network);
        // At most 2000 frames of 0.05 s, that is 100 s of game time, so that a stuck handshake
        // ends in the assertion below with the log instead of hanging.
        for (int i = 0; i < 2000 && client.state != ClientState::InGame; ++i) frame(0.05f);
        ASSERT_EQ(client.state, ClientState::InGame) << log();
        // The client is the one peer that joined, so its connection stands in slot 0. Both
        // pointers are borrowed from the server side and are null before this point.
        connection_ = gServerHost->connectionAt(0);
        ASSERT_NE(connection_, nullptr);
        hero_ = connection_->hero.get();
        ASSERT_NE(hero_, nullptr);
        // The client's hero stands where the server's does.
        client.hero->storePosition(hero_->position());
        // Without this copy, tests that compare or move the client's hero would start from a
        // different place than hero_.
        client.hero->storeOrigin(hero_->origin());
    }
    // A shown rock at an offset from the hero.
    Entity* place(float dx, float dy, const char* entry = "TestRock") {
        // Returns an entity that the game holds under a number, or null when addEntity gives back
        // a negative one; only in that case is it deleted here. The position is set before adding,
        // so the entity has its place from the first moment the game knows it.
        auto* e = new Entity();
        e->setEntry(gDatabase->findEntry(entry));
        e->loadFromDatabase(gDatabase->findEntry(entry));
        // No model is loaded for these entities, and without the flag the relevance check would
        // turn them down for that. The flag does not override distance: one placed 5000 units away
        // is still left out.
        e->setAlwaysRelevant(true);
        WorldPosition at = hero_->position();
        at.x += dx;
        at.y += dy;
        e->setPosition(at);
        if (gGame->addEntity(e, 0, false) < 0) {
            delete e;
            return nullptr;
        }
        return e;
    }
    // The offset counts from the hero's place, not from the entity's own, so repeated calls do not
    // add up.
    void moveTo(Entity* e, float dx, float dy) {
        WorldPosition at = hero_->position();
        at.x += dx;
        at.y += dy;
        e->setPosition(at);
    }
    // Asks the server what it would send to this connection now. The numbers are sorted because
    // mirroredNumbers walks the slots upwards, and the two lists are compared element by element.
    std::vector<int32_t> relevantNumbers() {
        std::vector<Entity*> list;
        gServerHost->collectRelevantEntities(connection_, hero_, list);
        std::vector<int32_t> out;
        for (const Entity* e : list) out.push_back(e->entityNumber());
        std::sort(out.begin(), out.end());
        return out;
    }
    // The client's side of the same question: the slots that hold a mirror, in ascending order by
    // construction.
    std::vector<int32_t> mirroredNumbers() {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < GameClient::kEntitySlots; ++i)
            if (gGameClient->getEntity(i)) out.push_back(i);
        return out;
    }
    std::string log() { return env_.log(); }

    SystemsEnvironment env_;
    NetConnection* connection_ = nullptr;
    Player* hero_ = nullptr;
};

// Whether two records hold the same values, nested ones included.
bool sameValues(const FieldRecord* a, const FieldRecord* b) {
    // Two missing records count as equal, one missing record does not. A caller that needs a
    // record to exist must check that as well.
    if (!a || !b) return a == b;
    if (a->entryCount() != b->entryCount()) return false;
    // The counts are equal from here on, so one index serves both entry tables.
    for (int32_t i = 0; i < a->entryCount(); ++i) {
        const FieldEntry& x = a->entries()[size_t(i)];
        const FieldEntry& y = b->entries()[size_t(i)];
        if (x.type != y.type) return false;
        switch (x.type) {
            case FieldInt:
            case FieldFloat:
            case FieldDouble:
            case FieldBool:
                // One comparison of the raw value serves all four kinds, so floats get no
                // tolerance: they must have arrived exactly as they were sent.
                if (x.value.raw != y.value.raw) return false;
                break;
            case FieldString:
                // Strings are fetched through their own record and compared as text.
                if (a->stringAt(i) != b->stringAt(i)) return false;
                break;
            case FieldRecordList:
            case FieldOptionalRecord:
                if (x.count() != y.count() || x.exists() != y.exists()) return false;
                // Nested records are compared only when both indexes lie inside their tables. A
                // negative y index needs no test of its own: as size_t it becomes huge and fails
                // the bound. With no nested record to compare, equal count and presence are
                // enough.
                if (x.valueIndex() >= 0 && size_t(x.valueIndex()) < a->nested().size() &&
                    size_t(y.valueIndex()) < b->nested().size() &&
                    !sameValues(a->nested()[size_t(x.valueIndex())], b->nested()[size_t(y.valueIndex())]))
                    return false;
                break;
            default:
                // For the remaining kinds only the count is compared, not the contents.
                if (x.count() != y.count()) return false;
                break;
        }
    }
    return true;
}

// A record of the entity as the server writes it against the type
// baseline, read back by a mirror against the client's.
std::unique_ptr<EntityClient> roundTrip(Entity& entity, bool bytes) {
    // Two forms are tried. With bytes false the fields are recorded against the type baseline and
    // then written bit-packed; with bytes true they go straight into the stream with no baseline
    // at all. The first form needs joinBaselines beforehand, because reader and writer each use
    // their own side's copy.
    const int32_t type = entity.getEntityType();
    BitStream m;
    m.setBitPacked(!bytes);
    if (!bytes) m.beginRecordWithStamps(gGame->getBaseline(type), true);
    // The common fields come first, then those of the entity's own class. The mirror's single
    // readRecord takes both parts in that order.
    Entity::writeCommonNetworkState(m, &entity, false, nullptr);
    entity.writeNetworkState(m, nullptr);
    if (!bytes) {
        m.stopRecording();
        // While recording, the fields are gathered in a record; this call puts them into the
        // stream, so it has to come before the rewind.
        m.record()->write(false);
    }
    m.rewind();
    auto mirror = std::make_unique<EntityClient>();
    if (!bytes) m.beginReadRecord(gGameClient->getBaseline(type), true);
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this
    // function has to return the mirror.
    EXPECT_TRUE(mirror->readRecord(m, type));
    if (!bytes) m.stopRecording();
    EXPECT_FALSE(m.hasFailed());
    // A reader that took every field leaves at most the padding of the last byte: 13 bits written
    // fill 2 bytes and leave 3. Eight or more bits left would mean that a field was missed.
    EXPECT_LE(m.remainingBits(), 7) << "every bit read";
    return mirror;
}

// Carries the baselines from server to client without any network. The player list is part of what
// the client reads from the same stream, so the callback must consume it, though its contents are
// thrown away here.
void joinBaselines() {
    BitStream m;
    gGame->netRecords().writeBaselines(m);
    m.rewind();
    ASSERT_TRUE(gGameClient->buildBaselines(m, [](BitStream& s) {
        PlayerList list;
        return readPlayerList(s, list);
    }));
}
}  // namespace

TEST_F(GameExchange, JoinCarriesSixteenBaselinesAndASecondJoinReplacesThem) {
    EXPECT_EQ(gGameClient->getBaseline(3), nullptr) << "none before a join";
    joinBaselines();
    for (int32_t kind = 0; kind < 16; ++kind) {
        // Kinds 0 to 15 are asked for in turn, and kind 14 is the one without a baseline. Both
        // sides are compared for the others, because a difference in any field would make every
        // later record of that kind decode wrongly.
        EXPECT_EQ(gGameClient->getBaseline(kind) != nullptr, kind != 14) << kind;
        if (kind != 14) {
            EXPECT_TRUE(sameValues(gGameClient->getBaseline(kind), gGame->getBaseline(kind))) << kind;
        }
    }
    // The first number past the table gives null, not an error.
    EXPECT_EQ(gGameClient->getBaseline(16), nullptr);
    // The empty game: clock zero, no covenants, no people, no quests, prices 1.
    const FieldRecord* state = gGame->getBaseline(3);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->intAt(0), 0);
    EXPECT_EQ(state->floatAt(3), 0.0f);
    EXPECT_EQ(state->intAt(7), 0) << "no covenants";
    // The second pass runs over baselines that are already filled. They must come out equal again,
    // with nothing added or left over from the first pass.
    joinBaselines();
    EXPECT_TRUE(sameValues(gGameClient->getBaseline(4), gGame->getBaseline(4))) << "the same prototypes again";
    EXPECT_EQ(log().find("has no prototype"), std::string::npos) << log();
}

TEST_F(GameExchange, EveryKindReadsBackFieldForField) {
    join(false);
    // The bit-packed half of roundTrip decodes against the client's baselines, so they are carried
    // over explicitly before the first call.
    joinBaselines();
    Entity* rock = place(10, 20);
    ASSERT_NE(rock, nullptr);
    // The values all differ from one another, so two fields read in the wrong order would show up
    // as a mismatch.
    rock->setHealth(7);
    rock->setMaxHealth(9);
    rock->setFacing(3);
    rock->setParentPoint(2);
    rock->setLightFalloff(0.5f);
    for (bool bytes : {false, true}) {
        const std::unique_ptr<EntityClient> mirror = roundTrip(*rock, bytes);
        const EntityClient& m = *mirror;
        EXPECT_EQ(m.definition, int32_t(rock->getEntry()->index));
        EXPECT_EQ(m.position().x, rock->position().x);
        EXPECT_EQ(m.position().y, rock->position().y);
        EXPECT_EQ(m.health(), 7);
        EXPECT_EQ(m.maxHealth(), 9);
        EXPECT_EQ(m.facing(), 3);
        EXPECT_EQ(m.parentPoint(), 2);
        EXPECT_EQ(m.lightFalloff(), 0.5f);
        // No parent was ever set; the mirror reports that as -1, since 0 is a usable slot number.
        EXPECT_EQ(m.parentEntity(), -1);
    }
    // A hero and an actor: equipment and power.
    hero_->stats().set(CharacterStat::Power, 12);
    const std::unique_ptr<EntityClient> mirrored = roundTrip(*hero_, false);
    const EntityClient& h = *mirrored;
    EXPECT_EQ(h.power, 12);
    EXPECT_EQ(h.equipment[0], -1);
    // This actor and the objects below live on the stack and are not added to the game. Writing a
    // record needs their fields and type, not a slot.
    Actor actor;
    actor.setupFromMonsterEntry(gGameData->findMonsterType("MonsterOrc1"), 3, true);
    actor.stats().set(CharacterStat::MaxPower, 30);
    EXPECT_EQ(roundTrip(actor, false)->maxPower, 30);
    // Money on the ground, a projectile, a gate.
    ItemGround coins;
    coins.setEntry(gDatabase->findEntry("TestCoins"));
    coins.loadFromDatabase(gDatabase->findEntry("TestCoins"));
    coins.setItem(new Item());
    coins.item()->loadFromDatabase(gDatabase->findEntry("TestCoins"));
    // Coins on the ground have no money field of their own on the server: the stack count of the
    // item they hold is what the mirror reads as money, here 250.
    coins.item()->setStackCount(250);
    EXPECT_EQ(roundTrip(coins, false)->money, 250);
    Projectile arrow;
    arrow.setEntry(gDatabase->findEntry("BaseProj"));
    arrow.loadFromDatabase(gDatabase->findEntry("BaseProj"));
    arrow.setHeight(12.5f);
    EXPECT_EQ(roundTrip(arrow, false)->height(), 12.5f);
    Gate gate;
    gate.setEntry(gDatabase->findEntry("ObjectGate"));
    gate.loadFromDatabase(gDatabase->findEntry("ObjectGate"));
    gate.setHealth(3);
    gate.setMaxHealth(3);
    EXPECT_EQ(roundTrip(gate, true)->health(), 3);
    // The game state and the hero's state.
    gGame->clock().hours = 5;
    gGame->itemPriceMultiplier = 1.5f;
    // One stream carries two parts, as below: the game state coded against baseline 3, then the
    // hero's state written directly behind it.
    BitStream s;
    s.setBitPacked(true);
    s.beginRecordWithStamps(gGame->getBaseline(3), true);
    gGame->netRecords().writeNetworkState(s, hero_);
    // Recording must end before the hero's state is written, or its fields would be gathered into
    // the game state's record. The reading side stops at the same point for the same reason.
    s.stopRecording();
    s.record()->write(false);
    hero_->stats().set(CharacterStat::Money, 44);
    hero_->writeCharacter(s);
    s.rewind();
    s.beginReadRecord(gGameClient->getBaseline(3), true);
    EXPECT_TRUE(gGameClient->readGameState(s));
    s.stopRecording();
    EXPECT_EQ(gGameClient->clock.hours, 5);
    EXPECT_EQ(gGameClient->itemPriceMultiplier, 1.5f);
    EXPECT_EQ(gGameClient->timeOfDay, float(gGame->timeOfDay()));
    EXPECT_EQ(gGameClient->townNpcs.size(), gGame->town().townNpcs().size());
    // A separate reader, so the client's own hero keeps its state.
    PlayerClient reader;
    EXPECT_TRUE(reader.readPlayerState(s));
    EXPECT_EQ(reader.entityNumber(), hero_->entityNumber());
    EXPECT_EQ(reader.stats.get(CharacterStat::Money), 44);
    EXPECT_EQ(reader.level, hero_->stats().get(CharacterStat::Level));
}

TEST_F(GameExchange, AnActorsOwnFieldsReadBackFieldForField) {
    join(false);
    joinBaselines();
    Actor actor;
    actor.setupFromMonsterEntry(gGameData->findMonsterType("MonsterOrc1"), 3, true);
    actor.stats().set(CharacterStat::Movement, 140);
    actor.stats().set(CharacterStat::Level, 7);
    actor.stats().set(CharacterStat::AttackSpeed, 1250);
    // Set to 90 so that the purse reading 0 below shows a value held back, not one that was empty
    // anyway.
    actor.stats().set(CharacterStat::Money, 90);
    actor.stats().set(CharacterStat::Stats, 55);
    actor.setMonsterRarity(MonsterRarity::Boss);
    actor.setRecruit(true);
    // Above 16 bits, so that a signed read would go wrong.
    actor.setNameIndex(0x9abcdef0u);
    for (bool bytes : {false, true}) {
        const std::unique_ptr<EntityClient> mirror = roundTrip(actor, bytes);
        const EntityClient& m = *mirror;
        EXPECT_EQ(m.movementSpeed, 140.0f) << bytes;
        EXPECT_TRUE(m.recruit) << bytes;
        EXPECT_EQ(m.monsterRarity, MonsterRarity::Boss) << bytes;
        EXPECT_TRUE(m.offeredQuests.empty()) << bytes;
        // 0x9abcdef0 is 2596069104, above the largest int32 of 2147483647. Both sides are
        // therefore compared as unsigned.
        EXPECT_EQ(uint32_t(m.appearanceSeed), 0x9abcdef0u) << bytes;
        EXPECT_EQ(m.level, 7) << bytes;
        // Nobody is talking to it: purse and mood stay private.
        EXPECT_EQ(m.purse, 0) << bytes;
        EXPECT_EQ(m.happiness, 0) << bytes;
        EXPECT_EQ(m.attackSpeed, 1250) << bytes;
        // Asking by stat number must lead to the same value as the attackSpeed field: number 77
        // gives 1250.
        EXPECT_EQ(m.getStat(77), 1250) << bytes;
        EXPECT_FALSE(m.fighting) << bytes;
    }
}

TEST_F(GameExchange, LocalGameSendsEveryRelevantEntityInByteForm) {
    join(false);
    // Two rocks stand within the viewer's rectangle and one, at 5000, far outside it. All three
    // carry the always-relevant flag, so distance alone separates them.
    place(100, 0);
    place(-300, 200);
    Entity* far = place(5000, 0);
    for (int i = 0; i < 4; ++i) frame(0.05f);
    const std::vector<int32_t> relevant = relevantNumbers();
    // Server and client must agree on the whole set: an extra mirror is as wrong as a missing one.
    EXPECT_EQ(mirroredNumbers(), relevant);
    EXPECT_EQ(std::find(relevant.begin(), relevant.end(), far->entityNumber()), relevant.end());
    // Nothing coded against anything in byte form: every field comes whole.
    EXPECT_EQ(gClientSystem->baselines.stored(NetObjectType::GameState, -1), nullptr);
    EXPECT_EQ(gClientSystem->playerList.slots.size(), 1u);
    EXPECT_EQ(gClientSystem->getPlayerEntityIndex(0), hero_->entityNumber());
    EXPECT_EQ(gClientSystem->getPlayerEntityIndex(1), -1);
}

TEST_F(GameExchange, RelevanceFollowsTheRectangleTheViewerAndTheRange) {
    join(false);
    // A second hero at the same spot. It serves as the owner of an item that the viewer must not
    // see.
    auto* other = new Player();
    gGame->addEntity(other, 0, false);
    other->setPosition(hero_->position());
    // Each row asks the server directly, without a frame, so the answers depend on the entity's
    // state at that moment and not on what has been sent.
    auto check = [&](const char* name, Entity* e, bool expected) {
        EXPECT_EQ(gServerHost->isEntityRelevant(e, connection_, hero_), expected) << name;
    };
    Entity* shown = place(100, 0);
    check("shown inside", shown, true);
    // The rectangle reaches 800 units sideways from the hero, and its border does not belong to
    // it: at exactly 800 the rock is out.
    Entity* edge = place(800, 0);
    check("on the rectangle's edge (strictly inside only)", edge, false);
    Entity* hidden = place(50, 0);
    hidden->setAlwaysRelevant(false);
    hidden->setHiddenFromClients(true);
    check("hidden from clients", hidden, false);
    Entity* unloaded = place(60, 0);
    // Takes back the flag that place sets, leaving the entity to the ordinary test, which wants a
    // loaded model.
    unloaded->setAlwaysRelevant(false);
    check("model not loaded", unloaded, false);
    Entity* effect = place(70, 0);
    effect->setAlwaysRelevant(true);  // a hit effect counts before its model loads
    check("hit effect", effect, true);
    // Always relevant and standing on the hero, so the exclusive viewer is the one thing left that
    // can rule it out.
    ItemGround mine;
    mine.setExclusiveViewer(other);
    mine.setAlwaysRelevant(true);
    mine.storePosition(hero_->position());
    check("another player's own item", &mine, false);
    Entity* questObject = place(3000, 0);
    // 3000 units is far outside, as the far rock below proves with false. The quest flag alone
    // turns the answer round.
    questObject->setQuestTarget(true);
    check("quest object far away", questObject, true);
    Entity* parent = place(20, 0);
    Entity* child = place(3000, 0);
    // The link is by entity number, not by pointer. The child's own place is outside, the parent's
    // is inside.
    child->setParentEntity(parent->entityNumber());
    check("attached to a relevant parent", child, true);
    Entity* farAway = place(3000, 0);
    check("far away", farAway, false);
    // The same rock was refused one line earlier, so the target alone makes the difference. It is
    // cleared afterwards so that the later rows are judged without it.
    hero_->setAutoTargetDirectly(farAway);
    check("the automatic target", farAway, true);
    hero_->setAutoTargetDirectly(nullptr);
    auto* follower = new Actor();
    gGame->addEntity(follower, 0, false);
    moveTo(follower, 3000, 0);
    check("far follower", follower, false);
    Sentient::attachFollower(-1, follower, hero_);
    // Same follower, same distance as in the row before; joining the hero's party is the only
    // change.
    check("party member", follower, true);
    ItemGround stone;
    stone.setItem(new Item());
    WorldPosition stoneAt = hero_->position();
    stoneAt.x += 3000;
    stone.storePosition(stoneAt);
    check("far ground item", &stone, false);
    // The kind of entry linked to the item decides. The test class makes the stone visible from
    // 3000 units, while an ordinary monster entry, tried next, leaves it a normal item out of
    // range.
    stone.item()->linkedMonster = gDatabase->findEntry("TestStoneClass");
    ASSERT_NE(stone.item()->linkedMonster, nullptr);
    check("soul stone far away", &stone, true);
    stone.item()->linkedMonster = gDatabase->findEntry("MonsterOrc1");
    check("a stone bound to a monster is no soul stone", &stone, false);
    Projectile beam;
    beam.setProjectileType(ProjectileKind::Beam);
    // The beam itself is stored 4000 units away and its target is a rock inside the rectangle. One
    // relevant end is enough.
    beam.setTarget(shown);
    WorldPosition far = hero_->position();
    far.x += 4000;
    beam.storePosition(far);
    check("beam with a relevant end", &beam, true);
    connection_->lowBandwidth = true;
    check("low bandwidth changes nothing", shown, true);
}

TEST_F(GameExchange, TablesStayRightOverALossyNetwork) {
    std::vector<int> serverRuns, clientRuns;
    // Each side keeps a list of the numbers it was told to run, in the order of running. The
    // client's command needs the flag CommandAllowedFromServer because its lines come from the
    // server.
    gCommandSystem->registerCommand([&](const CommandArgs& a) { clientRuns.push_back(stringToInt(a[0])); }, "i",
                                    "countOnClient", "n", "", true, CommandAllowedFromServer);
    gCommandSystem->registerServerCommand(
        [&](const CommandArgs& a, int32_t, CommandSender*) { serverRuns.push_back(stringToInt(a[0])); }, "i",
        "countOnServer", "n", "");
    // The faults are switched on before the join, so the handshake has to get through them too.
    // The fixed seed keeps the simulated faults on the same random sequence from run to run.
    gUserVarSystem->setTextByName("n_simulatePacketLoss", "0.2");
    gUserVarSystem->setTextByName("n_simulateDuplicateMessages", "1");
    gUserVarSystem->setTextByName("n_simulatePacketReorder", "0.2");
    gUserVarSystem->setTextByName("n_simulateSeed", "4242");
    join(true);
    ASSERT_FALSE(connection_->address.isLoopbackMarker()) << "over UDP";
    // 300 entities on circles and ellipses around the hero; the widest leave
    // the rectangle and come back.
    std::vector<Entity*> movers;
    for (int i = 0; i < 300; ++i) movers.push_back(place(0, 0));
    int serverLines = 0, clientLines = 0;
    const int frames = 600;  // 30 s
    // 40 extra frames of 0.05 s follow the 600 moving ones: 2 s without loss for the last changes
    // to arrive.
    for (int f = 0; f < frames + 40; ++f) {
        if (f == frames) {
            gUserVarSystem->setTextByName("n_simulatePacketLoss", "0");
            gUserVarSystem->setTextByName("n_simulateDuplicateMessages", "0");
            gUserVarSystem->setTextByName("n_simulatePacketReorder", "0");
        }
        // The last 2 s are clean and still: the tables settle.
        const float t = float(std::min(f, frames)) * 0.05f;
        for (size_t i = 0; i < movers.size(); ++i) {
            // Radii run from 50 to 50 + 29 * 30 = 920. Those of 830 and more cross the 800 limit
            // at the sides and return, which makes the server remove and resend them all through
            // the run.
            const float radius = 50.0f + float(i % 30) * 30.0f;
            // Starting angles are spread by 0.37 and the speeds lie between 0.2 and 0.5 radians a
            // second, so the movers cross the border at different moments.
            const float angle = float(i) * 0.37f + t * (0.2f + float(i % 7) * 0.05f);
            moveTo(movers[i], radius * std::cos(angle), 0.6f * radius * std::sin(angle));
        }
        if (f % 3 == 0 && serverLines < 200) hero_->sendTextToClient("countOnClient " + std::to_string(serverLines++));
        if (f % 3 == 1 && clientLines < 200)
            gClientSystem->sendCommand("countOnServer " + std::to_string(clientLines++));
        frame(0.05f);
    }
    ASSERT_EQ(gClientSystem->state, ClientState::InGame) << log();
    const std::vector<int32_t> relevant = relevantNumbers();
    // The bounds guard against an empty success: equal lists would prove little if nobody, or
    // everybody, were relevant.
    EXPECT_GT(relevant.size(), 100u);
    EXPECT_LT(relevant.size(), 301u) << "some stand outside";
    EXPECT_EQ(mirroredNumbers(), relevant);
    int differing = 0;
    for (int32_t n : relevant) {
        const int32_t type = connection_->baselines.entityType(n);
        // Compares the last agreed record of each entity on the two sides. Later changes are coded
        // against it, so one different field would spoil every following update of that entity.
        if (!sameValues(gClientSystem->baselines.stored(type, n), connection_->baselines.stored(type, n))) ++differing;
    }
    EXPECT_EQ(differing, 0);
    std::vector<int> expected(200);
    for (int i = 0; i < 200; ++i) expected[size_t(i)] = i;
    // Exactly 0 to 199, once each and in order: a lost line, a line run twice or two lines swapped
    // would each make the vectors differ.
    EXPECT_EQ(clientRuns, expected);
    EXPECT_EQ(serverRuns, expected);
}

TEST_F(GameExchange, LeavingTheRectangleRemovesAndComingBackStartsFromTheTypeBaseline) {
    join(true);
    Entity* rock = place(100, 0);
    // Half a second, enough for the rock to be sent and acknowledged, so that the quiet state can
    // be checked next.
    for (int i = 0; i < 10; ++i) frame(0.05f);
    // Kept apart from the rock, which is deleted further down while its number is still asked for.
    const int32_t n = rock->entityNumber();
    ASSERT_NE(gGameClient->getEntity(n), nullptr);
    // An unchanged world: nothing of any entity once all is acknowledged.
    EXPECT_EQ(connection_->lastServerData.entityRecords, 0);
    EXPECT_FALSE(connection_->lastServerData.byteForm);
    moveTo(rock, 2000, 0);
    frame(0.05f);
    frame(0.05f);
    EXPECT_EQ(gGameClient->getEntity(n), nullptr) << "removed in the next message";
    // Both sides must forget the entity's record. If one kept it, the next record for this number
    // would be coded and decoded against different values.
    EXPECT_FALSE(gClientSystem->baselines.hasEntity(n));
    EXPECT_FALSE(connection_->baselines.hasEntity(n));
    // 120 instead of the first 100, so a mirror left over from before would show the wrong x.
    moveTo(rock, 120, 0);
    frame(0.05f);
    frame(0.05f);
    ASSERT_NE(gGameClient->getEntity(n), nullptr);
    EXPECT_EQ(gGameClient->getEntity(n)->position().x, rock->position().x) << "whole again against the type baseline";
    // Deleted on the server: removed on the client.
    gGame->deleteEntity(rock, true);
    for (int i = 0; i < 3; ++i) frame(0.05f);
    EXPECT_EQ(gGameClient->getEntity(n), nullptr);
}

TEST_F(GameExchange, ALostFirstServerDataIsSentAgainUnchanged) {
    // The steps of join are written out because the test has to stop earlier: the server already
    // playing, its first ServerData not yet answered.
    gServerHost->setupSocket(true);
    gServerHost->start(true, false, 1, 1, 0, 0, "World", "", 1);
    NetConnection* c = nullptr;
    {
        gClientSystem->loadGame(false);
        gClientSystem->setupSocket(true);
        gClientSystem->startGame(true, true);
        for (int i = 0; i < 200 && !(c = gServerHost->connectionAt(0)); ++i) frame(0.05f);
        for (int i = 0; i < 200 && c->state != ServerConnectionState::Playing; ++i) frame(0.05f);
        ASSERT_EQ(c->state, ServerConnectionState::Playing);
    }
    // Nothing from the client arrives any more: the first ServerData stays
    // unacknowledged.
    gClientSystem->clearGameState();
    // A copy, not a reference: the pending message is compared with it after the server has run
    // on.
    const BitStream first = c->pending;
    ASSERT_EQ(c->pendingType, NetMessage::ServerData);
    const int32_t sequence = c->pendingServerDataSequence;
    // Only the server runs here, 20 ticks of 0.1 s, so it has 2 s to repeat itself while the
    // client stays silent.
    for (int i = 0; i < 20; ++i) gServerHost->runTicks(0.1f);
    // Same sequence number and same bytes: the repeat is the old message and not a newly built
    // one, whatever has changed in the world meanwhile.
    EXPECT_EQ(c->pendingServerDataSequence, sequence);
    EXPECT_EQ(c->pending.bytes(), first.bytes());
    EXPECT_NE(log().find("SS - ServerData ("), std::string::npos) << log();
}

TEST_F(GameExchange, SoundsReachTheSourceAndThoseInRange) {
    join(false);
    // A second player, near or far.
    auto second = std::make_unique<NetConnection>();
    auto* other = new Player();
    gGame->addEntity(other, 0, false);
    second->hero = other;
    gServerHost->slots.push_back(std::move(second));
    // Taken from the slot, since second is empty after the move. The pointer ends with the
    // pop_back below.
    NetConnection* near = gServerHost->slots.back().get();
    other->setPosition(hero_->position());
    // The last argument keeps the sound to its source. The other hero stands on the same spot,
    // well within the 100 units, and still gets nothing.
    gServerHost->broadcastSound("Sounds/hit.wav", hero_->entityNumber(), hero_->position(), 100.0f, 0.0f, true);
    EXPECT_EQ(connection_->sounds.size(), 1u) << "owner only: the source";
    EXPECT_EQ(near->sounds.size(), 0u);
    gServerHost->broadcastSound("Sounds/hit.wav", hero_->entityNumber(), hero_->position(), 100.0f, 0.0f, false);
    EXPECT_EQ(near->sounds.size(), 1u) << "in range";
    // 500 units against a range of 100. The count for the other connection stays at 1 from the
    // sound before.
    moveTo(other, 500, 0);
    gServerHost->broadcastSound("Sounds/hit.wav", hero_->entityNumber(), hero_->position(), 100.0f, 0.0f, false);
    EXPECT_EQ(near->sounds.size(), 1u) << "out of range";
    // The source's own connection received all three: owner only, in range, and out of range for
    // the other.
    EXPECT_EQ(connection_->sounds.size(), 3u);
    EXPECT_EQ(connection_->sounds[0].record.handle, gServerHost->getSharedHandle("Sounds/hit.wav"));
    // Removed before the next frames, which would otherwise try to serve a connection that nobody
    // answers for.
    gServerHost->slots.pop_back();
    // The sounds travel and name the client's own handle of the file.
    frame(0.05f);
    frame(0.05f);
    // Sent sounds leave the queue, so none is played twice.
    EXPECT_TRUE(connection_->sounds.empty());
    EXPECT_GE(gClientSystem->getLocalHandle(gServerHost->getSharedHandle("Sounds/hit.wav")), 0);
}

TEST_F(GameExchange, SharedHandlesAreQuotedAndOnlyRelativeNamesTaken) {
    // Quotes are added only where a space would split the name into two arguments; the second line
    // has none and stays bare.
    EXPECT_EQ(ServerHost::handleCommand(3, "Sounds/a b.wav"), "hnd 3 \"Sounds/a b.wav\"");
    EXPECT_EQ(ServerHost::handleCommand(4, "Sounds/ab.wav"), "hnd 4 Sounds/ab.wav");
    ClientSystem& client = *gClientSystem;
    // Four refusals: a path that climbs out of the folder, an absolute path, a number too large
    // and a negative one.
    for (const char* line : {"hnd 2 ../secret.wav", "hnd 2 /etc/passwd", "hnd 70000 Sounds/a.wav", "hnd -1 a.wav"})
        gCommandSystem->executeFromServer(line);
    // The first two lines both aimed at number 2, so it must have no name. The empty table is
    // tested first because no accepted line may have created it yet.
    EXPECT_TRUE(client.sharedHandleNames.empty() || client.getSharedHandleName(2).empty());
    EXPECT_NE(log().find("CR - Refused shared handle"), std::string::npos);
    // The same number now takes a proper name, so an earlier refusal does not block it, and the
    // quoted space stays inside one argument.
    gCommandSystem->executeFromServer("hnd 2 \"Sounds/a b.wav\"");
    EXPECT_EQ(client.getSharedHandleName(2), "Sounds/a b.wav");
    EXPECT_GE(client.getLocalHandle(2), 0);
}

TEST_F(GameExchange, NewWorldStartsEveryRecordOverAndBadClientDataIsDropped) {
    join(true);
    place(100, 0);
    for (int i = 0; i < 6; ++i) frame(0.05f);
    // Proves that there is a stored record to lose; otherwise the null check after NewWorld would
    // hold for no reason.
    EXPECT_TRUE(gClientSystem->baselines.stored(NetObjectType::GameState, -1) != nullptr);
    // The message is built by hand in the order the client reads it, the type in 8 bits and then
    // the world, and is passed directly to the handler.
    BitStream m;
    m.setBitPacked(true);
    m.writeUInt(8, NetMessage::NewWorld);
    writeWorldDescription(m, describeWorld(), true);
    SocketAddress loop;
    loop.family = kAddressFamilyLoopback;
    gClientSystem->handleServerMessage(loop, m);
    EXPECT_EQ(gClientSystem->baselines.stored(NetObjectType::GameState, -1), nullptr);
    EXPECT_EQ(gGameClient->countEntities(), 0);
    for (int32_t n = 0; n < GameClient::kEntitySlots; ++n) ASSERT_FALSE(gClientSystem->baselines.hasEntity(n));

    // A hero outside the world, at no number or with a target beyond the
    // table: the message is dropped, the hero stays.
    const WorldPosition before = hero_->position();
    for (int bad = 0; bad < 3; ++bad) {
        ClientUpdate u;
        u.level = bad == 0 ? 999 : before.level;
        // The x is 5 units off wherever it is a number, so accepting any of these updates would
        // move the hero and fail the comparison after the loop.
        u.x = bad == 1 ? std::nanf("") : before.x + 5;
        u.y = before.y;
        u.target = bad == 2 ? 1600 : -1;
        BitStream d;
        d.setBitPacked(true);
        d.writeUInt(8, NetMessage::ClientData);
        // The numbers run from 100000 to 100002, so no message looks like a repeat of the one
        // before.
        writeSequenceHead(d, SequenceHead{-1, 100000 + bad});
        // Coded against the baseline the server itself holds for this connection, so the server
        // can decode the message and refuses it for its values, not for being unreadable.
        d.beginRecordWithStamps(connection_->baselines.find(NetObjectType::ClientData, -1, gGame), false);
        writeClientUpdate(d, u);
        d.stopRecording();
        d.record()->write(false);
        writeTextCommandBlock(d, {});
        d.scramble(connection_->clientId);  // as the client sends it
        gServerHost->handleClientMessage(connection_->address, d);
    }
    EXPECT_EQ(hero_->position().x, before.x);
    EXPECT_NE(log().find("SR - Dropped ClientData from " + connection_->name()), std::string::npos) << log();
    EXPECT_EQ(gServerHost->getConnectionCount(), 1) << "the connection stays";
}

TEST_F(GameExchange, MapShadersAndAttachedMirrors) {
    GameClient& game = *gGameClient;
    // The mirrors are made directly in the client's table, with no join. The creation order 7, 3,
    // 9 differs from the slot order, so a search by age would give another answer.
    EntityClient* a = game.makeEntity(7);
    EntityClient* b = game.makeEntity(3);
    EntityClient* c = game.makeEntity(9);
    for (EntityClient* e : {a, b, c}) {
        e->keys.alwaysUseMapShader = true;
        e->storePosition(WorldPosition{0, 0.0f, 0.0f, true});
    }
    a->mapShader = 70;
    b->mapShader = 30;
    c->mapShader = 90;
    const float cell = gGameData->gridWidth;  // the centre of cell (0, 0)
    // Distances from the cell's centre are 3.99, 3.5 and 4.0. The first two count, the third lies
    // exactly on the limit and does not.
    a->storePosition(WorldPosition{0, cell + 3.99f, gGameData->gridHeight, true});
    b->storePosition(WorldPosition{0, cell + 3.5f, gGameData->gridHeight, true});
    c->storePosition(WorldPosition{0, cell + 4.0f, gGameData->gridHeight, true});
    EXPECT_EQ(game.getMapShaderAt(0, 0, 0), 30) << "the lower slot first";
    // The candidates are kept from one query to the next. A new applied sequence makes the client
    // gather them again, and without it the flag cleared below could go unnoticed.
    game.appliedSequence = 5;
    b->keys.alwaysUseMapShader = false;
    EXPECT_EQ(game.getMapShaderAt(0, 0, 0), 70) << "3.99 units away wins";
    a->keys.alwaysUseMapShader = false;
    game.appliedSequence = 6;
    EXPECT_EQ(game.getMapShaderAt(0, 0, 0), -1) << "4.0 units away does not";
    // Attached mirrors: tag -1 is never searched.
    c->setParentEntity(3);
    c->setParentPoint(-1);
    // c matches parent and point here, and still nothing is found: -1 means no point and is not a
    // place to search.
    EXPECT_EQ(game.findAttachedEntity(b, -1), nullptr);
    c->setParentPoint(2);
    EXPECT_EQ(game.findAttachedEntity(b, 2), c);
    EXPECT_EQ(game.findAttachedEntity(nullptr, 2), nullptr);
}

TEST_F(GameExchange, MapShaderCandidatesAreGatheredOnceUntilTheMirrorsChange) {
    GameClient& game = *gGameClient;
    game.reset();
    game.appliedSequence = -1;  // no state yet: the map asks tile by tile all the same
    EntityClient* post = game.makeEntity(11);
    post->keys.alwaysUseMapShader = true;
    post->mapShader = 40;
    post->storePosition(WorldPosition{0, gGameData->gridWidth, gGameData->gridHeight, true});
    // The counter runs on over the client's life, so the checks below look at differences from
    // this value.
    const int32_t before = game.mapShaderRebuilds();
    // Eight queries here and one more below, nine in all, share a single gathering.
    for (int32_t row = 0; row < 8; ++row) game.getMapShaderAt(row, row, 0);
    EXPECT_EQ(game.getMapShaderAt(0, 0, 0), 40);
    EXPECT_EQ(game.mapShaderRebuilds() - before, 1) << "one gathering for the whole picture";
    // A new mirror is seen at once, a reused slot needs no new gathering.
    EntityClient* door = game.makeEntity(4);
    door->keys.alwaysUseMapShader = true;
    door->mapShader = 20;
    door->storePosition(post->position());
    EXPECT_EQ(game.getMapShaderAt(0, 0, 0), 20) << "the lower slot first";
    // The slot is already taken by door, so the existing mirror is used again: its shader stays
    // 20, as the later query shows, and the count stays at 2.
    game.makeEntity(4);
    game.getMapShaderAt(0, 0, 0);
    EXPECT_EQ(game.mapShaderRebuilds() - before, 2);
    game.appliedSequence = 1;
    EXPECT_EQ(game.getMapShaderAt(0, 0, 0), 20);
    EXPECT_EQ(game.mapShaderRebuilds() - before, 3) << "a new state gathers again";
    game.reset();
    EXPECT_EQ(game.getMapShaderAt(0, 0, 0), -1) << "nothing stays from before the reset";
}

TEST_F(GameExchange, ASlotFreedAndReusedWithinOneRoundTripEndsWithTheNewEntity) {
    gUserVarSystem->setTextByName("n_simulatePacketLoss", "0.2");
    gUserVarSystem->setTextByName("n_simulateDuplicateMessages", "1");
    gUserVarSystem->setTextByName("n_simulatePacketReorder", "0.2");
    gUserVarSystem->setTextByName("n_simulateSeed", "77");
    join(true);
    Entity* old = place(100, 0);
    ASSERT_NE(old, nullptr);
    // Values that the newcomers do not share, so that anything left over from the old rock would
    // show in the comparisons below.
    old->setHealth(7);
    old->setMaxHealth(9);
    old->setFacing(5);
    // Under loss the first record may need several tries, so up to 40 frames, or 2 s, are allowed.
    for (int i = 0; i < 40 && !gGameClient->getEntity(old->entityNumber()); ++i) frame(0.05f);
    const int32_t n = old->entityNumber();
    ASSERT_NE(gGameClient->getEntity(n), nullptr);
    // Every other slot taken by entities no client sees: the freed slot is
    // the only one left, so the game must hand it out again at once.
    for (int32_t i = 0; i < GameClient::kEntitySlots; ++i) {
        if (gGame->getEntity(i)) continue;
        auto* filler = new Entity();
        // 9000 units off and without the always-relevant flag, so the fillers take up slots and
        // cause no traffic to the client.
        filler->storePosition(WorldPosition{hero_->position().level, hero_->position().x + 9000.0f, 0.0f, true});
        ASSERT_GE(gGame->addEntity(filler, 0, false), 0);
    }
    struct Row {
        const char* name;
        const char* entry;
        bool ground;
    };
    // The slot goes from rock to coins and from coins to rock, so the type under the same number
    // changes each time.
    const Row rows[] = {{"another kind in the slot", "TestCoins", true}, {"the same kind again", "TestRock", false}};
    Entity* current = old;
    for (const Row& row : rows) {
        // The old entity goes and the new one comes with no frame in between, so the client gets
        // no moment at which the slot is simply empty.
        gGame->deleteEntity(current, true);
        Entity* next = row.ground ? new ItemGround() : new Entity();
        next->setEntry(gDatabase->findEntry(row.entry));
        next->loadFromDatabase(gDatabase->findEntry(row.entry));
        if (row.ground) {
            // The cast is valid because the same row.ground decided above that an ItemGround was
            // created.
            auto* coins = static_cast<ItemGround*>(next);
            coins->setItem(new Item());
            coins->item()->loadFromDatabase(gDatabase->findEntry(row.entry));
            coins->item()->setStackCount(40);
        }
        next->setAlwaysRelevant(true);
        WorldPosition near = hero_->position();
        near.x += 60.0f;
        next->storePosition(near);
        // Every other slot is full, so any number but n would mean that the freed slot was not
        // available at once and the test would prove nothing.
        ASSERT_EQ(gGame->addEntity(next, 0, false), n) << row.name;
        current = next;
        for (int i = 0; i < 40; ++i) frame(0.05f);
        // Clean again: whatever was lost arrives.
        gUserVarSystem->setTextByName("n_simulatePacketLoss", "0");
        gUserVarSystem->setTextByName("n_simulateDuplicateMessages", "0");
        gUserVarSystem->setTextByName("n_simulatePacketReorder", "0");
        for (int i = 0; i < 20; ++i) frame(0.05f);
        const EntityClient* mirror = gGameClient->getEntity(n);
        ASSERT_NE(mirror, nullptr) << row.name;
        const int32_t type = next->getEntityType();
        EXPECT_EQ(mirror->typeCode, type) << row.name;
        EXPECT_EQ(mirror->definition, int32_t(next->getEntry()->index)) << row.name;
        EXPECT_EQ(mirror->health(), next->health()) << row.name;
        EXPECT_EQ(mirror->facing(), next->facing()) << row.name;
        // 40 for the coins. In the second round the rock must read 0, which shows that the money
        // of the coins did not stay behind in the mirror.
        EXPECT_EQ(mirror->money, row.ground ? 40 : 0) << row.name;
        EXPECT_EQ(mirror->position().x, next->position().x) << row.name;
        EXPECT_EQ(connection_->baselines.entityType(n), type) << row.name;
        EXPECT_TRUE(sameValues(gClientSystem->baselines.stored(type, n), connection_->baselines.stored(type, n)))
            << row.name;
        // The second row has to meet the same bad network as the first.
        gUserVarSystem->setTextByName("n_simulatePacketLoss", "0.2");
        gUserVarSystem->setTextByName("n_simulateDuplicateMessages", "1");
        gUserVarSystem->setTextByName("n_simulatePacketReorder", "0.2");
    }
}

TEST_F(GameExchange, ThePlayerListAndTheHeroAmongTheMirrors) {
    join(false);
    hero_->setAlwaysRelevant(true);  // shown as a model would show it
    for (int i = 0; i < 4; ++i) frame(0.05f);
    ClientSystem& client = *gClientSystem;
    const int32_t number = hero_->entityNumber();
    EXPECT_EQ(client.hero->entityNumber(), number) << "the hero's number rides in its state record";
    ASSERT_NE(client.getPlayerEntity(), nullptr);
    EXPECT_EQ(client.getPlayerEntity(), gGameClient->getEntity(number));
    EXPECT_EQ(client.getEntityByIndex(number), client.getPlayerEntity());
    // The first number past the table gives null as well.
    EXPECT_EQ(client.getEntityByIndex(GameClient::kEntitySlots), nullptr);
    // The sound and the interface hear of the hero through the contract: its
    // own place, ahead of its mirror's.
    WorldPosition moved = client.hero->position();
    moved.x += 25.0f;
    client.hero->storePosition(moved);
    int32_t entity = -1;
    WorldPosition at;
    ASSERT_TRUE(gameClient().localPlayer(entity, at));
    EXPECT_EQ(entity, number);
    EXPECT_EQ(at.x, client.hero->position().x);
    EXPECT_EQ(gameClient().localPlayerNumber(), number);
    ASSERT_TRUE(gameClient().entityPosition(number, at));
    EXPECT_EQ(at.x, client.hero->position().x);
    EXPECT_FALSE(gameClient().entityPosition(GameClient::kEntitySlots - 1, at)) << "an empty slot";

    // A listed player: name and place, an empty slot left out.
    client.playerList.slots.resize(3);
    PlayerListEntry& other = client.playerList.slots[2];
    other.entity = 1400;
    other.name = "Bo";
    other.level = 0;
    other.heroLevel = 7;
    // Without a level the hero is listed by name alone, while the other player gets the level's
    // name in brackets. Slot 1 keeps its default entry and must not appear.
    client.playerList.slots[0].level = -1;
    const std::string heroName = client.playerList.slots[0].name;
    const std::string place = gWorld->getLevelName(0);
    std::string text;
    client.appendServerPlayers(text);
    EXPECT_EQ(text, "\n\n$$ServerPlayers$$:\n  " + heroName + "\n  Bo (" + place + ")\n");
    client.playerList.slots.clear();
    text.clear();
    client.appendServerPlayers(text);
    EXPECT_EQ(text, "\n\n") << "no heading without players";
    client.playerList.slots.resize(1);
    client.playerList.slots[0] = other;
    // The separator " - " appears only between a name and a level. The level part ends in a space,
    // which is where the class name follows in the last check of this test.
    const struct {
        bool withName, withLevel;
        const char* expected;
    } rows[] = {{true, false, "Bo"}, {true, true, "Bo - $$LevelAbrev$$ 7 "}, {false, true, "$$LevelAbrev$$ 7 "}};
    for (const auto& row : rows) {
        text.clear();
        client.appendPlayerInfo(1400, row.withName, row.withLevel, text);
        EXPECT_EQ(text, row.expected);
    }
    text.clear();
    client.appendPlayerInfo(1399, true, true, text);
    EXPECT_EQ(text, "") << "not a listed player";
    // With its mirror, the hero's class names itself after the level.
    EntityClient* mirror = gGameClient->makeEntity(1400);
    mirror->definition = int32_t(gDatabase->findEntry("TestStoneClass")->index);
    text.clear();
    client.appendPlayerInfo(1400, false, true, text);
    EXPECT_EQ(text, "$$LevelAbrev$$ 7 $$TestStoneClass$$");
}

TEST_F(GameExchange, AMirrorTakesItsEntrysMapShader) {
    join(false);
    Entity* marker = place(0, 0, "TestMapMarker");
    ASSERT_NE(marker, nullptr);
    // One unit off the centre of a cell near the hero.
    const float tile = gGameData->tileSize;
    ASSERT_GT(tile, 0.0f);
    // The inverse of the centre formula below: with a tile of 64, a gridWidth of 32 and the hero
    // at x = 200, (200 - 32) / 64 cuts to 2 and the column is 4. Its centre is 4 * 64 + 32 = 288,
    // and the marker stands at 289, within the 4 units that count.
    const int32_t column = int32_t((hero_->position().x - gGameData->gridWidth) / tile) + 2;
    const int32_t row = int32_t((hero_->position().y - gGameData->gridHeight) / tile);
    marker->setPosition(WorldPosition{hero_->position().level, float(column) * tile + gGameData->gridWidth + 1.0f,
                                      float(row) * tile + gGameData->gridHeight, true});
    for (int i = 0; i < 4; ++i) frame(0.05f);
    const EntityClient* mirror = gGameClient->getEntity(marker->entityNumber());
    ASSERT_NE(mirror, nullptr);
    EXPECT_TRUE(mirror->keys.alwaysUseMapShader);
    ASSERT_GE(mirror->mapShader, 0) << log();
    EXPECT_EQ(mirror->mapShader, mirror->mapShaderHandle.index);
    const int32_t handle = gGameClient->getMapShaderAt(column, row, marker->position().level);
    EXPECT_EQ(handle, mirror->mapShader) << "the cell under the marker shows it";
    // A negative handle stands for no shader, so there would be nothing to release.
    if (handle >= 0) gResourceSystem->release(handle);
}
