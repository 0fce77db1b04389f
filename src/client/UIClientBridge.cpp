// The interface reads the game through these answers. A question whose
// object is not built on the client yet keeps the missing-object answer of
// UIClientAccess; each such gap names what will fill it.
#include "client/UIClientBridge.h"

#include <cmath>

#include "client/ClientSystem.h"
#include "client/CovenantClient.h"
#include "client/EntityClient.h"
#include "client/GameClient.h"
#include "client/InventoryClient.h"
#include "client/ItemClient.h"
#include "client/PlayerClient.h"
#include "client/PlayerCovenantClient.h"
#include "client/RecruitClient.h"
#include "client/SkillClient.h"
#include "client/StatusEffectClient.h"
#include "client/UserProfile.h"
#include "client/WorldMap.h"
#include "engine/core/GameClock.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/data/LocalizationTokens.h"
#include "engine/files/FileSystem.h"
#include "engine/files/UserFiles.h"
#include "gamedata/CharacterClass.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterArchetypeDefinition.h"
#include "gamedata/RuleFormulas.h"
#include "gamedata/SkillDefinition.h"
#include "gamedata/SkillTree.h"
#include "gamedata/StatArray.h"
#include "graphics/InputSystem.h"
#include "netplay/ServerHost.h"
#include "shared/InventoryBase.h"
#include "shared/ItemBase.h"
#include "shared/MoneyTexts.h"
#include "shared/PlayerNames.h"
#include "shared/QuestBase.h"
#include "shared/SkillRules.h"
#include "shared/SkillTexts.h"
#include "shared/StatusEffectBase.h"
#include "worldgen/World.h"

namespace {
// Null until the client system exists and holds a hero, so callers must test the result. The
// pointer is borrowed from gClientSystem and is fetched again for each answer, not stored.
PlayerClient* hero() { return gClientSystem ? gClientSystem->hero.get() : nullptr; }

// A name that came from another machine: shown as plain text.
std::string fromPeer(const std::string& name) {
    // An empty name skips the cleaner, so it stays empty whatever the cleaner would make of it.
    return name.empty() ? name : cleanPlayerName(name, NameCleaning::ForOthers);
}

// Turns the interface's kind number into an entity. The index counts only for kind 4, the party
// member; the other kinds ignore it. An unknown kind gives null, which the answers below report in
// the same way as an entity that is not there.
EntityClient* entityOf(int32_t kind, int32_t index) {
    if (!gClientSystem) return nullptr;
    switch (kind) {
        case 0:
            return gClientSystem->getPlayerEntity();
        case 1:
            return hero();
        case 2:
        case 3:
        case UIClientAccess::kCurrentTarget:
            // False asks for the current target and true, below, for the remembered one. Kinds 2
            // and 3 are answered just like kCurrentTarget.
            return gClientSystem->getTargetEntity(false);
        case UIClientAccess::kRememberedTarget:
            return gClientSystem->getTargetEntity(true);
        case 4:
            return gClientSystem->getPartyMember(index);
        default:
            return nullptr;
    }
}

// A recruit's skill n is its stat Skill1 + n.
constexpr int32_t kFirstSkillStat = 11;

// The special index kPlayerCovenant is tested before the range check, so it is never treated as a
// place in the list. Other indices must lie from 0 to the count less one. The result can be null,
// and callers must test it.
CovenantClient* covenantAt(int32_t index) {
    if (!gGameClient) return nullptr;
    if (index == UIClientAccess::kPlayerCovenant) return gGameClient->getPlayerCovenant();
    if (index < 0 || index >= gGameClient->covenantCount()) return nullptr;
    return gGameClient->getCovenant(index, false);
}

// The server times the hero's actions on its table entity.
const EntityClient* timedEntityOf(const EntityClient* e) {
    // Needs an entity that is not null, which entity() has made sure of: without a hero, a null
    // one would compare equal to hero() and be followed. A hero without a table entity yet is
    // timed on itself, as is everyone else.
    return e == hero() && hero()->tableEntity() ? hero()->tableEntity() : e;
}

// Answers each question from the client's globals as they stand at the moment of the call; the
// class has no fields of its own. When an object is absent the answer is a harmless one, such as
// false, 0, -1 or an empty string, so screens can ask before a game exists. Entity questions go
// through entityOf, covenant questions through covenantAt, and questions about an item by group
// and index through itemAt and groupOf.
class ClientAnswers final : public UIClientAccess {
public:
    bool entity(int32_t kind, int32_t index, UIEntityInfo& out) override {
        const EntityClient* e = entityOf(kind, index);
        if (!e) return false;
        // The output is reset only after the entity was found, so on a false answer the caller's
        // structure keeps what it held before.
        out = UIEntityInfo{};
        out.number = e->entityNumber();
        out.isHero = e == hero();
        // The hero's level is read from its stats, while other entities only have the level their
        // mirror carries. The class index further down is chosen in the same way.
        out.level = out.isHero ? hero()->getStat(CharacterStat::Level) : e->level;
        out.health = e->getHealth();
        out.maxHealth = e->getMaxHealth();
        out.power = e->power;
        out.maxPower = e->maxPower;
        if (out.isHero) {
            // The hero's power comes with its stats.
            if (out.maxPower == 0) {
                // A maximum of 0 is taken to mean that the entity carries no power figures. Both
                // values are then replaced together, so the current power and its maximum come
                // from the same source.
                out.power = hero()->getStat(CharacterStat::Power);
                out.maxPower = hero()->getStat(CharacterStat::MaxPower);
            }
        }
        out.dead = e->isDead();
        out.covenant = e->covenant;
        out.rarity = e->monsterRarity;
        out.npcType = e->npcType;
        out.isNpc = e->isNpc;
        out.hasQuestToOffer = e->hasQuestToOffer();
        out.happiness = e->happiness;
        out.money = e->money;
        out.definition = e->definitionEntry;
        out.classIndex = out.isHero ? hero()->getStat(PlayerClient::kClassStat) : e->characterClass;
        out.dps = e->getDps();
        out.timerElapsed = timedEntityOf(e)->timerElapsed;
        out.timerDuration = timedEntityOf(e)->timerDuration;
        out.archetype = e->keys.archetype;
        out.vendor = e->keys.vendor;
        out.guardVendor = e->keys.guardVendor;
        out.gambler = e->keys.gambler;
        // A stash flagged neither as the player's nor as shared is not the hero's own; groupOf
        // looks for the contents of such a stash in the player covenant's inventory.
        out.ownStash = e->keys.stash && (e->keys.playerStash || e->keys.sharedStash);
        out.repairs = e->archetypeDefinition && e->archetypeDefinition->canRepairItems;
        const EntityClient* timed = timedEntityOf(e);
        out.timedEventType = timed->timerKind;
        // Kind 0 means that no timed event is running, so the flag follows from the kind and the
        // two cannot disagree.
        out.timedEvent = timed->timerKind != 0;
        return true;
    }

    bool covenant(int32_t index, UICovenantInfo& out) override {
        CovenantClient* c = covenantAt(index);
        if (!c) return false;
        out = UICovenantInfo{};
        out.index = c->index;
        out.color = c->getColor();
        out.name = c->name;
        out.displayName = c->getDisplayName();
        out.colouredName = c->getDisplayName();
        out.eliminated = c->destroyed;
        out.income = c->getIncome();
        out.guardCosts = c->getGuardCosts();
        out.raidTarget = c->raidTarget;
        out.level = c->leaderLevel;
        out.money = c->stats.get(CovenantStat::Money);
        out.lifestoneHealth = c->getLifestoneHealth();
        out.lifestoneMaxHealth = c->getLifestoneMaxHealth();
        out.traits.assign(c->traits.begin(), c->traits.end());
        out.power = c->getPower();
        // This tests the index that was asked for, not the covenant that was found. The player's
        // covenant asked for by its ordinary place in the list leaves the raid and alert fields at
        // their defaults.
        if (index == kPlayerCovenant && gClientSystem) {
            out.beingRaided = gClientSystem->covenantRaided;
            out.raiding = gClientSystem->covenantRaiding;
            // The mirror is a separate object from the CovenantClient above and may be absent; the
            // three answers taken from it then stay at their defaults, while the two raid flags
            // are still filled in.
            if (PlayerCovenantClient* mirror = gClientSystem->covenantMirror()) {
                out.beingAttacked = mirror->alert;
                out.allyBeingRaided = mirror->isProtectedCovenantUnderAttack();
                out.covenantWithOffers = mirror->findCovenantWithOffers();
            }
        }
        // The recruit candidate comes with the recruiting screens.
        return true;
    }

    // The hero's class; null without a hero or for an unknown index.
    static const CharacterClass* heroClass(const PlayerClient* h) {
        // The class index is kept among the hero's stats under kClassStat, so the class can be
        // looked up only when both the hero and the game data are there.
        return h && gGameData ? gGameData->getCharacterClass(h->getStat(PlayerClient::kClassStat)) : nullptr;
    }

    bool statusEffects(int32_t kind, int32_t index, std::vector<UIStatusEffectView>& out) override {
        // Cleared before the entity is looked up, so the caller gets an empty list along with a
        // false answer. An entity without effects answers true with an empty list.
        out.clear();
        const EntityClient* e = entityOf(kind, index);
        if (!e) return false;
        // Kept between calls so that its storage is reused, with one list for each thread. It must
        // be emptied before each use, since pointers from an earlier call may belong to effects
        // that are gone.
        static thread_local std::vector<const StatusEffectClient*> shown;
        shown.clear();
        e->collectStatusEffects(shown);
        for (const StatusEffectClient* effect : shown) {
            UIStatusEffectView& view = out.emplace_back();
            // The address serves as the effect's identity: the caller hands it back to
            // statusEffectText to ask for that effect's text.
            view.object = effect;
            view.entry = effect->getEntry();
            view.forever = effect->forever;
            view.totalTime = effect->totalTime;
            view.timeLeft = effect->getTimeLeft();
            view.showHunger = effect->showHunger;
        }
        return true;
    }

    std::string statusEffectText(int32_t kind, int32_t index, const void* object) override {
        const EntityClient* e = entityOf(kind, index);
        if (!e || !object) return std::string();
        std::vector<const StatusEffectClient*> shown;
        e->collectStatusEffects(shown);
        for (const StatusEffectClient* effect : shown) {
            // The given pointer is only compared with the effects the entity has now and is never
            // followed. An effect that ended since the list was made therefore matches nothing,
            // and the text comes back empty.
            if (effect != object) continue;
            // The entity's own class names its power; the hero reads the
            // durations at its level.
            const PlayerClient* h = hero();
            const CharacterClass* c = nullptr;
            // The hero can be asked about through its own object or through its table entity. Both
            // must lead to the hero's class; the table entity would otherwise be answered from the
            // stats of its own mirror.
            if (e == h || (h && e == h->tableEntity()))
                c = heroClass(h);
            else if (const StatArray* stats = e->getStats(); stats && gGameData)
                c = gGameData->getCharacterClass(stats->get(PlayerClient::kClassStat));
            // Without a hero to read the text, the level of the entity that carries the effect is
            // used.
            const int32_t viewerLevel = h ? h->getStat(CharacterStat::Level) : e->level;
            std::string text = effect->name + "\n";
            effect->buildDescription(text, nullptr, 1, viewerLevel, c);
            return text;
        }
        return std::string();
    }

    bool hasHero() override { return hero() != nullptr; }
    int32_t heroStat(int32_t stat) override { return hero() ? hero()->getStat(stat) : 0; }

    // Each question tests the objects it needs before it reads them, so before a game starts, or
    // without a hero, the answer is false.
    bool flag(UIFlag which) override {
        const PlayerClient* h = hero();
        switch (which) {
            case UIFlag::GameRunning:
                return gGameClient && gGameClient->inGame;
            case UIFlag::NetworkGame:
                return gClientSystem && gClientSystem->isNetworkGame();
            case UIFlag::GameLost:
                return gGameClient && gGameClient->isGameLost();
            case UIFlag::GameWon:
                return gGameClient && gGameClient->isGameWon();
            case UIFlag::ConfirmWin:
                return gGameClient && gGameClient->confirmWinOffered;
            case UIFlag::Hardcore:
                return h && h->hasHardcoreChallenge();
            case UIFlag::SemiHardcore:
                return h && h->hasSemiHardcoreChallenge();
            case UIFlag::CursedChallenge:
                return h && h->hasCursedChallenge();
            case UIFlag::LonerChallenge:
                return h && h->hasLonerChallenge();
            case UIFlag::TownTeleportPending:
                return h && h->isTownTeleportPending();
            case UIFlag::StayStillHeld:
                return h && h->stayStill;
            case UIFlag::HasFinishedQuest:
                return h && h->hasFinishedQuest();
            case UIFlag::HasUrgentQuest:
                return h && h->getMostUrgentQuest() != nullptr;
            case UIFlag::TradeFinalized:
                return h && h->isTradeFinalized();
            case UIFlag::TradeFinalizedOtherSide:
                // Without an open trade nothing is finalized.
                return h && h->openTrade != -1 && h->otherFinalizedOffer == h->openTrade;
            case UIFlag::RequestingTrade:
                return h && h->tradeRequestPending;
            case UIFlag::Hosting:
                // Hosting needs networkMode as well as a running server. A server running without
                // it answers true to ServerRuns but false to Hosting.
                return gServerHost && gServerHost->running && gServerHost->networkMode;
            case UIFlag::ServerRuns:
                return gServerHost && gServerHost->running;
            case UIFlag::LowManaSkill: {
                const SkillClient* skill = h ? h->getSkill(0, 1) : nullptr;
                // The comparison is strict: with a cost of 20, a hero with exactly 20 power is not
                // short, and one with 19 is. A skill without a definition costs 0 and so raises no
                // warning while power is not negative.
                return skill && skill->getPowerCost() > h->getStat(CharacterStat::Power);
            }
            case UIFlag::AnyPetInParty:
                return h && h->anyPartyMemberIsPet();
            case UIFlag::AnyTownAttackQuest:
                return gGameClient && gGameClient->hasMatchingQuest(true, false, false, false);
            case UIFlag::AnySiegeQuest:
                return gGameClient && gGameClient->hasMatchingQuest(false, true, false, false);
            case UIFlag::CovenantBeingRaided:
                return gClientSystem && gClientSystem->covenantRaided;
            case UIFlag::CovenantRaiding:
                return gClientSystem && gClientSystem->covenantRaiding;
            default:
                // Not on the client yet: the pets' stance (the hero's own
                // state), the quest of the hero's area, the master-server
                // client and the profile (with the character files).
                return false;
        }
    }

    // The meaning of a, b and s depends on the question: a slot, a covenant index, a count limit
    // or a name. With the needed objects absent, questions for a class, an entity, a quest id or a
    // rank answer -1, and plain counts answer 0.
    int32_t number(UINumber which, int32_t a, int32_t b, const std::string& s) override {
        const PlayerClient* h = hero();
        switch (which) {
            case UINumber::HeroClass:
                return h ? h->getStat(PlayerClient::kClassStat) : -1;
            case UINumber::QuestCount:
                return h ? h->getQuestCount() : 0;
            case UINumber::ActiveItemSet:
                return h && h->itemSetSwitched ? 1 : 0;
            case UINumber::CursorType:
                return h ? h->getCursorType() : 0;
            case UINumber::TradeRequester:
                return h ? h->tradeRequestSender : -1;
            case UINumber::TradeWaitTenths:
                // Rounding up keeps the display from reaching 0 too early: 1.21 seconds gives 13
                // tenths, and a last hundredth of a second still gives 1. So 0 means that there is
                // no wait left.
                return h && h->offerChangeTimer > 0.0f ? int32_t(std::ceil(h->offerChangeTimer * 10.0f)) : 0;
            case UINumber::PlayerCovenantIndex: {
                const CovenantClient* own = gGameClient ? gGameClient->getPlayerCovenant() : nullptr;
                return own ? own->index : -1;
            }
            case UINumber::CovenantCount:
                return gGameClient ? gGameClient->covenantCount() : 0;
            case UINumber::PlayerEntityOfSlot:
                return gClientSystem ? gClientSystem->getPlayerEntityIndex(a) : -1;
            case UINumber::PlayerLevelOfSlot:
                return gClientSystem ? gClientSystem->getPlayerLevel(a) : 0;
            case UINumber::QuestSlotId:
                // The hero has six quest slots, 0 to 5. The range is tested here before the hero
                // is asked, and a slot outside it answers -1, as does an absent hero.
                return h && a >= 0 && a < 6 ? h->getQuestIdOfSlot(a) : -1;
            case UINumber::QuestSlotOccupied:
                return h && a >= 0 && a < 6 && h->hasQuestInSlot(a) ? 1 : 0;
            case UINumber::EquipmentState: {
                const ItemBase* item = h && a >= 0 && a < 18 ? h->getItem(InventoryGroupIndex::Equipment, a) : nullptr;
                if (!item) return 0;
                // The states are 0 for an empty or invalid slot, 1 for an item in order, 2 for a
                // badly worn one and 3 for a broken one. Broken is tested first, so it wins when
                // both conditions hold.
                return item->isBroken() ? 3 : item->isBadlyWorn() ? 2 : 1;
            }
            case UINumber::BagSlotsUsed:
            case UINumber::BagSlotsTotal: {
                // Both bag questions share one pass over the four bags, and the question decides
                // at the end which sum is returned. Two bags of 10 and 20 slots holding 3 and 5
                // items give 8 used and 30 in total.
                int32_t used = 0, total = 0;
                const InventoryBase* inventory = h ? h->getInventory() : nullptr;
                // The loop condition includes the inventory test, so without an inventory the loop
                // does not run and both sums stay 0. The loop also relies on Bag1 to Bag4 having
                // consecutive numbers.
                for (int32_t g = InventoryGroupIndex::Bag1; inventory && g <= InventoryGroupIndex::Bag4; ++g) {
                    const InventorySlotGroup* group = inventory->getGroup(g);
                    if (!group) continue;
                    total += group->slotCount;
                    // The comparison adds 1 for a slot that holds an item and 0 for an empty one.
                    for (const ItemBase* item : group->items) used += item != nullptr;
                }
                return which == UINumber::BagSlotsUsed ? used : total;
            }
            case UINumber::BookshelfOccupied: {
                const InventoryBase* inventory = h ? h->getInventory() : nullptr;
                const InventorySlotGroup* group =
                    inventory ? inventory->getGroup(InventoryGroupIndex::Bookshelf) : nullptr;
                int32_t used = 0;
                // Here a limits how many places are looked at, and the size of the group limits it
                // further. With a at 5 and three places in the group, three are examined; with a
                // at 0 or below, none are.
                for (int32_t i = 0; group && i < a && i < int32_t(group->items.size()); ++i)
                    used += group->items[size_t(i)] != nullptr;
                return used;
            }
            case UINumber::Treaty:
            case UINumber::TradeRoute: {
                // Both indices must name covenants in the list before either lookup is made. A
                // pair that fails this gets the fixed answers, 1 for a treaty and 0 for a trade
                // route.
                if (!gGameClient || a < 0 || b < 0 || a >= gGameClient->covenantCount() ||
                    b >= gGameClient->covenantCount())
                    return which == UINumber::Treaty ? 1 : 0;
                if (which == UINumber::Treaty) return gGameClient->getCovenantTreaty(a, b);
                const CovenantRelation* route = gGameClient->getCovenantTradeRoute(a, b);
                // Two covenants without a relation record have no route, which reads as 0.
                return route ? route->tradeRoute : 0;
            }
            case UINumber::TradeRouteIncome: {
                CovenantClient* c = covenantAt(a);
                // The first covenant goes through covenantAt, so kPlayerCovenant is accepted for
                // it. The second is a plain list index and must not be negative.
                return c && b >= 0 ? c->getTradeRouteIncomeWith(b) : 0;
            }
            case UINumber::RelationTenths: {
                CovenantClient* c = covenantAt(a);
                // The relation is handed over in whole tenths, and the cast cuts toward zero: 3.57
                // becomes 35 and -3.57 becomes -35.
                return c && b >= 0 ? int32_t(c->getRelation(b) * 10.0f) : 0;
            }
            case UINumber::InfluenceRank:
                return gGameClient ? gGameClient->getInfluenceRank(a) : -1;
            case UINumber::PowerRank:
                return gGameClient ? gGameClient->getPowerRank(a) : -1;
            case UINumber::PowerRankCovenant:
                return gGameClient ? gGameClient->getPowerRankCovenant(a) : -1;
            case UINumber::EliminatedCovenants:
                return gGameClient ? gGameClient->countEliminatedCovenants(a) : 0;
            case UINumber::ActiveCovenants:
                return gGameClient ? gGameClient->countActiveCovenants(a) : 0;
            case UINumber::AlliedCovenants:
                return gGameClient ? gGameClient->countAlliedCovenants(a) : 0;
            case UINumber::HeroFunStat:
                // funStats is a plain array lookup, so the index is checked against its count
                // first; a number outside it answers 0.
                return h && a >= 0 && a < PlayerClient::kFunStatCount ? h->funStats[a] : 0;
            case UINumber::BestiaryKills:
                return h ? h->getBestiaryKillRecord(s) : 0;
            case UINumber::BestiaryDeaths:
                return h ? h->getBestiaryDeathRecord(s) : 0;
            case UINumber::TimeScorePercent:
                // Adding a half before the cast rounds a positive percentage to the nearest whole
                // one: a multiplier of 1.257 gives 126. Without a world or a game the answer is
                // 100, a multiplier of exactly one.
                return gWorld && gGameClient ? int32_t(gWorld->getTimeScoreMult(GameClock{}) * 100.0f + 0.5f) : 100;
            case UINumber::WorldSecrets:
                return gWorld ? gWorld->numSecrets : 0;
            case UINumber::GameTimeColour:
                if (!gWorld || !gGameClient) return 6;
                // Great time is tested before good time, so it decides when both hold. The value 6
                // is the answer for neither, and also the one given when there is no world or game
                // to ask.
                return gWorld->isGreatTime(gGameClient->clock) ? 2 : gWorld->isGoodTime(gGameClient->clock) ? 5 : 6;
            default:
                return UIClientAccess::number(which, a, b, s);
        }
    }

    // Like number(), this reads a, b and s as each question needs them. An empty string is the
    // usual answer when an object is absent.
    std::string text(UIText which, int32_t a, int32_t b, const std::string& s) override {
        const PlayerClient* h = hero();
        switch (which) {
            case UIText::HeroName:
                return h ? h->name() : std::string();
            case UIText::HeroClassName: {
                const CharacterClass* c = heroClass(h);
                return c ? c->getDisplayName(h->getStats(), -1, -1) : std::string();
            }
            case UIText::SkillTreeName: {
                const CharacterClass* c = heroClass(h);
                // The tree number is checked against kSkillTrees before the class is asked, and
                // the tree itself may still be null. Either way the name is empty.
                const SkillTree* tree = c && a >= 0 && a < PlayerClient::kSkillTrees ? c->getSkillTree(a, h) : nullptr;
                return tree ? tree->name : std::string();
            }
            case UIText::SkillName: {
                // Here a is an index within tree 0; skills of the other trees cannot be named
                // through this question.
                const SkillClient* skill = h ? h->getSkill(0, a) : nullptr;
                return skill && skill->definition ? skill->definition->name : std::string();
            }
            case UIText::ChosenTreeDescription: {
                const SkillTree* tree = gClientSystem ? gClientSystem->getChosenSkillTree() : nullptr;
                return tree ? tree->desc : std::string();
            }
            case UIText::RecruitSkills: {
                std::string out;
                const RecruitClient* recruit = gGameClient ? gGameClient->getTargetRecruit() : nullptr;
                // The null tests sit in the loop condition, so without a recruit or a database the
                // text stays empty. Each name ends with a line break, the last one too. A skill
                // whose entry is not found adds no line, so line numbers need not match skill
                // numbers.
                for (int32_t i = 0; recruit && gDatabase && i < recruit->getSkillCount(); ++i)
                    if (const DatabaseEntry* entry = gDatabase->getEntry(recruit->getSkillEntry(i)))
                        out += std::string(entry->getString("BaseName")) + "\n";
                return out;
            }
            case UIText::AreaName:
                return h ? h->areaName : std::string();
            case UIText::AdventureName:
                return gWorld ? gWorld->name : std::string();
            case UIText::AdventureEpilog:
                return gWorld ? gWorld->epilogText : std::string();
            case UIText::GameTime:
                return gGameClient && gGameClient->inGame ? gGameClient->clock.format(true, 0.0f) : std::string();
            case UIText::PlayerListName:
                return gClientSystem ? fromPeer(gClientSystem->getPlayerListName(a)) : std::string();
            case UIText::PlayerLocationName:
                return gClientSystem ? gClientSystem->getPlayerLocationName(a) : std::string();
            case UIText::UrgentQuestTitle: {
                std::string title;
                // The title is built in place; the quest itself is not changed.
                if (const QuestBase* quest = h ? h->getMostUrgentQuest() : nullptr)
                    const_cast<QuestBase*>(quest)->buildTitle(title, false, -1, false, false);
                return title;
            }
            case UIText::UrgentQuestTime: {
                // The game client is required along with the hero because the time left is worked
                // out against its clock on the next line.
                const QuestBase* quest = h && gGameClient ? h->getMostUrgentQuest() : nullptr;
                return quest ? formatSeconds(quest->getTimeLeft(gGameClient->clock), true, 0.0f) : std::string();
            }
            case UIText::TradeRequesterName:
                return gClientSystem && h ? fromPeer(gClientSystem->getPlayerNameByEntity(h->tradeRequestSender))
                                          : std::string();
            case UIText::PlayerNameByEntity:
                return gClientSystem ? fromPeer(gClientSystem->getPlayerNameByEntity(a)) : std::string();
            case UIText::EntityDescription: {
                // The description builder's options beyond the name wait
                // for a builder that takes the interface's options.
                const EntityClient* e = entityOf(a, b);
                // Here s is a string of option characters, and the second one must be '1' for the
                // name to be given. So "01" yields the name, while "10" or the single character
                // "1" yields an empty text.
                if (!e || s.size() < 2 || s[1] != '1') return std::string();
                // Only a network player's name came from another machine and has to be cleaned;
                // names the game itself gives are shown unchanged.
                return e->isNetworkPlayer() ? fromPeer(e->name()) : e->name();
            }
            case UIText::QuestSlotTitle:
                return h && a >= 0 && a < 6 ? h->getQuestSlotTitle(a) : std::string();
            case UIText::QuestSlotText:
                return h && a >= 0 && a < 6 ? h->getQuestSlotText(a) : std::string();
            case UIText::Money:
                return formatMoney(a, true);
            case UIText::EquipmentName: {
                const ItemBase* item = h && a >= 0 && a < 18 ? h->getItem(InventoryGroupIndex::Equipment, a) : nullptr;
                return item ? item->getDisplayName(false) : std::string();
            }
            case UIText::RepairAllCost: {
                // The sum covers the 18 equipment slots and nothing in the bags. Without a hero
                // the loop does not run, and the text is the formatted amount for 0, not an empty
                // string.
                int32_t total = 0;
                for (int32_t slot = 0; h && slot < 18; ++slot)
                    if (const ItemBase* item = h->getItem(InventoryGroupIndex::Equipment, slot))
                        total += item->getRepairCost();
                return formatMoney(total, true);
            }
            case UIText::IdentifyAllCost:
                // Unlike the repair cost above, this gives an empty string when there is no
                // inventory to price.
                return h && h->getInventory() ? formatMoney(identifyEverythingCost(*h->getInventory()), true)
                                              : std::string();
            case UIText::DiplomacyResponse:
                return gGameClient ? gGameClient->diplomacyResponse : std::string();
            case UIText::WonGameText:
                return gGameClient ? gGameClient->wonGameText : std::string();
            case UIText::WorldMapAreaName:
                return gWorldMap && gWorld ? gWorld->getLevelName(gWorldMap->getShownLevel()) : std::string();
            case UIText::KnownWorldModifiers: {
                std::string out;
                if (!gGameClient || !gDatabase) return out;
                for (size_t i = 0; i < gGameClient->worldModifiers.size(); ++i) {
                    const DatabaseEntry* entry = gDatabase->getEntry(gGameClient->worldModifiers[i]);
                    // The line break is added before the entry is tested, so an unknown modifier
                    // leaves an empty line in its place: with the middle one of three unknown, the
                    // text is the first name, a blank line and the third name. No break follows
                    // the last.
                    if (i) out += '\n';
                    if (entry) out += entry->name;
                }
                return out;
            }
            default:
                // Not on the client yet: the title and challenge texts, the
                // quest offers and solved quests, chat and the lost-game text
                // (the hero's own texts), the trade partner,
                // the profile's texts (with the character files) and the
                // server and LAN texts (with the server browser).
                return std::string();
        }
    }

    bool bestiaryHas(const std::string& name) override { return hero() && hero()->isInBestiary(name); }

    // ---- Skills of the hero and of the targeted recruit ----
    bool heroSkill(int32_t tree, int32_t index, UISkillView& out) override {
        const PlayerClient* h = hero();
        const SkillClient* skill = h ? h->getSkill(tree, index) : nullptr;
        // A skill without a definition counts as absent. The output is reset only after this test,
        // so a false answer leaves the caller's view as it was.
        if (!skill || !skill->definition) return false;
        const SkillDefinition& d = *skill->definition;
        out = UISkillView{};
        out.object = skill;
        out.definition = &d;
        out.effectiveLevel = skill->getEffectiveLevel(false);
        out.maxLevel = skill->getMaxLevel();
        out.powerCost = skill->getPowerCost();
        out.statIndex = skill->getSkillStatIndex(false);
        out.cooldownLeft = skill->getCooldownLeft();
        out.cooldownFraction = skill->getCooldownFraction();
        out.layoutX = skill->x;
        out.layoutY = skill->y;
        // The linked skill is given as a tree and an index, the pair this interface uses to ask
        // for skills. Without a link both keep the view's defaults.
        if (const SkillBase* linked = skill->linkedSkill) {
            out.linkedTree = linked->treeIndex;
            out.linkedIndex = linked->skillIndex;
        }
        // With flags of 0 the no-attackers bit is not set, so enemies in view do not make a skill
        // unusable in this answer. The target is the remembered one, which may be null.
        out.usable = SkillClient::checkUsable(h, skill, h->getTarget(true), 0, 0);
        out.statesMatch = entityStateMatches(d, h->entityStateMask);
        out.affectsCombatPercents =
            skill->affectsCriticals() || skill->affectsCrushingBlows() || skill->affectsDeepWounds();
        // The EntityState values are bit positions, and each has to be shifted into a mask before
        // it can be tested: position 3 becomes 8. The skill's effect and its requirement are
        // compared with two separate masks.
        const uint32_t distractions = (1u << EntityState::MinorDistraction) | (1u << EntityState::DecentDistraction) |
                                      (1u << EntityState::MajorDistraction);
        const uint32_t enemyDistractions = (1u << EntityState::EnemyMinorDistraction) |
                                           (1u << EntityState::EnemyDecentDistraction) |
                                           (1u << EntityState::EnemyMajorDistraction);
        // The cast gives null both when the skill has no effect object and when that object is of
        // another type, so one test below covers both.
        const auto* effect = dynamic_cast<const StatusEffectBase*>(d.statusEffectObject.get());
        // Either of two things is enough: the skill's effect sets one of the distraction states,
        // or the skill's first required state includes one of the enemy distraction states.
        out.givesDistraction =
            (effect && (effect->entityStates & distractions)) || (d.requiredEntityStateOne & enemyDistractions);
        return true;
    }
    void weaponAttackSkill(int32_t& tree, int32_t& index) override {
        // Both outputs are set to -1 first, so the caller gets a defined pair even without a hero
        // to search.
        tree = index = -1;
        if (const PlayerClient* h = hero()) h->findWeaponAttackSkill(tree, index);
    }
    // True means that the use was handed on, with or without a target; what useSkillOnTarget
    // returned is not passed back. False means that an object was absent or the power did not
    // suffice.
    bool useHeroSkill(int32_t tree, int32_t index) override {
        PlayerClient* h = hero();
        if (!h || !gClientSystem || !gGameClient) return false;
        // Under the mouse (the dead too, never the hero), else the hovered
        // entity while alive, else the locked target.
        const int32_t x = gInputSystem ? gInputSystem->cursorX : 0, y = gInputSystem ? gInputSystem->cursorY : 0;
        EntityClient* target = gClientSystem->pickEntity(x, y, h, true);
        if (!target) {
            EntityClient* hovered = gGameClient->getEntity(h->hovered);
            // A dead hovered entity is passed over in favour of the locked target. That one is not
            // tested for being alive and may also be null, in which case the skill is sent without
            // a target.
            target = hovered && !hovered->isDead() ? hovered : gGameClient->getEntity(h->target);
        }
        // Power is tested before anything is sent, so the player reads the reason at once and no
        // request goes out. The message names the power as the hero's class calls it.
        if (!h->hasPowerForSkill(tree, index)) {
            gGameClient->addMessage(makeLocToken("NotEnoughPower", "%s", heroPowerName().c_str()), 4, false, false);
            return false;
        }
        if (target)
            h->useSkillOnTarget(tree, index, target, true, false);
        else
            h->sendUseSkill(tree, index, nullptr);
        return true;
    }
    bool skillTarget(int32_t tree, int32_t index, UISkillTargetView& out) override {
        const PlayerClient* h = hero();
        const SkillClient* skill = h ? h->getSkill(tree, index) : nullptr;
        if (!skill || !skill->definition || !gClientSystem || !gGameClient) return false;
        out = UISkillTargetView{};
        const EntityClient* target = gClientSystem->getTargetEntity(true);
        // An entity counts as attackable when its cursor type is 2. The null test inside lets both
        // lookups below be passed in unchecked.
        const auto attackable = [](const EntityClient* e) { return e && e->getCursorType(true, false) == 2; };
        // Either the hovered entity or the remembered target is enough, so this can be true while
        // nothing attackable is under the mouse.
        out.enemyUnderCursor = attackable(gGameClient->getEntity(h->hovered)) || attackable(target);
        out.hasTarget = target != nullptr;
        out.corpse = target && target->isCorpse();
        out.lockable = target && !target->isDead() && target->isChestOrDoor();
        // The target is passed on even when it is null, so the shared rule decides whether the
        // skill can do without one.
        out.valid = isTargetValid(*skill->definition, h, target);
        return true;
    }
    std::string heroSkillText(int32_t tree, int32_t index, SkillText which) override {
        const PlayerClient* h = hero();
        const SkillClient* skill = h ? h->getSkill(tree, index) : nullptr;
        if (!skill || !skill->definition) return std::string();
        std::string text;
        // The same stat index goes to all three text builders. Each fills the one string, which
        // stays empty if the skill or its definition is absent.
        const int32_t statIndex = skill->getSkillStatIndex(false);
        if (which == SkillText::Description)
            buildDescription(*skill->definition, h->stats, heroClass(h), statIndex, false, text);
        else if (which == SkillText::Cost)
            buildCostText(*skill->definition, h->stats, statIndex, false, text);
        else
            buildDecreaseCostText(*skill->definition, h->stats, statIndex, text);
        return text;
    }
    std::string heroPowerName() override {
        const CharacterClass* c = heroClass(hero());
        // Without a hero or a known class the name is empty, and the message in useHeroSkill is
        // then built with an empty name.
        return c ? c->powerName : std::string();
    }
    void addClientMessage(const std::string& text, int32_t type) override {
        if (gGameClient) gGameClient->addMessage(text, type, false, false);
    }
    // The template hero of the set-up screens buys its levels with the user
    // profile's bonus points; without a profile the point goes to the server.
    bool raiseTemplateHeroSkill(int32_t tree, int32_t skill) override {
        PlayerClient* h = hero();
        UserProfile* profile = UserProfile::current();
        // A hero that is not a preview hero also gets false, even when a profile is loaded: only
        // the template hero spends the profile's points.
        if (!h || !h->previewHero || !profile) return false;
        profile->updateFakePlayerSkill(tree, skill);
        return true;
    }
    bool recruitSkill(int32_t index, const SkillDefinition*& definition, int32_t& level) override {
        const RecruitClient* recruit = gGameClient ? gGameClient->getTargetRecruit() : nullptr;
        // Every object used below is tested here, along with the range of the index. On this early
        // return neither output is touched.
        if (!recruit || index < 0 || index >= recruit->getSkillCount() || !gDatabase || !gGameData) return false;
        const DatabaseEntry* entry = gDatabase->getEntry(recruit->getSkillEntry(index));
        // The recruit gives a database index, and the definition is then found by the entry's
        // name. When either lookup fails the definition is set to null and the level keeps the
        // caller's value.
        definition = entry ? gGameData->findSkill(entry->name) : nullptr;
        if (!definition) return false;
        // The stat number is the skill's index added to 11, so the skill at index 2 has its level
        // in stat 13.
        level = recruit->stats.get(kFirstSkillStat + index);
        return true;
    }
    bool recruitSkillText(int32_t index, std::string& text) override {
        const RecruitClient* recruit = gGameClient ? gGameClient->getTargetRecruit() : nullptr;
        const SkillDefinition* definition = nullptr;
        int32_t level = 0;
        // A recruit exists only with gGameClient, and a successful recruitSkill has tested
        // gGameData. The lines below use both without testing them again.
        if (!recruit || !recruitSkill(index, definition, level)) return false;
        const EntityClient* e = gGameClient->getEntity(recruit->entityNumber);
        if (!e) return false;
        // The class is read from the recruit's entity in the world, while the skill levels come
        // from the recruit's own record. Both are needed, so a recruit whose entity is not there
        // gets no text.
        const CharacterClass* c = gGameData->getCharacterClass(e->getStat(PlayerClient::kClassStat));
        text.clear();
        buildDescription(*definition, recruit->stats, c, kFirstSkillStat + index, true, text);
        return true;
    }
    // ---- Numbers of the stat widgets ----
    int32_t covenantStat(int32_t index, int32_t stat, bool fun) override {
        const CovenantClient* c = covenantAt(index);
        if (!c || stat < 0) return 0;
        // The covenants' fun stats are not sent to the client yet.
        if (fun) return 0;
        // Negative numbers were turned away above and this tests the upper end, so a stat number
        // outside the table answers 0.
        return stat < CovenantStat::Count ? c->stats.get(stat) : 0;
    }
    int32_t heroWorth(int32_t group) override {
        const PlayerClient* h = hero();
        if (!h || !h->inventory) return 0;
        // Values are added up in 64 bits, so many costly items cannot overflow the sum before it
        // is brought into the 32-bit range on return.
        int64_t sum = 0;
        // A negative group asks for groups 0 to 14 together, any other for that group alone: -1
        // runs from 0 to 14, and 5 runs from 5 to 5. Groups the inventory does not have are
        // skipped.
        for (int32_t g = group < 0 ? 0 : group; g <= (group < 0 ? 14 : group); ++g) {
            const InventorySlotGroup* slots = h->inventory->getGroup(g);
            if (!slots) continue;
            for (const ItemBase* item : slots->items)
                if (item) sum += item->getValue(true);
        }
        return saturateToInt32(double(sum));
    }
    float heroSkillBonus(int32_t kind, int32_t attribute) override {
        return hero() ? hero()->getSkillBonus(kind, attribute) : 0.0f;
    }
    int32_t heroAttributeSkillShare(int32_t stat) override {
        const PlayerClient* h = hero();
        if (!h) return 0;
        int64_t share = 0;
        for (int32_t tree = 0; tree < PlayerClient::kSkillTrees; ++tree)
            for (int32_t index = 0; index < PlayerClient::kSkillsPerTree; ++index) {
                const SkillClient* skill = h->getSkill(tree, index);
                const SkillDefinition* d = skill ? skill->definition : nullptr;
                const int32_t level = skill ? skill->getEffectiveLevel(false) : 0;
                // Only passive skills that have been learned and whose required stat is the level
                // itself count. Active skills and passives tied to another stat are left out of
                // the share.
                if (!d || level <= 0 || !d->passive || d->statReq != CharacterStat::Level) continue;
                // The definition holds the change for one level: a skill that gives 2 of the stat
                // per level adds 10 at level 5. One operand is widened first, so the product is
                // also made in 64 bits.
                share += int64_t(d->statChange.get(stat)) * level;
            }
        return saturateToInt32(double(share));
    }
    bool heroNextBonusSkill(int32_t baseAttribute, std::string& baseName, int32_t& nextLevel,
                            int32_t& shortfall) override {
        const PlayerClient* h = hero();
        if (!h) return false;
        // The search over the hero's skills belongs to the shared list; this only reports its
        // find. The three outputs are written together, and only when a skill with a definition
        // was found.
        const SkillBase* skill = h->skills.findSkillNeedingStat(h->stats, baseAttribute);
        if (!skill || !skill->definition) return false;
        const int32_t level = skill->getEffectiveLevel(false);
        baseName = skill->definition->baseName;
        nextLevel = level + 1;
        shortfall = getStatShortfall(*skill->definition, level, h->stats);
        return true;
    }
    int32_t recruitStat(int32_t stat) override {
        const RecruitClient* recruit = gGameClient ? gGameClient->getTargetRecruit() : nullptr;
        // The recruit record only leads to the entity, whose stats are the ones returned. A
        // recruit whose entity is not in the game answers 0, and recruitDps follows the same path.
        const EntityClient* e = recruit ? gGameClient->getEntity(recruit->entityNumber) : nullptr;
        return e ? e->getStat(stat) : 0;
    }
    float recruitDps() override {
        const RecruitClient* recruit = gGameClient ? gGameClient->getTargetRecruit() : nullptr;
        const EntityClient* e = recruit ? gGameClient->getEntity(recruit->entityNumber) : nullptr;
        return e ? e->getDps() : 0.0f;
    }
    int32_t playerSlotBar(int32_t slot, bool max) override {
        if (!gClientSystem) return 0;
        return max ? gClientSystem->getPlayerBarMax(slot) : gClientSystem->getPlayerBarValue(slot);
    }
    std::string moneyText(int32_t amount, MoneyForm form) override {
        switch (form) {
            case MoneyForm::Spaced:
                return formatMoney(amount, true);
            case MoneyForm::Short:
                return formatMoneyShort(amount);
            case MoneyForm::Long:
                return formatMoneyLong(amount);
            default:
                // The remaining form gives the conversion text, which does not use the amount.
                return formatMoneyConversion();
        }
    }
    std::string savedMonsterText(int32_t entry, int32_t packed, bool atLevel) override {
        // A static function of GameClient, so saved monsters can be described even when no game
        // client exists.
        return GameClient::getSavedMonsterText(entry, packed, atLevel);
    }

    bool userFileExists(const std::string& path) override {
        return gFileSystem && gFileSystem->fileExists(WritableUser, path);
    }
    std::string characterPath(const std::string& name, const std::string& extension) override {
        // The extension may come with or without its dot: ".sav" and "sav" both reach userFilePath
        // as "sav". The empty test must come first because the next one reads the first character.
        const bool dotted = !extension.empty() && extension[0] == '.';
        return userFilePath(name, dotted ? extension.substr(1) : extension);
    }
    void showInvalidAction(const std::string& text) override {
        if (gGameClient) gGameClient->showInvalidAction(text, false);
    }

    // ---- Items, their places and the quick-use records ----
    bool item(int32_t group, int32_t index, UIItemInfo& out) override {
        const ItemClient* found = itemAt(group, index);
        if (!found) return false;
        out = UIItemInfo{};
        out.entry = found->getEntry();
        out.texture = found->textureName;
        // The base texture is filled in only when the item has a base entry other than its own
        // entry; otherwise the field keeps its default.
        if (const DatabaseEntry* base = found->getBaseEntry(); base && base != found->getEntry())
            out.baseTexture = base->getString("TextureName");
        out.textFile = found->textFile;
        out.colour[0] = found->color.red, out.colour[1] = found->color.green, out.colour[2] = found->color.blue;
        out.count = found->stackCount;
        out.maxStack = found->maxStack;
        out.rarity = found->rarity;
        out.itemType = found->itemType;
        out.forcedSlot = found->forcedItemSlot;
        out.bagSize = found->size;
        out.value = found->getValue(false);
        out.gamblePrice = found->getGamblePrice();
        // Timer kinds start at 1, and 0 means that the item has none, so the arrays are read at
        // the kind less one: kind 3 uses place 2. The upper bound keeps an unknown kind from
        // reading past the hero's timers.
        if (found->itemTimerKind > 0 && found->itemTimerKind <= PlayerClient::kItemTimers && hero()) {
            const int32_t timer = found->itemTimerKind - 1;
            out.timerLength = hero()->itemTimerTotals[timer];
            const PlayerClient::ItemTimerState& state = hero()->itemTimers[timer];
            // The full length is given even while the timer is idle, but the time left is then 0,
            // whatever the stored remainder says.
            out.timerLeft = state.active ? state.remaining : 0.0f;
        }
        out.itemsChance = found->statChanges.get(CharacterStat::ItemsChance);
        out.magicChance = found->statChanges.get(CharacterStat::MagicChance);
        out.noDrop = found->noDrop;
        out.canForceUse = found->canForceUse;
        out.showSkillHint = found->getEntry() && found->getEntry()->getInt("ShowSkillHint") != 0;
        out.buyWithCrystals = found->buyWithCrystals;
        out.canBeThrown = found->canBeThrown;
        out.canBeFilled = found->canBeFilled;
        out.hasGuard = found->linkedMonster != nullptr;
        out.questStart = found->itemType == ItemType::QuestStart;
        // Without a hero there is nobody to fail the requirements, so they count as met.
        out.requirementsMet = !hero() || ItemBase::meetsRequirements(hero(), found, true);
        out.identified = found->isIdentified();
        out.unidentified = found->needsIdentify();
        // An item with a maximum durability of 0 does not wear and is broken only if flagged so.
        // With a maximum above 0, durability below 1 is enough: 0 of 40 is broken, 1 of 40 is not.
        out.broken = found->broken || (found->maxDurability > 0 && found->durability < 1);
        out.badlyWorn = found->isBadlyWorn();
        out.canBeUsed = found->canBeUsed();
        // True for an identified item that lies in one of the four bags and has a type up to
        // Ranged. The comparison depends on the order of ItemType, where the equipment types must
        // come first.
        out.equipmentInBag = group >= InventoryGroupIndex::Bag1 && group <= InventoryGroupIndex::Bag4 &&
                             found->itemType <= ItemType::Ranged && !found->needsIdentify();
        out.ego = found->ego;
        out.fragile = found->crystal || found->obsidian;
        return true;
    }
    int32_t groupSlots(int32_t group) override {
        const InventorySlotGroup* slots = groupOf(group);
        // This counts the places of the group whether filled or not; groupItems below counts only
        // those that hold an item.
        return slots ? slots->slotCount : 0;
    }
    int32_t groupItems(int32_t group) override {
        const InventorySlotGroup* slots = groupOf(group);
        if (!slots) return 0;
        int32_t count = 0;
        for (const ItemBase* held : slots->items) count += held != nullptr;
        return count;
    }
    bool itemFits(int32_t group, int32_t index, int32_t slotType) override {
        const ItemClient* found = itemAt(group, index);
        return found && found->fitsSlotType(slotType);
    }
    bool canEquipAt(int32_t itemGroup, int32_t itemIndex, int32_t slotType, int32_t group, int32_t index) override {
        const ItemClient* found = itemAt(itemGroup, itemIndex);
        // An empty place has no item that could be refused, so the answer is true, even without a
        // hero.
        if (!found) return true;
        const EntityBase* owner = hero();
        // For a place in the loot group the remembered target is asked instead of the hero when it
        // is an NPC, so the item is judged by what that NPC can equip. In all other cases the hero
        // is the owner.
        if (group == InventoryGroupIndex::Loot && gClientSystem)
            if (const EntityClient* t = gClientSystem->getTargetEntity(true); t && t->isNpc) owner = t;
        return owner && ItemBase::canEquipInSlot(owner, slotType, found, group, index);
    }
    void sendCommand(const std::string& line) override {
        if (gClientSystem) gClientSystem->sendCommand(line);
    }
    void useItem(int32_t group, int32_t index) override {
        // The item is given the group as the caller named it. For a loot bag that is the loot
        // bag's number, not the stash group in which groupOf found the item. repairItem does the
        // same.
        if (const ItemClient* found = itemAt(group, index)) found->use(group, index);
    }
    void repairItem(int32_t group, int32_t index) override {
        if (const ItemClient* found = itemAt(group, index)) found->repair(group, index);
    }
    void playItemDropSound(int32_t group, int32_t index) override {
        if (const ItemClient* found = itemAt(group, index)) found->playDropSound();
    }
    void playGameSound(int32_t which) override {
        // The number comes from the interface as a plain integer, so it is checked against the
        // sound table's count before it is used.
        if (gGameClient && which >= 0 && which < GameSound::Count) gGameClient->playSound(which);
    }
    bool repairModeArmed() override { return gGameClient && gGameClient->repairItemMode; }
    void worldLabels(std::vector<UIWorldLabel>& out) override {
        out.clear();
        if (!gGameClient || !gClientSystem) return;
        // Goes through every entity slot by number, which is also the order of the labels. Empty
        // slots and entities that are not interactive are passed over.
        for (int32_t n = 0; n < GameClient::kEntitySlots; ++n) {
            const EntityClient* e = gGameClient->getEntity(n);
            if (!e || !e->isInteractive(true)) continue;
            const WorldPosition at = e->getWorldPosition();
            // Level -1 marks an entity without a place in the world, so there is no position to
            // turn into screen coordinates.
            if (at.level == -1) continue;
            out.push_back(
                UIWorldLabel{n, e->buildTooltip(true, true, true), gClientSystem->worldToScreen(at, true, false)});
        }
    }
    int32_t entityCursorType(int32_t entity) override {
        const PlayerClient* h = hero();
        if (!gGameClient || !gClientSystem) return 0;
        // A negative number asks for the entity under the mouse; a number from 0 up names the
        // entity directly.
        const EntityClient* e = gGameClient->getEntity(entity >= 0 ? entity : h ? h->hovered : -1);
        // An entity that its owner hides, or that is on a level other than the player's, gets
        // cursor type 0, the same as no entity at all.
        if (!e || e->isHiddenByOwner() || e->getWorldPosition().level != gClientSystem->getPlayerPosition().level)
            return 0;
        return e->getCursorType(true, false);
    }
    bool pickUpByLabel(int32_t entity) override {
        PlayerClient* h = hero();
        EntityClient* e = gGameClient ? gGameClient->getEntity(entity) : nullptr;
        // The use itself happens inside this condition, as its last part, so it is tried only when
        // the hero and the entity exist. It uses the skill at tree 0, index 0, and the hero is put
        // on hold only if the use was accepted.
        if (!h || !e || !h->useSkillOnTarget(0, 0, e, false, true)) return false;
        h->holdAfterLabelPick();
        return true;
    }
    void disarmRepairMode() override {
        if (gGameClient) gGameClient->repairItemMode = false;
    }
    void armThrowMode(int32_t group, int32_t index) override { armHeld(group, index, true); }
    void armFillMode(int32_t group, int32_t index) override { armHeld(group, index, false); }
    bool entityOnPlayerSide(int32_t number) override {
        const EntityClient* e = gGameClient ? gGameClient->getEntity(number) : nullptr;
        return e && e->isOnPlayerSide();
    }
    bool useSlotRecord(int32_t n, int32_t out[4]) override {
        if (!hero()) return false;
        // The four numbers are written in the order kind, tree, skill, extra, and setUseSlotRecord
        // reads them back in that same order; the two must be changed together. Without a hero the
        // array is left untouched.
        const PlayerClient::UseSlot slot = hero()->getUseSlot(n);
        out[0] = slot.kind, out[1] = slot.tree, out[2] = slot.skill, out[3] = slot.extra;
        return true;
    }
    void setUseSlotRecord(int32_t n, const int32_t record[4]) override {
        if (hero()) hero()->setUseSlot(n, record[0], record[1], record[2], record[3]);
    }
    void queueHelpHint(const ResourceHandle* hint) override {
        if (hero()) hero()->queueHelpHint(hint);
    }
    void removeHelpHint(const ResourceHandle* hint) override {
        if (hero()) hero()->removeHelpHint(hint);
    }
    void showHelpTopic(const std::string& topic) override { GameClient::showHelpTopic(topic); }
    void markHelpTopicSeen(int32_t topic) override {
        if (hero()) hero()->markHelpTopicSeen(topic);
    }
    void markAllHelpTopicsSeen() override {
        if (hero()) hero()->markAllHelpTopicsSeen();
    }
    void resetHelpTopics() override {
        if (hero()) hero()->resetHelpTopics();
    }
    std::string itemToolTip(int32_t group, int32_t index, const UIItemTipFlags& flags) override {
        const ItemClient* found = itemAt(group, index);
        if (!found || !hero()) return std::string();
        // The interface has its own flag type, which is copied field by field into the one the
        // item's tooltip takes. A flag added to one of them has no effect here until it is copied
        // too.
        ItemTooltipFlags own;
        own.atVendorBuy = flags.atVendorBuy;
        own.gamble = flags.gamble;
        own.repurchase = flags.repurchase;
        own.atVendorSell = flags.atVendorSell;
        own.tomeOnBookshelf = flags.tomeOnBookshelf;
        own.noLootHint = flags.noLootHint;
        own.showHints = flags.showHints;
        // The tooltip receives the last covenant in the list. The count is tested first because an
        // empty list would give index -1, and the pointer then stays null.
        const CovenantBase* covenant = nullptr;
        if (gGameClient && gGameClient->covenantCount() > 0)
            covenant = gGameClient->getCovenant(gGameClient->covenantCount() - 1, false);
        std::string text;
        found->buildTooltip(hero(), covenant, own, text);
        return text;
    }
    std::string itemComparisonText(int32_t group, int32_t index, const UIItemTipFlags& flags) override {
        const ItemClient* found = itemAt(group, index);
        std::string text;
        // Only the repurchase and vendor sale flags matter for a comparison. Without an item or a
        // hero the text stays empty.
        if (found && hero()) hero()->getItemComparisonText(found, flags.repurchase, flags.atVendorSell, text);
        return text;
    }
    bool isOtherPlayer(int32_t number) override {
        if (!gClientSystem || !gClientSystem->isPlayerInGame(number)) return false;
        // A player in the game is another one if its number differs from the own entity's number.
        // While there is no own entity yet, any player in the game counts as another.
        const EntityClient* own = gClientSystem->getPlayerEntity();
        return !own || own->entityNumber() != number;
    }

private:
    // The container the hero deals with: the entity it uses, or the one
    // under the mouse when there is none or it is dead.
    static const EntityClient* usedContainer() {
        if (!gClientSystem) return nullptr;
        const EntityClient* used = gClientSystem->getTargetEntity(true);
        // Dead means a maximum health of at least 1 with none left. An object with 0 of 0 health
        // has no life to lose and stays the container in use, while 0 of 50 gives way to whatever
        // is under the mouse, which may be nothing.
        if (!used || (used->getMaxHealth() >= 1 && used->getHealth() <= 0))
            used = gClientSystem->getTargetEntity(false);
        return used;
    }
    // A group of the hero's inventory; the loot bags resolve through the
    // stash being used.
    static const InventorySlotGroup* groupOf(int32_t group) {
        PlayerClient* h = hero();
        if (!h || !h->getInventory()) return nullptr;
        // Loot bags are windows onto the stash being used, so the same number leads to different
        // groups as the hero changes stashes. Without a stash in use they resolve to nothing, and
        // the item questions then find no item.
        if (group >= InventoryGroupIndex::LootBag1 && group <= InventoryGroupIndex::LootBag8) {
            const EntityClient* stash = usedContainer();
            if (!stash || !stash->keys.stash) return nullptr;
            // The player's own stash bags lie nine groups below the loot bags, and the shared ones
            // twelve above. One shift serves all the bags, so the group numbers must stay
            // consecutive within each range; renumbering them breaks this mapping.
            if (stash->keys.playerStash) return h->getInventory()->getGroup(group - 9);
            if (stash->keys.sharedStash) return h->getInventory()->getGroup(group + 12);
            const CovenantClient* own = gGameClient ? gGameClient->getPlayerCovenant() : nullptr;
            // A stash with neither flag belongs to the covenant. It uses the same shift of nine,
            // but in the covenant's inventory instead of the hero's.
            return own && own->inventory ? own->inventory->getGroup(group - 9) : nullptr;
        }
        return h->getInventory()->getGroup(group);
    }
    static const ItemClient* itemAt(int32_t group, int32_t index) {
        // Null stands for no hero, an unknown group, an index outside the group or an empty place,
        // so callers need a single test.
        const InventorySlotGroup* slots = groupOf(group);
        if (!slots || index < 0 || index >= int32_t(slots->items.size())) return nullptr;
        // Casting a null pointer gives null again, which covers the empty place. An item that is
        // not an ItemClient is treated as absent too.
        return dynamic_cast<const ItemClient*>(slots->items[size_t(index)]);
    }
    static void armHeld(int32_t group, int32_t index, bool throwing) {
        if (!gGameClient) return;
        (throwing ? gGameClient->throwMode : gGameClient->fillMode) = true;
        // Throwing and filling share this one held place, so arming either mode replaces the item
        // chosen before. The place is stored as group and slot, not as a pointer to the item.
        gGameClient->heldGroup = group;
        gGameClient->heldSlot = index;
    }
};
}  // namespace

UIClientAccess& clientUIAccess() {
    // Created on the first call and kept until the program ends, so the returned reference can be
    // held by the interface for the whole run.
    static ClientAnswers answers;
    return answers;
}
