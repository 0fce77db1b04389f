// Recruiting, inviting and the party on the players' fixture: a recruit
// joins the party or goes to the covenant's town, an invitation takes a
// member along up to the adventure size, a dismissed party goes home, and a
// hero who joins again brings back the party its record names.
//
// Set up through the server: Ann's hero, her covenant (from a join record,
// members in slots 0, 1, 2 and 4), the townspeople she recruits and where
// everyone stands. Recruits and invitations are the command lines her
// client sends; the dismissal is the covenant's call when a raid starts or
// ends; the second join reads her join record as the host does on Connect.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "server/Diplomacy.h"
#include "server/Game.h"
#include "server/GameRules.h"
#include "server/PlayersWorld.h"
#include "support/HeroRecords.h"
#include "support/PrintCapture.h"
#include "worldgen/AreaFlagList.h"
#include "worldgen/World.h"

namespace {

constexpr int32_t kAwayColumn = 3;
constexpr int32_t kAwayRow = 10;
const WorldPosition kAway = HallTiles::at(kAwayColumn, kAwayRow);

float tilesBetween(const WorldPosition& a, const WorldPosition& b) {
    if (a.level != b.level) return 1e9f;
    return std::hypot(a.x - b.x, a.y - b.y) / HallTiles::kTile;
}

std::string joined(const PrintCapture& log) {
    std::string all;
    for (const std::string& line : log.lines()) all += line;
    return all;
}

// Ann in the fixture's world with her covenant, away from its town.
class AnnsTown {
public:
    AnnsTown() {
        BitStream record;
        PlayersWorld::writeCovenantWithMembers(record, "Ann's", {0, 1, 2, 4}, 0, 100, 100);
        ann = world.join(record, 8, 3);
        own = PlayersWorld::covenantOf(ann);
        // Her town stands at the start; she goes below the pillars.
        ann->warpTo(kAway);
        texts().clear();
    }
    // The world as a test needs it.
    void check() const {
        ASSERT_EQ(gGame->rules().maxAdventureGroupSize, 2);
        ASSERT_EQ(gGame->rules().maxRaidGroupSize, 3);
        ASSERT_NE(own, nullptr);
        ASSERT_GE(own->townPosition.level, 0);
        for (int32_t slot : {0, 1, 2, 4}) ASSERT_NE(member(slot), nullptr) << slot;
        // Ann stands away from her town, where her party follows her.
        ASSERT_GT(tilesBetween(ann->position(), own->townPosition), 6.0f);
    }

    bool send(const std::string& line) {
        ServerConnection& c = world.server().connections[0];
        c.commandBudget().saved = Game::kMaxSavedCommandLines;
        c.commandBudget().nextLogSecond = 0;
        return gGame->runClientCommand(line, &c, ann);
    }
    std::vector<std::string>& texts() { return world.server().connections[0].texts(); }
    int32_t textsWith(const std::string& part) {
        int32_t n = 0;
        for (const std::string& t : texts()) n += t.find(part) != std::string::npos ? 1 : 0;
        return n;
    }

    // A townsperson who may be recruited, beside Ann.
    static Actor* prospect() {
        const WorldPosition at = HallTiles::at(kAwayColumn + 1, kAwayRow);
        Actor* actor = MonsterWorld::placeMonster("MonsterTownsperson", at.x, at.y);
        actor->setRecruit(true);
        return actor;
    }
    Actor* member(int32_t slot) const { return own->getMemberEntity(slot); }
    std::vector<Sentient*> party() const {
        return std::vector<Sentient*>(ann->followers().begin(), ann->followers().end());
    }
    void expectAtHome(const Actor* actor) const {
        ASSERT_NE(actor, nullptr);
        EXPECT_LT(tilesBetween(actor->position(), own->townPosition), 5.0f);
        EXPECT_LT(tilesBetween(actor->homePosition(), actor->position()), 0.5f);
        EXPECT_EQ(actor->leader(), nullptr);
    }

    PlayersWorld world;
    Player* ann = nullptr;
    PlayerCovenant* own = nullptr;
};

// Each recruit: who joins the covenant, who the party, who goes home, and
// the one message of a refusal.
TEST(Party, ARecruitJoinsThePartyOrGoesToTheTown) {
    struct Case {
        const char* what;
        std::function<void(AnnsTown&)> prepare;
        int32_t joinParty;
        const char* message;  // null: recruited
    };
    const Case cases[] = {
        {"into the party", nullptr, 1, nullptr},
        {"to the town", nullptr, 0, nullptr},
        {"to the town beside a full party",
         [](AnnsTown& t) {
             EXPECT_TRUE(t.send("invite 0"));
             EXPECT_TRUE(t.send("invite 1"));
         },
         0, nullptr},
        {"into a full party",
         [](AnnsTown& t) {
             EXPECT_TRUE(t.send("invite 0"));
             EXPECT_TRUE(t.send("invite 1"));
         },
         1, "$$AlreadyHaveMaxPartySize$$"},
        {"by a loner", [](AnnsTown& t) { t.ann->setFlag(PlayerFlag::Loner, true); }, 0, "$$LonerChallengeWarning$$"},
        {"into a full covenant",
         [](AnnsTown& t) {
             for (int32_t i = 0; i < 2; ++i) ASSERT_GE(t.own->addMember(t.prospect()), 0);
         },
         1, "$$AlreadyHaveMaxCovenantRecruits$$"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AnnsTown t;
        t.check();
        if (c.prepare) c.prepare(t);
        const std::vector<Sentient*> before = t.party();
        const int32_t members = t.own->countMembers();
        t.texts().clear();
        t.world.server().sounds.clear();
        Actor* target = AnnsTown::prospect();
        const WorldPosition stood = target->position();
        PrintCapture log({MessageNormal});
        ASSERT_TRUE(t.send("recruit " + std::to_string(target->entityNumber()) + " " + std::to_string(c.joinParty)));
        if (c.message) {
            EXPECT_EQ(t.textsWith(c.message), 1);
            EXPECT_EQ(t.texts().size(), 1u);
            EXPECT_EQ(t.own->countMembers(), members);
            EXPECT_EQ(target->getCovenant(), nullptr);
            EXPECT_EQ(t.party(), before);
            EXPECT_EQ(tilesBetween(target->position(), stood), 0.0f);
            continue;
        }
        EXPECT_TRUE(t.texts().empty());
        EXPECT_EQ(t.own->countMembers(), members + 1) << joined(log);
        EXPECT_GE(t.own->findMemberSlotByEntity(target->entityNumber()), 0);
        ASSERT_EQ(t.world.server().sounds.size(), 1u);
        EXPECT_EQ(t.world.server().sounds[0].name, "Sounds/newRecruit.ogg");
        EXPECT_EQ(t.world.server().sounds[0].source, t.ann->entityNumber());
        if (c.joinParty) {
            EXPECT_EQ(target->leader(), t.ann);
            EXPECT_EQ(t.party().back(), target);
            EXPECT_EQ(tilesBetween(target->position(), stood), 0.0f);
        } else {
            EXPECT_EQ(t.party(), before);
            t.expectAtHome(target);
        }
    }
}

// Invitations fill the party up to the adventure size, an invitation of a
// slot without a member adds nobody, and a full party refuses every one; a
// dismissed party leaves Ann, its shares whole again, and goes home.
TEST(Party, InvitedMembersFollowUntilThePartyIsDismissedAndSentHome) {
    AnnsTown t;
    t.check();
    EXPECT_TRUE(t.send("invite 3"));
    EXPECT_TRUE(t.send("invite 77"));
    EXPECT_TRUE(t.party().empty());
    EXPECT_TRUE(t.texts().empty());

    EXPECT_TRUE(t.send("invite 4"));
    EXPECT_TRUE(t.send("invite 4"));
    EXPECT_TRUE(t.send("invite 1"));
    ASSERT_EQ(t.party(), (std::vector<Sentient*>{t.member(4), t.member(1)}));
    EXPECT_TRUE(t.texts().empty());
    // Three share: a third each and half of the rest.
    EXPECT_FLOAT_EQ(t.ann->partyShare(), 2.0f / 3.0f);

    for (const char* line : {"invite 2", "invite 3", "invite -1"}) {
        SCOPED_TRACE(line);
        t.texts().clear();
        EXPECT_TRUE(t.send(line));
        EXPECT_EQ(t.textsWith("$$AlreadyHaveMaxPartySize$$"), 1);
        EXPECT_EQ(t.party().size(), 2u);
    }

    // They walk at Ann's side when the covenant calls them off.
    for (int32_t slot : {4, 1}) t.member(slot)->warpTo(HallTiles::at(kAwayColumn, kAwayRow + 1));
    const WorldPosition leftBehind = t.member(0)->position();
    t.ann->checkPartyMembers();
    EXPECT_TRUE(t.party().empty());
    EXPECT_FLOAT_EQ(t.ann->partyShare(), 1.0f);
    for (int32_t slot : {4, 1}) {
        SCOPED_TRACE(slot);
        t.expectAtHome(t.member(slot));
        EXPECT_FLOAT_EQ(t.member(slot)->partyShare(), 1.0f);
    }
    // Only the party goes.
    EXPECT_EQ(tilesBetween(t.member(0)->position(), leftBehind), 0.0f);

    // Dismissed, they may be invited again.
    EXPECT_TRUE(t.send("invite 1"));
    EXPECT_EQ(t.party(), (std::vector<Sentient*>{t.member(1)}));
}

// Ann leaves and joins again: as the host does on Connect, her covenant is
// read, her hero made and linked to it, and her record read. The members
// her record names follow her again in its order, up to the raid size;
// numbers of no member add nobody.
TEST(Party, AHeroJoiningAgainBringsBackThePartyItsRecordNames) {
    struct Case {
        const char* what;
        std::vector<int32_t> party;
        std::vector<int32_t> followers;  // member slots
        const char* warning;
    };
    const Case cases[] = {
        {"her party", {2, 0}, {2, 0}, nullptr},
        {"a raid's party", {4, 1, 0}, {4, 1, 0}, nullptr},
        {"past the raid size", {0, 1, 2, 4}, {0, 1, 2}, "names 4 party members; 3 kept"},
        {"numbers of no member and twice the same", {3, 1, -1, 1}, {1}, "names 4 party members; 3 kept"},
        {"forty thousand", std::vector<int32_t>(40000, 4), {4}, "names 40000 party members; 3 kept"},
        {"no party", {}, {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayersWorld world;
        PrintCapture log({MessageWarning});
        JoinRecord r;
        r.existing = true;
        r.name = "Ann";
        r.classIndex = gGameData->findCharacterClassIndex("WarriorMale");
        r.maxHealth = 50;
        r.health = 50;
        r.stats.assign(HeroRecords::kStatCount, 0);
        r.stats[CharacterStat::Class] = r.classIndex;
        r.stats[CharacterStat::Level] = 3;
        r.funStats.assign(HeroRecords::kFunStatCount, 0);
        r.playerFlags.assign(PlayerFlag::Count, false);
        r.worldId = gWorld->worldSizeEntry;
        r.worldStamp = uint32_t(gWorld->seed);
        r.sameWorldFlags = true;
        AreaFlagList byLevel(false), bySequence(true);
        byLevel.rebuild();
        bySequence.rebuild();
        r.activatedGates.assign(size_t(byLevel.count()), false);
        r.carriedGates.assign(size_t(bySequence.count()), false);
        r.party = c.party;
        BitStream message;
        message.setBitPacked(true);
        PlayersWorld::writeCovenantWithMembers(message, "Ann's", {0, 1, 2, 4}, 0, 100, 100);
        writeJoinRecord(message, r);
        message.rewind();

        PlayerCovenant* covenant = gGame->diplomacy().readJoiningCovenant(message);
        ASSERT_NE(covenant, nullptr);
        auto* hero = new Player();
        ASSERT_GE(gGame->addEntity(hero, 0, true), 0);
        ServerConnection& connection = world.server().connect(hero);
        gGame->diplomacy().linkPlayerCovenant(hero, covenant);
        hero->storePosition(HallTiles::at(8, 3));
        hero->storeOrigin(hero->position());
        ASSERT_TRUE(hero->readCharacter(message)) << joined(log);

        std::vector<Sentient*> expected;
        for (int32_t slot : c.followers) expected.push_back(covenant->getMemberEntity(slot));
        EXPECT_EQ(std::vector<Sentient*>(hero->followers().begin(), hero->followers().end()), expected);
        for (Sentient* follower : expected) EXPECT_EQ(follower->leader(), hero);
        EXPECT_TRUE(connection.texts().empty());
        if (c.warning)
            EXPECT_EQ(log.countWith(c.warning), 1) << joined(log);
        else
            EXPECT_EQ(log.countWith("party members"), 0) << joined(log);
    }
}

}  // namespace
