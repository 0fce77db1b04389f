/*
 * The dragged widget lives in the widget host; dropping a slot uses its object on the current
 * target, if there is one, then ends the drag.
 */
#include "ui/widgets/UISlotBase.h"

#include "ui/widgets/UIClientAccess.h"
#include "ui/widgets/UIWidgetHost.h"

UIWidget* uiDragObject() { return gUIWidgetHost ? gUIWidgetHost->draggedWidget() : nullptr; }

void setUIDragObject(UIWidget* widget) {
    if (gUIWidgetHost) gUIWidgetHost->setDraggedWidget(widget);
}

void UISlotBase::clearSlot() {
    UIEntityInfo under;
    if (uiClient().entity(UIClientAccess::kCurrentTarget, 0, under)) forceUse(under.number);
    setUIDragObject(nullptr);
}
