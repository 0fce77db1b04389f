// A world of the players' fixture from its making to its win, seed 1, with
// the players' commands sent as their clients send them: two AI covenants;
// A joins with two members (entry 2, town at the start), B with none (entry
// 3, a free site) and A hears of it; B's chat reaches A cleaned; B's
// removeNpc and raid naming A's member are refused; B leaves and its entry
// and town go; a brute wears both AI lifestones down through the combat
// system; the town-saved chest comes; A confirms and the world is won. The
// variant keeps B, who never confirms: the timer started by A runs out; B's
// newWorld is refused and A's keeps A with its town and members. Every line
// equals the golden log, and two runs equal each other.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/console/CommandSystem.h"
#include "engine/data/DatabaseEntry.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "server/ActorCovenant.h"
#include "server/Diplomacy.h"
#include "server/EventQueue.h"
#include "server/Game.h"
#include "server/PlayerRoster.h"
#include "server/PlayersWorld.h"
#include "server/creatures/CombatSystem.h"
#include "support/PrintCapture.h"
#include "support/TestSupport.h"

namespace {

std::string at(const WorldPosition& p) {
    std::ostringstream out;
    out << p.level << "/" << int32_t(p.x) << "," << int32_t(p.y);
    return out.str();
}

// Control bytes as \xNN, so the golden log stays text.
std::string printable(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x20) {
            out += c;
            continue;
        }
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02x", unsigned(static_cast<unsigned char>(c)));
        out += escaped;
    }
    return out;
}

class Scenario {
public:
    explicit Scenario(bool bStays) : bStays_(bStays) {}

    std::string run() {
        PlayersWorld world(1);
        world_ = &world;
        // Network play: the comings and goings are told to the others.
        world.server().remoteClients = true;
        Diplomacy& d = gGame->diplomacy();
        log_ << "covenants " << d.getCovenantCount() << " ai " << d.aiCovenantCount() << "\n";
        for (int32_t i = 0; i < d.aiCovenantCount(); ++i) {
            const Covenant* c = d.getCovenant(i);
            log_ << "ai " << i << " " << c->getDefinitionName() << " site " << at(c->townPosition) << " lifestone "
                 << c->getLifestoneHealth() << "/" << c->getLifestoneMaxHealth() << "\n";
        }
        joinA();
        joinB();
        chatAndRefusals();
        if (!bStays_) leaveB();
        wearLifestones();
        win();
        if (bStays_) newWorld();
        dump();
        world_ = nullptr;
        return log_.str();
    }

private:
    void joinA() {
        BitStream record;
        PlayersWorld::writeCovenantWithMembers(record, "Stonehold", {0, 1}, 75, 40, 60);
        a_ = world_->join(record, 8, 3);
        world_->server().connections.back().setName("A");
        gGame->roster().onPlayerJoined(a_);
        const PlayerCovenant* own = PlayersWorld::covenantOf(a_);
        log_ << "A covenant " << own->index << " site " << at(own->getSite()) << " at start "
             << (at(own->getSite()) == at(gGameData->getStartPosition())) << " town objects "
             << own->townObjects().size() << " members " << own->countMembers() << " crystals "
             << own->stats.get(CovenantStat::Money) << "\n";
    }

    void joinB() {
        BitStream record;
        PlayersWorld::writeNewCovenant(record, "Ashmoor");
        b_ = world_->join(record, 9, 3);
        world_->server().connections.back().setName("B");
        gGame->roster().onPlayerJoined(b_);
        const PlayerCovenant* own = PlayersWorld::covenantOf(b_);
        log_ << "B covenant " << own->index << " site " << at(own->getSite()) << " town objects "
             << own->townObjects().size() << " members " << own->countMembers() << "\n";
        heard("A", a_);
    }

    void chatAndRefusals() {
        PlayerCovenant* ownA = PlayersWorld::covenantOf(a_);
        PlayerCovenant* ownB = PlayersWorld::covenantOf(b_);
        Actor* member = ownA->getMemberActor(0, true);
        const std::string number = std::to_string(member->entityNumber());
        send(b_, "chat \"well\x01 met $$A$$\"");
        heard("A", a_);
        send(b_, "removeNpc " + number);
        send(b_, "Raid 0 " + number);
        send(b_, "Raid " + std::to_string(ownB->index));
        log_ << "A's member in slot " << ownA->findMemberSlotByEntity(member->entityNumber()) << " covenant "
             << member->covenantIndex() << "; B raiding " << ownB->raidTarget << "\n";
    }

    // As the host lets a leaving player go: the others told while it still
    // has its connection, the hero gone, then its covenant.
    void leaveB() {
        PlayerCovenant* own = PlayersWorld::covenantOf(b_);
        const int32_t index = own->index;
        gGame->roster().onPlayerLeft(b_);
        gGame->deleteEntity(b_, false);
        gGame->diplomacy().removePlayerCovenant(own);
        // The hero goes with the next tick's events.
        gGame->events().processTimedEvents(0.05f);
        b_ = nullptr;
        int32_t left = 0;
        for (const EntitySlot& slot : gGame->entityTable())
            if (slot.entity && slot.entity->covenantIndex() == index) ++left;
        log_ << "B left: players " << gGame->roster().countPlayers() << ", entry " << index
             << (gGame->diplomacy().getCovenant(index) ? " taken" : " empty") << ", its entities " << left << "\n";
        heard("A", a_);
    }

    void wearLifestones() {
        Actor* brute = PlayersWorld::placeMonster("MonsterMirelingSkulker", 5 * HallTiles::kTile, 5 * HallTiles::kTile);
        brute->stats().set(CharacterStat::Level, 30);
        Diplomacy& d = gGame->diplomacy();
        for (int32_t i = 0; i < d.aiCovenantCount(); ++i) {
            Covenant* c = d.getCovenant(i);
            Entity* stone = c->getLifestone();
            int32_t blows = 0;
            while (!c->destroyed && blows < 100000) {
                gCombatSystem->attack(stone, brute, nullptr, true, 1000.0f);
                ++blows;
            }
            log_ << "ai " << i << " destroyed " << c->destroyed << " lifestone " << stone->health() << " after "
                 << blows << " blows\n";
            d.checkWorldEnd();
            log_ << "  awaiting " << d.isAwaitingWinConfirm() << " ended " << d.isWorldEnded() << "\n";
        }
        log_ << "town-saved chests " << chests("ChestRewardMedium") << "\n";
        heard("A", a_);
    }

    void win() {
        Diplomacy& d = gGame->diplomacy();
        send(a_, "confirmWin");
        log_ << "A confirmed: won " << d.isWorldWon() << " timer " << d.winConfirmTimer().running << " "
             << d.winConfirmTimer().remaining << "\n";
        if (b_) {
            heard("B", b_);
            for (int32_t second = 0; second < 30 && !d.isWorldWon(); ++second) {
                d.tickTimers(1.0f);
                d.checkWorldEnd();
                if (d.isWorldWon()) log_ << "won after " << second + 1 << " s\n";
            }
        }
        log_ << "won " << d.isWorldWon() << " large chests " << chests("ChestRewardLarge") << "\n";
        heard("A", a_);
    }

    void newWorld() {
        PlayerCovenant* own = PlayersWorld::covenantOf(a_);
        // The host's newWorld row: only the host's own client may run it.
        gCommandSystem->registerServerCommand(
            [](const CommandArgs& a, int32_t, CommandSender*) {
                gGame->restartWorld(stringToInt(a[0]), covenantDifficultyLevelFromName(a[1]),
                                    worldDifficultyLevelFromName(a[2]), stringToInt(a[3]), stringToInt(a[4]));
            },
            "issii", "newWorld", "startingLevel difficultyLevel worldDifficultyLevel numAiCovenants monsterStartLevel",
            "Starts a new world", true, true, CommandHostOnly);
        TestServerHost host;
        host.host = [](int32_t client, CommandSender*) { return client == 0; };
        send(b_, "newWorld 10 Average Easy 2 1");
        log_ << "after B's newWorld: won " << gGame->diplomacy().isWorldWon() << "\n";
        send(a_, "newWorld 10 Average Easy 2 1");
        log_ << "new world: covenants " << gGame->diplomacy().getCovenantCount() << " A in table "
             << (gGame->getEntity(a_->entityNumber()) == a_) << " covenant " << own->index << " site "
             << at(own->getSite()) << " members";
        for (int32_t slot = 0; slot < 6; ++slot)
            if (Actor* actor = own->getMemberActor(slot, true))
                log_ << " " << slot << (gGame->getEntity(actor->entityNumber()) == actor ? "+" : "-");
        log_ << " crystals " << own->stats.get(CovenantStat::Money) << " won " << gGame->diplomacy().isWorldWon()
             << "\n";
    }

    void dump() {
        Diplomacy& d = gGame->diplomacy();
        log_ << "final: entries " << d.getCovenantCount();
        for (int32_t i = 0; i < d.getCovenantCount(); ++i) {
            const Covenant* c = d.getCovenant(i);
            log_ << " [" << i << (c ? (c->isPlayerCovenant() ? " player" : " ai") : " empty")
                 << (c && c->destroyed ? " destroyed" : "") << "]";
        }
        log_ << " won " << d.isWorldWon() << " lost " << d.isWorldLost() << "\n";
    }

    // A line from the player's client through the command gate, a while
    // after its last one; the log lines it printed follow it.
    void send(Player* player, const std::string& line) {
        ServerConnection* connection = world_->server().findConnection(player);
        connection->commandBudget().saved = Game::kCommandLinesPerTick;
        connection->commandBudget().nextLogSecond = 0;
        PrintCapture printed({MessageNormal, MessageDeveloper});
        const bool ran = gGame->runClientCommand(line, connection, player);
        log_ << connection->name() << " sends " << printable(line) << (ran ? "" : " (dropped)") << "\n";
        for (const std::string& text : printed.lines()) log_ << "  log " << text;
    }

    void heard(const char* who, Player* player) {
        for (const std::string& line : world_->server().broadcast) log_ << "everyone heard " << line << "\n";
        world_->server().broadcast.clear();
        ServerConnection* connection = world_->server().findConnection(player);
        if (!connection) return;
        for (const std::string& line : connection->texts()) log_ << who << " heard " << line << "\n";
        connection->texts().clear();
    }

    static int32_t chests(const char* entryName) {
        int32_t count = 0;
        for (const EntitySlot& slot : gGame->entityTable())
            if (slot.entity && slot.entity->getEntry() && slot.entity->getEntry()->name == entryName) ++count;
        return count;
    }

    bool bStays_;
    PlayersWorld* world_ = nullptr;
    Player* a_ = nullptr;
    Player* b_ = nullptr;
    std::ostringstream log_;
};

void expectGolden(bool bStays, const char* file) {
    const std::string first = Scenario(bStays).run();
    const std::string golden = fixturePath(std::string("server/players/") + file);
    if (std::getenv("THORNVALE_WRITE_GOLDEN")) std::ofstream(golden) << first;
    EXPECT_EQ(first, readWholeFile(golden));
    EXPECT_EQ(Scenario(bStays).run(), first);
}

TEST(PlayersWorldTest, TwoPlayersJoinOneLeavesTheAiCovenantsFallAndTheConfirmedWorldIsWon) {
    expectGolden(false, "players_world.log");
}

TEST(PlayersWorldTest, AnUnconfirmedWinComesWithTheTimerAndANewWorldKeepsThePlayersTown) {
    expectGolden(true, "players_world_timer.log");
}

}  // namespace
