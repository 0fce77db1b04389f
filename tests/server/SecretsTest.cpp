// Found secrets on the hero fixture world: who is rewarded and with what,
// the secret levels handed out in order, and the hidden spot that opens a
// gate at night among red torches, once per hero and difficulty.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamedata/EnumNames.h"
#include "server/HeroWorld.h"
#include "server/MessageLine.h"
#include "server/objects/Gate.h"
#include "server/objects/Secret.h"
#include "server/objects/Torch.h"
#include "worldgen/Level.h"
#include "worldgen/SpawnSystem.h"

namespace {

// Calls gGame's find functions directly and reads the results from three places: the text lines
// each connection captured, the host's sound list and the heroes' stats. The fixture overwrites
// five reward settings in the global game data, so SetUp saves them and TearDown writes them back.
// HiddenSpotTest adds a spawned Secret with torches around it and calls find() on the object
// itself. Its tests depend on the clock, the torches and the world's difficulty, and they run
// setupForLevel() again after each change of difficulty.
class SecretsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(world_.built());
        ann_ = world_.addHero(HeroTiles::at(3, 3));
        bob_ = world_.addHero(HeroTiles::at(6, 3));
        // The values go in by position, so this list must keep the member order of Saved. It must
        // also come before the assignments below, or TearDown would put the test values back.
        saved_ = {gGameData->shouldShareScore, gGameData->shouldShareXP, gGameData->scoreForSecret,
                  gGameData->scoreForSuperSecret, gGameData->secretDiscoveryXpMult};
        // A point of experience for each find: never enough for a level.
        gGameData->secretDiscoveryXpMult = 0.03f;
        gGameData->shouldShareScore = false;
        gGameData->shouldShareXP = false;
        gGameData->scoreForSecret = 0;
        gGameData->scoreForSuperSecret = 0;
        clearTexts();
    }
    void TearDown() override {
        gGameData->shouldShareScore = saved_.shareScore;
        gGameData->shouldShareXP = saved_.shareXP;
        gGameData->scoreForSecret = saved_.scoreForSecret;
        gGameData->scoreForSuperSecret = saved_.scoreForSuperSecret;
        gGameData->secretDiscoveryXpMult = saved_.xpMult;
        // The difficulty goes back to 0 and not to a saved value; the hidden spot test raises it
        // to 2 and 3.
        gWorld->difficulty = 0;
    }
    std::vector<std::string>& texts(int32_t client) { return world_.server().connections[size_t(client)].texts(); }
    void clearTexts() {
        texts(0).clear();
        texts(1).clear();
        world_.server().sounds.clear();
    }
    static int32_t stat(const Player* p, int32_t index) { return p->stats().get(index); }

    HeroWorld world_;
    Player* ann_ = nullptr;
    Player* bob_ = nullptr;
    struct Saved {
        bool shareScore, shareXP;
        int32_t scoreForSecret, scoreForSuperSecret;
        float xpMult;
    } saved_{};
};

TEST_F(SecretsTest, TheFinderAloneIsToldCountedPaidAndScored) {
    struct Case {
        bool secret, illusion;
        const char* text;
    };
    // With illusion set, the secret flag picks between the two illusion texts; without it, both
    // values of secret give the plain text.
    const Case kCases[] = {
        {true, true, "$$FoundSecretIllusion$$"},
        {true, false, "$$SecretFound$$"},
        {false, true, "$$FoundIllusion$$"},
        {false, false, "$$SecretFound$$"},
    };
    gGameData->scoreForSecret = 7;
    for (const Case& c : kCases) {
        clearTexts();
        // Nothing resets the stats between cases, so each pass compares with its own starting
        // values; the last one starts with three finds and a score of 21.
        const int32_t found = stat(ann_, CharacterStat::SecretsFound);
        const int32_t score = stat(ann_, CharacterStat::Score);
        const int32_t experience = stat(ann_, CharacterStat::Xp);
        gGame->onSecretFound(ann_, HeroTiles::kField, c.secret, c.illusion, false);
        const std::string number = std::to_string(ann_->entityNumber());
        // The whole list is compared, so the order is fixed too: the find, then the experience,
        // then the score, with no line besides.
        EXPECT_EQ(texts(0),
                  (std::vector<std::string>{buildMessageLine(2, c.text, false), "dmg " + number + " ^f006+2$$xp$$",
                                            "dmg " + number + " ^f006+7$$ScorePrint$$"}))
            << c.text;
        EXPECT_EQ(stat(ann_, CharacterStat::SecretsFound), found + 1);
        EXPECT_EQ(stat(ann_, CharacterStat::Score), score + 7);
        EXPECT_GT(stat(ann_, CharacterStat::Xp), experience);
        ASSERT_EQ(world_.server().sounds.size(), 1u);
        EXPECT_EQ(world_.server().sounds[0].name, "Sounds/secretFound.ogg");
        EXPECT_EQ(world_.server().sounds[0].range, 100.0f);
        EXPECT_TRUE(texts(1).empty()) << "nothing shared";
    }
}

TEST_F(SecretsTest, QuietFindsNonPlayersAndAZeroScoreGiveWhatTheyShould) {
    Actor* rat = HeroWorld::addMonster("FixtureRat", HeroTiles::at(8, 5));
    // A find by a monster or by nobody leaves no trace, and Ann's own find with the last argument
    // true is left out of the count as well as the texts and sounds.
    gGame->onSecretFound(rat, 1, true, false, false);
    gGame->onSecretFound(nullptr, 1, true, false, false);
    gGame->onSecretFound(ann_, 1, true, false, true);
    gGame->onSuperSecretFound(rat);
    EXPECT_TRUE(texts(0).empty());
    EXPECT_TRUE(world_.server().sounds.empty());
    EXPECT_EQ(stat(ann_, CharacterStat::SecretsFound), 0);

    // No score print with ScoreForSecret 0; an unknown level pays as level 1.
    const int32_t experience = stat(ann_, CharacterStat::Xp);
    gGame->onSecretFound(ann_, -1, true, false, false);
    EXPECT_EQ(texts(0), (std::vector<std::string>{buildMessageLine(2, "$$SecretFound$$", false),
                                                  "dmg " + std::to_string(ann_->entityNumber()) + " ^f006+2$$xp$$"}));
    EXPECT_EQ(stat(ann_, CharacterStat::Score), 0);
    EXPECT_GT(stat(ann_, CharacterStat::Xp), experience);
}

TEST_F(SecretsTest, SharedExperienceSharesSecretsButNotSuperSecrets) {
    gGameData->shouldShareXP = true;
    gGameData->scoreForSecret = 5;
    gGameData->scoreForSuperSecret = 9;
    // shouldShareScore is still false here, so Bob's 5 points come from shouldShareXP: the count
    // and the score of a plain secret follow the experience setting.
    gGame->onSecretFound(ann_, 1, true, false, false);
    for (const Player* p : {ann_, bob_}) {
        EXPECT_EQ(stat(p, CharacterStat::SecretsFound), 1);
        EXPECT_EQ(stat(p, CharacterStat::Score), 5);
    }
    EXPECT_EQ(world_.server().sounds.size(), 2u) << "once for each";
    clearTexts();
    gGame->onSuperSecretFound(ann_);
    EXPECT_EQ(texts(0).front(), buildMessageLine(2, "$$SuperSecretFound$$", true));
    EXPECT_TRUE(texts(1).empty());
    // Ann has 5 + 9 = 14, while Bob keeps his 5 although shouldShareXP is still on.
    EXPECT_EQ(stat(ann_, CharacterStat::Score), 14);
    EXPECT_EQ(stat(bob_, CharacterStat::Score), 5);
    EXPECT_EQ(stat(ann_, CharacterStat::SecretsFound), 1) << "no count for a super secret";

    gGameData->shouldShareXP = false;
    gGameData->shouldShareScore = true;
    gGame->onSuperSecretFound(ann_);
    EXPECT_EQ(stat(bob_, CharacterStat::Score), 14);
}

TEST_F(SecretsTest, SecretLevelsAreHandedOutOnceInOrder) {
    gWorld->firstSecretLevel = 0;
    gWorld->numSecretLevels = 2;
    EXPECT_EQ(gGame->nextSecretLevel(), 0);
    EXPECT_EQ(gGame->nextSecretLevel(), 1);
    // Levels 0 and 1 are used up, so the answer stays -1 and the cursor rests on the last one, 0 +
    // 2 - 1 = 1, however often it is asked.
    EXPECT_EQ(gGame->nextSecretLevel(), -1);
    EXPECT_EQ(gGame->nextSecretLevel(), -1);
    EXPECT_EQ(gGame->secretLevelCursor(), 1);
    // Beyond the level list: the cursor moves, nothing is given.
    gGame->clear();
    // Clearing the game puts the cursor back to -1, and the next call starts from firstSecretLevel
    // again.
    EXPECT_EQ(gGame->secretLevelCursor(), -1);
    // numSecretLevels is still 2, so the cursor goes through 9 and 10 and stops there; the level
    // list has neither, hence -1 each time.
    gWorld->firstSecretLevel = 9;
    EXPECT_EQ(gGame->nextSecretLevel(), -1);
    EXPECT_EQ(gGame->secretLevelCursor(), 9);
    EXPECT_EQ(gGame->nextSecretLevel(), -1);
    EXPECT_EQ(gGame->secretLevelCursor(), 10);
    EXPECT_EQ(gGame->nextSecretLevel(), -1);
    EXPECT_EQ(gGame->secretLevelCursor(), 10);
}

class HiddenSpotTest : public SecretsTest {
protected:
    void SetUp() override {
        SecretsTest::SetUp();
        // The field stands in for the world's secret level.
        gWorld->specialSecretLevel = HeroTiles::kField;
        // The fixture's hidden spot, made by the object factory.
        secret_ = dynamic_cast<Secret*>(gSpawnSystem->spawnObject("ObjectFixtureSecret", HeroTiles::at(5, 5), false));
        ASSERT_NE(secret_, nullptr);
        ASSERT_TRUE(secret_->position().withinDistance(HeroTiles::at(5, 5), 1.0f));
        secret_->setupForLevel(HeroTiles::kField);
        night();
    }
    // One of the fixture's torches ("ObjectFixtureTorchRed", "...Green").
    static Torch* torch(int32_t column, const char* entry, bool on = true) {
        auto* made = dynamic_cast<Torch*>(gSpawnSystem->spawnObject(entry, HeroTiles::at(column, 5), false));
        // An ASSERT cannot be used in a function that returns a value, so a failed spawn is
        // reported here and null is returned.
        EXPECT_NE(made, nullptr) << entry;
        if (made) made->setOn(on);
        return made;
    }
    static void night() { gGame->timeOfDay() = double(gGameData->sunsetEnd) + 0.5; }
    static int32_t gateCount() {
        int32_t n = 0;
        // Empty slots and other entities cast to null and count as 0, which also keeps
        // isBeingRemoved() from being called on them.
        for (const EntitySlot& slot : gGame->entityTable())
            n += dynamic_cast<const Gate*>(slot.entity) && !slot.entity->isBeingRemoved();
        return n;
    }
    Secret* secret_ = nullptr;
};

const char* const kRed = "ObjectFixtureTorchRed";
const char* const kGreen = "ObjectFixtureTorchGreen";

TEST_F(HiddenSpotTest, TorchesNearbyMustAllBurnRed) {
    EXPECT_FALSE(secret_->torchesAllow()) << "no torch";
    Torch* red = torch(4, kRed);
    EXPECT_TRUE(secret_->torchesAllow());
    Torch* green = torch(6, kGreen);
    EXPECT_FALSE(secret_->torchesAllow()) << "a green torch";
    EXPECT_FALSE(secret_->find(ann_));
    green->setOn(false);
    EXPECT_TRUE(secret_->torchesAllow()) << "an unlit torch does not count";
    red->setOn(false);
    EXPECT_FALSE(secret_->torchesAllow()) << "none lit";
    torch(13, kGreen);
    red->setOn(true);
    EXPECT_TRUE(secret_->torchesAllow()) << "beyond 100 units";
}

TEST_F(HiddenSpotTest, TwoRedTorchesOpenItOnlyAtNightOncePerDifficulty) {
    torch(4, kRed);
    torch(6, kRed);
    const int32_t gates = gateCount();
    gGame->timeOfDay() = double(gGameData->sunriseStart + gGameData->sunsetEnd) / 2.0;
    EXPECT_FALSE(secret_->find(ann_)) << "day";
    night();
    EXPECT_FALSE(secret_->find(nullptr));
    EXPECT_TRUE(secret_->find(ann_));
    EXPECT_EQ(gateCount(), gates + 2);
    // One bit per difficulty: 1 << 0 = 1 here, then 4 and 8 for difficulties 2 and 3, which makes
    // 13 at the end; the bit worth 2 stays clear.
    EXPECT_EQ(stat(ann_, CharacterStat::SpecificSecrets), 1 << gWorld->getDifficulty());
    EXPECT_EQ(gWorld->getLevel(HeroTiles::kField)->monsterLevel, 25);
    EXPECT_FALSE(secret_->find(ann_)) << "the same difficulty";
    EXPECT_TRUE(secret_->find(bob_)) << "another hero";

    gWorld->difficulty = 2;
    secret_->setupForLevel(HeroTiles::kField);
    EXPECT_TRUE(secret_->find(ann_));
    EXPECT_FALSE(secret_->find(ann_));
    gWorld->difficulty = 3;
    secret_->setupForLevel(HeroTiles::kField);
    EXPECT_TRUE(secret_->find(ann_));
    EXPECT_EQ(stat(ann_, CharacterStat::SpecificSecrets), 1 | 4 | 8);

    // A kind-0 secret can never be found.
    secret_->setSecretKind(0);
    // Bob has not found it on difficulty 3, so his record cannot be the reason for the refusal;
    // the kind is.
    EXPECT_FALSE(secret_->find(bob_));
}

}  // namespace
