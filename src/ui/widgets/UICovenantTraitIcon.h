#pragma once
// The picture of one trait of a covenant, with the trait's name and
// description as its tool-tip. The relations screen makes two per covenant
// row, for the first and the second trait; no menu file names the type.
#include <cstdint>
#include <string>

#include "ui/widgets/UIWidget.h"

class CovenantTrait;

class UICovenantTraitIcon : public UIWidget {
public:
    UICovenantTraitIcon();

    // Shows the trait's picture, or none; the base update does not run.
    void update(float seconds) override;
    bool getToolTip(int32_t x, int32_t y, std::string& text, std::string& extra) override;
    UIWidget* cloneSelf() const override;

    // The trait at traitIndex of the covenant the widget looks at; none
    // without the covenant or the trait.
    const CovenantTrait* currentTrait();

    int32_t traitIndex = -1;
};
