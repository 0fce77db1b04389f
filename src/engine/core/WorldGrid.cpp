/*
 * Holds the shared grid pointer, null until it is set.
 */
#include "engine/core/WorldGrid.h"

WorldGrid* gWorldGrid = nullptr;
