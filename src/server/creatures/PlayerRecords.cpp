// The hero's character records: the join record its client sends and the
// player state record the server sends back.
//
// Join record (client to server, once per connection):
//   existing bool, name string; for an existing hero
//   maximum health, health, skill tree 1, skill tree 2, class (int32 each),
//   client flags uint32, 135 stats and 33 fun stats (int32 each, no count),
//   inventory (36 groups, network form), six quests (network form), player
//   flags (bit set), same world bool [player gate, raid gate (int32 level,
//   float x, float y each), visited levels (bit set)], world id int32, world
//   stamp uint32, same-world flags bool [activated gates' flags, carried
//   gates' flags, party (int list)] or, without it and with
//   "CarryGatesToNextWorld", the carried gates' flags; has position bool
//   [int32 level, float x, float y];
//   for a new hero skill tree 1, skill tree 2, class (int32 each), client
//   flags uint32, inventory, with "UseNewCharSkillBonuses" a bonus count and
//   its {stat, points} pairs (int32 each), 14 challenge bools.
//
// Player state record (server to client, every state message, delta coded):
//   entity number, model file, animation index, priority, loop mode; 59
//   stats and 9 derived values (int32 each); player gate and raid gate
//   (int32, float, float); the 60 skill stats; entity flags uint32; group
//   count 36 and the 36 groups in the fixed network form; name; party (int
//   list of entity numbers); 33 fun stats (time played in whole seconds);
//   entity state flags uint32; six quests; activated gates' flags; automatic
//   target, incoming trade request, trade partner, trade version, partner's
//   confirmed trade version (int32 each, -1 for none); visited levels and
//   player flags (bit sets); combat music (database index or -1), its volume
//   (float); a final bool, always true.
#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/PlatformSystem.h"
#include "engine/core/Print.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/net/BitStream.h"
#include "gamedata/CharacterClass.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/RuleFormulas.h"
#include "gamedata/SkillDefinition.h"
#include "server/Covenant.h"
#include "server/Game.h"
#include "server/GameRules.h"
#include "server/Player.h"
#include "server/PlayerTrades.h"
#include "server/Quest.h"
#include "server/creatures/Skill.h"
#include "server/objects/Item.h"
#include "shared/PlayerNames.h"
#include "shared/SkillRules.h"
#include "worldgen/AreaFlagList.h"
#include "worldgen/Level.h"
#include "worldgen/World.h"

namespace {
constexpr int32_t kStatCount = 135;
constexpr int32_t kGroupCount = 36;
constexpr int32_t kChallengeCount = 14;
// New heroes' skill bonuses name skill stats only.
constexpr int32_t kFirstSkillStat = CharacterStat::Skill1;
constexpr int32_t kLastSkillStat = CharacterStat::Skill60;
constexpr int32_t kMaxBonuses = kLastSkillStat - kFirstSkillStat + 1;
constexpr int32_t kSkillStatsPerTree = 20;

// The stats of the state record, in record order.
constexpr int32_t kStateStats[] = {
    CharacterStat::BaseStrength,
    CharacterStat::BaseDexterity,
    CharacterStat::BaseVitality,
    CharacterStat::BaseIntelligence,
    CharacterStat::BaseSpirit,
    CharacterStat::Strength,
    CharacterStat::Dexterity,
    CharacterStat::Vitality,
    CharacterStat::Intelligence,
    CharacterStat::Spirit,
    CharacterStat::Power,
    CharacterStat::MaxPower,
    CharacterStat::PowerRising,
    CharacterStat::Stamina,
    CharacterStat::MaxStamina,
    CharacterStat::Xp,
    CharacterStat::XpNeeded,
    CharacterStat::XpDebt,
    CharacterStat::Attack,
    CharacterStat::Defense,
    CharacterStat::Block,
    CharacterStat::Parry,
    CharacterStat::Deflection,
    CharacterStat::Evade,
    CharacterStat::Dodge,
    CharacterStat::Armor,
    CharacterStat::Level,
    CharacterStat::MinDamage,
    CharacterStat::MaxDamage,
    CharacterStat::AttackSpeed,
    CharacterStat::SkillSpeed,
    CharacterStat::AttributePointsLeft,
    CharacterStat::SkillPointsLeft,
    CharacterStat::Movement,
    CharacterStat::Class,
    CharacterStat::SkillTree1,
    CharacterStat::SkillTree2,
    CharacterStat::Money,
    CharacterStat::Score,
    CharacterStat::Lives,
    CharacterStat::ResistanceFire,
    CharacterStat::ResistanceCold,
    CharacterStat::ResistancePoison,
    CharacterStat::ResistanceLightning,
    CharacterStat::ResistanceMagic,
    CharacterStat::SecretsFound,
    CharacterStat::SpecificSecrets,
    CharacterStat::ReputationLevel,
    CharacterStat::ReputationPoints,
    CharacterStat::ReputationPointsNeeded,
    CharacterStat::ArmorPiercing,
    CharacterStat::DisarmTrap,
    CharacterStat::Perception,
    CharacterStat::LockPicking,
    CharacterStat::LightIntensity,
    CharacterStat::ExtraMoney,
    CharacterStat::ItemsChance,
    CharacterStat::MagicChance,
    CharacterStat::Hunger,
};
static_assert(std::size(kStateStats) == 59);

// The player flags of the challenge bools, in record order.
constexpr int32_t kChallengeFlags[kChallengeCount] = {
    PlayerFlag::Hardcore,     PlayerFlag::Loner,          PlayerFlag::Cursed,   PlayerFlag::Ego,    PlayerFlag::Unlucky,
    PlayerFlag::Poverty,      PlayerFlag::HonorableDeath, PlayerFlag::Fragile,  PlayerFlag::Clumsy, PlayerFlag::Lost,
    PlayerFlag::SemiHardcore, PlayerFlag::PrimaDonna,     PlayerFlag::OnlyHope, PlayerFlag::Hunger};
// From here on the challenges come with the expansion.
constexpr int32_t kFirstExpansionChallenge = PlayerFlag::Lost;

// Everything a join record holds, read before any of it reaches the hero.
struct JoinStaging {
    bool existing = false;
    std::string name;
    int32_t maxHealth = 0;
    int32_t health = 0;
    int32_t skillTree1 = 0;
    int32_t skillTree2 = 0;
    int32_t classIndex = 0;
    uint32_t clientFlags = 0;
    StatArray stats{kStatCount};
    StatArray funStats{Player::kFunStatCount};
    std::unique_ptr<Inventory> inventory = std::make_unique<Inventory>(nullptr);
    std::array<std::unique_ptr<Quest>, Player::kQuestSlots> quests;
    BitSet playerFlags = BitSet(size_t(PlayerFlag::Count), false);
    bool sameWorld = false;
    WorldPosition playerGate{-1, 0.0f, 0.0f, true};
    WorldPosition raidGate{-1, 0.0f, 0.0f, true};
    BitSet visitedLevels;
    int32_t worldId = 0;
    uint32_t worldStamp = 0;
    bool sameWorldFlags = false;
    std::unique_ptr<AreaFlagList> activatedGates = std::make_unique<AreaFlagList>(false);
    std::unique_ptr<AreaFlagList> activatedGatesCarried = std::make_unique<AreaFlagList>(true);
    std::vector<int32_t> party;
    bool hasPosition = false;
    WorldPosition position;
    std::vector<std::pair<int32_t, int32_t>> bonuses;
    std::array<bool, kChallengeCount> challenges{};
};

WorldPosition readPosition(BitStream& stream) {
    WorldPosition p;
    p.level = stream.readInt(32);
    p.x = stream.readFloat();
    p.y = stream.readFloat();
    p.valid = true;
    return p;
}

void writePosition(BitStream& stream, const WorldPosition& p) {
    stream.writeInt(32, p.level);
    stream.writeFloat(p.x);
    stream.writeFloat(p.y);
}

// Reads the record into the staging copy; the name of the field where it
// broke off or broke a bound, or null when it is whole.
const char* readJoinRecord(BitStream& stream, JoinStaging& s) {
    const bool bonusesOn = gGameData && gGameData->useNewCharSkillBonuses;
    const bool carryGates = gGameData && gGameData->carryGatesToNextWorld;
    s.existing = stream.readBool();
    if (stream.hasFailed()) return "existing";
    stream.readString(s.name);
    if (stream.hasFailed()) return "name";
    if (s.existing) {
        s.maxHealth = stream.readInt(32);
        s.health = stream.readInt(32);
        if (stream.hasFailed()) return "health";
    }
    s.skillTree1 = stream.readInt(32);
    s.skillTree2 = stream.readInt(32);
    s.classIndex = stream.readInt(32);
    s.clientFlags = stream.readUInt(32);
    if (stream.hasFailed()) return "class";
    if (s.existing) {
        s.stats.readValues(stream);
        if (stream.hasFailed()) return "stats";
        s.funStats.readValues(stream);
        if (stream.hasFailed()) return "fun statistics";
    }
    if (!s.inventory->read(stream, true, false, kSaveFileVersion)) return "inventory";
    if (!s.existing) {
        if (bonusesOn) {
            const int32_t count = stream.readInt(32);
            if (stream.hasFailed()) return "bonus count";
            if (count < 0 || count > kMaxBonuses) return "bonus count";
            s.bonuses.reserve(size_t(count));
            for (int32_t i = 0; i < count; ++i) {
                const int32_t stat = stream.readInt(32);
                const int32_t points = stream.readInt(32);
                if (stream.hasFailed()) return "bonuses";
                s.bonuses.emplace_back(stat, points);
            }
        }
        for (bool& challenge : s.challenges) challenge = stream.readBool();
        if (stream.hasFailed()) return "challenges";
        return nullptr;
    }
    for (auto& quest : s.quests) {
        quest = std::make_unique<Quest>();
        // Its answer tells whether the quest was set up again; the stream
        // tells whether the record was whole.
        quest->read(stream, true, false, kSaveFileVersion);
        if (stream.hasFailed()) return "quests";
    }
    stream.readBitSet(s.playerFlags, false);
    if (stream.hasFailed()) return "player flags";
    s.sameWorld = stream.readBool();
    if (s.sameWorld) {
        s.playerGate = readPosition(stream);
        s.raidGate = readPosition(stream);
        // One bit per level of this world; others are read and dropped.
        s.visitedLevels.assign(size_t(gWorld ? std::max(0, gWorld->getLevelCount()) : 0), false);
        stream.readBitSet(s.visitedLevels, false);
    }
    if (stream.hasFailed()) return "same world";
    s.worldId = stream.readInt(32);
    s.worldStamp = stream.readUInt(32);
    if (stream.hasFailed()) return "world";
    s.sameWorldFlags = stream.readBool();
    if (stream.hasFailed()) return "same world flags";
    s.activatedGates->rebuild();
    s.activatedGatesCarried->rebuild();
    if (s.sameWorldFlags) {
        if (!s.activatedGates->readFlags(stream) || !s.activatedGatesCarried->readFlags(stream))
            return "activated gates";
        stream.readIntList(s.party);
        if (stream.hasFailed()) return "party";
    } else if (carryGates) {
        if (!s.activatedGatesCarried->readFlags(stream)) return "activated gates";
    }
    s.hasPosition = stream.readBool();
    if (s.hasPosition) s.position = readPosition(stream);
    if (stream.hasFailed()) return "position";
    return nullptr;
}

}  // namespace

// The layout hold of a join record's place while it is judged: only
// observers' display holds are negative.
constexpr int32_t kJoinLayoutHolder = 0;

bool isOnLevel(const WorldPosition& p) {
    if (!gWorld || p.level < 0 || p.level >= gWorld->getLevelCount()) return false;
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    return p.x >= 0.0f && p.y >= 0.0f && p.x < gLevelWidthUnits && p.y < gLevelHeightUnits;
}

bool isOpenPosition(const WorldPosition& p, float radius) { return isOnLevel(p) && !gWorld->isAreaBlocked(p, radius); }

namespace {

// Moves the items of the staging inventory into the hero's, group by group,
// as a read straight into the hero would have placed them.
void moveInventory(Inventory& from, Inventory& to) {
    for (int32_t group = 0; group < kGroupCount; ++group) {
        InventorySlotGroup* source = from.getGroup(group);
        InventorySlotGroup* target = to.getGroup(group);
        if (!source) continue;
        if (target && !target->linked) {
            to.setGroupSize(group, source->slotCount);
            for (int32_t slot = 0; slot < source->slotCount; ++slot) {
                target->deleteItem(slot);
                ItemBase* item = source->items[size_t(slot)];
                if (!item) continue;
                source->items[size_t(slot)] = nullptr;
                if (slot < target->slotCount)
                    to.putItem(group, slot, item);
                else
                    delete item;
            }
        }
    }
}

// floor(ms / 1000) x 1000.
int32_t wholeSecondsDown(int32_t ms) {
    const int64_t seconds = ms >= 0 ? ms / 1000 : -((-int64_t(ms) + 999) / 1000);
    return int32_t(std::max<int64_t>(seconds * 1000, INT32_MIN));
}

int32_t entityNumberOf(const Entity* entity) { return entity ? entity->entityNumber() : -1; }

// floor(value x 100), within what an int32 holds.
int32_t hundredths(float value) { return floorToInt32(double(value) * 100.0); }
}  // namespace

namespace {
// No more bonuses than the class has skills, each on a skill's stat and
// within that skill's levels (or, for a skill without a maximum, the
// hero's); others are dropped.
void applySkillBonuses(Player& hero, const std::vector<std::pair<int32_t, int32_t>>& bonuses) {
    SkillList* skills = hero.skills();
    const size_t skillCount = skills ? skills->skills.size() : 0;
    const int32_t fallbackMax = gGameData ? std::max(0, gGameData->maxLevel) : 0;
    for (size_t i = 0; i < bonuses.size(); ++i) {
        const auto [stat, points] = bonuses[i];
        // A skill stat names its tree and slot as the class set them up.
        SkillBase* skill = stat >= kFirstSkillStat && stat <= kLastSkillStat && skills
                               ? skills->findSkill((stat - kFirstSkillStat) / kSkillStatsPerTree,
                                                   (stat - kFirstSkillStat) % kSkillStatsPerTree)
                               : nullptr;
        const int32_t maximum = skill && skill->definition ? getMaxSkillLevel(*skill->definition) : 0;
        const int32_t limit = maximum > 0 ? maximum : fallbackMax;
        if (i >= skillCount || !skill || points < 0 || points > limit) {
            printWarning("The join record of %s asks a bonus of %d on stat %d: dropped\n", hero.name().c_str(), points,
                         stat);
            continue;
        }
        hero.stats().addCapped(stat, points, 0);
        for (int32_t level = 2; level <= points + 1; ++level) skill->applyLevel(level);
    }
}

// The class marks every skill of its trees at level 1. A linked skill's level
// follows the skill it is linked to, so that mark is no point of its own:
// left standing, the join's refund of overlearned skills would pay a new
// hero a skill point and its training money for a level it never bought.
void clearLinkedSkillMarks(Player& hero) {
    SkillList* skills = hero.skills();
    if (!skills) return;
    for (int32_t stat = kFirstSkillStat; stat <= kLastSkillStat; ++stat) {
        const SkillBase* skill = skills->findSkill((stat - kFirstSkillStat) / kSkillStatsPerTree,
                                                   (stat - kFirstSkillStat) % kSkillStatsPerTree);
        if (skill && skill->linkedSkill && skill->getSkillStatIndex(true) == stat) hero.stats().set(stat, 0);
    }
}

// Points in one skill stat of a saved hero: no more than the skill's levels
// when it has a maximum, else twice what a hero can earn in its life. Each
// point over the line would cost a stat pass when the join refunds it.
void holdSkillStats(Player& hero) {
    SkillList* skills = hero.skills();
    int64_t earned = gGameData ? std::max(0, gGameData->startingSkillPoints) : 0;
    const int32_t topLevel = gGameData ? std::clamp(gGameData->maxLevel, 1, 10000) : 1;
    for (int32_t level = 2; level <= topLevel; ++level) earned += std::max(0, Player::skillPointsForLevel(level));
    const int32_t lifetime = int32_t(std::min<int64_t>(earned * 2, INT32_MAX));
    for (int32_t stat = kFirstSkillStat; stat <= kLastSkillStat; ++stat) {
        const int32_t points = hero.stats().get(stat);
        SkillBase* skill = skills ? skills->findSkill((stat - kFirstSkillStat) / kSkillStatsPerTree,
                                                      (stat - kFirstSkillStat) % kSkillStatsPerTree)
                                  : nullptr;
        const int32_t maximum = skill && skill->definition ? getMaxSkillLevel(*skill->definition) : 0;
        const int32_t limit = maximum > 0 ? maximum : lifetime;
        if (points >= 0 && points <= limit) continue;
        printWarning("The join record of %s holds %d points on stat %d: held to %d\n", hero.name().c_str(), points,
                     stat, std::clamp(points, 0, limit));
        hero.stats().set(stat, std::clamp(points, 0, limit));
    }
}
}  // namespace

bool Player::readCharacter(BitStream& stream) {
    JoinStaging s;
    if (const char* field = readJoinRecord(stream, s)) {
        printWarning("Refused the join record of a hero: its %s field is cut short or out of bounds\n", field);
        return false;
    }

    // Nothing failed: the record reaches the hero.
    activatedGates_->rebuild();
    activatedGatesCarried_->rebuild();
    visitedLevels_.assign(size_t(gWorld ? std::max(0, gWorld->getLevelCount()) : 0), false);
    setName(cleanPlayerName(s.name, NameCleaning::Hero));
    const bool classKnown = gGameData && gGameData->getCharacterClass(s.classIndex);
    stats().set(CharacterStat::SkillTree1, s.skillTree1);
    stats().set(CharacterStat::SkillTree2, s.skillTree2);
    // A class the data lack leaves the hero classless, as an unknown name did.
    if (classKnown) setClass(s.classIndex, false);
    clientFlags_ = s.clientFlags;

    if (s.existing) {
        setMaxHealth(s.maxHealth);
        stats().copyFrom(s.stats);
        funStats_.copyFrom(s.funStats);
        if (inventory()) moveInventory(*s.inventory, *inventory());
        setInventoryGroupSizes();
        for (int32_t i = 0; i < kQuestSlots; ++i) std::swap(quests_[size_t(i)], s.quests[size_t(i)]);
        playerFlags_ = s.playerFlags;
        if (s.sameWorld) {
            // The pairs stand again where the hero left them.
            playerGatePosition_ = s.playerGate;
            raidGatePosition_ = s.raidGate;
            if (s.playerGate.level != -1) createGate(s.playerGate, false, true);
            if (s.raidGate.level != -1) createGate(s.raidGate, true, true);
            visitedLevels_ = std::move(s.visitedLevels);
        }
        if (s.sameWorldFlags) {
            activatedGates_->copyFlagsFrom(*s.activatedGates);
            activatedGatesCarried_->copyFlagsFrom(*s.activatedGatesCarried);
            // The party comes back through the hero's covenant; without one
            // there is nobody to invite.
            if (covenant_) {
                const int32_t limit = gGame ? gGame->rules().maxRaidGroupSize : 0;
                // No party outgrows the raid size, nor, without one, the
                // covenant's slots: more numbers would only be refused one by
                // one.
                const size_t most = limit >= 0 ? size_t(limit) : covenant_->getMemberSlots().size();
                if (s.party.size() > most) {
                    printWarning("The join record of %s names %zu party members; %zu kept\n", name().c_str(),
                                 s.party.size(), most);
                    s.party.resize(most);
                }
                for (int32_t recruitNumber : s.party) inviteRecruit(limit, recruitNumber);
            }
        } else {
            activatedGatesCarried_->copyFlagsFrom(*s.activatedGatesCarried);
            activatedGates_->copyFlagsFrom(*activatedGatesCarried_);
        }
        if (s.hasPosition) {
            WorldPosition where = s.position;
            // A level no one is near has no layout and reads as rock all
            // over (a continued world's): it is laid out before the place is
            // judged, and the hero's own hold keeps it once the warp is made.
            Level* level = isOnLevel(where) && gWorld->isBuilt() && !gWorld->isLevelLoaded(where.level)
                               ? gWorld->getLevel(where.level)
                               : nullptr;
            if (level) {
                level->acquireLayout(kJoinLayoutHolder);
                level->ensureGenerated();
            }
            if (!isOpenPosition(where, radius())) {
                printWarning("The join record of %s places it off the world or on a wall: it starts in town\n",
                             name().c_str());
                where = gGameData ? gGameData->getStartPosition() : WorldPosition{};
            }
            warpTo(where);
            if (level) level->releaseLayout(kJoinLayoutHolder);
        }
        update(0.0f);
        holdSkillStats(*this);
        recalculateStats(false);
        // Health stands as sent, within what the hero can hold.
        setHealth(std::clamp(s.health, 0, std::max(0, maxHealth())));
        const bool sameWorldRunning =
            gWorld && s.worldId == gWorld->worldSizeEntry && s.worldStamp == uint32_t(gWorld->seed);
        if (sameWorldRunning)
            applyWorldEffects();
        else
            startWorld();
    } else {
        if (skills() && characterClass()) skills()->update(characterClass(), 0.0f, this);
        clearLinkedSkillMarks(*this);
        applyClassBaseAttributes();
        if (inventory()) moveInventory(*s.inventory, *inventory());
        setInventoryGroupSizes();
        if (gGameData && gGameData->useNewCharSkillBonuses) applySkillBonuses(*this, s.bonuses);
        const bool expansion = gPlatformSystem && gPlatformSystem->expansionPresent;
        for (int32_t i = 0; i < kChallengeCount; ++i) {
            const int32_t bit = kChallengeFlags[i];
            if (bit >= kFirstExpansionChallenge && !expansion) continue;
            if (s.challenges[size_t(i)]) setFlag(bit, true);
        }
        if (gGameData && gGameData->limitedLives) {
            const int32_t difficulty = gWorld ? gWorld->difficulty : 0;
            const int32_t change = difficulty >= 0 && difficulty < WorldDifficultyLevel::Count
                                       ? gGameData->difficultyLivesChange[difficulty]
                                       : 0;
            const int64_t lives = int64_t(gWorld ? gWorld->playerLives : 0) + change;
            stats().set(CharacterStat::Lives, int32_t(std::clamp<int64_t>(lives, 1, INT32_MAX) - 1));
        }
        if (gGameData) stats().addCapped(CharacterStat::SkillPointsLeft, gGameData->startingSkillPoints, 0);
        giveStartingEquipment();
        recalculateStats(true);
        startWorld();
    }
    if (health() <= 0) playAnimation("dead", AnimationPriority::HighestPriority, AnimationLoopMode::Loop, false);
    refreshAfterEquipmentChange();
    refundOverlearnedSkills();
    // Points taken back can lower the maximum under the health sent, and a
    // stat pass holds health under a maximum that may have gone below 0.
    setHealth(std::clamp(health(), 0, std::max(0, maxHealth())));
    return true;
}

void Player::writeCharacter(BitStream& stream) {
    stream.writeInt(32, entityNumber(), true);
    stream.writeString(modelName());
    stream.writeInt(32, animation());
    stream.writeInt(32, animationPriority());
    stream.writeInt(32, animationLoopMode());
    // An animation of priority 1 goes out once.
    if (animationPriority() == AnimationPriority::Override) setAnimationPriority(AnimationPriority::None);
    for (int32_t stat : kStateStats) stream.writeInt(32, stats().get(stat), stat != CharacterStat::PowerRising);
    const CharacterClass* c = characterClass();
    const float strength = float(stats().get(CharacterStat::Strength));
    const float dexterity = float(stats().get(CharacterStat::Dexterity));
    const float intelligence = float(stats().get(CharacterStat::Intelligence));
    const float spirit = float(stats().get(CharacterStat::Spirit));
    const float critical = intelligence * (c ? c->criticalPerInt : 0.0f) + 5.0f;
    const float powerRegen =
        (c ? c->basePowerRegen : 0.0f) +
        ((c ? c->powerRegenPerSpr : 0.0f) + getSkillBonus(CharacterStat::PowerRegen, CharacterStat::Spirit)) * spirit +
        ((c ? c->powerRegenPerInt : 0.0f) + getSkillBonus(CharacterStat::PowerRegen, CharacterStat::Intelligence)) *
            intelligence;
    const std::pair<int32_t, float> derived[] = {
        {DynamicStat::CriticalHit, critical},
        {DynamicStat::CrushingBlow, strength * (c ? c->crushingBlowPerStr : 0.0f) + 2.0f},
        {DynamicStat::StunningBlow, 2.0f},
        {DynamicStat::DeepWounds, dexterity * (c ? c->deepWoundsPerDex : 0.0f) + 2.0f},
        {DynamicStat::CriticalHeal, critical},
        {DynamicStat::MagicCriticalHit, critical},
        {DynamicStat::MagicCrushingBlow, dexterity * (c ? c->magicCrushingBlowPerDex : 0.0f) + 2.0f},
    };
    for (const auto& [kind, base] : derived)
        stream.writeInt(32, hundredths(getDynamicStatValue(base, kind, nullptr)), true);
    const float healthRegen = getDynamicStatValue(0.0f, DynamicStat::HealthRegen, nullptr);
    stream.writeInt(
        32, saturateToInt32(double(stats().get(CharacterStat::HealthRegen)) + std::floor(healthRegen * 100.0)), true);
    const float power = getDynamicStatValue(powerRegen, DynamicStat::PowerRegen, nullptr);
    stream.writeInt(32, hundredths(float(stats().get(CharacterStat::PowerRegen)) + power), true);
    writePosition(stream, playerGatePosition_);
    writePosition(stream, raidGatePosition_);
    for (int32_t stat = CharacterStat::Skill1; stat <= CharacterStat::Skill60; ++stat)
        stream.writeInt(32, stats().get(stat), true);
    stream.writeUInt(32, flags());
    stream.writeInt(32, kGroupCount);
    for (int32_t group = 0; group < kGroupCount; ++group)
        if (inventory()) inventory()->writeGroup(group, stream, false);
    stream.writeString(name(), true);
    std::vector<int32_t> party;
    party.reserve(followers().size());
    for (const Sentient* follower : followers()) party.push_back(entityNumberOf(follower));
    stream.writeIntList(party);
    for (int32_t i = 0; i < kFunStatCount; ++i) {
        int32_t value = funStats_.get(i);
        // Whole seconds only, so that the running clock is not resent with
        // every message.
        if (i == CharacterFunStat::TimePlayedMilliSeconds) value = wholeSecondsDown(value);
        stream.writeInt(32, value, true);
    }
    stream.writeUInt(32, entityStates());
    for (const auto& quest : quests_) quest->write(stream, false);
    activatedGates_->writeFlags(stream);
    stream.writeInt(32, entityNumberOf(autoTarget_.get()));
    const PlayerTrades* trades = gGame ? &gGame->trades() : nullptr;
    stream.writeInt(32, entityNumberOf(trades ? trades->incomingRequestOf(this) : nullptr), true);
    const Player* partner = trades ? trades->partnerOf(this) : nullptr;
    stream.writeInt(32, entityNumberOf(partner), true);
    stream.writeInt(32, trades ? trades->versionOf(this) : 0, true);
    stream.writeInt(32, partner ? trades->confirmedVersionOf(partner) : -1, true);
    stream.writeBitSet(visitedLevels_);
    stream.writeBitSet(playerFlags_, true);
    const IntensitySettings* dominant = intensity_->dominant();
    const bool audible = dominant && dominant->music && dominant->current >= dominant->minVolume;
    stream.writeInt(32, audible ? dominant->music->index : -1);
    stream.writeFloat(intensity_->volume());
    stream.writeBool(finalFlag_);
}
