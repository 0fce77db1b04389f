#pragma once
// Small lookups of the game data shared by several subsystems: where a hero
// enters the world, the light colour between day and night, which equipment
// location an item type goes to and the colour an item's name is written in.
//
// GameData members defined in WorldLookups.cpp (declared in GameData.h):
//
// getStartPosition(): the position of a hero entering the world, in level 0
// (valid). With "UseLevelStartPosition" it is the default start position of
// the first level's area (the corner without a world or a level), otherwise
// the corner of the start tile one tile lower on y. Snapped to the grid, then
// normalised into the level that holds it.
//
// blendDayNightColor(day, night, timeOfDay): the night colour before
// "SunriseStart" and after "SunsetEnd", the day colour from "SunriseEnd" to
// "SunsetStart", and a straight blend across dawn and dusk. Times are in the
// unit of those constants (hours).
//
// getItemNameColor(itemType, entry, rarity): the colour code put before an
// item's name: "^c000" for tomes, quest starters, bags, food, drinks and
// potions, and for "Other" items that are keys or can be thrown or filled;
// otherwise the rarity's colour code ("Item" + rarity + "Color"), and no code
// at all for a rarity outside ItemRarity.
#include <cstdint>

#include "engine/core/WorldPosition.h"

// The EquipedLocation an ItemType (Head .. Ranged) goes to: rings and jewelry
// to their first location, "HandBoth" to "HandPrimary", "HandEither" to
// "None" (the caller picks a hand). Any later type (Bag and on) or a value
// outside the table gives "None".
int32_t itemTypeToEquipedLocation(int32_t itemType);
