/*
 * Maps the type names used in menu files to functions that construct the matching widget classes.
 * A constant table holds one row per kind, and callers either walk it whole or look up a single
 * row by name. Nothing is constructed here until a caller invokes a row's function pointer, which
 * is null for some rows, such as "ModelWidget".
 */
#include "ui/widgets/UIWidgetKinds.h"

#include "engine/core/StringUtils.h"
#include "ui/widgets/UIButton.h"
#include "ui/widgets/UICheckBox.h"
#include "ui/widgets/UIDropDown.h"
#include "ui/widgets/UIFilePicker.h"
#include "ui/widgets/UIHelp.h"
#include "ui/widgets/UIItemSlot.h"
#include "ui/widgets/UIList.h"
#include "ui/widgets/UIScrollBar.h"
#include "ui/widgets/UISkillSlot.h"
#include "ui/widgets/UISlider.h"
#include "ui/widgets/UIStatValue.h"
#include "ui/widgets/UIStatusEffectIcons.h"
#include "ui/widgets/UITextBox.h"
#include "ui/widgets/UITextInput.h"
#include "ui/widgets/UIUseSlot.h"
#include "ui/widgets/UIVirtualKeyInput.h"
#include "ui/widgets/UIWidget.h"

namespace {
// Each instantiation has the same signature whatever T is, so its address fits a row of the
// constant table. T must derive from UIWidget and be default-constructible.
template <class T>
UIWidget* make() {
    // The caller owns the new object; deleting it through UIWidget* is well defined because that
    // destructor is virtual.
    return new T();
}

// The 26 kinds. Those whose classes the client has not built yet are plain
// widgets until they exist.
constexpr UIWidgetKind kKinds[] = {
    {"Widget", nullptr, false},
    {"UseSlot", make<UIUseSlot>, true},
    {"ItemSlot", make<UIItemSlot>, true},
    {"Help", make<UIHelp>, true},
    {"StatBar", make<UIStatBar>, true},
    {"StatusEffectIcons", make<UIStatusEffectIcons>, true},
    {"StatWidget", make<UIStatWidget>, true},
    {"StatValue", make<UIStatValue>, true},
    {"TextInput", make<UITextInput>, true},
    {"List", make<UIList>, true},
    {"ListButton", make<UIListButton>, true},
    {"SkillSlot", make<UISkillSlot>, true},
    {"ModelWidget", nullptr, false},
    {"SkillSlotRecruit", make<UISkillSlotRecruit>, true},
    {"SkillSlotIncrease", make<UISkillSlotIncrease>, true},
    {"SkillSlotDecrease", make<UISkillSlotDecrease>, false},
    {"DropDownMenu", make<UIDropDownMenu>, true},
    {"DropDownBox", make<UIDropDownBox>, true},
    {"TextureList", nullptr, true},
    {"FilePicker", make<UIFilePicker>, true},
    {"ScrollBar", make<UIScrollBar>, true},
    {"Text", make<UITextBox>, true},
    {"CheckBox", make<UICheckBox>, true},
    {"Slider", make<UISlider>, true},
    {"VirtualKeyInput", make<UIVirtualKeyInput>, true},
    {"Button", make<UIButton>, false},
};
}  // namespace

// The span views the static table without copying, so it stays valid after the call.
std::span<const UIWidgetKind> widgetKinds() { return kKinds; }

const UIWidgetKind* findWidgetKind(const std::string& name) {
    // Linear scan in table order: the first match wins, so a duplicate name further down would
    // never be found.
    for (const UIWidgetKind& kind : kKinds)
        if (compareNoCaseC(name, kind.name) == 0) return &kind;
    // Null means an unknown name, unlike a found row whose function pointer is null.
    return nullptr;
}
