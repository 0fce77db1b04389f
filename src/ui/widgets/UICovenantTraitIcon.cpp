/*
 * Shows one trait of the covenant the widget targets. The trait is looked up again for each
 * texture update and each tooltip request, so both follow a change of covenant without any notice.
 */
#include "ui/widgets/UICovenantTraitIcon.h"

#include "gamedata/CovenantTrait.h"
#include "ui/widgets/UIClientAccess.h"

UICovenantTraitIcon::UICovenantTraitIcon() = default;

UIWidget* UICovenantTraitIcon::cloneSelf() const {
    auto* copy = new UICovenantTraitIcon(*this);
    copy->mouseRepeating = false;
    return copy;
}

const CovenantTrait* UICovenantTraitIcon::currentTrait() {
    if (traitIndex < 0) return nullptr;
    UICovenantInfo covenant;
    if (!getTargetCovenant(covenant)) return nullptr;
    // Covenants can have fewer traits than the index asks for. The null returned then clears the
    // texture and refuses the tooltip.
    if (traitIndex >= int32_t(covenant.traits.size())) return nullptr;
    return covenant.traits[size_t(traitIndex)];
}

void UICovenantTraitIcon::update(float seconds) {
    (void)seconds;
    const CovenantTrait* trait = currentTrait();
    setTexture(trait ? trait->TextureName : std::string());
}

bool UICovenantTraitIcon::getToolTip(int32_t x, int32_t y, std::string& text, std::string& extra) {
    (void)x, (void)y, (void)extra;
    const CovenantTrait* trait = currentTrait();
    if (!trait) return false;
    text = trait->Name;
    if (!trait->Desc.empty()) text += "\n" + trait->Desc;
    return true;
}
