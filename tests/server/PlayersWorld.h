#pragma once
// The players' fixture world: the covenant fixture with the switches of a
// world that players win and lose through their covenants. A new world of
// two AI covenants is made; joining players bring covenants built from join
// records.
#include <string>

#include "engine/data/DatabaseEntry.h"
#include "engine/net/BitStream.h"
#include "gamedata/MonsterTypeDefinition.h"
#include "server/ClassedHero.h"
#include "server/Diplomacy.h"
#include "server/MonsterWorld.h"
#include "server/Player.h"
#include "server/PlayerCovenant.h"
#include "server/creatures/Recruit.h"

class PlayersWorld : public MonsterWorld {
public:
    explicit PlayersWorld(uint32_t seed = 1) : MonsterWorld(seed, "server/players", true) {
        gGame->clear();
        gGame->createWorld(10, 1, 0, 2, "World", 1);
    }

    // A member's join record of the fixture's covenant warrior at the level.
    static void writeMember(BitStream& stream, int32_t slot, int32_t level) {
        Recruit record;
        record.entry = type("MonsterCovenantWarrior")->entry->index;
        record.stats.set(CharacterStat::Level, level);
        stream.writeInt(32, slot);
        record.writeJoin(stream);
    }

    // The new-covenant form: a name, no inventory, no members.
    static void writeNewCovenant(BitStream& stream, const std::string& name) {
        stream.writeString(name);
        stream.writeBool(false);
        stream.writeBool(false);
    }

    // A join record with members in the given slots, crystals and a
    // lifestone of health of maximum.
    static void writeCovenantWithMembers(BitStream& stream, const std::string& name,
                                         std::initializer_list<int32_t> slots, int32_t crystals, int32_t health,
                                         int32_t maximum) {
        stream.writeString(name);
        stream.writeBool(false);
        stream.writeBool(true);
        stream.writeInt(32, int32_t(slots.size()));
        for (int32_t slot : slots) writeMember(stream, slot, 4);
        for (int32_t stat = 0; stat < PlayerCovenant::kCovenantStats; ++stat)
            stream.writeInt(32, stat == CovenantStat::Money ? crystals : 0);
        stream.writeInt(32, health);
        stream.writeInt(32, maximum);
    }

    // A hero at the tile with its covenant read from the record, linked.
    Player* join(BitStream& record, int32_t column, int32_t row) {
        PlayerCovenant* covenant = gGame->diplomacy().readJoiningCovenant(record);
        Player* hero = addClassedHero("WarriorMale", HallTiles::at(column, row));
        server().connect(hero);
        gGame->diplomacy().linkPlayerCovenant(hero, covenant);
        return hero;
    }

    static PlayerCovenant* covenantOf(const Player* hero) { return dynamic_cast<PlayerCovenant*>(hero->covenant()); }
};
