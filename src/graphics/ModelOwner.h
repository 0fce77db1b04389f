#pragma once
// What the drawing of a model keeps with the object that queued it. The
// client's entity mirror embeds one and hands it to queueModel; the drawing
// reads the previous animation for the blend into a new one, and the queue
// writes back whether the model was culled this frame.
#include <cstdint>

#include "engine/core/Vector.h"
#include "engine/core/WorldPosition.h"

struct ModelOwner {
    // The animation shown before the current one and the frame it had
    // reached: the first frame of a new animation blends from there. The
    // owner sets both when it changes animation; -1: none.
    int32_t previousAnimation = -1;
    float previousFrame = 0.0f;
    // Where the owner stands (queueModel writes the place it was queued at)
    // and the direction index (0..7) it faces.
    WorldPosition3 position;
    int32_t facing = 0;
    // The six colours of the light around the model (the facing's right,
    // left, front, back, top, bottom), worked out once per frame when the
    // model is drawn: the frame counter + 1 they belong to, 0 for never.
    Vec3 lightSphere[6];
    uint64_t lightSphereFrame = 0;
    // Drawn with the selection pulse; a secret owner is never highlighted.
    bool selected = false;
    bool secret = false;
    // Set by the queue as it draws: culled this frame (visibility 0), or
    // drawn (visibility 1, the owner may lower it for its own fades).
    bool culled = false;
    float visibility = 1.0f;
};
