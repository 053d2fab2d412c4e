#pragma once

#include <glm/glm.hpp>

#include <cmath>
#include <functional>
#include <memory>

#include "core/game_manager.hpp"
#include "platform/engine.hpp"
#include "scenes/scenes.hpp"
#include "test_support.hpp"

namespace gangcity::bench {

/// The gameplay scene in the city on a temporary store, two frames after loading, with the player
/// immortal so that a fight lasts as long as the benchmark runs. `beforeLoad` prepares the store first.
struct GameplayCity {
    explicit GameplayCity(const std::function<void(engine::Engine&)>& beforeLoad = {})
        : engine(gangcity::testing::MakeGameEngine(data.str())) {
        if (beforeLoad) beforeLoad(*engine);
        engine->LoadSceneImmediate(game::scenes::kGameplay);
        engine->Frames(2);
        gm = game::GameManager::Instance.get();
        gm->PlayerController->immortal = true;
    }

    gangcity::testing::TempDir data;
    std::unique_ptr<engine::Engine> engine;
    game::GameManager* gm = nullptr;
};

/// Stands `objects` on a ring of `radius` metres around `centre`, a sixth of a turn apart.
template <typename Objects>
void PlaceInRing(const Objects& objects, glm::vec3 centre, float radius) {
    int ring = 0;
    for (const auto& object : objects) {
        const float angle = 1.047f * static_cast<float>(ring++);
        object->transform().SetPosition(centre + glm::vec3(radius * std::cos(angle), 0.f, radius * std::sin(angle)));
    }
}

}  // namespace gangcity::bench
