// The hero's side of a trade with another hero: the request and its answer,
// the offer list both sides edit, the versions that make an old confirmation
// stale, and the donation to a townsperson with the reward it may bring.
#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "engine/core/RandomSystem.h"
#include "engine/data/LocalizationTokens.h"
#include "engine/net/BitStream.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterArchetypeDefinition.h"
#include "gamedata/NameTables.h"
#include "server/Actor.h"
#include "server/Announcer.h"
#include "server/Game.h"
#include "server/MessageLine.h"
#include "server/Player.h"
#include "server/QuestBook.h"
#include "server/ServerSystem.h"
#include "server/objects/Item.h"
#include "shared/MoneyTexts.h"

namespace {
// The side's terms of the list become those of the offer, without money
// terms of value 0.
void replaceSide(std::vector<TradeTerm>& list, int32_t side, const std::vector<TradeTerm>& offer) {
    removeTradeTermsOfSide(list, side);
    Player::collectTradeEntries(offer, side, list);
}
}  // namespace

// Rebuilds tradeView_ from the equipment on every call, so the view shows the slots as they stood
// then and does not follow later changes. The item pointers are borrowed from the equipment group,
// and the returned pointer leads to a member that the next call overwrites.
InventorySlotGroup* Player::refreshTradeView() {
    const InventorySlotGroup* equipment = Sentient::getInventoryGroup(InventoryGroupIndex::Equipment);
    tradeView_.groupIndex = InventoryGroupIndex::Loot;
    tradeView_.inventory = inventory();
    // Linked: shown, not owned; what walks the viewer's own groups passes
    // it by.
    tradeView_.linked = true;
    // Without an equipment group the count is 0, which leaves the item list empty and the loop
    // below idle.
    tradeView_.slotCount = equipment ? equipment->slotCount : 0;
    tradeView_.items.assign(size_t(tradeView_.slotCount), nullptr);
    for (int32_t slot = 0; equipment && slot < equipment->slotCount; ++slot)
        tradeView_.items[size_t(slot)] = equipment->itemAt(slot);
    return &tradeView_;
}

// Links the two heroes and changes nothing else; the trade begins when the asked hero runs
// startTrade. A later requester replaces the earlier one, because a hero holds a single incoming
// request.
void Player::requestTrade(Player* target, Player* requester) {
    if (!target || !requester || target == requester) return;
    target->incomingTradeRequest_ = requester;
    requester->outgoingTradeRequest_ = target;
}

void Player::cancelTradeRequest() {
    // Somebody else may have asked the same hero since, and that newer request has to survive this
    // withdrawal.
    if (Player* asked = outgoingTradeRequest_.get(); asked && asked->incomingTradeRequest_.get() == this)
        asked->incomingTradeRequest_ = nullptr;
    outgoingTradeRequest_ = nullptr;
}

// Runs on the hero who was asked and pairs it with the requester. It refuses when either already
// has a partner, since overwriting that link would leave a third hero pointing into the pair.
void Player::startTrade() {
    Player* requester = incomingTradeRequest_.get();
    if (!requester || requester == this || tradePartner_.get() || requester->tradePartner_.get()) return;
    tradePartner_ = requester;
    requester->tradePartner_ = this;
    tradeOffer_.clear();
    requester->tradeOffer_.clear();
    for (Player* hero : {this, requester}) {
        hero->offeredGoods_.clear();
        hero->offeredMoney_ = 0;
        hero->confirmedTradeVersion_ = -1;
    }
    // Both sides start from one number above whatever either has used, so a confirmation left from
    // an earlier trade cannot match: versions 3 and 5 give 6 for both.
    const int32_t version = std::max(tradeVersion_, requester->tradeVersion_) + 1;
    tradeVersion_ = version;
    requester->tradeVersion_ = version;
    cancelTradeRequest();
    requester->cancelTradeRequest();
    // The request that started the trade is answered.
    if (incomingTradeRequest_.get() == requester) incomingTradeRequest_ = nullptr;
}

// With both false the partner keeps its link to this hero. The offer lists stay as they are until
// the next startTrade clears them.
void Player::cancelTrade(bool both) {
    Player* partner = tradePartner_.get();
    if (!partner) return;
    if (both) partner->tradePartner_ = nullptr;
    tradePartner_ = nullptr;
}

// Stores this side's confirmation and carries the deal out once both sides stand confirmed. With
// both at version 6, the first call stores 6 and returns because the partner still holds -1; the
// partner's own call then finds both in place and goes on.
void Player::finalizeTrade(int32_t tradeCount) {
    Player* partner = tradePartner_.get();
    if (!partner) return;
    // Only the version standing now counts: a confirmation of one to come
    // would hold for terms its client never saw.
    confirmedTradeVersion_ = tradeCount == tradeVersion_ ? tradeCount : -1;
    if (confirmedTradeVersion_ != tradeVersion_ || partner->confirmedTradeVersion_ != partner->tradeVersion_) return;
    // Goods that changed since the terms were set make the deal void:
    // neither side confirmed what would change hands now.
    const bool changed = offeredGoodsChanged() || partner->offeredGoodsChanged();
    if (changed && gGame)
        gGame->logCommandRefusal(
            gServerSystem ? gServerSystem->findConnection(this) : nullptr,
            "The trade of " + name() + " and " + partner->name() + " is void: the goods offered changed");
    // The list handed over is this hero's copy, in which side 0 is its own part, so this hero has
    // to come before the partner. A changed deal stops at the first test and is not executed.
    const bool executed = !changed && gGame && gGame->executePlayerTrade(tradeOffer_, this, partner);
    if (!executed) {
        showMessage("$$BadTrade$$", 4);
        partner->showMessage("$$BadTrade$$", 4);
    } else {
        // Equipment that changed hands works for its new owner alone.
        refreshAfterEquipmentChange();
        partner->refreshAfterEquipmentChange();
    }
    // Success and failure both end here: after a refused deal the two heroes are no longer
    // partners and need a new request.
    confirmedTradeVersion_ = -1;
    partner->confirmedTradeVersion_ = -1;
    offeredGoods_.clear();
    partner->offeredGoods_.clear();
    partner->tradePartner_ = nullptr;
    tradePartner_ = nullptr;
}

// Takes the snapshot that offeredGoodsChanged compares with, so it has to run whenever this side's
// terms change. An empty place is noted with a null item, which makes an item appearing there
// later count as a change.
void Player::noteOfferedGoods() {
    offeredGoods_.clear();
    offeredMoney_ = 0;
    moneyHeldAtOffer_ = stats().get(CharacterStat::Money);
    for (const TradeTerm& term : tradeOffer_) {
        if (term.side != 0) continue;
        if (term.kind == TradeTermKind::Money) offeredMoney_ += term.value;
        if (term.kind != TradeTermKind::Item) continue;
        // The value packs the two arguments of getItem as 16-bit fields: 131077, which is 2 *
        // 65536 + 5, gives 5 and 2.
        const auto word = uint32_t(term.value);
        ItemBase* item = inventory()
                             ? inventory()->getItem(int32_t(unpackField16(word, 0)), int32_t(unpackField16(word, 16)))
                             : nullptr;
        OfferedGood good;
        good.place = term.value;
        good.item = item;
        good.stackCount = item ? item->stackCount : 0;
        offeredGoods_.push_back(std::move(good));
    }
}

// Makes the confirmations of both sides stale. Each hero counts on its own tradeVersion_, so both
// counters have to rise.
void Player::raiseTradeVersions() {
    Player* partner = tradePartner_.get();
    ++tradeVersion_;
    confirmedTradeVersion_ = -1;
    if (!partner) return;
    ++partner->tradeVersion_;
    partner->confirmedTradeVersion_ = -1;
}

bool Player::offeredGoodsChanged() const {
    // Money that could pay when offered and no longer can.
    const int64_t money = stats().get(CharacterStat::Money);
    // With 50 offered out of 80, a fall to 30 counts as a change. With 50 offered out of 20 it
    // does not, since the money was short from the start.
    if (money < offeredMoney_ && moneyHeldAtOffer_ >= offeredMoney_) return true;
    for (const OfferedGood& good : offeredGoods_) {
        const auto word = uint32_t(good.place);
        const ItemBase* now =
            inventory() ? inventory()->getItem(int32_t(unpackField16(word, 0)), int32_t(unpackField16(word, 16)))
                        : nullptr;
        // The same item with another stack size is a change as well; a place that was empty and
        // still is counts as unchanged.
        if (now != good.item.get() || (now && now->stackCount != good.stackCount)) return true;
    }
    return false;
}

void Player::checkOfferedGoods() {
    if (!tradePartner_.get() || !offeredGoodsChanged()) return;
    // The snapshot is renewed before the versions rise, otherwise the next check would find the
    // same difference and raise them again.
    noteOfferedGoods();
    raiseTradeVersions();
}

// Replaces this hero's own side, then hands the partner a mirrored copy. Both confirmations fall,
// because neither client has agreed to the new terms.
void Player::offerTradeTerms(std::vector<TradeTerm> offer) {
    Player* partner = tradePartner_.get();
    if (!partner) return;
    replaceSide(tradeOffer_, 0, offer);
    noteOfferedGoods();
    // This raises the hero's own counter alone; sendTradeUpdate raises the partner's, so one offer
    // moves each by one.
    ++tradeVersion_;
    confirmedTradeVersion_ = -1;
    partner->confirmedTradeVersion_ = -1;
    // The partner sees the deal from its own side.
    for (TradeTerm& term : offer)
        if (term.side == 0 || term.side == 1) term.side = 1 - term.side;
    sendTradeUpdate(1, offer, partner);
}

void Player::sendTradeUpdate(int32_t side, const std::vector<TradeTerm>& offer, Player* receiver) {
    if (!receiver) return;
    replaceSide(receiver->tradeOffer_, side, offer);
    if (side == 1) {
        std::string line = "updateTrade";
        // Two spaces, two numbers of up to 11 characters and the terminator need 25 bytes at most.
        char buffer[32];
        for (const TradeTerm& term : offer) {
            if (term.side != 1) continue;
            // The client is told of the other side's terms alone, as pairs of kind and value. With
            // no such term the bare word goes out, which still reports an empty side.
            std::snprintf(buffer, sizeof buffer, " %d %d", term.kind, term.value);
            line += buffer;
        }
        receiver->sendTextToClient(line);
    }
    ++receiver->tradeVersion_;
}

void Player::donateToNpc(Entity* npc) {
    auto* actor = dynamic_cast<Actor*>(npc);
    if (!actor || !actor->npc() || actor->isDead() || !gGameData) return;
    const int32_t cost = gGameData->moneyCostForLevel(actor->stats().get(CharacterStat::Level));
    if (stats().get(CharacterStat::Money) < cost) {
        showMessage("$$CantAffordDonation$$", 4);
        return;
    }
    stats().add(CharacterStat::Money, -cost);
    actor->addMoney(cost);
    const MonsterArchetypeDefinition* archetype = actor->archetype();
    if (archetype && archetype->npcType == NpcType::Avatar && !gGameData->sendOnlyChatMessages && gGame) {
        const std::string donation = formatMoney(cost, true);
        // Read after addMoney, so the announced total follows the donation.
        const std::string total = formatMoney(actor->stats().get(CharacterStat::Money), true);
        gGame->announcer().sendToAllPlayers(
            buildMessageLine(3, makeLocToken("LotteryIncreased", "%s %s", donation.c_str(), total.c_str()), false));
    }
    actor->giveDonationReward(this);
    if (gGame) gGame->quests().onNpcDonation(actor, this);
}

// Draws for a reward with a chance that belongs to this actor, not to the donor, so one hero's
// success changes the odds for the next.
void Actor::giveDonationReward(Entity* donor) {
    const MonsterArchetypeDefinition* type = archetype();
    if (!donor || !type) return;
    // A chance of 0 stands for not yet set and is filled from the archetype at the first donation.
    if (donationRewardChance_ == 0.0f) donationRewardChance_ = type->donationRewardChance;
    if (donationRewardChance_ <= 0.0f || !gRandomSystem) return;
    if (gRandomSystem->randomFloat(RandomGeneral) >= donationRewardChance_) return;
    Entity* receiver = type->donationRewardOnSelf ? static_cast<Entity*>(this) : donor;
    receiver->addStatusEffectByName(type->randomDonationRewardStatusEffect(), this,
                                    float(stats().get(CharacterStat::Level)));
    // A chance of 0.5 with a factor of 0.5 becomes 0.25 for the next donation. A factor of 0 is
    // left out, as the resulting 0 would read as not yet set and bring the full chance back.
    if (type->donationRewardChanceSuccessMult > 0.0f) donationRewardChance_ *= type->donationRewardChanceSuccessMult;
}
