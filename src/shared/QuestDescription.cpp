// The full text of a quest as the quest log and the givers show it: title,
// the paragraph of its kind, time left, location, level, progress, where to
// return, rewards and the conditions under which it fails.
#include <algorithm>

#include "engine/data/DatabaseEntry.h"
#include "engine/data/LocalizationTokens.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterArchetypeDefinition.h"
#include "gamedata/MonsterTypeDefinition.h"
#include "gamedata/QuestDefinition.h"
#include "shared/MoneyTexts.h"
#include "shared/QuestBase.h"

namespace {
// An index outside the list, negative ones included, gives an empty string, so callers can pass
// npcIndex without checking it first.
std::string listEntry(const std::vector<std::string>& list, int32_t index) {
    return index >= 0 && size_t(index) < list.size() ? list[size_t(index)] : std::string();
}

std::string monsterName(const MonsterTypeDefinition* type) { return type ? type->name : std::string(); }
std::string baseNameOf(const MonsterTypeDefinition* type) { return type ? type->baseName : std::string(); }
// Both the type and its archetype may be null; either one missing gives an empty name.
std::string questItemNameOf(const MonsterTypeDefinition* type) {
    return type && type->archetype ? type->archetype->questItemName : std::string();
}
std::string entryName(const DatabaseEntry* entry) { return entry ? entry->getString("Name") : std::string(); }

// Builds a $$...$$ token around the table's name for the type. The token goes into the text as it
// is; nothing in this function looks it up.
std::string npcTypeToken(int32_t type) { return "$$NpcType" + gNpcTypeTable.nameAt(type) + "$$"; }

// The tutorial lines of targets 0..: each marked done when its target is.
void appendTutorialLines(std::string& d, const std::vector<QuestTarget>& targets,
                         const std::vector<std::string>& lines) {
    // Lines and targets pair up by position, so the order of the lines must follow the order of
    // the targets. With targets[2].done at 1, the third line gets the completed mark. The loop
    // runs over the lines: one without a target is still shown, just unmarked.
    for (size_t i = 0; i < lines.size(); ++i) {
        d += lines[i];
        if (i < targets.size() && targets[i].done > 0) d += " $$QuestTextPartCompleted$$";
        d += "\n";
    }
}
}  // namespace

// Collects the text in a local string and hands it to out at the end, or early when the quest has
// no text of its own. playerLevel affects the XP and reputation shown, now the time left. The
// result still holds $$...$$ tokens.
void QuestBase::buildDescription(std::string& out, int32_t playerLevel, const GameClock& now) {
    out.clear();
    // Leaves out empty for an empty quest, or for one whose definition needs a monster type it
    // does not have. isEmpty() has to come first, as definition is dereferenced without a null
    // check from here on.
    if (isEmpty() || (!monsterType && definition->needsMonsterType)) return;
    std::string d;
    buildTitle(d, false, -1, true, false);
    d += "\n\n";
    const std::string k = getText();
    // Without a text the description ends after the title and its blank line: no location,
    // progress or rewards follow.
    if (k.empty()) {
        out = d;
        return;
    }
    using namespace QuestType;
    // May be null for definitions that need no monster type; the name helpers above turn that into
    // empty strings.
    const MonsterTypeDefinition* m = getTargetMonsterType(0);
    const std::string npc0 = getQuestNpcName(0);
    // The return value is dropped. The member worldLevel is read further down to decide on the
    // location line, so keep this call ahead of that test.
    getWorldLevel();
    const bool uniqueM = isUniqueOrLegend(m);
    // Asks for the general "$$Kill$$" sentence after the switch. Recruit, Uprising and kinds
    // without a case of their own set it.
    bool killLine = false;
    if (questType == Recruit) {
        seedRandom();
        const std::string className = gGameData ? gGameData->getClassName(0, false) : std::string();
        // The rank ending follows the number with no space between them, so both form one word in
        // the text.
        d += makeLocToken(k, "%s %d%s %s", npc0.c_str(), recruitLevel, rankEnding(recruitLevel).c_str(),
                          className.c_str());
        killLine = true;
    } else {
        switch (questType) {
            case MonsterQuestItem:
                d += makeLocToken(k, "%d %s %s%s %s %s", goal, monsterName(m).c_str(), questItemNameOf(m).c_str(),
                                  pluralEnding(goal).c_str(), npc0.c_str(), describeRewardItem().c_str());
                break;
            // These three take the person first and the item last. Plague below passes the same
            // values with the person at the end, so the two groups cannot share a call.
            case DeadlyPoison:
            case Petrify:
            case Illness:
                d += makeLocToken(k, "%s %d %s %s%s", npc0.c_str(), goal, monsterName(m).c_str(),
                                  questItemNameOf(m).c_str(), pluralEnding(goal).c_str());
                break;
            case Plague:
                d += makeLocToken(k, "%d %s %s%s %s", goal, monsterName(m).c_str(), questItemNameOf(m).c_str(),
                                  pluralEnding(goal).c_str(), npc0.c_str());
                break;
            case Kidnapping:
                // Once failed, a fixed text replaces the quest's own, and neither the monster nor
                // the person is named.
                if (failed) {
                    d += makeLocToken("QuestTextKidnappingFailed");
                } else {
                    const std::string pronoun =
                        makeLocToken(npcMale[0] ? "QuestMalePronounKidnapping" : "QuestFemalePronounKidnapping");
                    d += makeLocToken(k, "%s %s %s", describeMonsterAddition(0, true, true, false, 1).c_str(),
                                      npc0.c_str(), pronoun.c_str());
                }
                break;
            case Siege:
            case Infestation:
                d += makeLocToken(k, "%d", goal);
                break;
            case LevelQuestItem:
                d += makeLocToken(k, "%d %s %s %s %s", goal, getTargetName(goal).c_str(), npc0.c_str(),
                                  describeRewardItem().c_str(), describeLevelCondition(false, false).c_str());
                break;
            // Here npcIndex picks an entry of the definition's textList instead of a person's
            // name; an index outside it leaves that part empty.
            case PoisonedSupply:
                d += makeLocToken(k, "%s %d %s", listEntry(definition->textList, npcIndex).c_str(), goal,
                                  getTargetName(goal).c_str());
                break;
            case KillMonsterGroup:
                d += makeLocToken(k, "%s", describeMonsterAddition(0, true, false, false, 1).c_str());
                // Adds one piece per target straight after the paragraph. Meeting below does the
                // same, but puts a blank line in between.
                for (const QuestTarget& target : targets) d += describeKillTarget(target);
                break;
            case Meeting:
                d += makeLocToken(k, "%s %s %s", describeMonsterAddition(0, true, true, false, 1).c_str(),
                                  describeMonsterAddition(1, true, true, false, 1).c_str(),
                                  describeLevelCondition(false, false).c_str());
                d += "\n\n";
                for (const QuestTarget& target : targets) d += describeKillTarget(target);
                break;
            case RescueNpc:
            case Evidence:
                d += makeLocToken(k, "%s", npc0.c_str());
                break;
            case Escort:
                d += makeLocToken(k, "%s %s %s", npc0.c_str(), describeLevelCondition(false, false).c_str(),
                                  describeLevelCondition(false, true).c_str());
                break;
            case Trigger:
                d += makeLocToken(k, "%s %s", entryName(definition->triggerObject).c_str(),
                                  describeLevelCondition(false, false).c_str());
                break;
            // The one case in this switch that names person 1; the others that name a person use
            // person 0.
            case Delivery:
                d += makeLocToken(k, "%s %s", getQuestNpcName(1).c_str(), describeRewardItem().c_str());
                break;
            case ClearLevel:
                d += makeLocToken(k, "%s %d", describeLevelCondition(true, false).c_str(), goal);
                break;
            case ScoutLocation:
                d += makeLocToken(k, "%s", describeLevelCondition(true, false).c_str());
                break;
            // The monster is described twice, with a different third flag, because the text
            // mentions it in two places.
            case UniqueMonsterSpotted:
                d += makeLocToken(k, "%s %s %s", describeMonsterAddition(0, true, true, false, 1).c_str(),
                                  describeLevelCondition(true, false).c_str(),
                                  describeMonsterAddition(0, true, false, false, 1).c_str());
                break;
            case Assassin:
                d += makeLocToken(k, "%s", describeMonsterAddition(0, true, true, false, 1).c_str());
                break;
            case MonsterScout:
                d += makeLocToken(k, "%s", monsterName(m).c_str());
                break;
            case MonsterHunter:
                d += makeLocToken(k, "%s %s", monsterName(m).c_str(), describeLevelCondition(true, false).c_str());
                break;
            case Renegade:
            case RenegadeAttack: {
                // The token names are put together from gender, stem and a digit: a male Renegade
                // gives QuestMalePronounRenegade1 and QuestMalePronounRenegade2. A search for the
                // full names will not lead here, so keep the parts in step with the localization
                // keys.
                const std::string stem = questType == Renegade ? "Renegade" : "RenegadeAttack";
                const std::string gender = npcMale[0] ? "QuestMalePronoun" : "QuestFemalePronoun";
                d += makeLocToken(k, "%s %s %s", npc0.c_str(), makeLocToken(gender + stem + "1").c_str(),
                                  makeLocToken(gender + stem + "2").c_str());
                break;
            }
            // The base name is passed twice over, once to choose its article and once as the noun
            // itself.
            case GhostRevenge:
                d += makeLocToken(k, "%s %s %s %s", npc0.c_str(),
                                  describeMonsterAddition(0, true, false, false, 1).c_str(),
                                  indefiniteArticle(baseNameOf(m)).c_str(), baseNameOf(m).c_str());
                break;
            case Revenge:
                d += makeLocToken(k, "%s %s %s %s", describeMonsterAddition(0, true, false, false, 1).c_str(),
                                  listEntry(definition->textList, npcIndex).c_str(),
                                  indefiniteArticle(baseNameOf(m)).c_str(), baseNameOf(m).c_str());
                break;
            case TreasureMap:
                d += makeLocToken(k, "%s %s", npc0.c_str(), describeLevelCondition(true, false).c_str());
                break;
            case TutorialEquipWeapon:
            case TutorialUseSlot:
            case TutorialCovenantTrade:
            case TutorialGetQuest:
            case Thief:
                d += makeLocToken(k);
                break;
            case TutorialInvestigateHouse:
                d += makeLocToken(k);
                // Six lines for targets 0 to 5. Moving one would put the completed mark on the
                // wrong part of the house.
                appendTutorialLines(
                    d, targets,
                    {"$$QuestTextHouseGate$$", "$$QuestTextHouseLifestone$$", "$$QuestTextHousePedestal$$",
                     "$$QuestTextHouseStash$$", "$$QuestTextHouseBookshelf$$", "$$QuestTextHouseCovStash$$"});
                break;
            case TutorialTalkToQuestGivers:
            case TutorialTalkToVendors: {
                d += makeLocToken(k);
                std::vector<std::string> lines;
                // The order of the types is the order of the targets, three for quest givers and
                // five for vendors, since appendTutorialLines matches them by position.
                const std::vector<int32_t> types =
                    questType == TutorialTalkToQuestGivers
                        ? std::vector<int32_t>{NpcType::Warmaster, NpcType::Apothecary, NpcType::Steward}
                        : std::vector<int32_t>{NpcType::VendorBasic, NpcType::VendorWeapon, NpcType::VendorArmor,
                                               NpcType::VendorGuard, NpcType::Gambler};
                for (int32_t type : types)
                    lines.push_back(
                        makeLocToken("QuestTextTutorialTalkTo", "$$NpcType%s$$", gNpcTypeTable.nameAt(type).c_str()));
                appendTutorialLines(d, targets, lines);
                break;
            }
            case WarAgainstBarbarians:
                d += makeLocToken(k, "%s", describeMonsterAddition(0, true, false, true, 2).c_str());
                break;
            case MonsterQuest: {
                // The number comes from the first target's needed count, not from goal, and is 0
                // when there are no targets.
                const int32_t n = targets.empty() ? 0 : targets[0].needed;
                d += makeLocToken(k, "%s %d", describeMonsterAddition(0, true, false, true, n).c_str(), n);
                break;
            }
            // The monster is described for a fixed count of 2 whatever the goal is; the goal
            // itself is passed as a separate number.
            case KillMonsters:
                d += makeLocToken(k, "%s %d", describeMonsterAddition(0, true, false, true, 2).c_str(), goal);
                break;
            case Boss:
            case TownAttack:
                d += makeLocToken(k, "%s", describeMonsterAddition(0, true, false, false, 1).c_str());
                break;
            case Debt:
                d += makeLocToken(k, "%s %s", npc0.c_str(), getPronoun(npcMale[0]).c_str());
                break;
            case Uprising:
                d += makeLocToken(k, "%s %s", describeMonsterAddition(0, true, false, true, 2).c_str(),
                                  describeLevelCondition(true, false).c_str());
                // The kill sentence follows in the same paragraph, so a space has to part it from
                // the quest's own text.
                d += " ";
                killLine = true;
                break;
            // A kind without a case shows the kill sentence alone. Its text k is not printed, yet
            // it must not be empty, or the function would have returned above.
            default:
                killLine = true;
                break;
        }
    }
    if (killLine) {
        d += "$$Kill$$ ";
        // A boss is named without a number. For another quest with goal 5 the line starts
        // "$$Kill$$ 5 " and goes on with the monster; a unique or legend also gets its base name
        // in brackets.
        if (!definition->boss) d += std::to_string(goal) + " ";
        d += describeMonsterAddition(0, true, false, true, goal);
        if (uniqueM) d += " (" + baseNameOf(m) + ")";
        d += ".";
    }

    d += "\n\n";
    // Time left needs a definition that shows it, a limit above 0 and a quest not yet complete.
    if (definition->showTime && definition->maxTime > 0.0f && !isComplete())
        d += "$$TimeLeft$$: " + formatSeconds(getTimeLeft(now), true, 0.05f) + "\n";
    // A worldLevel of -1 drops the location line. KillMonsters is tested before the boss flag, so
    // it reads "possible" even when its definition is a boss.
    if (worldLevel != -1) {
        if (questType == KillMonsters)
            d += "$$PossibleLocation$$: ";
        else if (definition->boss || questType == ClearLevel || questType == ScoutLocation)
            d += "$$Location$$: ";
        else
            d += "$$KnownLocation$$: ";
        d += describeLevelCondition(false, false) + "\n";
    }
    // A level of 0 or below counts as not set and is not shown.
    if (level > 0 && !definition->hideLevel) d += "$$QuestLevel$$: " + std::to_string(level) + "\n";
    if (definition->optional) d += "\n$$QuestOptional$$\n";
    if (hasStarted()) {
        if (isComplete()) {
            d += "$$ProgressCompleted$$\n";
        } else {
            std::string line;
            // Built in a string of its own and then appended, so the text gathered so far is not
            // handed over.
            buildProgressText(line, false);
            d += line;
        }
    }
    d += "\n";
    // The first match wins: the definition's own talk-to text, then a monster, then a specific
    // person, and last any person of the return type. Nothing is said when the quest needs no
    // return.
    if (definition->returnForReward) {
        if (!definition->talkToText.empty()) {
            d += makeLocToken(definition->talkToText, "%s %s %s %s", npc0.c_str(),
                              describeLevelCondition(false, false).c_str(),
                              describeMonsterAddition(1, false, false, false, 1).c_str(), getQuestNpcName(1).c_str());
        } else if (definition->returnToMonster) {
            d += makeLocToken("TalkToMonster", "%s %s", describeMonsterAddition(1, false, false, false, 1).c_str(),
                              describeLevelCondition(false, false).c_str());
        } else if (definition->returnToSpecificNpc) {
            // The two quest item kinds use the "in town" text, which takes no location; Revenge
            // has its own text, also without one.
            if (questType == Revenge)
                d += makeLocToken("TalkToRevenge", "%s", npc0.c_str());
            else if (questType == MonsterQuestItem || questType == LevelQuestItem)
                d += makeLocToken("TalkToSpecificNpcInTown", "%s", npc0.c_str());
            else
                d += makeLocToken("TalkToSpecificNpc", "%s %s", npc0.c_str(),
                                  describeLevelCondition(false, false).c_str());
        } else {
            d += makeLocToken("TalkToNpcType", "%s", npcTypeToken(definition->returnNpcType).c_str());
        }
    }

    // XP is shown as this player would get it: a reward of 200 with a multiplier of 0.5 reads 100.
    // Without game data the multiplier is 1. Money is not scaled.
    const float levelMult = gGameData ? gGameData->levelDifferenceMult(level, playerLevel, true) : 1.0f;
    const int32_t xp = saturateToInt(double(levelMult * float(xpReward)));
    const int32_t money = moneyReward;
    // Worked out in double so that a large goal cannot overflow int32 before the value is
    // saturated. A base of 100 with 10 per count and goal 5 gives 150.
    const int32_t score = saturateToInt(double(definition->scoreBase) + double(definition->scorePerCount) * goal);
    const int32_t reputation = getReputationReward(playerLevel);
    const bool chest = definition->chestReward != nullptr;
    // Reputation is tested against 0 rather than for being positive, so a loss is listed too.
    if (xp > 0 || money > 0 || score > 0 || reputation != 0 || definition->armorReward || definition->weaponReward ||
        chest || definition->teleportStoneReward) {
        std::vector<std::string> parts;
        // One reward is enough to get here, so each part is tested again before it is listed.
        if (xp != 0) parts.push_back(formatGroupedNumber(xp) + " $$XP$$");
        if (score != 0) parts.push_back(formatGroupedNumber(score) + " $$Score$$");
        if (money != 0) parts.push_back(formatMoneyLong(money));
        if (reputation != 0) parts.push_back(formatGroupedNumber(reputation) + " $$Reputation$$");
        // A secret or sold item hides the armor and weapon entries; XP, score, money, reputation,
        // chest and teleport stone stay visible.
        const bool secret = definition->itemRewardSecret || definition->sellItem;
        if (definition->armorReward && !secret) parts.push_back("$$RandomArmorReward$$");
        if (definition->weaponReward && !secret) parts.push_back("$$RandomWeaponReward$$");
        if (chest) parts.push_back(entryName(definition->chestReward));
        if (definition->teleportStoneReward) parts.push_back("$$TeleportStoneRecharged$$");
        d += "$$Reward$$: ";
        // The separator goes before every part but the first, giving "A & B & C" with none left
        // over at the end.
        for (size_t i = 0; i < parts.size(); ++i) d += (i ? " & " : "") + parts[i];
        d += "\n";
    }
    // Kinds not named here end without a line on how they fail.
    if (questType == Recruit)
        d += "$$FailConditionsRecruit$$";
    else if (questType == RescueNpc || questType == Escort || questType == Kidnapping)
        d += "$$FailConditionsRescue$$";
    else if (questType == Delivery)
        d += "$$FailConditionsDelivery$$";
    out = d;
}
