#pragma once
// Where the frame's debug overlays (frame rate, data rate) are drawn, in
// interface space, and the font size class they use: the Hud's layout keeps
// clear of them.
#include <cstdint>

#include "engine/core/Vector.h"

inline constexpr Vec2 kFrameRateTextAt{10.0f, 10.0f};
inline constexpr Vec2 kDataRateTextAt{10.0f, 20.0f};
inline constexpr int32_t kOverlayFontClass = 1;
