#pragma once
// Widgets that show one number of the game: a character stat, a fun stat, a
// covenant stat or a derived value (health, power, worth, damage per
// second). UIStatValue shows it as text, UIStatBar as a bar filled in
// proportion to a maximum, UIStatWidget as a marker sliding between two
// points. All three share the address, the lookup, the text and the
// tool-tip that explains what the stat does for the hero.
#include <cstdint>
#include <string>

#include "engine/core/Vector.h"
#include "ui/widgets/UIWidget.h"

class CharacterClass;

class UIStatValue : public UIWidget {
public:
    UIStatValue() = default;
    UIStatValue(const UIStatValue&) = default;
    UIStatValue& operator=(const UIStatValue&) = delete;

    void draw() override;
    bool getToolTip(int32_t x, int32_t y, std::string& text, std::string& extra) override;
    bool readProperty(const std::string& key, TextParser& parser) override;
    bool isStatAtMaximum() override;
    bool meetsStatRequirement() override;
    std::string textFromSource(int32_t source, int32_t intArgument, const std::string& stringArgument) override;
    UIWidget* cloneSelf() const override;

    // The stat at statIndex + offset; 0 for an address its table lacks.
    int32_t statValue(int32_t offset);
    int32_t maxValue();
    std::string statText(bool valueOnly, bool withMaxedColor);
    std::string convertedText();
    std::string baseAmountText();
    // The covenant a Covenant stat is read from: the one the widget's
    // entityType names, else -1.
    int32_t covenantIndex();
    // The widget shows one of the hero's five attributes.
    bool isHeroAttribute();
    // The attribute is above (raised) or below (lowered) its base plus what
    // the hero's passive skills add to it.
    bool isRaised();
    bool isLowered();

    std::string statName;
    std::string divider;
    bool showName = false;
    bool showStringValue = false;
    int32_t statType = 9;  // none
    int32_t statIndex = -1;
    int32_t maxStatIndex = -1;
    int32_t conversionType = 0;
    bool showStat = true;
    int32_t maxedColor = 0;  // colour-table indices; 0 means no colour
    int32_t increasedColor = 0;
    int32_t decreasedColor = 0;
    // False when the stat key named a stat its table lacks: the widget then
    // shows the empty text and reads nothing.
    bool statKnown = true;

protected:
    // The value at an index of the widget's table.
    int32_t lookup(int32_t index);
    bool readStatKeys(const std::string& key, TextParser& parser);
    // The tool-tip texts of the Normal stats; false for no tool-tip.
    bool normalStatToolTip(std::string& tip);
    void attributeToolTip(const CharacterClass& c, int32_t value, std::string& tip);
};

class UIStatBar : public UIStatValue {
public:
    UIStatBar() = default;
    UIStatBar(const UIStatBar&) = default;

    void draw() override;
    bool getToolTip(int32_t x, int32_t y, std::string& text, std::string& extra) override;
    bool readProperty(const std::string& key, TextParser& parser) override;
    UIWidget* cloneSelf() const override;

    // The bar's first and opposite corner in screen space; false when no
    // bar is drawn (a maximum of 0 or below).
    bool barCorners(float& x1, float& y1, float& x2, float& y2);

    bool vertical = false;
    bool reversed = false;
};

class UIStatWidget : public UIStatValue {
public:
    UIStatWidget() = default;
    UIStatWidget(const UIStatWidget&) = default;

    void update(float seconds) override;
    void draw() override;
    bool readProperty(const std::string& key, TextParser& parser) override;
    UIWidget* cloneSelf() const override;

    bool statControlsPosition = false;
    Vec2 startPosition;
    Vec2 endPosition;
    float statMultiplier = 0.0f;
    bool statWraps = false;
    bool hasDontDrawValue = false;
    int32_t dontDrawValue = 0;
};
