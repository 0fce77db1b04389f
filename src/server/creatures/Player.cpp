// The hero's object: construction, the reset between worlds, destruction
// and its listener class.
#include "server/Player.h"

#include "engine/data/EventSystem.h"
#include "gamedata/GameData.h"
#include "server/Actor.h"
#include "server/Game.h"
#include "server/GameSystems.h"
#include "server/PlayerCovenant.h"
#include "server/PlayerTrades.h"
#include "server/Quest.h"
#include "server/objects/Item.h"
#include "worldgen/AreaFlagList.h"
#include "worldgen/World.h"

// While this is null, registerHandlers() does nothing and getListenerClass() answers with the
// class of Sentient.
ListenerClass* Player::listenerClass = nullptr;
Event* Player::throwItemEventType = nullptr;

// Must run before registerHandlers(), which reads throwItemEventType and would otherwise pass a
// null event.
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
    if (gGameData) {
        setBaseLightIntensity(gGameData->playerBaseLightIntensity);
        const Color& light = gGameData->playerLightColor;
        const float color[3] = {light.red, light.green, light.blue};
        setBaseLightColor(color);
    }
    // A database without a first class (the bare test worlds) leaves the
    // hero classless rather than reporting an unknown class.
    if (gGameData && gGameData->getCharacterClass(0)) {
        setClass(0, true);
        applyClassBaseAttributes();
    }
    // The order matters: class attributes first, then the stats, and only then the health, which
    // is filled to the resulting maximum.
    recalculateStats(false);
    setHealth(maxHealth());
    inventory()->setOwner(this);
    setInventoryGroupSizes();
    // Marks the loot groups as views of what the current action opens, since code that walks a
    // hero's groups takes an unlinked one for the hero's own. The qualified call reaches the
    // inventory's own group rather than any override's answer.
    for (int32_t group = InventoryGroupIndex::Loot; group <= InventoryGroupIndex::LootBag8; ++group)
        if (InventorySlotGroup* own = inventory()->InventoryBase::getGroup(group)) own->linked = true;
    addStatusEffectByName("StatusEffectBasicRegen", this, 1.0f);
    funStats_.set(CharacterFunStat::StrongestMonsterDefeated, -1);
    funStats_.set(CharacterFunStat::StrongestMonsterKilledBy, -1);
    funStats_.set(CharacterFunStat::WeakestMonsterKilledBy, -1);
    for (auto& slot : quests_) {
        slot = std::make_unique<Quest>();
        slot->setPlayerQuest(true);
    }
    // The timer list holds addresses of this object's members, so a hero must not be copied or
    // moved in memory.
    for (CountdownTimer& timer : itemTimers_) timers().push_back(&timer);
    activatedGates_ = std::make_unique<AreaFlagList>(false);
    activatedGatesCarried_ = std::make_unique<AreaFlagList>(true);
    if (gFactionSystem) setFactionIndex(gFactionSystem->playerFaction());
    intensity_ = std::make_unique<IntensityTracker>();
    timers().push_back(&staminaPauseTimer_);
    setCollisionMask(CollisionMask::Player);
    finalFlag_ = true;
    // Comes last so that it also resets the quests, gate lists and intensity tracker made above.
    resetTransientState();
}

Player::~Player() {
    // Runs while the members still exist, and lets the trades drop this hero before its memory
    // goes.
    resetTransientState();
    // The covenant outlives its hero in a restarting or cleared world.
    if (auto* own = dynamic_cast<PlayerCovenant*>(covenant_); own && own->getPlayer() == this) own->setPlayer(nullptr);
    covenant_ = nullptr;
    // The Game lets go of a leaver's observer when it leaves the table; a
    // hero deleted while still in it lets go here. A slot that another
    // entity has taken since is that one's.
    const int32_t number = entityNumber();
    if (gWorld && number >= 0 && (!gGame || gGame->getEntity(number) == this)) gWorld->removeObserver(number);
}

// Clears what belongs to one world or one action; stats and inventory are left alone. The
// constructor and destructor call it too, hence the null checks on the owned objects and on the
// game.
void Player::resetTransientState() {
    actionCode_ = PlayerActionCode::None;
    observerRegion_ = -1;
    // Level -1 means no place; the valid flag alone is carried over from the old position.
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
    // A value below 1 means no low has been noted, so the near-death check starts again from the
    // current health.
    lowestHealth_ = 0;
    if (intensity_) intensity_->clear();
    moving_ = false;
    winConfirmed_ = false;
    heardIntroductions_.clear();
    if (gGame) gGame->trades().resetHero(this);
}

// Null when the action's entity is no Actor, or when that entity has since been removed, so
// callers must check it each time.
Actor* Player::actionActor() const { return actionActor_.get(); }
