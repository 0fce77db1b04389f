#pragma once
// The client's answers to the effects: its entity mirrors, weather, pause
// and random streams.
class EffectHost;

EffectHost& clientEffectHost();
