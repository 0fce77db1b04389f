#pragma once
// One small picture per status effect on the entity the widget looks at:
// the hero's buffs and curses, or a monster's enhancements. An icon blinks
// while its long effect runs out, and its tool-tip describes the effect.
#include <array>
#include <cstdint>
#include <string>

#include "engine/data/SimpleData.h"
#include "engine/resources/Resource.h"
#include "ui/widgets/UIWidget.h"

// One icon: the effect's entry, the effect itself and the entry's picture.
class StatusEffectData : public SimpleData {
public:
    StatusEffectData() = default;
    ~StatusEffectData() override;
    // A cloned widget's records share the icons.
    StatusEffectData(const StatusEffectData&) = default;
    StatusEffectData& operator=(const StatusEffectData&) = default;

    // None releases the icon; otherwise the entry's "TextureName" is loaded.
    void loadFromDatabase(DatabaseEntry* entry) override;
    void clear();

    const void* effect = nullptr;
    ResourceHandle iconHandle;
    // Shown, blinking and timing as the client last said.
    bool forever = false;
    float totalTime = 0.0f;
    float timeLeft = 0.0f;
    bool showHunger = false;
};

class UIStatusEffectIcons : public UIWidget {
public:
    static constexpr int32_t kMaxIcons = 10;
    // Effects of at least this length blink in their last kBlinkSeconds.
    static constexpr float kBlinkMinimumLength = 30.0f;
    static constexpr float kBlinkSeconds = 5.0f;

    void draw() override;
    bool getToolTip(int32_t x, int32_t y, std::string& text, std::string& extra) override;
    bool readProperty(const std::string& key, TextParser& parser) override;
    void finishLoading() override;
    UIWidget* cloneSelf() const override;

    // Takes the target's effects into the records.
    void refresh();
    // Icon i is drawn this frame (it is not in the hidden half of a blink).
    bool iconShownNow(int32_t i) const;

    int32_t iconCount = 0;
    std::array<StatusEffectData, kMaxIcons> icons;
    Vec2 iconOffset{18.0f, 0.0f};
    Vec2 iconSize{16.0f, 16.0f};
    bool enhancementsOnly = false;
};
