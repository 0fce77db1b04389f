#pragma once
// The interface's tool-tip pop-up and the floating name labels of objects
// in the world: texts in dark boxes with a frame of eight border images.
// The pop-up waits ui_toolTipDelay seconds after its text changes; the
// labels show while the show-items key is held (or toggled), are pushed
// apart so they do not overlap, and a click on one picks its object up.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Vector.h"
#include "engine/resources/Resource.h"
#include "ui/widgets/UIWidget.h"

struct UIWorldLabel;

class UIHelp : public UIWidget {
public:
    // The frame's images, in the order of their files.
    enum Border { UpperLeft, Top, UpperRight, Right, LowerRight, Bottom, LowerLeft, Left, BorderCount };
    // One quad of a box: the background (image -1) or a border image.
    struct BoxPiece {
        int32_t image = -1;
        Vec2 from, to;
    };

    UIHelp();
    ~UIHelp() override;
    UIHelp(const UIHelp&) = default;
    UIHelp& operator=(const UIHelp&) = delete;

    void draw() override;
    void update(float seconds) override;
    bool mouseButton(int32_t button, bool down, int32_t x, int32_t y) override;
    bool readProperty(const std::string& key, TextParser& parser) override;
    UIWidget* cloneSelf() const override;

    bool itemLabelsShown();
    // Lays the labels out as drawn; the entity number of the first label
    // whose box (margins included) holds the mouse, -1 for none.
    int32_t labelEntityUnderMouse();
    void drawTextBoxes(const std::string& text, const std::string& secondText, Vec2 anchorPosition, Vec2 anchorSize,
                       float opacity, bool avoidOverlap, bool highlightUnderMouse, bool keepOnScreen);
    // Sets position (the text origin) and size (the text size).
    void placeBox(Vec2 anchorPosition, Vec2 anchorSize, Vec2 textSize, bool avoidOverlap, bool keepOnScreen);
    // At a text's screen position and size.
    virtual void drawBox(Vec2 textPosition, Vec2 textSize, float opacity, const float background[3],
                         const float border[3]);
    // The quads of a box around a text, background first.
    static void boxPieces(Vec2 textPosition, Vec2 textSize, Vec2 boxMargin, std::vector<BoxPiece>& out);
    // Where a new label's outer rectangle goes so that it touches none of
    // the recorded ones: stacked just above or below, whichever is nearer.
    Vec2 avoidOverlap(Vec2 topLeft, Vec2 outerSize) const;
    void clearLabels();

    Vec2 basePosition;
    Vec2 baseSize;
    Vec2 margin{5.0f, 5.0f};
    float anchorGap = 20.0f;
    float sideGap = 24.0f;
    ResourceHandle borderImages[BorderCount];
    std::vector<Vec2> labelTopLeft, labelBottomRight;
    bool showItemsToggled = true;
    bool showPopupHelp = true;
    bool showItemsHelp = true;
    std::string lastToolTipText;
    float toolTipDelay = 0.0f;

private:
    // Calls `each` with every label placed on the screen, the widget's
    // position and size set to its text; stops when `each` says so.
    template <typename Each>
    void layoutLabels(Each each);
    bool mouseWithin(Vec2 textPosition, Vec2 textSize) const;
    Vec2 measure(const std::string& value) const;
    // The boxes of a text placed by placeBox, and of the second text
    // beside it.
    void drawPlacedBoxes(const std::string& value, const std::string& secondText, float opacity,
                         bool highlightUnderMouse);
    std::vector<UIWorldLabel> labels_;
};
