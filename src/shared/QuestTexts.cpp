// The quest's one-line texts: title, progress, failure, question and answers,
// the start announcement's key, and the parts the description shares.
// Everything is a localisation token whose arguments are the rolled values,
// so that each language orders them itself.
#include <algorithm>

#include "engine/core/WorldGrid.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/data/LocalizationSystem.h"
#include "engine/data/LocalizationTokens.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterArchetypeDefinition.h"
#include "gamedata/MonsterTypeDefinition.h"
#include "gamedata/QuestDefinition.h"
#include "shared/MoneyTexts.h"
#include "shared/QuestBase.h"

namespace {
// Colour codes embedded in the text itself. The helpers below put kColourEnd after a name they
// have coloured, so that whatever is appended next lies outside the colour.
const char* const kColourLevel = "^c002";
const char* const kColourEnd = "^c145";

// Any index may be passed: a negative one, or one at or past the size, gives an empty string,
// which buildTitle() and getAnswerOption() take as nothing to show.
std::string listEntry(const std::vector<std::string>& list, int32_t index) {
    return index >= 0 && size_t(index) < list.size() ? list[size_t(index)] : std::string();
}

std::string levelName(int32_t level) { return gWorldGrid ? gWorldGrid->getLevelName(level) : std::string(); }

std::string monsterName(const MonsterTypeDefinition* type) { return type ? type->name : std::string(); }

std::string questItemNameOf(const MonsterTypeDefinition* type) {
    return type && type->archetype ? type->archetype->questItemName : std::string();
}

// The bounds test guards the array read: a rarity outside 0 to Count - 1, or missing game data,
// gives no colour code and the name goes without one.
std::string monsterColour(int32_t rarity) {
    return gGameData && rarity >= 0 && rarity < MonsterRarity::Count ? gGameData->monsterColorCode[rarity]
                                                                     : std::string();
}

std::string entryName(const DatabaseEntry* entry) { return entry ? entry->getString("Name") : std::string(); }

bool isOneOf(int32_t type, std::initializer_list<int32_t> types) {
    return std::find(types.begin(), types.end(), type) != types.end();
}
}  // namespace

std::string QuestBase::questTypeName(int32_t index) { return gQuestTypeTable.nameAt(index); }

// A fixed title wins over the list; without one, textVariant picks the entry. A variant outside
// the list gives an empty key, at which buildTitle() stops.
std::string QuestBase::getTitleText() const {
    if (!definition) return std::string();
    if (!definition->titleText.empty()) return definition->titleText;
    return listEntry(definition->titleList, textVariant);
}

// Chosen like the title and with the same textVariant, so when both come from lists, variant 2
// takes the third entry of each.
std::string QuestBase::getText() const {
    if (!definition) return std::string();
    if (!definition->text.empty()) return definition->text;
    return listEntry(definition->textList, textVariant);
}

std::string QuestBase::getPronoun(bool male) const {
    if (!definition) return std::string();
    return listEntry(male ? definition->malePronoun : definition->femalePronoun, 0);
}

// The plural has two sources: NamePlural as a whole for counts above 1, or else Name with
// pluralEnding(count) attached. A NamePlural gets no ending, since it is already the finished
// word.
std::string QuestBase::getTargetName(int32_t count) const {
    if (!questItem) return std::string();
    if (count > 1) {
        const std::string& plural = questItem->getString("NamePlural");
        if (!plural.empty()) return plural;
    }
    return std::string(questItem->getString("Name")) + pluralEnding(count);
}

// Builds the name in a fixed order: colour code, name, closing code, then the base name with its
// article, which thus stays uncoloured. count matters only when plural is set: for 3, a type with
// a pluralName gives that name as it is, one without gives its name plus pluralEnding(3).
std::string QuestBase::describeMonsterAddition(int32_t index, bool colour, bool addition, bool plural,
                                               int32_t count) const {
    const MonsterTypeDefinition* t = getTargetMonsterType(index);
    if (!t) return std::string();
    const bool boss = definition && definition->boss;
    const bool special = isUniqueOrLegend(t);
    std::string text;
    // A boss quest uses the boss colour whatever the monster's own rarity; otherwise only uniques
    // and legends are coloured. The closing code further down tests the same cases, and the two
    // must stay in step so that an ordinary monster gets neither.
    if (colour) {
        if (boss)
            text += monsterColour(MonsterRarity::Boss);
        else if (special)
            text += monsterColour(t->rarity);
    }
    if (plural && count > 1 && !t->pluralName.empty())
        text += t->pluralName;
    else
        text += t->name + (plural ? pluralEnding(count) : std::string());
    if (colour && (boss || special)) text += kColourEnd;
    if (addition && !boss && special && !t->baseName.empty())
        text +=
            makeLocToken("MonsterTypeAddition", "%s %s", indefiniteArticle(t->baseName).c_str(), t->baseName.c_str());
    return text;
}

std::string QuestBase::describeLevelCondition(bool plain, bool secondary) {
    const int32_t l = secondary ? getSecondaryLevel() : getWorldLevel();
    std::string text = kColourLevel;
    // The sub-level and root lookups are made only for an index from 0 to getLevelCount() - 1; any
    // other index goes to the plain name below.
    const bool inWorld = gWorldGrid && l >= 0 && l < gWorldGrid->getLevelCount();
    if (!plain && inWorld && gWorldGrid->isSubLevel(l)) {
        const std::string top = levelName(gWorldGrid->getRootLevelIndex(l));
        text += makeLocToken("LevelUnderLevel", "%s %s", levelName(l).c_str(), top.c_str());
    } else {
        text += levelName(l);
    }
    return text + kColourEnd;
}

// Gives one line with its newline. With 5 needed and 2 done it holds "$$Kill$$ 5 ", the name with
// its ending and "(2 $$killed$$)"; from 5 done on, the completed token replaces the count. A
// single kill shows no number, and nothing is said of progress before the first kill.
std::string QuestBase::describeKillTarget(const QuestTarget& target) const {
    const MonsterTypeDefinition* t = target.monsterType;
    const bool special = isUniqueOrLegend(t);
    std::string text = "$$Kill$$ ";
    if (target.needed > 1) text += std::to_string(target.needed) + " ";
    // rarity here and baseName below are read only behind special, which therefore has to be false
    // for a missing type; monsterName() copes with that case itself.
    if (special) text += monsterColour(t->rarity);
    text += monsterName(t);
    if (special) text += kColourEnd;
    text += pluralEnding(target.needed);
    if (special) text += " (" + t->baseName + ")";
    if (!targets.empty() && target.done > 0) {
        if (target.done < target.needed)
            text += "(" + std::to_string(target.done) + " $$killed$$)";
        else
            text += "$$QuestTextPartCompleted$$";
    }
    return text + "\n";
}

std::string QuestBase::describeRewardItem() const {
    if (!rewardItem) return std::string();
    int32_t rarity = ItemRarity::Normal;
    // The last flag set wins, so the order of these tests is the ranking: an item with both Unique
    // and Legendary set takes the legendary colour.
    if (rewardItem->getInt("Unique") != 0) rarity = ItemRarity::Unique;
    if (rewardItem->getInt("Artifact") != 0) rarity = ItemRarity::Artifact;
    if (rewardItem->getInt("Legendary") != 0) rarity = ItemRarity::Legendary;
    const std::string colour = gGameData ? gGameData->itemColorCode[rarity] : std::string();
    return colour + std::string(rewardItem->getString("Name")) + kColourEnd;
}

// Assembles the title from left to right: the marker for a player on a quest level, the type's own
// token, the state, then the level number. simple leaves out the marker and the state, but not the
// level number.
void QuestBase::buildTitle(std::string& out, bool simple, int32_t playerLevel, bool showEmptySlot, bool showLevel) {
    out.clear();
    // isEmpty() has to come first, as definition is read only once it has said no. A quest that
    // needs a monster type and has none is shown as an empty slot too.
    if (isEmpty() || (!monsterType && definition->needsMonsterType)) {
        if (showEmptySlot) out = makeLocToken("QuestSlotEmpty");
        return;
    }
    // A playerLevel of -1 switches the marker off, and a failed or completed quest does not get
    // it. Either of the quest's two levels counts as being there.
    if (!simple && playerLevel != -1 && !failed && !isComplete() &&
        (playerLevel == getWorldLevel() || playerLevel == getSecondaryLevel()))
        out += makeLocToken("QuestTitlePlayerInQuestLevel");
    const std::string k = getTitleText();
    if (k.empty()) return;
    using namespace QuestType;
    const MonsterTypeDefinition* m = getTargetMonsterType(0);
    bool lastRow = false;
    if (questType == Recruit) {
        if (simple) {
            // Returns at once, so the level number does not follow even with showLevel set.
            out = makeLocToken("QuestTitleRecruitSimple");
            return;
        }
        out += makeLocToken(k);
        lastRow = true;
    }
    if (!lastRow) {
        switch (questType) {
            case MonsterQuestItem:
                // The last two arguments touch, so the ending lands on the item and not on the
                // monster: a goal of 3 gives 3, the monster's name, then the item's name with
                // pluralEnding(3).
                out += makeLocToken(k, "%d %s %s%s", goal, monsterName(m).c_str(), questItemNameOf(m).c_str(),
                                    pluralEnding(goal).c_str());
                break;
            case DeadlyPoison:
                // The simple form looks the name up from npcIndex; the other asks the quest for
                // its NPC 0.
                if (simple) {
                    std::string name;
                    getNpcName(name, npcIndex);
                    out += makeLocToken(k, "%s", name.c_str());
                } else {
                    out += makeLocToken(k, "%s", getQuestNpcName(0).c_str());
                }
                break;
            case Petrify:
            case Illness:
            case Plague:
            case RescueNpc:
            case Debt:
            case Evidence:
            case Renegade:
            case RenegadeAttack:
            case GhostRevenge:
            case Escort:
                out += makeLocToken(k, "%s", getQuestNpcName(0).c_str());
                break;
            case LevelQuestItem:
                out += makeLocToken(k, "%d %s %s", goal, getTargetName(goal).c_str(), getQuestNpcName(0).c_str());
                break;
            case PoisonedSupply:
                // Here and for Revenge, npcIndex and not textVariant picks from textList. An index
                // outside the list leaves that argument empty but keeps the title.
                out += makeLocToken(k, "%s", listEntry(definition->textList, npcIndex).c_str());
                break;
            case Revenge:
                out += makeLocToken(k, "%s %s", getQuestNpcName(0).c_str(),
                                    listEntry(definition->textList, npcIndex).c_str());
                break;
            case KillMonsterGroup:
            case Boss:
            case TownAttack:
                // One coloured name without number or plural, however high the goal is.
                out += makeLocToken(k, "%s", describeMonsterAddition(0, true, false, false, 1).c_str());
                break;
            case Meeting:
                out += makeLocToken(k, "%s %s", describeMonsterAddition(0, true, false, false, 1).c_str(),
                                    describeMonsterAddition(1, true, false, false, 1).c_str());
                break;
            case Uprising:
            case WarAgainstBarbarians:
                // The count of 2 is there only to get the plural name; no number goes into the
                // title.
                out += makeLocToken(k, "%s", describeMonsterAddition(0, true, false, true, 2).c_str());
                break;
            case ClearLevel:
                out += makeLocToken(k, "%d %s", goal, levelName(getWorldLevel()).c_str());
                break;
            case ScoutLocation:
                out += makeLocToken(k, "%s", levelName(getWorldLevel()).c_str());
                break;
            case Kidnapping:
                // The key's spelling is what the translations use.
                if (failed)
                    out += makeLocToken("QuestTitleKindappingFailed");
                else
                    out += makeLocToken(k, "%s", getQuestNpcName(0).c_str());
                break;
            case Trigger:
                out +=
                    makeLocToken(k, "%s %s", getQuestNpcName(0).c_str(), entryName(definition->triggerObject).c_str());
                break;
            case Delivery:
                // NPC 1, while the other cases that call getQuestNpcName() ask for NPC 0.
                out += makeLocToken(k, "%s", getQuestNpcName(1).c_str());
                break;
            case MonsterScout:
            case MonsterHunter:
                out += makeLocToken(k, "%s", monsterName(m).c_str());
                break;
            case Siege:
            case TreasureMap:
            case Infestation:
            case Thief:
            case TutorialEquipWeapon:
            case TutorialUseSlot:
            case TutorialInvestigateHouse:
            case TutorialTalkToQuestGivers:
            case TutorialTalkToVendors:
            case TutorialCovenantTrade:
            case TutorialGetQuest:
                out += makeLocToken(k);
                break;
            default:
                // Types without a case of their own take the counted monster form after the
                // switch.
                lastRow = true;
                break;
        }
    }
    if (lastRow) {
        // A MonsterQuest counts by its first target; the goal is used for the other types and for
        // an empty target list. A unique or legend is titled without the number, so its token
        // carries one argument instead of two.
        const int32_t n = questType == MonsterQuest && !targets.empty() ? targets[0].needed : goal;
        if (isUniqueOrLegend(m))
            out += makeLocToken(k, "%s", describeMonsterAddition(0, true, false, false, 1).c_str());
        else
            out += makeLocToken(k, "%d %s", n, describeMonsterAddition(0, true, false, true, n).c_str());
    }
    if (!simple) {
        // The first match wins: a quest that is both complete and failed reads as completed, and
        // the optional note shows only while the quest is still open.
        if (isComplete())
            out += " " + makeLocToken("QuestCompleted");
        else if (failed)
            out += " " + makeLocToken(obsolete ? "QuestObsolete" : "QuestFailed");
        else if (definition->optional)
            out += " ($$QuestOptionalShort$$)";
    }
    if (showLevel && getWorldLevel() > 0) out += makeLocToken("QuestLevelInTitle", "%d", worldLevel);
}

// Tells how much is left, not how much is done. Callers must expect an empty text: an empty quest,
// one without the monster type it needs, and types with nothing to count all give none.
void QuestBase::buildProgressText(std::string& out, bool full) {
    out.clear();
    if (isEmpty()) return;
    using namespace QuestType;
    // A siege takes its monster from the definition's own monsterType instead of the first target.
    const MonsterTypeDefinition* m =
        questType == Siege && gGameData ? gGameData->findMonsterType(definition->monsterType) : getTargetMonsterType(0);
    if (!m && definition->needsMonsterType) return;
    // Wide, then held in range: counts from data or a record may be anything.
    const int64_t left = questType == MonsterQuest && !targets.empty() ? int64_t(targets[0].needed) - targets[0].done
                                                                       : int64_t(goal) - progress;
    // A goal of 2147483647 with a progress of -1 leaves 2147483648, one more than int32_t holds,
    // and becomes 2147483647. The lower bound is not 0: 7 counted towards a goal of 5 gives -2.
    const int32_t r = int32_t(std::clamp<int64_t>(left, INT32_MIN, INT32_MAX));
    // Only the short form turns into the reason for the failure; the full form goes on and gives
    // the count for a failed quest as well.
    if (failed && !full) {
        if (obsolete)
            out = makeLocToken("QuestProgressObsolete");
        else
            buildFailureText(out);
        return;
    }
    if (isOneOf(questType, {MonsterQuestItem, DeadlyPoison, Plague, Petrify, Illness})) {
        // The ending follows what is left and not the goal: with a goal of 10 and a progress of 7,
        // r is 3 and the item gets pluralEnding(3).
        out = full ? makeLocToken("QuestProgressMonsterItemFull", "%d %s %s%s", r, monsterName(m).c_str(),
                                  questItemNameOf(m).c_str(), pluralEnding(r).c_str())
                   : makeLocToken("QuestProgressMonsterItemPartial", "%d", r);
    } else if (isOneOf(questType, {LevelQuestItem, PoisonedSupply})) {
        out = full ? makeLocToken("QuestProgressLevelItemFull", "%d %s", r, getTargetName(r).c_str())
                   : makeLocToken("QuestProgressLevelItemPartial", "%d", r);
    } else if (isOneOf(questType, {KillMonsterGroup, Meeting})) {
        int32_t n = 0;
        // Each comparison adds 0 or 1, so n counts the targets still open and not the kills: 3 of
        // 3, 1 of 4 and 0 of 2 give 2.
        for (const QuestTarget& target : targets) n += target.done < target.needed;
        out = makeLocToken(full ? "QuestProgressMonsterGroupFull" : "QuestProgressMonsterGroupPartial", "%d %s", n,
                           pluralEnding(n).c_str());
    } else if (questType == ClearLevel) {
        out = makeLocToken("QuestProgressClearLevel", "%d %s", r, pluralEnding(r).c_str());
    } else if (questType == Infestation) {
        out = makeLocToken("QuestProgressInfestation", "%d %s", r, pluralEnding(r).c_str());
    } else if (isOneOf(questType, {ScoutLocation, Renegade, Escort, TreasureMap, GhostRevenge, Revenge,
                                   UniqueMonsterSpotted, Kidnapping, RenegadeAttack, Assassin, MonsterScout,
                                   WarAgainstBarbarians, Trigger, MonsterHunter}) ||
               definition->boss || !definition->needsMonsterType) {
        // out is still empty from the clear at the top. This test stands after the counted types,
        // so those keep their count even when the definition is a boss or needs no monster type.
        return;
    } else {
        out = full ? makeLocToken("QuestProgressKillMonsterFull", "%d %s", r,
                                  describeMonsterAddition(0, true, false, true, r).c_str())
                   : makeLocToken("QuestProgressKillMonsterPartial", "%d", r);
    }
}

void QuestBase::buildFailureText(std::string& out) const {
    // Indexed by failReason, so the rows must stand in the order of QuestFailReason. A new reason
    // needs its row here: with too few rows the array ends in null pointers, which must not be
    // appended to a string.
    static const char* const kReasons[QuestFailReason::Count] = {"",
                                                                 "$$QuestFailGiverKilled$$",
                                                                 "$$QuestFailNpcDied$$",
                                                                 "$$QuestFailNpcGaveUp$$",
                                                                 "$$QuestFailEnemyObjective$$",
                                                                 "$$QuestFailNpcSolved$$",
                                                                 "$$QuestFailCovenantSolved$$",
                                                                 "$$QuestFailPlayerKilled$$",
                                                                 "$$QuestFailNpcRenegade$$"};
    out = makeLocToken("QuestProgressFailed");
    if (failReason != 0) {
        out += " ^c001(";
        // A reason outside the table, such as -1, is kept from indexing it and leaves the brackets
        // empty.
        if (failReason > 0 && failReason < QuestFailReason::Count) out += kReasons[failReason];
        out += ")^c145";
    }
    out += "\n";
}

void QuestBase::buildQuestionText(std::string& out) {
    out.clear();
    if (!definition || definition->questionFormat.empty()) return;
    const std::string& q = definition->questionFormat;
    // The cost is already formatted as text here, so the token takes it as %s and not as a number.
    if (questType == QuestType::Kidnapping)
        out = makeLocToken(q, "%s %s", getQuestNpcName(0).c_str(), formatMoneyLong(cost).c_str());
    else
        out = makeLocToken(q);
}

// An empty out means there is no answer i, whether the index lies outside the list or the entry
// there is blank.
void QuestBase::getAnswerOption(int32_t i, std::string& out) {
    out.clear();
    if (!definition) return;
    const std::string a = listEntry(definition->answerFormat, i);
    if (a.empty()) return;
    // The same two arguments in the same order as in the question, so that both texts can use the
    // name and the sum.
    if (questType == QuestType::Kidnapping)
        out = makeLocToken(a, "%s %s", getQuestNpcName(0).c_str(), formatMoneyLong(cost).c_str());
    else
        out = makeLocToken(a);
}

// Tries the most specific key first and returns it only if it has a translation: the parent's
// entry name, then the parent's type name, then the plain key. For a key "Start" and a parent
// entry "Wolves", "StartFromWolves" comes first.
std::string QuestBase::getAnnounceKey(const QuestBase* parentQuest) const {
    const std::string key = definition ? definition->announceText : std::string();
    if (!parentQuest) return key;
    if (gLocalizationSystem) {
        const DatabaseEntry* parentEntry = parentQuest->definition ? parentQuest->definition->getEntry() : nullptr;
        if (parentEntry) {
            const std::string byEntry = key + "From" + parentEntry->name;
            if (gLocalizationSystem->hasTranslation(byEntry)) return byEntry;
        }
        const std::string byType = key + "From" + questTypeName(parentQuest->questType);
        if (gLocalizationSystem->hasTranslation(byType)) return byType;
    }
    // Also reached without a localisation system, when no variant can be tested; the plain key is
    // returned unchecked.
    return key;
}
