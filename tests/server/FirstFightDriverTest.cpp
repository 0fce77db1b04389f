// The real start-up on the sample content: is a new hero's first fight
// fair? The worlds of every size are laid out for a range of seeds to find
// the monster types the levels beside the town, and the levels beside
// those, can spawn, each at the highest monster level it meets there. Then
// a hero of each class joins as a new hero does, with its starting gear;
// its first weapon is put in its hand through the server (a player drags it
// there), and no point is spent. It meets each type one on one, 100 seeds
// each, and a pack of three of the weakest, on the level beyond the town:
// the server's own combat, skills and monster minds fight, and the hero
// strikes with its weapon's basic attack whenever a held press on the
// monster would, walking in while the monster is out of reach.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "driver/Driver.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/Vector.h"
#include "engine/core/WorldPosition.h"
#include "engine/data/Database.h"
#include "gamedata/CharacterClass.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterTypeDefinition.h"
#include "gamedata/SkillDefinition.h"
#include "server/Actor.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/creatures/Skill.h"
#include "server/objects/Item.h"
#include "shared/InventoryBase.h"
#include "shared/ItemBase.h"
#include "shared/SkillRules.h"
#include "support/TestSupport.h"
#include "worldgen/AreaDefinition.h"
#include "worldgen/Level.h"
#include "worldgen/SpawnSystem.h"
#include "worldgen/World.h"

namespace {

constexpr int32_t kSeeds = 100;
constexpr int32_t kSkillTrees = 3;
constexpr int32_t kWorldSeeds = 20;
constexpr float kTick = 0.05f;
// A fight still undecided after this long is not won.
constexpr int32_t kMostTicks = 1800;
constexpr double kOneOnOne = 0.70, kPack = 0.30;

// The level directions each side of a level faces (top, left, right, bottom).
constexpr int32_t kDirectionOfSide[4] = {1, 7, 3, 5};

// The levels a level leads to: across its open sides and through its gates.
std::vector<int32_t> waysOn(const Level& level) {
    std::vector<int32_t> out;
    for (int32_t side = 0; side < 4; ++side)
        if (level.sideStates[side] != EdgeClosed && level.neighbours[kDirectionOfSide[side]] >= 0)
            out.push_back(level.neighbours[kDirectionOfSide[side]]);
    for (const LevelConnection& c : level.connections)
        if (c.targetLevel >= 0) out.push_back(c.targetLevel);
    return out;
}

// Each monster type the two rings of levels around the town can spawn, with
// the highest monster level it spawns at there.
struct Foe {
    MonsterTypeDefinition* type = nullptr;
    int32_t level = 0;
};

void collectFoes(std::map<std::string, Foe>& foes) {
    for (const char* size : {"Small", "Standard", "Large"})
        for (int32_t seed = 1; seed <= kWorldSeeds; ++seed) {
            gWorld->seed = seed;
            gWorld->worldSizeEntry = kNoDatabaseIndex;
            ASSERT_TRUE(gWorld->build("World", 0, 0, size, 1)) << size << " " << seed;
            const Level* town = gWorld->getLevel(0);
            ASSERT_NE(town, nullptr);
            std::vector<int32_t> first = waysOn(*town), rings = first;
            for (int32_t index : first)
                if (const Level* level = gWorld->getLevel(index))
                    for (int32_t next : waysOn(*level)) rings.push_back(next);
            for (int32_t index : rings) {
                const Level* level = gWorld->getLevel(index);
                if (!level || index == town->index || !level->area || !(level->area->monsterChancePerBlock > 0.0f))
                    continue;
                std::vector<MonsterTypeDefinition*> types;
                level->area->collectMonsterTypes(level->monsterLevel, types);
                for (MonsterTypeDefinition* type : types) {
                    Foe& foe = foes[type->name];
                    foe.type = type;
                    foe.level = std::max(foe.level, gSpawnSystem->monsterLevelForType(type, index));
                }
            }
        }
    gWorld->reset();
}

// The hand weapon a new hero carries in its bags, put in its primary hand
// as the Pack's slots do it.
bool wieldStartingWeapon(Player& hero) {
    constexpr int32_t kWeapons[] = {ItemRequirement::WeaponBow,    ItemRequirement::WeaponAxe,
                                    ItemRequirement::WeaponMace,   ItemRequirement::WeaponSword,
                                    ItemRequirement::WeaponDagger, ItemRequirement::WeaponStaff};
    for (int32_t group = InventoryGroupIndex::Bag1; group <= InventoryGroupIndex::Bag4; ++group) {
        const InventorySlotGroup* g = hero.inventory()->InventoryBase::getGroup(group);
        for (int32_t slot = 0; g && slot < g->slotCount; ++slot) {
            const ItemBase* item = g->itemAt(slot);
            if (!item || std::find(std::begin(kWeapons), std::end(kWeapons), item->basicType) == std::end(kWeapons))
                continue;
            hero.requestMoveItem(group, slot, InventoryGroupIndex::Equipment, EquipedLocation::HandPrimary);
            return hero.getItem(InventoryGroupIndex::Equipment, EquipedLocation::HandPrimary) == item;
        }
    }
    return false;
}

// The skill a press on a monster uses: the basic attack, or with a bow in
// hand the basic bow attack of the trees.
Skill* pressSkill(Player& hero, int32_t& tree, int32_t& index) {
    tree = 0;
    index = 0;
    const ItemBase* held = hero.getItem(InventoryGroupIndex::Equipment, EquipedLocation::HandPrimary);
    if (held && held->basicType == ItemRequirement::WeaponBow)
        for (int32_t t = 0; t < kSkillTrees; ++t) {
            Skill* skill = hero.findSkill(t, 1);
            const SkillDefinition* d = skill ? skill->definition : nullptr;
            if (d && d->isBasicBowAttack()) {
                tree = t;
                index = 1;
                break;
            }
        }
    return hero.findSkill(tree, index);
}

class Arena {
public:
    explicit Arena(int32_t level) : level_(level) {
        center_ = WorldPosition{level, gGameData->levelWidth / 2.0f, gGameData->levelHeight / 2.0f, true};
    }

    // One fight on a seed: true when the hero stands and every monster fell.
    bool fight(const char* className, MonsterTypeDefinition* type, int32_t monsterLevel, int32_t count, uint32_t seed) {
        seedDriverStreams(seed);
        clearLevel();
        Player* hero = joinDriverHero(className, "Fighter");
        EXPECT_NE(hero, nullptr);
        if (!hero) return false;
        EXPECT_TRUE(wieldStartingWeapon(*hero)) << className;
        // The hero watches the level as a joined hero's connection does.
        gWorld->addObserver(hero->entityNumber(), level_);
        hero->setPosition(gGame->nearestOpenSpot(center_, 12, hero, hero->collisionMask()));
        // Monsters walk to where a hero's client last said it stood.
        hero->storeOrigin(hero->position());
        std::vector<SafePointer<Actor>> foes;
        for (int32_t i = 0; i < count; ++i) {
            auto* actor = dynamic_cast<Actor*>(
                gSpawnSystem->createMonster(type, MonsterRarity::Normal, monsterLevel, false, true, true));
            EXPECT_NE(actor, nullptr);
            if (!actor) break;
            WorldPosition den = center_;
            den.x += 200.0f;
            den.y += 40.0f * float(i);
            actor->setPosition(gGame->nearestOpenSpot(den, 12, actor, actor->collisionMask()));
            // Paths are planned on the grid around the origin, as a spawned
            // monster's are.
            actor->setOrigin(actor->position());
            actor->setHomePosition(actor->position());
            // Awake from the start, as a monster the hero walked up to is.
            actor->setCanSleep(false);
            if (gGame->addEntity(actor, 0, false) < 0) {
                delete actor;
                break;
            }
            foes.emplace_back(actor);
        }
        int32_t tree = 0, index = 0;
        Skill* skill = pressSkill(*hero, tree, index);
        EXPECT_NE(skill, nullptr) << className;
        bool won = false;
        const int32_t full = hero->maxHealth();
        int32_t least = hero->health();
        for (int32_t tick = 0; tick < kMostTicks && skill && !hero->isDead(); ++tick) {
            least = std::min(least, hero->health());
            Actor* target = nearestLiving(*hero, foes);
            if (!target) {
                won = true;
                break;
            }
            press(*hero, *skill, tree, index, *target);
            gGame->update(kTick);
        }
        lost += full > 0 ? double(full - std::max(least, 0)) / double(full) : 0.0;
        gWorld->removeObserver(hero->entityNumber());
        gGame->deleteEntity(hero, true);
        return won;
    }

private:
    static Actor* nearestLiving(const Player& hero, const std::vector<SafePointer<Actor>>& foes) {
        Actor* best = nullptr;
        float gap = 0.0f;
        for (const SafePointer<Actor>& foe : foes) {
            Actor* actor = foe.get();
            if (!actor || actor->isDead()) continue;
            const float d = vec2Length(hero.position().offsetTo(actor->position()));
            if (!best || d < gap) {
                best = actor;
                gap = d;
            }
        }
        return best;
    }

    // What a held press on the monster does in a tick: the swing when the
    // skill may go, a step towards it while out of reach.
    static void press(Player& hero, Skill& skill, int32_t tree, int32_t index, Actor& target) {
        hero.setSelectedTarget(&target);
        const int32_t code = Skill::checkUse(&skill, &hero, &target, 0, false);
        if (code == SkillUseFailure::None) {
            hero.requestUseSkill(target.position(), tree, index, &target);
            return;
        }
        if (code != SkillUseFailure::OutOfRange && code != SkillUseFailure::CantSee) return;
        const Vec2 way = hero.position().offsetTo(target.position());
        const float length = vec2Length(way), step = hero.getMovementSpeed() * kTick;
        if (length > step) {
            hero.setPosition(offsetWorldPosition(hero.position(), way * (step / length)));
            hero.storeOrigin(hero.position());
        }
    }

    // Nothing but the fight on the level: its own monsters and what fell
    // before go.
    void clearLevel() {
        std::vector<Entity*> gone;
        for (const auto& slot : gGame->entityTable())
            if (slot.entity && slot.entity->position().level == level_ &&
                (dynamic_cast<Actor*>(slot.entity) || dynamic_cast<Player*>(slot.entity)))
                gone.push_back(slot.entity);
        for (Entity* e : gone) gGame->deleteEntity(e, true);
        gGame->update(kTick);
    }

public:
    // The share of its health the heroes lost, summed over the fights.
    double lost = 0.0;

private:
    int32_t level_;
    WorldPosition center_;
};

// The table of one class (a suite a class, so that the classes' tables run
// side by side).
void fightTable(const std::vector<std::string>& classes) {
    DriverOptions options;
    options.baseFolder = std::string(THORNVALE_SOURCE_DIR) + "/content";
    options.frames = 1;
    std::map<std::string, Foe> foes;
    std::map<std::string, std::map<std::string, int32_t>> wins;
    std::string weakest;
    options.afterFrame = [&](int frame) {
        if (frame != 0) return;
        ASSERT_NE(gGame, nullptr);
        collectFoes(foes);
        ASSERT_FALSE(foes.empty());
        ASSERT_TRUE(startDriverWorld());
        // The arena: the first level beside the town that spawns monsters.
        int32_t arena = -1;
        for (int32_t index : waysOn(*gWorld->getLevel(0)))
            if (const Level* level = gWorld->getLevel(index);
                arena < 0 && level && level->area && level->area->monsterChancePerBlock > 0.0f)
                arena = index;
        ASSERT_GE(arena, 0);
        gWorld->addObserver(arena + 1000, arena);
        gWorld->generatePendingLevels();
        ASSERT_TRUE(gWorld->isLevelLoaded(arena));
        Arena fights(arena);
        std::map<std::string, double> hurt;
        for (const auto& [name, foe] : foes)
            for (const std::string& c : classes) {
                int32_t& won = wins[c][name];
                for (uint32_t seed = 1; seed <= uint32_t(kSeeds); ++seed)
                    won += fights.fight(c.c_str(), foe.type, foe.level, 1, seed) ? 1 : 0;
                std::fprintf(stderr, "%s against %s (%d): %d of %d, health lost %.0f %%\n", c.c_str(), name.c_str(),
                             foe.level, won, kSeeds, 100.0 * fights.lost / kSeeds);
                hurt[name] += fights.lost;
                fights.lost = 0.0;
            }
        // The weakest: the one the heroes beat most often, and of those the
        // one that hurt them least.
        int32_t best = -1;
        for (const auto& [name, foe] : foes) {
            int32_t total = 0;
            for (const std::string& c : classes) total += wins[c][name];
            if (total > best || (total == best && hurt[name] < hurt[weakest])) {
                best = total;
                weakest = name;
            }
        }
        const Foe& pack = foes[weakest];
        for (const std::string& c : classes) {
            int32_t& won = wins[c]["3 x " + weakest];
            for (uint32_t seed = 1; seed <= uint32_t(kSeeds); ++seed)
                won += fights.fight(c.c_str(), pack.type, pack.level, 3, seed) ? 1 : 0;
            std::fprintf(stderr, "%s against three %s: %d of %d, health lost %.0f %%\n", c.c_str(), weakest.c_str(),
                         won, kSeeds, 100.0 * fights.lost / kSeeds);
            fights.lost = 0.0;
        }
    };
    DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    ASSERT_FALSE(classes.empty());
    // The table: a row per class, a column per foe, the wins in percent.
    std::string table = "win % of " + std::to_string(kSeeds) + " fights\n" + std::string(12, ' ');
    std::vector<std::string> columns;
    for (const auto& [name, foe] : foes) columns.push_back(name);
    columns.push_back("3 x " + weakest);
    for (const std::string& column : columns) {
        const auto found = foes.find(column);
        table += " | " + column + (found != foes.end() ? " (" + std::to_string(found->second.level) + ")" : "");
    }
    table += "\n";
    for (const std::string& c : classes) {
        char cell[32];
        std::snprintf(cell, sizeof cell, "%-12s", c.c_str());
        table += cell;
        for (const std::string& column : columns) {
            std::snprintf(cell, sizeof cell, " | %3d", wins[c][column] * 100 / kSeeds);
            table += cell;
        }
        table += "\n";
    }
    std::printf("%s", table.c_str());
    for (const std::string& c : classes)
        for (const std::string& column : columns) {
            const double share = double(wins[c][column]) / double(kSeeds);
            EXPECT_GE(share, column.rfind("3 x ", 0) == 0 ? kPack : kOneOnOne) << c << " against " << column;
        }
}

// A hero of each class as the new-hero screen makes it.
TEST(FirstFightWarrior, ANewWarriorWinsItsFirstFights) { fightTable({"WarriorMale"}); }
TEST(FirstFightRogue, ANewRogueWinsItsFirstFights) { fightTable({"RogueMale"}); }
TEST(FirstFightPriest, ANewPriestWinsItsFirstFights) { fightTable({"PriestMale"}); }
TEST(FirstFightMage, ANewMageWinsItsFirstFights) { fightTable({"MageMale"}); }

}  // namespace

// A hurt new hero of each class, alone in town, heals at rest as a player
// waits between fights: from a quarter of its health to at least half in a
// minute of the game's time.
TEST(FirstRest, EveryNewHeroHealsAtRest) {
    DriverOptions options;
    options.baseFolder = std::string(THORNVALE_SOURCE_DIR) + "/content";
    options.frames = 1;
    options.afterFrame = [&](int frame) {
        if (frame != 0) return;
        ASSERT_NE(gGame, nullptr);
        ASSERT_TRUE(startDriverWorld());
        for (const char* className : {"WarriorMale", "RogueMale", "PriestMale", "MageMale"}) {
            seedDriverStreams(1);
            Player* hero = joinDriverHero(className, "Rester");
            ASSERT_NE(hero, nullptr) << className;
            gWorld->addObserver(hero->entityNumber(), hero->position().level);
            const int32_t full = hero->maxHealth();
            ASSERT_GT(full, 3) << className;
            hero->setHealth(full / 4);
            for (int32_t tick = 0; tick < int32_t(60.0f / kTick); ++tick) gGame->update(kTick);
            EXPECT_GE(hero->health() * 2, full) << className << " healed to " << hero->health() << " of " << full;
            gWorld->removeObserver(hero->entityNumber());
            gGame->deleteEntity(hero, true);
        }
    };
    EXPECT_EQ(runDriver(options).exitCode, 0);
}
