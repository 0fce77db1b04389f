// What a trade partner sees of the hero, and the donation to a townsperson
// with the reward it may bring. The trade between heroes is the Game's
// (game/PlayerTradeSides.cpp).
#include <algorithm>
#include <string>

#include "engine/core/RandomSystem.h"
#include "engine/data/LocalizationTokens.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterArchetypeDefinition.h"
#include "gamedata/NameTables.h"
#include "server/Actor.h"
#include "server/Announcer.h"
#include "server/Game.h"
#include "server/MessageLine.h"
#include "server/Player.h"
#include "server/QuestBook.h"
#include "server/objects/Item.h"
#include "shared/MoneyTexts.h"

// Refills the tradeView_ member on every call and returns its address, so an earlier result
// changes with the next call. The equipment is taken from Sentient's version of the lookup and
// presented under the Loot index.
InventorySlotGroup* Player::refreshTradeView() {
    const InventorySlotGroup* equipment = Sentient::getInventoryGroup(InventoryGroupIndex::Equipment);
    tradeView_.groupIndex = InventoryGroupIndex::Loot;
    tradeView_.inventory = inventory();
    // Linked: shown, not owned; what walks the viewer's own groups passes
    // it by.
    tradeView_.linked = true;
    // A hero without an equipment group gives zero slots and an empty item list; the loop below
    // then does not run.
    tradeView_.slotCount = equipment ? equipment->slotCount : 0;
    tradeView_.items.assign(size_t(tradeView_.slotCount), nullptr);
    for (int32_t slot = 0; equipment && slot < equipment->slotCount; ++slot)
        tradeView_.items[size_t(slot)] = equipment->itemAt(slot);
    return &tradeView_;
}

void Player::donateToNpc(Entity* npc) {
    auto* actor = dynamic_cast<Actor*>(npc);
    if (!actor || !actor->npc() || actor->isDead() || !gGameData) return;
    const int32_t cost = gGameData->moneyCostForLevel(actor->stats().get(CharacterStat::Level));
    if (stats().get(CharacterStat::Money) < cost) {
        showMessage("$$CantAffordDonation$$", 4);
        return;
    }
    // The money has moved by the time the total is read below, so the announced sum already
    // includes this donation.
    stats().add(CharacterStat::Money, -cost);
    actor->addMoney(cost);
    const MonsterArchetypeDefinition* archetype = actor->archetype();
    if (archetype && archetype->npcType == NpcType::Avatar && !gGameData->sendOnlyChatMessages && gGame) {
        const std::string donation = formatMoney(cost, true);
        const std::string total = formatMoney(actor->stats().get(CharacterStat::Money), true);
        gGame->announcer().sendToAllPlayers(
            buildMessageLine(3, makeLocToken("LotteryIncreased", "%s %s", donation.c_str(), total.c_str()), false));
    }
    actor->giveDonationReward(this);
    if (gGame) gGame->quests().onNpcDonation(actor, this);
}

// The chance is kept on the receiving actor, not per donor, so one donor's success changes the
// odds for the next.
void Actor::giveDonationReward(Entity* donor) {
    const MonsterArchetypeDefinition* type = archetype();
    if (!donor || !type) return;
    // Zero means the chance has not been taken from the archetype yet; a later value, changed by
    // successes, is kept.
    if (donationRewardChance_ == 0.0f) donationRewardChance_ = type->donationRewardChance;
    if (donationRewardChance_ <= 0.0f || !gRandomSystem) return;
    // A roll equal to the chance already gives nothing.
    if (gRandomSystem->randomFloat(RandomGeneral) >= donationRewardChance_) return;
    Entity* receiver = type->donationRewardOnSelf ? static_cast<Entity*>(this) : donor;
    receiver->addStatusEffectByName(type->randomDonationRewardStatusEffect(), this,
                                    float(stats().get(CharacterStat::Level)));
    // With a chance of 0.4 and a multiplier of 0.5, the first reward leaves 0.2 and the second
    // 0.1. A multiplier of zero or less leaves the chance as it is.
    if (type->donationRewardChanceSuccessMult > 0.0f) donationRewardChance_ *= type->donationRewardChanceSuccessMult;
}
