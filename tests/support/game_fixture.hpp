#pragma once

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/engine.hpp"
#include "scenes/scenes.hpp"
#include "test_support.hpp"

namespace engine {
class AdSimulation;
}

namespace game {
class GameManager;
}

namespace gangcity::testing {

/// A real engine on a temporary store with a fixed seed and the game's scenes, ready to load one.
class GameFixture : public ::testing::Test {
protected:
    explicit GameFixture(std::uint64_t seed = 1, game::scenes::SceneOptions options = {});

    /// Loads `name` as the game would and runs its first frame.
    void LoadScene(const std::string& name);
    void Advance(double seconds) { engine->Advance(seconds); }
    /// The object named `path`; fails the test when it is missing.
    engine::GameObject* Find(const std::string& path);
    /// Taps the button on `path`; fails the test when it cannot be tapped.
    void Tap(const std::string& path);
    /// The behaviour `T` on the object named `path`; throws (failing the test) when there is none.
    template <typename T>
    T& On(const std::string& path) {
        engine::GameObject* o = Find(path);
        T* t = o ? o->GetComponent<T>() : nullptr;
        if (!t) throw std::runtime_error("no component on " + path);
        return *t;
    }

    /// The simulated ad networks.
    engine::AdSimulation& Ads();
    /// Both rewarded kinds are ready: the networks have fill and the ad façade, which found none at
    /// start-up, has asked again and been answered.
    void RewardsReady();
    /// How often the analytics event `name` was logged.
    [[nodiscard]] int Logged(const std::string& name) const;

    TempDir data;
    std::unique_ptr<engine::Engine> engine;
};

/// The gameplay scene in the committed city, loaded before each test, and its controller.
class CityFixture : public GameFixture {
protected:
    using GameFixture::GameFixture;
    void SetUp() override;

    game::GameManager* gm = nullptr;
};

}  // namespace gangcity::testing
