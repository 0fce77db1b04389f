#pragma once
// A small box with a check mark that shows and flips a boolean user
// variable (the key "userVar").
#include <cstdint>

#include "engine/resources/Resource.h"
#include "ui/widgets/UIWidget.h"

class UICheckBox : public UIWidget {
public:
    UICheckBox();
    ~UICheckBox() override;
    UICheckBox(const UICheckBox&) = default;
    UICheckBox& operator=(const UICheckBox&) = delete;

    void draw() override;
    void activate(int32_t button, bool down, int32_t x, int32_t y) override;
    UIWidget* cloneSelf() const override;

    // The bound variable is set and not 0.
    bool isChecked() const;

    ResourceHandle boxImage;
    ResourceHandle checkImage;
};
