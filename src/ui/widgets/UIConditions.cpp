// The named conditions a menu file gives its widgets, and the entity and
// covenant a widget looks at. Each call reads the game afresh.
#include <cmath>

#include "engine/console/CommandSystem.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/ColorSystem.h"
#include "engine/core/PlatformSystem.h"
#include "engine/core/StringUtils.h"
#include "engine/core/TextParser.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "gamedata/CharacterClass.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/NameTables.h"
#include "ui/widgets/UIClientAccess.h"
#include "ui/widgets/UINameTables.h"
#include "ui/widgets/UIWidget.h"
#include "ui/widgets/UIWidgetHost.h"

namespace {
// Gives null both when the variable system is absent and when the name is unknown. The helpers
// below turn that null into false, an empty string or 0, so callers can't tell a missing variable
// from an unset one.
UserVar* findVar(const char* name) { return gUserVarSystem ? gUserVarSystem->findVar(name) : nullptr; }
bool varTrue(const char* name) {
    UserVar* var = findVar(name);
    return var && var->boolValue();
}
std::string varText(const char* name) {
    UserVar* var = findVar(name);
    return var ? var->value : std::string();
}
int32_t varInt(const char* name) {
    UserVar* var = findVar(name);
    return var ? var->intValue : 0;
}

bool heroClassIs(const char* className) {
    if (!uiClient().hasHero() || !gGameData) return false;
    // The name becomes an index first, and a negative index is refused before the comparison, so a
    // failed lookup can't match a hero whose class number happens to be negative too.
    const int32_t index = gGameData->findCharacterClassIndex(className);
    return index >= 0 && uiClient().number(UINumber::HeroClass, 0, 0, {}) == index;
}

// The minimum character level of a world difficulty.
int32_t difficultyMinLevel(int32_t d) {
    // An out-of-range difficulty gives 0, which means no minimum. The check must come before the
    // cast, because a negative value turned into size_t would index far outside the table.
    if (!gGameData || d < 0 || d >= WorldDifficultyLevel::Count) return 0;
    return gGameData->difficultyMonsterLevelStart[size_t(d)];
}

// Both bounds are inclusive, and with no selected entity the result is false whatever the range.
bool rarityIn(int32_t low, int32_t high) {
    UIEntityInfo e;
    return uiClient().entity(UIEntity::Selected, 0, e) && e.rarity >= low && e.rarity <= high;
}

bool equipmentAny(int32_t state) {
    if (!uiClient().hasHero()) return false;
    // One matching slot is enough. The same 18 slots are walked by NothingEquipped below, so the
    // two loops must change together.
    for (int32_t slot = 0; slot < 18; ++slot)
        if (uiClient().number(UINumber::EquipmentState, slot, 0, {}) == state) return true;
    return false;
}

const DatabaseEntry* adventureEntry(const std::string& name) {
    return gDatabase && !name.empty() ? gDatabase->findEntry(name) : nullptr;
}

// Either enough levels or having the beat variable set opens the difficulty. With no game data the
// minimum is 0 and a missing level variable also reads 0, so 0 >= 0 lets the character in.
bool canPlayAt(int32_t difficulty, const char* beatVar) {
    return varInt("ParsedCharacterLevel") >= difficultyMinLevel(difficulty) || varTrue(beatVar);
}
}  // namespace

int32_t UIWidget::languageProviderCount() { return gUIWidgetHost ? gUIWidgetHost->supportedLanguageCount() : 0; }
bool UIWidget::haveUserAdventureSave() { return gUIWidgetHost && gUIWidgetHost->haveUserAdventureSave(); }
bool UIWidget::showingItems() { return gUIWidgetHost && gUIWidgetHost->showingItems(); }

// ---- The widget's entity and covenant ----

bool UIWidget::getTargetEntity(UIEntityInfo& out) {
    // This is a test on enum order, so every kind that names an entity has to stay between
    // PlayerServer and PartyMember. Outside that span out is left untouched.
    if (entityType < UIEntity::PlayerServer || entityType > UIEntity::PartyMember) return false;
    return uiClient().entity(entityType, entityIndex, out);
}

// Covenant kinds resolve directly to a covenant, while the remaining kinds go through the entity
// they name and take the covenant it belongs to. The result is false when either step fails, so
// out may be used only after a true return.
bool UIWidget::getTargetCovenant(UICovenantInfo& out) {
    UIClientAccess& client = uiClient();
    switch (entityType) {
        case UIEntity::PlayerCovenant:
            return client.covenant(UIClientAccess::kPlayerCovenant, out);
        case UIEntity::PlayerCovenantServer:
        case UIEntity::EnemyCovenant:
        case UIEntity::SortedCovenantByPower: {
            // The index can be a raw entityIndex or a rank lookup, neither of which has been
            // checked, so both ends are tested here before the client is asked.
            const int32_t index = getTargetCovenantIndex();
            return index >= 0 && index < client.number(UINumber::CovenantCount, 0, 0, {}) &&
                   client.covenant(index, out);
        }
        case UIEntity::Client:
            return false;
        default: {
            UIEntityInfo e;
            // A negative covenant number means the entity has none.
            if (!getTargetEntity(e) || e.covenant < 0) return false;
            if (e.covenant >= client.number(UINumber::CovenantCount, 0, 0, {})) return false;
            return client.covenant(e.covenant, out);
        }
    }
}

// Callers must range-check the result, since EnemyCovenant hands back entityIndex as it is. Entity
// kinds give -1 here even when getTargetCovenant would find a covenant through the entity.
int32_t UIWidget::getTargetCovenantIndex() {
    UIClientAccess& client = uiClient();
    switch (entityType) {
        case UIEntity::PlayerCovenant:
        case UIEntity::PlayerCovenantServer: {
            UICovenantInfo own;
            return client.covenant(UIClientAccess::kPlayerCovenant, own) ? own.index : -1;
        }
        case UIEntity::EnemyCovenant:
            return entityIndex;
        case UIEntity::SortedCovenantByPower:
            return client.number(UINumber::PowerRankCovenant, entityIndex, 0, {});
        default:
            return -1;
    }
}

int32_t UIWidget::levelDifference() {
    UIEntityInfo e;
    if (!getTargetEntity(e)) return 0;
    // Without a hero the target's own level stands in, so the difference comes out as 0. With a
    // hero of level 9 and a target of level 12 the result is 3; a positive number means the target
    // is higher.
    const int32_t own = uiClient().hasHero() ? uiClient().heroStat(CharacterStat::Level) : e.level;
    return e.level - own;
}

// ---- Conditions ----

bool UIWidget::evaluateCondition(int32_t condition) {
    using namespace UICondition;
    UIClientAccess& client = uiClient();
    const bool hero = client.hasHero();
    auto stat = [&](int32_t s) { return client.heroStat(s); };
    // Null covers both a widget with no variable bound and a reference that resolves to nothing,
    // so each case has to test the pointer before using it.
    auto boundVar = [&]() -> UserVar* { return hasUserVar ? userVarRef.get() : nullptr; };
    auto questSlot = [&](int32_t slot) { return hero && client.number(UINumber::QuestSlotOccupied, slot, 0, {}) != 0; };
    auto selected = [&](UIEntityInfo& e) { return client.entity(UIEntity::Selected, 0, e); };
    UIEntityInfo e;
    UICovenantInfo c, own;
    switch (condition) {
        case AttributePoints:
            return hero && stat(CharacterStat::AttributePointsLeft) > 0;
        case SkillPoints:
            return hero && stat(CharacterStat::SkillPointsLeft) >= 1;
        case UserPoints:
            return client.flag(UIFlag::HasProfile) && client.number(UINumber::ProfileListValue, 94, 0, {}) > 0;
        case CovenantPoints:
            return false;
        case QuestNotice:
            // Holds when the hero has no quests at all as well as when one is finished.
            return hero &&
                   (client.number(UINumber::QuestCount, 0, 0, {}) == 0 || client.flag(UIFlag::HasFinishedQuest));
        case ParentWidgetSelected:
            return parentWidget && parentWidget->selected;
        case ParentWidgetVisible:
            return parentWidget && parentWidget->isVisible(false);
        case AtWar: {
            if (!client.flag(UIFlag::GameRunning)) return false;
            // Treaty value 2 is what counts as war here. Only the order (i, mine) is read, unlike
            // ImportantCovenant, which reads both orders.
            const int32_t mine = client.number(UINumber::PlayerCovenantIndex, 0, 0, {});
            const int32_t count = client.number(UINumber::CovenantCount, 0, 0, {});
            for (int32_t i = 0; i < count; ++i)
                if (client.number(UINumber::Treaty, i, mine, {}) == 2) return true;
            return false;
        }
        case OutstandingDiplomacyRequest:
            // A covenant offer is enough without a hero, but a pending trade request counts only
            // when there is one. In both numbers -1 stands for nobody.
            if (client.covenant(UIClientAccess::kPlayerCovenant, own) && own.covenantWithOffers != -1) return true;
            return hero && client.number(UINumber::TradeRequester, 0, 0, {}) != -1;
        case BeingRaided:
            return client.covenant(UIClientAccess::kPlayerCovenant, own) && own.beingRaided;
        case BeingRaidedOrAttacked:
            return client.covenant(UIClientAccess::kPlayerCovenant, own) && (own.beingRaided || own.beingAttacked);
        case FriendBeingRaided:
            return client.covenant(UIClientAccess::kPlayerCovenant, own) && own.allyBeingRaided;
        case Raiding:
            return client.covenant(UIClientAccess::kPlayerCovenant, own) && own.raiding;
        case TextMatchesUserVar: {
            UserVar* var = boundVar();
            if (!var) return false;
            std::string plain = text;
            // Removes each "$$" pair before comparing, searching again from the start after every
            // removal. "$$$5" becomes "$5": the first two characters go and the single sign left
            // over stays. The loop ends because each pass shortens the string by two.
            for (size_t at; (at = plain.find("$$")) != std::string::npos;) plain.erase(at, 2);
            return plain == var->value;
        }
        case StatMaxed:
            return isStatAtMaximum();
        case BaseStatAtMin:
            return meetsStatRequirement();
        case ImportantCovenant: {
            if (!getTargetCovenant(c) || !client.covenant(UIClientAccess::kPlayerCovenant, own)) return false;
            if (c.index == own.index) return true;
            // Both orders are read so that a treaty of value 2 or 3 held on either side is enough.
            // The player's own covenant has already been accepted above and never gets here.
            for (int32_t t : {client.number(UINumber::Treaty, c.index, own.index, {}),
                              client.number(UINumber::Treaty, own.index, c.index, {})})
                if (t == 2 || t == 3) return true;
            return false;
        }
        case ChampionMonster:
            // The five rarity conditions split 1 to 7 into bands that don't overlap, so at most
            // one holds for a selected entity, and rarity 0 matches none of them.
            return rarityIn(1, 2);
        case EliteMonster:
            return rarityIn(3, 4);
        case UniqueMonster:
            return rarityIn(5, 5);
        case LegendMonster:
            return rarityIn(6, 6);
        case BossMonster:
            return rarityIn(7, 7);
        case SubmenuSelected:
            return menu && menu->shownSubMenu() == subMenuIndex;
        case UserVarSet: {
            UserVar* var = boundVar();
            return var && var->boolValue();
        }
        case UserVarNotSet:
            // As an exact negation this is also true when no variable is bound, whereas
            // UserVarHasValue is false in that case.
            return !evaluateCondition(UserVarSet);
        case UserVarHasValue: {
            UserVar* var = boundVar();
            return var && !var->value.empty();
        }
        case UserVarDeleteVerification: {
            UserVar* var = boundVar();
            return var && compareNoCaseC(var->value, "delete") == 0;
        }
        case NormalVendor:
            // Guards and gamblers are excluded so that this never holds together with GuardVendor
            // or Gambler. The repair condition below doesn't exclude them.
            return selected(e) && e.vendor && !e.guardVendor && !e.gambler;
        case VendorCanRepairItems:
            return selected(e) && e.vendor && e.repairs;
        case GuardVendor:
            return selected(e) && e.guardVendor;
        case Gambler:
            return selected(e) && e.gambler;
        case LowHealth:
            // If the widget has an entity, that entity alone decides, and the covenant's lifestone
            // is looked at only when there is none. The maximum must be at least 1 to avoid
            // dividing by zero, and the casts keep the fraction. Exactly a quarter isn't low: 24
            // of 100 is, 25 of 100 is not.
            if (getTargetEntity(e)) return e.maxHealth >= 1 && float(e.health) / float(e.maxHealth) < 0.25f;
            return getTargetCovenant(c) && c.lifestoneMaxHealth >= 1 &&
                   float(c.lifestoneHealth) / float(c.lifestoneMaxHealth) < 0.25f;
        case LowMana:
            return hero && client.flag(UIFlag::LowManaSkill);
        case NearLevelUp:
            // The threshold is 90 percent rounded up, and it must be exceeded. With 105 needed,
            // 94.5 rounds up to 95, so 95 points are not yet enough and 96 are.
            return hero && float(stat(CharacterStat::Xp)) > std::ceil(0.9f * float(stat(CharacterStat::XpNeeded)));
        case HasQuestAvailable:
            return selected(e) && e.hasQuestToOffer;
        case TutorialQuest:
            return selected(e) && e.hasQuestToOffer && e.npcType == NpcType::Tutor;
        case EntityValid:
            return getTargetEntity(e);
        case ClientValid:
            // Here entityIndex is read as a player slot, not as an entity number, and -1 marks a
            // slot without an entity.
            return client.number(UINumber::PlayerEntityOfSlot, entityIndex, 0, {}) != -1;
        case MultiplayerClientValid:
            return client.flag(UIFlag::NetworkGame) && evaluateCondition(ClientValid);
        case EntityDead:
            return getTargetEntity(e) && e.dead;
        case EntityHasHealth:
            return getTargetEntity(e) && e.maxHealth > 0;
        case EntityHasPower:
            return getTargetEntity(e) && e.maxPower > 0;
        case ValidSelectedQuest: {
            // The bound variable holds a quest slot here and in CanSkipSelectedPlayerQuest, but a
            // quest id in CanSkipSelectedQuest. Mixing them up would query the wrong quest without
            // any error.
            UserVar* var = boundVar();
            return evaluateCondition(ParentWidgetSelected) && var && questSlot(var->intValue);
        }
        case CanSkipSelectedPlayerQuest: {
            UserVar* var = boundVar();
            if (!evaluateCondition(ParentWidgetSelected) || !var || !hero) return false;
            // The slot is translated to a quest id first, because QuestAvailable is asked by id. A
            // negative id is rejected before that query.
            const int32_t id = client.number(UINumber::QuestSlotId, var->intValue, 0, {});
            return id >= 0 && client.number(UINumber::QuestAvailable, id, 0, {}) != 0;
        }
        case CanSkipSelectedQuest: {
            UserVar* var = boundVar();
            if (!hero || !var) return false;
            // A quest that already occupies one of the six slots can't be skipped through this
            // condition. Occupancy is tested first, so the id reported for an empty slot is never
            // compared.
            for (int32_t slot = 0; slot < 6; ++slot)
                if (questSlot(slot) && client.number(UINumber::QuestSlotId, slot, 0, {}) == var->intValue) return false;
            return client.number(UINumber::QuestAvailable, var->intValue, 0, {}) != 0;
        }
        case ValidTimedEvent:
            return getTargetEntity(e) && e.timedEvent;
        case CanResumeGame:
            return !varText("resumeGameChar").empty();
        case CanPlayChampion:
            // Each of these pairs a difficulty number with the variable for beating the difficulty
            // below it: 1 with Normal, 2 with Champion, 3 with Elite.
            return canPlayAt(1, "ParsedCharacterBeatNormal");
        case CanPlayElite:
            return canPlayAt(2, "ParsedCharacterBeatChampion");
        case CanPlayLegendary:
            return canPlayAt(3, "ParsedCharacterBeatElite");
        case TownBeingAttacked:
            return client.flag(UIFlag::AnyTownAttackQuest);
        case TownBeingSieged:
            return client.flag(UIFlag::AnySiegeQuest);
        case TimedQuest:
            return hero && client.flag(UIFlag::HasUrgentQuest);
        case LostGame:
            return client.flag(UIFlag::GameLost);
        case WonGame:
            return client.flag(UIFlag::GameWon);
        case ConfirmWin:
            return client.flag(UIFlag::ConfirmWin);
        case ShowTreaties:
        case ShowTradeRoutes: {
            // With rel_simplify off the section always shows. With it on, at least one pair must
            // differ from the neutral value, which is 1 for treaties and 0 for trade routes.
            if (!varTrue("rel_simplify")) return true;
            const UINumber what = condition == ShowTreaties ? UINumber::Treaty : UINumber::TradeRoute;
            const int32_t none = condition == ShowTreaties ? 1 : 0;
            const int32_t count = client.number(UINumber::CovenantCount, 0, 0, {});
            // Since j starts at i, each pair is read in one order only, along with each covenant
            // against itself. Three covenants give six reads: 00, 01, 02, 11, 12 and 22.
            for (int32_t i = 0; i < count; ++i)
                for (int32_t j = i; j < count; ++j)
                    if (client.number(what, i, j, {}) != none) return true;
            return false;
        }
        case MiniMapOn:
            return varTrue("drawUI") && varTrue("miniMapOn");
        case GateMapOn:
            return hero && client.number(UINumber::CursorType, 0, 0, {}) == 14;
        case ExtraTextEvents:
            return client.number(UINumber::ExtraTextEvents, 0, 0, {}) > 0;
        case ItemSet1:
            return hero && client.number(UINumber::ActiveItemSet, 0, 0, {}) == 0;
        case ItemSet2:
            return hero && client.number(UINumber::ActiveItemSet, 0, 0, {}) == 1;
        case AlwaysTrue:
            return true;
        case NothingEquipped:
            // Having no hero gives false rather than true, so a false result doesn't prove that
            // something is equipped.
            if (!hero) return false;
            for (int32_t slot = 0; slot < 18; ++slot)
                if (client.number(UINumber::EquipmentState, slot, 0, {}) != 0) return false;
            return true;
        case BelowDifficultyMinLevel:
        case OutOfDifficultyRange: {
            int32_t n = textToInt(text);
            // Text that parses to 0 is taken as level 1.
            if (n == 0) n = 1;
            const int32_t d = worldDifficultyLevelFromName(varText("WorldDifficultyLevel"));
            if (n < difficultyMinLevel(d)) return true;
            // Only OutOfDifficultyRange has an upper limit, and difficulty 3 has none because no
            // higher one follows. If difficulty 1 started at 20 and difficulty 2 at 35, level 19
            // would satisfy both conditions, 35 neither, and 36 only this one.
            return condition == OutOfDifficultyRange && d != 3 && n > difficultyMinLevel(d + 1);
        }
        case PotentialRecruit:
            // The explicit -1 test keeps "no candidate" from matching an entity whose number is
            // also -1.
            return client.covenant(UIClientAccess::kPlayerCovenant, own) && selected(e) && own.recruitCandidate != -1 &&
                   own.recruitCandidate == e.number;
        case PlayerWarrior:
            return heroClassIs("Warrior");
        case PlayerRogue:
            return heroClassIs("Rogue");
        case PlayerPriest:
            return heroClassIs("Priest");
        case PlayerMage:
            return heroClassIs("Mage");
        case CanReturnToGame:
            return !client.flag(UIFlag::GameLost);
        case Hardcore:
            return hero && client.flag(UIFlag::Hardcore);
        case CanResurrect:
            // Hardcore rules resurrection out entirely. Semi-hardcore allows it only while base
            // vitality is at least 1, and otherwise vitality isn't looked at.
            return hero && !client.flag(UIFlag::Hardcore) &&
                   (!client.flag(UIFlag::SemiHardcore) || stat(CharacterStat::BaseVitality) >= 1);
        case CanPlayHardcore:
        case CanPlayCursed:
        case CanPlayLonerChallenge:
            return client.number(UINumber::GlobalBestLevel, 0, 0, {}) >= 25;
        case Cursed:
            return hero && client.flag(UIFlag::CursedChallenge);
        case LonerChallenge:
            return hero && client.flag(UIFlag::LonerChallenge);
        case HasTeleportStone:
            return hero && client.flag(UIFlag::TownTeleportPending);
        case UserLoaded:
            return client.flag(UIFlag::HasProfile);
        case Unlocked:
            // Any one of three sources is enough. The profile needs to be loaded only for its own
            // unlocks, and the bestiary needs a hero, while the global statistics are asked
            // regardless.
            return (client.flag(UIFlag::HasProfile) && client.hasUnlock(unlockName)) ||
                   client.globalStatsHaveName(unlockName) || (hero && client.bestiaryHas(unlockName));
        case UserVarMatchesDefault: {
            UserVar* var = boundVar();
            return var && compareNoCase(var->value, userVarValue) == 0;
        }
        case ValidDatabaseEntry: {
            UserVar* var = boundVar();
            return var && gDatabase && !var->value.empty() && gDatabase->findEntry(var->value) != nullptr;
        }
        case BestTrophyBronze:
        case BestTrophySilver:
        case BestTrophyGold: {
            if (!client.flag(UIFlag::HasProfile)) return false;
            // The adventure comes from conditionText, with the text of the bound variable used
            // only when that is empty.
            const std::string name = conditionText.empty() ? getUserVarText() : conditionText;
            const DatabaseEntry* entry = adventureEntry(name);
            int32_t best = 0;
            if (!entry || !client.bestScore(name, best)) return false;
            static const char* const kKeys[] = {"BronzeTrophyMinScore", "SilverTrophyMinScore", "GoldTrophyMinScore"};
            // The grade is the distance from BestTrophyBronze, so the three enumerators must stay
            // consecutive and in the same order as kKeys.
            const int32_t grade = condition - BestTrophyBronze;
            if (best < entry->getInt(kKeys[grade])) return false;
            if (grade == 2) return true;
            // Only the highest grade reached holds. With minimums of 100, 200 and 300, a best
            // score of 250 passes the bronze minimum but isn't below 200, so bronze fails; silver
            // holds because 250 is below 300. A next minimum of 1 or less is treated as no next
            // grade.
            const int32_t next = entry->getInt(kKeys[grade + 1]);
            return next <= 1 || best < next;
        }
        case ScoreTrophyBronze:
        case ScoreTrophySilver:
        case ScoreTrophyGold: {
            static const char* const kKeys[] = {"BronzeTrophyMinScore", "SilverTrophyMinScore", "GoldTrophyMinScore"};
            const DatabaseEntry* entry = adventureEntry(client.text(UIText::AdventureName, 0, 0, {}));
            if (!entry || !hero) return false;
            // Unlike the best-score conditions, these have no upper limit. With minimums of 100,
            // 200 and 300, a score of 250 satisfies bronze and silver together. An adventure whose
            // AwardTrophy is 0 satisfies none.
            return stat(CharacterStat::Score) >= entry->getInt(kKeys[condition - ScoreTrophyBronze]) &&
                   entry->getInt("AwardTrophy") != 0;
        }
        case LivesLeft:
            // Without limited lives, or without game data, this holds even when there is no hero.
            // Otherwise a hero with at least one life is needed.
            return !(gGameData && gGameData->limitedLives) || (hero && stat(CharacterStat::Lives) > 0);
        case ClassWonAdventure:
            return client.flag(UIFlag::HasProfile) &&
                   client.wonAdventureWithClass(varText("WorldName"), varText("PlayerClass"));
        case TutorialRecommended:
            // Either unlock ends the recommendation, so a player who has Adventure2 without
            // finishing the tutorial is no longer sent to it.
            return client.flag(UIFlag::HasProfile) && !client.hasUnlock("TutorialCompleted") &&
                   !client.hasUnlock("Adventure2");
        case NewBeastiaryUnlocked:
            return client.text(UIText::NewUnlocks, 0, 0, {}).find("BeastiaryEntryUnlock") != std::string::npos;
        case NewAwardUnlocked:
            return client.flag(UIFlag::HasProfile) &&
                   (client.unlockListHas("Award", false) || client.unlockListHas("SuperSecret", false));
        case NewSuperSecretUnlocked:
            return client.flag(UIFlag::HasProfile) && client.unlockListHas("SuperSecret", false);
        case SpecificUnlockUnlocked:
            return client.flag(UIFlag::HasProfile) && client.unlockListHas(unlockName, true);
        case ValidQuest0:
        case ValidQuest1:
        case ValidQuest2:
        case ValidQuest3:
        case ValidQuest4:
        case ValidQuest5:
            // The condition's offset is the slot number, so ValidQuest3 asks about slot 3. This
            // relies on the six enumerators being consecutive.
            return questSlot(condition - ValidQuest0);
        case IsWindows:
            return gPlatformSystem && gPlatformSystem->isWindows();
        case IsMac:
            return gPlatformSystem && gPlatformSystem->isMac();
        case AdventureTimed:
            return client.number(UINumber::TimeScorePercent, 0, 0, {}) > 100;
        case MultiLanguageSupport:
            return languageProviderCount() >= 2;
        case HaveUserAdventureSave:
            return haveUserAdventureSave();
        case HasStoryVoice: {
            const DatabaseEntry* entry = adventureEntry(client.text(UIText::AdventureName, 0, 0, {}));
            return entry && !entry->getString("VoiceFile").empty();
        }
        case IsMultiplayer:
            return client.flag(UIFlag::NetworkGame) || client.flag(UIFlag::Hosting);
        case IsMultiplayerServer:
            return client.flag(UIFlag::Hosting);
        case IsServer:
            return client.flag(UIFlag::ServerRuns);
        case IsMultiplayerClient:
            return client.flag(UIFlag::NetworkGame);
        case IsMultiplayerClientOnly:
            // A hosting player with NetworkGame set satisfies IsMultiplayerClient but not this
            // one.
            return client.flag(UIFlag::NetworkGame) && !client.flag(UIFlag::Hosting);
        case MultiplayerUIPath:
            return varTrue("MultiplayerUIPath");
        case NewWorldUIPath:
            return varTrue("NewWorldUIPath");
        case CanGetMoreInternetServers:
            return client.flag(UIFlag::CanRequestServerList);
        case CanSearchForServer:
            return client.flag(UIFlag::CanSearchServers);
        case NoServersFound:
            return client.flag(UIFlag::NoServersFound);
        case ItemAlmostBroken:
            // Equipment states are matched exactly, so an item in state 3 counts as broken and not
            // as almost broken as well.
            return equipmentAny(2);
        case ItemBroken:
            return equipmentAny(3);
        case HasQuestAnswer0:
        case HasQuestAnswer1:
        case HasQuestAnswer2:
        case HasQuestAnswer3:
            return selected(e) && !client.text(UIText::EntityQuestText, condition - HasQuestAnswer0, 0, {}).empty();
        case EditorFullLevelMode:
            return varTrue("EditorFullLevel");
        case FoodSupplyLow:
        case DrinkSupplyLow:
        case ItemSupplyLow:
            // Food, drink and item supply map to 0, 1 and 2 by offset, so their enumerators must
            // stay consecutive. A higher factor means a lower supply, and exactly 100 doesn't
            // count as low.
            return client.number(UINumber::SupplyFactorPercent, condition - FoodSupplyLow, 0, {}) > 100;
        case ParentSkillIsPassive:
            return parentWidget && parentWidget->isPassiveSkill();
        case StayStill:
            return hero && client.flag(UIFlag::StayStillHeld);
        case FullUseSlots:
            return varTrue("fullUseSlots");
        case NewCharacter:
            // Also true when the CharacterLoaded variable doesn't exist, since a missing variable
            // reads as false.
            return !varTrue("CharacterLoaded");
        case TradeFinalized:
            return hero && client.flag(UIFlag::TradeFinalized);
        case TradeFinalizedOtherSide:
            return hero && client.flag(UIFlag::TradeFinalizedOtherSide);
        case HasTradeWait:
            return hero && client.number(UINumber::TradeWaitTenths, 0, 0, {}) > 0;
        case RequestingTrade:
            return hero && client.flag(UIFlag::RequestingTrade);
        case WeaponEquipped:
            return hero && client.number(UINumber::EquipmentState, 14, 0, {}) != 0;
        case AggressivePets:
            // Both pet conditions require a pet in the party, so with no pets neither holds,
            // whichever way the flag is set.
            return hero && client.flag(UIFlag::AggressivePets) && client.flag(UIFlag::AnyPetInParty);
        case DefensivePets:
            return hero && !client.flag(UIFlag::AggressivePets) && client.flag(UIFlag::AnyPetInParty);
        case ShowingItems:
            return showingItems();
        case CanFight:
            // An entity without an archetype passes both this and HasInventory. With one, the two
            // fields work in opposite senses: CanBeHurt must be non-zero, NoAttachments must be
            // zero.
            return selected(e) && (!e.archetype || e.archetype->getInt("CanBeHurt") != 0);
        case HasInventory:
            return selected(e) && (!e.archetype || e.archetype->getInt("NoAttachments") == 0);
        case IsWarmaster:
            return selected(e) && e.npcType == NpcType::Warmaster;
        default:
            return false;
    }
}

// ---- Colour sources ----

void UIWidget::applyColorSource() {
    Color c;
    if (colorSource == UIColorSource::EntityClass) {
        UIEntityInfo e;
        // Each early return leaves the widget's present colour as it was, so a target that
        // disappears doesn't reset it.
        if (!getTargetEntity(e) || !gGameData) return;
        const CharacterClass* characterClass = gGameData->getCharacterClass(e.classIndex);
        if (!characterClass) return;
        // The falling colour is reserved for the hero, because the power trend is a hero
        // statistic. Other entities get the ordinary power colour.
        const bool falling = e.isHero && uiClient().heroStat(CharacterStat::PowerRising) == 0;
        c = falling ? characterClass->decreasingPowerColor : characterClass->powerColor;
    } else if (colorSource == UIColorSource::Covenant) {
        UICovenantInfo covenant;
        if (!getTargetCovenant(covenant)) return;
        // A colour number outside 0 to 148 falls back to colour 0.
        const int32_t index = covenant.color >= 0 && covenant.color <= 148 ? covenant.color : 0;
        if (gColorSystem) c = gColorSystem->getColor(index);
    } else {
        return;
    }
    // Only the first three components are written, so anything else stored in color is kept.
    color[0] = c.red, color[1] = c.green, color[2] = c.blue;
}
