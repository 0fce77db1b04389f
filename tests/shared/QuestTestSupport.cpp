/*
 * Builds repeatable quests for tests, sends them through a bit-packed delta record and turns their
 * state into text. A quest gets its monster types, items and NPC seeds in setUp, which buildQuest
 * calls between the base class's rolling steps. These helpers work on the global database, game
 * data and random system, so the fixture's systems have to exist before a quest is built. The
 * token scan at the end looks up localisation keys in the current language.
 */
#include "shared/QuestTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/core/RandomSystem.h"
#include "engine/data/Database.h"
#include "engine/data/LocalizationSystem.h"
#include "engine/net/BitStream.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterTypeDefinition.h"
#include "gamedata/QuestDefinition.h"

// Parallel to kNpcTypes: index 0 is Aldric the Warmaster, so an entry added to one list needs its
// partner in the other.
const std::vector<std::string> TestQuest::kNpcNames = {"Aldric", "Brenna", "Corwin"};
const std::vector<int32_t> TestQuest::kNpcTypes = {NpcType::Warmaster, NpcType::Normal, NpcType::Steward};

namespace {
bool hasTargets(int32_t type) {
    return type == QuestType::KillMonsterGroup || type == QuestType::Meeting || type == QuestType::MonsterQuest;
}

// The first type of the list other than the given one, a Unique or Legend
// one first.
MonsterTypeDefinition* otherMonsterType(const MonsterTypeDefinition* first) {
    // Keeps the first ordinary type in case no Unique or Legend one turns up; stays null when the
    // list holds nothing but the given type.
    MonsterTypeDefinition* fallback = nullptr;
    for (int32_t i = 0; i < gGameData->monsterTypes.size(); ++i) {
        MonsterTypeDefinition* type = gGameData->monsterTypes.at(i);
        if (type == first) continue;
        if (type->isUniqueOrLegend()) return type;
        if (!fallback) fallback = type;
    }
    return fallback;
}
}  // namespace

void TestQuest::setUp(bool fromRecord, const QuestBase* relatedQuest, int32_t, int32_t) {
    // Counted before the early return, so calls that place nothing show up too.
    ++setUpCalls;
    if (fromRecord || relatedQuest || !definition || !gGameData) return;
    monsterType = gGameData->findMonsterType(definition->defaultMonster);
    // The name comes first; the archetype draw, which depends on the level, is made just when the
    // name finds nothing.
    if (!monsterType && !definition->defaultMonsterArchetype.empty())
        monsterType = gGameData->randomMonsterTypeOfArchetype(definition->defaultMonsterArchetype, level);
    if (!monsterType && hasTargets(questType)) monsterType = gGameData->monsterTypes.at(0);
    questItem = definition->defaultItem;
    rewardItem = definition->itemReward;
    // The draws advance the shared random stream, so their number and order decide both seeds. An
    // even value above bit 19 means male: a seed of 0x100000 shifts to 1 and gives false.
    for (size_t i = 0; i < 2; ++i) {
        npcNameSeed[i] = gRandomSystem->step(RandomGeneral);
        npcMale[i] = (npcNameSeed[i] >> 20) % 2 == 0;
    }
    if (hasTargets(questType)) {
        // Replaces what an earlier setUp left. The first target repeats the quest's own monster
        // type, the second is a different one or null.
        targets.assign(2, QuestTarget{});
        targets[0].monsterType = monsterType;
        targets[1].monsterType = otherMonsterType(monsterType);
        for (QuestTarget& target : targets)
            if (target.monsterType && target.monsterType->isUniqueOrLegend())
                target.rarity = target.monsterType->rarity;
    }
}

// The index is noted before the range check, so reads of -1 or 3 are recorded as well, though they
// give an empty name.
void TestQuest::readNpcName(std::string& out, int32_t index) const {
    npcReads.push_back(index);
    out = index >= 0 && size_t(index) < kNpcNames.size() ? kNpcNames[size_t(index)] : std::string();
}

int32_t TestQuest::readNpcType(int32_t index) const {
    npcReads.push_back(index);
    return index >= 0 && size_t(index) < kNpcTypes.size() ? kNpcTypes[size_t(index)] : NpcType::None;
}

std::string FakeWorldGrid::getLevelName(int32_t level) const {
    static const char* const kNames[] = {"$$Town$$", "$$Fields$$", "$$Crypt$$", "$$Depths$$"};
    return built && level >= 0 && level < 4 ? kNames[level] : std::string();
}

// Gives the topmost level, not the direct parent: 3 lies below 2, yet both give 1. Levels 0 and 1
// are their own roots.
int32_t FakeWorldGrid::getRootLevelIndex(int32_t level) const {
    if (!built || level < 0 || level >= 4) return -1;
    return level >= 2 ? 1 : level;
}

// Level i has monster level i + 1. Asking for 3 without sub-levels finds no exact match, but level
// 1 (monster level 2) is within one of it and is returned; asking for 6 gives -1.
int32_t FakeWorldGrid::findLevelIndexForMonsterLevel(int32_t monsterLevel, float fraction, bool skipSubLevels) const {
    if (!built) return -1;
    std::vector<int32_t> exact, range;
    for (int32_t level = 0; level < 4; ++level) {
        if (skipSubLevels && isSubLevel(level)) continue;
        const int32_t own = level + 1;
        if (own == monsterLevel) exact.push_back(level);
        if (monsterLevel >= own - 1 && monsterLevel <= own + 1) range.push_back(level);
    }
    // Neighbours count just when no level fits exactly: monster level 2 gives level 1, not a
    // choice of 0, 1 and 2.
    const std::vector<int32_t>& list = exact.empty() ? range : exact;
    if (list.empty()) return -1;
    // A fraction of 1.0 would index one past the end: with one entry, floor(1 * 1.0) is 1 and is
    // clamped to 0.
    const int32_t k = std::clamp(int32_t(std::floor(float(list.size()) * fraction)), 0, int32_t(list.size()) - 1);
    return list[size_t(k)];
}

SystemsSetup questFixtureSetup(uint32_t seed) {
    return SystemsSetup{.base = fixturePath("shared/quests"),
                        .prefix = "thornvale-quests-",
                        .colors = true,
                        .random = true,
                        .seed = seed,
                        .database = true,
                        .loadDatabase = true,
                        .rows = {"localization", "names", "fieldRecords", "sharedModels", "gameData"},
                        .steps = {"localization"}};
}

// A missing entry marks the test as failed but does not stop it; the caller still receives null.
DatabaseEntry* questEntry(const std::string& name) {
    DatabaseEntry* entry = gDatabase ? gDatabase->findEntry(name) : nullptr;
    EXPECT_NE(entry, nullptr) << name;
    return entry;
}

void buildQuest(TestQuest& quest, const std::string& definition, int32_t level, uint32_t seed, const GameClock& start) {
    EXPECT_TRUE(quest.assignDefinition(start, level, seed, questEntry(definition), 0)) << definition;
    // setUp has to run before generateTargets, as it supplies the monster type and the target
    // list. Its false and null arguments are what let it place anything.
    quest.rollParameters(false);
    quest.setUp(false, nullptr, 0, 0);
    quest.generateTargets();
}

FieldRecordPtr emptyQuestBaseline() {
    TestQuest empty;
    BitStream s;
    s.setBitPacked(true);
    // With no baseline of its own to compare against, this record can serve as the starting point
    // for others.
    s.beginRecordWithStamps(nullptr, true);
    empty.write(s, false);
    s.stopRecording();
    return FieldRecordPtr(s.takeRecord());
}

bool sendDelta(const QuestBase& from, QuestBase& to, const FieldRecord* baseline) {
    BitStream s;
    s.setBitPacked(true);
    s.beginRecordWithStamps(baseline, true);
    from.write(s, false);
    s.stopRecording();
    // Must come before takeRecord, which hands the record over to be deleted.
    s.record()->write();
    deleteFieldRecord(s.takeRecord());
    // A marker behind the record: if read consumed more or fewer bits than write produced, the
    // number read at the end would not be 777.
    s.writeInt(32, 777);
    s.rewind();
    // Reading needs the same baseline as writing, since a delta means something just in relation
    // to it.
    s.beginReadRecord(baseline, true);
    const bool changed = to.read(s, true, false, kSaveFileVersion);
    s.stopRecording();
    deleteFieldRecord(s.takeRecord());
    EXPECT_FALSE(s.hasFailed());
    EXPECT_EQ(s.readInt(32), 777);
    return changed;
}

std::string questState(TestQuest& quest) {
    std::string out;
    const auto line = [&](const char* name, const std::string& value) {
        out += std::string(name) + " " + value + "\n";
    };
    line("level", std::to_string(quest.level));
    line("goal", std::to_string(quest.goal));
    line("progress", std::to_string(quest.progress));
    // One kill of three starts the line with "1/3"; a target without a monster type shows "-" for
    // its name.
    for (const QuestTarget& target : quest.targets)
        line("target", std::to_string(target.done) + "/" + std::to_string(target.needed) + " " +
                           (target.monsterType ? target.monsterType->name : "-") + " " + std::to_string(target.rarity));
    line("xp", std::to_string(quest.xpReward));
    line("money", std::to_string(quest.moneyReward));
    line("cost", std::to_string(quest.cost));
    line("deadline", std::to_string(quest.deadline.days) + ":" + std::to_string(quest.deadline.hours) + ":" +
                         std::to_string(quest.deadline.minutes) + ":" + std::to_string(quest.deadline.seconds));
    line("npcIndex", std::to_string(quest.npcIndex));
    line("textVariant", std::to_string(quest.textVariant));
    line("recruitLevel", std::to_string(quest.recruitLevel));
    line("levels", std::to_string(quest.getWorldLevel()) + " " + std::to_string(quest.getSecondaryLevel()));
    line("npc0", quest.getQuestNpcName(0));
    line("npc1", quest.getQuestNpcName(1));
    // One buffer serves three calls, which relies on each builder replacing the text rather than
    // appending.
    std::string text;
    quest.buildTitle(text, true, -1, true, false);
    line("simple", text);
    quest.buildTitle(text, false, 1, true, true);
    line("title", text);
    quest.buildProgressText(text, true);
    line("progressFull", text);
    return out;
}

namespace {
// Reads tokens of the form $$Key$$ or $$Key~<arguments>~$$ and calls itself on the arguments, so
// nested keys are listed before the key around them.
void collectUntranslated(const std::string& text, std::vector<std::string>& out) {
    size_t at = 0;
    for (;;) {
        const size_t open = text.find("$$", at);
        if (open == std::string::npos) return;
        // The key ends at the first $$ or ~<. At the end of the text compare sees fewer than two
        // characters, matches neither, and the token counts as unclosed below.
        size_t i = open + 2;
        while (i < text.size() && text.compare(i, 2, "$$") != 0 && text.compare(i, 2, "~<") != 0) ++i;
        const std::string key = text.substr(open + 2, i - open - 2);
        if (text.compare(i, 2, "~<") == 0) {
            // The argument list, to its matching end.
            const size_t argsStart = i + 2;
            // Starts at 1 for the ~< already passed. In "$$A~<$$B~<x>~$$>~$$" the first >~ closes
            // B's list and the second closes A's.
            int depth = 1;
            i = argsStart;
            while (i < text.size() && depth > 0) {
                if (text.compare(i, 2, "~<") == 0) {
                    ++depth;
                    i += 2;
                } else if (text.compare(i, 2, ">~") == 0) {
                    --depth;
                    i += 2;
                } else {
                    ++i;
                }
            }
            // Without an end there is no place to resume, so the scan stops here. Within a nested
            // call this ends just that call, and the outer scan goes on.
            if (depth > 0) {
                out.push_back("(unclosed)");
                return;
            }
            // i is now past the closing >~, hence the 2 taken off. For "$$A~<$$B$$>~$$" argsStart
            // is 5 and i is 12, leaving the five characters "$$B$$".
            collectUntranslated(text.substr(argsStart, i - 2 - argsStart), out);
        }
        if (text.compare(i, 2, "$$") != 0) {
            out.push_back("(unclosed)");
            return;
        }
        // Without a localisation system each key counts as untranslated. A key that occurs twice
        // is listed twice.
        if (!gLocalizationSystem || !gLocalizationSystem->hasTranslation(key)) out.push_back(key);
        // Steps over the closing $$, which would otherwise be taken for the start of another
        // token.
        at = i + 2;
    }
}
}  // namespace

std::vector<std::string> untranslatedQuestKeys(const std::string& text) {
    std::vector<std::string> out;
    collectUntranslated(text, out);
    return out;
}
