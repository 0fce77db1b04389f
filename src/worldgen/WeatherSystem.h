#pragma once
// The server's weather: fronts born over the dungeon levels that drift,
// swell and die away. The fronts themselves arrive with their own work; until
// then the sky stays clear: no fronts, no rain and no wind anywhere.
#include <cstdint>

#include "engine/core/Vector.h"
#include "engine/core/WorldPosition.h"

class WeatherSystem {
public:
    // The front start timer stopped and no fronts.
    void init();
    // Back to the state init leaves (a world is emptied).
    void reset();
    // One server tick.
    void update(float seconds);
    // The summed rain intensity and wind of the fronts that reach the
    // position.
    void getWeatherAt(const WorldPosition& position, float& intensity, Vec2& wind) const;
    int32_t getActiveFrontCount() const { return activeFronts; }

private:
    int32_t activeFronts = 0;
};
