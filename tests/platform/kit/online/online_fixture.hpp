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

    /// Runs frames until `done` holds, for at most `wallSeconds` of wall time (for answers that come from
    /// a worker thread); returns whether it held.
    bool FramesUntil(const std::function<bool()>& done, double wallSeconds = 10) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            engine.Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
};

}  // namespace engine::testing
