#include "shared/EntityBase.h"

EntityBase::~EntityBase() = default;

int32_t EntityBase::getStat(int32_t) const { return 0; }
