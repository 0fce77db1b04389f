// Doors on the world-object fixture: the states and their solidity, keys,
// stuck doors, double-wide halves, secrets and illusions, breaking, signals,
// the found info, a model without its resting clips, and the saved record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/RandomSystem.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/files/FilePaths.h"
#include "engine/net/BitStream.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/SkillDefinition.h"
#include "server/Actor.h"
#include "server/CapturingServer.h"
#include "server/Game.h"
#include "server/MessageLine.h"
#include "server/ObjectWorld.h"
#include "server/Player.h"
#include "server/QuestBook.h"
#include "server/Spawner.h"
#include "server/creatures/Skill.h"
#include "server/objects/Door.h"
#include "server/objects/Item.h"
#include "shared/InventoryBase.h"
#include "support/PrintCapture.h"
#include "support/TestSupport.h"
#include "worldgen/SpawnSystem.h"
#include "worldgen/World.h"

namespace {

// Places doors through the object factory in a small world with one hero, acts on them by use,
// toggle, blows, signals or skills, and reads back their state, solidity and key. Clips take game
// time, so a test calls run() between an action and the state it expects at the clip's end; a
// check made without run() shows what the call did by itself. What the hero is told comes from the
// connection's captured texts, and sounds come from the capturing server. Both lists pile up
// through a test, so they are cleared before a check that counts or expects nothing.
constexpr float kTick = 0.05f;

class DoorTest : public ::testing::Test {
protected:
    // The world has to be built before the body runs, since the globals used here belong to it.
    // The Main group gets its 24 places before any test puts an item in it.
    DoorTest() : world_(1) {
        EXPECT_TRUE(world_.built());
        gRandomSystem->seed(0, 1u);
        // Only what a test makes stands in the kiln.
        gGame->spawner().setCellPopulator([](int32_t, int32_t, int32_t, bool) { return true; });
        gSpawnSystem->secretMinLevel = 0;
        hero_ = world_.addHero(KilnTiles::at(11, 1));
        hero_->inventory()->setGroupSize(InventoryGroupIndex::Main, 24);
        seen_ = gServerSystem->findConnection(hero_);
    }
    // This body runs before world_ is destroyed, so gGame is still there to be called.
    ~DoorTest() override { gGame->clearObjectHookCalls(); }

    // A door of the entry on the tile, facing that way, made by the object
    // factory as a level makes it.
    static Door* placeDoor(const char* entry, int32_t column, int32_t row, int32_t facing = 0) {
        // The factory is asked for a model path, so the entry's own ModelName is looked up first
        // and put under the Models folder.
        const std::string model = gDatabase->findEntry(entry)->getString("ModelName");
        EntityBase* made = gSpawnSystem->createObject(FileSystem::prependFolder("Models", model),
                                                      KilnTiles::at(column, row), facing, entry, false, false);
        // An object of another type turns into null here. The check reports it but does not stop
        // the test, so null can reach the caller.
        auto* door = dynamic_cast<Door*>(made);
        EXPECT_NE(door, nullptr) << entry;
        return door;
    }

    // Advances the game in whole ticks until the time is used up: run(0.7f) makes about 14 updates
    // of 0.05 seconds.
    static void run(float seconds) {
        for (float t = 0.0f; t < seconds; t += kTick) gGame->update(kTick);
    }

    // The item gets its entry first, then its modifiers and final setup, and goes into the
    // inventory only when it is complete.
    void giveItem(const char* name) {
        auto* item = new Item();
        item->setEntry(gDatabase->findEntry(name));
        EXPECT_NE(item->getEntry(), nullptr) << name;
        item->applyModifiers();
        item->finishSetup();
        hero_->inventory()->putItem(InventoryGroupIndex::Main, 0, item);
    }

    // The whole line has to match, with its quotes, its leading message number and its closing
    // flag; part of a text does not count.
    bool heard(const std::string& text) const {
        for (const std::string& line : seen_->texts())
            if (line == text) return true;
        return false;
    }
    // Tells a message sent once from one that was repeated, which heard() cannot do.
    int32_t heardCount(const std::string& text) const {
        int32_t n = 0;
        for (const std::string& line : seen_->texts()) n += line == text;
        return n;
    }
    int32_t secretsFound() const { return hero_->stats().get(CharacterStat::SecretsFound); }

    // Declared first, so it is built before and destroyed after the two pointers below, which
    // refer to things living in it and own nothing.
    ObjectWorld world_;
    Player* hero_ = nullptr;
    ServerConnection* seen_ = nullptr;
};

TEST_F(DoorTest, SolidityFollowsTheClipsThroughTheFourStates) {
    Door* door = placeDoor("DoorFixturePlain", 11, 4);
    ASSERT_NE(door, nullptr);
    struct Step {
        float wait;
        int32_t state;
        bool solid;
    };
    EXPECT_EQ(door->state(), DoorState::Closed);
    EXPECT_TRUE(door->solid());
    door->use(hero_);
    // The opening clip lasts half a second; the door is solid until it ends.
    const Step steps[] = {{0.2f, DoorState::Opening, true}, {0.5f, DoorState::Open, false}};
    // The waits add up: the door is looked at 0.2 and then 0.7 seconds after use, on either side
    // of the opening clip's end.
    for (const Step& step : steps) {
        run(step.wait);
        EXPECT_EQ(door->state(), step.state);
        EXPECT_EQ(door->solid(), step.solid);
    }
    // Closing makes the door solid at once, while opening keeps it solid to the end of the clip,
    // so Open is the only one of the four states that lets anyone through.
    door->use(hero_);
    EXPECT_EQ(door->state(), DoorState::Closing);
    EXPECT_TRUE(door->solid());
    door->use(hero_);  // nothing while moving
    EXPECT_EQ(door->state(), DoorState::Closing);
    run(0.7f);
    EXPECT_EQ(door->state(), DoorState::Closed);
    EXPECT_TRUE(door->solid());
}

TEST_F(DoorTest, KeysOpenOnceAndTheLockedAnswerNamesTheKey) {
    struct Case {
        const char* key;
        const char* item;  // carried by the hero, or null
        bool opens;
        const char* message;
    };
    // The last case carries a key of another name: the hero holds KeyBasic while the door asks for
    // vault1, and gets the same answer as with empty hands. A missing KeyBasic has a message of
    // its own that names no key.
    const Case cases[] = {
        {"KeyBasic", "ItemFixtureKey", true, nullptr},
        {"KeyBasic", nullptr, false, "msg 5 \"$$DoorLocked$$\" 1"},
        {"vault1", nullptr, false, "msg 2 \"$$RequiresKeyXDoor~<$$vault1Simple$$@@>~$$\" 1"},
        {"vault1", "ItemFixtureKey", false, "msg 2 \"$$RequiresKeyXDoor~<$$vault1Simple$$@@>~$$\" 1"},
    };
    int32_t column = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + (c.item ? " carried" : ""));
        Door* door = placeDoor("DoorFixturePlain", column, 4);
        column += 2;
        door->setRequiresKey(c.key);
        if (c.item) giveItem(c.item);
        // Both lists are emptied so that the single sound and the message checked below can come
        // only from this door.
        seen_->texts().clear();
        world_.server().sounds.clear();
        door->use(hero_);
        EXPECT_EQ(door->state(), c.opens ? DoorState::Opening : DoorState::Closed);
        // A door that opens forgets its key name and so stays unlocked from then on; a refused
        // hero leaves the lock as it was.
        EXPECT_EQ(door->requiresKey().empty(), c.opens);
        if (c.opens) {
            // The key is used up by the door it opens.
            EXPECT_FALSE(hero_->hasItemNamed(c.key));
        }
        if (c.message) {
            EXPECT_TRUE(heard(c.message)) << (seen_->texts().empty() ? "" : seen_->texts().back());
            ASSERT_EQ(world_.server().sounds.size(), 1u);
            EXPECT_EQ(world_.server().sounds[0].name, "Sounds/Objects/doorLocked.ogg");
        }
        // Takes away a key that a case did not spend, so the next one starts with only what it
        // lists.
        hero_->removeItemNamed("KeyBasic");
    }
}

TEST_F(DoorTest, AStuckDoorAnswersUseAndPickingButOpensOnItsSignalOrWhenBroken) {
    Door* door = placeDoor("DoorFixtureStuck", 11, 4);
    ASSERT_TRUE(door->stuck());
    door->use(hero_);
    EXPECT_TRUE(heard("msg 5 \"$$DoorStuck$$\" 1"));
    // Even a skill of 100 does not free a stuck door, so the state below stays Closed.
    hero_->stats().set(CharacterStat::LockPicking, 100);
    door->pickLock(hero_);
    EXPECT_EQ(door->state(), DoorState::Closed);
    door->setUnlockName("gate7");
    // The signal is sent in capitals and still matches "gate7", so case does not matter. The
    // unlock name is kept where the key name is, and unlike a key's use, the signal leaves it in
    // place.
    gGame->quests().fireTrigger(hero_, nullptr, "GATE7");
    EXPECT_EQ(door->state(), DoorState::Opening);
    EXPECT_EQ(door->requiresKey(), "gate7");
}

TEST_F(DoorTest, TheSecondaryHalfStandsBesideAndHandsEverythingToThePrimary) {
    struct Case {
        int32_t facing;
        float dx, dy;
    };
    // Facings 0 and 4 both put the second half 64 units along x, and facing 2 puts it 64 units
    // along y. The offset is positive each time, so turning the door round does not swap the
    // sides.
    const Case cases[] = {{0, 64.0f, 0.0f}, {4, 64.0f, 0.0f}, {2, 0.0f, 64.0f}};
    int32_t column = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.facing);
        Door* door = placeDoor("DoorFixtureDouble", column, 4, c.facing);
        column += 3;
        Door* half = door->otherHalf();
        ASSERT_NE(half, nullptr);
        EXPECT_TRUE(door->primary());
        EXPECT_FALSE(half->primary());
        EXPECT_FALSE(half->acceptsSignals());
        // The link runs from the primary to the secondary: the primary names the other half as its
        // parent entity.
        EXPECT_EQ(door->parentEntity(), half->entityNumber());
        EXPECT_NE(half->flags() & EntityFlag::NoInteraction, 0u);
        EXPECT_FLOAT_EQ(half->position().x - door->position().x, c.dx);
        EXPECT_FLOAT_EQ(half->position().y - door->position().y, c.dy);
        EXPECT_FALSE(half->isSavedWithWorld());
        // The secondary is the one used, yet both halves start to open, so either half works as
        // the handle for the pair.
        half->use(hero_);
        EXPECT_EQ(door->state(), DoorState::Opening);
        EXPECT_EQ(half->state(), DoorState::Opening);
        run(0.7f);
        EXPECT_FALSE(door->solid());
        EXPECT_FALSE(half->solid());
        // The secondary's record is the primary's.
        BitStream mine, its;
        half->writeNetworkState(mine, hero_);
        door->writeNetworkState(its, hero_);
        EXPECT_EQ(mine.bitCount(), its.bitCount());
    }
}

TEST_F(DoorTest, ClosingWithACreatureInTheDoorwayDoesNothing) {
    Door* door = placeDoor("DoorFixturePlain", 11, 4);
    door->use(hero_);
    run(0.7f);
    ASSERT_EQ(door->state(), DoorState::Open);
    auto* brute = new Actor();
    brute->storePosition(door->position());
    brute->setupFromMonsterEntry(gGameData->findMonsterType("MonsterFixtureBrute"), 5, false);
    ASSERT_GE(gGame->addEntity(brute, 0, false), 0);
    // The fixture's creatures name no Solid; one that blocks a way is solid.
    brute->setSolid(true);
    door->use(hero_);
    EXPECT_EQ(door->state(), DoorState::Open);
    EXPECT_FALSE(door->solid());
    // With the creature three tiles away the doorway is free, and the same call that was ignored
    // before now closes the door.
    brute->setPosition(KilnTiles::at(11, 7));
    door->use(hero_);
    EXPECT_EQ(door->state(), DoorState::Closing);
}

TEST_F(DoorTest, ASecretDoorOpensItsSecretNeighbourSilentlyAndNotTheIllusion) {
    // The used door stands at column 11 with a neighbour one tile off on each side, one secret and
    // one an illusion. The fourth is secret too but three tiles away, which is too far to be
    // opened along with it.
    Door* secret = placeDoor("DoorFixtureSecret", 11, 4);
    Door* neighbour = placeDoor("DoorFixtureSecret", 12, 4);
    Door* illusion = placeDoor("DoorFixtureIllusion", 10, 4);
    Door* far = placeDoor("DoorFixtureSecret", 14, 4);
    secret->use(hero_);
    EXPECT_EQ(secret->state(), DoorState::Opening);
    EXPECT_EQ(neighbour->state(), DoorState::Opening);
    EXPECT_EQ(illusion->state(), DoorState::Closed);
    EXPECT_EQ(far->state(), DoorState::Closed);
    // The door found counts; its silent neighbour tells and counts nothing.
    EXPECT_EQ(heardCount(buildMessageLine(2, "$$SecretFound$$", false)), 1);
    EXPECT_EQ(secretsFound(), 1);
    EXPECT_FALSE(secret->isSavedWithWorld());
    EXPECT_TRUE(illusion->isSavedWithWorld());
    // A secret door keeps no lock against its finder.
    far->setRequiresKey("KeyBasic");
    far->use(hero_);
    EXPECT_EQ(far->state(), DoorState::Opening);
}

TEST_F(DoorTest, AnIllusionVanishesTheMomentItIsOpened) {
    Door* illusion = placeDoor("DoorFixtureIllusion", 11, 4);
    illusion->use(hero_);
    // No tick has run since the use, so the illusion stops being solid within the call itself and
    // waits for no clip.
    EXPECT_FALSE(illusion->solid());
    EXPECT_TRUE(illusion->isBeingRemoved());
    EXPECT_EQ(heardCount(buildMessageLine(2, "$$FoundIllusion$$", false)), 1);
    EXPECT_EQ(secretsFound(), 1);
}

TEST_F(DoorTest, FoundInfoNeedsAKeyAndIsAnnouncedUnlessSilent) {
    Door* door = placeDoor("DoorFixturePlain", 11, 4);
    DatabaseEntry* found = gDatabase->findEntry("DoorFoundFixture");
    // A door without a key gets KeyBasic together with its found info. One that already has a key
    // keeps it, as vault9 shows below.
    door->setFoundInfo(found);
    EXPECT_EQ(door->requiresKey(), "KeyBasic");
    door->setRequiresKey("vault9");
    door->setFoundInfo(found);
    EXPECT_EQ(door->requiresKey(), "vault9");
    world_.server().sounds.clear();
    door->toggle(hero_, false);
    EXPECT_TRUE(heard("msg 2 \"$$SecretDoorFound$$\" 1"));
    ASSERT_EQ(world_.server().sounds.size(), 1u);
    EXPECT_EQ(world_.server().sounds[0].name, "Sounds/secretFound.ogg");

    Door* quiet = placeDoor("DoorFixturePlain", 13, 4);
    quiet->setFoundInfo(found);
    // Drops the first door's announcement, which would otherwise fail the check for silence.
    seen_->texts().clear();
    quiet->toggle(hero_, true);
    EXPECT_TRUE(seen_->texts().empty());
}

TEST_F(DoorTest, BrokenDoorsOpenFadeAndAreNotSaved) {
    struct Case {
        bool openFirst;
    };
    const Case cases[] = {{false}, {true}};
    int32_t column = 9;
    for (const Case& c : cases) {
        Door* door = placeDoor("DoorFixtureOak", column, 4);
        column += 3;
        ASSERT_GE(door->maxHealth(), 1);
        if (c.openFirst) {
            door->use(hero_);
            run(0.7f);
        }
        // The damage only brings the health to 0; it is onAttackedBy() that is called next to let
        // the door react, so the two calls go in this order.
        door->takeDamage(door->health(), hero_, false, false, false, false, false, false);
        door->onAttackedBy(hero_);
        EXPECT_TRUE(door->broken());
        EXPECT_FALSE(door->solid());
        EXPECT_EQ(door->health(), 0);
        EXPECT_FALSE(door->isSavedWithWorld());
        // A closed door plays its breaking clip first, then lies broken.
        if (!c.openFirst) {
            EXPECT_EQ(door->state(), DoorState::Opening);
            EXPECT_TRUE(door->isPlayingAnimation("breaking"));
            run(2.1f);
            EXPECT_EQ(door->state(), DoorState::Open);
            EXPECT_TRUE(door->isPlayingAnimation("broken"));
        }
        // For the door that was already open this holds right after the blow, since no time has
        // run.
        EXPECT_TRUE(door->isBeingRemoved());
    }
    // A stuck door gives way to blows.
    Door* stuck = placeDoor("DoorFixtureStuck", 5, 4);
    stuck->setMaxHealth(1);
    // Health is set to 0 without any damage being dealt, so the opening below comes from
    // onAttackedBy() alone.
    stuck->setHealth(0);
    stuck->onAttackedBy(hero_);
    EXPECT_EQ(stuck->state(), DoorState::Opening);
}

TEST_F(DoorTest, TheTrapWaitsForTheOpeningClipOrNotAtAllWhenBroken) {
    struct Case {
        const char* entry;
        bool broken;
        float delay;
    };
    const Case cases[] = {
        {"DoorFixturePlain", false, 0.625f},  // five frames at eight a second
        {"DoorFixtureBare", false, 0.5f},     // no opening clip
        {"DoorFixtureOak", true, 0.0f},
    };
    int32_t column = 5;
    for (const Case& c : cases) {
        Door* door = placeDoor(c.entry, column, 4);
        column += 3;
        if (c.broken) {
            door->takeDamage(door->health(), hero_, false, false, false, false, false, false);
            door->onAttackedBy(hero_);
        }
        // The unbroken doors are asked while still closed and at rest, so the delay is worked out
        // from the model's clip and not from a running animation.
        EXPECT_FLOAT_EQ(door->trapDelay(), c.delay) << c.entry;
    }
}

TEST_F(DoorTest, AModelWithoutItsRestingClipsChangesStateAtOnceWithOneWarning) {
    // Capturing starts before the door is placed, so a warning given while it is being made is
    // counted as well as those from the two uses.
    PrintCapture warnings({MessageWarning});
    Door* door = placeDoor("DoorFixtureBare", 11, 4);
    door->use(hero_);
    EXPECT_EQ(door->state(), DoorState::Open);
    EXPECT_FALSE(door->solid());
    door->use(hero_);
    EXPECT_EQ(door->state(), DoorState::Closed);
    EXPECT_TRUE(door->solid());
    EXPECT_EQ(warnings.countWith("doorBare.mdl", "clip"), 1);
}

TEST_F(DoorTest, TheBasicKeyGoesOnlyToPlainPrimaryHalves) {
    struct Case {
        const char* entry;
        bool locked;
    };
    const Case cases[] = {{"DoorFixturePlain", true}, {"DoorFixtureSecret", false}, {"DoorFixtureIllusion", false}};
    int32_t column = 3;
    for (const Case& c : cases) {
        Door* door = placeDoor(c.entry, column, 4);
        column += 2;
        door->setBasicKeyIfPlain();
        EXPECT_EQ(door->requiresKey(), c.locked ? "KeyBasic" : "") << c.entry;
    }
    Door* wide = placeDoor("DoorFixtureDouble", 13, 5);
    // The half is asked directly and still takes no key.
    wide->otherHalf()->setBasicKeyIfPlain();
    EXPECT_EQ(wide->otherHalf()->requiresKey(), "");
}

TEST_F(DoorTest, TheDoorSkillsShutPlainOpenDoorsAndLockPlainOnesWithinTheirReach) {
    DatabaseEntry entry("SkillFixtureDoors");
    entry.setValue("Type", "Skill");
    entry.setValue("ShutDoorDistance", "200");
    entry.setValue("LockDoorDistance", "200");
    SkillDefinition definition;
    definition.setEntry(&entry);
    Skill skill;
    skill.definition = &definition;
    skill.fixedLevel = 1;
    struct Case {
        const char* entry;
        int32_t column;
        bool shuts, locks;
    };
    const Case cases[] = {
        {"DoorFixturePlain", 10, true, true},
        {"DoorFixtureSecret", 12, false, false},
        {"DoorFixtureOak", 8, false, true},      // breakable: stays open
        {"DoorFixturePlain", 16, false, false},  // out of reach
    };
    std::vector<Door*> doors;
    for (const Case& c : cases) {
        doors.push_back(placeDoor(c.entry, c.column, 4));
        doors.back()->use(hero_);
    }
    // Lets all four doors finish opening first, so a door found Closing afterwards was shut by the
    // skill.
    run(0.7f);
    // Reach is measured from column 11: 200 units take in the doors one and three tiles away but
    // not the one at five. The oak door gets its lock while standing open, so locking does not
    // depend on shutting.
    Skill::shutDoors(&skill, KilnTiles::at(11, 4));
    Skill::lockDoors(&skill, KilnTiles::at(11, 4));
    for (size_t i = 0; i < doors.size(); ++i) {
        SCOPED_TRACE(std::string(cases[i].entry) + " at " + std::to_string(cases[i].column));
        EXPECT_EQ(doors[i]->state(), cases[i].shuts ? DoorState::Closing : DoorState::Open);
        EXPECT_EQ(doors[i]->requiresKey(), cases[i].locks ? "KeyBasic" : "");
    }
    // The definition is a local of this test, so the skill lets go of it before both go out of
    // scope.
    skill.definition = nullptr;
}

TEST_F(DoorTest, TheLevelStatIsTheMonsterLevelOfTheDoorsLevel) {
    Door* door = placeDoor("DoorFixturePlain", 11, 4);
    EXPECT_EQ(door->getStat(Door::kLevelStat), gWorld->getLevelMonsterLevel(KilnTiles::kLevel));
    EXPECT_EQ(door->getStat(11), 0);
    // A door that was never placed in the world has no level to ask about and answers 1.
    Door loose;
    EXPECT_EQ(loose.getStat(Door::kLevelStat), 1);
}

TEST_F(DoorTest, TheSavedRecordRoundTripsAndBadRecordsLeaveTheDoorAlone) {
    Door* door = placeDoor("DoorFixturePlain", 11, 4);
    door->setRequiresKey("vault2");
    door->setStuck(true);
    door->setFoundInfo(gDatabase->findEntry("DoorFoundFixture"));
    door->use(nullptr);  // locked: stays closed
    BitStream saved;
    door->save(saved);
    struct Case {
        int32_t version;
        bool foundInfo;
    };
    // Both rounds read the same saved bits. Read as version 60 the record yields its found info,
    // and read as version 59 it yields none, while state, key and stuck flag come through in both.
    for (const Case& c : {Case{60, true}, Case{59, false}}) {
        Door copy;
        BitStream in(saved);
        in.rewind();
        ASSERT_TRUE(copy.load(c.version, in));
        EXPECT_EQ(copy.state(), DoorState::Closed);
        EXPECT_TRUE(copy.solid());
        EXPECT_EQ(copy.requiresKey(), "vault2");
        EXPECT_TRUE(copy.stuck());
        EXPECT_EQ(copy.foundInfo() != nullptr, c.foundInfo);
    }

    // Writes the fields in the order load() reads them: the state in 32 bits, the key, then a flag
    // and a second string. Without whole it ends after the key, so reading on runs out of bits.
    auto record = [](int32_t state, const std::string& key, bool whole) {
        BitStream out;
        out.writeInt(32, state);
        out.writeString(key);
        if (whole) {
            out.writeBool(false);
            out.writeString("");
        }
        out.rewind();
        return out;
    };
    struct Bad {
        const char* what;
        int32_t state;
        std::string key;
        bool whole;
    };
    const Bad bad[] = {{"state 4", 4, "k", true},
                       {"state -1", -1, "k", true},
                       {"long key", 1, std::string(1025, 'k'), true},
                       {"cut short", 1, "k", false}};
    // A refused record must change nothing. The one cut short has a good state and key before it
    // ends, yet the door still answers vault2, so load() may not store a field until the whole
    // record has been read.
    for (const Bad& b : bad) {
        BitStream in = record(b.state, b.key, b.whole);
        EXPECT_FALSE(door->load(60, in)) << b.what;
        EXPECT_TRUE(in.hasFailed()) << b.what;
        EXPECT_EQ(door->requiresKey(), "vault2") << b.what;
        EXPECT_EQ(door->state(), DoorState::Closed) << b.what;
    }
    // A key of 1024 characters is the longest that loads, one less than the refused 1025. Solidity
    // follows from the loaded state, with no clip played.
    BitStream open = record(DoorState::Open, std::string(1024, 'k'), true);
    ASSERT_TRUE(door->load(60, open));
    EXPECT_FALSE(door->solid());
    EXPECT_EQ(door->requiresKey().size(), 1024u);
}

}  // namespace
