// A hero's fight on the hero fixture, seed 1: a new warrior joins through a
// written join record, attacks a rat 40 away with the attack action until it
// dies, is killed by a brute, comes back with "resurrect", then leaves and
// joins again as an existing hero from its decoded state record. One line
// per blow, every text command the hero's client is sent, and the combat
// music each second, against hero_fight.log.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/RandomSystem.h"
#include "engine/data/Database.h"
#include "engine/net/BitStream.h"
#include "gamedata/EnumNames.h"
#include "server/HeroWorld.h"
#include "server/Player.h"
#include "server/objects/Item.h"
#include "support/HeroRecords.h"

namespace {

constexpr float kTick = 0.05f;

// What a blow prints over its target: the damage, a special hit's token or
// the way it was avoided; not the bonuses, experience and score shown there.
bool isBlowPrint(const std::string& text) {
    for (const char* other : {"$$Bonus", "$$xp$$", "$$ScorePrint$$"})
        if (text.find(other) != std::string::npos) return false;
    return true;
}

class HeroFight {
public:
    HeroFight() = default;
    HeroFight(const HeroFight&) = delete;
    HeroFight& operator=(const HeroFight&) = delete;

    // The whole scenario; its log.
    std::string run();

private:
    Player* join(const JoinRecord& record);
    void tick();
    void line(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Watches the fighter's blows under the name.
    void watch(Sentient* fighter, const char* name);
    const char* nameOf(const Entity* entity) const;
    PlayerStateRecord decodeState();

    // A fighter whose blows are logged: whether its "Attack" was queued at
    // the last tick, and what it aimed at before this one.
    struct Fighter {
        SafePointer<Sentient> who;
        std::string name;
        bool queued = false;
        SafePointer<Entity> target;
        int32_t targetHealth = 0;
    };

    HeroWorld world_;
    std::string log_;
    int32_t tick_ = 0;
    Player* hero_ = nullptr;
    std::vector<Fighter> fighters_;
};

void HeroFight::watch(Sentient* fighter, const char* name) {
    Fighter f;
    f.who = fighter;
    f.name = name;
    fighters_.push_back(f);
}

void HeroFight::line(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    char stamp[16];
    std::snprintf(stamp, sizeof stamp, "%5d ", tick_);
    log_ += stamp;
    log_ += text;
    log_ += '\n';
}

const char* HeroFight::nameOf(const Entity* entity) const {
    for (const Fighter& f : fighters_)
        if (entity && f.who.get() == entity) return f.name.c_str();
    return "-";
}

Player* HeroFight::join(const JoinRecord& record) {
    BitStream stream;
    writeJoinRecord(stream, record);
    stream.rewind();
    // As the host makes one for a connection: at the world's start.
    auto* hero = new Player();
    EXPECT_GE(gGame->addEntity(hero, 0, true), 0);
    hero->storePosition(gGameData->getStartPosition());
    hero->storeOrigin(hero->position());
    world_.server().connect(hero);
    EXPECT_TRUE(hero->readCharacter(stream));
    watch(hero, "hero");
    return hero;
}

PlayerStateRecord HeroFight::decodeState() {
    BitStream stream;
    hero_->writeCharacter(stream);
    stream.rewind();
    StateReader reader;
    EXPECT_TRUE(reader.read(stream));
    return reader.record;
}

void HeroFight::tick() {
    // A blow lands when a fighter's queued "Attack" leaves the queue.
    for (Fighter& f : fighters_) {
        Sentient* who = f.who.get();
        f.target = who ? who->getCurrentTarget() : nullptr;
        f.targetHealth = f.target.get() ? f.target->health() : 0;
    }
    gGame->update(kTick);
    ++tick_;
    std::vector<std::string>& texts = world_.server().findConnection(hero_)->texts();
    for (Fighter& f : fighters_) {
        Sentient* who = f.who.get();
        const bool queued = who && gGame->events().findTimedEvent(Sentient::attackEventType, who) != nullptr;
        // A fighter that died in the tick had its blow called off.
        if (f.queued && !queued && who && !who->isDead()) {
            const Entity* target = f.target.get();
            std::string result = "miss";
            const std::string prefix = target ? "dmg " + std::to_string(target->entityNumber()) + " " : "";
            for (const std::string& text : texts)
                if (!prefix.empty() && text.rfind(prefix, 0) == 0 && isBlowPrint(text.substr(prefix.size())))
                    result = text.substr(prefix.size());
            const int32_t after = target ? target->health() : 0;
            line("blow %s %s %s %d %d", f.name.c_str(), nameOf(target), result.c_str(), f.targetHealth - after, after);
        }
        f.queued = queued;
    }
    for (const std::string& text : texts) line("text %s", text.c_str());
    texts.clear();
    if (tick_ % 20 == 0) {
        const PlayerStateRecord state = decodeState();
        const IntensitySettings* dominant = hero_->intensity().dominant();
        line("music %d %.3f %s %.2f", state.combatMusic, state.musicVolume,
             dominant && dominant->music ? dominant->music->name.c_str() : "-", dominant ? dominant->current : 0.0f);
    }
}

std::string HeroFight::run() {
    EXPECT_TRUE(world_.built());
    JoinRecord fresh;
    fresh.name = "Aldo";
    fresh.classIndex = gGameData->findCharacterClassIndex("FixtureWarrior");
    hero_ = join(fresh);
    line("joined at %d %.0f %.0f health %d of %d", hero_->position().level, hero_->position().x, hero_->position().y,
         hero_->health(), hero_->maxHealth());

    // The rat 40 away on the field.
    hero_->warpTo(HeroTiles::at(4, 4));
    WorldPosition beside = hero_->position();
    beside.x += 40.0f;
    Actor* rat = HeroWorld::addMonster("FixtureRat", beside);
    watch(rat, "rat");
    hero_->setAction(PlayerActionCode::Attack, rat->entityNumber());
    for (int32_t i = 0; i < 2400 && !rat->isDead(); ++i) tick();
    EXPECT_TRUE(rat->isDead());
    line("rat dead: hero level %d xp %d score %d", hero_->stats().get(CharacterStat::Level),
         hero_->stats().get(CharacterStat::Xp), hero_->stats().get(CharacterStat::Score));

    // A brute comes and kills the hero.
    WorldPosition near = hero_->position();
    near.x += 120.0f;
    Actor* brute = HeroWorld::addMonster("FixtureBrute", near, 3);
    watch(brute, "brute");
    for (int32_t i = 0; i < 6000 && !hero_->isDead(); ++i) tick();
    EXPECT_TRUE(hero_->isDead());
    line("hero dead: lives %d deaths %d", hero_->stats().get(CharacterStat::Lives),
         hero_->funStats().get(CharacterFunStat::Deaths));
    for (int32_t i = 0; i < 40; ++i) tick();

    hero_->requestResurrect();
    line("resurrected at %d %.0f %.0f health %d of %d", hero_->position().level, hero_->position().x,
         hero_->position().y, hero_->health(), hero_->maxHealth());
    EXPECT_EQ(hero_->health(), hero_->maxHealth() / 2);
    EXPECT_EQ(hero_->position().level, HeroTiles::kTown);
    for (int32_t i = 0; i < 40; ++i) tick();

    // The hero leaves; its client joins again with what it was told.
    const PlayerStateRecord before = decodeState();
    const WorldPosition where = hero_->position();
    JoinRecord again;
    again.existing = true;
    again.name = before.name;
    again.classIndex = before.stat(CharacterStat::Class);
    again.skillTree1 = before.stat(CharacterStat::SkillTree1);
    again.skillTree2 = before.stat(CharacterStat::SkillTree2);
    again.maxHealth = hero_->maxHealth();
    again.health = hero_->health();
    again.clientFlags = hero_->clientFlags();
    again.stats.assign(HeroRecords::kStatCount, 0);
    for (size_t i = 0; i < HeroRecords::kStateStatOrder.size(); ++i)
        again.stats[size_t(HeroRecords::kStateStatOrder[i])] = before.stats[i];
    for (size_t i = 0; i < before.skills.size(); ++i) again.stats[CharacterStat::Skill1 + i] = before.skills[i];
    again.funStats.assign(before.funStats.begin(), before.funStats.end());
    again.playerFlags = before.playerFlags;
    again.sameWorld = true;
    again.playerGate = before.playerGate;
    again.raidGate = before.raidGate;
    again.visitedLevels = before.visitedLevels;
    again.worldId = gWorld->worldSizeEntry;
    again.worldStamp = uint32_t(gWorld->seed);
    again.hasPosition = true;
    again.position = where;
    gGame->deleteEntity(hero_, false);
    for (int32_t i = 0; i < 20; ++i) {
        gGame->update(kTick);
        ++tick_;
    }
    hero_ = join(again);
    const PlayerStateRecord after = decodeState();
    line("joined again at %d %.0f %.0f health %d of %d level %d", hero_->position().level, hero_->position().x,
         hero_->position().y, hero_->health(), hero_->maxHealth(), hero_->stats().get(CharacterStat::Level));
    for (size_t i = 0; i < before.stats.size(); ++i)
        EXPECT_EQ(after.stats[i], before.stats[i]) << "stat " << HeroRecords::kStateStatOrder[i];
    EXPECT_EQ(after.funStats, before.funStats);
    EXPECT_EQ(after.playerFlags, before.playerFlags);
    EXPECT_EQ(hero_->position().level, where.level);
    EXPECT_FLOAT_EQ(hero_->position().x, where.x);
    EXPECT_FLOAT_EQ(hero_->position().y, where.y);
    return log_;
}

TEST(HeroFightTest, AWarriorKillsARatDiesToABruteComesBackAndJoinsAgainUnchanged) {
    HeroFight fight;
    const std::string first = fight.run();
    expectMatchesGolden("server/hero/hero_fight.log", first);
}

}  // namespace
