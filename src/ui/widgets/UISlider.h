#pragma once
// Sets a numeric user variable between a minimum and a maximum by dragging
// a notch along a bar.
#include <cstdint>
#include <string>

#include "engine/core/Vector.h"
#include "engine/resources/Resource.h"
#include "ui/widgets/UIWidget.h"

class UISlider : public UIWidget {
public:
    UISlider();
    ~UISlider() override;
    UISlider(const UISlider&) = default;
    UISlider& operator=(const UISlider&) = delete;

    void draw() override;
    void update(float seconds) override;
    bool mouseButton(int32_t button, bool down, int32_t x, int32_t y) override;
    void activate(int32_t button, bool down, int32_t x, int32_t y) override;
    bool readProperty(const std::string& key, TextParser& parser) override;
    UIWidget* cloneSelf() const override;

    // Where the value sits between the ends (0 left, 1 right; not clamped);
    // the middle without a usable variable or with equal ends.
    float fraction() const;
    // The notch's top left corner on the screen.
    Vec2 notchPosition() const;
    // The value at screen x, clamped to the bar, written to the variable.
    void setFromMouse(float x);

    ResourceHandle barImage;
    ResourceHandle notchImage;
    float minValue = 0.0f;
    float maxValue = 1.0f;
    float notchWidth = 8.0f;
    float notchHeight = 20.0f;
};
