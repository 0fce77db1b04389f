#pragma once
// The covenant a player leads. It has no will of its own: offers and
// diplomatic answers go to its player as text commands, its guard and relic
// items live in the player's own pack, it follows the player on raids and
// shared adventures and counts raid statistics on the player. It is built
// from the player's join record, and its state goes to that player in every
// server-data message. The Game owns it like every covenant of its list.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/WorldPosition.h"
#include "engine/data/SafeClass.h"
#include "server/Covenant.h"
#include "server/Entity.h"

class Actor;
class BitStream;
class Entity;
class Gate;
class Player;
class Recruit;
class Sentient;

class PlayerCovenant final : public Covenant {
public:
    // The covenant's own store: inventory group 6, eight slots.
    static constexpr int32_t kStoreGroup = 6;
    static constexpr int32_t kStoreSlots = 8;
    // The raid starts when the player comes this near the target's home.
    static constexpr float kRaidStartDistance = 300.0f;
    // The join record's stats: every CovenantStat value, without a count.
    static constexpr int32_t kCovenantStats = 15;

    PlayerCovenant();
    ~PlayerCovenant() override;

    // ---- Covenant's operations ----
    bool isPlayerCovenant() const override { return true; }
    void update(float seconds) override;
    // Offers reach the player with the offers' own work (the terms have no
    // record yet); their answers and ends already do.
    void receiveOfferReply(int32_t other, int32_t response) override;
    void onOfferExpired(int32_t other) override;
    void updatePeopleStat() override;
    void updateItemsStat() override;
    bool isAvailable() const override { return !unavailable; }
    Player* getPlayer() const override { return player; }
    Entity* getLeader() const override;
    ItemBase* getItem(int32_t group, int32_t slot) const override;
    void clearItem(int32_t group, int32_t slot) override;
    InventorySlotGroup* getInventoryGroup(int32_t group) override;
    ItemBase* getTradeItem(int32_t group, int32_t slot) const override;
    void removeTradeItem(int32_t group, int32_t slot) override;
    void receiveItem(ItemBase* item) override;
    bool isRaider(const Entity* entity) const override;
    void countRaiders(int32_t& living, int32_t& fallen) const override;
    void onPeaceMade(int32_t covenant) override;
    void onRelationChanged(int32_t covenant, float amount) override;
    void onRaidRepelled() override;
    void onDestroyed(Entity* killer, bool byAttack, bool announce) override;
    bool isRaidUnderway() const override { return raidUnderway; }
    int32_t getMemberCount() const override;
    void startSharedAdventure(int32_t partner) override;
    void stopSharedAdventure(int32_t partner) override;
    void releaseMembers() override;
    void removeMembers() override;

    // ---- Records ----
    // The covenant block of the owner's server-data message.
    virtual void writePlayerState(BitStream& stream) const;
    // The town at the site, then the join record. A broken record (a member
    // list out of bounds, a slot out of range or taken twice, money or the
    // lifestone's health out of range) fails the stream and changes
    // nothing of the covenant; the town stays built.
    bool setUpForPlayer(BitStream& stream, const WorldPosition& site);

    // ---- The town ----
    // The stashes, the lifestone, the home gate and the pedestals at the
    // site (tiles around it); a refused entity ends the set-up.
    void createTownObjects(const WorldPosition& site);
    // Releases the home gate; no target, not destroyed, no relations, no
    // pending decision.
    void resetTown();
    // Takes the lifestone, home gate, stashes and pedestals out of the
    // world.
    void removeTownObjects();
    // For a restarted world: the town at the site again, every member back
    // beside it, crystals and influence from nothing, a whole lifestone.
    void rebuildTown(const WorldPosition& site);
    // Crystals and influence from nothing, a whole lifestone, no guards.
    void resetState();
    // Each member record copies its actor before the world goes.
    void captureMembers();

    // ---- Members ----
    Actor* getMemberActor(int32_t slot, bool check) const;
    Recruit* findMemberRecord(const Actor* actor) const;
    // The slot of the member whose actor has that entity number; -1 when
    // the entity is no member of this covenant.
    int32_t findMemberSlotByEntity(int32_t entityNumber) const;
    // The "kickout" and "removeNpc" road: the member leaves the leader's
    // party and the covenant. False for a free or invalid slot.
    bool dismissMember(int32_t slot, Sentient* leader);
    WorldPosition findSpotNearLifestone(Entity* entity) const;
    WorldPosition findSpotNearHome(Entity* entity) const;
    void sendMemberHome(Actor* actor);

    // ---- Raids ----
    // The "Raid" command: the raid goes to a live covenant that is not this
    // one, with members named by entity number; false, with nothing done,
    // when the target is refused or a named entity is not a member of this
    // covenant.
    bool beginRaid(int32_t targetIndex, const std::vector<int32_t>& memberEntities, Player* leader);
    void raidParty(int32_t targetIndex, const std::vector<int32_t>& memberSlots, Player* leader);
    // The "stopRaid" command, and peace with the target.
    void stopRaid(Player* leader);

    // ---- The player ----
    void setPlayer(Player* newPlayer) { player = newPlayer; }
    Gate* getHomeGate() const;
    const std::vector<SafePointer<Entity>>& townObjects() const { return townObjects_; }
    // The town's objects are the world's to delete (a world cleared).
    void forgetTownObjects();
    // The site the town was built on; area -1 without a town.
    const WorldPosition& getSite() const { return site; }
    // The four words the player state carries unread.
    void setReservedWords(const std::array<int32_t, 4>& words) { reserved = words; }

private:
    std::array<int32_t, 4> reserved{};
    Player* player = nullptr;
    SafePointer<Gate> homeGate;
    bool unavailable = false;
    bool raidUnderway = false;
    std::unique_ptr<Recruit> prospect;
    // The site the town was built on; area -1 without a town.
    WorldPosition site{-1, 0.0f, 0.0f, false};

    // The member's actor beside home, in the world.
    void spawnMember(Recruit* record);
    void sendText(const std::string& line) const;
    void sendMessageLine(int32_t kind, const std::string& text) const;
    // The stashes, lifestone, gate and pedestals this covenant placed.
    std::vector<SafePointer<Entity>> townObjects_;
};

// An actor the player may be shown as a possible recruit, and the only kind
// it may recruit: a living recruit of no covenant, no enemy of the player and
// no one a quest needs.
bool mayBeProspect(const Actor* actor, const Player* player);
