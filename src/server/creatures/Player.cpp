// The hero's object: construction, the reset between worlds, destruction
// and its listener class.
#include "server/creatures/Player.h"

#include "engine/data/EventSystem.h"
#include "server/Actor.h"
#include "server/Quest.h"
#include "worldgen/AreaFlagList.h"

ListenerClass* Player::listenerClass = nullptr;
Event* Player::throwItemEventType = nullptr;

void Player::registerEvents() {
    if (!gEventSystem) return;
    throwItemEventType = gEventSystem->registerEvent("ThrowItem");
}

void Player::registerHandlers() {
    if (!listenerClass) return;
    listenerClass->addHandler(static_cast<EventHandler>(&Player::onSuccessfulKill), successfulKillEventType);
    listenerClass->addHandler(static_cast<EventHandler>(&Player::onCreateGateEvent), createGateEventType);
    listenerClass->addHandler(static_cast<EventHandler>(&Player::onResurrectEvent), resurrectEventType);
    listenerClass->addHandler(static_cast<EventHandler>(&Player::onThrowItemEvent), throwItemEventType);
}

ListenerClass* Player::getListenerClass() const { return listenerClass ? listenerClass : Sentient::getListenerClass(); }

Player::Player() {
    funStats_.set(CharacterFunStat::StrongestMonsterDefeated, -1);
    funStats_.set(CharacterFunStat::StrongestMonsterKilledBy, -1);
    funStats_.set(CharacterFunStat::WeakestMonsterKilledBy, -1);
    for (auto& slot : quests_) {
        slot = std::make_unique<Quest>();
        slot->setPlayerQuest(true);
    }
    for (CountdownTimer& timer : itemTimers_) timers().push_back(&timer);
    activatedGates_ = std::make_unique<AreaFlagList>(false);
    activatedGatesCarried_ = std::make_unique<AreaFlagList>(true);
    intensity_ = std::make_unique<IntensityTracker>();
    timers().push_back(&staminaPauseTimer_);
    resetTransientState();
}

Player::~Player() {
    resetTransientState();
    // A player's covenant keeps no link back to its hero yet; the players'
    // covenants bring it and clear it here.
    covenant_ = nullptr;
}

void Player::resetTransientState() {
    actionCode_ = PlayerActionCode::None;
    observerRegion_ = -1;
    playerGatePosition_ = WorldPosition{-1, 0.0f, 0.0f, playerGatePosition_.valid};
    raidGatePosition_ = WorldPosition{-1, 0.0f, 0.0f, raidGatePosition_.valid};
    actionRecord_ = nullptr;
    playerGates_ = {};
    raidGates_ = {};
    for (auto& slot : quests_)
        if (slot) slot->reset();
    selectedTarget_ = nullptr;
    actionEntity_ = nullptr;
    actionSentient_ = nullptr;
    actionActor_ = nullptr;
    actionStash_ = nullptr;
    for (AreaFlagList* list : {activatedGates_.get(), activatedGatesCarried_.get()})
        if (list) list->clear();
    awaitingWarpConfirm_ = false;
    for (KillHistory& history : spreeHistories_) history.clear();
    lowestHealth_ = 0;
    if (intensity_) intensity_->clear();
    moving_ = false;
    winConfirmed_ = false;
    heardIntroductions_.clear();
    tradeVersion_ = 0;
    confirmedTradeVersion_ = -1;
    outgoingTradeRequest_ = nullptr;
    incomingTradeRequest_ = nullptr;
    tradePartner_ = nullptr;
}

Actor* Player::actionActor() const { return actionActor_.get(); }

// ---- Hooks ----
// The hero's inventory and the market fill these.
void Player::dropSoulStone(int32_t amount) { (void)amount; }
void Player::collectNearbyGold() {}
void Player::updateStamina(float seconds) { (void)seconds; }
void Player::updateHunger(float seconds) { (void)seconds; }
void Player::refreshModifierEffects() {}
void Player::compactPowerups() {}
void Player::giveStartingEquipment() {}
void Player::onThrowItemEvent(Event* event) { (void)event; }
// Gates, warps and trading between players fill these.
void Player::createGate() {}
void Player::onCreateGateEvent(Event* event) { (void)event; }
void Player::onEnterLevel(int32_t area) { (void)area; }
void Player::activateGate(int32_t area) { (void)area; }
