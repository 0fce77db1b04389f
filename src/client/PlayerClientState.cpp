// The hero's state as its server sends it, the record a client brings when it
// connects, and the small state they feed: player flags and challenges, the
// party, the trade handshake, the bestiary and the quest slots.
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "client/ClientSystem.h"
#include "client/CovenantClient.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "client/QuestClient.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/PlatformSystem.h"
#include "engine/core/Print.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/StringUtils.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/files/FilePaths.h"
#include "engine/net/BitStream.h"
#include "gamedata/GameData.h"
#include "gamedata/QuestDefinition.h"
#include "netplay/NetProtocol.h"
#include "ui/core/UIMenu.h"
#include "ui/core/UISystem.h"
#include "ui/widgets/UIWidget.h"
#include "worldgen/AreaFlagList.h"
#include "worldgen/World.h"

namespace {
// The state record's 68 stats, in record order.
constexpr int32_t kStateStats[] = {0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   80,  81,  83,  114, 115, 85,  86,
                                   87,  76,  70,  71,  72,  73,  74,  75,  78,  84,  88,  89,  77,  123, 93,  94,  95,
                                   92,  116, 117, 96,  112, 113, 98,  99,  100, 101, 102, 110, 111, 118, 119, 120, 79,
                                   109, 121, 122, 106, 103, 104, 105, 133, 124, 125, 126, 127, 128, 129, 130, 131, 132};
// Taken from the table, so a stat added there also lengthens the record that readPlayerState
// expects; the sender has to match.
constexpr int32_t kStateStatCount = int32_t(sizeof(kStateStats) / sizeof(kStateStats[0]));
constexpr int32_t kLevelStat = 84, kReputationLevelStat = 118, kReputationPointsStat = 119;
constexpr int32_t kKillsFunStat = 0, kDeathsFunStat = 1, kKillsPerDeathFunStat = 2;
// The creation screen's challenge variables, in record order.
constexpr const char* kChallengeVars[] = {"PlayerHardcore", "PlayerLoner",   "PlayerCursed",         "PlayerEgo",
                                          "PlayerUnlucky",  "PlayerPoverty", "PlayerHonorableDeath", "PlayerFragile",
                                          "PlayerClumsy",   "PlayerLost",    "PlayerSemiHardcore",   "PlayerPrimaDonna",
                                          "PlayerOnlyHope", "PlayerHunger"};

// The valid flag is not in the stream but follows from the level, so a negative level means no
// position. The field order must stay the same as in writePosition.
WorldPosition readPosition(BitStream& stream) {
    WorldPosition p;
    p.level = stream.readInt(32);
    p.x = stream.readFloat();
    p.y = stream.readFloat();
    p.valid = p.level >= 0;
    return p;
}

void writePosition(BitStream& stream, const WorldPosition& p) {
    stream.writeInt(32, p.level);
    stream.writeFloat(p.x);
    stream.writeFloat(p.y);
}

// A model name from the server stays inside the asset folders: relative, no
// parent steps, no drive.
bool isSafeModelName(const std::string& name) {
    return name.empty() || (name.find(':') == std::string::npos && isSafeRelativePath(name));
}

std::string userText(const char* name) { return gUserVarSystem ? gUserVarSystem->textByName(name) : std::string(); }

// Unset or non-numeric text gives 0 and reads as false; any other number, such as 2, reads as
// true.
bool userFlag(const char* name) { return std::atoi(userText(name).c_str()) != 0; }

void showHelp(const char* topic) { GameClient::showHelpTopic(topic); }

DatabaseEntry* creatureEntry(const std::string& name) {
    return gDatabase && !name.empty() ? gDatabase->findEntry(name) : nullptr;
}

// The tallies are keyed by database index, so the name is resolved first. A result of -1 means
// never recorded, which isInBestiary tells apart from a count.
int32_t tallyOf(const std::map<int32_t, int32_t>& tally, const std::string& creature) {
    const DatabaseEntry* entry = creatureEntry(creature);
    if (!entry) return -1;
    const auto found = tally.find(entry->index);
    return found == tally.end() ? -1 : found->second;
}

// A kill or a death: Npc entries count as humans; the first record of an
// AddToBestiary entry is announced.
void countCreature(std::map<int32_t, int32_t>& mine, const std::map<int32_t, int32_t>& other, int32_t index) {
    const DatabaseEntry* entry = gDatabase ? gDatabase->getEntry(index) : nullptr;
    // Only creatures of the database are counted: a server's index of
    // nothing would grow the tallies without end.
    if (!entry) return;
    // All entries with Npc set share the one tally of ArchetypeHuman. If that entry is missing,
    // the creature is counted under its own index.
    if (entry->getInt("Npc") != 0)
        if (const DatabaseEntry* human = gDatabase->findEntry("ArchetypeHuman")) {
            entry = human;
            index = human->index;
        }
    // The other tally is checked too, so a creature that first killed the hero is not announced
    // again on its first kill. The new tally starts at 0 and becomes 1 below.
    if (mine.find(index) == mine.end()) {
        const bool known = other.find(index) != other.end();
        mine[index] = 0;
        if (!known && entry && entry->getInt("AddToBestiary") != 0 && gGameClient)
            gGameClient->addMessage("$$XAddedToBestiary$$ " + std::string(entry->getString("ArchetypeName")), 3, false,
                                    true);
    }
    // The count stops at the largest value, as signed overflow is undefined.
    if (mine[index] < INT32_MAX) ++mine[index];
}
}  // namespace

// ---------------------------------------------------------------------------
// The player state record

bool PlayerClient::readPlayerState(BitStream& stream) {
    // The fault names the field that broke the last record and stays null when the record was
    // taken.
    stateFault = nullptr;
    auto refuse = [&](const char* field) {
        stateFault = field;
        return false;
    };
    // Everything is read and bounded first; nothing is applied from a
    // broken record.
    const int32_t number = stream.readInt(32);
    const std::string model = stream.readString();
    int32_t animation[3];
    for (int32_t& v : animation) v = stream.readInt(32);
    int32_t values[kStateStatCount];
    for (int32_t& v : values) v = stream.readInt(32);
    // Elements of a braced list are evaluated left to right, so the town gate is read first and
    // the covenant gate second.
    const WorldPosition gates[2] = {readPosition(stream), readPosition(stream)};
    int32_t skillValues[60];
    for (int32_t& v : skillValues) v = stream.readInt(32);
    const uint32_t entityFlags = stream.readUInt(32);
    // The reads so far have fixed counts, so one check covers them all, and it comes before any of
    // the values is used.
    if (stream.hasFailed()) return refuse("stats");
    if (!isSafeModelName(model)) return refuse("model name");
    int32_t classIndex = 0;
    for (int32_t i = 0; i < kStateStatCount; ++i)
        if (kStateStats[i] == kClassStat) classIndex = values[i];
    // Not a class index: class 0, as a class name that names none.
    const int32_t classCount = gGameData ? gGameData->characterClasses.size() : 0;
    // With 5 classes, index 4 stays and 7 or -1 becomes 0. With no class list only 0 remains, so
    // the index can be stored in any case.
    if (classIndex < 0 || classIndex >= std::max(classCount, 1)) classIndex = 0;

    // Items are read into a spare bag and swapped in only once the whole record has passed, so a
    // refused record leaves the hero's items alone. After the swap the old bag becomes the spare,
    // so a reference to the bag should not be kept across records.
    if (!stagedInventory_) stagedInventory_ = std::make_unique<InventoryClient>();
    InventoryClient* bag = stagedInventory_.get();
    const int32_t groups = stream.readInt(32);
    // The group count has to match exactly before it is allowed to drive the loop.
    if (stream.hasFailed() || groups != InventoryBase::kGroupCount) return refuse("inventory");
    for (int32_t group = 0; group < groups; ++group)
        if (!bag->readGroup(stream, true, false, kSaveFileVersion, group)) return refuse("inventory");
    const std::string heroName = stream.readString();
    std::vector<int32_t> members;
    stream.readIntList(members);
    if (stream.hasFailed()) return refuse("name");
    if (members.size() > size_t(kMaxPartyMembers)) return refuse("party");
    int32_t fun[kFunStatCount];
    for (int32_t& v : fun) v = stream.readInt(32);
    const uint32_t stateMask = stream.readUInt(32);
    // Quests use the same staging as the bag: the spare objects are created once and then reused.
    // Checking after each one stops at the first that breaks.
    for (auto& quest : stagedQuests_) {
        if (!quest) quest = std::make_unique<QuestClient>();
        quest->read(stream, false, false, kSaveFileVersion);
        if (stream.hasFailed()) return refuse("quests");
    }
    // Read into a local copy that starts from the current list, so a later refusal leaves
    // areaLists untouched.
    AreaFlagList gateFlags;
    if (areaLists[0]) gateFlags.copyFlagsFrom(*areaLists[0]);
    if (!gateFlags.readFlags(stream)) return refuse("area flags");
    const int32_t remembered = stream.readInt(32);
    const int32_t requestSender = stream.readInt(32);
    const int32_t trade = stream.readInt(32);
    const int32_t offer = stream.readInt(32);
    const int32_t otherFinal = stream.readInt(32);
    BitSet discovered;
    stream.readBitSet(discovered, true);
    if (stream.hasFailed()) return refuse("trade");
    if (discovered.size() > size_t(kMaxDiscoveredLevels)) return refuse("discovered levels");
    // Also a working copy of the present flags, brought to its full length before the read.
    BitSet flags = playerFlags;
    flags.resize(kPlayerFlagCount, false);
    stream.readBitSet(flags, false);
    const int32_t music = stream.readInt(32);
    const float fade = stream.readFloat();
    const bool lastFlag = stream.readBool();
    if (stream.hasFailed()) return refuse("player flags");

    // Apply, in the record's order.
    // A number outside the table names no table entity.
    setEntityNumber(isEntityNumber(number) ? number : -1);
    // The model is loaded only when its name changes. An empty name is remembered, but no load is
    // made for it.
    if (model != modelFile) {
        modelFile = model;
        if (!model.empty()) setModel(model);
    }
    stateAnimation = animation[0];
    stateAnimationPriority = animation[1];
    stateAnimationLoop = animation[2];
    // These must be taken before the loop below overwrites the stats, or no change could be
    // noticed.
    const int32_t oldLevel = stats.get(kLevelStat);
    const int32_t oldReputation[2] = {stats.get(kReputationLevelStat), stats.get(kReputationPointsStat)};
    // On the first record the old values are only defaults, so help topics and the offer timer
    // hold back.
    const bool firstRecord = !stateRead_;
    for (int32_t i = 0; i < kStateStatCount; ++i) stats.set(kStateStats[i], values[i]);
    // The loop has just stored the class as it was sent; this replaces it with the bounded index.
    stats.set(kClassStat, classIndex);
    if (!firstRecord && !fake) {
        const int32_t level = stats.get(kLevelStat);
        if (level != oldLevel && level >= 2) showHelp("LevelUp");
        if (stats.get(kReputationLevelStat) != oldReputation[0] || stats.get(kReputationPointsStat) != oldReputation[1])
            showHelp("Reputation");
    }
    townGate = gates[0];
    covenantGate = gates[1];
    // The 60 skill values fill stats 10 to 69, the same range writeNewCharacter scans for bonuses.
    for (int32_t i = 0; i < 60; ++i) stats.set(10 + i, skillValues[i]);
    setFlags(entityFlags);
    // Only the client's own hero reports a class change, and lastSeenClass keeps the interface
    // from being notified on every record.
    if (!fake && gClientSystem && gClientSystem->hero.get() == this && classIndex != gClientSystem->lastSeenClass) {
        gClientSystem->lastSeenClass = classIndex;
        if (gUISystem) gUISystem->notifyPlayerChanged();
    }
    setDefinitionIndex(classIndex);
    // loadSharedStash has to run before a real hero's first record. The test stands ahead of the
    // swap that puts the received bag in place.
    if (!sharedStashLoaded && !fake && gPlatformSystem)
        gPlatformSystem->fatalError(
            "Shared stash not loaded correctly, erroring out now to prevent shared stash corruption later!");
    std::swap(inventory, stagedInventory_);
    setName(heroName);
    party = std::move(members);
    for (int32_t i = 0; i < kFunStatCount; ++i) funStats[i] = fun[i];
    // The ratio sent by the server is replaced by one worked out here in whole numbers: 7 kills
    // and 2 deaths give 3, and 7 kills without a death give 7, which also avoids dividing by zero.
    funStats[kKillsPerDeathFunStat] =
        funStats[kDeathsFunStat] < 1 ? funStats[kKillsFunStat] : funStats[kKillsFunStat] / funStats[kDeathsFunStat];
    entityStateMask = stateMask;
    for (int32_t slot = 0; slot < kQuestSlots; ++slot) {
        // The swap leaves the former quest in the staging slot, where the next record reads over
        // it. What the slot held before is therefore known only from questSlots.
        std::swap(questRecords[slot], stagedQuests_[slot]);
        QuestClient& quest = *questRecords[slot];
        const int32_t id = quest.isEmpty() ? -1 : quest.questId;
        // New is judged slot by slot: 15 followed by 15 is not new, 15 followed by 18 is. A quest
        // that moves to another slot counts as new there.
        const bool isNew = id != -1 && id != questSlots[slot];
        questSlots[slot] = id;
        if (!isNew || fake) continue;
        showHelp("DynamicWorld");
        if (!quest.definition || !quest.definition->autoShowQuest || !gUISystem) continue;
        UIMenu* menu = gUISystem->findMenu("Quests");
        if (!menu) continue;
        if (!menu->isShown()) gUISystem->pushMenu(menu);
        // Clearing comes before selecting, or it would undo the selection made below. With several
        // new quests in one record the last slot ends up selected.
        gUISystem->runCommand("menuCommand unselectAll");
        if (gUserVarSystem) gUserVarSystem->getVar("SelectedActiveQuest")->setText(std::to_string(slot));
        if (UIWidget* widget = gUISystem->findWidgetIn("Quests", formatString("Quest%d", slot)))
            widget->selected = true;
    }
    if (!areaLists[0]) areaLists[0] = std::make_unique<AreaFlagList>();
    // The carried lists follow the chain of gates, as the server keeps them.
    if (!areaLists[1]) areaLists[1] = std::make_unique<AreaFlagList>(true);
    // List 0 takes the flags of the record first, since list 1 is then filled from it.
    areaLists[0]->copyFlagsFrom(gateFlags);
    areaLists[1]->copyFlagsFrom(*areaLists[0]);
    rememberedTarget = remembered;
    // Only a change of sender is acted on, so a request repeated in every record sounds once. A
    // sender of -1 means no request.
    if (requestSender != tradeRequestSender) {
        tradeRequestSender = requestSender;
        if (requestSender != -1 && !fake) playFeedback(TradeRequest);
    }
    if (trade != openTrade) {
        openTrade = trade;
        // The view is reset before the menu is pushed below, so a new trade does not open with the
        // state of the last one.
        if (trade != -1 && gGameClient && !fake) gGameClient->resetTradeView();
        if (gUISystem && !fake) {
            if (trade == -1)
                gUISystem->popMenuByName("TradeItems");
            else
                gUISystem->pushMenuByName("TradeItems");
        }
        // An open trade answers the pending request.
        if (trade != -1) tradeRequestPending = false;
    }
    if (offer != currentOffer) {
        currentOffer = offer;
        if (!firstRecord) offerChangeTimer = 2.0f;
    }
    otherFinalizedOffer = otherFinal;
    knownLevels = std::move(discovered);
    // Read before the new flags move in, so the hints appear only on the change from unfinished to
    // finished.
    const bool tutorialBefore = hasPlayerFlag(kFlagTutorialFinished);
    playerFlags = std::move(flags);
    if (!tutorialBefore && hasPlayerFlag(kFlagTutorialFinished) && !fake) showHelp("TutorialFinishedHints");
    themeMusicIndex = music;
    themeMusicFade = fade;
    stateFlag = lastFlag;
    level = stats.get(kLevelStat);
    playStateAnimation();
    // Set last, after everything is applied; until then rebuildRecruitSlots does nothing.
    stateRead_ = true;
    return true;
}

void PlayerClient::playStateAnimation() {
    if (stateAnimation < 0) return;
    // stepMovement plays the walk at priority 8, inside the 6 to 8 band tested below, so a walking
    // hero counts as being in one of its own animations.
    const int32_t current = animationPriority();
    // Its own idle and walk animations give way by the usual rule; anything
    // else is replaced at once.
    const bool own = current >= 6 && current <= 8;
    playAnimationIndex(stateAnimation, stateAnimationPriority, stateAnimationLoop, !own, true);
}

// ---------------------------------------------------------------------------
// The new-character record

void PlayerClient::writeNewCharacter(BitStream& stream, int32_t adventureNumber, uint32_t worldNumber) {
    for (int32_t i = 0; i < 2; ++i)
        if (!areaLists[i]) {
            areaLists[i] = std::make_unique<AreaFlagList>(i == 1);
            areaLists[i]->rebuild();
        }
    // The leading bool tells the two layouts apart: true for a hero loaded from a file, false for
    // one made on the creation screen. Each is a fixed sequence, so any change in order must be
    // made on the reading side too.
    if (loadedFromFile) {
        stream.writeBool(true);
        stream.writeString(name());
        stream.writeInt(32, maxHealth());
        stream.writeInt(32, health());
        stream.writeInt(32, stats.get(116));
        stream.writeInt(32, stats.get(117));
        stream.writeInt(32, stats.get(kClassStat));
        stream.writeUInt(32, randomValue);
        // All 135 stats go out by index, so 116 and 117 are sent here a second time.
        for (int32_t stat = 0; stat < 135; ++stat) stream.writeInt(32, stats.get(stat));
        for (int32_t value : funStats) stream.writeInt(32, value);
        inventory->write(stream, false);
        // Both numbers must match. This one answer decides whether quests, gates, known levels,
        // recruits and the position travel along.
        const bool sameWorld = adventureNumber == lastAdventureNumber && worldNumber == lastWorldNumber;
        for (int32_t slot = 0; slot < kQuestSlots; ++slot) {
            // In another world the quests are dropped from the hero itself, not just from the
            // record. An empty quest is still written for each slot, so the number of entries
            // stays the same.
            if (!sameWorld) {
                questRecords[slot].reset();
                questSlots[slot] = -1;
            }
            if (!questRecords[slot]) questRecords[slot] = std::make_unique<QuestClient>();
            questRecords[slot]->write(stream, false);
        }
        stream.writeBitSet(playerFlags);
        stream.writeBool(sameWorld);
        if (sameWorld) {
            writePosition(stream, townGate);
            writePosition(stream, covenantGate);
            stream.writeBitSet(knownLevels);
        }
        stream.writeInt(32, lastAdventureNumber);
        stream.writeUInt(32, lastWorldNumber);
        // Lists 2 and 3 are the sources that lists 0 and 1 are filled from below; missing ones are
        // created so that the copies have something to read.
        for (int32_t i = 2; i < 4; ++i)
            if (!areaLists[i]) areaLists[i] = std::make_unique<AreaFlagList>(i == 3);
        if (!sameWorld) {
            stream.writeBool(false);
            // Nothing in the stream tells whether this list follows, so both ends must have the
            // same setting.
            if (gGameData && gGameData->carryGatesToNextWorld) {
                areaLists[1]->copyFlagsFrom(*areaLists[3]);
                areaLists[1]->writeFlags(stream);
            }
            areaLists[0]->rebuild();
            // A new world starts the event history over: the graphics keep
            // no history yet, so there is nothing to clear until they do.
        } else {
            stream.writeBool(true);
            // Both working lists are refilled before they are written, so what rebuild put into
            // them above does not reach the stream.
            areaLists[0]->copyFlagsFrom(*areaLists[2]);
            areaLists[1]->copyFlagsFrom(*areaLists[3]);
            areaLists[0]->writeFlags(stream);
            areaLists[1]->writeFlags(stream);
            stream.writeIntList(recruitSlots);
        }
        const WorldPosition at = position();
        // Level -1, or exactly (0, 0) on level 0, means the hero was never placed. Level 0 at (3,
        // 0) is a real position.
        const bool real = at.level != -1 && !(at.level == 0 && at.x == 0.0f && at.y == 0.0f);
        stream.writeBool(real && sameWorld);
        if (real && sameWorld) writePosition(stream, at);
        return;
    }
    stream.writeBool(false);
    const std::string chosen = userText("PlayerClass");
    // A name that is not found gives a negative index, which becomes class 0.
    int32_t classIndex = gGameData ? std::max(0, gGameData->findCharacterClassIndex(chosen)) : 0;
    const DatabaseEntry* classEntry = gGameData ? gGameData->characterClasses.entryAt(classIndex) : nullptr;
    const int32_t classCount = gGameData ? gGameData->characterClasses.size() : 0;
    if (classEntry && classEntry->getInt("RandomClass") != 0 && classCount > 0 && gGameClient) {
        // The remainder is taken unsigned, so it stays within the list: a draw of 13 with 5
        // classes gives 3. The entry is then fetched again, since the name below must belong to
        // the drawn class.
        classIndex = int32_t(gGameClient->clientRandom().step(0) % uint32_t(classCount));
        classEntry = gGameData->characterClasses.entryAt(classIndex);
    }
    const std::string entryName = classEntry ? std::string(classEntry->getString("PlayerName")) : std::string();
    // A PlayerName in the class entry wins over the one in the user variable.
    const std::string className = entryName.empty() ? userText("PlayerName") : entryName;
    stream.writeString(className);
    auto treeIndex = [](const char* var) {
        return gGameData ? std::max(0, gGameData->findSkillTreeIndex(userText(var))) : 0;
    };
    stream.writeInt(32, treeIndex("HybridTree1"));
    stream.writeInt(32, treeIndex("HybridTree2"));
    stream.writeInt(32, classIndex);
    stream.writeUInt(32, randomValue);
    inventory->write(stream, false);
    if (gGameData && gGameData->useNewCharSkillBonuses) {
        std::vector<std::pair<int32_t, int32_t>> bonuses;
        // The creation screen puts its choices on this hero.
        for (int32_t stat = 10; stat < 70; ++stat)
            if (stats.get(stat) >= 1) bonuses.emplace_back(stat, stats.get(stat));
        // The count goes first, then the pairs. Stat 12 at 2 and stat 40 at 1 are written as 2,
        // 12, 2, 40, 1. As with the gates, the block's presence depends on a setting that the
        // reader must share.
        stream.writeInt(32, int32_t(bonuses.size()));
        for (const auto& [stat, points] : bonuses) {
            stream.writeInt(32, stat);
            stream.writeInt(32, points);
        }
    }
    // Fourteen bools without a count or names; only the order of the table tells the reader which
    // is which.
    for (const char* var : kChallengeVars) stream.writeBool(userFlag(var));
}

// ---------------------------------------------------------------------------
void PlayerClient::rebuildRecruitSlots(const CovenantClient* covenant) {
    // Before the first record the party is not known, so the slots keep what they hold.
    if (!stateRead_) return;
    recruitSlots.clear();
    if (!covenant) return;
    // Slots come out in party order. If the party is 12 and 30, with 30 in recruit slot 0 and 12
    // in slot 4, the result is 4, 0. Members who are not recruits leave no entry.
    for (int32_t member : party)
        for (size_t slot = 0; slot < covenant->recruits.size(); ++slot) {
            const RecruitClient* recruit = covenant->recruits[slot].get();
            if (recruit && recruit->entityNumber == member) {
                recruitSlots.push_back(int32_t(slot));
                break;
            }
        }
}

// Flags, party, bestiary, quests

bool PlayerClient::hasPlayerFlag(int32_t bit) const {
    // The size is checked against the list itself, so a bit beyond its present length reads as not
    // set.
    return bit >= 0 && size_t(bit) < playerFlags.size() && playerFlags[size_t(bit)];
}

bool PlayerClient::isPartyMember(int32_t entity) const {
    return entity >= 0 && std::find(party.begin(), party.end(), entity) != party.end();
}

bool PlayerClient::anyPartyMemberIsPet() const {
    for (int32_t member : party)
        if (const EntityClient* e = gGameClient ? gGameClient->getEntity(member) : nullptr; e && e->isPet())
            return true;
    return false;
}

void PlayerClient::recordKill(int32_t entry) { countCreature(killTally, deathTally, entry); }

// The tallies trade places with recordKill: the first is counted up, the second only looked into
// for an earlier meeting.
void PlayerClient::recordDeath(int32_t entry) { countCreature(deathTally, killTally, entry); }

int32_t PlayerClient::getBestiaryKillRecord(const std::string& creature) const { return tallyOf(killTally, creature); }

int32_t PlayerClient::getBestiaryDeathRecord(const std::string& creature) const {
    return tallyOf(deathTally, creature);
}

bool PlayerClient::isInBestiary(const std::string& creature) const {
    return getBestiaryKillRecord(creature) >= 0 || getBestiaryDeathRecord(creature) >= 0;
}

bool PlayerClient::hasQuestInSlot(int32_t slot) const { return getQuestIdOfSlot(slot) != -1; }

int32_t PlayerClient::getQuestIdOfSlot(int32_t slot) const {
    return slot >= 0 && slot < kQuestSlots ? questSlots[slot] : -1;
}

int32_t PlayerClient::findQuest(int32_t questId) const {
    // Empty slots hold -1, so without the guard a search for -1 would return the first empty slot.
    for (int32_t slot = 0; slot < kQuestSlots; ++slot)
        if (questId != -1 && questSlots[slot] == questId) return slot;
    return -1;
}

int32_t PlayerClient::getQuestCount() const {
    return int32_t(std::count_if(std::begin(questSlots), std::end(questSlots), [](int32_t id) { return id != -1; }));
}

bool PlayerClient::hasFinishedQuest() const {
    for (int32_t slot = 0; slot < kQuestSlots; ++slot)
        if (questSlots[slot] != -1 && questRecords[slot] && questRecords[slot]->isComplete()) return true;
    return false;
}

bool PlayerClient::anyQuestMatches(int32_t questId) const { return findQuest(questId) >= 0; }

std::string PlayerClient::getQuestSlotTitle(int32_t slot) const {
    // hasQuestInSlot comes first because it also checks the range; a bad slot never reaches the
    // index into questRecords.
    if (!hasQuestInSlot(slot) || !questRecords[slot]) return {};
    return questRecords[slot]->getTitleText();
}

std::string PlayerClient::getQuestSlotText(int32_t slot) const {
    if (!hasQuestInSlot(slot) || !questRecords[slot]) return {};
    return questRecords[slot]->getText();
}

bool PlayerClient::isQuestSolved(int32_t questType) const {
    // A complete quest of this type still sitting in a slot gives false, whatever the flags say.
    for (int32_t slot = 0; slot < kQuestSlots; ++slot)
        if (questSlots[slot] != -1 && questRecords[slot] && questRecords[slot]->questType == questType &&
            questRecords[slot]->isComplete())
            return false;
    const QuestDefinition* definition = gGameData ? gGameData->findQuestDefinition(questType) : nullptr;
    if (!definition) return false;
    // An exact bit is used as it is, while the other is a base that the difficulty is added to: a
    // base of 40 at difficulty 2 tests flag 42. If both are -1, the quest never counts as solved.
    int32_t bit = definition->questSolvedBitExact;
    if (bit == -1)
        bit = definition->questSolvedBit == -1 ? -1 : definition->questSolvedBit + (gWorld ? gWorld->difficulty : 0);
    return bit != -1 && hasPlayerFlag(bit);
}

void PlayerClient::getChallengeModesText(std::string& out, bool longForm) const {
    struct Mode {
        bool (PlayerClient::*test)() const;
        const char* key;
    };
    // The order here is the order of the text and differs from kChallengeVars, so the two tables
    // cannot share indices.
    static const Mode kModes[] = {{&PlayerClient::hasHardcoreChallenge, "HardcoreMode"},
                                  {&PlayerClient::hasSemiHardcoreChallenge, "SemiHardcoreMode"},
                                  {&PlayerClient::hasLonerChallenge, "LonerChallengeMode"},
                                  {&PlayerClient::hasCursedChallenge, "CursedMode"},
                                  {&PlayerClient::hasEgoChallenge, "EgoMode"},
                                  {&PlayerClient::hasUnluckyChallenge, "UnluckyMode"},
                                  {&PlayerClient::hasPovertyChallenge, "PovertyMode"},
                                  {&PlayerClient::hasHonorableDeathChallenge, "HonorableDeathMode"},
                                  {&PlayerClient::hasFragileChallenge, "FragileMode"},
                                  {&PlayerClient::hasClumsyChallenge, "ClumsyMode"},
                                  {&PlayerClient::hasLostChallenge, "LostMode"},
                                  {&PlayerClient::hasPrimaDonnaChallenge, "PrimaDonnaMode"},
                                  {&PlayerClient::hasOnlyHopeChallenge, "OnlyHopeMode"},
                                  {&PlayerClient::hasHungerChallenge, "HungerMode"}};
    std::string list;
    for (const Mode& mode : kModes) {
        if (!(this->*mode.test)()) continue;
        // The cursed challenge gives "$$CursedMode$$" and a line break in the long form, and "
        // $$CursedModeAbbrev$$" with a leading space in the short one.
        list += longForm ? std::string("$$") + mode.key + "$$\n" : std::string(" $$") + mode.key + "Abbrev$$";
    }
    // With no challenge set, out is left as it was, without even the heading.
    if (list.empty()) return;
    // Drops the first entry's space, as the dash of the heading already brings one.
    if (!longForm && list[0] == ' ') list.erase(0, 1);
    out += "$$CharacterOptions$$";
    out += longForm ? ":\n" : " - ";
    out += list;
}

std::string PlayerClient::getChallengeModesString(bool longForm) const {
    std::string out;
    getChallengeModesText(out, longForm);
    return out;
}
