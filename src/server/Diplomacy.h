#pragma once
// Covenants, factions and diplomacy: the covenants the Game owns and their
// town sites, the players' covenants from a join to their removal, their
// tick and upkeep, how the world ends (conquest, an allied victory, a lost
// town) and the records the closing text quotes.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/WorldPosition.h"
#include "shared/CountdownTimer.h"

class Actor;
class BitStream;
class Covenant;
class Entity;
class Game;
class Player;
class PlayerCovenant;
class Quest;
struct GameRules;

// What the world file keeps of a world's story and the win text quotes.
struct WorldRecords {
    struct SavedFlag {
        uint32_t value = 0;
        bool flag = false;
    };
    struct Record {
        int32_t value = -1;
        std::string text;
    };
    // Read from the world file and written back; nothing else uses them.
    std::vector<SavedFlag> savedFlags;
    Record worldRecordA;  // the best solved quest
    Record worldRecordB;  // the best kill
    // Solved quests, -, -, NPCs killed at a reputation loss.
    std::array<int32_t, 4> worldValues{};
    std::vector<std::string> worldStrings;
};

class Diplomacy {
public:
    explicit Diplomacy(Game& game) : game_(game) {}
    ~Diplomacy();
    Diplomacy(const Diplomacy&) = delete;
    Diplomacy& operator=(const Diplomacy&) = delete;

    // Deletes the covenants; every site is free again and the world's end
    // and records start over.
    void clear();
    // Takes the town sites of the rules (every one free).
    void applyRules(const GameRules& rules);

    // ---- Covenants ----
    // Takes the covenant and gives it the next index; the Game deletes it.
    // Relations hold 32 covenants: a 33rd is refused with a log line and
    // stays the caller's (false), as is a null one.
    bool addCovenant(Covenant* covenant);
    Covenant* getCovenant(int32_t index) const;
    int32_t getCovenantCount() const { return int32_t(covenants_.size()); }
    // The covenant's name in its colour; "" outside the list.
    std::string getCovenantName(int32_t index) const;
    // Both sides take the treaty, stamped with the clock; broken pacts are
    // told to every covenant, the change is announced unless silent, and a
    // war drags in the covenants bound by treaties. War on a covenant that
    // raids or is raided by the actor is the Raid, set silently.
    void setTreaty(int32_t actorIndex, int32_t otherIndex, int32_t treaty, bool silent);
    // Both sides take the route size, stamped with the clock; a route ended
    // is told to every covenant.
    void setTradeRoute(Covenant* x, Covenant* y, int32_t size, bool silent);
    void notifyTreatyCancelled(Covenant* x, Covenant* y, int32_t oldTreaty);
    void notifyTradeRouteCancelled(Covenant* x, Covenant* y, int32_t oldSize);
    // The victim's protectors and allies declare war on the attacker, the
    // attacker's allies on the victim.
    void onWarDeclared(Covenant* attacker, Covenant* victim);
    void honourProtectionPact(Covenant* x, Covenant* y);
    void honourAlliance(Covenant* x, Covenant* y);
    void startRaid(int32_t raiderIndex, int32_t targetIndex);
    // A raid not answered by a counter-raid leaves the two at war.
    void stopRaid(int32_t raiderIndex, int32_t targetIndex);
    // Every player hears that the covenant's lifestone is in danger (below
    // 0.25) or threatened (below 0.5).
    void announceLifestoneDanger(int32_t index, float healthFraction);
    // The destruction's announcement and influence transfer, and the peace
    // and the routes' end on both sides, arrive with the deaths and the
    // covenant towns work.
    void onCovenantDestroyed(Covenant* covenant, Covenant* enemy, Entity* killer) {
        (void)covenant, (void)enemy, (void)killer;
    }
    // Peace (resp. no route) between the covenant and every other, on both
    // sides, without a time stamp or a word.
    void clearTreatiesOf(int32_t index);
    void clearTradeRoutesOf(int32_t index);
    const std::vector<Covenant*>& covenants() const { return covenants_; }
    int32_t aiCovenantCount() const { return aiCovenantCount_; }
    void setAiCovenantCount(int32_t count) { aiCovenantCount_ = count; }
    // A free covenant town site; area -1 with an error when none is left.
    WorldPosition takeCovenantPosition();
    const std::vector<WorldPosition>& covenantPositions() const { return sites_; }
    Covenant* pickRandomLiveCovenant() const;
    int32_t averageCovenantStat(int32_t stat) const;
    // The covenants hear of a kill; they react once covenants fight.
    void notifyCovenantsOfKill(Entity* victim, Entity* killer);
    bool isCovenantAligned(const Entity* entity) const;
    bool isPlayerSideEntity(const Entity* entity) const;
    // A new world's factions: the old relations go, the data's are read.
    void reloadFactions();

    // ---- The players' covenants (game/GameWin.cpp) ----
    // Takes the covenant into the first empty entry below 32 of the
    // covenant list, else appends it; a reused entry gets every AI
    // covenant's starting relation toward players, and Peace. False, with
    // a log line, when no entry is left: the caller keeps the covenant and
    // the player goes without one.
    bool addPlayerCovenant(PlayerCovenant* covenant);
    // The covenant section of a joining player's Connect, read before the
    // hero: with covenants in use a new covenant in the list, its town
    // built and filled from the record. Null without covenants in use or
    // without a free entry (the record is read and dropped), and for a
    // broken record (the stream failed, the covenant is gone again).
    PlayerCovenant* readJoiningCovenant(BitStream& message);
    // The hero leads the covenant: links both ways, then the covenant's
    // stats are recalculated.
    void linkPlayerCovenant(Player* hero, PlayerCovenant* covenant);
    // Where the next player covenant's town stands: the start position for
    // the first, else a free covenant site; area -1 with a log line when
    // none is free.
    WorldPosition takePlayerCovenantSite();
    // A leaving player's covenant: its raids stopped, its treaties and
    // routes cleared, members and town taken out of the world, its site
    // free again, its entry emptied and the covenant deleted.
    void removePlayerCovenant(PlayerCovenant* covenant);

    // ---- The players ----
    // Entry i of the Game's players (a leaver's entry stays empty).
    Player* getPlayer(int32_t i) const;
    int32_t getPlayerSlotCount() const;
    void collectPlayers(std::vector<Player*>& out) const;
    bool hasPlayerInCovenant(const Covenant* covenant) const;
    // The player of the host's own connection; until connections name it,
    // the first present player.
    Player* getLocalPlayer() const;
    // Chatter of the town's people about a defended raid; the town's chatter
    // work gives it its body.
    void addDynamicNpcChat(const std::string& dialogType, const std::string& arguments) {
        (void)dialogType, (void)arguments;
    }

    // ---- The tick ----
    void tickTimers(float seconds);
    void updateCovenants(float seconds);
    // The first tick of a world collects at once, then every tax period.
    void collectUpkeep();
    // Conquest, an allied victory or a lost town after the clock moved on.
    void checkWorldEnd();

    // ---- The world's end (game/GameWin.cpp) ----
    bool checkConquest(bool force) const;
    bool checkAlliedVictory() const;
    // The covenant of the list with the greatest power, not destroyed; the
    // earlier on a tie.
    Covenant* findStrongestCovenant() const;
    // The reward a world with confirmation gives when its win first holds.
    void townSaved();
    void worldConquered(bool largeReward);
    bool isWinConfirmed() const;
    bool checkTownLost() const;
    void gameLost();
    void destroyAllCovenants();
    // The commands: a player confirms the win; the allied victory offered
    // is accepted or rejected (the rejecting player's covenant is then at
    // war with every AI covenant).
    void confirmWin(Player* sender, const std::string& senderName);
    void acceptAlliedVictory();
    void rejectAlliedVictory(Player* sender);
    // The main town NPC of the type is there for the local player.
    bool isMainNpcAvailable(int32_t npcType, const Player* local) const;
    const CountdownTimer& winConfirmTimer() const { return winConfirmTimer_; }
    bool isWorldEnded() const { return worldEnded_; }
    bool isWinConfirmedFlag() const { return winConfirmed_; }
    bool isTownSavedDone() const { return townSavedDone_; }
    // A covenant entry emptied, for a leaving player's covenant; the index
    // is reused by the next player covenant.
    void emptyEntry(int32_t index);
    // Back into its old entry (a restarted world); false when the entry is
    // taken.
    bool putCovenantAt(Covenant* covenant, int32_t index);
    // A used site free again.
    void freeCovenantSite(const WorldPosition& site);
    bool isLostAndEnded() const;
    bool isWorldLost() const { return worldLost_; }
    bool isWorldWon() const { return worldWon_; }
    bool isAlliedVictoryOffered() const { return alliedVictoryOffered_; }
    bool isAwaitingWinConfirm() const { return awaitingWinConfirm_; }
    // A continued world's end as its file kept it.
    void restoreWorldEnd(bool ended, bool townSavedDone, bool won, bool lost) {
        worldEnded_ = ended;
        townSavedDone_ = townSavedDone;
        worldWon_ = won;
        worldLost_ = lost;
    }

    // ---- Records for the win text ----
    WorldRecords& records() { return records_; }
    void recordSolvedQuest(const Quest* quest);
    void recordKill(const Actor* victim);
    std::string getWorldString(int32_t index) const;

private:
    Game& game_;
    std::vector<Covenant*> covenants_;  // owned
    int32_t aiCovenantCount_ = 0;
    std::vector<WorldPosition> sites_;
    int32_t sitesFree_ = 0;
    CountdownTimer upkeepTimer_;
    CountdownTimer winConfirmTimer_;
    bool worldEnded_ = false;
    bool townSavedDone_ = false;
    bool alliedVictoryOffered_ = false;
    bool worldWon_ = false;
    bool worldLost_ = false;
    bool awaitingWinConfirm_ = false;
    bool winConfirmed_ = false;
    WorldRecords records_;
};
