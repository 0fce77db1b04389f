#pragma once
// A world the frame can draw before the client exists: the scene of
// tests/fixtures/graphics/scene (one level of plain grounds with a marker
// tile and two props) built with a fixed seed, the level held and generated, a
// look-at point on it answered through the frame's local-view hook, and the
// graphics (the given one), the effects, the lighting and the world's ground source made
// through the system table's rows. Where no client answers, the scene answers
// that a game runs: every frame is drawn and shown, as in play.
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/core/WorldPosition.h"
#include "support/TestSupport.h"

class GraphicsSystem;

class FixtureScene {
public:
    // The graphics system is taken over by the "graphics" row. beforeSteps
    // runs once the folders exist, before anything is loaded (to place more
    // assets in the user's asset folder, which is searched first).
    explicit FixtureScene(GraphicsSystem* graphics, uint32_t seed = 2, std::function<void()> beforeSteps = {});
    ~FixtureScene();
    FixtureScene(const FixtureScene&) = delete;
    FixtureScene& operator=(const FixtureScene&) = delete;

    // The followed point, level 0 unless moved; the hook answers it.
    static WorldPosition lookAt;
    // Level 0's tile size times its tile count.
    float levelWidth() const;
    float levelHeight() const;

    std::unique_ptr<SystemsEnvironment> env;

private:
    struct RunningGame : GameClientContract {
        bool gameRunning() override { return true; }
    };
    RunningGame game_;
    bool installedGame_ = false;
};
