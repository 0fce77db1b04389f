// The hero's update, its moves, the current action its client asked for,
// the automatic target and attack, and its view of inventory groups.
#include <cstdio>

#include "engine/core/RandomSystem.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "server/Actor.h"
#include "server/Covenant.h"
#include "server/Diplomacy.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/PlayerTrades.h"
#include "server/Quest.h"
#include "server/Vendor.h"
#include "server/creatures/Projectile.h"
#include "server/objects/Item.h"
#include "server/objects/Stash.h"
#include "worldgen/World.h"

namespace {

constexpr int32_t kDayMilliseconds = 86400000;
// A move shorter than this is no move.
constexpr float kMinimumMove = 0.01f;

bool aliveOrLifeless(const Entity* entity) { return entity && (entity->maxHealth() < 1 || entity->health() > 0); }

bool isStartUse(int32_t code) { return code == PlayerActionCode::StartUse || code == PlayerActionCode::StartUseOther; }

bool isUseAtOnce(int32_t code) {
    return code == PlayerActionCode::UseAtOnce || code == PlayerActionCode::UseAtOnceOther;
}

bool isUseCode(int32_t code) { return isStartUse(code) || isUseAtOnce(code); }

float gridSize() { return gGameData ? gGameData->gridWidth : 0.0f; }

}  // namespace

// ---- The update ----

namespace {

bool holdsBow(const Player& hero) {
    const ItemBase* weapon = hero.getItem(InventoryGroupIndex::Equipment, EquipedLocation::HandPrimary);
    return weapon && weapon->basicType == ItemRequirement::WeaponBow;
}

void updateLivingAnimation(Player& hero) {
    const bool bow = holdsBow(hero);
    if (hero.moving()) {
        hero.playAnimation(bow ? "walkBow" : "walk", AnimationPriority::Movement, AnimationLoopMode::Loop, false);
        return;
    }
    const bool force = hero.animationPriority() == AnimationPriority::Movement;
    hero.playAnimation(bow ? "idleBow" : "idle", AnimationPriority::Idle, AnimationLoopMode::Loop, force);
}

void updateDeadAnimation(Player& hero) {
    if (hero.dyingStage() == 0) {
        hero.playAnimation(holdsBow(hero) ? "dyingBow" : "dying", AnimationPriority::Dying, AnimationLoopMode::Hold,
                           false);
        hero.setDyingStage(1);
    }
    if (hero.animationFinished()) {
        const bool started =
            hero.playAnimation("dead", AnimationPriority::HighestPriority, AnimationLoopMode::Loop, false);
        if (started || hero.isPlayingAnimation("dead")) hero.setDyingStage(2);
    }
}

// Near death first, then close call; the lowest health since the last of
// either bonus is what counts.
void checkNearDeathAndCloseCall(Player& hero) {
    if (!gGameData) return;
    struct Bonus {
        int32_t score, minHealth, maxHealth;
        const char* key;
    };
    const Bonus bonuses[] = {
        {gGameData->bonusNearDeathScore, gGameData->bonusNearDeathMinHealth, gGameData->bonusNearDeathMaxHealth,
         "BonusNearDeath"},
        {gGameData->bonusCloseCallScore, gGameData->bonusCloseCallMinHealth, gGameData->bonusCloseCallMaxHealth,
         "BonusCloseCall"},
    };
    for (const Bonus& bonus : bonuses) {
        if (bonus.score <= 0) continue;
        if (hero.lowestHealth() < 1 || hero.health() < hero.lowestHealth()) hero.setLowestHealth(hero.health());
        if (hero.lowestHealth() >= 1 && hero.lowestHealth() <= bonus.minHealth && hero.health() > bonus.maxHealth) {
            hero.awardBonus(std::string(), bonus.key, bonus.score);
            hero.setLowestHealth(0);
        }
    }
}

}  // namespace

void Player::update(float seconds) {
    if (!aliveOrLifeless(autoTarget_.get())) autoTarget_ = findAutoTarget();
    Entity* object = actionEntity_.get();
    if (object && object->isDead() && isStartUse(actionCode_)) object->stopUse(this);
    Sentient::update(seconds);
    if (gGame) gGame->trades().checkOfferedGoods(this);

    funStats_.addCapped(CharacterFunStat::TimePlayedMilliSeconds, int32_t(seconds * 1000.0f), 0);
    if (funStats_.get(CharacterFunStat::TimePlayedMilliSeconds) > kDayMilliseconds) {
        funStats_.subtractFloored(CharacterFunStat::TimePlayedMilliSeconds, kDayMilliseconds);
        funStats_.add(CharacterFunStat::TimePlayedDays, 1);
    }

    if (maxHealth() < 1 || health() >= 1) {
        updateLivingAnimation(*this);
        const bool stealthed = entityStates() & (1u << EntityState::Stealthed);
        if (gGameData && gGameData->autoAttack && actionCode_ == PlayerActionCode::Attack && !hasFocusEffect() &&
            !stealthed)
            autoAttackStep();
        // The quests' own update comes with the quest work; an empty slot
        // has nothing to do.
        checkNearDeathAndCloseCall(*this);
        intensity_->decay(seconds);
        updateStamina(seconds);
        updateHunger(seconds);
    } else {
        updateDeadAnimation(*this);
    }
}

// ---- Moves ----

void Player::setPosition(const WorldPosition& where) {
    if (position().withinDistance(where, kMinimumMove)) return;
    if (position().level == 0 && where.level != 0 &&
        !getItem(InventoryGroupIndex::Equipment, EquipedLocation::HandPrimary)) {
        char line[96];
        std::snprintf(line, sizeof line, "msg %d \"%s\" %d", 4, "$$NoWeaponEquipped$$", 1);
        sendTextToClient(line);
    }
    Sentient::setPosition(where);
    if (gWorld && gWorld->isBuilt() && entityNumber() >= 0) {
        int32_t region = -1;
        gWorld->updateObserver(entityNumber(), position(), &region);
        if (region != observerRegion_) observerRegion_ = region;
    }
    raiseEvent(1, nullptr);
    autoTarget_ = nullptr;
    onEnterLevel(position().level);
    collectNearbyGold();
    touchNearbyProjectiles();
}

void Player::touchNearbyProjectiles() {
    if (!gGame) return;
    std::vector<Entity*> near;
    gGame->queryEntitiesNear(position(), Projectile::kTouchDistance, false, near);
    // Touching may remove a projectile: the list holds safe pointers.
    std::vector<SafePointer<Entity>> projectiles;
    for (Entity* e : near)
        if (e->getEntityType() == EntityTypeCode::Projectile) projectiles.emplace_back(e);
    for (const SafePointer<Entity>& pointer : projectiles)
        if (auto* projectile = static_cast<Projectile*>(pointer.get())) projectile->touch(this);
}

// ---- The current action ----

void Player::setAction(int32_t code, int32_t index) {
    Entity* entity = nullptr;
    Covenant* record = nullptr;
    if (code == PlayerActionCode::CovenantRecord) {
        if (gGame && index >= 0 && index < gGame->diplomacy().getCovenantCount())
            record = gGame->diplomacy().getCovenant(index);
    } else if (gGame && index >= 0 && index < Game::kEntitySlots) {
        entity = gGame->getEntity(index);
    }
    // Using an object reaches only one of the hero's own level within two
    // grid cells, edge to edge; from anywhere else the action is stored
    // with nothing attached. The distance is the client's own measure of
    // reach, to the object's placed origin (on a large object it can lie
    // well apart from its position): a hero the client walked into reach
    // must not be refused.
    if (entity && isUseCode(code)) {
        const WorldPosition& reachPoint =
            entity->origin().level == entity->position().level ? entity->origin() : entity->position();
        if (entity->position().level != position().level ||
            vec2Length(position().offsetTo(reachPoint)) - radius() - entity->radius() > 2.0f * gridSize()) {
            entity = nullptr;
            index = -1;
        }
    }
    if (code == actionCode_ && entity == actionEntity_.get() && record == actionRecord_) return;
    if (isStartUse(actionCode_))
        if (Entity* old = actionEntity_.get()) old->stopUse(this);
    actionCode_ = code;
    setActionEntity(code == PlayerActionCode::CovenantRecord ? -1 : index);
    actionRecord_ = record;
    Entity* target = actionEntity_.get();
    if (!target) return;
    if (isStartUse(code)) {
        setMoving(false);
        target->startUse(this);
    } else if (isUseAtOnce(code)) {
        target->use(this);
    }
}

void Player::setActionEntity(int32_t index) {
    Entity* entity = gGame && index >= 0 && index < Game::kEntitySlots ? gGame->getEntity(index) : nullptr;
    actionEntity_ = entity;
    if (entity != selectedTarget_.get()) {
        if (Entity* old = selectedTarget_.get()) old->removeCombatOpponent(this);
        selectedTarget_ = entity;
        if (entity && isEnemy(entity)) entity->addCombatOpponent(this);
    }
    actionSentient_ = dynamic_cast<Sentient*>(entity);
    actionActor_ = dynamic_cast<Actor*>(entity);
    actionStash_ = dynamic_cast<Stash*>(entity);
    // A vendor stocks up and turns to the hero who opens its goods.
    if (auto* vendor = dynamic_cast<Vendor*>(entity)) vendor->updateForCustomer(this);
}

Entity* Player::getCurrentTarget() const {
    if (aliveOrLifeless(selectedTarget_.get())) return selectedTarget_.get();
    if (actionCode_ == PlayerActionCode::Attack && aliveOrLifeless(autoTarget_.get())) return autoTarget_.get();
    return nullptr;
}

void Player::autoAttackStep() {
    Entity* target = getCurrentTarget();
    if (!target || !isEnemy(target)) return;
    if (!(distanceTo(target, true) < 2.0f * gridSize())) return;
    if (actionTimer().running && actionTimer().remaining > 0.0f) return;
    startAttack();
    const float seconds = float(getStat(CharacterStat::AttackSpeed)) / 1000.0f * randomFloatRange(0, 0.95f, 1.05f);
    actionTimer().running = true;
    actionTimer().length = seconds;
    actionTimer().remaining = seconds;
    noticeEnemyWithFollowers(target);
}

void Player::requestUseSkill(const WorldPosition& target, int32_t tree, int32_t skill, Entity* targetEntity) {
    skillTargetPosition_ = target;
    if (isStartUse(actionCode_))
        if (Entity* object = actionEntity_.get()) object->stopUse(this);
    useSkillByIndex(tree, skill, targetEntity);
}

// ---- Inventory groups ----

InventorySlotGroup* Player::getInventoryGroup(int32_t group) {
    // The linked groups show what the current action opens.
    using Group = InventoryGroupIndex::Value;
    if (group >= Group::LootBag1 && group <= Group::LootBag8) {
        // Only a stash's window opens bags here. A trade partner's bags stay
        // unshown: what walks a hero's groups takes an unlinked one for the
        // hero's own.
        const auto* stash = dynamic_cast<const Stash*>(actionStash_.get());
        return actionCode_ == PlayerActionCode::Loot && stash ? Stash::mapGroup(this, group, stash) : nullptr;
    }
    if (group != Group::Loot) return Sentient::getInventoryGroup(group);
    Sentient* other = actionSentient_.get();
    switch (actionCode_) {
        case PlayerActionCode::Loot:
            // The other's own group, never its view: two heroes looting each
            // other would ask each other for ever.
            if (other) return other->Sentient::getInventoryGroup(group);
            if (const auto* stash = dynamic_cast<const Stash*>(actionStash_.get()))
                return Stash::mapGroup(this, group, stash);
            return nullptr;
        case PlayerActionCode::PartyEquipment:
            return other ? other->Sentient::getInventoryGroup(Group::Equipment) : nullptr;
        case PlayerActionCode::CovenantHouse: {
            const Entity* entity = actionEntity_.get();
            Covenant* covenant = entity ? entity->getCovenant() : nullptr;
            return covenant ? covenant->getInventoryGroup(Group::House) : nullptr;
        }
        case PlayerActionCode::Trade:
            if (Player* partner = gGame ? gGame->trades().partnerOf(this) : nullptr) return partner->refreshTradeView();
            // A vendor trades from its stock: its own group is its trade view.
            if (dynamic_cast<Vendor*>(other)) return other->Sentient::getInventoryGroup(group);
            return nullptr;
        case PlayerActionCode::CovenantRecord:
            return actionRecord_ ? actionRecord_->getInventoryGroup(Group::Stash) : nullptr;
        default:
            return nullptr;
    }
}

void Player::useInventoryItem(int32_t group, int32_t slot) {
    if (isDead() || group == InventoryGroupIndex::Loot) return;
    const ItemBase* item = getItem(group, slot);
    if (item && item->canBeUsedFlag && !item->useStatChanges) funStats_.add(CharacterFunStat::PowerupsUsed, 1);
    Inventory::useItem(slot, inventory(), group, this, this);
    compactPowerups();
    refreshAfterEquipmentChange();
}
