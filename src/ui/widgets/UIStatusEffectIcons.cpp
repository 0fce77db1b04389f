/*
 * Keeps a row of icons in step with the status effects the client reports for one entity. Drawing
 * and tool-tips both start with refresh, which copies the effects into a fixed array of records,
 * and both find icon i at the widget's position plus i times iconOffset. The picture under the
 * mouse and the one on screen therefore follow the same layout. Each record pairs the client's
 * effect pointer with a picture loaded from the effect's database entry.
 */
#include "ui/widgets/UIStatusEffectIcons.h"

#include <algorithm>
#include <vector>

#include "engine/core/StringUtils.h"
#include "engine/core/TextParser.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/data/LocalizationTokens.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "graphics/GraphicsSystem.h"
#include "ui/widgets/UIClientAccess.h"
#include "ui/widgets/UITextSupport.h"

// ---- One icon ----

StatusEffectData::~StatusEffectData() = default;

// The old picture goes first, so an entry without a "TextureName" leaves the handle unset, and
// draw skips such a record.
void StatusEffectData::loadFromDatabase(DatabaseEntry* entry) {
    iconHandle.release();
    if (!entry) return;
    const std::string texture(entry->getString("TextureName"));
    if (!texture.empty()) uitext::requestImage(texture, iconHandle, 5);
}

void StatusEffectData::clear() {
    setEntry(nullptr);
    iconHandle.release();
    effect = nullptr;
    forever = false;
    totalTime = timeLeft = 0.0f;
    showHunger = false;
}

// ---- The widget ----

UIWidget* UIStatusEffectIcons::cloneSelf() const {
    auto* copy = new UIStatusEffectIcons(*this);
    copy->mouseRepeating = false;
    return copy;
}

bool UIStatusEffectIcons::readProperty(const std::string& key, TextParser& parser) {
    auto is = [&](const char* word) { return compareNoCaseC(key, word) == 0; };
    if (is("iconOffset"))
        iconOffset = uitext::readPair(parser);
    else if (is("iconSize"))
        iconSize = uitext::readPair(parser);
    else if (is("enhancementsOnly"))
        enhancementsOnly = parser.boolOrFalse();
    else
        return UIWidget::readProperty(key, parser);
    return false;
}

// A widget 20 units tall gets icons of 20 by 20, placed 22 units apart from left edge to left
// edge.
void UIStatusEffectIcons::finishLoading() {
    // The icons are square, as tall as the widget, two units apart.
    const float h = getScreenSize().y;
    iconSize = Vec2{h, h};
    iconOffset = Vec2{h + 2.0f, 0.0f};
}

namespace {
bool isEnhancement(const DatabaseEntry* entry) { return entry && entry->getType() == EntryTypeMonsterEnhancement; }

void take(StatusEffectData& record, const UIStatusEffectView& view) {
    // The same entry keeps its loaded icon.
    record.setEntry(view.entry);
    record.effect = view.object;
    record.forever = view.forever;
    record.totalTime = view.totalTime;
    record.timeLeft = view.timeLeft;
    record.showHunger = view.showHunger;
}
}  // namespace

// When the client has no answer for the entity, the records are cleared as well as the count,
// which lets go of their pictures and effect pointers.
void UIStatusEffectIcons::refresh() {
    static thread_local std::vector<UIStatusEffectView> effects;
    if (!uiClient().statusEffects(entityType, entityIndex, effects)) {
        for (StatusEffectData& record : icons) record.clear();
        iconCount = 0;
        return;
    }
    if (enhancementsOnly) {
        // Records past the count keep what they held; nothing reads them.
        iconCount = 0;
        for (const UIStatusEffectView& effect : effects) {
            if (iconCount == kMaxIcons) break;
            // The count grows only for enhancements, so the effects passed over leave no gaps in
            // the row.
            if (isEnhancement(effect.entry)) take(icons[size_t(iconCount++)], effect);
        }
        return;
    }
    // With 12 effects the first 10 are shown; with 3, records 3 to 9 are cleared.
    iconCount = int32_t(std::min(effects.size(), size_t(kMaxIcons)));
    for (int32_t i = 0; i < kMaxIcons; ++i) {
        if (i < iconCount)
            take(icons[size_t(i)], effects[size_t(i)]);
        else
            icons[size_t(i)].clear();
    }
}

// An effect of 60 seconds blinks once 5 or fewer are left; one of 20 seconds stays steady to its
// end, as does one that lasts forever.
bool UIStatusEffectIcons::iconShownNow(int32_t i) const {
    if (i < 0 || i >= iconCount) return false;
    const StatusEffectData& record = icons[size_t(i)];
    const bool blinking =
        !record.forever && record.totalTime >= kBlinkMinimumLength && record.timeLeft <= kBlinkSeconds;
    return !blinking || blinkPhase(0.5f);
}

void UIStatusEffectIcons::draw() {
    if (!isVisible(false)) return;
    refresh();
    if (!gGraphicsSystem) return;
    const Vec2 p = getScreenPosition(false);
    for (int32_t i = 0; i < iconCount; ++i) {
        const StatusEffectData& record = icons[size_t(i)];
        // A skipped icon still takes up its place, because positions come from i; the others do
        // not shift while one blinks.
        if (!record.iconHandle.isSet() || !iconShownNow(i)) continue;
        const float x = p.x + float(i) * iconOffset.x, y = p.y + float(i) * iconOffset.y;
        gGraphicsSystem->drawImage(record.iconHandle, x, y, x + iconSize.x, y + iconSize.y, color, 1.0f, false, false,
                                   false);
    }
}

bool UIStatusEffectIcons::getToolTip(int32_t x, int32_t y, std::string& text, std::string& extra) {
    (void)extra;
    // Refreshing here means that the effect pointer handed back to the client below comes from its
    // current list, not from an earlier frame.
    refresh();
    const Vec2 p = getScreenPosition(false);
    for (int32_t i = 0; i < iconCount; ++i) {
        const float left = p.x + float(i) * iconOffset.x, top = p.y + float(i) * iconOffset.y;
        // Both edges count as inside. With icons 16 wide and 18 apart, starting at 0, x from 0 to
        // 16 hits the first, 17 hits none and 18 hits the second.
        if (x < int32_t(left) || x > int32_t(left + iconSize.x) || y < int32_t(top) || y > int32_t(top + iconSize.y))
            continue;
        const StatusEffectData& record = icons[size_t(i)];
        if (!record.effect) return true;
        text = uiClient().statusEffectText(entityType, entityIndex, record.effect);
        UIClientAccess& client = uiClient();
        if (record.showHunger && client.hasHero()) {
            // The tool-tip gives hunger relative to the maximum: 30 of 100 prints as -70.
            const int32_t maxHunger = gGameData ? gGameData->maxHunger : 0;
            text += makeLocToken("HungerPrint", "%d", client.heroStat(CharacterStat::Hunger) - maxHunger);
        }
        return true;
    }
    return false;
}
