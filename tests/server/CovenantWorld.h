#pragma once
#include "server/GameSystems.h"
#include "server/MonsterWorld.h"

// The covenant fixture world: the monster world on the faction and covenant
// tests' base folder (the factions, the persons' relationship values, the
// same hall), with the expansion on as its marker asks.
class CovenantWorld : public MonsterWorld {
public:
    explicit CovenantWorld(uint32_t seed = 1) : MonsterWorld(seed, "server/covenants", true) {}

    static int32_t faction(const char* entryName) { return gFactionSystem->findFaction(entryName); }

    // A creature of the type at the level on the hall's tile, in the world's
    // entity table.
    static Actor* spawn(const char* typeName, int32_t level, int32_t column, int32_t row) {
        auto* actor = new Actor();
        actor->storePosition(HallTiles::at(column, row));
        actor->setOrigin(HallTiles::at(column, row));
        actor->setupFromMonsterEntry(type(typeName), level, false);
        gGame->addEntity(actor, 0, false);
        return actor;
    }
};
