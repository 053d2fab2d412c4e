#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/engine.hpp"
#include "scenes/scenes.hpp"
#include "test_support.hpp"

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
