#pragma once
// The shared skill tests' world: the fixture database of status effects,
// skills, trees and classes under tests/fixtures/shared/skills, loaded
// through the program's rows with the shared models running, and a test
// hero that answers its stats, its items and the questions of the rules.
#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "gamedata/EnumNames.h"
#include "gamedata/StatArray.h"
#include "shared/EntityBase.h"
#include "shared/ItemTestSupport.h"
#include "support/TestSupport.h"

class DatabaseEntry;
class SkillDefinition;

// The fixture with the "sharedModels" and "gameData" rows.
SystemsSetup skillFixtureSetup();
// The fixture's entry and skill of a name; each fails the test when missing.
DatabaseEntry* fixtureEntry(const std::string& name);
const SkillDefinition& fixtureSkill(const std::string& name);

class TestHero : public EntityBase {
public:
    TestHero() {
        setHealth(100);
        setMaxHealth(100);
    }

    const StatArray* getStats() const override { return &stats; }
    int32_t getStat(int32_t stat) const override { return stat >= 0 && stat < stats.count ? stats.get(stat) : 0; }
    ItemBase* getItem(int32_t group, int32_t slot) const override {
        auto found = items.find({group, slot});
        return found == items.end() ? nullptr : found->second;
    }
    bool isEnemy(const EntityBase*) const override { return hostile; }
    bool isInanimate() const override { return inanimate; }
    bool isChestOrDoor() const override { return chestOrDoor; }
    bool canTurn() const override { return turns; }
    bool canMove() const override { return moves; }
    bool canFly() const override { return flies; }
    bool canBeStunned() const override { return stunnable; }

    // An item of a basic type in a slot of the equipment.
    void equip(int32_t slot, int32_t basicType) {
        TestItem& item = owned[slot];
        item.basicType = basicType;
        items[{InventoryGroupIndex::Equipment, slot}] = &item;
    }

    StatArray stats{CharacterStat::Num};
    std::map<std::pair<int32_t, int32_t>, ItemBase*> items;
    std::map<int32_t, TestItem> owned;
    bool hostile = true;
    bool inanimate = false;
    bool chestOrDoor = false;
    bool turns = true;
    bool moves = true;
    bool flies = false;
    bool stunnable = true;
};
