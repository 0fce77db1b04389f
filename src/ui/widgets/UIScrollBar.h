#pragma once
// The scroll bar of the list box, the drop-down box and the text box (and
// of a menu file's "ScrollBar"): an integer position, the first visible
// item, moved by the arrows, the track, the thumb and the mouse wheel. It
// holds the mouse while a button is down on it.
#include <cstdint>
#include <string>

#include "engine/core/Vector.h"
#include "engine/resources/Resource.h"
#include "ui/widgets/UIWidget.h"

class UIScrollBar : public UIWidget {
public:
    UIScrollBar();
    ~UIScrollBar() override;
    UIScrollBar(const UIScrollBar&) = default;
    UIScrollBar& operator=(const UIScrollBar&) = delete;

    void draw() override;
    void update(float seconds) override;
    bool mouseButton(int32_t button, bool down, int32_t x, int32_t y) override;
    bool mouseWheel(int32_t step) override;
    void click(int32_t button, bool down) override;
    void activate(int32_t button, bool down, int32_t x, int32_t y) override;
    void onShow(bool firstTime) override;
    bool isVisible(bool checkMenu) override;
    void finishLoading() override;
    bool readProperty(const std::string& key, TextParser& parser) override;
    UIWidget* cloneSelf() const override;

    // What lies under a point.
    enum Piece : int32_t { None = 0, FirstArrow = 1, SecondArrow = 2, TrackBefore = 3, TrackAfter = 4, Thumb = 5 };

    // 16 units thick along the right edge (vertical) or the bottom edge of
    // the rectangle.
    void placeBeside(Vec2 rectSize, Vec2 rectPosition);
    // The bar of a list, drop-down, text box or file picker: drawn just above
    // its owner, hidden while everything fits, added to the owner's menu and
    // laid out where it was placed.
    void attachTo(UIWidget& owner);
    // count items of which visible fit; nothing when both are unchanged.
    void setRange(int32_t count, int32_t visible);
    // Back to the last item when the position is at or past the count.
    void clampPosition();
    int32_t partAt(float x, float y) const;
    void step(int32_t part);
    // A thumb drag of d units moves by whole items; the rest carries over.
    void drag(float d);
    // Hidden while everything fits at the top.
    bool hiddenForFit() const { return hideIfNotNeeded && allVisible && scrollPosition == 0; }

    // Up, down, left, right, vertical track, vertical thumb, horizontal
    // track, horizontal thumb.
    ResourceHandle images[8];
    float trackStart = 0.0f;
    float trackEnd = 0.0f;
    float thumbStart = 0.0f;
    int32_t scrollPosition = 0;
    float thumbLength = 0.0f;
    float arrowWidth = 0.0f;
    float arrowHeight = 0.0f;
    float lastMouseX = 0.0f;
    float lastMouseY = 0.0f;
    int32_t itemCount = 0;
    int32_t visibleCount = 0;
    float pixelsPerItem = 0.0f;
    bool hideIfNotNeeded = false;
    bool allVisible = true;
    bool vertical = true;
    int32_t dragPart = None;
    bool repeatRunning = false;
    float repeatRemaining = 0.0f;
    bool resetOnShow = false;
    bool resetOnChange = true;

private:
    void clampTo(int64_t value);
    void loadImages();
};
