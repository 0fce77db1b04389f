#pragma once
// The item tests' world: a game whose baseline item record is given by the
// test, an item of that game, and the fixture database of items, modifiers,
// effects and guards under tests/fixtures/shared/items, loaded through the
// program's rows with the shared models running.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Print.h"
#include "engine/net/FieldRecord.h"
#include "shared/GameBase.h"
#include "shared/ItemBase.h"
#include "support/PrintCapture.h"
#include "support/TestSupport.h"

class TestGame : public GameBase {
public:
    const FieldRecord* getBaseline(int32_t kind) const override {
        return kind == kBaselineItem ? baselineItem : nullptr;
    }
    void initFromDatabase() override {}

    const FieldRecord* baselineItem = nullptr;
};

class TestItem : public ItemBase {
public:
    TestItem() = default;
    explicit TestItem(TestGame* owner) : game(owner) {}
    GameBase* getGame() const override { return game; }

    TestGame* game = nullptr;
};

// The fixture with the "random", "fieldRecords", "sharedModels" and
// "gameData" rows; random stream 0 seeded with seed.
SystemsSetup itemFixtureSetup(uint32_t seed = 12345u);
// The fixture's entry of a name; fails the test when missing.
DatabaseEntry* itemEntry(const std::string& name);
// A new item of the entry, built in the order of the game: the entry, each
// named modifier (requirements checked, strength drawn when negative),
// applyModifiers, finishSetup.
std::unique_ptr<TestItem> buildItem(const std::string& entry, const std::vector<std::string>& modifiers = {},
                                    float strength = -1.0f);

// Collects the errors and warnings printed while it lives.
struct PrintedTroubles : PrintCapture {
    PrintedTroubles() : PrintCapture({MessageError, MessageWarning}) {}
};
