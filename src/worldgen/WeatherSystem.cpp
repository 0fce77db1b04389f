#include "worldgen/WeatherSystem.h"

void WeatherSystem::init() { activeFronts = 0; }

void WeatherSystem::reset() { activeFronts = 0; }

void WeatherSystem::update(float) {}

void WeatherSystem::getWeatherAt(const WorldPosition&, float& intensity, Vec2& wind) const {
    intensity = 0.0f;
    wind = Vec2{0.0f, 0.0f};
}
