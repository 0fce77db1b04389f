// The quest record: what a save or a message needs to roll a quest again.
// One writer and one reader serve the save form (entry names) and the
// network form (entry indices); only the save form has version gates.
//
//   #   field                 form                                        save versions
//   1   level                 int 32                                      all
//   2   seed                  uint 32                                     all
//   3   progress              int 32                                      all
//   4   definition            entry reference                             name from 58, index before
//   5   start clock           days, hours, minutes int 32, seconds float  all
//   6   quest id              int 32                                      all
//   7   failed                bool                                        all
//   8   fail reason           int 32                                      81
//   9   obsolete              bool                                        79
//   10  first name seed       uint 32                                     57
//   11  first gender          bool                                        68
//   12  second name seed      uint 32                                     71
//   13  second gender         bool                                        71
//   14  monster type          save: presence bool, then the reference;   all
//                             network: the reference
//   15  quest item            entry reference                             67
//   16  reward item           entry reference                             69
//   17  target count          int 32; the delta coder's list header       all
//                             when the stream records
//   18  per target            monster type reference, done int 32         all
//   19  between waves         bool, network form only
//
// Goal, needed counts, rewards, cost, deadline and the level caches never
// travel: the reader rolls them again when the record changed the quest.
#include <cmath>

#include "engine/core/Print.h"
#include "engine/core/SizeChecks.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/files/SaveVersions.h"
#include "engine/net/BitStream.h"
#include "engine/net/FieldRecord.h"
#include "gamedata/DataRefs.h"
#include "gamedata/MonsterTypeDefinition.h"
#include "gamedata/QuestDefinition.h"
#include "shared/QuestBase.h"

namespace {
DatabaseIndex indexOf(const DatabaseEntry* entry) { return entry ? entry->index : kNoDatabaseIndex; }

// An entry reference by name (save form from the given version on) or by
// DatabaseIndex.
DatabaseEntry* readEntryRef(BitStream& stream, bool byName) {
    return readDataRef(stream, byName, byName ? SaveVersion::kWithNamedRefs : 0);
}

// The fewest bits one target takes: a 1-byte name or a packed int of 17
// bits, then a packed int; in byte mode at least a 1-byte name and 4 bytes.
int64_t minimumTargetBits(const BitStream& stream) { return stream.isBitPacked() ? 25 : 40; }

// Everything a record holds, read before the quest changes.
struct ScratchRecord {
    int32_t level = -1;
    uint32_t seed = 0;
    int32_t progress = 0;
    DatabaseEntry* definition = nullptr;
    GameClock startClock;
    int32_t questId = 0;
    bool failed = false;
    bool hasFailReason = false;
    int32_t failReason = 0;
    bool hasObsolete = false;
    bool obsolete = false;
    bool hasFirstSeed = false;
    uint32_t firstSeed = 0;
    bool hasFirstGender = false;
    bool firstMale = false;
    bool hasSecondNpc = false;
    uint32_t secondSeed = 0;
    bool secondMale = false;
    bool hasMonsterType = false;
    MonsterTypeDefinition* monsterType = nullptr;
    bool hasQuestItem = false;
    DatabaseEntry* questItem = nullptr;
    bool hasRewardItem = false;
    DatabaseEntry* rewardItem = nullptr;
    std::vector<QuestTarget> targets;
    bool betweenWaves = false;
};

// A start clock is a normalised point of game time, which begins at day 0.
void readClock(BitStream& stream, GameClock& clock) {
    clock.days = stream.readInt(32);
    clock.hours = stream.readInt(32);
    clock.minutes = stream.readInt(32);
    clock.seconds = stream.readFloat();
    if (clock.days < 0 || clock.hours < 0 || clock.hours > 23 || clock.minutes < 0 || clock.minutes > 59 ||
        !std::isfinite(clock.seconds))
        stream.markFailed();
}

// Kills and progress count up from 0 and stop at a goal far below this;
// beyond it a record is damaged or hostile.
constexpr int32_t kMaxRecordCount = 1000000;
bool isCount(int32_t value) { return value >= 0 && value <= kMaxRecordCount; }

// Fields 1 to 19; false when the stream failed or the target count is
// hostile (the stream is then failed too).
bool readScratch(BitStream& stream, bool saveForm, int32_t version, ScratchRecord& r) {
    const auto from = [&](int32_t first) { return !saveForm || version >= first; };
    r.level = stream.readInt(32);
    r.seed = stream.readUInt(32);
    r.progress = stream.readInt(32);
    if (!isCount(r.progress)) stream.markFailed();
    r.definition = readEntryRef(stream, saveForm && version >= SaveVersion::kWithQuestDefinitionName);
    readClock(stream, r.startClock);
    r.questId = stream.readInt(32);
    r.failed = stream.readBool();
    if ((r.hasFailReason = from(SaveVersion::kWithQuestFailReason))) r.failReason = stream.readInt(32);
    if ((r.hasObsolete = from(SaveVersion::kWithQuestObsolete))) r.obsolete = stream.readBool();
    if ((r.hasFirstSeed = from(SaveVersion::kWithQuestNameSeed))) r.firstSeed = stream.readUInt(32);
    if ((r.hasFirstGender = from(SaveVersion::kWithQuestGender))) r.firstMale = stream.readBool();
    if ((r.hasSecondNpc = from(SaveVersion::kWithQuestSecondPerson))) {
        r.secondSeed = stream.readUInt(32);
        r.secondMale = stream.readBool();
    }
    r.hasMonsterType = saveForm ? stream.readBool() : true;
    if (r.hasMonsterType) r.monsterType = readMonsterTypeRef(stream, saveForm, version);
    if ((r.hasQuestItem = from(SaveVersion::kWithQuestItem))) r.questItem = readEntryRef(stream, saveForm);
    if ((r.hasRewardItem = from(SaveVersion::kWithQuestRewardItem))) r.rewardItem = readEntryRef(stream, saveForm);
    if (stream.hasFailed()) return false;

    FieldRecord* record = stream.isRecordingActive() ? stream.record() : nullptr;
    const int32_t count = record ? record->readRecordList() : stream.readInt(32);
    bool hostile = count < 0 || count > QuestBase::kMaxRecordTargets;
    if (count > QuestBase::kMaxRecordTargets && !stream.hasFailed())
        printWarning("A quest record lists %d targets, more than the %d a quest can have: it is refused\n", count,
                     QuestBase::kMaxRecordTargets);
    if (!record && !hostile) hostile = !countFits(count, minimumTargetBits(stream), stream.remainingBits());
    if (hostile || stream.hasFailed()) {
        stream.markFailed();
        if (record) record->endNested();
        return false;
    }
    r.targets.resize(size_t(count));
    for (QuestTarget& target : r.targets) {
        target.monsterType = readMonsterTypeRef(stream, saveForm, version);
        target.done = stream.readInt(32);
        if (!isCount(target.done)) stream.markFailed();
        if (stream.hasFailed()) break;
    }
    if (record) record->endNested();
    if (!saveForm) r.betweenWaves = stream.readBool();
    return !stream.hasFailed();
}
}  // namespace

void QuestBase::write(BitStream& stream, bool saveForm, int32_t version) const {
    const auto from = [&](int32_t first) { return !saveForm || version >= first; };
    stream.writeInt(32, level);
    stream.writeUInt(32, seed);
    stream.writeInt(32, progress);
    writeDataRef(stream, indexOf(definition ? definition->getEntry() : nullptr),
                 saveForm && version >= SaveVersion::kWithQuestDefinitionName);
    startClock.write(stream);
    stream.writeInt(32, questId);
    stream.writeBool(failed);
    if (from(SaveVersion::kWithQuestFailReason)) stream.writeInt(32, failReason);
    if (from(SaveVersion::kWithQuestObsolete)) stream.writeBool(obsolete);
    if (from(SaveVersion::kWithQuestNameSeed)) stream.writeUInt(32, npcNameSeed[0]);
    if (from(SaveVersion::kWithQuestGender)) stream.writeBool(npcMale[0]);
    if (from(SaveVersion::kWithQuestSecondPerson)) {
        stream.writeUInt(32, npcNameSeed[1]);
        stream.writeBool(npcMale[1]);
    }
    if (saveForm) {
        const bool present = monsterType && monsterType->entry;
        stream.writeBool(present);
        if (present) writeMonsterTypeRef(stream, monsterType, true, version);
    } else {
        writeMonsterTypeRef(stream, monsterType, false);
    }
    if (from(SaveVersion::kWithQuestItem)) writeDataRef(stream, indexOf(questItem), saveForm);
    if (from(SaveVersion::kWithQuestRewardItem)) writeDataRef(stream, indexOf(rewardItem), saveForm);
    const int32_t count = int32_t(targets.size() < size_t(kMaxRecordTargets) ? targets.size() : kMaxRecordTargets);
    FieldRecord* record = stream.isRecordingActive() ? stream.record() : nullptr;
    if (record)
        record->beginRecordList(count);
    else
        stream.writeInt(32, count);
    for (int32_t i = 0; i < count; ++i) {
        writeMonsterTypeRef(stream, targets[size_t(i)].monsterType, saveForm, version);
        stream.writeInt(32, targets[size_t(i)].done);
    }
    if (record) record->endNested();
    if (!saveForm) stream.writeBool(betweenWaves);
}

bool QuestBase::read(BitStream& stream, bool rerollIfChanged, bool saveForm, int32_t version) {
    ScratchRecord r;
    if (!readScratch(stream, saveForm, version, r)) return false;

    bool changed = assignDefinition(r.startClock, r.level, r.seed, r.definition, r.progress);
    progress = r.progress;
    questId = r.questId;
    failed = r.failed;
    if (r.hasFailReason) failReason = r.failReason;
    if (r.hasObsolete) obsolete = r.obsolete;
    if (r.hasFirstSeed) npcNameSeed[0] = r.firstSeed;
    if (r.hasFirstGender) npcMale[0] = r.firstMale;
    if (r.hasSecondNpc) {
        npcNameSeed[1] = r.secondSeed;
        npcMale[1] = r.secondMale;
    }
    if (r.hasMonsterType) monsterType = r.monsterType;
    if (r.hasQuestItem) questItem = r.questItem;
    if (r.hasRewardItem) rewardItem = r.rewardItem;
    if (r.targets.size() != targets.size()) {
        targets.assign(r.targets.size(), QuestTarget{});
        changed = true;
    }
    for (size_t i = 0; i < targets.size(); ++i) {
        targets[i].monsterType = r.targets[i].monsterType;
        targets[i].done = r.targets[i].done;
        const MonsterTypeDefinition* type = targets[i].monsterType;
        if (type && type->isUniqueOrLegend()) targets[i].rarity = type->rarity;
    }
    if (!saveForm) betweenWaves = r.betweenWaves;
    if (!changed || !rerollIfChanged) return false;
    rollParameters(false);
    setUp(true, nullptr, 0, 0);
    generateTargets();
    return true;
}
