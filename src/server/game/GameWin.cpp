// The end of a world (conquest, an allied victory, a lost town and their
// rewards), the restart for a new world, and the players' covenants in the
// list of covenants.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "engine/core/PlatformSystem.h"
#include "engine/core/Print.h"
#include "engine/core/RandomSystem.h"
#include "engine/data/LocalizationTokens.h"
#include "gamedata/CovenantDefinition.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/NameTables.h"
#include "gamedata/QuestDefinition.h"
#include "server/Actor.h"
#include "server/ActorCovenant.h"
#include "server/Announcer.h"
#include "server/Diplomacy.h"
#include "server/Entity.h"
#include "server/Game.h"
#include "server/GameHelpers.h"
#include "server/GameSystems.h"
#include "server/Player.h"
#include "server/PlayerCovenant.h"
#include "server/PlayerRoster.h"
#include "server/Quest.h"
#include "server/QuestBook.h"
#include "server/ServerSystem.h"
#include "server/Spawner.h"
#include "server/Town.h"
#include "server/creatures/Recruit.h"
#include "worldgen/World.h"

namespace {
using Treaty = CovenantTreaty::Value;

// Reward chests stand here on the first level when no free spot is found.
constexpr float kRewardChestX = 1944.0f;
constexpr float kRewardChestY = 2016.0f;
constexpr int32_t kChestFacing = 5;

// The floats are compared exactly and the valid flag is ignored, so only an unaltered copy of a
// position matches. A site that was snapped or shifted counts as a different one.
bool sameSite(const WorldPosition& a, const WorldPosition& b) { return a.level == b.level && a.x == b.x && a.y == b.y; }

// Without game data the limit is 0, so placeOnRings still tries ring 0.
int32_t ringLimit() { return gGameData ? gGameData->levelGridWidth : 0; }

// The first free spot on rings 0.. up to the limit, else the start itself.
WorldPosition placeOnRings(Game& game, const WorldPosition& start, Entity* entity) {
    // This snapped spot is both the centre of the search and the fallback, so even a failed search
    // returns a snapped position and not the raw start.
    const WorldPosition snapped = snappedIntoArea(start);
    WorldPosition spot;
    for (int32_t ring = 0; ring <= ringLimit(); ++ring)
        if (game.findOpenSpotInRing(snapped, ring, spot, entity, false, false, 0)) return spot;
    return snapped;
}

// The chest at the position, in the entity table; null when it could not be
// made or placed.
Entity* placeRewardChest(Game& game, const char* entryName, int32_t level, const WorldPosition& start, bool search) {
    DatabaseEntry* entry = entryOrNull(entryName);
    if (!entry) return nullptr;
    auto* chest = dynamic_cast<Entity*>(game.spawner().createChest(entry, level, start.level));
    if (!chest) return nullptr;
    // Without a search the start is used exactly as given, neither snapped nor tested for being
    // free.
    const WorldPosition at = search ? placeOnRings(game, start, chest) : start;
    chest->setPosition(at);
    chest->setOrigin(at);
    chest->setFacing(kChestFacing);
    // A negative result means the entity table did not take the chest, so it still belongs to this
    // function and is deleted here. After success the caller gets a pointer it must not delete.
    if (game.addEntity(chest, 0, true) < 0) {
        delete chest;
        return nullptr;
    }
    return chest;
}

std::string firstLevelName() { return gWorld && gWorld->getLevelCount() > 0 ? gWorld->getLevelName(0) : std::string(); }

bool firstLevelLoaded() { return gWorld && gWorld->getLevelCount() > 0 && gWorld->isLevelLoaded(0); }

// The search restarts at the beginning after each cut, so a match formed by the joined halves is
// removed as well. Removing "ab" from "aabb" leaves "ab" after the first pass and nothing after
// the second.
void removeEvery(std::string& text, const std::string& what) {
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what)) text.erase(at, what.size());
}

bool isOptional(const QuestBase* quest) { return quest->definition && quest->definition->optional; }

// The player's slot copy of the world's quest; null when it holds none.
const QuestBase* heldCopy(const Player* player, const QuestBase* quest) {
    // Slots are matched by questId and not by pointer, because the player holds a separate copy
    // with its own progress. Empty slots are skipped before their id is read.
    for (int32_t slot = 0; slot < Player::kQuestSlots; ++slot) {
        const QuestBase* copy = player->quest(slot);
        if (copy && !copy->isEmpty() && copy->questId == quest->questId) return copy;
    }
    return nullptr;
}

bool holdsAnyQuest(const Player* player) {
    for (int32_t slot = 0; slot < Player::kQuestSlots; ++slot)
        if (player->quest(slot) && !player->quest(slot)->isEmpty()) return true;
    return false;
}

// Only the treaty that the first covenant holds toward the second is read, so the direction
// matters to callers.
bool alliedToward(Covenant* from, int32_t to) { return from->getTreaty(to) == Treaty::Alliance; }
}  // namespace

// ---------------------------------------------------------------------------
// The players' covenants

bool Diplomacy::addPlayerCovenant(PlayerCovenant* covenant) {
    if (!covenant) return false;
    Diplomacy& d = *this;
    int32_t index = -1;
    // The first emptied entry is reused before the table grows. With entries A, null, B the new
    // covenant gets index 1 and B keeps index 2.
    for (int32_t i = 0; i < d.getCovenantCount(); ++i)
        if (!d.getCovenant(i)) {
            index = i;
            break;
        }
    if (index >= 0) {
        if (!d.putCovenantAt(covenant, index)) return false;
    } else if (!d.addCovenant(covenant)) {
        printMessage("No covenant entry left; the player goes without a covenant\n");
        return false;
    }
    // This runs once the covenant has its index, because each rival's relation and treaty are
    // stored under that number. Every rival begins at its own starting relation and at peace,
    // which overwrites what a former holder of a reused index left there.
    for (int32_t i = 0; i < d.aiCovenantCount(); ++i) {
        auto* rival = dynamic_cast<ActorCovenant*>(d.getCovenant(i));
        if (!rival) continue;
        rival->setRelation(covenant->index, rival->getStartingRelation(covenant->index));
        d.setTreaty(i, covenant->index, Treaty::Peace, true);
    }
    return true;
}

PlayerCovenant* Diplomacy::readJoiningCovenant(BitStream& message) {
    // The unique_ptr owns the covenant until the table has accepted it, so the early return below
    // frees it without further work.
    auto covenant = std::make_unique<PlayerCovenant>();
    const bool using_ = gGameData && gGameData->usingCovenants;
    if (!using_ || !addPlayerCovenant(covenant.get())) {
        // The record is still read, so the hero's record that follows is;
        // destroyed, the covenant places no members in the world.
        covenant->destroyed = true;
        covenant->setUpForPlayer(message, WorldPosition{-1, 0.0f, 0.0f, false});
        return nullptr;
    }
    // From here on the table holds the pointer, and removePlayerCovenant is the way to get rid of
    // it. That is why a broken record goes through it instead of a plain delete, which would leave
    // a dangling entry behind.
    PlayerCovenant* added = covenant.release();
    if (!added->setUpForPlayer(message, takePlayerCovenantSite())) {
        printMessage("Broken covenant record of a joining player\n");
        removePlayerCovenant(added);
        return nullptr;
    }
    return added;
}

void Diplomacy::linkPlayerCovenant(Player* hero, PlayerCovenant* covenant) {
    if (!hero || !covenant) return;
    hero->setCovenant(covenant);
    covenant->recalculateStats(nullptr);
}

// The start position goes to a player's covenant first, and further ones draw from the list of
// covenant sites. A returned level of -1 means there is no place for a town.
WorldPosition Diplomacy::takePlayerCovenantSite() {
    const WorldPosition start = gGameData ? gGameData->getStartPosition() : WorldPosition{-1, 0.0f, 0.0f, false};
    bool startTaken = false;
    for (Covenant* covenant : covenants_) {
        const auto* own = dynamic_cast<const PlayerCovenant*>(covenant);
        // The start counts as taken only while a player's covenant with a lifestone stands on it.
        // A covenant that is in the table but has no lifestone yet does not block it, and neither
        // does a rival's.
        if (own && own->getLifestone() && sameSite(own->getSite(), start)) startTaken = true;
    }
    if (!startTaken) return start;
    const WorldPosition site = takeCovenantPosition();
    if (site.level < 0) printMessage("No covenant site is free; the covenant has no town\n");
    return site;
}

// Undoes every link to the covenant and then deletes it, so no caller may use the pointer
// afterwards. The order matters: raids, treaties and trade routes are found by its index, and
// members and site are read from the object itself.
void Diplomacy::removePlayerCovenant(PlayerCovenant* covenant) {
    if (!covenant) return;
    Diplomacy& d = *this;
    const int32_t index = covenant->index;
    if (covenant->raidTarget >= 0) covenant->stopRaid(covenant->getPlayer());
    // Raids are ended in both directions. The covenant's own raid was stopped above, and here each
    // other covenant that targets this index gives up its raid, so none keeps aiming at an entry
    // that a later player may fill.
    for (int32_t i = 0; i < d.getCovenantCount(); ++i) {
        Covenant* other = d.getCovenant(i);
        if (other && other != covenant && other->raidTarget == index) d.stopRaid(i, index);
    }
    d.clearTreatiesOf(index);
    d.clearTradeRoutesOf(index);
    // Members are cut loose from leader and covenant before their entities are deleted, so the
    // deletion does not meet actors still tied to this covenant.
    for (int32_t slot = 0; slot < int32_t(covenant->getMemberSlots().size()); ++slot)
        if (Actor* actor = covenant->getMemberActor(slot, true)) {
            actor->detachFromLeader();
            actor->setCovenantIndex(-1);
            game_.deleteEntity(actor, false);
        }
    covenant->removeTownObjects();
    const WorldPosition start = gGameData ? gGameData->getStartPosition() : WorldPosition{};
    const WorldPosition& site = covenant->getSite();
    // The start position is not handed back, because takePlayerCovenantSite gives it out without
    // drawing on the site list. Any other valid site returns to the list for the next covenant.
    if (site.level >= 0 && !sameSite(site, start)) d.freeCovenantSite(site);
    if (Player* leader = covenant->getPlayer()) {
        if (leader->covenant() == covenant) leader->leaveCovenant();
        covenant->setPlayer(nullptr);
    }
    // The entry is set to null and not erased, so the indices of the remaining covenants do not
    // shift. The check guards against clearing an entry that now holds another covenant.
    if (d.getCovenant(index) == covenant) d.emptyEntry(index);
    delete covenant;
}

// Carries the players and their covenants over into a new world. They are first taken out of the
// entity and covenant tables, then the old world is cleared and the new one started, and finally
// each player is added again and his covenant gets an entry and a town. What is still in the
// tables when clear() runs goes with the old world.
void Game::restartWorld(int32_t startingLevel, int32_t difficultyLevel, int32_t worldDifficultyLevel,
                        int32_t numAiCovenants, int32_t monsterStartLevel) {
    struct Kept {
        Player* player;
        PlayerCovenant* covenant;
        int32_t index;
    };
    // Between the two loops this list is what keeps track of the players and covenants, since the
    // tables no longer do.
    std::vector<Kept> kept;
    for (Player* player : roster_->players()) {
        if (!player) continue;
        auto* covenant = dynamic_cast<PlayerCovenant*>(player->covenant());
        // The party's members go with the old world.
        player->checkPartyMembers();
        // The members are captured while their actors still exist. The loop below then lets go of
        // those actors, which belong to the world being cleared.
        if (covenant) covenant->captureMembers();
        removeEntity(player);
        Kept k{player, covenant, covenant ? covenant->index : -1};
        if (covenant) {
            for (Recruit* member : covenant->getMemberSlots())
                if (member && member->actor.get()) member->releaseActor();
            // The covenant drops its references to the old town's objects without removing them,
            // as clear() is about to take the world down. The emptied entry then keeps the
            // covenant itself out of that clearing.
            covenant->forgetTownObjects();
            diplomacy_->emptyEntry(covenant->index);
        }
        kept.push_back(k);
    }
    clear();
    startGame(false, startingLevel, difficultyLevel, worldDifficultyLevel, numAiCovenants, std::string(), std::string(),
              monsterStartLevel);
    for (const Kept& k : kept) {
        // A player who cannot be put back would leave the server with a half-restored party, so
        // this ends the process instead of carrying on.
        if (addEntity(k.player, 0, false) < 0) {
            printError("Failed to readd players!\n");
            if (gPlatformSystem) gPlatformSystem->fatalError("Failed to readd players!");
            std::exit(1);
        }
        if (k.covenant) {
            if (!diplomacy_->addPlayerCovenant(k.covenant)) {
                delete k.covenant;
                k.player->leaveCovenant();
            }
        }
        k.player->resetForNewWorld();
        if (k.covenant && k.player->covenant() != nullptr) {
            k.covenant->rebuildTown(diplomacy_->takePlayerCovenantSite());
            // The new table may give the covenant another index than before, for instance when the
            // number of rivals changed. Leaving and joining again brings the player's stored index
            // in line with the covenant's.
            if (k.player->covenant() != k.covenant || k.player->covenantIndex() != k.covenant->index) {
                k.player->leaveCovenant();
                k.player->setCovenant(k.covenant);
            }
            k.covenant->setPlayer(k.player);
        }
        // A confirmation given in the old world must not count toward the next one, because
        // isWinConfirmed reads this flag for every player.
        k.player->confirmedWin = false;
        town_->raiseTownNpcsToPlayerLevel(k.player);
        if (gWorld && gWorld->isBuilt()) gWorld->addObserver(k.player->entityNumber(), k.player->position().level);
    }
}

// ---------------------------------------------------------------------------
// Covenant entries

void Diplomacy::emptyEntry(int32_t index) {
    // An index outside the table is ignored, so callers may pass -1 for a covenant that never got
    // an entry.
    if (index >= 0 && size_t(index) < covenants_.size()) covenants_[size_t(index)] = nullptr;
}

// Fails without touching the covenant when the index is out of range or the entry is occupied, so
// the caller still owns it. Otherwise the table grows as needed: with 3 entries and index 5 it is
// resized to 6, and entries 3 and 4 stay null.
bool Diplomacy::putCovenantAt(Covenant* covenant, int32_t index) {
    if (!covenant || index < 0 || index >= Covenant::kMaxCovenants) return false;
    if (size_t(index) < covenants_.size() && covenants_[size_t(index)]) return false;
    if (size_t(index) >= covenants_.size()) covenants_.resize(size_t(index) + 1, nullptr);
    covenant->index = index;
    covenants_[size_t(index)] = covenant;
    return true;
}

// The first sitesFree_ sites are free and the rest are taken. With sites A, B, C, D and 2 free,
// returning D swaps it with C to give A, B, D, C and 3 free. The search starts behind the free
// ones, so returning a site twice changes nothing.
void Diplomacy::freeCovenantSite(const WorldPosition& site) {
    for (size_t i = size_t(std::max(sitesFree_, 0)); i < sites_.size(); ++i) {
        if (!sameSite(sites_[i], site)) continue;
        std::swap(sites_[i], sites_[size_t(sitesFree_)]);
        ++sitesFree_;
        return;
    }
}

// ---------------------------------------------------------------------------
// The world's end

bool Diplomacy::checkConquest(bool force) const {
    // The conditions that are switched on must all hold, and each one that fails returns false at
    // once. With none switched on, a started world counts as conquered.
    if (!game_.isStarted() || !gGameData) return false;
    if (gGameData->winConditionCovenantsEliminated) {
        for (int32_t i = 0; i < aiCovenantCount_; ++i) {
            const auto* rival = dynamic_cast<const ActorCovenant*>(getCovenant(i));
            if (rival && !rival->destroyed) return false;
        }
    }
    if (gGameData->winConditionAllPlayerQuestsSolved) {
        Player* local = getLocalPlayer();
        const auto& quests = game_.quests().all();
        // The local player must hold at least one quest. Otherwise the loop below would find
        // nothing incomplete and report a win to someone who never took a quest.
        if (!local || quests.empty() || !holdsAnyQuest(local)) return false;
        for (size_t i = 0; i < quests.size(); ++i) {
            const QuestBase* quest = quests[i];
            if (!quest) continue;
            const QuestBase* copy = heldCopy(local, quest);
            // A world quest the player does not hold does not block the win, and neither does an
            // optional one. Only a held, required and incomplete copy does.
            if (copy && !copy->isComplete() && !isOptional(quest)) return false;
        }
    }
    if (!gGameData->winConditionAllWorldQuestsSolved) return true;
    // The force argument lifts this wait for the initial quests and nothing else. The remaining
    // conditions are still checked.
    if (game_.quests().areInitialQuestsPending() && !force) return false;
    for (const QuestBase* quest : game_.quests().all())
        if (quest && quest->level != -1 && !isOptional(quest) && !quest->failed) return false;
    return true;
}

// There are two ways to an allied victory: all living covenants are allied toward the first
// player's covenant, or all of them, his included, are allied toward the strongest one. If he is
// allied to a stronger B and C is too, the world is won even when C has no alliance with him. A
// player whose covenant is the last one standing passes the first test.
bool Diplomacy::checkAlliedVictory() const {
    if (!getLocalPlayer()) return false;
    Player* first = getPlayer(0);
    Covenant* own = first ? first->covenant() : nullptr;
    if (!own || own->destroyed) return false;
    bool allAllied = true;
    for (Covenant* other : covenants_)
        if (other && other != own && !other->destroyed && !alliedToward(other, own->index)) allAllied = false;
    if (allAllied) return true;
    Covenant* strongest = findStrongestCovenant();
    // If the strongest covenant is the player's own, the test above has already failed for it, so
    // there is nothing more to look at.
    if (!strongest || strongest == own) return false;
    for (Covenant* other : covenants_)
        if (other && other != strongest && !other->destroyed && !alliedToward(other, strongest->index)) return false;
    return true;
}

// On equal power the earlier entry wins, because only a strictly greater value replaces the best
// so far. The result is null when every covenant is destroyed.
Covenant* Diplomacy::findStrongestCovenant() const {
    Covenant* best = nullptr;
    for (Covenant* covenant : covenants_)
        if (covenant && !covenant->destroyed && (!best || covenant->getPower() > best->getPower())) best = covenant;
    return best;
}

// To be available an NPC must be present and alive, have a relation level of at least 2 with the
// player and not be the subject of a petrify quest. Without a faction system the relation is not
// tested.
bool Diplomacy::isMainNpcAvailable(int32_t npcType, const Player* local) const {
    const int32_t slot = game_.town().findNpcSlotByType(npcType);
    const auto& npcs = game_.town().townNpcs();
    const Actor* npc = slot >= 0 && size_t(slot) < npcs.size() ? npcs[size_t(slot)].get() : nullptr;
    if (!npc || npc->maxHealth() <= 0 || npc->health() <= 0) return false;
    if (gFactionSystem && gFactionSystem->getRelationLevel(npc, local) < 2) return false;
    const Quest* quest = game_.quests().findQuestForNpc(npc);
    return !(quest && quest->questType == QuestType::Petrify);
}

bool Diplomacy::checkTownLost() const {
    Player* local = getLocalPlayer();
    if (!game_.isStarted() || !local || !gGameData) return false;
    if (gGameData->loseConditionCovenantEliminated && local->covenant() && local->covenant()->destroyed) return true;
    if (!gGameData->loseConditionMainNpcsDead) return false;
    // One available NPC of the three is enough to keep the town from being lost here, though the
    // pair tested below can still lose it.
    if (!isMainNpcAvailable(NpcType::Warmaster, local) && !isMainNpcAvailable(NpcType::Apothecary, local) &&
        !isMainNpcAvailable(NpcType::Steward, local))
        return true;
    const auto& npcs = game_.town().townNpcs();
    auto npcOf = [&](int32_t type) -> const Actor* {
        const int32_t slot = game_.town().findNpcSlotByType(type);
        return slot >= 0 && size_t(slot) < npcs.size() ? npcs[size_t(slot)].get() : nullptr;
    };
    const Actor* apothecary = npcOf(NpcType::Apothecary);
    const Actor* steward = npcOf(NpcType::Steward);
    const bool apothecaryGone = !apothecary || apothecary->maxHealth() < 1 || apothecary->health() < 1;
    const Quest* stewardQuest = steward ? game_.quests().findQuestForNpc(steward) : nullptr;
    // A missing or dead apothecary together with a petrified steward loses the town even while the
    // warmaster is available. A missing steward has no quest and so does not meet this test.
    return apothecaryGone && stewardQuest && stewardQuest->questType == QuestType::Petrify;
}

// A win is confirmed once the running timer has reached zero or every player present has agreed.
// An empty roster does not count as agreement, so only the timer can decide then.
bool Diplomacy::isWinConfirmed() const {
    if (!awaitingWinConfirm_) return false;
    if (winConfirmTimer_.running && winConfirmTimer_.remaining <= 0.0f) return true;
    bool any = false;
    for (Player* player : game_.roster().players()) {
        if (!player) continue;
        any = true;
        if (!player->confirmedWin) return false;
    }
    return any;
}

void Diplomacy::gameLost() {
    worldEnded_ = true;
    worldLost_ = true;
    for (Player* player : game_.roster().players())
        if (player) player->onGameLost();
}

// Only entries below aiCovenantCount_ are visited. The flag is set after onDestroyed, so the
// covenant is not yet marked as destroyed while that call runs.
void Diplomacy::destroyAllCovenants() {
    for (int32_t i = 0; i < aiCovenantCount_; ++i) {
        Covenant* covenant = getCovenant(i);
        if (!covenant) continue;
        covenant->onDestroyed(nullptr, false, false);
        covenant->destroyed = true;
    }
}

// Marks the world as won, tells all players and then rewards each one. The end flags are set
// first, so whatever the messages and rewards set off already sees an ended world.
void Diplomacy::worldConquered(bool largeReward) {
    worldEnded_ = true;
    worldWon_ = true;
    std::string key;
    if (gGameData && !gGameData->wonGameText.empty())
        key = gGameData->wonGameText[size_t(drawIndex(int32_t(gGameData->wonGameText.size())))];
    // Keys are passed to makeLocToken without their markers, so "$$Name$$" has to become "Name"
    // first.
    removeEvery(key, "$$");
    const std::string token =
        makeLocToken(key, "%s %s %s %d %d %d %d", firstLevelName().c_str(), records_.worldRecordA.text.c_str(),
                     records_.worldRecordB.text.c_str(), records_.worldValues[0], records_.worldValues[1],
                     records_.worldValues[2], records_.worldValues[3]);
    game_.announcer().sendToAllPlayers("wonGameText \"" + token + "\"");

    const bool usingCovenants = gGameData && gGameData->usingCovenants;
    const int32_t bonus = gGameData ? gGameData->rewardChestLevelBonus : 0;
    // The loop walks a copy of the roster, so a change to the roster while rewards are handed out
    // cannot invalidate the iteration.
    for (Player* player : std::vector<Player*>(game_.roster().players())) {
        if (!player) continue;
        if (usingCovenants) {
            Covenant* own = player->covenant();
            // A player without a covenant gets nothing; the others still do.
            if (!own) continue;
            destroyAllCovenants();
            int32_t level = 0;
            // The chest level is the highest leader level among all other covenants plus the
            // bonus, and destroyed covenants count too. Leaders of level 12 and 20 with a bonus of
            // 2 give 22, and with no other covenant only the bonus remains.
            for (Covenant* other : covenants_)
                if (other && other != own) level = std::max(level, other->leaderLevel);
            level += bonus;
            const char* entryName = largeReward ? "ChestRewardLarge" : "ChestRewardMedium";
            Entity* chest = nullptr;
            // A free spot is searched only when the level is loaded. Otherwise the chest takes the
            // fixed position, and LevelIndex::relocateBlockedEntities can move it out of rock once
            // the level becomes active.
            if (firstLevelLoaded())
                chest = placeRewardChest(game_, entryName, level, WorldPosition{0, kRewardChestX, kRewardChestY, true},
                                         true);
            else
                chest = placeRewardChest(game_, entryName, level, WorldPosition{0, kRewardChestX, kRewardChestY, true},
                                         false);
            game_.announcer().sendMessage(player, 2, "$$YouHaveConqueredThisWorld$$", true);
            // gGameData needs no null check here, because usingCovenants can only be true when it
            // exists.
            if (chest && !gGameData->sendOnlyChatMessages)
                game_.announcer().sendMessage(player, 3, makeLocToken("RewardChestAvailable", "%d", level), true);
        }
        player->onWorldConquered(largeReward);
    }
}

void Diplomacy::townSaved() {
    if (townSavedDone_) return;
    const int32_t first = gWorld && gWorld->getLevelCount() > 0 ? gWorld->getLevelMonsterLevel(0) : 1;
    const int32_t last =
        gWorld && gWorld->getLevelCount() > 0 ? gWorld->getLevelMonsterLevel(gWorld->getLevelCount() - 1) : 1;
    // The level is the mean of the first and last level's monster level, rounded down, plus the
    // bonus. With 1, 20 and a bonus of 3 this is 21 / 2 = 10, then 13.
    const int32_t level = (first + last) / 2 + (gGameData ? gGameData->rewardChestLevelBonus : 0);
    const WorldPosition start = gGameData ? gGameData->getStartPosition() : WorldPosition{};
    const bool loaded = gWorld && start.level >= 0 && gWorld->isLevelLoaded(start.level);
    // When the chest cannot be placed, the function returns without setting townSavedDone_, so a
    // later call tries again. Once it is set, the reward is not given twice.
    if (!placeRewardChest(game_, "ChestRewardMedium", level, start, loaded)) return;
    if (!gGameData || !gGameData->sendOnlyChatMessages)
        for (Player* player : game_.roster().players())
            if (player)
                game_.announcer().sendMessage(player, 3, makeLocToken("RewardChestAvailable", "%d", level), true);
    addDynamicNpcChat("TownSaved", firstLevelName());
    // The players' reputation change arrives with the reputation work.
    townSavedDone_ = true;
}

// Records one player's agreement to end the world. The first one that does not complete the win
// starts the countdown, and later ones leave it running. A lone player completes the win with his
// own call, without any countdown.
void Diplomacy::confirmWin(Player* sender, const std::string& senderName) {
    if (!awaitingWinConfirm_ || !sender) return;
    sender->confirmedWin = true;
    if (isWinConfirmed()) {
        // The waiting state is closed before the rewards are given, so a further confirmation
        // returns at the top and cannot conquer the world again.
        winConfirmTimer_.running = false;
        awaitingWinConfirm_ = false;
        winConfirmed_ = true;
        worldConquered(true);
        return;
    }
    if (winConfirmTimer_.running) return;
    const float seconds = gGameData ? gGameData->winConfirmTime : 0.0f;
    // Equal bounds leave no range for the duration, so it matches the seconds announced below.
    winConfirmTimer_.min = winConfirmTimer_.max = seconds;
    winConfirmTimer_.start();
    game_.announcer().announce(
        7, makeLocToken("WinConfirmTimerStarted", "%s %.0f", senderName.c_str(), double(seconds)), true);
}

void Diplomacy::acceptAlliedVictory() {
    if (!alliedVictoryOffered_) return;
    // The offer is withdrawn before the world ends, so accepting twice rewards the players once.
    // This path gives the medium chest, while a confirmed conquest gives the large one.
    alliedVictoryOffered_ = false;
    worldConquered(false);
}

// Turning the offer down puts every living rival at war with the sender's covenant. A sender
// without a covenant leaves the offer open, as there is nobody for the rivals to fight.
void Diplomacy::rejectAlliedVictory(Player* sender) {
    Covenant* own = sender ? sender->covenant() : nullptr;
    if (!alliedVictoryOffered_ || !own) return;
    alliedVictoryOffered_ = false;
    for (int32_t i = 0; i < aiCovenantCount_; ++i) {
        Covenant* rival = getCovenant(i);
        if (!rival || rival->destroyed) continue;
        setTreaty(i, own->index, Treaty::War, false);
        const CovenantDefinition* definition = rival->getDefinitionRecord();
        const float relation = definition ? float(definition->MaxWarRelation) : 0.0f;
        // The relation drops to the highest value the rival's definition allows in war, held
        // within 0 to 100. A value of 150 would become 100, and a rival without a definition gets
        // 0.
        rival->setRelation(own->index, std::clamp(relation, 0.0f, 100.0f));
    }
}
