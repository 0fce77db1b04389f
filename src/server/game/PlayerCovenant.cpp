/*
 * Runs the covenant that belongs to a player: its recruits, store, town objects, raids and shared
 * adventures. A recruit is a record in members, which this class owns, and may or may not have an
 * actor in the world; spawnMember gives it one and releaseMembers lets it go. createTownObjects
 * puts up the town and tracks it in townObjects_, and removeTownObjects or forgetTownObjects ends
 * that tracking. A raid is prepared by beginRaid, opened by update once the player is near the
 * target, and closed by stopRaid. raidTarget and raidUnderway carry that progress between calls.
 */
#include "server/PlayerCovenant.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/Print.h"
#include "engine/core/Vector.h"
#include "engine/data/LocalizationTokens.h"
#include "engine/net/BitStream.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterArchetypeDefinition.h"
#include "gamedata/NameTables.h"
#include "server/Actor.h"
#include "server/Announcer.h"
#include "server/Diplomacy.h"
#include "server/Entity.h"
#include "server/Game.h"
#include "server/GameHelpers.h"
#include "server/Player.h"
#include "server/QuestBook.h"
#include "server/Sentient.h"
#include "server/creatures/Recruit.h"
#include "server/objects/Gate.h"
#include "server/objects/Item.h"
#include "server/objects/ItemGround.h"
#include "server/objects/Stash.h"
#include "shared/InventoryBase.h"
#include "shared/QuestBase.h"

namespace {
using Treaty = CovenantTreaty::Value;

// The player's pack groups a received item tries, in order.
constexpr int32_t kReceiveGroups[] = {2, 3};

// The constructor sizes members by this, so a covenant made before the game data is there gets no
// recruit slots. A negative setting counts as 0.
int32_t maxRecruits() { return gGameData ? std::max(gGameData->maxRecruits, 0) : 0; }

// A fun statistic one up; a counter that would overflow starts again at 0.
void bumpFunStat(Player* player, int32_t stat) {
    if (!player) return;
    StatArray& fun = player->funStats();
    const int32_t value = fun.get(stat);
    fun.set(stat, value == INT32_MAX ? 0 : value + 1);
}

// A town object of the entry at the tile offset from the site, snapped and
// normalised.
WorldPosition townTile(const WorldPosition& site, int32_t dx, int32_t dy) {
    // With a tile size of 32, the offset -5, -2 moves the spot by -160 and -64. Without game data
    // the tile is 0 and the offsets collapse onto the site.
    const float tile = gGameData ? float(gGameData->tileSize) : 0.0f;
    WorldPosition at = site;
    at.x += float(dx) * tile;
    at.y += float(dy) * tile;
    return snappedIntoArea(at);
}

// The player's own score as a member: (Level + Xp / XpNeeded)^2.
float scoreOfPlayer(const Player* player) {
    const float level = float(player->getStat(CharacterStat::Level));
    // Level 10 with 50 of 200 Xp gives 10.25 squared, about 105.06. A needed value below 1 leaves
    // the level alone and keeps the division from running on zero.
    const int32_t needed = player->getStat(CharacterStat::XpNeeded);
    const float s = needed < 1 ? level : level + float(player->getStat(CharacterStat::Xp)) / float(needed);
    return s * s;
}

bool hasActiveQuestOfType(int32_t type) {
    if (!gGame) return false;
    for (const QuestBase* quest : gGame->quests().all())
        if (quest && !quest->isEmpty() && !quest->failed && quest->questType == type) return true;
    return false;
}

// The largest unit that differs decides, so day 3 at 01:00 is later than day 2 at 23:00. Equal
// times are not later, which means a covenant busy until this very second already counts as free.
bool isLaterThan(const GameClock& a, const GameClock& b) {
    if (a.days != b.days) return a.days > b.days;
    if (a.hours != b.hours) return a.hours > b.hours;
    if (a.minutes != b.minutes) return a.minutes > b.minutes;
    return a.seconds > b.seconds;
}
}  // namespace

bool mayBeProspect(const Actor* actor, const Player* player) {
    if (!actor || actor->getCovenant() || !isAlive(actor) || !actor->isRecruit()) return false;
    // The player's view: a person counts every stranger without a covenant
    // as an enemy, so its own view would turn every prospect away.
    if (!player || player->isEnemy(actor)) return false;
    const MonsterArchetypeDefinition* type = actor->archetype();
    if (!type || type->canBeRescued || type->canReceiveDelivery || type->canBeEscorted) return false;
    // Someone who gives quests can still be recruited, but only if the actor's own NPC type is
    // Recruit.
    return !type->givesQuests || actor->getNpcType() == NpcType::Recruit;
}

// The single prospect record is made here and reused: update rebinds it to whichever actor the
// player is dealing with. The member slots start as null, and null goes on meaning a free slot.
PlayerCovenant::PlayerCovenant() : prospect(std::make_unique<Recruit>()) {
    inventory->setGroupSize(kStoreGroup, kStoreSlots);
    members.assign(size_t(maxRecruits()), nullptr);
    resetTown();
    setDefinitionByName("Human");
}

// Deletes the recruit records, which members holds as raw owning pointers. resetTown only clears
// state; taking the town objects out of the game is the work of removeTownObjects. The player
// leaves only if this is still their covenant.
PlayerCovenant::~PlayerCovenant() {
    resetTown();
    for (Recruit*& member : members) {
        delete member;
        member = nullptr;
    }
    if (player && player->covenant() == this) player->leaveCovenant();
}

// ---- Covenant's operations ----
Entity* PlayerCovenant::getLeader() const { return player; }

void PlayerCovenant::update(float seconds) {
    Covenant::update(seconds);
    Covenant* target = gGame ? gGame->diplomacy().getCovenant(raidTarget) : nullptr;
    // beginRaid merely names the target. The raid opens here, when the player stands on the
    // target's level and closer than kRaidStartDistance, and raidUnderway keeps that from
    // happening again at the next update.
    if (target && !raidUnderway && player) {
        const WorldPosition home = target->townPosition;
        const WorldPosition at = player->position();
        if (home.level == at.level && vec2Length(home.offsetTo(at)) < kRaidStartDistance) {
            gGame->diplomacy().setTreaty(index, raidTarget, Treaty::War, false);
            gGame->diplomacy().startRaid(index, raidTarget);
            raidUnderway = true;
        }
    }
    // Cleared at each update before the candidate is tested, so an actor who died, joined a
    // covenant or is no longer being dealt with does not linger as prospect.
    prospect->actor = nullptr;
    Actor* candidate = player ? player->actionActor() : nullptr;
    if (mayBeProspect(candidate, player)) prospect->bind(candidate, true);
}

void PlayerCovenant::receiveOfferReply(int32_t other, int32_t response) {
    char line[64];
    // The response comes before the covenant: response 2 from covenant 5 is sent as "dipRes 2 5".
    std::snprintf(line, sizeof line, "dipRes %d %d", response, other);
    sendText(line);
}

void PlayerCovenant::onOfferExpired(int32_t other) {
    char line[48];
    std::snprintf(line, sizeof line, "offerExpired %d", other);
    sendText(line);
}

// Sums the scores as floats and drops the fraction once at the end, so the members' fractions
// still add up. Empty slots are skipped, and the player counts as one of the people.
void PlayerCovenant::updatePeopleStat() {
    float people = 0.0f;
    for (const Recruit* member : members)
        if (member) people += recruitScore(member);
    if (player) people += scoreOfPlayer(player);
    stats.set(CovenantStat::People, int32_t(people));
}

void PlayerCovenant::updateItemsStat() {
    int64_t value = 0;
    for (const Recruit* member : members) {
        if (!member) continue;
        const Actor* actor = member->actor.get();
        // A recruit in the world is valued by what the actor carries now, one without an actor by
        // the inventory kept in the record. The sum is 64 bits wide and is cut to INT32_MAX when
        // stored.
        value +=
            inventoryValue(actor ? static_cast<const InventoryBase*>(actor->inventory()) : member->inventory.get());
    }
    if (player) value += inventoryValue(player->inventory());
    stats.set(CovenantStat::Items, int32_t(std::min<int64_t>(value, INT32_MAX)));
}

ItemBase* PlayerCovenant::getItem(int32_t group, int32_t slot) const {
    // One group number is redirected: kTownItemGroup is looked up in the player's inventory, the
    // others in the covenant's store. clearItem follows the same rule, while getInventoryGroup
    // only knows the store.
    if (group == kTownItemGroup)
        return player && player->inventory() ? player->inventory()->getItem(group, slot) : nullptr;
    return inventory ? inventory->getItem(group, slot) : nullptr;
}

void PlayerCovenant::clearItem(int32_t group, int32_t slot) {
    InventoryBase* holder = group == kTownItemGroup ? (player ? player->inventory() : nullptr) : inventory.get();
    if (!holder) return;
    ItemBase* item = holder->getItem(group, slot);
    if (!item) return;
    // The slot is emptied before the item is deleted, so the inventory is not left holding a
    // dangling pointer.
    holder->clearSlot(slot, group);
    delete item;
}

InventorySlotGroup* PlayerCovenant::getInventoryGroup(int32_t group) {
    return inventory ? inventory->getGroup(group) : nullptr;
}

ItemBase* PlayerCovenant::getTradeItem(int32_t group, int32_t slot) const {
    return player && player->inventory() ? player->inventory()->getItem(group, slot) : nullptr;
}

// Only empties the slot. The item is not deleted, unlike in clearItem, so the caller must have
// fetched it with getTradeItem first and see to it afterwards.
void PlayerCovenant::removeTradeItem(int32_t group, int32_t slot) {
    if (player && player->inventory()) player->inventory()->clearSlot(slot, group);
}

void PlayerCovenant::receiveItem(ItemBase* item) {
    auto* real = dynamic_cast<Item*>(item);
    if (!player || !real) return;
    Inventory* pack = player->inventory();
    if (pack && real->getEntry()) {
        // Stacking is tried in both groups before a free slot is used, so a matching pile in group
        // 3 wins over an empty slot in group 2. A fully stacked item has merged into the pile, and
        // its own object is deleted.
        for (int32_t group : kReceiveGroups) {
            if (pack->stackInto(real, group)) {
                delete real;
                return;
            }
        }
        for (int32_t group : kReceiveGroups) {
            const InventorySlotGroup* slots = pack->getGroup(group);
            // A result of 0 is taken to mean that the pack now holds the item. If neither group
            // takes it, or it has no entry, it drops to the ground at the player's position.
            if (slots && pack->addItem(real, group, 0, int32_t(slots->items.size())) == 0) return;
        }
    }
    ItemGround::spawnDropped(player->position(), true, real, false, true, false);
}

bool PlayerCovenant::isRaider(const Entity* entity) const {
    auto* self = const_cast<PlayerCovenant*>(this);
    // Party members count as raiders only while the treaty with the target is Raid; during the
    // walk there, after beginRaid, nobody does.
    if (!player || raidTarget < 0 || self->getTreaty(raidTarget) != Treaty::Raid) return false;
    return player->isPartyMember(entity);
}

void PlayerCovenant::countRaiders(int32_t& living, int32_t& fallen) const {
    // Both counts are zeroed first, so the early return reports no raiders. Only recruits with an
    // actor in the player's party are counted; the player is not.
    living = fallen = 0;
    auto* self = const_cast<PlayerCovenant*>(this);
    if (!player || raidTarget < 0 || self->getTreaty(raidTarget) != Treaty::Raid) return;
    for (const Recruit* member : members) {
        Actor* actor = member ? member->actor.get() : nullptr;
        if (!actor || !player->isPartyMember(actor)) continue;
        if (actor->health() >= 1 && actor->maxHealth() >= 1)
            ++living;
        else
            ++fallen;
    }
}

void PlayerCovenant::onPeaceMade(int32_t covenant) {
    Covenant::onPeaceMade(covenant);
    // The test for raidTarget >= 0 matters when covenant is -1, which would otherwise equal the
    // idle raidTarget and end a raid that does not exist.
    if (covenant == raidTarget && raidTarget >= 0) stopRaid(player);
}

void PlayerCovenant::onRelationChanged(int32_t covenant, float amount) {
    const Covenant* other = gGame ? gGame->diplomacy().getCovenant(covenant) : nullptr;
    if (!other || other->destroyed || amount == 0.0f) return;
    const float size = std::fabs(amount);
    // Small changes get more digits so that they do not print as zero: 0.5 shows as +0.5, 0.05 as
    // +0.05 and 0.004 as +0.004.
    const int32_t decimals = size > 0.1f ? 1 : size > 0.01f ? 2 : 3;
    char format[48];
    // This first pass builds the format for the second. The doubled percent signs come out single,
    // so one decimal gives "%+.1f $$relation$$ (%s)".
    std::snprintf(format, sizeof format, "%%+.%df $$relation$$ (%%s)", decimals);
    char text[192];
    std::snprintf(text, sizeof text, format, double(amount), gGame->diplomacy().getCovenantName(covenant).c_str());
    sendMessageLine(6, text);
}

void PlayerCovenant::onRaidRepelled() {
    if (destroyed) return;
    bumpFunStat(player, CharacterFunStat::RaidsDefensiveWon);
    bumpFunStat(player, CharacterFunStat::RaidsDefensiveTotal);
}

void PlayerCovenant::onDestroyed(Entity* killer, bool byAttack, bool announce) {
    if (destroyed) return;
    // Counted before the base class handles the destruction, while isUnderAttack still tells how
    // things stood. A lost defence raises the total only, whereas onRaidRepelled raises both the
    // total and the wins.
    if (isUnderAttack()) {
        bumpFunStat(player, CharacterFunStat::RaidsDefensiveTotal);
    } else if (killer && !killer->getCovenant() && player) {
        player->funStats().addCapped(CharacterFunStat::DestroyedByMonsters, 1, INT32_MAX);
    }
    Covenant::onDestroyed(killer, byAttack, announce);
}

// The player is the extra one: three recruits make four members. writePlayerState sends
// countMembers instead, without the player.
int32_t PlayerCovenant::getMemberCount() const { return countMembers() + 1; }

void PlayerCovenant::startSharedAdventure(int32_t partnerIndex) {
    Covenant* partner = gGame ? gGame->diplomacy().getCovenant(partnerIndex) : nullptr;
    if (!player || !partner || !partner->getLeader()) return;
    if (isRaiding() || isUnderAttack() || partner->isRaiding() || partner->isUnderAttack()) {
        sendMessageLine(2, "$$CantAdventureTogetherDuringRaids$$");
        return;
    }
    if (hasActiveQuestOfType(QuestType::TownAttack) || hasActiveQuestOfType(QuestType::Siege)) {
        sendMessageLine(2, "$$CantAdventureTogetherDuringTownAttacks$$");
        return;
    }
    player->checkPartyMembers();
    adventurePartner = partnerIndex;
    partner->startSharedAdventure(index);
    if (auto* leader = dynamic_cast<Sentient*>(partner->getLeader())) Sentient::attachFollower(2, leader, player);
    sendMessageLine(2,
                    makeLocToken("AdventuringWithX", "%s", gGame->diplomacy().getCovenantName(partnerIndex).c_str()));
}

void PlayerCovenant::stopSharedAdventure(int32_t partnerIndex) {
    if (adventurePartner == -1) return;
    // Our own index means that this side is ending it, so the partner is told. The partner
    // receives an index foreign to it, and a PlayerCovenant then takes the message branch, so the
    // call does not bounce back. adventurePartner is cleared last because the call above still
    // needs it.
    if (partnerIndex == index) {
        if (Covenant* partner = gGame ? gGame->diplomacy().getCovenant(adventurePartner) : nullptr)
            partner->stopSharedAdventure(index);
    } else if (gGame) {
        sendMessageLine(2, makeLocToken("XHasStoppedAdventuringWithUs", "%s",
                                        gGame->diplomacy().getCovenantName(partnerIndex).c_str()));
    }
    if (player) player->checkPartyMembers();
    adventurePartner = -1;
}

void PlayerCovenant::releaseMembers() {
    for (Recruit* member : members)
        if (member && member->actor.get()) member->releaseActor();
}

// The records stay in their slots; only their actors are let go.
void PlayerCovenant::removeMembers() { releaseMembers(); }

// ---- Records ----
void PlayerCovenant::writePlayerState(BitStream& stream) const {
    // The order of these fields is the format, so a change here needs the same change in the
    // reader. An unnamed covenant goes out under its definition's name.
    stream.writeString(name.empty() ? getDefinitionName() : name);
    stream.writeInt(32, townPosition.level);
    stream.writeFloat(townPosition.x);
    stream.writeFloat(townPosition.y);
    stream.writeInt(32, index);
    inventory->write(stream, false);
    // Only filled slots are sent, each with its slot number. Recruits in slots 0 and 3 go out as
    // 2, then 0 and a state, then 3 and a state.
    stream.writeInt(32, countMembers());
    for (size_t s = 0; s < members.size(); ++s) {
        if (!members[s]) continue;
        stream.writeInt(32, int32_t(s));
        members[s]->writeState(stream);
    }
    for (int32_t value : reserved) stream.writeInt(32, value);
    stream.writeInt(32, stats.get(CovenantStat::MaxNPCs));
    stream.writeInt(32, stats.get(CovenantStat::MaxLifeStone));
    stream.writeInt(32, stats.get(CovenantStat::Money));
    stream.writeBool(destroyed);
    stream.writeBool(isUnderAttack());
    stream.writeBool(gGame && isLaterThan(busyUntil, gGame->clock()));
    stream.writeBool(raidTarget != -1);
    stream.writeInt(32, raidTarget);
    stream.writeInt(32, getLifestoneHealth());
    stream.writeInt(32, getLifestoneMaxHealth());
    const bool hasProspect = prospect->actor.get() != nullptr;
    stream.writeBool(hasProspect);
    if (hasProspect) prospect->writeState(stream);
}

bool PlayerCovenant::setUpForPlayer(BitStream& stream, const WorldPosition& at) {
    // The town goes up before anything is read, because the lifestone whose health is set at the
    // end is created here.
    createTownObjects(at);
    // Everything is read into scratch first: a broken record changes
    // nothing.
    std::string readName;
    stream.readString(readName);
    Inventory scratchInventory(nullptr);
    scratchInventory.setGroupSize(kStoreGroup, kStoreSlots);
    const bool hasInventory = stream.readBool();
    // Failures are marked on the stream instead of returned at once, so a single check after all
    // the reading decides whether the record is applied.
    if (hasInventory && !scratchInventory.read(stream, false, false, kSaveFileVersion)) stream.markFailed();
    const bool hasMembers = stream.readBool();
    std::vector<std::unique_ptr<Recruit>> readMembers(members.size());
    StatArray readStats(kCovenantStats);
    int32_t health = 0;
    int32_t maximum = -1;
    if (hasMembers && !stream.hasFailed()) {
        const int32_t count = stream.readInt(32);
        if (stream.hasFailed() || count < 0 || count > maxRecruits()) {
            stream.markFailed();
        } else {
            for (int32_t i = 0; i < count && !stream.hasFailed(); ++i) {
                const int32_t slot = stream.readInt(32);
                // A slot out of range or named twice breaks the whole record: a second recruit for
                // slot 2 would otherwise replace the first.
                if (stream.hasFailed() || slot < 0 || slot >= int32_t(readMembers.size()) ||
                    readMembers[size_t(slot)]) {
                    stream.markFailed();
                    break;
                }
                auto record = std::make_unique<Recruit>();
                if (!record->readJoin(stream)) break;
                readMembers[size_t(slot)] = std::move(record);
            }
        }
        if (!stream.hasFailed()) {
            for (int32_t stat = 0; stat < kCovenantStats; ++stat) readStats.set(stat, stream.readInt(32));
            health = stream.readInt(32);
            maximum = stream.readInt(32);
            const int32_t money = readStats.get(CovenantStat::Money);
            const int32_t maxMoney = gGameData ? gGameData->maxMoney : INT32_MAX;
            // Money must lie between 0 and the game's maximum, and health between 0 and its own
            // maximum. A health of 120 with a maximum of 100 is refused, not trimmed.
            if (money < 0 || money > maxMoney || maximum < 0 || health < 0 || health > maximum) stream.markFailed();
        }
    }
    if (stream.hasFailed()) return false;

    name = readName;
    if (hasInventory) {
        inventory->copyFrom(scratchInventory);
    } else if (DatabaseEntry* bag = entryOrNull("Bag1")) {
        // Without a stored inventory the covenant starts with one bag in the first store slot,
        // provided the entry exists.
        auto* item = static_cast<Item*>(inventory->createItem());
        item->setEntry(bag);
        item->loadFromDatabase(bag);
        inventory->putItem(kStoreGroup, 0, item);
    }
    if (!hasMembers) {
        setLifestoneMaxHealth(-1);
        return true;
    }
    for (size_t s = 0; s < readMembers.size(); ++s) {
        if (!readMembers[s]) continue;
        // Ownership passes from the scratch list to members, whose records the destructor deletes.
        // A destroyed covenant keeps the record but spawns no actor for it.
        Recruit* record = readMembers[s].release();
        record->covenantIndex = index;
        members[s] = record;
        if (!destroyed) spawnMember(record);
    }
    memberCount = countMembers();
    for (int32_t stat = 0; stat < kCovenantStats; ++stat) stats.set(stat, readStats.get(stat));
    setLifestoneMaxHealth(maximum);
    setLifestoneHealth(std::min(health, maximum));
    return true;
}

// ---- The town ----
void PlayerCovenant::createTownObjects(const WorldPosition& at) {
    // A negative level means no place at all, so no town is built. forgetTownObjects sets the site
    // to such a value.
    if (!gGame || at.level < 0) return;
    site = at;
    townPosition = snappedIntoArea(at);
    auto place = [&](Entity* entity, const char* entryName, int32_t dx, int32_t dy) {
        const WorldPosition spot = townTile(at, dx, dy);
        entity->setEntry(entryOrNull(entryName));
        entity->setPosition(spot);
        entity->setOrigin(spot);
        entity->setCovenantIndex(index);
        // A refused entity still belongs to this code and is deleted here. The caller then stops
        // building; objects placed earlier remain tracked in townObjects_.
        if (gGame->addEntity(entity, 0, false) < 0) {
            delete entity;
            return false;
        }
        townObjects_.emplace_back(entity);
        return true;
    };
    if (!place(new Stash(), "ObjectCovenantStash", -5, -2)) return;
    if (!place(new Entity(), "ObjectBookshelf", -5, 0)) return;
    if (!place(new Stash(), "ObjectPlayerStash", -5, 2)) return;
    auto* stone = new Entity();
    stone->setMaxHealth(-1);
    stone->setHealth(-1);
    if (!place(stone, "ObjectLifestone", 0, 0)) return;
    // Set only after the stone has been placed, as a failed place would have deleted it.
    setLifestone(stone);
    auto* gate = new Gate();
    gate->setGateKind(GateKind::Town);
    if (!place(gate, "ObjectGate", 3, 0)) return;
    homeGate = gate;
    createPedestals();
    // The pedestals do not pass through place, so they are added by hand; otherwise
    // removeTownObjects would leave them standing.
    for (Entity* pedestal : pedestals)
        if (pedestal) townObjects_.emplace_back(pedestal);
}

// Resets the covenant's state only. Entities in the world and the list of town objects are left as
// they are.
void PlayerCovenant::resetTown() {
    homeGate = nullptr;
    raidTarget = -1;
    destroyed = false;
    relations.clear();
    busyUntil = GameClock{};
}

void PlayerCovenant::removeTownObjects() {
    removeAllGuards();
    for (int32_t slot = 0; slot < kRelicSlots; ++slot) removeRelic(slot);
    // They go at the next tick; meanwhile they belong to no covenant, so
    // that the entry's next owner does not find them.
    for (SafePointer<Entity>& object : townObjects_)
        if (Entity* entity = object.get(); entity && gGame) {
            entity->setCovenantIndex(-1);
            gGame->deleteEntity(entity, false);
        }
    townObjects_.clear();
    pedestals.fill(nullptr);
    lifestone = nullptr;
    homeGate = nullptr;
}

// Drops the pointers without deleting a single entity, so it suits a town whose entities are no
// longer this covenant's concern. To take them out of the game, use removeTownObjects.
void PlayerCovenant::forgetTownObjects() {
    townObjects_.clear();
    pedestals.fill(nullptr);
    guards.assign(size_t(kGuardSlots), SafePointer<Actor>());
    lifestone = nullptr;
    homeGate = nullptr;
    site = WorldPosition{-1, 0.0f, 0.0f, false};
}

// The order matters: old pointers go before new objects are tracked, members spawn once the new
// gate stands, and resetState comes last because it fills the new lifestone. The recruit records
// survive, but money and influence return to 0.
void PlayerCovenant::rebuildTown(const WorldPosition& at) {
    resetTown();
    forgetTownObjects();
    createTownObjects(at);
    for (Recruit* member : members) {
        if (!member) continue;
        member->covenantIndex = index;
        spawnMember(member);
    }
    resetState();
}

void PlayerCovenant::resetState() {
    stats.set(CovenantStat::Money, 0);
    influence.fill(0);
    recalculateStats(nullptr);
    updateDerivedStats();
    // Refilled only after the stats have been worked out, so that the maximum read here is the new
    // one.
    setLifestoneHealth(getLifestoneMaxHealth());
    removeAllGuards();
}

// Copies the state of living-in-the-world recruits back into their records. A record without an
// actor keeps what it already holds.
void PlayerCovenant::captureMembers() {
    for (Recruit* member : members)
        if (member && member->actor.get()) member->captureFrom(member->actor.get());
}

// ---- Members ----
Actor* PlayerCovenant::getMemberActor(int32_t slot, bool check) const {
    // With check false the answer is null whatever the slot. The slot is tested against the
    // current limit and against the size of members, since the two need not agree.
    if (!check || slot < 0 || slot >= maxRecruits() || size_t(slot) >= members.size()) return nullptr;
    return members[size_t(slot)] ? members[size_t(slot)]->actor.get() : nullptr;
}

Recruit* PlayerCovenant::findMemberRecord(const Actor* actor) const { return findMember(actor); }

int32_t PlayerCovenant::findMemberSlotByEntity(int32_t entityNumber) const {
    const Entity* entity = gGame ? gGame->getEntity(entityNumber) : nullptr;
    if (!entity) return -1;
    for (size_t s = 0; s < members.size(); ++s)
        if (members[s] && members[s]->actor.get() == entity) return int32_t(s);
    return -1;
}

bool PlayerCovenant::dismissMember(int32_t slot, Sentient* leader) {
    if (slot < 0 || size_t(slot) >= members.size() || !members[size_t(slot)]) return false;
    Recruit* record = members[size_t(slot)];
    if (Actor* actor = record->actor.get()) {
        // Only a recruit who follows this very leader is detached, and that happens before the
        // actor is released. The record is not touched again once removeMember has run.
        if (leader && actor->leader() == leader) actor->detachFromLeader();
        record->releaseActor();
    }
    removeMember(slot);
    recalculateStats(nullptr);
    return true;
}

WorldPosition PlayerCovenant::findSpotNearLifestone(Entity* entity) const {
    const Entity* stone = lifestone.get();
    // Level -1 stands for no place, and callers have to test for it. If no open spot is found, the
    // stone's own position is returned; findSpotNearHome does the same with the gate.
    if (!stone) return WorldPosition{-1, 0.0f, 0.0f, false};
    WorldPosition spot;
    if (gGame && gGame->findOpenSpot(stone->position(), spot, 5, entity, false, true, false, 0)) return spot;
    return stone->position();
}

WorldPosition PlayerCovenant::findSpotNearHome(Entity* entity) const {
    const Gate* gate = getHomeGate();
    if (!gate) return WorldPosition{-1, 0.0f, 0.0f, false};
    WorldPosition spot;
    if (gGame && gGame->findOpenSpot(gate->position(), spot, 5, entity, false, true, false, 0)) return spot;
    return gate->position();
}

void PlayerCovenant::sendMemberHome(Actor* actor) {
    if (!actor || !findMember(actor)) return;
    const WorldPosition home = getSpotNearHome(actor);
    // A covenant without a town has no home to send to: the member stays.
    if (home.level < 0) return;
    actor->warpTo(home);
    actor->setHomePosition(home);
}

void PlayerCovenant::spawnMember(Recruit* record) {
    Actor* actor = record->spawnActor(this, true);
    // On success the record keeps its actor. On refusal the actor is still ours, and the record's
    // pointer is cleared before the delete.
    if (!actor || record->placeActor(getSpotNearHome(actor))) return;
    // The entity table refused it: the record waits without an actor.
    record->actor = nullptr;
    delete actor;
}

Gate* PlayerCovenant::getHomeGate() const { return homeGate.get(); }

// ---- Raids ----
bool PlayerCovenant::beginRaid(int32_t targetIndex, const std::vector<int32_t>& memberEntities, Player* leader) {
    Covenant* target = gGame ? gGame->diplomacy().getCovenant(targetIndex) : nullptr;
    if (!target || target == this || target->destroyed || destroyed || !leader) return false;
    std::vector<int32_t> slots;
    // The entity numbers are resolved before any state changes, so one number that is not a member
    // refuses the raid and leaves everything as it was.
    for (int32_t number : memberEntities) {
        const int32_t slot = findMemberSlotByEntity(number);
        if (slot < 0) return false;
        slots.push_back(slot);
    }
    // The raid gate to the target's lifestone is the gates' work; until it
    // lands the party walks.
    raidTarget = targetIndex;
    raidParty(targetIndex, slots, leader);
    raidUnderway = false;
    return true;
}

void PlayerCovenant::raidParty(int32_t targetIndex, const std::vector<int32_t>& memberSlots, Player* leader) {
    if (!leader) return;
    leader->checkPartyMembers();
    Covenant* target = gGame ? gGame->diplomacy().getCovenant(targetIndex) : nullptr;
    for (int32_t slot : memberSlots) {
        if (slot < 0 || size_t(slot) >= members.size() || !members[size_t(slot)]) continue;
        leader->inviteRecruit(-1, slot);
        Actor* actor = members[size_t(slot)]->actor.get();
        // The recruits are set on the target's lifestone from the start; stopRaid wipes that hate
        // again.
        if (actor && target && target->getLifestone()) actor->hate().addToHateList(target->getLifestone());
    }
}

void PlayerCovenant::stopRaid(Player* leader) {
    bumpFunStat(leader, CharacterFunStat::RaidsOffensiveTotal);
    const Covenant* target = gGame ? gGame->diplomacy().getCovenant(raidTarget) : nullptr;
    // A raid counts as won if the target is destroyed by the time it is called off. raidTarget is
    // read here and by the diplomacy call below, so it may be cleared only after both.
    if (target && target->destroyed) bumpFunStat(leader, CharacterFunStat::RaidsOffensiveWon);
    if (gGame && raidTarget >= 0) gGame->diplomacy().stopRaid(index, raidTarget);
    raidTarget = -1;
    raidUnderway = false;
    if (leader) {
        leader->checkPartyMembers();
        // Taken by reference so that the player's own gate slot becomes null and does not keep
        // pointing at a deleted entity.
        for (Gate*& gate : leader->playerGates()) {
            if (gate && gGame) gGame->deleteEntity(gate, false);
            gate = nullptr;
        }
    }
    // Each recruit with an actor is sent home, whether or not they took part in the raid.
    for (Recruit* member : members) {
        Actor* actor = member ? member->actor.get() : nullptr;
        if (!actor) continue;
        const WorldPosition home = getSpotNearHome(actor);
        actor->warpTo(home);
        actor->setHomePosition(actor->position());
        actor->hate().clearHateList();
    }
    if (leader) leader->warpTo(getSpotNearHome(leader));
}

// ---- Lines to the player ----
void PlayerCovenant::sendText(const std::string& line) const {
    // Without a player the line is dropped silently, so callers need no check of their own;
    // sendMessageLine behaves the same way.
    if (player) player->sendTextToClient(line);
}

void PlayerCovenant::sendMessageLine(int32_t kind, const std::string& text) const {
    if (player && gGame) gGame->announcer().sendMessage(player, kind, text, true);
}
