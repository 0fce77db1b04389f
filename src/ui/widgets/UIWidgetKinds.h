#pragma once
// The widget kinds of the menu files: one table, read by the menu reader's
// factory (UISystem::createWidget) and by the widgets' cloning, so a new kind
// is added in one place.
#include <span>
#include <string>

class UIWidget;

struct UIWidgetKind {
    const char* name;
    // Makes the kind's own class; null while the kind has none and a plain
    // widget stands in for it.
    UIWidget* (*make)();
    // A clone keeps the type name; else it becomes a plain "Widget".
    bool cloneKeepsType;
};

// In the factory's order; a name matches the first kind with it, ASCII case
// ignored.
std::span<const UIWidgetKind> widgetKinds();
const UIWidgetKind* findWidgetKind(const std::string& name);
