#pragma once
// The server's covenant: a faction of the world with a town, a lifestone
// whose health is the covenant's life, guard and relic slots, members kept as
// recruit records, crystals, influence and a relation to every other
// covenant. It stays abstract: the AI's covenant and the player's covenant
// say who leads it. The Game owns every covenant and ticks it.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/GameClock.h"
#include "engine/core/WorldPosition.h"
#include "engine/data/SafeClass.h"
#include "gamedata/NameTables.h"
#include "shared/CovenantBase.h"

class Actor;
class BitStream;
class CovenantDefinition;
class Entity;
class InventoryBase;
class Item;
class ItemBase;
class ItemGround;
class InventorySlotGroup;
class Player;
class Recruit;
class Sentient;
struct TradeOffer;

// The offer a covenant has outstanding with one other covenant. The offers
// work gives it its terms and its timer; until then every record is empty.
struct PendingOffer {
    bool timerRunning = false;
    bool registered = true;
};

class Covenant : public CovenantBase {
public:
    static constexpr int32_t kGuardSlots = 4;
    static constexpr int32_t kRelicSlots = 4;
    static constexpr int32_t kMaxCovenants = 32;
    // The inventory group of the guard items (slots 0..3) and relics (4..7).
    static constexpr int32_t kTownItemGroup = 24;
    // Attacks nearer home than this wake the covenant's decisions.
    static constexpr float kHomeRadius = 200.0f;

    Covenant();
    ~Covenant() override;

    // ---- Virtual operations, in slot order (the definition setters and
    // isPlayerCovenant are CovenantIdentity's, the treaty and lifestone
    // health ones CovenantBase's) ----
    void setDefinitionIndex(int32_t index) override;
    void setDefinitionByName(const std::string& definitionName) override;
    // Without a bound lifestone the four answer 0 and change nothing.
    void setLifestoneHealth(int32_t value) override;
    int32_t getLifestoneHealth() const override;
    void setLifestoneMaxHealth(int32_t value) override;
    int32_t getLifestoneMaxHealth() const override;
    int32_t getInfluence() const override;
    // Each server tick: the lifestone's regeneration and glow, then what the
    // covenant does of its own.
    virtual void update(float seconds);
    // Another covenant offers a trade or treaty; whether and how this one answers.
    virtual void receiveOffer(int32_t from, const TradeOffer* offer) { (void)from, (void)offer; }
    // The covenant answered an offer made to it; what it remembers of that.
    virtual void onOfferAnswered(int32_t other, const TradeOffer* offer, bool accepted, int32_t response) {
        (void)other, (void)offer, (void)accepted, (void)response;
    }
    // The answer to an offer this covenant made.
    virtual void receiveOfferReply(int32_t other, int32_t response) { (void)other, (void)response; }
    // This covenant's offer ran out unanswered.
    virtual void onOfferExpired(int32_t other) { (void)other; }
    // A treaty between two covenants ended; how this one takes it.
    virtual void onTreatyCancelled(Covenant* canceller, Covenant* partner, int32_t treaty) {
        (void)canceller, (void)partner, (void)treaty;
    }
    // A trade route between two covenants ended; how this one takes it.
    virtual void onTradeRouteCancelled(Covenant* canceller, Covenant* partner, int32_t size) {
        (void)canceller, (void)partner, (void)size;
    }
    // The offers work prices items; nothing is worth anything until then.
    virtual int32_t getItemTradeValue(const ItemBase* item, bool buying) const {
        (void)item, (void)buying;
        return 0;
    }
    // A trade this covenant was a side of went through.
    virtual void onTradeExecuted(const TradeOffer* offer, int32_t side, Covenant* other) {
        (void)offer, (void)side, (void)other;
    }
    // A member, guard or the lifestone was hit; damage over time passes
    // ignoreHome.
    virtual void onAttack(Entity* victim, Entity* attacker, int32_t damage, bool ignoreHome);
    // The People stat from the members.
    virtual void updatePeopleStat();
    // The Items stat from the town items.
    virtual void updateItemsStat();
    // Whether this entity of the covenant stays awake with no hero near.
    virtual bool isOnRaidDuty(const Entity* entity) const {
        (void)entity;
        return false;
    }
    // Whether other covenants can deal with it now.
    virtual bool isAvailable() const { return true; }
    // The raid of that covenant on this one began.
    virtual void onRaidStarted(int32_t covenant) { (void)covenant; }
    // The leading player; none for a covenant the game runs.
    virtual Player* getPlayer() const { return nullptr; }
    // The leader's entity.
    virtual Entity* getLeader() const = 0;
    // How much this covenant gains from adventuring now.
    virtual int32_t getAdventureValue() const { return 0; }
    // A guard, relic or store item, wherever this covenant keeps it.
    virtual ItemBase* getItem(int32_t group, int32_t slot) const {
        (void)group, (void)slot;
        return nullptr;
    }
    // Empties that item slot.
    virtual void clearItem(int32_t group, int32_t slot) { (void)group, (void)slot; }
    // The inventory group holding that group of items.
    virtual InventorySlotGroup* getInventoryGroup(int32_t group) {
        (void)group;
        return nullptr;
    }
    // An item this covenant may put into a trade.
    virtual ItemBase* getTradeItem(int32_t group, int32_t slot) const {
        (void)group, (void)slot;
        return nullptr;
    }
    // A traded item leaves the covenant.
    virtual void removeTradeItem(int32_t group, int32_t slot) { (void)group, (void)slot; }
    // A traded or given item reaches the covenant.
    virtual void receiveItem(ItemBase* item) { (void)item; }
    // How many traits the covenant has.
    virtual int32_t getTraitCount() const { return 0; }
    // The trait at that position; -1 outside.
    virtual int32_t getTrait(int32_t index) const {
        (void)index;
        return -1;
    }
    // The traits' effects on a member as it enters the world.
    virtual void applyTraitEffects(Sentient* sentient) { (void)sentient; }
    // Whether this entity goes with the covenant's current raid.
    virtual bool isRaider(const Entity* entity) const {
        (void)entity;
        return false;
    }
    // Whether this entity defends the town against a raid.
    virtual bool isDefender(const Entity* entity) const {
        (void)entity;
        return false;
    }
    // The raid party's living and fallen.
    virtual void countRaiders(int32_t& living, int32_t& fallen) const { living = fallen = 0; }
    // The town's multiplier of a CovenantMultiplier; 1 outside the list.
    virtual float getStatMultiplier(int32_t index) const;
    // The members work moves the people out of the world and back: the
    // members leave the covenant but stay in the world (a covenant beaten),
    virtual void releaseMembers() {}
    // or leave the world with it.
    virtual void removeMembers() {}
    // The relation a peace treaty with that covenant sets.
    virtual float getPeaceTreatyRelation(int32_t covenant) const;
    // The relation lost when this covenant cancels that treaty.
    virtual float getCancelledTreatyRelationChange(int32_t treaty) const;
    // The offers work sends them.
    virtual void sendOffer(int32_t to, const TradeOffer* offer) { (void)to, (void)offer; }
    // Another covenant accepted or refused a treaty; what this one thinks of it.
    virtual void reactToTreaty(int32_t other, int32_t treaty, bool accepted) {
        (void)other, (void)treaty, (void)accepted;
    }
    // The leader earned experience; whether the covenant takes a share.
    virtual void onLeaderGainedExperience(Entity* entity, int32_t amount) { (void)entity, (void)amount; }
    // A member reached a level of the world for the first time.
    virtual void onLevelReached(int32_t levelIndex, Actor* actor) { (void)levelIndex, (void)actor; }
    // A covenant declared war on another.
    virtual void onWarStarted(int32_t attacker, int32_t victim) { (void)attacker, (void)victim; }
    // Peace was made with that covenant.
    virtual void onPeaceMade(int32_t covenant);
    // How hard the covenant plays.
    virtual int32_t getDifficultyLevel() const { return 1; }
    // Whether this covenant proposes a trade to that one now.
    virtual void suggestTrade(int32_t other) { (void)other; }
    // Its relation toward that covenant moved by the amount.
    virtual void onRelationChanged(int32_t covenant, float amount) { (void)covenant, (void)amount; }
    // An entity of or against the covenant was killed.
    virtual void onEntityKilled(Entity* victim, Entity* killer);
    // The covenant it sees as its main enemy; none without one.
    virtual Covenant* getMainEnemy() const { return nullptr; }
    // Holds its decisions a while after something happened to it.
    virtual void resetDecisionTimer();
    // A raid on this covenant was beaten off.
    virtual void onRaidRepelled() {}
    // The covenant falls: its stats, influence, treaties and routes end.
    virtual void onDestroyed(Entity* killer, bool byAttack, bool announce);
    // A member goes back to its adventure after a raid or a defence.
    virtual void returnToAdventure(Entity* entity) { (void)entity; }
    // Whether the members gather at a rally point rather than at home.
    virtual bool hasRallyPosition() const { return false; }
    // Where the members gather.
    virtual WorldPosition getRallyPosition() const { return WorldPosition{-1, 0.0f, 0.0f, false}; }
    // Whether this covenant's raid has reached its target.
    virtual bool isRaidUnderway() const { return true; }
    // Its members, a leading player counted.
    virtual int32_t getMemberCount() const;
    // A shared adventure with that partner starts.
    virtual void startSharedAdventure(int32_t partner) { (void)partner; }
    // The shared adventure with that partner ends.
    virtual void stopSharedAdventure(int32_t partner) { (void)partner; }
    // A shared adventure of the two covenants made progress.
    virtual void onSharedAdventureProgress(int32_t a, int32_t b) { (void)a, (void)b; }
    // A rumour of that covenant began; whether this one acts on it.
    virtual void onRumorStarted(int32_t covenant) { (void)covenant; }
    // Whether this covenant sends a raid now, on the sponsor's behalf, to that target.
    virtual void prepareRaid(int32_t sponsor, int32_t target) { (void)sponsor, (void)target; }
    // The damage its entities took from that covenant, as it decays.
    virtual float getDamageTally(int32_t covenant) const {
        (void)covenant;
        return 0.0f;
    }
    // Whether a member may adventure from one level to another.
    virtual bool acceptsAdventureTarget(int32_t fromLevel, int32_t toLevel) const {
        (void)fromLevel, (void)toLevel;
        return true;
    }
    // Whether that covenant paid for this one's raid.
    virtual bool isRaidSponsor(int32_t covenant) const {
        (void)covenant;
        return false;
    }

    // ---- The game state's record ----
    // The covenant's record of the game-state message, with one relation
    // group per entry of the Game's covenant list.
    void writeNetworkState(BitStream& stream) const;
    // The record of an emptied entry: no definition, destroyed, nothing
    // held, Peace toward every entry.
    static void writeVacantState(BitStream& stream, int32_t covenantCount);

    // ---- Crystals, upkeep and influence ----
    // The base income times the taxes multiplier.
    int32_t getIncome() const override;
    // 0 for a partner that is not there; else the route's value for its age
    // and size, capped by the smaller taxes of the two.
    int32_t getTradeRouteIncome(int32_t taxes, int32_t other, int32_t routeSize,
                                const GameClock& routeStart) const override;
    // Adds the period's income; on a deficit the crystals cannot cover,
    // sells the cheapest guard, else a guard in the leader's pack, else gives
    // up the best trade route, until they can. Every pass sells something or
    // stops.
    virtual void payUpkeep();
    // Influence for a member's experience of a kind (combat, secret, quest,
    // discovery) earned against a level.
    virtual void gainInfluence(int32_t sourceLevel, int32_t kind, float amount);
    // The buckets' total never passes MaxInfluence.
    static void addInfluence(std::array<int32_t, 4>& buckets, int32_t bucket, int32_t amount);
    static void addAdventureInfluence(std::array<int32_t, 4>& buckets, int32_t amount, float factor);
    static void addWorldInfluence(std::array<int32_t, 4>& buckets, int32_t amount, float factor);
    // The destroyer's share of a destroyed covenant's earned influence.
    static int32_t addCompetitionInfluence(const Covenant* destroyedCovenant, std::array<int32_t, 4>& buckets,
                                           float share);
    // The partner of the route that brings most, or -1 without routes.
    int32_t mostProfitableTradeRoute();
    static int32_t itemSaleValue(const ItemBase* item);

    // ---- Members ----
    // The gain of the lifestone's maximum health, or -1 with every slot taken.
    int32_t addMember(Actor* actor);
    void removeMember(int32_t slot);
    Recruit* findMember(const Entity* entity) const;
    int32_t countMembers() const;
    Actor* getMemberEntity(int32_t slot) const;
    bool hasRoomForMember() const;
    void recalculateMemberStats(const Sentient* except);
    // (Level + Xp / XpNeeded)^2; Level^2 when XpNeeded is below 1.
    static float memberScore(const Actor* actor);
    static float recruitScore(const Recruit* recruit);
    // The summed item values of the equipment slots.
    static int32_t inventoryValue(const InventoryBase* inventory);
    // ceil(price x value multiplier), the price of the whole stack for
    // stacks and quest starters.
    static int32_t itemValue(const ItemBase* item);

    // ---- Guards ----
    // The item's monster at the guard slot's place; nothing for a missing
    // item or type, a destroyed covenant or a refused entity.
    void spawnGuard(ItemBase* item, int32_t slot);
    void removeGuard(int32_t slot);
    void killGuard(int32_t slot);
    void removeAllGuards();
    Actor* getGuard(int32_t slot) const;
    // The guard leaves the covenant but stays in the world.
    void releaseGuard(int32_t slot);
    int32_t chooseGuardSlot() const;
    int32_t cheapestGuardSlot() const;
    WorldPosition guardPosition(int32_t slot) const;
    // A guard item stands for a monster, is not marked dead and is not worn
    // out.
    static bool isLiveGuardItem(const ItemBase* item);

    // ---- Relics ----
    // The four pedestals at the Game's offsets around home; a refused one is
    // deleted and the rest are not made.
    void createPedestals();
    // Shows the relic of group 24 slot 4..7 on its pedestal.
    void placeRelic(ItemBase* item, int32_t slot);
    void removeRelic(int32_t slot);
    int32_t chooseRelicSlot() const;
    // The relics' share of a member's stat in a recalculation pass.
    virtual void applyRelicBonuses(const Sentient* member, int32_t stat, int32_t& value, int32_t pass) const;

    // ---- Derived numbers ----
    // The multipliers, guard costs and the lifestone's defences and maximum
    // from the relics, guards and members; answers the new maximum.
    int32_t recalculateTownStats();
    // After a member's stats were recalculated, and after a guard fell.
    virtual void recalculateStats(Sentient* member) {
        (void)member;
        recalculateTownStats();
    }
    void updateGuardCosts();
    // A dead member comes back after this many seconds; 0: at once (guards),
    // -1: never (a destroyed covenant).
    virtual float getResurrectTime(const Entity* member) const;
    // The lifestone pays for a fallen member, down to a quarter.
    virtual void onMemberDied(Sentient* member);
    // A member came back: it gets the covenant's traits again.
    virtual void onMemberResurrected(Sentient* member) { (void)member; }
    // An AI covenant takes the items of an entity its member killed.
    virtual void takeItemsFrom(Entity* entity) { (void)entity; }
    // The guards' items follow their guards' health; guard items carry no
    // mark of a fallen guard until the guards work gives them one.
    virtual void updateGuards() {}
    // The summed value of the guard and relic items.
    virtual int32_t getTownItemsValue() const { return 0; }

    // ---- The lifestone and the home ----
    // Binds the lifestone; the home moves to it and it joins the covenant.
    void setLifestone(Entity* entity);
    Entity* getLifestone() const { return lifestone.get(); }
    bool isLifestone(const Entity* entity) const { return entity && entity == lifestone.get(); }
    bool isDecisionPending() const;
    WorldPosition getPositionNearLifestone() const;
    WorldPosition getSpotNearHome(Entity* entity) const;
    // Where a member gathers: near the own lifestone while raiding, at its
    // origin beside a living player leader, else near home.
    WorldPosition getRaidPosition(Entity* entity) const;
    float getLifestoneFraction() const;
    // A defence, armour or resistance stat of the lifestone; 0 for any other
    // entity.
    int32_t getLifestoneStat(int32_t stat, const Entity* entity) const;
    // 4 for its own member (2 without an entity), 0 at War or Raid, else 2.
    static int32_t entityRelationLevel(const Entity* entity, Covenant* covenant);

    // ---- Counting over the Game's covenants ----
    bool isUnderAttack(int32_t except = -1) const;
    int32_t countAttackers(int32_t except) const;
    bool isRaiding() const;
    int32_t countWars(int32_t except);
    int32_t countMutualProtectionAgainst(int32_t other);
    int32_t countAlliancesAgainst(int32_t other);
    static bool hasFriendAtWarWith(int32_t a, int32_t b);

    void setLifestoneGlow(float fraction);
    void updateDerivedStats();
    void clearDestroyedStats();

    // ---- What the Game, the players and the tests read of it ----
    // Member records by slot; a null entry is a free slot.
    const std::vector<Recruit*>& getMemberSlots() const { return members; }
    // A record given from outside (a joining player's, a scenario's) takes
    // a new slot, or the given one.
    void addMemberRecord(Recruit* record) { members.push_back(record); }
    void setMemberRecord(int32_t slot, Recruit* record) { members[size_t(slot)] = record; }
    // The definition cached when the definition was set; null without one.
    const CovenantDefinition* getDefinitionRecord() const { return definition; }
    // Adventure, Competition, World, Transferred.
    const std::array<int32_t, 4>& getInfluenceBuckets() const { return influence; }
    void setInfluenceBuckets(const std::array<int32_t, 4>& buckets) { influence = buckets; }
    const std::array<Entity*, kRelicSlots>& getPedestals() const { return pedestals; }
    // The relics shown on the pedestals, by relic slot.
    const std::vector<SafePointer<ItemGround>>& getRelicDisplays() const { return relics; }
    // The covenant on a shared adventure with this one; -1 for none.
    int32_t getAdventurePartner() const { return adventurePartner; }
    // Health points per minute.
    int32_t getLifestoneRegen() const { return lifestoneRegen; }
    void setLifestoneRegen(int32_t perMinute) { lifestoneRegen = perMinute; }
    // The lifestone's defence, armour and resistances (physical, fire,
    // cold, poison, lightning, magic), as the town's stats last gave them.
    void setLifestoneDefences(int32_t defense, int32_t armor, const std::array<int32_t, 6>& resist) {
        lifestoneDefense = defense;
        lifestoneArmor = armor;
        lifestoneResist = resist;
    }
    // The health fraction last announced to the leader.
    float getAnnouncedFraction() const { return announcedFraction; }

protected:
    std::array<int32_t, 4> influence{};  // Adventure, Competition, World, Transferred
    std::vector<Recruit*> members;       // a null entry is a free slot
    const CovenantDefinition* definition = nullptr;
    SafePointer<Entity> lifestone;
    std::array<Entity*, kRelicSlots> pedestals{};
    int32_t adventurePartner = -1;
    std::vector<SafePointer<Actor>> guards;
    GameClock busyUntil;

private:
    int32_t lifestoneRegen = 0;  // health points per minute
    int32_t lifestoneArmor = 0;
    int32_t lifestoneDefense = 0;
    std::array<int32_t, 6> lifestoneResist{};  // physical, fire, cold, poison, lightning, magic
    float announcedFraction = 1.0f;
    std::vector<SafePointer<ItemGround>> relics;
    std::array<PendingOffer, kMaxCovenants> pendingOffers{};
    std::vector<float> multipliers;

    // A line to the leader, only when a player is in the covenant.
    void tellLeader(const std::string& text);
    bool sellCheapestGuard();
    bool sellPackedGuard();
    // Every member actor and guard, in slot order.
    void collectFighters(std::vector<Actor*>& out) const;
    // Members and guards start to hate the attacker; with an amount they
    // also add that much hate.
    void stirHate(Entity* attacker, float amount, bool addAmount);
};
