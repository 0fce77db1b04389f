#pragma once
// A townsperson who trades. Its stock and prices arrive with the trading
// work; the town already tells vendors from other actors.
#include "server/Actor.h"
#include "server/Sentient.h"

class Vendor : public Actor {
public:
    bool isVendor() const override { return true; }
};
