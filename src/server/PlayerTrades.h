#pragma once
// Trades between two heroes: the requests and the partners, each side's terms
// and the versions that make an old confirmation stale, the goods each side
// offered, and the trade itself, checked whole and carried out whole. A trade
// belongs to neither hero, so its state is kept here, one side per hero that
// ever traded, and a gone hero's side goes with it.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/data/SafeClass.h"
#include "shared/TradeTerm.h"

class Game;
class ItemBase;
class Player;

class PlayerTrades {
public:
    explicit PlayerTrades(Game& game) : game_(game) {}
    PlayerTrades(const PlayerTrades&) = delete;
    PlayerTrades& operator=(const PlayerTrades&) = delete;
    ~PlayerTrades();
    // The sides of heroes that are gone are dropped; the heroes kept across
    // a new world keep theirs.
    void clear();

    // ---- The hero's part (game/PlayerTradeSides.cpp) ----
    // The target's incoming request becomes the requester, the requester's
    // outgoing request the target.
    void request(Player* target, Player* requester);
    void cancelRequest(Player* hero);
    // The hero takes up its incoming request: the two are partners.
    void start(Player* hero);
    void reject(Player* hero);
    // With both, the partner lets go of the hero first.
    void cancel(Player* hero, bool both);
    // Confirms the version; when both confirmed their current versions the
    // trade is carried out and the two are partners no more.
    void finalize(Player* hero, int32_t tradeCount);
    // The "offer" command's terms while a partner is set: they become the
    // hero's side of the deal and the partner's view of it.
    void offer(Player* hero, std::vector<TradeTerm> terms);
    // The receiver's terms of the side become the offer's; side 1 tells its
    // client with "updateTrade".
    void sendUpdate(int32_t side, const std::vector<TradeTerm>& terms, Player* receiver);
    // The goods the hero offers changed since the terms were set (another
    // item, stack or less money than offered): both versions go up and both
    // confirmations are cleared, so neither side confirms what it never saw.
    void checkOfferedGoods(Player* hero);
    // A leaving hero's trade and requests end, so nothing moves once it is
    // gone.
    void onPlayerLeft(Player* hero);
    // A hero starting over: no requests, no partner, no version.
    void resetHero(const Player* hero);

    Player* partnerOf(const Player* hero) const;
    Player* incomingRequestOf(const Player* hero) const;
    Player* outgoingRequestOf(const Player* hero) const;
    int32_t versionOf(const Player* hero) const;
    int32_t confirmedVersionOf(const Player* hero) const;
    // The terms as the hero sees them: side 0 its own, side 1 its partner's.
    const std::vector<TradeTerm>& termsOf(const Player* hero) const;

    // ---- The terms (game/PlayerTrades.cpp) ----
    // Money (and influence and crystals) offered by both sides cancel out:
    // each side's terms of a kind lose, in list order, the smaller total.
    static void netOutTerms(std::vector<TradeTerm>& terms);
    // Whether each giver (a for side 0, b otherwise) can give its terms
    // together: money within its own and the receiver's cap, each item a
    // distinct slot of its bags or equipment that may leave it.
    bool checkTerms(const std::vector<TradeTerm>& terms, Player* a, Player* b) const;
    // Nets, checks and carries out the terms; false, with nothing moved,
    // when the check fails. No item is lost: one without room goes to the
    // receiver's feet, else back where it was.
    bool execute(std::vector<TradeTerm>& terms, Player* a, Player* b);

private:
    // What the hero's own item terms named when they were set, and the
    // money it offers: a term is the item itself, not its slot.
    struct OfferedGood {
        int32_t place = 0;
        SafePointer<ItemBase> item;
        int32_t stackCount = 0;
    };
    struct Side {
        SafePointer<Player> hero;
        SafePointer<Player> outgoingRequest;
        SafePointer<Player> incomingRequest;
        SafePointer<Player> partner;
        int32_t version = 0;
        int32_t confirmedVersion = -1;
        std::vector<TradeTerm> terms;
        std::vector<OfferedGood> offeredGoods;
        int64_t offeredMoney = 0;
        int64_t moneyHeldAtOffer = 0;
    };
    // The hero's side, made on first use; null for none.
    Side* find(const Player* hero) const;
    Side& sideOf(Player* hero);
    void noteOfferedGoods(Player* hero);
    bool offeredGoodsChanged(const Player* hero) const;
    void raiseVersions(Player* hero);

    Game& game_;
    // Each side stays where it was made while others come and go.
    std::vector<std::unique_ptr<Side>> sides_;
};
