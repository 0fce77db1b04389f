/*
 * Has no settings to copy and no work to do per tick.
 */
#include "server/behaviors/BehaviorSleep.h"

void BehaviorSleep::copyFrom(const BehaviorBase&) {}

void BehaviorSleep::update(float) {}
