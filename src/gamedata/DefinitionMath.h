#pragma once
// Float-to-integer conversions for values computed from data. A value out of
// the 32-bit range, or not a number, cannot be converted as it stands; data
// can produce both, so they saturate (NaN gives 0) instead.
#include <cmath>
#include <cstdint>

inline int32_t truncToInt(float value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483648.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return int32_t(value);
}

inline int32_t floorToInt(float value) { return truncToInt(std::floor(value)); }

// a + b * c in 32 bits, saturating where the data would overflow.
inline int32_t addProductSaturated(int32_t a, int32_t b, int32_t c) {
    int64_t result = int64_t(a) + int64_t(b) * int64_t(c);
    if (result > INT32_MAX) return INT32_MAX;
    if (result < INT32_MIN) return INT32_MIN;
    return int32_t(result);
}
