#pragma once
// Who makes textures of its own again after a video restart (the textures
// die with the context); unset when nobody does.
extern void (*gAfterVideoRestart)();
