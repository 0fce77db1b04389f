// The heroes' sides of a trade: the request and its answer, the offer list
// both sides edit, and the versions that make an old confirmation stale.
#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "engine/net/BitStream.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/PlayerRoster.h"
#include "server/PlayerTrades.h"
#include "server/ServerSystem.h"
#include "server/objects/Item.h"

namespace {
// The trade terms of one side, without money terms of value 0.
void collectEntries(const std::vector<TradeTerm>& list, int32_t side, std::vector<TradeTerm>& out) {
    for (const TradeTerm& term : list)
        if (term.side == side && !(term.kind == TradeTermKind::Money && term.value == 0)) out.push_back(term);
}

// The side's terms of the list become those of the offer, without money
// terms of value 0.
void replaceSide(std::vector<TradeTerm>& list, int32_t side, const std::vector<TradeTerm>& offer) {
    // The old terms must go first; the other way round, the new ones would be removed with them.
    // Terms in the offer that belong to the other side are ignored.
    removeTradeTermsOfSide(list, side);
    collectEntries(offer, side, list);
}

// termsOf returns a reference, so a hero without a side needs an empty list that outlives the
// call.
const std::vector<TradeTerm> kNoTerms;
}  // namespace

PlayerTrades::~PlayerTrades() = default;

// Drops only the sides whose hero no longer exists; those of living heroes keep their trade and
// requests.
void PlayerTrades::clear() {
    sides_.erase(std::remove_if(sides_.begin(), sides_.end(), [](const auto& side) { return !side->hero.get(); }),
                 sides_.end());
}

PlayerTrades::Side* PlayerTrades::find(const Player* hero) const {
    // A null hero must not be compared, or it would match a side whose hero is gone.
    if (!hero) return nullptr;
    for (const auto& side : sides_)
        if (side->hero.get() == hero) return side.get();
    return nullptr;
}

// Finds the hero's side or makes one, clearing out dead sides before the list grows. Each side is
// its own heap object, so pointers and references to other living heroes' sides survive the call;
// start and finalize rely on that. The hero must not be null.
PlayerTrades::Side& PlayerTrades::sideOf(Player* hero) {
    if (Side* side = find(hero)) return *side;
    clear();
    sides_.push_back(std::make_unique<Side>());
    sides_.back()->hero = hero;
    return *sides_.back();
}

Player* PlayerTrades::partnerOf(const Player* hero) const {
    const Side* side = find(hero);
    return side ? side->partner.get() : nullptr;
}

Player* PlayerTrades::incomingRequestOf(const Player* hero) const {
    const Side* side = find(hero);
    return side ? side->incomingRequest.get() : nullptr;
}

Player* PlayerTrades::outgoingRequestOf(const Player* hero) const {
    const Side* side = find(hero);
    return side ? side->outgoingRequest.get() : nullptr;
}

int32_t PlayerTrades::versionOf(const Player* hero) const {
    const Side* side = find(hero);
    return side ? side->version : 0;
}

int32_t PlayerTrades::confirmedVersionOf(const Player* hero) const {
    const Side* side = find(hero);
    // Without a side this is -1 while versionOf gives 0, so the two never agree and nothing counts
    // as confirmed.
    return side ? side->confirmedVersion : -1;
}

const std::vector<TradeTerm>& PlayerTrades::termsOf(const Player* hero) const {
    const Side* side = find(hero);
    return side ? side->terms : kNoTerms;
}

// Both ends note the request, and each end holds one at a time: a later one replaces the earlier.
// The two ends can therefore disagree, which cancelRequest and onPlayerLeft allow for.
void PlayerTrades::request(Player* target, Player* requester) {
    if (!target || !requester || target == requester) return;
    sideOf(target).incomingRequest = requester;
    sideOf(requester).outgoingRequest = target;
}

void PlayerTrades::cancelRequest(Player* hero) {
    Side* own = find(hero);
    if (!own) return;
    if (Player* asked = own->outgoingRequest.get()) {
        Side* theirs = find(asked);
        // The hero asked may have had a newer request from someone else since; that one must stay.
        if (theirs && theirs->incomingRequest.get() == hero) theirs->incomingRequest = nullptr;
    }
    own->outgoingRequest = nullptr;
}

void PlayerTrades::reject(Player* hero) {
    if (Side* own = find(hero)) own->incomingRequest = nullptr;
}

// Called for the hero who accepts. Nothing happens without an incoming request or when either of
// the two is already trading; otherwise both sides begin with empty terms and no confirmation.
void PlayerTrades::start(Player* hero) {
    Side* own = find(hero);
    Player* requester = own ? own->incomingRequest.get() : nullptr;
    if (!requester || requester == hero || own->partner.get()) return;
    Side& theirs = sideOf(requester);
    if (theirs.partner.get()) return;
    own->partner = requester;
    theirs.partner = hero;
    own->terms.clear();
    theirs.terms.clear();
    for (Side* side : {own, &theirs}) {
        side->offeredGoods.clear();
        side->offeredMoney = 0;
        side->confirmedVersion = -1;
    }
    // Both sides get one version above the higher of the two: 3 and 7 give 8. A confirmation still
    // under way from an earlier trade then matches neither side.
    const int32_t version = std::max(own->version, theirs.version) + 1;
    own->version = version;
    theirs.version = version;
    cancelRequest(hero);
    // This also clears the hero's incoming request as long as the requester's outgoing one still
    // names the hero. The test below covers a requester who has asked someone else since.
    cancelRequest(requester);
    // The request that started the trade is answered.
    if (own->incomingRequest.get() == requester) own->incomingRequest = nullptr;
}

// With both false only this hero lets go and the partner's side still names it. Terms and
// confirmations are left standing, and start clears them before the next trade.
void PlayerTrades::cancel(Player* hero, bool both) {
    Side* own = find(hero);
    Player* partner = own ? own->partner.get() : nullptr;
    if (!partner) return;
    if (both) sideOf(partner).partner = nullptr;
    own->partner = nullptr;
}

// Runs once for each hero's confirmation: the first is only recorded, the second finds both sides
// confirmed and carries the deal out. At version 5 a count of 4 or 6 is stored as -1 and the trade
// waits.
void PlayerTrades::finalize(Player* hero, int32_t tradeCount) {
    Side* own = find(hero);
    Player* partner = own ? own->partner.get() : nullptr;
    if (!partner) return;
    Side& theirs = sideOf(partner);
    // Only the version standing now counts: a confirmation of one to come
    // would hold for terms its client never saw.
    own->confirmedVersion = tradeCount == own->version ? tradeCount : -1;
    if (own->confirmedVersion != own->version || theirs.confirmedVersion != theirs.version) return;
    // Goods that changed since the terms were set make the deal void:
    // neither side confirmed what would change hands now.
    const bool changed = offeredGoodsChanged(hero) || offeredGoodsChanged(partner);
    if (changed)
        game_.logCommandRefusal(
            gServerSystem ? gServerSystem->findConnection(hero) : nullptr,
            "The trade of " + hero->name() + " and " + partner->name() + " is void: the goods offered changed");
    // The confirming hero's own list is used, so side 0 is that hero and side 1 the partner.
    // Changed goods skip execute altogether, and nothing moves.
    const bool executed = !changed && execute(own->terms, hero, partner);
    if (!executed) {
        hero->showMessage("$$BadTrade$$", 4);
        partner->showMessage("$$BadTrade$$", 4);
    } else {
        // Equipment that changed hands works for its new owner alone.
        hero->refreshAfterEquipmentChange();
        partner->refreshAfterEquipmentChange();
    }
    // Success or not, the trade ends here. After a void deal the heroes have to start a new one.
    own->confirmedVersion = -1;
    theirs.confirmedVersion = -1;
    own->offeredGoods.clear();
    theirs.offeredGoods.clear();
    theirs.partner = nullptr;
    own->partner = nullptr;
}

// Takes a snapshot of what the hero's own terms point at, for offeredGoodsChanged to compare with
// later. It has to run after the terms are replaced, since it reads them.
void PlayerTrades::noteOfferedGoods(Player* hero) {
    Side& own = sideOf(hero);
    own.offeredGoods.clear();
    own.offeredMoney = 0;
    own.moneyHeldAtOffer = hero->stats().get(CharacterStat::Money);
    for (const TradeTerm& term : own.terms) {
        if (term.side != 0) continue;
        if (term.kind == TradeTermKind::Money) own.offeredMoney += term.value;
        if (term.kind != TradeTermKind::Item) continue;
        const auto word = uint32_t(term.value);
        ItemBase* item = hero->inventory() ? hero->inventory()->getItem(int32_t(unpackField16(word, 0)),
                                                                        int32_t(unpackField16(word, 16)))
                                           : nullptr;
        OfferedGood good;
        good.place = term.value;
        // An empty slot is noted as well, as null with a count of 0, so an item put there later
        // shows up as a change.
        good.item = item;
        good.stackCount = item ? item->stackCount : 0;
        own.offeredGoods.push_back(std::move(good));
    }
}

// Used when goods change under standing terms. Both versions rise and both confirmations fall, so
// each hero has to confirm again; without a partner only the hero's own side is touched.
void PlayerTrades::raiseVersions(Player* hero) {
    Side& own = sideOf(hero);
    Player* partner = own.partner.get();
    ++own.version;
    own.confirmedVersion = -1;
    if (!partner) return;
    Side& theirs = sideOf(partner);
    ++theirs.version;
    theirs.confirmedVersion = -1;
}

bool PlayerTrades::offeredGoodsChanged(const Player* hero) const {
    const Side* own = find(hero);
    if (!own) return false;
    // Money that could pay when offered and no longer can.
    const int64_t money = hero->stats().get(CharacterStat::Money);
    // Offering 100 with 150 in hand and now holding 80 is a change. Offering 100 with only 50 in
    // hand is not, as nothing got worse: a partner offering 60 would net the payment down to 40,
    // and checkTerms decides that at the end.
    if (money < own->offeredMoney && own->moneyHeldAtOffer >= own->offeredMoney) return true;
    for (const OfferedGood& good : own->offeredGoods) {
        const auto word = uint32_t(good.place);
        const ItemBase* now = hero->inventory() ? hero->inventory()->getItem(int32_t(unpackField16(word, 0)),
                                                                             int32_t(unpackField16(word, 16)))
                                                : nullptr;
        // Another item in the same slot counts, and so does the same item with a different stack,
        // for instance after part of it was used or split off.
        if (now != good.item.get() || (now && now->stackCount != good.stackCount)) return true;
    }
    return false;
}

void PlayerTrades::checkOfferedGoods(Player* hero) {
    if (!partnerOf(hero) || !offeredGoodsChanged(hero)) return;
    // The new snapshot becomes the standard for the next check; without it the same change would
    // raise the versions on every call.
    noteOfferedGoods(hero);
    raiseVersions(hero);
}

// Replaces the hero's half of the deal on both sides. The list is taken by value because its sides
// are turned round before it goes to the partner.
void PlayerTrades::offer(Player* hero, std::vector<TradeTerm> terms) {
    Side* own = find(hero);
    Player* partner = own ? own->partner.get() : nullptr;
    if (!partner) return;
    replaceSide(own->terms, 0, terms);
    noteOfferedGoods(hero);
    // The partner's version goes up inside sendUpdate, so one offer moves both by one. Neither
    // earlier confirmation survives a new offer.
    ++own->version;
    own->confirmedVersion = -1;
    sideOf(partner).confirmedVersion = -1;
    // The partner sees the deal from its own side.
    for (TradeTerm& term : terms)
        if (term.side == 0 || term.side == 1) term.side = 1 - term.side;
    sendUpdate(1, terms, partner);
}

void PlayerTrades::sendUpdate(int32_t side, const std::vector<TradeTerm>& terms, Player* receiver) {
    if (!receiver) return;
    Side& theirs = sideOf(receiver);
    // Stored without money terms of 0, though the text below still lists them.
    replaceSide(theirs.terms, side, terms);
    if (side == 1) {
        // The line is the command word followed by a kind and a value for each term of side 1. An
        // offer with no terms sends the bare word, which still tells the client of the change.
        std::string line = "updateTrade";
        char buffer[32];
        for (const TradeTerm& term : terms) {
            if (term.side != 1) continue;
            // Two spaces, two numbers of at most 11 characters and the closing zero make 25, so 32
            // bytes are enough.
            std::snprintf(buffer, sizeof buffer, " %d %d", term.kind, term.value);
            line += buffer;
        }
        receiver->sendTextToClient(line);
    }
    ++theirs.version;
}

void PlayerTrades::onPlayerLeft(Player* hero) {
    cancel(hero, true);
    cancelRequest(hero);
    reject(hero);
    // The calls above follow only the leaver's own links. A hero whose request the leaver had
    // already rejected, or that was replaced by another's, still names the leaver as asked, and is
    // found only by this walk.
    for (Player* other : game_.roster().players()) {
        if (!other || other == hero) continue;
        if (incomingRequestOf(other) == hero) reject(other);
        if (outgoingRequestOf(other) == hero) cancelRequest(other);
    }
}

// Changes this hero's side alone; a partner or requester still names the hero. onPlayerLeft is the
// one that undoes both ends.
void PlayerTrades::resetHero(const Player* hero) {
    Side* own = find(hero);
    if (!own) return;
    own->version = 0;
    own->confirmedVersion = -1;
    own->outgoingRequest = nullptr;
    own->incomingRequest = nullptr;
    own->partner = nullptr;
}
