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
#include "server/Player.h"
#include "server/QuestBook.h"
#include "server/ServerSystem.h"
#include "server/Town.h"
#include "server/creatures/Skill.h"
#include "shared/EntityAnimation.h"
#include "worldgen/SpawnSystem.h"

namespace {

constexpr float kPainSoundRange = 500.0f;
// An AI covenant farther than this from its kill leaves the credit to others.
constexpr float kCreditRange = 250.0f;
constexpr float kFadeOutSeconds = 5.0f;
// Half a second longer than the fade, so the corpse is fully transparent before its removal
// begins.
constexpr float kRemoveAfterFadeSeconds = 5.5f;
constexpr float kUndeadSoundRange = 300.0f;
constexpr int32_t kPilesOfMuchMoney = 5;
// From 51 on money is split into piles; 50 still drops as one.
constexpr int32_t kMuchMoney = 51;

// Priorities and loop modes of the death animations.
constexpr int32_t kDyingPriority = 13;
// Dying outranks dead and both outrank idle, so a body that should get up again must have its clip
// stopped first.
constexpr int32_t kDeadPriority = 12;
constexpr int32_t kIdlePriority = 2;

const char* const kUndeadEffect = "EnhancementNewUndead";

// The timer runs for exactly the seconds given.
void runFor(CountdownTimer& timer, float seconds) {
    // Equal ends leave no room for a random length. A negative time becomes 0, which lets the
    // timer run out at once.
    timer.min = timer.max = timer.length = timer.remaining = std::max(seconds, 0.0f);
    timer.running = true;
}

// The killer when it is an actor, else null.
const Actor* killerActor(const Entity* killer) {
    // The type code makes the static cast valid. Players have another code and give null here.
    return killer && killer->getEntityType() == EntityTypeCode::Actor ? static_cast<const Actor*>(killer) : nullptr;
}

// Looks at the rarity alone, while isUniqueMonster() also counts actors that a quest marks as
// unique.
bool isUniqueRarity(int32_t rarity) {
    return rarity == MonsterRarity::Unique || rarity == MonsterRarity::Legend || rarity == MonsterRarity::Boss;
}

}  // namespace

// ---- Hits and credit ----

void Actor::onDamaged(int32_t amount, Entity* attacker, bool overTime, bool silent, bool critical, bool crushing,
                      bool stunning, bool deepWound) {
    Sentient::onDamaged(amount, attacker, overTime, silent, critical, crushing, stunning, deepWound);
    // Without this a sleeping actor would not react, since update() stops early while the flag is
    // off.
    aiActive_ = true;
    addStatusEffectByName("StatusEffectRecentlyHurt", attacker, 1.0f);
    // Only a sentient attacker is hated; a null attacker or another kind of entity does harm
    // without entering the hate list.
    if (dynamic_cast<Sentient*>(attacker)) {
        hate_.addToHateList(attacker);
        hate_.addHate(float(amount), HateKind::Damage, attacker);
    }
    // Recorded before the death test, so the killing blow itself counts toward the credit.
    death_.recordDamage(amount, attacker);
    if (maxHealth() > 0 && health() < 1) {
        // The killer is fixed at the moment of the last hit; onDeath() and dropLoot() read it
        // later, from the next update. The records are cleared only after the pick that needs
        // them, so an actor that comes back starts with an empty tally.
        death_.setKiller(death_.pickKillCredit(attacker));
        death_.clearDamageRecords();
    }
    // Damage over time stays out of this block, or each tick would lower morale and repeat the
    // pain sound.
    if (!overTime) {
        if (!silent && archetype_) changeMorale(archetype_->moraleChangeWhenHurt);
        if (health() > 0 && archetype_ && !archetype_->painSound.empty() && !isGargoyle_)
            Entity::playSoundAt(this, archetype_->painSound, kPainSoundRange, 1.0f);
    }
    if (!hate_.currentTarget()) {
        // A target is sought at once instead of at the next update. If there is still none, the
        // actor was hurt by something it cannot fight, and that has a morale change of its own.
        hate_.chooseTarget(0.0f);
        if (!hate_.currentTarget() && archetype_) changeMorale(archetype_->moraleChangeWhenHurtNoEnemy);
    }
    // The town's rules of a fight between persons arrive with town life.
}

void ActorDeath::recordDamage(int32_t amount, Entity* attacker) {
    // Kept even for an attacker without a covenant, because pickKillCredit() falls back on it.
    lastAttacker_ = attacker;
    Covenant* covenant = attacker ? attacker->getCovenant() : nullptr;
    if (!covenant) return;
    // The two lists run in parallel: entry i of the amounts belongs to entry i of the covenants,
    // so they must grow and be cleared together.
    const auto it = std::find(damageCovenants_.begin(), damageCovenants_.end(), covenant);
    if (it == damageCovenants_.end()) {
        damageCovenants_.push_back(covenant);
        damageAmounts_.push_back(amount);
        return;
    }
    int32_t& total = damageAmounts_[size_t(it - damageCovenants_.begin())];
    // Added in 64 bits and then clamped, so a very long fight cannot overflow the total.
    total = int32_t(std::clamp<int64_t>(int64_t(total) + amount, INT32_MIN, INT32_MAX));
}

void ActorDeath::clearDamageRecords() {
    damageCovenants_.clear();
    damageAmounts_.clear();
}

// The covenant with the most recorded damage wins the kill, which then goes to one of its members.
// Without a winner the attacker itself is the starting point.
Entity* ActorDeath::pickKillCredit(Entity* attacker) {
    Covenant* winner = nullptr;
    int32_t most = 0;
    for (size_t i = 0; i < damageCovenants_.size() && i < damageAmounts_.size(); ++i) {
        Covenant* covenant = damageCovenants_[i];
        if (!covenant) continue;
        // A player covenant counts at any distance. An AI covenant is passed over when it has no
        // leader or its leader is too far away.
        if (!covenant->isPlayerCovenant()) {
            const Entity* head = covenant->getLeader();
            if (!head || owner_.distanceTo(head, false) > kCreditRange) continue;
        }
        // Only a larger amount takes over, so a tie goes to the covenant that struck first: with
        // 40, 60 and 60 the second wins.
        if (!winner || damageAmounts_[i] > most) {
            winner = covenant;
            most = damageAmounts_[i];
        }
    }
    // An attacker from the winning covenant keeps the credit. If the last blow came from outside,
    // the winner's leader gets it.
    Entity* credited = attacker;
    if (winner && winner->getLeader())
        credited = attacker && attacker->getCovenant() == winner ? attacker : winner->getLeader();
    // Credit climbs from an owned entity to its owner and from a follower to its leader, in that
    // order, so a follower's pet ends up crediting the leader.
    if (credited && credited->owner()) credited = credited->owner();
    if (auto* sentient = dynamic_cast<Sentient*>(credited); sentient && sentient->leader())
        credited = sentient->leader();
    // An actor should not be its own killer. The last attacker stands in, and after that the
    // attacker passed in, which may again be the actor when reportOwnDeath() calls.
    if (credited == &owner_) credited = lastAttacker_.get();
    if (credited == &owner_) credited = attacker;
    return credited;
}

// ---- Death ----

void ActorDeath::onDeath() {
    // Loot goes first, because dropLoot() gives no items once killedOnce_ is set at the end of
    // this method.
    dropLoot(true);
    deathState_ = Dying;
    if (gGame) {
        // Timed work the actor had under way must not finish after its death.
        gGame->events().cancelTimedEvent(Sentient::identifyItemEventType, &owner_);
        gGame->events().cancelTimedEvent(Sentient::attackEventType, &owner_);
    }
    owner_.cancelTimedActions();
    owner_.hate().clearHateList();
    // The dead neither walk nor think on.
    owner_.clearCurrentBehavior();
    owner_.movement().stopWalking(true);
    owner_.detachFromLeader();
    Entity* credited = killer_.get();
    // Actors that can be rescued, escorted or given a delivery are reported like unique ones,
    // since quests may hang on them.
    const bool watched =
        owner_.archetype() && (owner_.archetype()->canBeRescued || owner_.archetype()->canReceiveDelivery ||
                               owner_.archetype()->canBeEscorted);
    if (gGame) {
        // A death takes one of these two routes at most: watched or unique actors are reported as
        // kills, other town persons without a covenant are announced. The check for a cleared
        // level follows for every death.
        if (watched || owner_.isUniqueMonster())
            gGame->onMonsterKilled(&owner_, credited);
        else if (owner_.npc() && !owner_.getCovenant())
            gGame->announceDeath(&owner_, credited);
        gGame->checkLevelCleared(&owner_, credited);
        if (owner_.monsterType() && !owner_.monsterType()->triggerOnDeath.empty())
            gGame->quests().fireTrigger(&owner_, &owner_, owner_.monsterType()->triggerOnDeath);
    }
    // Nothing here resets this on resurrection, so a monster that rises and falls again gives no
    // second loot or score.
    killedOnce_ = true;
}

void ActorDeath::dropLoot(bool useRaidFactor) {
    // Covenant guards drop nothing, not even money.
    if (owner_.isCovenantGuard()) return;
    // Money comes before the tests below, so town persons, monsters killed again and those without
    // loot still drop what they carry.
    dropMoney();
    if (owner_.npc() || killedOnce_ || (owner_.archetype() && owner_.archetype()->noLoot)) return;
    Entity* credited = killer_.get();
    // Without a credited killer the raid factor is 0.
    const float raid = credited && useRaidFactor ? credited->getRaidFactor() : 0.0f;
    float extraMoney = owner_.archetype() ? float(owner_.archetype()->lootExtraMoney) : 0.0f;
    float itemsChance = owner_.archetype() ? float(owner_.archetype()->lootExtraItemsChance) : 0.0f;
    float magicChance = owner_.archetype() ? float(owner_.archetype()->lootExtraMagicChance) : 0.0f;
    if (credited) {
        extraMoney += float(credited->getStat(CharacterStat::ExtraMoney));
        itemsChance += float(credited->getStat(CharacterStat::ItemsChance));
        magicChance += float(credited->getStat(CharacterStat::MagicChance));
        // The first follower adds half of its own bonuses: 30 from the killer and 20 from the
        // follower make 40, on top of the archetype's extra.
        if (auto* sentient = dynamic_cast<Sentient*>(credited))
            if (const Sentient* follower = sentient->firstFollower()) {
                extraMoney += float(follower->getStat(CharacterStat::ExtraMoney) / 2);
                itemsChance += float(follower->getStat(CharacterStat::ItemsChance) / 2);
                magicChance += float(follower->getStat(CharacterStat::MagicChance) / 2);
            }
    }
    if (gSpawnSystem) gSpawnSystem->dropMonsterLoot(&owner_, raid, extraMoney, itemsChance, magicChance);
    if (credited) credited->notifyCovenant(&owner_);
}

void ActorDeath::dropMoney() {
    const int32_t money = owner_.stats().get(CharacterStat::Money);
    if (money <= 0) return;
    // Town persons drop one pile however much they carry.
    const int32_t piles = money < kMuchMoney || owner_.npc() ? 1 : kPilesOfMuchMoney;
    const int32_t pile = money / piles;
    if (pile > 0 && gSpawnSystem) {
        for (int32_t i = 0; i < piles; ++i) gSpawnSystem->createMoneyAmount(pile, owner_.position());
        // The rest of the division becomes a pile of its own, so nothing is lost: 53 gives five
        // piles of 10 and one of 3.
        if (money - pile * piles > 0) gSpawnSystem->createMoneyAmount(money - pile * piles, owner_.position());
    }
    // Emptied, so that a second death does not pay out the same money again.
    owner_.stats().set(CharacterStat::Money, 0);
}

// Runs on each update while the actor has no health, and moves at most one state forward each
// time: Alive, Dying, Dead, FadingOut, Removed. Without a dying animation Alive leads straight to
// Dead. resurrect() is the way back to Alive.
void ActorDeath::updateDeath() {
    if (owner_.archetype() && owner_.archetype()->hiddenWhenDead) owner_.setFlags(owner_.flags() | EntityFlag::Hidden);
    switch (deathState_) {
        case Alive:
            onDeath();
            if (!owner_.playAnimation("dying", kDyingPriority, AnimationLoopMode::Hold, false)) enterDeadState();
            break;
        case Dying:
            // The clip is played in Hold mode, so a finished one rests on its end and reports
            // holding. If another animation has replaced it, the state still moves on.
            if (!owner_.isPlayingAnimation("dying") || owner_.animationHolding()) {
                enterDeadState();
                owner_.playAnimation("dead", kDeadPriority, AnimationLoopMode::Loop, false);
            }
            break;
        case Dead:
            // The body lies until the time set by enterDeadState() or startUndeadRise() is over;
            // only then is it settled whether it rises or fades.
            if (!deathTimer_.isExpired()) break;
            if (getCovenantResurrectTime() > 0.0f || willRiseAsUndead()) {
                resurrect();
                // One that cannot be raised tries again when the timer has
                // run once more, not on every tick.
                if (deathState_ == Dead) runFor(deathTimer_, deathTimer_.length);
                break;
            }
            // The fade and the longer removal timer start together; the next state waits for the
            // timer, not for the fade.
            deathState_ = FadingOut;
            runFor(deathTimer_, kRemoveAfterFadeSeconds);
            Entity::fadeTo(&owner_, 0.0f, kFadeOutSeconds);
            break;
        case FadingOut:
            owner_.playAnimation("dead", kDeadPriority, AnimationLoopMode::Loop, false);
            if (deathTimer_.isExpired()) deathState_ = Removed;
            break;
        case Removed:
            // One queued removal is enough.
            if (gGame && !gGame->events().findTimedEvent(Entity::deleteEventType, &owner_))
                gGame->deleteEntity(&owner_, false);
            break;
        default:
            break;
    }
}

void ActorDeath::enterDeadState() {
    // Set before anything else, because willRiseAsUndead() below goes through canBeRaised(), which
    // wants this state.
    deathState_ = Dead;
    const float covenantTime = getCovenantResurrectTime();
    // The first case that fits sets the wait: none for a gargoyle statue, the covenant's
    // resurrection time, the archetype's fade time, or none without an archetype.
    runFor(deathTimer_, owner_.gargoyleStatue() ? 0.0f
                        : covenantTime > 0      ? covenantTime
                        : owner_.archetype()    ? owner_.archetype()->deathFadeTime
                                                : 0.0f);
    // This must follow the timer above, since startUndeadRise() replaces its length with the
    // killer's. A person who will rise is not replaced by a dead body, because the actor itself is
    // still needed.
    if (willRiseAsUndead())
        startUndeadRise();
    else if (owner_.npc() && !owner_.getCovenant() && gGame)
        gGame->replaceWithDeadBody(&owner_);
    // Statues do not use a death skill.
    if (deathSkill_ && !owner_.gargoyleStatue()) Skill::use(deathSkill_, &owner_, &owner_, 0, false);
}

bool ActorDeath::canBeRaised() const {
    // The body must be truly dead and past its dying animation. One that is already fading can
    // still be raised.
    return owner_.archetype() && owner_.archetype()->canBeRaised && !owner_.isGargoyle() &&
           !isUniqueRarity(owner_.monsterRarity()) && owner_.isDead() &&
           (deathState_ == Dead || deathState_ == FadingOut);
}

bool ActorDeath::willRiseAsUndead() const {
    if (!canBeRaised()) return false;
    const Actor* by = killerActor(killer_.get());
    const Sentient* head = by ? by->leader() : nullptr;
    // Only an actor whose archetype names a rise time raises its victims, and not while a player
    // leads it.
    return by && !(head && head->getEntityType() == EntityTypeCode::Player) && by->archetype() &&
           by->archetype()->victimRaiseDeadTime > 0.0f;
}

void ActorDeath::startUndeadRise() {
    const Actor* by = killerActor(killer_.get());
    if (!by || !by->archetype()) return;
    // Overrides the time that enterDeadState() has just set, so the victim rises after the
    // killer's delay.
    runFor(deathTimer_, by->archetype()->victimRaiseDeadTime);
    const std::string& effect = by->archetype()->victimRaiseDeadStatusEffect;
    // The town talks of it only when a town person turns through this one effect; the comparison
    // ignores case.
    if (owner_.npc() && compareNoCase(effect, kUndeadEffect) == 0 && gGame)
        gGame->town().addDynamicNpcChat("NpcTurnedZombie", owner_.getName(), &owner_);
    owner_.addStatusEffectByName(effect, killer_.get(), 1.0f);
}

void ActorDeath::resurrect() {
    // A refusal changes nothing, and updateDeath() sees that by the state still being Dead.
    if (!canBeRaised()) return;
    if (deathState_ == FadingOut) {
        // A fade under way has to be called off and the opacity restored, or the risen actor would
        // go on vanishing.
        deathTimer_.running = false;
        if (gGame) gGame->events().cancelTimedEvent(Entity::fadeToEventType, &owner_);
        owner_.setOpacity(owner_.archetype() ? owner_.archetype()->alpha : 1.0f);
    }
    owner_.setFlags(owner_.flags() & ~EntityFlag::Hidden);
    deathState_ = Alive;
    // State and health must change together. With health still at 0, the next update would find
    // the actor Alive without life and have it die again.
    owner_.setHealth(owner_.maxHealth());
    // The body's "dead" clip outranks idle: it ends first, or the risen
    // would walk and strike lying down.
    owner_.stopCurrentAnimation();
    owner_.playAnimation("idle", kIdlePriority, AnimationLoopMode::Once, false);
    if (Covenant* covenant = owner_.getCovenant()) {
        // A covenant member returns at the raid position, or stays where it fell if that is not
        // valid. Others go to an open spot near their origin, if one is found.
        const WorldPosition raid = covenant->getRaidPosition(&owner_);
        if (raid.valid) owner_.warpTo(raid);
        covenant->onMemberResurrected(&owner_);
    } else if (gGame) {
        WorldPosition spot;
        if (gGame->findOpenSpot(owner_.origin(), spot, 5, &owner_, false, false, false, owner_.collisionMask()))
            owner_.warpTo(spot);
    }
    owner_.setHiddenFromClients(false);
    owner_.setSolid(true);
    // The risen actor is left out of what must fall before its level counts as cleared.
    owner_.setCountsForLevelClear(false);
    if (gGame) gGame->quests().applyQuestStatusEffects(&owner_);
    // The rest concerns only those that came back as undead: a sound for players nearby, and a
    // chance that an uprising quest begins around the killer.
    if (owner_.findStatusEffectByName(kUndeadEffect)) {
        if (gServerSystem)
            gServerSystem->broadcastSound("Sounds/Monsters/Zombie/onsight.wav", owner_.entityNumber(),
                                          owner_.position(), kUndeadSoundRange, 1.0f, false);
        const float chance = gGameData ? gGameData->undeadSpreadUprisingChance : 0.0f;
        if (killer_.get() && randomChance(chance) && gGame && gDatabase)
            gGame->quests().createQuest(gDatabase->findEntry("QuestUprisingUndead"), killer_.get(), nullptr);
    }
    // Grudges from the earlier life end here.
    owner_.hate().clearHateList();
}

float ActorDeath::getCovenantResurrectTime() const {
    const Covenant* covenant = owner_.getCovenant();
    // 0 means that no covenant will bring the actor back; callers test for more than 0.
    return covenant ? covenant->getResurrectTime(&owner_) : 0.0f;
}

void ActorDeath::removeCorpse() {
    // Leaves the living alone, and also bodies their covenant is going to raise. For the others
    // the next updateDeath() deletes the entity, without a fade.
    if (!owner_.isDead() || getCovenantResurrectTime() > 0.0f) return;
    deathState_ = Removed;
}

void Actor::reportOwnDeath() {
    // The actor names itself as attacker, so with no covenant in the records the credit falls to
    // whoever struck it last.
    death_.setKiller(death_.pickKillCredit(this));
    if (gGame) gGame->checkLevelCleared(this, death_.killer());
}

void Actor::notifyCovenant(Entity* entity) {
    Covenant* covenant = getCovenant();
    // Only AI covenants take the items of the fallen on their own; for players nothing is
    // collected here.
    if (covenant && !covenant->isPlayerCovenant()) covenant->takeItemsFrom(entity);
}

// ---- Joining the game ----

void Actor::onAddedToGame(bool loading) {
    Sentient::onAddedToGame(loading);
    // A loaded actor skips the defaults for origin and home, and the new attachments as well.
    if (loading) return;
    // Some creators only store a place: the actor still needs the grid spot
    // it stands on and a home to walk back to.
    if (position().level >= 0) {
        // A level below 0 marks a position that was never set. Values a creator has already given
        // are kept.
        if (origin().level < 0) setOrigin(position());
        if (!hasHomePosition_) setHomePosition(position());
    }
    if (!archetype_ || !archetype_->attachmentsAllowed) return;
    // The same seed makes the same random attachments, after a reload too.
    if (gRandomSystem) gRandomSystem->seed(RandomAttachments, seed_);
    // The type's list goes before the archetype's. Both come after the seeding, so changing the
    // order may change which attachments a given seed yields.
    if (monsterType_) Entity::attachModelsToList(monsterType_->attachments, this);
    Entity::attachModelsToList(archetype_->attachments, this);
}

// ---- Gargoyles ----

void Actor::removeGargoyleEffects() {
    if (gDatabase)
        for (const char* name : {"EnhancementGargoyle", "EnhancementGargoyleStatueTemp", "EnhancementGargoyleStatue"})
            if (const DatabaseEntry* entry = gDatabase->findEntry(name)) removeStatusEffectsByDefinition(entry);
    // The flags are cleared even when no database is there to remove the effects.
    isGargoyle_ = false;
    isGargoyleStatue_ = false;
}

// ---- A killer grows stronger ----

namespace {

// The name a kill's announcement gives an entity.
std::string announcedName(Entity* entity) {
    // An actor goes through getName(), which may generate a personal name; other entities give
    // their plain one, and null gives an empty string.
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
    // A failed roll ends it here, before anything has been spawned or deleted.
    if (chance <= 0.0f || !randomChance(chance)) return;
    if (killer->findStatusEffectByName("EnhancementNewUndead")) return;
    // Each step names the range the replacement is spawned in: Normal grows to Common or Uncommon,
    // these two to Rare or VeryRare, and those to Unique or Legend. The key picks the text of the
    // announcement.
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
    // The killer is not changed itself. A stronger monster of the same type and level is spawned
    // in its place, and the killer is deleted at the end.
    auto* grown = dynamic_cast<Actor*>(gSpawnSystem->spawnMonster(
        killer->stats().get(CharacterStat::Level), killer->monsterType(), killer->position(), lowest, highest));
    if (!grown) return;
    const int32_t grownRarity = grown->monsterRarity();
    // An elite must come out unique, or nothing happens.
    if (elite && grownRarity != MonsterRarity::Unique && grownRarity != MonsterRarity::Legend) {
        // The killer has not been touched yet, so removing the newcomer undoes the whole attempt.
        deleteEntity(grown, true);
        return;
    }
    // Place, origin and facing are carried over, so that the newcomer seems to be the killer grown
    // stronger.
    grown->setPosition(killer->position());
    grown->setOrigin(killer->origin());
    grown->setFacing(killer->facing());
    // The newcomer must be able to act at once, so it may neither stand as a gargoyle statue nor
    // be hidden.
    grown->removeGargoyleEffects();
    grown->setFlags(grown->flags() & ~uint32_t(EntityFlag::Hidden));
    const std::string killerName = announcedName(killer);
    const std::string victimName = announcedName(victim);
    // Only the elite text has a third name, that of the new unique monster.
    const std::string text =
        elite ? makeLocToken(key, "%s %s %s", killerName.c_str(), victimName.c_str(), grown->getName().c_str())
              : makeLocToken(key, "%s %s", killerName.c_str(), victimName.c_str());
    announcer().announce(3, text, true);
    // Comes last, because the killer's place and name are read up to here. A removal still queued
    // is what the first test of this method looks for.
    deleteEntity(killer, false);
}
