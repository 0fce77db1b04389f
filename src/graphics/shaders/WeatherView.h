#pragma once
// Where the frame's swaying stages get the client's weather from: the
// received wind and intensity and the local player's area multiplier. Not
// installed: no wind.
struct WeatherView {
    static void (*source)(float& windX, float& windY, float& value, float& multiplier);
};
