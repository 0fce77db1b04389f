// The seeds of the stream and fragment readers' target.
#include <cstdint>
#include <vector>

std::vector<std::vector<uint8_t>> netFuzzSeeds();
std::vector<std::vector<uint8_t>> fuzzSeeds() { return netFuzzSeeds(); }
