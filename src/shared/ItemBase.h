#pragma once
// An item as shared code sees it. For now only what the skills' weapon test
// reads: the basic type (the weapon class, shield, cape...) and the item
// type.
#include <cstdint>

#include "engine/data/SafeClass.h"
#include "gamedata/EnumNames.h"

class ItemBase : public SafeClass {
public:
    int32_t basicType = ItemRequirement::None;  // "ItemRequirement"
    int32_t itemType = ItemType::Other;         // "ItemType"
};
