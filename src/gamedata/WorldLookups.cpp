#include "gamedata/WorldLookups.h"

#include <string_view>

#include "engine/core/WorldGrid.h"
#include "engine/data/DatabaseEntry.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"

WorldPosition GameData::getStartPosition() const {
    WorldPosition position{0, 0.0f, 0.0f, true};
    if (useLevelStartPosition) {
        // The first level's area says where heroes enter; without a world or
        // a level they enter at its corner.
        const WorldGrid* world = gWorldGrid;
        if (world && world->getLevelCount() > 0) {
            Vec2 start = world->getAreaStartPosition(0, std::string_view());
            position.x = start.x;
            position.y = start.y;
        }
    } else {
        // The start tile's corner, one tile lower on y.
        position.x = float(startTileX) * tileSize;
        position.y = float(startTileY - 1) * tileSize;
    }
    snapToGrid(position.x, position.y);
    position.normalize();
    return position;
}

Color GameData::blendDayNightColor(const Color& dayColor, const Color& nightColor, float timeOfDay) const {
    if (timeOfDay < sunriseStart || timeOfDay > sunsetEnd) return nightColor;
    if (sunriseEnd < timeOfDay && timeOfDay < sunsetStart) return dayColor;
    // Dawn and dusk fade over their spans. The end of dawn and the start of
    // dusk are full day; answering them here also keeps a dawn or dusk of no
    // length in the data (start equal to end) from dividing by zero.
    if (timeOfDay <= sunriseEnd) {
        if (timeOfDay >= sunriseEnd) return dayColor;
        const float t = (timeOfDay - sunriseStart) / (sunriseEnd - sunriseStart);
        return {nightColor.red + (dayColor.red - nightColor.red) * t,
                nightColor.green + (dayColor.green - nightColor.green) * t,
                nightColor.blue + (dayColor.blue - nightColor.blue) * t};
    }
    if (timeOfDay <= sunsetStart) return dayColor;
    const float t = (timeOfDay - sunsetStart) / (sunsetEnd - sunsetStart);
    return {dayColor.red - (dayColor.red - nightColor.red) * t,
            dayColor.green - (dayColor.green - nightColor.green) * t,
            dayColor.blue - (dayColor.blue - nightColor.blue) * t};
}

int32_t itemTypeToEquipedLocation(int32_t itemType) {
    static constexpr int32_t kLocations[ItemType::Ranged + 1] = {
        EquipedLocation::Head,        EquipedLocation::Neck,          EquipedLocation::Shoulders,
        EquipedLocation::Back,        EquipedLocation::Chest,         EquipedLocation::Wrists,
        EquipedLocation::Hands,       EquipedLocation::Waist,         EquipedLocation::Legs,
        EquipedLocation::Feet,        EquipedLocation::Ring1,         EquipedLocation::Jewelry1,
        EquipedLocation::HandPrimary, EquipedLocation::HandSecondary, EquipedLocation::None,
        EquipedLocation::HandPrimary, EquipedLocation::Ranged,
    };
    if (itemType < 0 || itemType > ItemType::Ranged) return EquipedLocation::None;
    return kLocations[itemType];
}

std::string GameData::getItemNameColor(int32_t itemType, const DatabaseEntry* entry, int32_t rarity) const {
    static const std::string kPlain = "^c000";
    switch (itemType) {
        case ItemType::Tome:
        case ItemType::QuestStart:
        case ItemType::Bag:
        case ItemType::Food:
        case ItemType::Drink:
        case ItemType::Potion:
            return kPlain;
        case ItemType::Other:
            // Keys and things to throw or fill are tools, whatever their rarity.
            if (entry && (!entry->getString("KeyName").empty() || entry->getInt("CanBeThrown") != 0 ||
                          entry->getInt("CanBeFilled") != 0))
                return kPlain;
            break;
        default:
            break;
    }
    // A rarity from a damaged record has no colour of its own.
    if (rarity < 0 || rarity >= ItemRarity::Count) return std::string();
    return itemColorCode[rarity];
}
