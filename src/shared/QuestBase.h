#pragma once
// The half of a quest that the server's quest and the client's mirror share:
// which definition it follows, its level and seed, its goal and targets, its
// rewards, timers and failure state, its record and its texts.
//
// A quest's random parameters never travel. Its record carries the level and
// a 32-bit seed; goal, target counts, text variant, NPC choice, rewards, cost,
// time limit and level placement are rolled again from that seed on random
// stream 3, always in the same order, so that every side derives the same
// values. Building one, always in this order: assignDefinition,
// rollParameters, setUp (the side's own placement), generateTargets. The
// record reader runs the same steps when the record changed the quest.
//
// Texts are built from localisation tokens whose arguments are the rolled
// values (QuestTexts.cpp, QuestDescription.cpp); the record is in
// QuestRecord.cpp.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/GameClock.h"
#include "engine/files/SaveVersions.h"
#include "gamedata/DataRefs.h"

class BitStream;
class DatabaseEntry;
class GameBase;
class MonsterTypeDefinition;
class QuestDefinition;
struct WorldPosition;

namespace QuestFailReason {
enum Value : int32_t {
    None = 0,
    GiverKilled = 1,
    NpcDied = 2,
    NpcGaveUp = 3,
    EnemyObjective = 4,
    NpcSolved = 5,
    CovenantSolved = 6,
    PlayerKilled = 7,
    NpcRenegade = 8,
    Count = 9
};
}  // namespace QuestFailReason

struct QuestTarget {
    int32_t done = 0;    // counted kills
    int32_t needed = 0;  // required kills; never travels, always rolled
    MonsterTypeDefinition* monsterType = nullptr;
    int32_t rarity = 0;  // a MonsterRarity: 0, or Unique / Legend after the target's type
};

class QuestBase {
public:
    // A record never holds more targets than this; more is a damaged or
    // hostile record.
    static constexpr int32_t kMaxRecordTargets = 64;

    // Empty targets and names, both clocks zero, questType 0, then reset.
    QuestBase();
    virtual ~QuestBase();
    QuestBase(const QuestBase&) = delete;
    QuestBase& operator=(const QuestBase&) = delete;

    // ---- Virtual operations, in slot order ----
    // Clears what the side adds to a quest; nothing here.
    virtual void onReset();
    // The side's own set-up after the rolls (placement in the world on the
    // server); nothing here. The two numbers belong to the server's quest:
    // shared code passes 0 for both.
    virtual void setUp(bool fromRecord, const QuestBase* relatedQuest, int32_t a, int32_t b);
    virtual bool isConditionMet() const;
    // Without targets progress = goal, else every done = needed.
    virtual void markComplete();
    virtual void fail(bool isObsolete, bool silent);
    virtual GameBase* getGame() const = 0;
    // True when the NPC type is not None and is the definition's "ReturnNpcType".
    virtual bool canTurnIn(int32_t npcType) const;
    virtual int32_t getNpcCount() const = 0;
    // The town NPC at the index: no name and NpcType None for an index
    // outside the NPCs, such as the -1 that a draw among none gives.
    void getNpcName(std::string& out, int32_t index) const;
    int32_t getNpcType(int32_t index) const;

    // ---- Set-up and the seeded rolls (QuestBase.cpp) ----
    // Keeps questType, questId, cost, the name seeds and both clocks.
    void reset();
    // False when nothing changed (same level, seed and entry, and nothing
    // waits for the world), or when the quest ends up empty or without a
    // definition.
    bool assignDefinition(const GameClock& start, int32_t newLevel, uint32_t newSeed, const DatabaseEntry* entry,
                          int32_t newProgress);
    void rollParameters(bool keepGoal);
    void generateTargets();
    void computeRewards(int32_t rarity);
    // Adds to the rewards, never resets them.
    void addTargetReward(int32_t count, int32_t rarity);
    void getGoalRange(int32_t& low, int32_t& high) const;
    // The count scaled by the monster type's spawn chance (at least 1);
    // draws once from stream 3.
    int32_t rollMonsterScaledCount(const MonsterTypeDefinition* type) const;
    void copyFrom(const QuestBase* other);
    // Seeds stream 3 with the first name seed.
    void seedRandom() const;

    // ---- Levels ----
    void resolveQuestLevels();
    // The cached level, resolved first when it is still -1.
    int32_t getWorldLevel();
    int32_t getSecondaryLevel();
    bool isOnLevel(int32_t levelIndex);

    // ---- Progress ----
    bool isComplete() const;
    bool hasStarted() const;
    bool isEmpty() const { return level == -1 || !definition; }
    void addProgress();
    // A monster of the type died at the position; true when the kill counted.
    bool countKill(const MonsterTypeDefinition* killed, const WorldPosition& position);
    void mergeProgressFrom(const QuestBase& other);
    const MonsterTypeDefinition* getTargetMonsterType(int32_t i) const;
    bool involvesEntity(const DatabaseEntry* entry) const;
    // Seconds from now to the deadline; 0 once it is not after now.
    float getTimeLeft(const GameClock& now) const;
    bool isOverdue(const GameClock& now, float extraSeconds) const;
    int32_t getReputationReward(int32_t playerLevel) const;

    // ---- NPC names ----
    void pickNpcName(std::string& out, int32_t i) const;
    // The cached name of NPC 0 or 1, made on first use.
    const std::string& getQuestNpcName(int32_t i);

    // ---- The record (QuestRecord.cpp) ----
    // The save form of an older version leaves out the fields it did not hold.
    void write(BitStream& stream, bool saveForm, int32_t version = kNewestSaveRecordVersion) const;
    // True when the record changed the quest and the parameters were rolled
    // again. A stream that fails (a read past the end, a hostile target
    // count) leaves the quest as it was and answers false.
    bool read(BitStream& stream, bool rerollIfChanged, bool saveForm, int32_t version);

    // ---- Texts (QuestTexts.cpp) ----
    void buildTitle(std::string& out, bool simple, int32_t playerLevel, bool showEmptySlot, bool showLevel);
    void buildProgressText(std::string& out, bool full);
    void buildFailureText(std::string& out) const;
    void buildQuestionText(std::string& out);
    void getAnswerOption(int32_t i, std::string& out);
    std::string getAnnounceKey(const QuestBase* parentQuest) const;
    std::string getTitleText() const;
    std::string getText() const;
    std::string getPronoun(bool male) const;
    std::string getTargetName(int32_t count) const;
    std::string describeMonsterAddition(int32_t index, bool colour, bool addition, bool plural, int32_t count) const;
    std::string describeLevelCondition(bool plain, bool secondary);
    std::string describeKillTarget(const QuestTarget& target) const;
    std::string describeRewardItem() const;
    // The QuestType name; "" outside the table.
    static std::string questTypeName(int32_t index);

    // ---- The description (QuestDescription.cpp) ----
    void buildDescription(std::string& out, int32_t playerLevel, const GameClock& now);

    // ---- Fields ----
    const QuestDefinition* definition = nullptr;
    std::vector<QuestTarget> targets;
    int32_t level = -1;
    uint32_t seed = 0;
    int32_t questType = 0;
    int32_t questId = 0;
    int32_t npcIndex = 0;
    int32_t textVariant = -1;
    bool setUpDone = false;
    int32_t progress = 0;
    int32_t goal = 0;
    bool clearable = true;
    MonsterTypeDefinition* monsterType = nullptr;
    DatabaseEntry* questItem = nullptr;
    DatabaseEntry* rewardItem = nullptr;
    int32_t xpReward = 0;
    int32_t moneyReward = 0;
    int32_t cost = 0;
    float levelFraction = 0.0f;
    int32_t worldLevel = -1;
    int32_t secondaryLevel = -1;
    std::array<uint32_t, 2> npcNameSeed{};
    std::array<std::string, 2> npcNames;
    std::array<bool, 2> npcMale{};
    int32_t recruitLevel = 0;
    bool failed = false;
    int32_t failReason = QuestFailReason::None;
    bool obsolete = false;
    GameClock startClock;
    GameClock deadline;
    bool needsRegeneration = false;
    bool betweenWaves = false;

protected:
    // The NPC at an index within 0 .. getNpcCount() - 1.
    virtual void readNpcName(std::string& out, int32_t index) const = 0;
    virtual int32_t readNpcType(int32_t index) const = 0;

private:
    // The rows of generateTargets after the rewards of a "Boss" definition.
    void generateByType();
    void rollItemCount(bool countFromRange);
    void applyTimeLimit();
    bool isUniqueOrLegend(const MonsterTypeDefinition* type) const;
};

// Float to int by truncation, held inside the 32-bit range (NaN gives 0):
// derived counts and rewards saturate rather than wrap.
int32_t saturateToInt(double value);
