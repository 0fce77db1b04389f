// A covenant member's records between the two sides, on the monster
// fixture: the server's state record read by the client's mirror, and the
// mirror's join record read by the server, each field for field in both
// stream forms, with the member stored and with it walking the world.
#include <gtest/gtest.h>

#include <vector>

#include "client/RecruitClient.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/net/BitStream.h"
#include "gamedata/EnumNames.h"
#include "gamedata/MonsterTypeDefinition.h"
#include "server/Actor.h"
#include "server/MonsterWorld.h"
#include "server/creatures/Recruit.h"
#include "server/creatures/Skill.h"
#include "server/creatures/StatusEffect.h"
#include "server/objects/Item.h"
#include "shared/InventoryBase.h"

namespace {

// The entry is dereferenced unchecked, so the name must exist in the fixture database that the
// current MonsterWorld provides.
DatabaseIndex indexOf(const char* name) { return gDatabase->findEntry(name)->index; }

// Gives the record a distinct value in each part the state test compares, so a field that is
// dropped or read out of turn shows up. It looks names up in the database, so a MonsterWorld must
// exist first.
void stock(Recruit& record) {
    record.entry = MonsterWorld::type("MonsterFixtureBrute")->entry->index;
    record.stats.set(CharacterStat::Level, 6);
    record.stats.set(CharacterStat::Strength, 31);
    auto* sword = new Item();
    sword->setEntry(gDatabase->findEntry("SwordFixture"));
    sword->finishSetup();
    record.inventory->putItem(InventoryGroupIndex::Equipment, EquipedLocation::HandPrimary, sword);
    record.statusEffects = {indexOf("EnhancementFixtureHide")};
    // A stored record's state is expected to arrive with name index 0 and no skills, so this 77
    // and the bite below also show that the two are held back until an actor exists.
    record.nameIndex = 77;
    record.skills = {indexOf("SkillMonsterBite")};
}

// Collects the actor's monster enhancements in the order it holds them and passes over effects of
// other types. The caller compares whole vectors, so order and duplicates count.
std::vector<DatabaseIndex> keptOf(const Actor& actor) {
    std::vector<DatabaseIndex> out;
    for (const StatusEffect* effect : actor.statusEffects())
        if (effect->getEntry()->getType() == EntryTypeMonsterEnhancement) out.push_back(effect->getEntry()->index);
    return out;
}

std::vector<DatabaseIndex> skillsOf(const Actor& actor) {
    std::vector<DatabaseIndex> out;
    // A slot without a definition holds no skill and is skipped, so the list can be shorter than
    // the actor's slots.
    for (const SkillBase* skill : actor.skills()->skills)
        if (skill->definition) out.push_back(skill->definition->getEntry()->index);
    return out;
}

// Returns null for an empty hand, so a lost sword fails the comparison instead of crashing. Both
// sides look entries up in one database, which lets the test compare pointers.
const DatabaseEntry* swordOf(const InventoryBase& inventory) {
    const ItemBase* item = inventory.getItem(InventoryGroupIndex::Equipment, EquipedLocation::HandPrimary);
    return item ? item->getEntry() : nullptr;
}

// Runs four passes, stored and bound, each unpacked and packed. A stored record is checked against
// its own fields, a bound one against the live actor.
TEST(RecruitRecordTest, TheStateRecordReadsBackIntoTheMirror) {
    MonsterWorld world;
    for (bool bound : {false, true}) {
        for (bool packed : {false, true}) {
            SCOPED_TRACE(std::string(bound ? "bound" : "stored") + (packed ? ", packed" : ""));
            Recruit record;
            stock(record);
            Actor* actor = nullptr;
            if (bound) {
                actor = record.spawnActor(nullptr, true);
                ASSERT_NE(actor, nullptr);
                ASSERT_TRUE(record.placeActor(HallTiles::at(4, 4)));
                // Moves the actor's strength away from the record's 31: the mirror must read 44,
                // which proves that a bound member's stats come from the actor.
                actor->stats().set(CharacterStat::Strength, 44);
            }
            BitStream stream;
            // The form is chosen before the first write, and the same stream is rewound for
            // reading, so both sides use one form.
            stream.setBitPacked(packed);
            record.writeState(stream);
            stream.rewind();
            RecruitClient mirror;
            ASSERT_TRUE(mirror.readUpdate(stream));
            EXPECT_EQ(mirror.entry, record.entry);
            const StatArray& stats = bound ? actor->stats() : record.stats;
            for (int32_t s = 0; s < RecruitBase::kStatCount; ++s) EXPECT_EQ(mirror.stats.get(s), stats.get(s)) << s;
            EXPECT_EQ(swordOf(*mirror.inventory), gDatabase->findEntry("SwordFixture"));
            EXPECT_EQ(mirror.entityNumber, bound ? actor->entityNumber() : -1);
            EXPECT_EQ(mirror.statusEffects, bound ? keptOf(*actor) : record.statusEffects);
            EXPECT_EQ(mirror.nameIndex, bound ? uint32_t(actor->nameIndex()) : 0u);
            EXPECT_EQ(mirror.skills, bound ? skillsOf(*actor) : std::vector<DatabaseIndex>{});
            if (bound) {
                // Two empty lists would compare equal above, so these make sure the actor really
                // had something to send.
                EXPECT_FALSE(mirror.statusEffects.empty());
                EXPECT_FALSE(mirror.skills.empty());
                // The world outlives the pass, so the actor is released and the game cleared
                // before the next pass spawns its own.
                record.releaseActor();
                gGame->clear();
            }
        }
    }
}

// Goes the other way, from client to server, with no actor involved. Here the name index and
// skills must arrive even though the member is only stored.
TEST(RecruitRecordTest, TheMirrorsJoinRecordReadsBackOnTheServer) {
    MonsterWorld world;
    for (bool packed : {false, true}) {
        SCOPED_TRACE(packed);
        RecruitClient mirror;
        mirror.entry = MonsterWorld::type("MonsterFixtureVillager")->entry->index;
        mirror.stats.set(CharacterStat::Level, 3);
        mirror.stats.set(CharacterStat::Dexterity, 17);
        // The second element is an empty index: it must come through in its place, neither dropped
        // nor ending the list early.
        mirror.statusEffects = {indexOf("EnhancementFixtureFury"), kNoDatabaseIndex};
        mirror.nameIndex = 9;
        mirror.skills = {indexOf("SkillMonsterBite")};
        BitStream stream;
        stream.setBitPacked(packed);
        mirror.writeForConnect(stream);
        stream.rewind();
        Recruit record;
        ASSERT_TRUE(record.readJoin(stream));
        EXPECT_EQ(record.entry, mirror.entry);
        for (int32_t s = 0; s < RecruitBase::kStatCount; ++s) EXPECT_EQ(record.stats.get(s), mirror.stats.get(s)) << s;
        EXPECT_EQ(record.statusEffects, mirror.statusEffects);
        EXPECT_EQ(record.nameIndex, mirror.nameIndex);
        EXPECT_EQ(record.skills, mirror.skills);
    }
}

}  // namespace
