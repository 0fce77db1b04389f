// The named text sources of a widget: each builds its text afresh from the
// game, the user's profile, the user variables or the widget itself. The
// texts keep their localisation tokens and colour codes; the font drawing
// resolves both.
#include <cmath>
#include <cstdio>

#include "engine/console/UserVarSystem.h"
#include "engine/console/VirtualKeySystem.h"
#include "engine/core/ColorSystem.h"
#include "engine/core/PlatformSystem.h"
#include "engine/core/StringUtils.h"
#include "engine/core/TextParser.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/data/LocalizationTokens.h"
#include "gamedata/CharacterClass.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "ui/widgets/UIClientAccess.h"
#include "ui/widgets/UINameTables.h"
#include "ui/widgets/UIWidget.h"
#include "ui/widgets/UIWidgetHost.h"

namespace {
// Colour numbers handed to colorCode. kPop goes through the same call but is placed after a
// coloured run, as with covenant names and the broken item list. Sources that only put a colour in
// front, such as the entity level or the bag count, add no kPop after it.
constexpr int32_t kRed = 1, kGreen = 2, kGrey = 4, kYellow = 5, kOrange = 6, kPurple = 7, kPop = 145;

::UserVar* findVar(const std::string& name) { return gUserVarSystem ? gUserVarSystem->findVar(name) : nullptr; }
// A missing variable, or a missing variable system, reads as the empty string, so callers can't
// tell it from a variable that is set to nothing. Several sources build on this, since entryNamed
// turns an empty name into null.
std::string varText(const std::string& name) {
    ::UserVar* var = findVar(name);
    return var ? var->value : std::string();
}
// Gives 0 for a missing variable, the same as for one that holds 0.
int32_t varInt(const std::string& name) {
    ::UserVar* var = findVar(name);
    return var ? var->intValue : 0;
}
// A missing variable counts as false, so a game mode that was never set up adds no line to the
// character summary.
bool varTrue(const std::string& name) {
    ::UserVar* var = findVar(name);
    return var && var->boolValue();
}

// Plain digits without grouping, for levels, ranks and counts. Scores and statistics go through
// formatGroupedNumber instead.
std::string number(int32_t n) { return std::to_string(n); }
// The client formats the amount, so each price or purse in these texts gets the same look.
std::string money(int32_t n) { return uiClient().text(UIText::Money, n, 0, {}); }
std::string printed(const char* format, double value) {
    // snprintf cuts off what doesn't fit and still terminates the buffer, so a longer format can
    // lose its end but can't overrun.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// Folds three failures into one null: no database, an empty name and an unknown entry. Callers
// need a single test before they read a field.
const DatabaseEntry* entryNamed(const std::string& name) {
    return gDatabase && !name.empty() ? gDatabase->findEntry(name) : nullptr;
}

// A CharacterStat by name; -1 for a name beyond the stat array (unknown,
// "Num", "None").
int32_t statIndex(const std::string& name) {
    const int32_t stat = characterStatFromName(name);
    return stat >= 0 && stat < CharacterStat::Num ? stat : -1;
}
std::string colouredCovenantName(int32_t index) {
    // Filled only when the covenant call succeeds, which is why an unknown index gives an empty
    // name and c isn't read.
    UICovenantInfo c;
    return uiClient().covenant(index, c) ? c.colouredName : std::string();
}
std::string bonusText(float mult) {
    // The exact comparison works because the time bonus arrives as a whole percentage divided by
    // 100: 100 gives exactly 1.0, while 125 gives 1.25 and prints "+25%".
    if (mult == 1.0f) return "$$NoScoreBonus$$";
    return printed("+%.0f%%", (double(mult) - 1.0) * 100.0);
}

// Joins one database field, chosen by key, of each known world modifier. The client delivers the
// modifiers as entry names with newlines between them; after is the text put behind each value,
// and it also decides how empty values are treated.
std::string worldModifierTexts(const char* key, const char* after) {
    const std::string list = uiClient().text(UIText::KnownWorldModifiers, 0, 0, {});
    if (list.empty()) return "$$NoKnownWorldModifiers$$";
    std::vector<std::string> names;
    // Splits at newlines. For "a\nb" the first pass takes "a" and moves start to 2, the second
    // finds no newline, so min makes end the length 3 and takes "b"; start becomes 4 and the loop
    // stops. A closing newline yields one empty name, which entryNamed rejects below.
    for (size_t start = 0; start <= list.size();) {
        const size_t end = std::min(list.find('\n', start), list.size());
        names.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    std::string out;
    for (size_t i = 0; i < names.size(); ++i) {
        const DatabaseEntry* entry = entryNamed(names[i]);
        // Names without an entry, or whose entry is of another type, are passed over without a
        // placeholder.
        if (!entry || entry->getType() != EntryTypeWorldModifier) continue;
        const std::string value(entry->getString(key));
        // A single newline marks the list of names: a known modifier keeps its line even if the
        // value is empty, and the newline works as a separator that isn't added after the last
        // name. With any other ending, empty values are dropped and the ending follows each value
        // that is left.
        if (after[0] == '\n' && after[1] == '\0') {
            out += value;
            if (i + 1 != names.size()) out += after;
        } else if (!value.empty()) {
            out += value + after;
        }
    }
    return out;
}

// Only exactly 1 takes the singular token, so 0 uses the plural one. The count is passed to both,
// and both texts may therefore use it.
std::string winCount(const char* one, const char* many, int32_t n) {
    return makeLocToken(n == 1 ? one : many, "%d", n);
}

// Snapshot of the player covenant's standing, from which the progress and remaining texts are
// built. rank counts from 0, so the texts show rank + 1.
struct WinCounts {
    int32_t eliminated = 0, active = 0, allied = 0, rank = -1;
};
WinCounts winCounts() {
    UIClientAccess& client = uiClient();
    WinCounts w;
    // The player's covenant index comes first because the four queries after it all ask about that
    // covenant.
    const int32_t own = client.number(UINumber::PlayerCovenantIndex, 0, 0, {});
    w.eliminated = client.number(UINumber::EliminatedCovenants, own, 0, {});
    w.active = client.number(UINumber::ActiveCovenants, own, 0, {});
    w.allied = client.number(UINumber::AlliedCovenants, own, 0, {});
    w.rank = client.number(UINumber::PowerRank, own, 0, {});
    return w;
}
// The three victory texts nest: the alliance progress starts with this one, and the diplomatic
// progress starts with the alliance one. A change here shows up in all three.
std::string militaryProgress(const WinCounts& w) {
    return makeLocToken("WinProgressStart") + winCount("WinProgressOneDestroyed", "WinProgressDestroyed", w.eliminated);
}
// Adds the number of allied covenants behind the military progress, with the separator token
// between them.
std::string allianceProgress(const WinCounts& w) {
    return militaryProgress(w) + makeLocToken("WinProgressSeperator") +
           winCount("WinProgressOneAlliance", "WinProgressAlliance", w.allied);
}

// Indexed by an entity's timedEventType, so the order is fixed by those numbers. The reader
// accepts 1 to 8 only: "None" at 0 is never shown, and a new name at the end also needs that upper
// limit raised.
const char* const kTimedEventNames[] = {"None",          "UsingSkill",   "IdentifyingItem",
                                        "OpeningChest",  "OpeningStash", "OpeningDeadBody",
                                        "OpeningObject", "CreatingGate", "Resurrecting"};

// Pairs of a user variable and the line shown when it is true. Each line brings its own leading
// newline, so the lines can be appended straight to the character summary, in the order of this
// table.
const char* const kModeLines[][2] = {
    {"PlayerHardcore", "\n$$HardcoreMode$$"},
    {"PlayerCursed", "\n$$CursedMode$$"},
    {"PlayerEgo", "\n$$EgoMode$$"},
    {"PlayerUnlucky", "\n$$UnluckyMode$$"},
    {"PlayerPoverty", "\n$$PovertyMode$$"},
    {"PlayerHonorableDeath", "\n$$HonorableDeathMode$$"},
    {"PlayerFragile", "\n$$FragileMode$$"},
    {"PlayerClumsy", "\n$$ClumsyMode$$"},
    {"PlayerLost", "\n$$LostMode$$"},
    {"PlayerSemiHardcore", "\n$$SemiHardcoreMode$$"},
    {"PlayerPrimaDonna", "\n$$PrimaDonnaMode$$"},
    {"PlayerOnlyHope", "\n$$OnlyHopeMode$$"},
    {"PlayerHunger", "\n$$HungerMode$$"},
};

// Indexed by the profile's difficulty, 0 to 3. The name becomes part of a token: 0 gives
// "$$NormalDiff$$".
const char* const kDifficultyNames[] = {"Normal", "Champion", "Elite", "Legendary"};
}  // namespace

// The colour of a level difference.
static int32_t levelDifferenceColour(int32_t d) {
    // The tests run from low to high, so each one also relies on those before it: -5 and below is
    // grey, -4 to -2 green, -1 to 2 yellow, 3 and 4 orange, 5 red and 6 upwards purple. Reordering
    // them changes the bands.
    if (d <= -5) return kGrey;
    if (d <= -2) return kGreen;
    if (d <= 2) return kYellow;
    if (d <= 4) return kOrange;
    if (d == 5) return kRed;
    return kPurple;
}

// Turns a source number into text. n carries a slot or index and s a name or literal text for the
// sources that take one; the rest comes from the widget's own fields and the client. A source
// whose hero, target, profile or game data is absent mostly gives an empty string, though some
// give "0" or a "none" token instead.
std::string UIWidget::textFromSource(int32_t source, int32_t n, const std::string& s) {
    using namespace UITextSource;
    UIClientAccess& client = uiClient();
    // Asked once for the whole call. Sources about the player's character test it before they
    // query the client.
    const bool hero = client.hasHero();
    // Reads a statistic of the hero, so each case that uses it makes sure of hero first.
    auto stat = [&](int32_t which) { return client.heroStat(which); };
    // Scratch records shared by the cases. They hold meaningful data only after getTargetEntity,
    // getTargetCovenant or a client call has returned true, so a case must test that result before
    // it reads a field.
    UIEntityInfo e;
    UICovenantInfo c, own;
    switch (source) {
        case PlayerName:
            return hero ? client.text(UIText::HeroName, 0, 0, {}) : std::string();
        case PlayerNameAndTitle:
            return hero ? client.text(UIText::HeroNameWithTitle, 0, 0, {}) : std::string();
        case PlayerTitle:
            return hero ? client.text(UIText::HeroTitle, 0, 0, {}) : std::string();
        case PlayerOptions:
        case PlayerOptionsFull:
            // The comparison is passed as a number: 1 asks for the full version, 0 for the other
            // one.
            return hero ? client.text(UIText::ChallengeText, source == PlayerOptionsFull, 0, {}) : std::string();
        case PlayerClassName:
            return hero ? client.text(UIText::HeroClassName, 0, 0, {}) : std::string();
        case PlayerLevel:
            return hero ? number(stat(CharacterStat::Level)) : std::string();
        case PowerName:
        case PowerSources: {
            // Both sources describe the class of the widget's target entity, not necessarily that
            // of the hero.
            if (!getTargetEntity(e) || !gGameData) return {};
            const CharacterClass* characterClass = gGameData->getCharacterClass(e.classIndex);
            if (!characterClass) return {};
            if (source == PowerName) return characterClass->powerName;
            // Pairs each gain with its localisation token. The array order is the order of the
            // lines in the finished text.
            const std::pair<float, const char*> gains[] = {
                {characterClass->powerGainOnHit, "PowerSourceOnHit"},
                {characterClass->powerGainOnDamage, "PowerSourceOnDamage"},
                {characterClass->powerGainOnBlockOrParry, "PowerSourceOnBlockOrParry"},
                {characterClass->powerGainOnCriticalHit, "PowerSourceOnCriticalHit"},
                {characterClass->powerGainOnCrushingBlow, "PowerSourceOnCrushingBlow"},
                {characterClass->powerGainOnDeepWounds, "PowerSourceOnDeepWounds"},
                {characterClass->powerGainOnKill, "PowerSourceOnKill"},
            };
            std::string out;
            // Gains of zero or less are left out, so a class without any gives an empty text. The
            // token receives the power's name and the gain with one decimal: 2.5 appears as "2.5"
            // and 3 as "3.0".
            for (const auto& [gain, key] : gains)
                if (gain > 0.0f) out += makeLocToken(key, "%s %.1f", characterClass->powerName.c_str(), double(gain));
            return out;
        }
        case SelectedFullName:
            // The three Selected sources ask about the same remembered target and differ only in
            // the last argument, a pattern of ones and zeros that picks the parts of the
            // description.
            return client.text(UIText::EntityDescription, UIClientAccess::kRememberedTarget, 0, "111");
        case SelectedName:
            return client.text(UIText::EntityDescription, UIClientAccess::kRememberedTarget, 0, "110");
        case SelectedTitle:
            return client.text(UIText::EntityDescription, UIClientAccess::kRememberedTarget, 0, "101");
        case EntityName:
        case EntityNameSimple:
            // A range test on the enumerators: it accepts the kinds from PlayerServer to
            // PartyMember and depends on their order. A kind inserted between them would be
            // accepted as well.
            if (entityType < UIEntity::PlayerServer || entityType > UIEntity::PartyMember) return {};
            return client.text(UIText::EntityDescription, entityType, entityIndex,
                               source == EntityName ? "011" : "111");
        case ClientName:
            return client.text(UIText::PlayerListName, entityIndex, 0, {});
        case ClientInfo: {
            // -1 means that the slot has no player entity. The test comes first so that an unused
            // slot gives no half-filled line with a level and a location.
            if (client.number(UINumber::PlayerEntityOfSlot, entityIndex, 0, {}) == -1) return {};
            char level[64];
            std::snprintf(level, sizeof level, "$$LevelAbrev$$ %d ",
                          client.number(UINumber::PlayerLevelOfSlot, entityIndex, 0, {}));
            return client.text(UIText::PlayerListName, entityIndex, 0, {}) + " - " + level +
                   "\n$$Location$$: " + client.text(UIText::PlayerLocationName, entityIndex, 0, {});
        }
        case EntityLevel:
            if (!getTargetEntity(e)) return {};
            // The colour comes from the level difference, the number from the entity itself, so
            // the same level can appear in different colours.
            return colorCode(levelDifferenceColour(levelDifference())) + number(e.level);
        // Needs the qualifier: the using directive brings in this enumerator while the global type
        // UserVar is visible too, and the bare name would be ambiguous.
        case UITextSource::UserVar:
            return getUserVarText();
        case SpecifiedUserVar:
            // Here s names the variable, whereas the case above reads the one the widget is bound
            // to.
            return varText(s);
        case CovenantName:
            // The name is wrapped as a localisation token here; the short and coloured names below
            // are used as the client delivers them.
            return getTargetCovenant(c) ? makeLocToken(c.name) : std::string();
        case CovenantShortName:
            return getTargetCovenant(c) ? c.displayName : std::string();
        case ColoredCovenantName:
            return getTargetCovenant(c) ? c.colouredName + colorCode(kPop) : std::string();
        case ColoredCovenantShortName: {
            // The target covenant only has to exist; the name shown comes from the index worked
            // out below.
            if (!getTargetCovenant(c)) return {};
            const int32_t count = client.number(UINumber::CovenantCount, 0, 0, {});
            // An enemy covenant widget uses its own index. Any other kind takes the last covenant,
            // so with five covenants that is index 4. The relation text below treats the last
            // index as the player's covenant too.
            const int32_t index = entityType == UIEntity::EnemyCovenant ? entityIndex : count - 1;
            UICovenantInfo shown;
            return client.covenant(index, shown) ? shown.colouredName + colorCode(kPop) : std::string();
        }
        case AreaName:
            if (!hero) return {};
            // A quest in the area turns the name green; otherwise the name has no colour code at
            // all.
            return (client.flag(UIFlag::AreaHasQuest) ? colorCode(kGreen) : std::string()) +
                   client.text(UIText::AreaName, 0, 0, {});
        case WorldMapAreaName:
            return client.text(UIText::WorldMapAreaName, 0, 0, {});
        case WorldName: {
            // The client gives the name of the adventure's database entry. The text shown is that
            // entry's "Name" field, and it is empty if there is no such entry.
            const DatabaseEntry* entry = entryNamed(client.text(UIText::AdventureName, 0, 0, {}));
            return entry ? std::string(entry->getString("Name")) : std::string();
        }
        case SkillTreeName:
            return hero ? client.text(UIText::SkillTreeName, n, 0, {}) : std::string();
        case ShelfName:
            // Shelves count from 0 in n and from 1 on screen.
            return "$$Shelf$$ " + number(n + 1);
        case QuestText:
            if (!hero) return {};
            if (client.number(UINumber::QuestCount, 0, 0, {}) < 1) return "$$NoActiveQuests$$";
            // The quest slot comes from the widget's bound variable, not from n. Without a bound
            // variable the text is that of slot 0.
            return client.text(UIText::QuestSlotText, hasUserVar && userVarRef.get() ? userVarRef.intValue() : 0, 0,
                               {});
        case QuestTitle:
            return hero ? client.text(UIText::QuestSlotTitle, n, 0, {}) : std::string();
        case PotentialQuestText: {
            const std::string chosen = varText("SelectedQuest");
            // No hero or no target leaves the text blank, while a target with nothing to offer
            // gets a message below.
            if (!hero || !getTargetEntity(e)) return {};
            // Three cases share one message: no quest chosen, an entity without a quest to offer,
            // and, two lines on, a quest number for which the client has no text.
            if (chosen.empty() || !e.hasQuestToOffer) return "$$NoNewQuestsAvailable$$";
            const std::string quest = client.text(UIText::PotentialQuestText, textToInt(chosen), 0, {});
            return quest.empty() ? "$$NoNewQuestsAvailable$$" : quest;
        }
        case SolvedQuestText:
            return client.text(UIText::SolvedQuestText, 0, 0, {});
        case SolvedQuestTitle:
            return client.text(UIText::SolvedQuestTitle, 0, 0, {});
        case DiplomacyResponse:
            return client.text(UIText::DiplomacyResponse, 0, 0, {});
        case NpcChatText:
            return client.text(UIText::NpcChatText, 0, 0, {});
        case TimedEventType:
            // Keeps the index inside kTimedEventNames. 0 and below count as no event and give no
            // text.
            if (!getTargetEntity(e) || e.timedEventType <= 0 || e.timedEventType > 8) return {};
            return makeLocToken(kTimedEventNames[e.timedEventType]);
        case Version:
            return gGameData ? gGameData->dataVersion : std::string();
        case SelectedCharacterClassDescription: {
            // The bound variable holds the class name; an unknown name gives an empty description.
            const CharacterClass* characterClass =
                gGameData ? gGameData->findCharacterClass(getUserVarText()) : nullptr;
            return characterClass ? characterClass->desc : std::string();
        }
        case SelectedHybridTreeDescription:
            return client.text(UIText::ChosenTreeDescription, 0, 0, {});
        case CovenantInfluenceRank:
        case CovenantPowerRank: {
            const int32_t index = getTargetCovenantIndex();
            if (index == -1) return {};
            const bool power = source == CovenantPowerRank;
            const int32_t rank = client.number(power ? UINumber::PowerRank : UINumber::InfluenceRank, index, 0, {});
            // Ranks count from 0, so rank 0 is shown as "#1".
            return (power ? "$$PowerAbrev$$: #" : "$$InfluenceAbrev$$: #") + number(rank + 1);
        }
        case CovenantTaxesSimple:
            return getTargetCovenant(c) ? number(c.income) + " $$Taxes$$" : std::string();
        case CovenantTaxes:
            return getTargetCovenant(c) ? "$$TaxesAbrev$$: " + number(c.income) : std::string();
        case CovenantTaxesVerbose: {
            if (!getTargetCovenant(c)) return {};
            // The first line of the breakdown takes the covenant's influenceLevel as the base
            // amount, not its income, which the two shorter tax texts show.
            std::string out = "$$BaseTaxes$$: " + number(c.influenceLevel) + "\n";
            const int32_t count = client.number(UINumber::CovenantCount, 0, 0, {});
            bool any = false;
            for (int32_t k = 0; k < count; ++k) {
                // Only partners with a trade route get a line. any remembers whether there was
                // one, so that the message for no routes can replace the list.
                if (client.number(UINumber::TradeRoute, c.index, k, {}) == 0) continue;
                any = true;
                out += "$$TradeWith$$ " + colouredCovenantName(k) + ": " +
                       number(client.number(UINumber::TradeRouteIncome, c.index, k, {})) + "\n";
            }
            if (!any) out += "$$NoTradeRoutes$$\n";
            // Costs are shown as a deduction, 120 as "-120". Zero has a branch of its own so that
            // it doesn't read "-0"; a negative cost also shows as 0.
            out += c.guardCosts < 1 ? std::string("$$GuardCosts$$: 0\n")
                                    : "$$GuardCosts$$: -" + number(c.guardCosts) + "\n";
            return out;
        }
        case CovenantHas:
        case CovenantOffers: {
            // The covenant on the other side of the current diplomacy, -1 when there is none. Both
            // sources use it and differ only in the token around the name.
            const int32_t partner = client.number(UINumber::DiplomacyPartner, 0, 0, {});
            if (partner == -1) return {};
            return makeLocToken(source == CovenantHas ? "XCovenantHas" : "XCovenantOffers", "%s",
                                colouredCovenantName(partner).c_str());
        }
        case WeOffer:
            if (!hero) return {};
            return client.flag(UIFlag::TradeFinalized) ? "$$WeOffer$$$$TradeFinalized$$" : "$$WeOffer$$";
        case PlayerOffers:
            return makeLocToken("XPlayerOffers", "%s", client.text(UIText::TradePartnerName, 0, 0, {}).c_str()) +
                   (client.flag(UIFlag::TradeFinalizedOtherSide) ? "$$TradeFinalized$$" : "");
        case SubmenuName:
            return menu ? menu->subMenuName(n) : std::string();
        case TextFile:
        case TextFileDirect:
        case TextFileUserVar:
        case DecreaseAttributeMoney:
            return {};
        case RecruitSkills:
            // The text belongs to the chosen recruit, so a widget bound to any other kind of
            // entity stays empty.
            return entityType == UIEntity::SelectedRecruit ? client.text(UIText::RecruitSkills, 0, 0, {})
                                                           : std::string();
        case HelpTopic:
            // The topic variable completes the token's name: a value of "Combat" gives
            // "$$HelpTextCombat$$", which the font drawing then resolves. The title below works
            // the same way with its own prefix.
            return "$$HelpText" + varText("HelpTopic") + "$$";
        case HelpTopicTitle:
            return "$$HelpTitle" + varText("HelpTopic") + "$$";
        case TomesOnBookshelf: {
            const int32_t size = gGameData ? gGameData->bookshelfSize : 0;
            // Without a hero the shelf counts as empty but its size is still shown, so the text
            // reads 0 of size.
            const int32_t used = hero ? client.number(UINumber::BookshelfOccupied, size, 0, {}) : 0;
            return makeLocToken("TomesXOfY", "%d %d", used, size);
        }
        case ShortestTimeQuestTitle:
            return client.text(UIText::UrgentQuestTitle, 0, 0, {});
        case ShortestTimeQuestTime:
            return client.text(UIText::UrgentQuestTime, 0, 0, {});
        case GameTime:
            return client.text(UIText::GameTime, 0, 0, {});
        case ColoredGameTime: {
            const std::string clock = client.text(UIText::GameTime, 0, 0, {});
            // Returns before the colour is added, so that a missing clock gives a truly empty
            // string rather than a lone colour code.
            if (clock.empty()) return {};
            return colorCode(client.number(UINumber::GameTimeColour, 0, 0, {})) + clock;
        }
        case Text:
            return s;
        case RelationWithPlayerCovenant: {
            if (!getTargetCovenant(c) || !client.covenant(UIClientAccess::kPlayerCovenant, own)) return {};
            // An eliminated covenant has no relations to show, and the player's covenant has none
            // with itself.
            if (c.eliminated || c.index == own.index) return {};
            const int32_t count = client.number(UINumber::CovenantCount, 0, 0, {});
            char line[512];
            // The player's covenant is taken to be the last one, hence count - 1. Relations arrive
            // in tenths: 755 is shown as 75.5. A line longer than the buffer is cut off.
            std::snprintf(line, sizeof line, "$$RelationWith$$ %s %.1f (max 100.0)\n", own.name.c_str(),
                          double(client.number(UINumber::RelationTenths, c.index, count - 1, {})) / 10.0);
            std::string out = line;
            // Stops before the last index because the first line already covers the player. The
            // covenant itself and eliminated ones are skipped, so each line names a living rival.
            for (int32_t k = 0; k < count - 1; ++k) {
                UICovenantInfo other;
                if (k == c.index || !client.covenant(k, other) || other.eliminated) continue;
                std::snprintf(line, sizeof line, "  $$ShortRelationWith$$ %s %.1f\n", other.colouredName.c_str(),
                              double(client.number(UINumber::RelationTenths, c.index, k, {})) / 10.0);
                out += line;
            }
            return out;
        }
        case VirtualKeyRealKeyName: {
            if (!gVirtualKeySystem) return {};
            // s is the name of a virtual key, and the result is the name of the real key behind
            // it. A negative code means there is no such virtual key.
            const int32_t code = gVirtualKeySystem->findVirtualKey(s, true);
            return code < 0 ? std::string() : gVirtualKeySystem->getKeyName(code);
        }
        case BagCapacity: {
            if (!hero) return {};
            const int32_t used = client.number(UINumber::BagSlotsUsed, 0, 0, {});
            const int32_t total = client.number(UINumber::BagSlotsTotal, 0, 0, {});
            // total is tested first to avoid dividing by zero. The limit is the float 0.9f, a
            // little below the double 0.9, so 9 of 10 slots already counts as full and turns red,
            // while 17 of 20 does not. Writing 0.9 instead would move that edge.
            const bool full = total > 0 && double(used) / double(total) > double(0.9f);
            return (full ? colorCode(kRed) : std::string()) + number(used) + "/" + number(total);
        }
        case IdentifyAll:
            return hero ? "$$IdentifyAllYourItemsFor$$ " + client.text(UIText::IdentifyAllCost, 0, 0, {})
                        : std::string();
        case RepairAll:
            return hero ? "$$RepairAllYourItemsFor$$ " + client.text(UIText::RepairAllCost, 0, 0, {}) : std::string();
        case HotKey:
            return hotKeyText(s);
        case NamedHotKey:
            // Here s names a key, which goes through its key code to reach the display name.
            return keyDisplayName(keyCodeFromName(s));
        case MilitaryWinProgress:
            return militaryProgress(winCounts());
        case MilitaryWinRemaining: {
            const WinCounts w = winCounts();
            return makeLocToken("ForMilitaryWin") + winCount("WinRemainingOneDestroy", "WinRemainingDestroy", w.active);
        }
        case AllianceWinProgress:
            return allianceProgress(winCounts());
        case DiplomaticWinProgress: {
            const WinCounts w = winCounts();
            // The rank is shown from 1, with the ending that rankEnding picks for that same
            // number; both must use rank + 1.
            return allianceProgress(w) + makeLocToken("WinProgressSeperator") +
                   makeLocToken("WinProgressRank", "%d%s", w.rank + 1, rankEnding(w.rank + 1).c_str());
        }
        case AllianceWinRemaining:
        case DiplomaticWinRemaining: {
            const WinCounts w = winCounts();
            // Allies need not be destroyed, so they come off the active covenants: 4 active with 1
            // allied leaves 3, and exactly 1 left takes the singular text.
            const int32_t m = w.active - w.allied;
            std::string out = makeLocToken(source == AllianceWinRemaining ? "ForAllianceWin" : "ForDiplomaticWin") +
                              winCount("WinRemainingOneDestroyAlly", "WinRemainingDestroyAlly", m);
            // The note about rank belongs to the diplomatic victory only and disappears once the
            // covenant is first, at rank 0.
            if (source == DiplomaticWinRemaining && w.rank + 1 != 1) out += makeLocToken("WinRemainingRank");
            return out;
        }
        case RaidingCovenant: {
            // A negative raidTarget means that no raid is under way.
            if (!getTargetCovenant(c) || c.raidTarget < 0) return {};
            UICovenantInfo target;
            if (!client.covenant(c.raidTarget, target)) return {};
            return makeLocToken("RaidingCovenant", "%s", target.colouredName.c_str());
        }
        case RumorText: {
            // There are three rumours, numbered 0 to 2 in n and 1 to 3 in the tokens. The player's
            // covenant is needed for its money.
            if (n < 0 || n > 2 || !client.covenant(UIClientAccess::kPlayerCovenant, own)) return {};
            UICovenantInfo partner;
            if (!client.covenant(client.number(UINumber::DiplomacyPartner, 0, 0, {}), partner)) return {};
            const int32_t cost = gGameData ? gGameData->rumorCost(n, partner.level) : 0;
            // Turns the price red when the player's covenant can't pay it; having exactly the cost
            // is enough. The mark goes in as a token argument, so that it stands directly before
            // the number wherever the translation places it.
            const std::string mark = own.money < cost ? colorCode(kRed) : std::string();
            return "$$RumorText" + number(n + 1) + "$$" + makeLocToken("RumorCost", "%s%d", mark.c_str(), cost);
        }
        case WonGameText:
            return client.text(UIText::WonGameText, 0, 0, {});
        case LostGameText:
            return client.text(UIText::LostGameText, 0, 0, {});
        case SkillName:
            return hero ? client.text(UIText::SkillName, n, 0, {}) : std::string();
        case UserName:
            return client.flag(UIFlag::HasProfile) ? client.text(UIText::UserName, 0, 0, {}) : std::string();
        case UserDifficulty: {
            if (!client.flag(UIFlag::HasProfile)) return {};
            const int32_t d = client.number(UINumber::ProfileDifficulty, 0, 0, {});
            return d < 0 || d > 3 ? std::string() : "$$" + std::string(kDifficultyNames[d]) + "Diff$$";
        }
        case UserTotalScore:
            if (!client.flag(UIFlag::HasProfile)) return {};
            // The sum is narrowed to 32 bits because the grouping works on that type.
            return formatGroupedNumber(int32_t(client.sumAdventureStat(CharacterStat::Score, false)));
        case UserTotalStat:
        case UserBestStat: {
            const int32_t which = statIndex(s);
            // An unknown statistic name gives an empty text here, not a zero.
            if (which < 0 || !client.flag(UIFlag::HasProfile)) return {};
            return formatGroupedNumber(source == UserTotalStat ? int32_t(client.sumAdventureStat(which, false))
                                                               : client.bestAdventureStat(which, false));
        }
        case UserTotalFunStat:
        case UserBestFunStat: {
            if (!client.flag(UIFlag::HasProfile)) return {};
            const int32_t which = characterFunStatFromName(s);
            return formatGroupedNumber(source == UserTotalFunStat ? int32_t(client.sumAdventureStat(which, true))
                                                                  : client.bestAdventureStat(which, true));
        }
        case AdventureHighestStat:
        case AdventureLowestStat:
        case AdventureHighestFunStat:
        case AdventureLowestFunStat: {
            const bool fun = source == AdventureHighestFunStat || source == AdventureLowestFunStat;
            const int32_t which = fun ? characterFunStatFromName(s) : statIndex(s);
            if (which < 0 || !client.flag(UIFlag::HasProfile)) return {};
            // The client receives the offset from AdventureHighestStat, so the order of these four
            // enumerators is part of the request and can't be changed here alone.
            const int32_t kind = source - AdventureHighestStat;
            int32_t best = 0;
            // best only serves the call. The result says whether the adventure has a score;
            // without one the text is "0" and the statistic isn't asked for.
            if (!client.bestScore(getUserVarText(), best)) return "0";
            return formatGroupedNumber(client.number(UINumber::AdventureStat, kind, which, getUserVarText()));
        }
        case PlayerStat: {
            const int32_t which = statIndex(s);
            return which < 0 || !hero ? std::string() : formatGroupedNumber(stat(which));
        }
        case TrophyScores: {
            // A condition text on the widget takes precedence over its bound variable as the
            // adventure's name.
            const std::string name = conditionText.empty() ? getUserVarText() : conditionText;
            const DatabaseEntry* entry = entryNamed(name);
            // Adventures that award no trophy show no score limits.
            if (!entry || entry->getInt("AwardTrophy") == 0) return {};
            return makeLocToken("ScoreForBronzeTrophy", "%s",
                                formatGroupedNumber(entry->getInt("BronzeTrophyMinScore")).c_str()) +
                   makeLocToken("ScoreForSilverTrophy", "%s",
                                formatGroupedNumber(entry->getInt("SilverTrophyMinScore")).c_str()) +
                   makeLocToken("ScoreForGoldTrophy", "%s",
                                formatGroupedNumber(entry->getInt("GoldTrophyMinScore")).c_str());
        }
        case UnlockText:
        case UnlockTextSimple:
            return client.text(UIText::UnlockText, source == UnlockTextSimple, 0, unlockName);
        case NumTrophies: {
            if (!client.flag(UIFlag::HasProfile)) return "0";
            // Gold is the default for any s other than bronze or silver, an empty one included.
            // next is the grade above; it stays empty for gold, which has no upper limit.
            std::string grade = "Gold", next;
            if (compareNoCaseC(s, "bronze") == 0) grade = "Bronze", next = "Silver";
            if (compareNoCaseC(s, "silver") == 0) grade = "Silver", next = "Gold";
            int32_t count = 0, best = 0;
            std::string name;
            // Indexes run upwards until the client has no further record. Each call refills name
            // and best.
            for (int32_t i = 0; client.adventureRecord(i, name, best); ++i) {
                const DatabaseEntry* entry = entryNamed(name);
                if (!entry || best < entry->getInt(grade + "TrophyMinScore")) continue;
                if (!next.empty()) {
                    const int32_t upper = entry->getInt(next + "TrophyMinScore");
                    // A trophy counts only for the highest grade reached. With silver at 500 and
                    // gold at 1000, a best score of 700 counts as silver and 1200 doesn't. A next
                    // limit of 0 or 1 is treated as not set and excludes nothing.
                    if (upper > 1 && best >= upper) continue;
                }
                ++count;
            }
            return number(count);
        }
        case NumAdventuresClassWon: {
            if (!client.flag(UIFlag::HasProfile)) return "0";
            int32_t count = 0, best = 0;
            std::string name;
            const std::string className = varText("PlayerClass");
            // Counts each adventure record at most once, however often it was won with the class
            // in the PlayerClass variable.
            for (int32_t i = 0; client.adventureRecord(i, name, best); ++i)
                if (client.wonAdventureWithClass(name, className)) ++count;
            return number(count);
        }
        case WorldTimes:
            return client.text(UIText::WorldTimes, 0, 0, {});
        case TimeScoreBonus:
            // The client gives a whole percentage: 150 becomes 1.5 and reads "+50%".
            return bonusText(float(client.number(UINumber::TimeScorePercent, 0, 0, {})) / 100.0f);
        case DeathsScoreBonus:
            if (!hero) return {};
            // Without game data the factor is 1.0, which bonusText turns into the text for no
            // bonus.
            return bonusText(gGameData ? gGameData->getDeathScoreMult(
                                             client.number(UINumber::HeroFunStat, CharacterFunStat::Deaths, 0, {}))
                                       : 1.0f);
        case KillAllMonstersScoreBonus:
            if (!hero || !gGameData) return {};
            if (client.number(UINumber::HeroFunStat, CharacterFunStat::DestroyedByMonsters, 0, {}) == 0)
                return "$$NoScoreBonus$$";
            // Printed directly rather than through bonusText, so a factor of 1.0 in the game data
            // would read "+0%" here.
            return printed("+%.0f%%", (double(gGameData->killAllMonstersScoreMult) - 1.0) * 100.0);
        case FoundAllSecretsScoreBonus:
            if (!hero || !gGameData) return {};
            // The bonus needs every secret of the world. A world without secrets passes at once,
            // since 0 is not less than 0.
            if (stat(CharacterStat::SecretsFound) < client.number(UINumber::WorldSecrets, 0, 0, {}))
                return "$$NoScoreBonus$$";
            return printed("+%.0f%%", (double(gGameData->foundAllSecretsScoreMult) - 1.0) * 100.0);
        case AdventureNumSecrets: {
            const std::string name = getUserVarText();
            // A name in the bound variable asks about that adventure's entry, even if it isn't the
            // one being played. An empty variable falls back to the current world.
            if (!name.empty()) {
                const DatabaseEntry* entry = entryNamed(name);
                return entry ? number(entry->getInt("NumSecrets")) : std::string();
            }
            return number(client.number(UINumber::WorldSecrets, 0, 0, {}));
        }
        case NewUnlocks:
            return client.text(UIText::NewUnlocks, 0, 0, {});
        case AdventureEpilog:
            return client.text(UIText::AdventureEpilog, 0, 0, {});
        case UserMonsterStatKills:
        case UserMonsterStatDeaths: {
            if (!client.flag(UIFlag::HasProfile)) return {};
            // s names a variable that holds the monster's name, so the text follows whichever
            // monster is selected there.
            const int32_t tally =
                client.number(source == UserMonsterStatKills ? UINumber::ProfileKillTally : UINumber::ProfileDeathTally,
                              0, 0, varText(s));
            // A negative tally is shown as 0.
            return formatGroupedNumber(tally < 0 ? 0 : tally);
        }
        case PlayerMonsterStatKills:
        case PlayerMonsterStatDeaths: {
            if (!hero) return {};
            const int32_t tally =
                client.number(source == PlayerMonsterStatKills ? UINumber::BestiaryKills : UINumber::BestiaryDeaths, 0,
                              0, varText(s));
            return formatGroupedNumber(tally < 0 ? 0 : tally);
        }
        case NetworkInfo: {
            const bool network = client.flag(UIFlag::NetworkGame);
            if (!network && !client.flag(UIFlag::Hosting)) return {};
            // The heading for hosting is left out only for a network game that this machine
            // doesn't host. The test above has already dealt with neither being the case.
            std::string out = network && !client.flag(UIFlag::Hosting) ? std::string() : "$$HostingGame$$\n";
            out += client.text(UIText::ServerPlayers, 0, 0, {});
            out += "\n$$IpAddress$$: " + client.text(UIText::LocalAddress, 0, 0, {}) + "\n\n";
            return out + "$$LeftClickForMultMenu$$";
        }
        case MasterServerZoneName:
            // The zone's name is itself a token name, so it is wrapped for the font drawing to
            // translate.
            return "$$" + client.text(UIText::MasterServerZone, 0, 0, {}) + "$$";
        case QuestQuestion:
            return client.text(UIText::EntityQuestTitle, 0, 0, {});
        case QuestAnswer:
            return client.text(UIText::EntityQuestText, n, 0, {});
        case WorldModifierNames:
            return worldModifierTexts("Name", "\n");
        case WorldModifierDescs:
            return worldModifierTexts("Desc", "\n\n");
        case PlayerNamesAndLocations:
            return client.text(UIText::PlayerNamesAndLocations, 0, 0, {});
        case FoodSupplyPrice:
        case DrinkSupplyPrice:
        case ItemSupplyPrice: {
            static const char* const kKeys[] = {"FoodSupplyPriceDesc", "DrinkSupplyPriceDesc", "ItemSupplyPriceDesc"};
            // The offset picks the token and also tells the client which supply is meant, so the
            // three enumerators must stay consecutive and in the order of kKeys.
            const int32_t which = source - FoodSupplyPrice;
            const double mult = double(client.number(UINumber::SupplyPricePercent, which, 0, {})) / 100.0;
            // Shows the change from the normal price: 125 percent gives 25, 80 gives -20 and 100
            // gives 0.
            return makeLocToken(kKeys[which], "%.0f", (mult - 1.0) * 100.0);
        }
        case CreateWorldInfo:
            // The arguments must match the format in order and type: the level as a number, the
            // difficulty as text.
            return makeLocToken("CreateWorldInfo", "%d %s", varInt("MonsterStartingLevel"),
                                varText("WorldDifficultyLevel").c_str());
        case CreateCharacterInfo: {
            std::string classText;
            if (const DatabaseEntry* entry = entryNamed(varText("PlayerClass"))) {
                // One or more means that the player puts the class together from skill trees, and
                // the trees' names stand in for the class name. Otherwise the class entry's own
                // name is used.
                const int32_t trees = entry->getInt("PlayerChosenSkillTrees");
                if (trees >= 1) {
                    for (int32_t i = 1; i <= trees; ++i) {
                        // The chosen trees are in the variables HybridTree1, HybridTree2 and so
                        // on, counted from 1. A tree without an entry is skipped.
                        const DatabaseEntry* tree = entryNamed(varText("HybridTree" + number(i)));
                        if (!tree) continue;
                        classText += std::string(tree->getString("Name"));
                        if (i < trees) classText += " \\ ";
                    }
                } else {
                    classText = std::string(entry->getString("Name"));
                }
            }
            std::string out = makeLocToken("CreateCharacterInfo", "%s %s %s", varText("PlayerName").c_str(),
                                           classText.c_str(), varText("PlayerGender").c_str());
            // Each active mode is added in yellow and closed with kPop, so that the colour doesn't
            // run on into what follows.
            for (const auto& line : kModeLines)
                if (varTrue(line[0])) out += colorCode(kYellow) + line[1] + colorCode(kPop);
            return out;
        }
        case TradeRequest:
            return makeLocToken("TradeRequestInfo", "%s", client.text(UIText::TradeRequesterName, 0, 0, {}).c_str());
        case ClockTime:
            return timeOfDayText();
        case BrokenItemList: {
            if (!hero) return {};
            std::string out;
            // Walks the equipment slots in order. State 3 is listed as broken in red and state 2
            // as worn in yellow; other states give no line, so a hero with sound equipment gets an
            // empty text.
            for (int32_t slot = 0; slot < 18; ++slot) {
                const int32_t state = client.number(UINumber::EquipmentState, slot, 0, {});
                if (state == 3)
                    out += colorCode(kRed) + client.text(UIText::EquipmentName, slot, 0, {}) + " ($$ItemBroken$$)\n" +
                           colorCode(kPop);
                else if (state == 2)
                    out += colorCode(kYellow) + client.text(UIText::EquipmentName, slot, 0, {}) + " ($$ItemWorn$$)\n" +
                           colorCode(kPop);
            }
            return out;
        }
        case NpcHappiness:
        case NpcMoney:
        case NpcDonation: {
            // Uses the current target directly, not the widget's own entity. The archetype is
            // tested for null before its "Npc" field is read, and a target that isn't an NPC gives
            // no text.
            if (!client.entity(UIClientAccess::kCurrentTarget, 0, e) || !e.archetype || e.archetype->getInt("Npc") == 0)
                return {};
            if (source == NpcHappiness) return number(e.happiness);
            if (source == NpcMoney) return money(e.money);
            if (!hero || !gGameData) return {};
            // Sets the price for the NPC's level beside the hero's own money. Both pass through
            // money so that they look alike.
            return makeLocToken("NpcDonationDesc", "%s %s", money(gGameData->moneyCostForLevel(e.level)).c_str(),
                                money(stat(CharacterStat::Money)).c_str());
        }
        case HardcoreTop10:
            return client.text(UIText::HardcoreTop10, 0, 0, {});
        // A source number without a case of its own gives an empty text rather than an error.
        default:
            return {};
    }
}
