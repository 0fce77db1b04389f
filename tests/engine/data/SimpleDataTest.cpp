/*
 * Tests how a SafeClass object follows its database entry and how SafePointer follows the lifetime
 * of its target. A small subclass records the loads it receives, so a test can tell a real change
 * of entry from a repeated one. The second test counts the pointers registered with a target
 * through copies, vector growth and erasure, then deletes the target and expects the pointers
 * still aimed at it to read null.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DataTestSupport.h"
#include "engine/data/Database.h"
#include "engine/data/SafeClass.h"

namespace {
class Recorder : public SafeClass {
public:
    void loadFromDatabase(DatabaseEntry* entry) override {
        // Null is recorded too, so losing an entry counts as a load.
        loads.push_back(entry);
        damage = getInt("Damage");
    }
    std::vector<DatabaseEntry*> loads;
    // Without an entry getInt gives 0, so -1 can only mean that no load has run.
    int32_t damage = -1;
};
}  // namespace

TEST(SimpleData, LoadsWhenItsEntryChanges) {
    Recorder empty;
    EXPECT_EQ(empty.getFloat("Real"), 0.0f);
    EXPECT_EQ(empty.getInt("Damage"), 0);
    EXPECT_FALSE(empty.getBool("Damage"));
    EXPECT_EQ(empty.entryName(), "");
    EXPECT_EQ(empty.entryType(), 0);

    DataTestEnvironment env(fixturePath("database/queries"));
    gDatabase->load();
    Recorder sword;
    sword.setEntryByName("sword");
    ASSERT_EQ(sword.loads.size(), 1u);
    EXPECT_EQ(sword.entryName(), "Sword");
    EXPECT_EQ(sword.entryType(), EntryTypeItem);
    EXPECT_EQ(sword.damage, 5);
    EXPECT_TRUE(sword.getBool("Damage"));
    EXPECT_FLOAT_EQ(sword.getFloat("Real"), 2.5f);
    sword.setEntry(gDatabase->findEntry("Sword"));  // the same entry: nothing happens
    EXPECT_EQ(sword.loads.size(), 1u);
    // An unknown name drops the entry: the load runs with null and damage falls from 5 to 0.
    sword.setEntryByName("NoSuchEntry");
    ASSERT_EQ(sword.loads.size(), 2u);
    EXPECT_EQ(sword.loads[1], nullptr);
    EXPECT_EQ(sword.damage, 0);
    // From null to null is no change, so there is no third load.
    sword.setEntryByName("NoSuchEntry");
    EXPECT_EQ(sword.loads.size(), 2u);
    sword.setEntryByHandle(makeDatabaseIndex(3, 0));
    EXPECT_EQ(sword.entryName(), "Sword");
    sword.setEntryByHandle(kNoDatabaseIndex);
    EXPECT_EQ(sword.getEntry(), nullptr);
}

TEST(SafePointer, ClearsWhenItsTargetIsDestroyed) {
    auto* target = new Recorder();
    Recorder other;
    SafePointer<Recorder> first;
    first.initTo(target);
    SafePointer<Recorder> second = target;
    SafePointer<Recorder> moved;
    moved.initTo(target);
    moved.assign(&other);  // re-aimed before the deletion
    SafePointer<Recorder> copy = first;
    // Counted are first, second and copy; moved left when it was re-aimed.
    EXPECT_EQ(target->safePointerCount(), 3u);

    // Pointers held in a growing vector move with it.
    std::vector<SafePointer<SafeClass>> list;
    // Odd i aim at the target: 20 of 40, so 3 + 20 = 23.
    for (int i = 0; i < 40; ++i) list.emplace_back(i % 2 ? static_cast<SafeClass*>(target) : nullptr);
    EXPECT_EQ(target->safePointerCount(), 23u);
    // Five of the ten erased pointers were aimed: 23 - 5 = 18.
    list.erase(list.begin(), list.begin() + 10);
    EXPECT_EQ(target->safePointerCount(), 18u);

    {
        SafePointer<Recorder> scoped = target;
        EXPECT_EQ(target->safePointerCount(), 19u);
    }
    EXPECT_EQ(target->safePointerCount(), 18u);

    delete target;
    EXPECT_EQ(first.get(), nullptr);
    EXPECT_EQ(second.get(), nullptr);
    EXPECT_EQ(copy.get(), nullptr);
    for (const auto& p : list) EXPECT_EQ(p.get(), nullptr);
    EXPECT_EQ(moved.get(), &other);
    EXPECT_EQ(other.safePointerCount(), 1u);
    moved = nullptr;
    EXPECT_EQ(other.safePointerCount(), 0u);

    Recorder original;
    SafePointer<Recorder> aimed = &original;
    Recorder duplicate = original;  // a copy takes none of the original's pointers
    EXPECT_EQ(duplicate.safePointerCount(), 0u);
    EXPECT_EQ(original.safePointerCount(), 1u);
}
