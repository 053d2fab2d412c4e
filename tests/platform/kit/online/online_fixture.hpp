#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "platform/engine.hpp"

namespace engine::testing {

/// An engine with an empty active scene.
struct OnlineFixture {
    Engine engine;

    explicit OnlineFixture(EngineSettings settings = {}) : engine(std::move(settings)) {
        engine.RegisterScene("Empty", [](Scene&) {});
        engine.LoadSceneImmediate("Empty");
    }

    /// Runs frames in which no time passes until `done` holds, letting a worker thread answer in between,
    /// so no timeout of the engine's clock can run out however slowly the machine goes; gives up (false)
    /// after `polls` frames, which only a request that never ends reaches.
    bool FramesUntil(const std::function<bool()>& done, int polls = 100000) {
        for (int i = 0; !done(); ++i) {
            if (i == polls)
                return false;
            engine.Step(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
};

}  // namespace engine::testing
