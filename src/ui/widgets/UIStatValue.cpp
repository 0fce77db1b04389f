/*
 * Turns a stat named in a menu's properties into a number, a text, a filled bar or a marker's
 * position. Loading resolves the names to table indices; after that statValue and maxValue fetch
 * the numbers through lookup, which chooses the record by entity type and stat table and answers 0
 * where it has none. The texts, the bar's corners and the marker's place are worked out from those
 * two when asked for, with no cached value to refresh. Comparisons of a hero attribute with its
 * base read the hero directly, behind isHeroAttribute.
 */
#include "ui/widgets/UIStatValue.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/ColorSystem.h"
#include "engine/core/GameClock.h"
#include "engine/core/Print.h"
#include "engine/core/StringUtils.h"
#include "engine/core/TextParser.h"
#include "engine/core/TimerSystem.h"
#include "engine/data/LocalizationTokens.h"
#include "engine/data/NameTable.h"
#include "gamedata/CharacterClass.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/RuleFormulas.h"
#include "graphics/GraphicsSystem.h"
#include "ui/widgets/UIClientAccess.h"
#include "ui/widgets/UINameTables.h"
#include "ui/widgets/UITextSupport.h"

namespace {
// The length of each table a stat widget reads; 0 for none.
int32_t tableSize(int32_t type) {
    // This is the bound for both the name search and lookup. An unlisted type has size 0, so
    // lookup rejects each index for it.
    switch (type) {
        case StatType::Normal:
        case StatType::GlobalNormal:
            return CharacterStat::Num;  // a character's array holds the stats before Num
        case StatType::Fun:
        case StatType::GlobalFun:
            return CharacterFunStat::Count;
        case StatType::Covenant:
        case StatType::PlayerCovenant:
            return CovenantStat::Count;
        case StatType::CovenantFun:
            return CovenantFunStat::Count;
        case StatType::GlobalOther:
        case StatType::Other:
            return StatOtherIndex::Count;
        default:
            return 0;
    }
}

// The index of a stat name in the table of a stat type, -1 for a name the
// table lacks.
int32_t statIndexFromName(int32_t type, const std::string& name) {
    // The name array chosen here and the count from tableSize must belong to the same table, or
    // the search would run past the array's end. Keep the two switches in step when adding a type.
    const char* const* names = nullptr;
    int32_t count = tableSize(type);
    switch (type) {
        case StatType::Normal:
        case StatType::GlobalNormal:
            names = kCharacterStatNames;
            break;
        case StatType::Fun:
        case StatType::GlobalFun:
            names = kCharacterFunStatNames;
            break;
        case StatType::Covenant:
        case StatType::PlayerCovenant:
            names = kCovenantStatNames;
            break;
        case StatType::CovenantFun:
            names = kCovenantFunStatNames;
            break;
        case StatType::GlobalOther:
        case StatType::Other:
            names = kStatOtherIndexNames;
            break;
        default:
            return -1;
    }
    return enumIndexFromNameArray(names, name, count, -1, nullptr, true);
}

// Pads the index to three digits: 1 becomes "^c001".
std::string colourCode(int32_t index) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "^c%03d", index);
    return buffer;
}

// The format must take exactly one double; the result is cut at 63 characters.
std::string printed(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

const CharacterClass* classAt(int32_t index) { return gGameData ? gGameData->getCharacterClass(index) : nullptr; }

// Null without a hero or without game data, so callers test the result before using it.
const CharacterClass* heroClass() {
    UIClientAccess& client = uiClient();
    return client.hasHero() ? classAt(client.heroStat(CharacterStat::Class)) : nullptr;
}
}  // namespace

// ---- Reading ----

UIWidget* UIStatValue::cloneSelf() const {
    // The copy takes over the fields but not a running mouse repeat, which belongs to a press on
    // the original.
    UIStatValue* copy = new UIStatValue(*this);
    copy->mouseRepeating = false;
    return copy;
}

// True means the key was one of these and its value has been read. readProperty turns this round,
// since there true would end the widget's block.
bool UIStatValue::readStatKeys(const std::string& key, TextParser& parser) {
    auto is = [&](const char* word) { return compareNoCaseC(key, word) == 0; };
    if (is("stat")) {
        // Three strings are read in a fixed order: table, stat and maximum. The last may be empty,
        // meaning there is no maximum. The table must be resolved first, because both indices are
        // searched in it.
        const std::string tableName = parser.readString(false);
        statName = parser.readString(false);
        const std::string maxName = parser.readString(false);
        statType = enumIndexFromNameArray(kStatTypeNames, tableName, StatType::Count, 9, nullptr, true);
        statIndex = statIndexFromName(statType, statName);
        maxStatIndex = maxName.empty() ? -1 : statIndexFromName(statType, maxName);
        // A maximum that is named but not found makes the whole stat unknown: lookup then gives 0
        // and statText an empty string, rather than a value with a wrong limit.
        statKnown = statIndex != -1 && (maxName.empty() || maxStatIndex != -1);
        if (!statKnown)
            printDeveloper("Stat widget %s of menu %s names an unknown stat: %s %s %s\n",
                           (internalName.empty() ? name : internalName).c_str(), getMenuName().c_str(),
                           tableName.c_str(), statName.c_str(), maxName.c_str());
    } else if (is("divider")) {
        divider = parser.readString(false);
    } else if (is("showName")) {
        showName = parser.boolOrFalse();
    } else if (is("showStringValue")) {
        showStringValue = parser.boolOrFalse();
    } else if (is("conversionType")) {
        conversionType = enumIndexFromNameArray(kStatConversionTypeNames, parser.readString(false),
                                                StatConversionType::Count, 0, "StatConversionType", false);
    } else if (is("showStat")) {
        showStat = parser.boolOrFalse();
    } else if (is("maxedColor")) {
        maxedColor = colorTypeFromName(parser.readString(false));
    } else if (is("increasedColor")) {
        increasedColor = colorTypeFromName(parser.readString(false));
    } else if (is("decreasedColor")) {
        decreasedColor = colorTypeFromName(parser.readString(false));
    } else {
        // Tells the caller that nothing was read, so the key can go on to the base widget.
        return false;
    }
    return true;
}

bool UIStatValue::readProperty(const std::string& key, TextParser& parser) {
    // True only for the closing brace: a key of its own reads on.
    if (readStatKeys(key, parser)) return false;
    return UIWidget::readProperty(key, parser);
}

// ---- Values ----

int32_t UIStatValue::covenantIndex() {
    // Only these entity types stand for a covenant. The -1 of the others becomes 0 in lookup.
    switch (entityType) {
        case UIEntity::PlayerCovenant:
        case UIEntity::PlayerCovenantServer:
        case UIEntity::EnemyCovenant:
        case UIEntity::SortedCovenantByPower:
            return getTargetCovenantIndex();
        default:
            return -1;
    }
}

// The order of the branches matters: covenant stats are settled first, then the hero and the
// player slots, which both return in every case. What remains tries the covenant figures, then the
// recruit, and last the target entity.
int32_t UIStatValue::lookup(int32_t index) {
    // The range is checked here, not at loading, because statValue may add an offset: asking for
    // the stat after a table's last one gives 0 instead of reading beyond it.
    if (!statKnown || index < 0 || index >= tableSize(statType)) return 0;
    UIClientAccess& client = uiClient();
    if (statType == StatType::Covenant) {
        const int32_t covenant = covenantIndex();
        return covenant < 0 ? 0 : client.covenantStat(covenant, index, false);
    }
    UIEntityInfo e;
    // No path leaves this block without returning, so the entity reads further down do not serve
    // the hero.
    if (entityType == UIEntity::PlayerClient) {
        if (!client.hasHero()) return 0;
        switch (statType) {
            case StatType::Normal:
                return client.heroStat(index);
            case StatType::Fun:
                return client.number(UINumber::HeroFunStat, index, 0, {});
            case StatType::CovenantFun:
                return client.covenantStat(UIClientAccess::kPlayerCovenant, index, true);
            case StatType::PlayerCovenant:
                return client.covenantStat(UIClientAccess::kPlayerCovenant, index, false);
            case StatType::Other:
                if (!client.entity(UIEntity::PlayerClient, 0, e)) return 0;
                switch (index) {
                    case StatOtherIndex::Health:
                        return e.health;
                    case StatOtherIndex::MaxHealth:
                        return e.maxHealth;
                    case StatOtherIndex::TimedEvent:
                        // Fractions travel as whole hundredths, since a stat is an integer: 2.5
                        // becomes 250. The Float conversion divides by 100 again for display; a
                        // bar needs no conversion, as value and maximum are scaled alike.
                        return truncToInt32(double(e.timerElapsed) * 100.0);
                    case StatOtherIndex::MaxTimedEvent:
                        return truncToInt32(double(e.timerDuration) * 100.0);
                    case StatOtherIndex::Dps:
                        return truncToInt32(double(e.dps) * 100.0);
                    case StatOtherIndex::EquipmentWorth:
                        return client.heroWorth(InventoryGroupIndex::Equipment);
                    case StatOtherIndex::InventoryWorth:
                        return client.heroWorth(-1);
                    default:
                        return 0;
                }
            default:
                // The global statistics have no records on the client yet.
                return 0;
        }
    }
    if (entityType == UIEntity::Client) {
        // A player slot answers only to the first two indices of the Other table; index 1 sets the
        // flag given to playerSlotBar.
        if (statType != StatType::Other || index > 1) return 0;
        return client.playerSlotBar(entityIndex, index == 1);
    }
    if (statType == StatType::Other) {
        UICovenantInfo c;
        // Without a target covenant the index falls through to the entity switch at the end, which
        // has no case for the covenant entries and gives 0.
        if (index >= StatOtherIndex::CovenantHealth && getTargetCovenant(c)) {
            switch (index) {
                case StatOtherIndex::CovenantHealth:
                    return c.lifestoneHealth;
                case StatOtherIndex::CovenantMaxHealth:
                    return c.lifestoneMaxHealth;
                case StatOtherIndex::CovenantPower:
                    return c.power;
                // The maximum is the power of the covenant ranked first, so a bar shows the
                // standing relative to the leader: 300 against 1200 fills a quarter. With nobody
                // ranked it is 0, which barCorners treats as nothing to draw.
                case StatOtherIndex::CovenantMaxPower: {
                    UICovenantInfo leader;
                    const int32_t first = client.number(UINumber::PowerRankCovenant, 0, 0, {});
                    return first >= 0 && client.covenant(first, leader) ? leader.power : 0;
                }
                default:
                    break;
            }
        }
    }
    // Recruits have their normal stats and DPS here; other requests go on to the general entity
    // read.
    if (entityType == UIEntity::SelectedRecruit) {
        if (statType == StatType::Normal) return client.recruitStat(index);
        if (statType == StatType::Other && index == StatOtherIndex::Dps)
            return truncToInt32(double(client.recruitDps()) * 100.0);
    }
    // Any other target offers just the few figures below; a Normal stat of another entity reads as
    // 0.
    if (statType != StatType::Other || !getTargetEntity(e)) return 0;
    switch (index) {
        case StatOtherIndex::Health:
            return e.health;
        case StatOtherIndex::MaxHealth:
            return e.maxHealth;
        case StatOtherIndex::Power:
            return e.power;
        case StatOtherIndex::MaxPower:
            return e.maxPower;
        case StatOtherIndex::TimedEvent:
            return truncToInt32(double(e.timerElapsed) * 100.0);
        case StatOtherIndex::MaxTimedEvent:
            return truncToInt32(double(e.timerDuration) * 100.0);
        default:
            return 0;
    }
}

// The offset reaches a neighbour in the table, used by conversions that spread one value over two
// stats. The index is tested before adding, so an unset -1 cannot turn into entry 0.
int32_t UIStatValue::statValue(int32_t offset) { return statIndex < 0 ? 0 : lookup(statIndex + offset); }

// Gives 0 without a maximum stat. Code that divides by it must check for that first.
int32_t UIStatValue::maxValue() { return maxStatIndex < 0 ? 0 : lookup(maxStatIndex); }

// Guards the code that subtracts Strength to reach the base attribute: outside this range the
// difference would point at an unrelated stat.
bool UIStatValue::isHeroAttribute() {
    return entityType == UIEntity::PlayerClient && statType == StatType::Normal &&
           statIndex >= CharacterStat::Strength && statIndex <= CharacterStat::Spirit && statKnown &&
           uiClient().hasHero();
}

// The value expected from base points and skills alone is compared with the current one. With base
// 40 and a skill share of 5, a current 50 is raised, while 45 is neither raised nor lowered.
bool UIStatValue::isRaised() {
    if (!isHeroAttribute()) return false;
    UIClientAccess& client = uiClient();
    const int32_t expected =
        client.heroStat(statIndex - CharacterStat::Strength) + client.heroAttributeSkillShare(statIndex);
    return expected < statValue(0);
}

// The strict mirror of isRaised, so the two cannot both hold for the same numbers.
bool UIStatValue::isLowered() {
    if (!isHeroAttribute()) return false;
    UIClientAccess& client = uiClient();
    const int32_t expected =
        client.heroStat(statIndex - CharacterStat::Strength) + client.heroAttributeSkillShare(statIndex);
    return statValue(0) < expected;
}

// With a maximum stat the two values are compared, and 0 of 0 counts as reached. Without one, only
// a hero attribute can be at its limit, and there the base points decide, not the current value
// with its bonuses.
bool UIStatValue::isStatAtMaximum() {
    if (!statKnown) return false;
    if (maxStatIndex >= 0) return statValue(0) >= maxValue();
    if (!isHeroAttribute() || !heroClass() || !gGameData) return false;
    const int32_t attribute = statIndex - CharacterStat::Strength;
    return uiClient().heroStat(attribute) >= gGameData->getMaxBaseAttribute(attribute);
}

// True while the hero's base attribute is not above the class's base stat. In that state the
// difference priced in textFromSource is 0 or less.
bool UIStatValue::meetsStatRequirement() {
    const CharacterClass* c = heroClass();
    if (!isHeroAttribute() || !c) return false;
    const int32_t attribute = statIndex - CharacterStat::Strength;
    return uiClient().heroStat(attribute) <= c->getBaseStat(attribute);
}

// ---- Texts ----

std::string UIStatValue::convertedText() {
    // Conversions without a case, None included, give an empty string; statText tests for None
    // beforehand.
    const int32_t v = statValue(0);
    char buffer[64];
    switch (conversionType) {
        case StatConversionType::Money:
            return uiClient().moneyText(v, UIClientAccess::MoneyForm::Spaced);
        case StatConversionType::MoneyShort:
            return uiClient().moneyText(v, UIClientAccess::MoneyForm::Short);
        case StatConversionType::CovenantMoney:
            std::snprintf(buffer, sizeof buffer, "%d $$Crystals$$", v);
            return buffer;
        case StatConversionType::Float:
            // The stat holds hundredths: 1234 is shown as 12.3.
            return printed("%.1f", double(v) / 100.0);
        case StatConversionType::TimeInTwoStats:
            // The time is spread over the named stat and the one after it. The cast hands the
            // first over as an unsigned number, so a set top bit is not taken for a minus sign.
            return formatDurationShort(statValue(1), uint32_t(v));
        case StatConversionType::MonsterType:
            return uiClient().savedMonsterText(v, statValue(1), false);
        case StatConversionType::MonsterTypeAtPlayerLevel:
            return uiClient().savedMonsterText(v, statValue(1), true);
        // A maximum below 1 shows 0% instead of dividing; 45 of 180 shows 25%.
        case StatConversionType::Percent: {
            const int32_t m = maxValue();
            return printed("%.0f%%", m < 1 ? 0.0 : 100.0 * double(v) / double(m));
        }
        case StatConversionType::FloatPercent:
            // Also in hundredths, but with two decimals: 1250 becomes 12.50%.
            return printed("%.02f%%", double(v) / 100.0);
        case StatConversionType::Level:
            std::snprintf(buffer, sizeof buffer, "$$LevelAbrev$$ %d", v);
            return buffer;
        case StatConversionType::LargeNumber:
            return formatGroupedNumber(v);
        case StatConversionType::SimplePlusAndPercent:
            // The sign is printed for gains too: 5 becomes "+5%".
            std::snprintf(buffer, sizeof buffer, "%+d%%", v);
            return buffer;
        default:
            return std::string();
    }
}

// valueOnly asks for the number even where the widget is set to show its name. withMaxedColor
// governs both the maxed colour and the maxed mark, so a caller that turns it off gets neither.
std::string UIStatValue::statText(bool valueOnly, bool withMaxedColor) {
    if (!statKnown) return std::string();
    std::string prefix;
    const bool maxed = isStatAtMaximum();
    // At most one colour applies, maxed before raised before lowered. An attribute at its limit
    // can still take the raised or lowered colour when the maxed one is unset or not asked for.
    if (maxedColor != 0 && maxed && withMaxedColor)
        prefix = colourCode(maxedColor);
    else if (increasedColor != 0 && isRaised())
        prefix = colourCode(increasedColor);
    else if (decreasedColor != 0 && isLowered())
        prefix = colourCode(decreasedColor);
    std::string out = prefix;
    if (showName && !valueOnly) {
        out += "$$" + statName + "$$";
    } else {
        if (showStringValue) {
            // The global statistics' texts are not kept on the client yet.
        } else if (conversionType != StatConversionType::None) {
            out += convertedText();
        } else if (maxStatIndex < 0) {
            out += formatGroupedNumber(statValue(0));
        } else {
            // Both blanks stay without a divider.
            out += formatGroupedNumber(statValue(0)) + " " + divider + " " + formatGroupedNumber(maxValue());
        }
        // Needs valueOnly, so the text drawn on the widget shows the limit by colour alone while
        // the tool-tip also spells it out.
        if (valueOnly && withMaxedColor && maxed) out += " (maxed)";
    }
    // The closing code is written only if a colour was opened, so plain text stays free of codes.
    if (!prefix.empty()) out += "^c145";
    return out;
}

// The points of the attribute without bonuses, or 0 for a widget that shows no hero attribute.
std::string UIStatValue::baseAmountText() {
    const int32_t base = isHeroAttribute() ? uiClient().heroStat(statIndex - CharacterStat::Strength) : 0;
    // With a maximum stat, isStatAtMaximum would judge the widget's current value, which says
    // nothing about the base; so the mark needs a widget without one.
    const bool maxed = maxStatIndex < 0 && isStatAtMaximum();
    std::string out = std::to_string(base);
    if (maxed) out += " (maxed)";
    if (maxedColor != 0 && maxed) out = colourCode(maxedColor) + out + "^c145";
    return out;
}

// Answers the one source that needs the widget's own attribute and leaves the rest to the base
// class. Without a hero class or an attribute the text is empty, not a price of 0.
std::string UIStatValue::textFromSource(int32_t source, int32_t intArgument, const std::string& stringArgument) {
    if (source == UITextSource::None) return std::string();
    if (source != UITextSource::DecreaseAttributeMoney)
        return UIWidget::textFromSource(source, intArgument, stringArgument);
    const CharacterClass* c = heroClass();
    if (!c || !isHeroAttribute() || !gGameData) return std::string();
    UIClientAccess& client = uiClient();
    const int32_t attribute = statIndex - CharacterStat::Strength;
    // The price grows with the points above the class's base stat: 3 points at 150.5 each cost 451
    // after rounding down. Subtracting in 64 bits keeps extreme values from overflowing.
    const int32_t cost = floorToInt32(double(gGameData->valueEachPoint[ItemValueStat::AttributeBuyBack]) *
                                      double(int64_t(client.heroStat(attribute)) - int64_t(c->getBaseStat(attribute))));
    // Colour 1 marks a price above the hero's money; an exact match still gets colour 2.
    return "$$CostToDecrease$$:" + colourCode(cost > client.heroStat(CharacterStat::Money) ? 1 : 2) +
           "\n  $$Money$$: " + client.moneyText(cost, UIClientAccess::MoneyForm::Spaced) + "^c145";
}

// ---- Drawing ----

void UIStatValue::draw() {
    // The text is rebuilt on each draw and replaces whatever the widget's text held, so a change
    // of the stat shows without any notification.
    text = showStat ? uitext::withNewlines(statText(false, true)) : std::string();
    UIWidget::draw();
}

// Each subclass needs its own override: the inherited one would build a plain UIStatValue and lose
// the bar's fields and behaviour.
UIWidget* UIStatBar::cloneSelf() const {
    UIStatBar* copy = new UIStatBar(*this);
    copy->mouseRepeating = false;
    return copy;
}

bool UIStatBar::readProperty(const std::string& key, TextParser& parser) {
    if (compareNoCaseC(key, "vertical") == 0) {
        vertical = parser.boolOrFalse();
        // False means the key was taken and reading goes on, as in the base class.
        return false;
    }
    if (compareNoCaseC(key, "reversed") == 0) {
        reversed = parser.boolOrFalse();
        return false;
    }
    return UIStatValue::readProperty(key, parser);
}

// False without a positive maximum, which keeps the division valid and makes draw skip the bar.
// The corners are given in drawing order, not sorted: for a reversed bar the first lies to the
// lower right of the second.
bool UIStatBar::barCorners(float& x1, float& y1, float& x2, float& y2) {
    const int32_t v = statValue(0), m = maxValue();
    if (m <= 0) return false;
    const Vec2 p = getScreenPosition(false);
    const Vec2 s = getScreenSize();
    // No clamp: a value above its maximum draws past the widget.
    const float fraction = float(v) / float(m);
    // Only the bar's direction is scaled. A width of 200 with value 30 of 120 gives 50; from x 100
    // the bar covers 100 to 150, or reversed 300 back to 250.
    const float w = vertical ? s.x : s.x * fraction;
    const float h = vertical ? s.y * fraction : s.y;
    if (!reversed) {
        x1 = p.x, y1 = p.y, x2 = p.x + w, y2 = p.y + h;
    } else {
        // Anchored at the far corner, which is also the image's first corner:
        // the image shows turned by half a turn.
        x1 = p.x + s.x, y1 = p.y + s.y, x2 = p.x + s.x - w, y2 = p.y + s.y - h;
    }
    return true;
}

// Draws the image alone, without going through the base draw, so a bar prints no stat text.
void UIStatBar::draw() {
    if (!isVisible(false) || !gGraphicsSystem) return;
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (!barCorners(x1, y1, x2, y2)) return;
    float m = 1.0f;
    // While the blink dims the widget its intensity darkens the colour; at 0 or below there is
    // nothing left to draw.
    if (isBlinkDimmed()) {
        m = blinkIntensity;
        if (m <= 0.0f) return;
    }
    // The glow image replaces the normal one while its condition holds; a condition of 0 means
    // none is set.
    const ResourceHandle& image =
        glowCondition != 0 && evaluateCondition(glowCondition) ? glowTextureHandle : textureHandle;
    const float shade[3] = {color[0] * m, color[1] * m, color[2] * m};
    gGraphicsSystem->drawImage(image, x1, y1, x2, y2, shade, 1.0f, false, false, false);
}

// Goes straight to UIWidget's tip, past the long stat texts of UIStatValue. Its result is ignored
// because the bar has numbers to add in any case, such as "30 / 120".
bool UIStatBar::getToolTip(int32_t x, int32_t y, std::string& tip, std::string& extra) {
    tip.clear();
    UIWidget::getToolTip(x, y, tip, extra);
    if (conversionType != StatConversionType::None)
        tip += convertedText();
    else
        tip += formatGroupedNumber(statValue(0)) + " / " + formatGroupedNumber(maxValue());
    return true;
}

UIWidget* UIStatWidget::cloneSelf() const {
    UIStatWidget* copy = new UIStatWidget(*this);
    copy->mouseRepeating = false;
    return copy;
}

bool UIStatWidget::readProperty(const std::string& key, TextParser& parser) {
    auto is = [&](const char* word) { return compareNoCaseC(key, word) == 0; };
    if (is("statControlsPosition")) {
        statControlsPosition = parser.boolOrFalse();
    } else if (is("startPosition")) {
        startPosition = uitext::readPair(parser);
    } else if (is("endPosition")) {
        endPosition = uitext::readPair(parser);
    } else if (is("statMultiplier")) {
        // Despite its name the value is divided by this number in update, so it is the stat value
        // at which the marker reaches its end.
        statMultiplier = parser.floatOrZero(false);
    } else if (is("statWraps")) {
        statWraps = parser.boolOrFalse();
    } else if (is("dontDrawValue")) {
        // The separate flag is needed because any number, 0 included, may be the value to hide.
        dontDrawValue = parser.intOrZero(false);
        hasDontDrawValue = true;
    } else {
        return UIStatValue::readProperty(key, parser);
    }
    return false;
}

void UIStatWidget::update(float seconds) {
    (void)seconds;
    // Without a multiplier the marker stays where it starts.
    if (!statControlsPosition || statMultiplier == 0.0f) return;
    // The share of the way from start to end: a value of 30 with a multiplier of 120 gives 0.25.
    float f = float(statValue(0)) / statMultiplier;
    // The debt marker ignores the size of the multiplier, though a multiplier of 0 still ends the
    // update above. It sits where experience will stand once the debt is paid: debt 200 and
    // experience 300 of 1000 needed give 0.5. The sum is taken in 64 bits so that it cannot
    // overflow.
    if (statType == StatType::Normal && statIndex == CharacterStat::XpDebt) {
        UIClientAccess& client = uiClient();
        const int32_t debt = client.heroStat(CharacterStat::XpDebt);
        const int32_t needed = client.heroStat(CharacterStat::XpNeeded);
        f = debt < 1 || needed == 0 ? 0.0f : float(int64_t(debt) + client.heroStat(CharacterStat::Xp)) / float(needed);
    }
    // Infinity and NaN would otherwise spread into the position. Negative shares are not limited
    // and place the marker before its start.
    if (!std::isfinite(f)) f = 0.0f;
    // Wrapping keeps the fraction alone, so 2.25 becomes 0.25 and 2.0 returns to the start, while
    // exactly 1.0 stays at the end.
    if (f > 1.0f) f = statWraps ? f - std::floor(f) : 1.0f;
    // Centred on the path across, but not down: from 100 to 300 at 0.25 with a width of 20 the
    // left edge is 100 + 50 - 10 = 140. This overwrites the position on each update, so a position
    // set elsewhere does not last.
    position.x = startPosition.x + f * (endPosition.x - startPosition.x) - getScreenSize().x * 0.5f;
    position.y = startPosition.y + f * (endPosition.y - startPosition.y);
}

void UIStatWidget::draw() {
    // Calls UIWidget's draw rather than UIStatValue's, so the widget keeps its own text and image
    // and the stat only decides whether and where it appears.
    if (hasDontDrawValue && statValue(0) == dontDrawValue) return;
    UIWidget::draw();
}
