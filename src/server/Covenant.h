#pragma once
// The server's covenant; its own operations arrive with the covenant issues.
#include "shared/CovenantBase.h"

class Covenant : public CovenantBase {};
