/*
 * Owns the world's covenants and carries out the treaties, trade routes and raids between them,
 * writing each change to both sides. A covenant's index is its place in the list and the key under
 * which the others keep their relation to it. setTreaty is the centre: it stores the treaty, tells
 * the news and lets wars and pacts draw in further covenants, which leads back into setTreaty
 * until nothing changes any more. The tick runs the timers, updates the covenants, collects upkeep
 * and tests for the world's end, whose stages are kept in flags. Solved quests and kills feed the
 * records for the win text.
 */
#include "server/Diplomacy.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Print.h"
#include "engine/core/RandomSystem.h"
#include "engine/data/LocalizationTokens.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterArchetypeDefinition.h"
#include "gamedata/MonsterTypeDefinition.h"
#include "gamedata/NameTables.h"
#include "gamedata/QuestDefinition.h"
#include "gamedata/TreatyTexts.h"
#include "server/Actor.h"
#include "server/Announcer.h"
#include "server/Covenant.h"
#include "server/Game.h"
#include "server/GameHelpers.h"
#include "server/GameRules.h"
#include "server/GameSystems.h"
#include "server/Player.h"
#include "server/PlayerRoster.h"
#include "server/Quest.h"
#include "server/Sentient.h"
#include "server/Spawner.h"

namespace {
// The absolute-influence stat is the covenant's influence total.
constexpr int32_t kAbsoluteInfluence = 3;

}  // namespace

// The list owns its covenants; null entries are harmless to delete.
Diplomacy::~Diplomacy() {
    for (Covenant* covenant : covenants_) delete covenant;
}

void Diplomacy::clear() {
    worldEnded_ = townSavedDone_ = alliedVictoryOffered_ = false;
    worldWon_ = worldLost_ = awaitingWinConfirm_ = winConfirmed_ = false;
    // Frees all sites again without restoring their order. The draws have shuffled the list, but
    // as a site is drawn at random among the free ones, the order does not matter.
    sitesFree_ = int32_t(sites_.size());
    aiCovenantCount_ = 0;
    for (Covenant* covenant : covenants_) delete covenant;
    covenants_.clear();
    records_ = WorldRecords{};
}

void Diplomacy::applyRules(const GameRules& rules) {
    // The list and its free count are set together, as takeCovenantPosition refuses a count larger
    // than the list.
    sites_ = rules.covenantSites;
    sitesFree_ = int32_t(sites_.size());
}

void Diplomacy::reloadFactions() {
    if (!gFactionSystem) return;
    gFactionSystem->clearFactions();
    gFactionSystem->loadFactions();
}

// ---- Covenants ----
bool Diplomacy::addCovenant(Covenant* covenant) {
    if (!covenant) return false;
    if (covenants_.size() >= size_t(Covenant::kMaxCovenants)) {
        printError("A world holds at most %d covenants; %s is left out\n", Covenant::kMaxCovenants,
                   covenant->getDisplayName().c_str());
        return false;
    }
    // The index must equal the place in the list, so it is set just before the push. From here on
    // Diplomacy deletes the covenant; after a false result it still belongs to the caller.
    covenant->index = int32_t(covenants_.size());
    covenants_.push_back(covenant);
    return true;
}

std::string Diplomacy::getCovenantName(int32_t index) const {
    const Covenant* covenant = getCovenant(index);
    return covenant ? formatCovenantName(covenant) : std::string();
}

namespace {
using Treaty = CovenantTreaty::Value;

// Outside the relation table a treaty reads as Peace.
int32_t treatyToward(Covenant* from, const Covenant* to) {
    return from && to && to->index >= 0 && to->index < CovenantBase::kMaxRelations ? from->getTreaty(to->index)
                                                                                   : int32_t(Treaty::Peace);
}

// The treaties whose end is worth telling the other covenants about, and which setTreaty words as
// cancelled and not as a new peace.
bool isPact(int32_t treaty) {
    return treaty == Treaty::NonAggressionPact || treaty == Treaty::MutualProtectionPact || treaty == Treaty::Alliance;
}

// A raid counts as war, so a covenant already raiding is not called to war a second time.
bool isWar(int32_t treaty) { return treaty == Treaty::War || treaty == Treaty::Raid; }

std::string treatyName(int32_t treaty) { return gGameData ? gGameData->formatTreatyName(treaty) : std::string(); }

std::string routeName(int32_t size) { return gGameData ? gGameData->formatTradeRouteName(size) : std::string(); }
}  // namespace

// Changes the treaty in both tables, with the first covenant as the one who acts. The order is:
// note the old treaties, turn war into a raid where one is on, stop if nothing changes, warn about
// a broken pact, store, announce, and last let others react. The flag silent leaves out the
// announcement but none of the effects.
void Diplomacy::setTreaty(int32_t actorIndex, int32_t otherIndex, int32_t treaty, bool silent) {
    Covenant* x = getCovenant(actorIndex);
    Covenant* y = getCovenant(otherIndex);
    if (!x || !y || x == y || x->destroyed || y->destroyed) return;
    // The first treaty order from a covenant with a player in it marks the players as having left
    // town; the outer test keeps this to one time.
    if (!game_.roster().hasPlayerLeftTown())
        for (Player* player : game_.roster().players())
            if (player && player->getCovenant() == x) game_.roster().markPlayerLeftTown();
    const int32_t oldX = x->getTreaty(otherIndex);
    const int32_t oldY = y->getTreaty(actorIndex);
    // War on the covenant one raids, or that raids one, is the raid.
    if (treaty == Treaty::War && (x->raidTarget == otherIndex || y->raidTarget == actorIndex)) {
        treaty = Treaty::Raid;
        silent = true;
    }
    // This ends the chain of covenants calling each other to war: a pair that already has the
    // treaty on both sides goes no further. If just one side differs, the change is still made.
    if (oldX == treaty && oldY == treaty) return;
    // Sent before the tables change, so covenants reacting to it still find the old treaty there.
    if (isPact(oldY) && (treaty == Treaty::Peace || isWar(treaty))) notifyTreatyCancelled(x, y, oldY);
    // Both sides are stored before the effects below run, because those call setTreaty again and
    // read these tables to see who is already at war.
    x->setTreatyWithTime(otherIndex, treaty, game_.clock());
    y->setTreatyWithTime(actorIndex, treaty, game_.clock());
    Announcer& announcer = game_.announcer();
    const std::string xName = getCovenantName(actorIndex), yName = getCovenantName(otherIndex);
    if (!silent) {
        switch (treaty) {
            case Treaty::War:
                announcer.announceCovenantNews(0,
                                               makeLocToken("XDeclaresWarOnY", "%s %s %s", xName.c_str(),
                                                            treatyName(Treaty::War).c_str(), yName.c_str()),
                                               y);
                break;
            case Treaty::Peace:
                // Peace has two meanings: after a pact it is a cancellation, otherwise an end to
                // hostilities.
                if (isPact(oldX))
                    announcer.announce(3,
                                       makeLocToken("XCancelledTreatyWithY", "%s %s %s", xName.c_str(),
                                                    treatyName(oldX).c_str(), yName.c_str()),
                                       true);
                else
                    announcer.announce(3, makeLocToken("XAndYDeclarePeace", "%s %s", xName.c_str(), yName.c_str()),
                                       true);
                break;
            case Treaty::Alliance:
                announcer.announce(3,
                                   makeLocToken("XAndYHaveForgedAnAlliance", "%s %s %s", xName.c_str(), yName.c_str(),
                                                treatyName(Treaty::Alliance).c_str()),
                                   true);
                break;
            case Treaty::NonAggressionPact:
            case Treaty::MutualProtectionPact:
                announcer.announce(3,
                                   makeLocToken("XAndYHaveSignedZTreaty", "%s %s %s", xName.c_str(), yName.c_str(),
                                                treatyName(treaty).c_str()),
                                   true);
                break;
            default:
                break;
        }
    }
    // Runs for silent changes too, so a covenant drawn quietly into a war still brings its own
    // friends along.
    switch (treaty) {
        case Treaty::War:
        case Treaty::Raid:
            onWarDeclared(x, y);
            break;
        case Treaty::Peace:
            x->onPeaceMade(otherIndex);
            y->onPeaceMade(actorIndex);
            break;
        case Treaty::MutualProtectionPact:
            honourProtectionPact(x, y);
            break;
        case Treaty::Alliance:
            honourAlliance(x, y);
            break;
        default:
            break;
    }
}

void Diplomacy::setTradeRoute(Covenant* x, Covenant* y, int32_t size, bool silent) {
    if (!x || !y || x == y || x->destroyed || y->destroyed) return;
    // The old sizes are needed after the tables are overwritten, to tell a cancelled route from a
    // new one and to name it in the news.
    const int32_t oldX = x->getTradeRoute(y->index);
    const int32_t oldY = y->getTradeRoute(x->index);
    x->setTradeRouteWithTime(y->index, size, game_.clock());
    y->setTradeRouteWithTime(x->index, size, game_.clock());
    // A route open on either side is enough. Setting None where there was none is no cancellation,
    // so nobody is told.
    const bool cancelled = size == TradeRoute::None && (oldX != TradeRoute::None || oldY != TradeRoute::None);
    // Comes before the silent test on purpose: the covenants learn of the loss even when the
    // players get no news, as when a war ends the route.
    if (cancelled) notifyTradeRouteCancelled(x, y, oldX);
    if (silent) return;
    const std::string xName = getCovenantName(x->index), yName = getCovenantName(y->index);
    if (cancelled)
        game_.announcer().announceCovenantNews(0,
                                               makeLocToken("XCancelledYTradeRouteWithZ", "%s %s %s", xName.c_str(),
                                                            routeName(oldX).c_str(), yName.c_str()),
                                               x);
    else if (oldX != size || oldY != size)
        game_.announcer().announceCovenantNews(
            0, makeLocToken("XAndYStartZTradeRoute", "%s %s %s", xName.c_str(), yName.c_str(), routeName(size).c_str()),
            x);
}

void Diplomacy::notifyTreatyCancelled(Covenant* x, Covenant* y, int32_t oldTreaty) {
    for (Covenant* covenant : covenants_)
        if (covenant && !covenant->destroyed) covenant->onTreatyCancelled(x, y, oldTreaty);
}

void Diplomacy::notifyTradeRouteCancelled(Covenant* x, Covenant* y, int32_t oldSize) {
    for (Covenant* covenant : covenants_)
        if (covenant && !covenant->destroyed) covenant->onTradeRouteCancelled(x, y, oldSize);
}

// Spreads a war that setTreaty has just stored. The victim's partners are asked first, then the
// attacker's allies. Those who join go through setTreaty themselves, so their own partners follow
// before the loop here moves on.
void Diplomacy::onWarDeclared(Covenant* attacker, Covenant* victim) {
    if (!attacker || !victim) return;
    // War ends trade between the two. It is done silently, as the war has its own news.
    setTradeRoute(attacker, victim, TradeRoute::None, true);
    victim->onWarStarted(attacker->index, victim->index);
    const std::string attackerName = getCovenantName(attacker->index), victimName = getCovenantName(victim->index);
    // The declaration itself is silent because the message here replaces it, naming the bond and
    // the friend that led to it.
    auto honour = [&](Covenant* c, int32_t bond, Covenant* enemy, const std::string& friendName,
                      const std::string& enemyName) {
        setTreaty(c->index, enemy->index, Treaty::War, true);
        game_.announcer().announceCovenantNews(
            0,
            makeLocToken("DeclareWarHonorTreaty", "%s %s %s %s %s", getCovenantName(c->index).c_str(),
                         treatyName(bond).c_str(), friendName.c_str(), treatyName(Treaty::War).c_str(),
                         enemyName.c_str()),
            enemy);
    };
    // The list may change while covenants follow; walk it by index.
    for (size_t i = 0; i < covenants_.size(); ++i) {
        Covenant* c = covenants_[i];
        if (!c || c->destroyed) continue;
        // Read afresh for each covenant, since an earlier one's declaration may have changed these
        // treaties through nested calls.
        const int32_t t = treatyToward(victim, c), u = treatyToward(attacker, c);
        // Leaves out those already fighting the attacker, the victim among them, as its war was
        // stored before this call.
        if (isWar(u)) continue;
        // The stronger bond wins. A protection pact with the victim gives way to a protection pact
        // or alliance with the attacker, while an alliance with the victim gives way just to an
        // alliance with the attacker. A covenant allied with both stays out, here and in the
        // second pass.
        if (t == Treaty::MutualProtectionPact && u != Treaty::MutualProtectionPact && u != Treaty::Alliance)
            honour(c, Treaty::MutualProtectionPact, attacker, victimName, attackerName);
        else if (t == Treaty::Alliance && u != Treaty::Alliance)
            honour(c, Treaty::Alliance, attacker, victimName, attackerName);
    }
    for (size_t i = 0; i < covenants_.size(); ++i) {
        Covenant* c = covenants_[i];
        if (!c || c->destroyed) continue;
        const int32_t t = treatyToward(victim, c), u = treatyToward(attacker, c);
        // An attack binds allies alone: partners in a protection pact with the attacker do not
        // follow it. Those already at war with the victim are left out.
        if (!isWar(t) && u == Treaty::Alliance && t != Treaty::Alliance)
            honour(c, Treaty::Alliance, victim, attackerName, victimName);
    }
    game_.announcer().playSoundForEachPlayer("Sounds/declaredWar.ogg", 0.0f, 0.0f);
}

// A new protection pact applies to raids already under way: whoever raids one partner is now at
// war with the other. A plain war does not count here. The exception is a raider with whom the
// other partner has a protection pact or alliance.
void Diplomacy::honourProtectionPact(Covenant* x, Covenant* y) {
    if (!x || !y) return;
    for (size_t i = 0; i < covenants_.size(); ++i) {
        Covenant* c = covenants_[i];
        if (!c || c->destroyed) continue;
        const int32_t towardC = treatyToward(x, c);
        if (c->raidTarget == y->index && towardC != Treaty::MutualProtectionPact && towardC != Treaty::Alliance)
            setTreaty(c->index, x->index, Treaty::War, false);
        const int32_t yTowardC = treatyToward(y, c);
        if (c->raidTarget == x->index && yTowardC != Treaty::MutualProtectionPact && yTowardC != Treaty::Alliance)
            setTreaty(c->index, y->index, Treaty::War, false);
    }
}

// Goes further than a protection pact: any war one ally is in, raid or not, becomes the other's as
// well. It is left out where the other ally has an alliance with that enemy.
void Diplomacy::honourAlliance(Covenant* x, Covenant* y) {
    if (!x || !y) return;
    for (size_t i = 0; i < covenants_.size(); ++i) {
        Covenant* c = covenants_[i];
        if (!c || c->destroyed) continue;
        if (c != y && isWar(treatyToward(c, y)) && treatyToward(x, c) != Treaty::Alliance)
            setTreaty(c->index, x->index, Treaty::War, false);
        if (c != x && isWar(treatyToward(c, x)) && treatyToward(y, c) != Treaty::Alliance)
            setTreaty(c->index, y->index, Treaty::War, false);
    }
}

void Diplomacy::startRaid(int32_t raiderIndex, int32_t targetIndex) {
    Covenant* raider = getCovenant(raiderIndex);
    Covenant* target = getCovenant(targetIndex);
    if (!raider || !target || raider == target) return;
    game_.announcer().announceCovenantNews(1,
                                           makeLocToken("XIsRaidingY", "%s %s", getCovenantName(raiderIndex).c_str(),
                                                        getCovenantName(targetIndex).c_str()),
                                           target);
    target->onRaidStarted(raiderIndex);
    // Although this is not silent, setTreaty has no text for a raid, so the message above is the
    // news of it. The treaty change then draws in the partners of both sides as in any war.
    setTreaty(raiderIndex, targetIndex, Treaty::Raid, false);
    game_.announcer().playSoundForEachPlayer("Sounds/startedRaid.ogg", 0.0f, 0.0f);
}

void Diplomacy::stopRaid(int32_t raiderIndex, int32_t targetIndex) {
    Covenant* raider = getCovenant(raiderIndex);
    Covenant* target = getCovenant(targetIndex);
    if (!raider || !target || raider == target) return;
    // Has to be cleared before the setTreaty call below, which turns war back into a raid while
    // raidTarget still names the other covenant. It is also cleared when one of the two is
    // destroyed.
    raider->raidTarget = -1;
    if (raider->destroyed || target->destroyed) return;
    if (raider->getTreaty(targetIndex) != Treaty::Raid) return;
    game_.announcer().announce(3,
                               makeLocToken("XHasStoppedRaidingY", "%s %s", getCovenantName(raiderIndex).c_str(),
                                            getCovenantName(targetIndex).c_str()),
                               true);
    // If the target is raiding back, the treaty stays a raid. Otherwise the two go on at plain
    // war; stopping a raid does not make peace.
    if (target->raidTarget != raiderIndex) setTreaty(raiderIndex, targetIndex, Treaty::War, true);
    target->onRaidRepelled();
    // Tested again because onRaidRepelled has run in between, and a destroyed covenant gets no
    // talk about its defence.
    if (raider->destroyed || target->destroyed) return;
    // The raider is looked at first, so between two player covenants the line is the one about a
    // player's raid. The names below go defender first, then raider.
    const char* dialog = raider->isPlayerCovenant()   ? "CovenantDefendedPlayerRaid"
                         : target->isPlayerCovenant() ? "PlayerDefendedRaid"
                                                      : "CovenantDefendedRaid";
    addDynamicNpcChat(dialog, getCovenantName(targetIndex) + " " + getCovenantName(raiderIndex));
}

void Diplomacy::clearTreatiesOf(int32_t index) {
    Covenant* covenant = getCovenant(index);
    if (!covenant) return;
    for (Covenant* other : covenants_) {
        if (!other || other == covenant) continue;
        // Writes the tables directly and not through Diplomacy::setTreaty, which would refuse a
        // destroyed covenant. It also sends no news and calls no reactions, so no war or pact
        // follows from it.
        covenant->setTreaty(other->index, Treaty::Peace);
        other->setTreaty(index, Treaty::Peace);
    }
}

void Diplomacy::clearTradeRoutesOf(int32_t index) {
    Covenant* covenant = getCovenant(index);
    if (!covenant) return;
    for (Covenant* other : covenants_) {
        if (!other || other == covenant) continue;
        // Direct for the same reason: Diplomacy::setTradeRoute does nothing once either side is
        // destroyed.
        covenant->setTradeRoute(other->index, TradeRoute::None);
        other->setTradeRoute(index, TradeRoute::None);
    }
}

// ---- The players ----
Player* Diplomacy::getPlayer(int32_t i) const {
    const std::vector<Player*>& players = game_.roster().players();
    // Null means either a slot out of range or an empty one. The slot count below includes the
    // empty ones, so a loop over it has to test each result.
    return i >= 0 && size_t(i) < players.size() ? players[size_t(i)] : nullptr;
}

int32_t Diplomacy::getPlayerSlotCount() const { return int32_t(game_.roster().players().size()); }

void Diplomacy::collectPlayers(std::vector<Player*>& out) const {
    for (Player* player : game_.roster().players())
        if (player) out.push_back(player);
}

bool Diplomacy::hasPlayerInCovenant(const Covenant* covenant) const {
    if (!covenant) return false;
    for (Player* player : game_.roster().players())
        if (player && player->getCovenant() == covenant) return true;
    return false;
}

Player* Diplomacy::getLocalPlayer() const {
    // The first player present in the roster is taken as the local one.
    for (Player* player : game_.roster().players())
        if (player) return player;
    return nullptr;
}

void Diplomacy::announceLifestoneDanger(int32_t index, float healthFraction) {
    const Covenant* covenant = getCovenant(index);
    if (!covenant || covenant->destroyed) return;
    // Below a quarter the stone is in danger, below a half it is threatened: 0.2 gives the first
    // text, 0.4 the second and 0.5 none.
    const char* key = healthFraction < 0.25f  ? "CovenantsLifestoneInDanger"
                      : healthFraction < 0.5f ? "CovenantsLifestoneIsThreatened"
                                              : nullptr;
    if (key) game_.announcer().announce(3, getCovenantName(index) + " $$" + key + "$$", true);
}

Covenant* Diplomacy::getCovenant(int32_t index) const {
    return index >= 0 && size_t(index) < covenants_.size() ? covenants_[size_t(index)] : nullptr;
}

WorldPosition Diplomacy::takeCovenantPosition() {
    if (sitesFree_ <= 0 || sitesFree_ > int32_t(sites_.size())) {
        printError("No free covenant town site left\n");
        return WorldPosition{-1, 0.0f, 0.0f, true};
    }
    // The free sites are the first sitesFree_ entries. The drawn one is swapped with the last of
    // them and the count drops, so it cannot be drawn twice: with four free and entry 1 drawn, it
    // moves to place 3 and three stay free. The site is copied before the swap, which puts another
    // at its index.
    const int32_t k = drawIndex(sitesFree_);
    const WorldPosition site = sites_[size_t(k)];
    std::swap(sites_[size_t(k)], sites_[size_t(sitesFree_ - 1)]);
    --sitesFree_;
    return site;
}

Covenant* Diplomacy::pickRandomLiveCovenant() const {
    std::vector<Covenant*> living;
    for (Covenant* covenant : covenants_)
        if (covenant && !covenant->destroyed) living.push_back(covenant);
    if (living.empty()) return nullptr;
    return living[size_t(drawIndex(int32_t(living.size())))];
}

// Averages over the living covenants and cuts off the fraction: 10 and 15 give 12. With none alive
// it is 0, which avoids the division. Influence is asked from the covenant, as it is a total and
// not read from its stats.
int32_t Diplomacy::averageCovenantStat(int32_t stat) const {
    int64_t sum = 0;
    int32_t count = 0;
    for (const Covenant* covenant : covenants_) {
        if (!covenant || covenant->destroyed) continue;
        sum += stat == kAbsoluteInfluence ? covenant->getInfluence() : covenant->stats.get(stat);
        ++count;
    }
    return count ? int32_t(sum / count) : 0;
}

void Diplomacy::notifyCovenantsOfKill(Entity* victim, Entity* killer) { (void)victim, (void)killer; }

// True for anything in a covenant, for players even without one, and for actors that are pets or
// of a rarity other than 0.
bool Diplomacy::isCovenantAligned(const Entity* entity) const {
    if (!entity) return false;
    if (entity->getCovenant() || dynamic_cast<const Player*>(entity)) return true;
    const auto* actor = dynamic_cast<const Actor*>(entity);
    return actor && (actor->monsterRarity() != 0 || actor->isPet());
}

bool Diplomacy::isPlayerSideEntity(const Entity* entity) const {
    if (!entity) return false;
    const Covenant* covenant = entity->getCovenant();
    return (covenant && covenant->isPlayerCovenant()) || dynamic_cast<const Player*>(entity) != nullptr;
}

// ---- The tick ----
void Diplomacy::tickTimers(float seconds) {
    // Just moves the time on; what follows when a timer runs out is decided where it is read, as
    // in collectUpkeep.
    for (CountdownTimer* timer : {&upkeepTimer_, &winConfirmTimer_}) timer->tick(seconds);
}

void Diplomacy::updateCovenants(float seconds) {
    // Entries empty out when a player leaves or a world restarts.
    for (size_t i = 0; i < covenants_.size(); ++i)
        if (covenants_[i]) covenants_[i]->update(seconds);
}

void Diplomacy::collectUpkeep() {
    // A timer not yet started does not hold this back, so the first call collects at once. Later
    // ones wait until the period is over.
    if (upkeepTimer_.running && !upkeepTimer_.isExpired()) return;
    for (size_t i = 0; i < covenants_.size(); ++i)
        if (covenants_[i]) covenants_[i]->payUpkeep();
    const float period = gGameData ? gGameData->taxPeriod : 0.0f;
    // Started again after all have paid, with the period read anew each time.
    upkeepTimer_.running = true;
    upkeepTimer_.length = period;
    upkeepTimer_.remaining = period;
}

// Goes through the endings in steps: a win, its confirmation, the offer of a shared victory, then
// defeat. It runs repeatedly, and the flags carry the state from one call to the next.
void Diplomacy::checkWorldEnd() {
    const std::vector<Player*>& players = game_.roster().players();
    Player* first = players.empty() ? nullptr : players.front();
    Covenant* firstCovenant = first ? first->getCovenant() : nullptr;
    if (!worldEnded_ && !alliedVictoryOffered_) {
        // Won by conquest, or by an allied victory in which the first player's covenant is the
        // strongest. If another covenant leads the allies, the offer further down applies instead.
        const bool won =
            checkConquest(false) || (checkAlliedVictory() && firstCovenant && findStrongestCovenant() == firstCovenant);
        if (won) {
            // Where the rules want a confirmation the world is not conquered yet; it waits for the
            // step below. A win confirmed earlier skips this and ends the world directly.
            if (gGameData && gGameData->confirmWin && !winConfirmed_) {
                awaitingWinConfirm_ = true;
                townSaved();
            } else {
                worldConquered(true);
            }
        }
    }
    // Both flags are needed, as a confirmation without a waiting win must not end the world. The
    // waiting flag is cleared so that this happens once per win.
    if (isWinConfirmed() && awaitingWinConfirm_) {
        winConfirmTimer_.running = false;
        awaitingWinConfirm_ = false;
        winConfirmed_ = true;
        worldConquered(true);
    }
    // Once this is set the win test above is skipped, so the matter rests with the players'
    // answer.
    if (!alliedVictoryOffered_ && !worldEnded_ && checkAlliedVictory() && findStrongestCovenant() != firstCovenant)
        alliedVictoryOffered_ = true;
    // Comes last, so a win that has already ended the world in this call is not followed by a
    // defeat.
    if (checkTownLost() && !worldEnded_) gameLost();
}

bool Diplomacy::isLostAndEnded() const { return game_.isStarted() && checkTownLost() && worldEnded_; }

// ---- Records for the win text ----
void Diplomacy::recordSolvedQuest(const Quest* quest) {
    if (!quest) return;
    ++records_.worldValues[0];
    const QuestDefinition* definition = quest->definition;
    const bool boss = definition && definition->boss;
    // The score is the level plus extras: 2 for an epic quest, 3 for a boss, and for quests
    // without a boss 2 for a group or 1 for a unique monster. An epic boss quest of level 10
    // scores 15.
    int32_t score = quest->level;
    if (definition && definition->epic) score += 2;
    if (boss) score += 3;
    if (!boss && quest->questType == QuestType::KillMonsterGroup) score += 2;
    if (!boss && quest->questType == QuestType::UniqueMonsterSpotted) score += 1;
    // An equal score replaces the record, so the latest of the best is kept. The quest has been
    // counted above in any case.
    if (score < records_.worldRecordA.value) return;
    records_.worldRecordA.value = score;
    // The cast is needed because buildTitle is not const, while callers pass a const quest.
    const_cast<Quest*>(quest)->buildTitle(records_.worldRecordA.text, true, 0, false, false);
}

void Diplomacy::recordKill(const Actor* victim) {
    if (!victim) return;
    // The death of an npc is counted if it lowers reputation and is not a candidate for the kill
    // record. The change is rounded up first, so -0.75 becomes zero and is left out, while -2.5
    // becomes -2 and counts.
    if (victim->npc()) {
        // A death under a flagged status effect is left out; creatures carry
        // no status effects of their own yet, so none is flagged.
        const int32_t base = victim->archetype() ? victim->archetype()->reputationChangeForKill : 0;
        const float change =
            std::ceil(game_.spawner().applyWorldModifiers(float(base), ModifiedChanceType::NpcKilledReputationChange));
        if (change < 0.0f) ++records_.worldValues[3];
        return;
    }
    if (!gGameData || !victim->monsterType()) return;
    const MonsterTypeDefinition* type = victim->monsterType();
    // Clamped because it is used as an index into the multipliers below.
    const int32_t rarity = std::clamp(victim->monsterRarity(), 0, int32_t(MonsterRarity::Count) - 1);
    const int32_t value =
        int32_t(float(gGameData->monsterXpValue(false, victim->getStat(CharacterStat::Level), 1, 0, type)) *
                gGameData->xpMultMonster[rarity]);
    // The record goes by experience value and not by level alone. As with quests, an equal value
    // takes the place of the older one.
    if (value < records_.worldRecordB.value) return;
    records_.worldRecordB.value = value;
    // The colour follows the rarity of the monster's type, while the value above uses the rarity
    // of the creature killed.
    if (type->rarity == MonsterRarity::Unique || type->rarity == MonsterRarity::Legend)
        records_.worldRecordB.text = gGameData->monsterColorCode[type->rarity] + type->name + "^c145";
    else
        records_.worldRecordB.text = type->name;
}

std::string Diplomacy::getWorldString(int32_t index) const {
    const std::vector<std::string>& strings = records_.worldStrings;
    // An index outside the stored strings gives an empty one, so callers need no check of their
    // own.
    return index >= 0 && size_t(index) < strings.size() ? strings[size_t(index)] : std::string();
}
