// An actor's road from the last hit to the grave or back: who gets the
// credit, the money and loot it drops, the dying and dead animations, the
// corpse that fades and goes, and the ways back (its covenant, or rising as
// its killer's undead).
#include <algorithm>
#include <cmath>

#include "engine/core/RandomSystem.h"
#include "engine/core/StringUtils.h"
#include "engine/data/Database.h"
#include "engine/data/LocalizationTokens.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterArchetypeDefinition.h"
#include "gamedata/MonsterTypeDefinition.h"
#include "server/Actor.h"
#include "server/Announcer.h"
#include "server/Covenant.h"
#include "server/Game.h"
#include "server/QuestBook.h"
#include "server/ServerSystem.h"
#include "server/Town.h"
#include "server/creatures/Player.h"
#include "server/creatures/Skill.h"
#include "shared/EntityAnimation.h"
#include "worldgen/SpawnSystem.h"

namespace {

constexpr float kPainSoundRange = 500.0f;
// An AI covenant farther than this from its kill leaves the credit to others.
constexpr float kCreditRange = 250.0f;
constexpr float kFadeOutSeconds = 5.0f;
constexpr float kRemoveAfterFadeSeconds = 5.5f;
constexpr float kUndeadSoundRange = 300.0f;
constexpr int32_t kPilesOfMuchMoney = 5;
constexpr int32_t kMuchMoney = 51;

// Priorities and loop modes of the death animations.
constexpr int32_t kDyingPriority = 13;
constexpr int32_t kDeadPriority = 12;
constexpr int32_t kIdlePriority = 2;

const char* const kUndeadEffect = "EnhancementNewUndead";

// The timer runs for exactly the seconds given.
void runFor(CountdownTimer& timer, float seconds) {
    timer.min = timer.max = timer.length = timer.remaining = std::max(seconds, 0.0f);
    timer.running = true;
}

bool isUniqueRarity(int32_t rarity) {
    return rarity == MonsterRarity::Unique || rarity == MonsterRarity::Legend || rarity == MonsterRarity::Boss;
}

}  // namespace

// ---- Hits and credit ----

void Actor::onDamaged(int32_t amount, Entity* attacker, bool overTime, bool silent, bool critical, bool crushing,
                      bool stunning, bool deepWound) {
    Sentient::onDamaged(amount, attacker, overTime, silent, critical, crushing, stunning, deepWound);
    aiActive_ = true;
    addStatusEffectByName("StatusEffectRecentlyHurt", attacker, 1.0f);
    if (dynamic_cast<Sentient*>(attacker)) {
        hate_.addToHateList(attacker);
        hate_.addHate(float(amount), HateKind::Damage, attacker);
    }
    recordDamage(amount, attacker);
    if (maxHealth() > 0 && health() < 1) {
        killer_ = pickKillCredit(attacker);
        clearDamageRecords();
    }
    if (!overTime) {
        if (!silent && archetype_) changeMorale(archetype_->moraleChangeWhenHurt);
        if (health() > 0 && archetype_ && !archetype_->painSound.empty() && !isGargoyle_)
            Entity::playSoundAt(this, archetype_->painSound, kPainSoundRange, 1.0f);
    }
    if (!hate_.currentTarget()) {
        hate_.chooseTarget(0.0f);
        if (!hate_.currentTarget() && archetype_) changeMorale(archetype_->moraleChangeWhenHurtNoEnemy);
    }
    // The town's rules of a fight between persons arrive with town life.
}

void Actor::recordDamage(int32_t amount, Entity* attacker) {
    lastAttacker_ = attacker;
    Covenant* covenant = attacker ? attacker->getCovenant() : nullptr;
    if (!covenant) return;
    const auto it = std::find(damageCovenants_.begin(), damageCovenants_.end(), covenant);
    if (it == damageCovenants_.end()) {
        damageCovenants_.push_back(covenant);
        damageAmounts_.push_back(amount);
        return;
    }
    int32_t& total = damageAmounts_[size_t(it - damageCovenants_.begin())];
    total = int32_t(std::clamp<int64_t>(int64_t(total) + amount, INT32_MIN, INT32_MAX));
}

void Actor::clearDamageRecords() {
    damageCovenants_.clear();
    damageAmounts_.clear();
}

Entity* Actor::pickKillCredit(Entity* attacker) {
    Covenant* winner = nullptr;
    int32_t most = 0;
    for (size_t i = 0; i < damageCovenants_.size() && i < damageAmounts_.size(); ++i) {
        Covenant* covenant = damageCovenants_[i];
        if (!covenant) continue;
        if (!covenant->isPlayerCovenant()) {
            const Entity* head = covenant->getLeader();
            if (!head || distanceTo(head, false) > kCreditRange) continue;
        }
        if (!winner || damageAmounts_[i] > most) {
            winner = covenant;
            most = damageAmounts_[i];
        }
    }
    Entity* credited = attacker;
    if (winner && winner->getLeader())
        credited = attacker && attacker->getCovenant() == winner ? attacker : winner->getLeader();
    if (credited && credited->owner()) credited = credited->owner();
    if (auto* sentient = dynamic_cast<Sentient*>(credited); sentient && sentient->leader())
        credited = sentient->leader();
    if (credited == this) credited = lastAttacker_.get();
    if (credited == this) credited = attacker;
    return credited;
}

// ---- Death ----

void Actor::onDeath() {
    dropLoot(true);
    deathState_ = Dying;
    if (gGame) {
        gGame->events().cancelTimedEvent(identifyItemEventType, this);
        gGame->events().cancelTimedEvent(attackEventType, this);
    }
    cancelTimedActions();
    hate_.clearHateList();
    // The dead neither walk nor think on.
    clearCurrentBehavior();
    stopWalking(true);
    detachFromLeader();
    Entity* credited = killer_.get();
    const bool watched =
        archetype_ && (archetype_->canBeRescued || archetype_->canReceiveDelivery || archetype_->canBeEscorted);
    if (gGame) {
        if (watched || isUniqueMonster())
            gGame->onMonsterKilled(this, credited);
        else if (isNpc_ && !getCovenant())
            gGame->announceDeath(this, credited);
        gGame->checkLevelCleared(this, credited);
        if (monsterType_ && !monsterType_->triggerOnDeath.empty())
            gGame->quests().fireTrigger(this, this, monsterType_->triggerOnDeath);
    }
    killedOnce_ = true;
}

void Actor::dropLoot(bool useRaidFactor) {
    if (isCovenantGuard_) return;
    dropMoney();
    if (isNpc_ || killedOnce_ || (archetype_ && archetype_->noLoot)) return;
    Entity* credited = killer_.get();
    const float raid = credited && useRaidFactor ? credited->getRaidFactor() : 0.0f;
    float extraMoney = archetype_ ? float(archetype_->lootExtraMoney) : 0.0f;
    float itemsChance = archetype_ ? float(archetype_->lootExtraItemsChance) : 0.0f;
    float magicChance = archetype_ ? float(archetype_->lootExtraMagicChance) : 0.0f;
    if (credited) {
        extraMoney += float(credited->getStat(CharacterStat::ExtraMoney));
        itemsChance += float(credited->getStat(CharacterStat::ItemsChance));
        magicChance += float(credited->getStat(CharacterStat::MagicChance));
        if (auto* sentient = dynamic_cast<Sentient*>(credited))
            if (const Sentient* follower = sentient->firstFollower()) {
                extraMoney += float(follower->getStat(CharacterStat::ExtraMoney) / 2);
                itemsChance += float(follower->getStat(CharacterStat::ItemsChance) / 2);
                magicChance += float(follower->getStat(CharacterStat::MagicChance) / 2);
            }
    }
    if (gSpawnSystem) gSpawnSystem->dropMonsterLoot(this, raid, extraMoney, itemsChance, magicChance);
    if (credited) credited->notifyCovenant(this);
}

void Actor::dropMoney() {
    const int32_t money = stats().get(CharacterStat::Money);
    if (money <= 0) return;
    const int32_t piles = money < kMuchMoney || isNpc_ ? 1 : kPilesOfMuchMoney;
    const int32_t pile = money / piles;
    if (pile > 0 && gSpawnSystem) {
        for (int32_t i = 0; i < piles; ++i) gSpawnSystem->createMoneyAmount(pile, position());
        if (money - pile * piles > 0) gSpawnSystem->createMoneyAmount(money - pile * piles, position());
    }
    stats().set(CharacterStat::Money, 0);
}

void Actor::updateDeath() {
    if (archetype_ && archetype_->hiddenWhenDead) setFlags(flags() | EntityFlag::Hidden);
    switch (deathState_) {
        case Alive:
            onDeath();
            if (!playAnimation("dying", kDyingPriority, AnimationLoopMode::Hold, false)) enterDeadState();
            break;
        case Dying:
            if (!isPlayingAnimation("dying") || animationHolding()) {
                enterDeadState();
                playAnimation("dead", kDeadPriority, AnimationLoopMode::Loop, false);
            }
            break;
        case Dead:
            if (!deathTimer_.isExpired()) break;
            if (getCovenantResurrectTime() > 0.0f || willRiseAsUndead()) {
                resurrect();
                // One that cannot be raised tries again when the timer has
                // run once more, not on every tick.
                if (deathState_ == Dead) runFor(deathTimer_, deathTimer_.length);
                break;
            }
            deathState_ = FadingOut;
            runFor(deathTimer_, kRemoveAfterFadeSeconds);
            Entity::fadeTo(this, 0.0f, kFadeOutSeconds);
            break;
        case FadingOut:
            playAnimation("dead", kDeadPriority, AnimationLoopMode::Loop, false);
            if (deathTimer_.isExpired()) deathState_ = Removed;
            break;
        case Removed:
            // One queued removal is enough.
            if (gGame && !gGame->events().findTimedEvent(Entity::deleteEventType, this))
                gGame->deleteEntity(this, false);
            break;
        default:
            break;
    }
}

void Actor::enterDeadState() {
    deathState_ = Dead;
    const float covenantTime = getCovenantResurrectTime();
    runFor(deathTimer_, isGargoyleStatue_  ? 0.0f
                        : covenantTime > 0 ? covenantTime
                        : archetype_       ? archetype_->deathFadeTime
                                           : 0.0f);
    if (willRiseAsUndead())
        startUndeadRise();
    else if (isNpc_ && !getCovenant() && gGame)
        gGame->replaceWithDeadBody(this);
    if (deathSkill_ && !isGargoyleStatue_) Skill::use(deathSkill_, this, this, 0, false);
}

bool Actor::canBeRaised() const {
    return archetype_ && archetype_->canBeRaised && !isGargoyle_ && !isUniqueRarity(rarity_) && isDead() &&
           (deathState_ == Dead || deathState_ == FadingOut);
}

bool Actor::willRiseAsUndead() const {
    if (!canBeRaised()) return false;
    const auto* by = dynamic_cast<const Actor*>(killer_.get());
    return by && !dynamic_cast<const Player*>(by->leader()) && by->archetype_ &&
           by->archetype_->victimRaiseDeadTime > 0.0f;
}

void Actor::startUndeadRise() {
    const auto* by = dynamic_cast<Actor*>(killer_.get());
    if (!by || !by->archetype_) return;
    runFor(deathTimer_, by->archetype_->victimRaiseDeadTime);
    const std::string& effect = by->archetype_->victimRaiseDeadStatusEffect;
    if (isNpc_ && compareNoCase(effect, kUndeadEffect) == 0 && gGame)
        gGame->town().addDynamicNpcChat("NpcTurnedZombie", getName(), this);
    addStatusEffectByName(effect, killer_.get(), 1.0f);
}

void Actor::resurrect() {
    if (!canBeRaised()) return;
    if (deathState_ == FadingOut) {
        deathTimer_.running = false;
        if (gGame) gGame->events().cancelTimedEvent(Entity::fadeToEventType, this);
        setOpacity(archetype_ ? archetype_->alpha : 1.0f);
    }
    setFlags(flags() & ~EntityFlag::Hidden);
    deathState_ = Alive;
    setHealth(maxHealth());
    // The body's "dead" clip outranks idle: it ends first, or the risen
    // would walk and strike lying down.
    stopCurrentAnimation();
    playAnimation("idle", kIdlePriority, AnimationLoopMode::Once, false);
    if (Covenant* covenant = getCovenant()) {
        const WorldPosition raid = covenant->getRaidPosition(this);
        if (raid.valid) warpTo(raid);
        covenant->onMemberResurrected(this);
    } else if (gGame) {
        WorldPosition spot;
        if (gGame->findOpenSpot(origin(), spot, 5, this, false, false, false, collisionMask())) warpTo(spot);
    }
    setHiddenFromClients(false);
    setSolid(true);
    countsForLevelClear_ = false;
    if (gGame) gGame->quests().applyQuestStatusEffects(this);
    if (findStatusEffectByName(kUndeadEffect)) {
        if (gServerSystem)
            gServerSystem->broadcastSound("Sounds/Monsters/Zombie/onsight.wav", entityNumber(), position(),
                                          kUndeadSoundRange, 1.0f, false);
        const float chance = gGameData ? gGameData->undeadSpreadUprisingChance : 0.0f;
        if (killer_.get() && randomChance(chance) && gGame && gDatabase)
            gGame->quests().createQuest(gDatabase->findEntry("QuestUprisingUndead"), killer_.get(), nullptr);
    }
    hate_.clearHateList();
}

float Actor::getCovenantResurrectTime() const {
    const Covenant* covenant = getCovenant();
    return covenant ? covenant->getResurrectTime(this) : 0.0f;
}

void Actor::removeCorpse() {
    if (!isDead() || getCovenantResurrectTime() > 0.0f) return;
    deathState_ = Removed;
}

void Actor::reportOwnDeath() {
    killer_ = pickKillCredit(this);
    if (gGame) gGame->checkLevelCleared(this, killer_.get());
}

void Actor::notifyCovenant(Entity* entity) {
    Covenant* covenant = getCovenant();
    if (covenant && !covenant->isPlayerCovenant()) covenant->takeItemsFrom(entity);
}

// ---- Joining the game ----

void Actor::onAddedToGame(bool loading) {
    Sentient::onAddedToGame(loading);
    if (loading) return;
    // Some creators only store a place: the actor still needs the grid spot
    // it stands on and a home to walk back to.
    if (position().level >= 0) {
        if (origin().level < 0) setOrigin(position());
        if (!hasHomePosition_) setHomePosition(position());
    }
    if (!archetype_ || !archetype_->attachmentsAllowed) return;
    // The same seed makes the same random attachments, after a reload too.
    if (gRandomSystem) gRandomSystem->seed(RandomAttachments, seed_);
    if (monsterType_) Entity::attachModelsToList(monsterType_->attachments, this);
    Entity::attachModelsToList(archetype_->attachments, this);
}

// ---- Gargoyles ----

void Actor::removeGargoyleEffects() {
    if (gDatabase)
        for (const char* name : {"EnhancementGargoyle", "EnhancementGargoyleStatueTemp", "EnhancementGargoyleStatue"})
            if (const DatabaseEntry* entry = gDatabase->findEntry(name)) removeStatusEffectsByDefinition(entry);
    isGargoyle_ = false;
    isGargoyleStatue_ = false;
}

// ---- A killer grows stronger ----

namespace {

// The name a kill's announcement gives an entity.
std::string announcedName(Entity* entity) {
    if (auto* actor = dynamic_cast<Actor*>(entity)) return actor->getName();
    return entity ? entity->name() : std::string();
}

}  // namespace

void Game::announceMonsterUpgrade(Entity* victim, Actor* killer) {
    // A killer already giving way to a stronger one grows no more.
    if (!victim || !killer || events().findTimedEvent(Entity::deleteEventType, killer)) return;
    const int32_t rarity = killer->monsterRarity();
    // A unique killer stays as it is; the quests that watch it hear of its
    // kill with their own work.
    if (rarity >= MonsterRarity::Unique) return;
    auto* fallen = dynamic_cast<Sentient*>(victim);
    if (!fallen) return;
    if (killer->isPet() || killer->npc() || killer->gargoyleStatue() || killer->isInanimate() ||
        killer->isUniqueMonster())
        return;
    // No chance draws nothing, so kills that cannot upgrade leave the stream alone.
    const float chance = fallen->getKillerUpgradeChance();
    if (chance <= 0.0f || !randomChance(chance)) return;
    if (killer->findStatusEffectByName("EnhancementNewUndead")) return;
    int32_t lowest = 0, highest = 0;
    const char* key = nullptr;
    const bool elite = rarity == MonsterRarity::Rare || rarity == MonsterRarity::VeryRare;
    if (rarity == MonsterRarity::Normal) {
        lowest = MonsterRarity::Common, highest = MonsterRarity::Uncommon, key = "NormalMonsterUpgrade";
    } else if (rarity == MonsterRarity::Common || rarity == MonsterRarity::Uncommon) {
        lowest = MonsterRarity::Rare, highest = MonsterRarity::VeryRare, key = "ChampionMonsterUpgrade";
    } else if (elite) {
        lowest = MonsterRarity::Unique, highest = MonsterRarity::Legend, key = "EliteMonsterUpgrade";
    } else {
        return;
    }
    if (!gSpawnSystem || !killer->monsterType()) return;
    auto* grown = dynamic_cast<Actor*>(gSpawnSystem->spawnMonster(
        killer->stats().get(CharacterStat::Level), killer->monsterType(), killer->position(), lowest, highest));
    if (!grown) return;
    const int32_t grownRarity = grown->monsterRarity();
    // An elite must come out unique, or nothing happens.
    if (elite && grownRarity != MonsterRarity::Unique && grownRarity != MonsterRarity::Legend) {
        deleteEntity(grown, true);
        return;
    }
    grown->setPosition(killer->position());
    grown->setOrigin(killer->origin());
    grown->setFacing(killer->facing());
    grown->removeGargoyleEffects();
    grown->setFlags(grown->flags() & ~uint32_t(EntityFlag::Hidden));
    const std::string killerName = announcedName(killer);
    const std::string victimName = announcedName(victim);
    const std::string text =
        elite ? makeLocToken(key, "%s %s %s", killerName.c_str(), victimName.c_str(), grown->getName().c_str())
              : makeLocToken(key, "%s %s", killerName.c_str(), victimName.c_str());
    announcer().announce(3, text, true);
    deleteEntity(killer, false);
}
