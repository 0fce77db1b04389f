#pragma once
// The client's answers to the effects: its entity mirrors, weather, pause
// and random streams.
class EffectHost;

EffectHost& clientEffectHost();

// Rain and snow fall round the local hero while the game lasts: looping
// effects whose spawn rate follows the weather (none in clear sky) and whose
// season flags let only one of them fall.
void startWeatherEffects();
