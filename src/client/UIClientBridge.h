#pragma once
// The client's answers to what the interface reads of the game.
#include "ui/widgets/UIClientAccess.h"

// The one instance; installed by the client host's row.
UIClientAccess& clientUIAccess();
