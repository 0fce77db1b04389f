// A covenant member's record on the monster fixture: simulated encounters,
// the join record a client sends (both stream forms, and the records it
// refuses), and an actor made from a record and captured back.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Print.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/net/BitStream.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterTypeDefinition.h"
#include "server/Actor.h"
#include "server/CovenantWorld.h"
#include "server/MonsterWorld.h"
#include "server/creatures/Recruit.h"
#include "server/objects/Item.h"
#include "shared/InventoryBase.h"

namespace {

class RecruitTest : public ::testing::Test {
protected:
    static DatabaseIndex indexOf(const char* name) { return gDatabase->findEntry(name)->index; }
    static Item* item(const char* name) {
        auto* made = new Item();
        made->setEntry(gDatabase->findEntry(name));
        made->finishSetup();
        return made;
    }
    // A record of every kind of field.
    static void fill(Recruit& record) {
        record.entry = MonsterWorld::type("MonsterFixtureBrute")->entry->index;
        record.stats.set(CharacterStat::Level, 6);
        record.stats.set(CharacterStat::Strength, 31);
        record.inventory->putItem(InventoryGroupIndex::Equipment, EquipedLocation::HandPrimary, item("SwordFixture"));
        record.statusEffects = {indexOf("EnhancementFixtureFury")};
        record.nameIndex = 77;
        record.skills = {indexOf("SkillMonsterBite"), kNoDatabaseIndex};
    }
    static void expectEqual(const Recruit& a, const Recruit& b) {
        EXPECT_EQ(a.entry, b.entry);
        for (int32_t s = 0; s < RecruitBase::kStatCount; ++s) EXPECT_EQ(a.stats.get(s), b.stats.get(s)) << s;
        const ItemBase* sword = b.inventory->getItem(InventoryGroupIndex::Equipment, EquipedLocation::HandPrimary);
        ASSERT_NE(sword, nullptr);
        EXPECT_EQ(sword->getEntry()->name, "SwordFixture");
        EXPECT_EQ(a.statusEffects, b.statusEffects);
        EXPECT_EQ(a.nameIndex, b.nameIndex);
        EXPECT_EQ(a.skills, b.skills);
    }

    MonsterWorld world_;
};

// The chance of a win by the member's level against the foe's; four levels
// below never wins.
TEST_F(RecruitTest, EncountersAreWonByTheLevelTable) {
    Actor foe;
    foe.setupFromMonsterEntry(MonsterWorld::type("MonsterFixtureBrute"), 10, false);
    ASSERT_EQ(foe.getStat(CharacterStat::Level), 10);
    struct Case {
        int32_t level;
        float chance;
    };
    for (const Case& c :
         {Case{11, 0.99f}, Case{10, 0.98f}, Case{9, 0.75f}, Case{8, 0.5f}, Case{7, 0.25f}, Case{6, 0.0f}}) {
        Recruit member;
        member.stats.set(CharacterStat::Level, c.level);
        int32_t wins = 0;
        constexpr int32_t kRounds = 4000;
        for (int32_t i = 0; i < kRounds; ++i) wins += member.resolveEncounter(&foe) ? 1 : 0;
        EXPECT_NEAR(float(wins) / kRounds, c.chance, 0.03f) << c.level;
        if (c.chance == 0.0f) {
            EXPECT_EQ(wins, 0);
        }
    }
    Recruit member;
    EXPECT_FALSE(member.resolveEncounter(nullptr));
}

// Three losses in a row start the count again; a win ends a run of losses.
TEST_F(RecruitTest, StreaksCountUntilTheyMoveTheMember) {
    Actor foe;
    foe.setupFromMonsterEntry(MonsterWorld::type("MonsterFixtureBrute"), 10, false);
    Recruit member;
    member.stats.set(CharacterStat::Level, 2);
    for (int32_t expected : {1, 2, 0, 1}) {
        EXPECT_FALSE(member.resolveEncounter(&foe));
        EXPECT_EQ(member.lossStreak, expected);
        EXPECT_EQ(member.winStreak, 0);
    }
    member.stats.set(CharacterStat::Level, 30);
    member.winStreak = 4;
    // Without a bound actor a level of -1 stays: no move without someone to move.
    while (!member.resolveEncounter(&foe)) {}
    EXPECT_EQ(member.lossStreak, 0);
    EXPECT_EQ(member.adventureLevel, -1);
}

// The join record reads back field for field in both stream forms.
TEST_F(RecruitTest, TheJoinRecordReadsBackInBothStreamForms) {
    for (bool packed : {false, true}) {
        SCOPED_TRACE(packed);
        Recruit sent;
        fill(sent);
        BitStream stream;
        stream.setBitPacked(packed);
        sent.writeJoin(stream);
        stream.rewind();
        Recruit received;
        ASSERT_TRUE(received.readJoin(stream));
        expectEqual(sent, received);
    }
}

// A record that breaks off, carries a count out of bounds or names no
// monster type is refused and changes nothing.
TEST_F(RecruitTest, ARefusedJoinRecordChangesNothing) {
    struct Case {
        const char* name;
        int32_t entry;        // 0: the brute's
        int32_t effectCount;  // written in place of the list's count
        int32_t cutBytes;     // taken off the end
    };
    const Case cases[] = {
        {"no monster type", int32_t(kNoDatabaseIndex), -2, 0},
        {"an item's entry", -3, -2, 0},
        {"a negative count", 0, -1, 0},
        {"more than the list limit", 0, RecruitBase::kMaxListCount + 1, 0},
        {"more than the bits left", 0, 1000, 0},
        {"broken off", 0, -2, 3},
    };
    for (const Case& c : cases) {
        for (bool packed : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (packed ? " packed" : ""));
            Recruit sent;
            fill(sent);
            if (c.entry == -3)
                sent.entry = indexOf("SwordFixture");
            else if (c.entry != 0)
                sent.entry = DatabaseIndex(c.entry);
            BitStream body;
            body.setBitPacked(packed);
            sent.writeJoin(body);
            std::vector<uint8_t> bytes = body.bytes();
            if (c.effectCount != -2) {
                // The count follows the entry, the stats and the inventory.
                BitStream head;
                head.setBitPacked(packed);
                head.writeInt(32, int32_t(sent.entry));
                sent.stats.writeValues(head);
                sent.inventory->write(head, false);
                head.writeInt(32, c.effectCount);
                BitStream tail;
                tail.setBitPacked(packed);
                tail.writeInt(32, int32_t(sent.statusEffects.front()));
                tail.writeUInt(32, sent.nameIndex);
                tail.writeInt(32, 0);
                bytes = head.bytes();
                bytes.insert(bytes.end(), tail.bytes().begin(), tail.bytes().end());
            }
            bytes.resize(bytes.size() - size_t(c.cutBytes));
            BitStream stream;
            stream.setBitPacked(packed);
            stream.appendBytes(bytes.data(), bytes.size());
            stream.rewind();
            Recruit kept;
            kept.entry = indexOf("MonsterFixtureVillager");
            kept.nameIndex = 5;
            kept.statusEffects = {kNoDatabaseIndex};
            EXPECT_FALSE(kept.readJoin(stream));
            EXPECT_TRUE(stream.hasFailed());
            EXPECT_EQ(kept.entry, indexOf("MonsterFixtureVillager"));
            EXPECT_EQ(kept.nameIndex, 5u);
            EXPECT_EQ(kept.statusEffects, std::vector<DatabaseIndex>{kNoDatabaseIndex});
            EXPECT_EQ(kept.inventory->getItem(InventoryGroupIndex::Equipment, EquipedLocation::HandPrimary), nullptr);
        }
    }
}

// An actor made from a record carries its stats, items, kept effects,
// skills and name; captured back it gives the same record. A class without
// its recruit enhancement is said once.
TEST_F(RecruitTest, AnActorMadeFromARecordGivesTheRecordBack) {
    static std::vector<std::string> developerLines;
    developerLines.clear();
    setPrintSink([](int kind, const std::string& text) {
        if (kind == MessageDeveloper && text.find("EnhancementRecruit") != std::string::npos)
            developerLines.push_back(text);
    });
    Recruit record;
    fill(record);
    record.skills = {indexOf("SkillMonsterBite")};
    Actor* actor = record.spawnActor(nullptr, true);
    Recruit second;
    second.entry = record.entry;
    Actor* other = second.spawnActor(nullptr, false);
    setPrintSink(nullptr);
    ASSERT_NE(actor, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(developerLines.size(), 1u);
    EXPECT_EQ(record.actor.get(), actor);
    EXPECT_EQ(actor->stats().get(CharacterStat::Level), 6);
    EXPECT_EQ(actor->health(), actor->maxHealth());
    EXPECT_EQ(uint32_t(actor->nameIndex()), 77u);
    EXPECT_NE(actor->findStatusEffectByName("EnhancementFixtureFury"), nullptr);
    const ItemBase* sword = actor->inventory()->getItem(InventoryGroupIndex::Equipment, EquipedLocation::HandPrimary);
    ASSERT_NE(sword, nullptr);
    EXPECT_EQ(sword->getEntry()->name, "SwordFixture");
    EXPECT_EQ(record.getStat(CharacterStat::Level), actor->getStat(CharacterStat::Level));
    EXPECT_EQ(second.nameIndex, uint32_t(other->nameIndex()));

    Recruit captured;
    captured.captureFrom(actor);
    EXPECT_EQ(captured.entry, record.entry);
    EXPECT_EQ(captured.inventory->getItem(InventoryGroupIndex::Equipment, EquipedLocation::HandPrimary)->getEntry(),
              sword->getEntry());
    EXPECT_NE(std::find(captured.skills.begin(), captured.skills.end(), indexOf("SkillMonsterBite")),
              captured.skills.end());
    Recruit nothing;
    nothing.entry = indexOf("SwordFixture");
    EXPECT_EQ(nothing.spawnActor(nullptr, true), nullptr);
    delete actor;
    delete other;
}

}  // namespace

namespace {

// Members of the hero classes on the covenant fixture.
class CovenantRecruitTest : public ::testing::Test {
protected:
    static Item* item(const char* name) {
        auto* made = new Item();
        made->setEntry(gDatabase->findEntry(name));
        made->finishSetup();
        return made;
    }
    static Recruit* record(const char* type, bool hero) {
        auto* made = new Recruit();
        made->entry = CovenantWorld::type(type)->entry->index;
        made->stats.set(CharacterStat::Level, 4);
        made->hero = hero;
        return made;
    }

    CovenantWorld world_;
};

// A hero takes its class's hero mark, a plain member the basic one; a class
// without its mark is said once however often its members bind.
TEST_F(CovenantRecruitTest, MembersBindWithTheirClassMark) {
    static std::vector<std::string> developerLines;
    developerLines.clear();
    setPrintSink([](int kind, const std::string& text) {
        if (kind == MessageDeveloper && text.find("EnhancementRecruit") != std::string::npos)
            developerLines.push_back(text);
    });
    struct Case {
        const char* type;
        bool hero;
        const char* mark;  // nullptr: none in the data
    };
    for (const Case& c : {Case{"MonsterCovenantWarrior", true, "EnhancementRecruitHeroWarrior"},
                          Case{"MonsterCovenantWarrior", false, "EnhancementRecruitBasicWarrior"},
                          Case{"MonsterCovenantRogue", false, nullptr}, Case{"MonsterCovenantRogue", false, nullptr}}) {
        SCOPED_TRACE(std::string(c.type) + (c.hero ? " hero" : ""));
        std::unique_ptr<Recruit> member(record(c.type, c.hero));
        member->covenantIndex = 3;
        Actor* actor = member->spawnActor(nullptr, false);
        ASSERT_NE(actor, nullptr);
        EXPECT_EQ(actor->covenantIndex(), 3);
        for (const char* name : {"EnhancementRecruitHeroWarrior", "EnhancementRecruitBasicWarrior"}) {
            const bool expected = c.mark && std::string(c.mark) == name;
            EXPECT_EQ(actor->findStatusEffectByName(name) != nullptr, expected) << name;
        }
        member->actor = nullptr;
        delete actor;
    }
    setPrintSink(nullptr);
    ASSERT_EQ(developerLines.size(), 1u);
    EXPECT_NE(developerLines[0].find("EnhancementRecruitBasicRogue"), std::string::npos) << developerLines[0];
}

// Where an offered item would go: a free slot at once, a better item over a
// worse one, never a two-handed weapon beside a shield.
TEST_F(CovenantRecruitTest, TheBestSlotKeepsTheHandsApart) {
    struct Case {
        const char* name;
        std::vector<std::pair<int32_t, const char*>> worn;
        const char* offered;
        int32_t slot;
    };
    using L = EquipedLocation::Value;
    const Case cases[] = {
        {"a free head", {}, "HelmFixture", L::Head},
        {"a better helm", {{L::Head, "HelmFixture"}}, "GreatHelmFixture", L::Head},
        {"a worse helm", {{L::Head, "GreatHelmFixture"}}, "HelmFixture", L::None},
        {"two hands beside a shield", {{L::HandSecondary, "ShieldFixture"}}, "GreatswordFixture", -1},
        {"a shield beside two hands", {{L::HandPrimary, "GreatswordFixture"}}, "ShieldFixture", -1},
        {"a sword beside a shield", {{L::HandSecondary, "ShieldFixture"}}, "SwordFixture", L::HandPrimary},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Recruit> member(record("MonsterCovenantWarrior", false));
        std::unique_ptr<Item> offered(item(c.offered));
        EXPECT_EQ(member->bestSlotFor(offered.get()), L::None);  // nobody to wear it
        Actor* actor = member->spawnActor(nullptr, false);
        ASSERT_NE(actor, nullptr);
        for (const auto& [slot, name] : c.worn)
            actor->inventory()->putItem(InventoryGroupIndex::Equipment, slot, item(name));
        EXPECT_EQ(member->bestSlotFor(offered.get()), c.slot);
        EXPECT_EQ(member->bestSlotFor(nullptr), L::None);
        member->actor = nullptr;
        delete actor;
    }
}

}  // namespace
