/*
 * Links quests to the global Game; the conversion to GameBase needs Game's full definition.
 */
#include "server/Quest.h"

#include "server/Game.h"

GameBase* Quest::getGame() const { return gGame; }
