// The hero on the server: its update, its heap and its character records.
#include <benchmark/benchmark.h>

#include "server/creatures/Player.h"
#include "support/TestSupport.h"
