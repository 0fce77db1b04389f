#pragma once
// The record a world file holds for one lasting front over a point, as the
// weather's load reads it: the tests load it as a world file would.
#include "engine/core/WorldPosition.h"
#include "engine/net/BitStream.h"
#include "shared/CountdownTimer.h"

inline BitStream weatherFrontRecord(const WorldPosition& over, float intensity, float windX) {
    BitStream stream;
    stream.writeInt(32, 1);
    CountdownTimer stopped;
    CountdownTimer lasting;
    lasting.running = true;
    lasting.min = lasting.max = lasting.length = lasting.remaining = 600.0f;
    for (const CountdownTimer* timer : {&stopped, &lasting, &stopped, &lasting}) timer->write(stream);
    for (float v : {intensity, windX, 0.0f, 0.0f, 600.0f, 20.0f}) stream.writeFloat(v);
    stream.writeInt(32, over.level);
    stream.writeFloat(over.x);
    stream.writeFloat(over.y);
    for (float v : {3000.0f, 6000.0f, 0.0f, 0.0f}) stream.writeFloat(v);
    stream.rewind();
    return stream;
}
