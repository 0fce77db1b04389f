#pragma once
// The server's covenant; its own operations arrive with the covenant issues.
#include "shared/CovenantBase.h"

class Covenant : public CovenantBase {
public:
    // The covenant's own tick and its crystal upkeep arrive with the
    // covenant work.
    virtual void update(float seconds) { (void)seconds; }
    virtual void payUpkeep() {}
};
