#pragma once
// The interface's vocabularies: menu files name conditions, entity types,
// text sources, colour sources and modes by word; the program keeps their
// positions. The interface fills the tables once, when it is made.
#include <cstdint>
#include <string_view>

#include "engine/data/NameTable.h"

namespace UICondition {
enum Value : int32_t { None = 0 };
constexpr int32_t Count = 146;
}  // namespace UICondition
namespace UIEntity {
enum Value : int32_t { PlayerServer = 0 };
constexpr int32_t Count = 10;
}  // namespace UIEntity
namespace UITextSource {
enum Value : int32_t { None = 0, AreaName = 24 };
constexpr int32_t Count = 129;
}  // namespace UITextSource
namespace UIColorSource {
enum Value : int32_t { None = 0, EntityClass = 1, Covenant = 2 };
constexpr int32_t Count = 3;
}  // namespace UIColorSource
namespace UIMode {
enum Value : int32_t { Normal = 0, IncreaseSkill = 1 };
constexpr int32_t Count = 2;
}  // namespace UIMode

extern NameTable gUIConditionTable;
extern NameTable gUIEntityTable;
extern NameTable gUITextSourceTable;
extern NameTable gUIColorSourceTable;
extern NameTable gUIModeTable;

// Fills the five tables, in this order.
void initUINameTables();

// Letter case ignored; an unknown name gives the error "Unknown <kind> name
// <name>" and the table's first entry.
int32_t uiConditionFromName(std::string_view name);
int32_t uiEntityFromName(std::string_view name);
int32_t uiTextSourceFromName(std::string_view name);
int32_t uiColorSourceFromName(std::string_view name);
int32_t uiModeFromName(std::string_view name);
int32_t textOrientationFromName(std::string_view name);
// No message: an unknown name is 0 (None).
int32_t fontTypeFromName(std::string_view name);

// The text sources whose next token is always their text argument.
bool textSourceTakesText(int32_t source);
