#pragma once

#include "scenes/scenes.hpp"

namespace game::scenes {

/// Creates the objects that live for the whole run (the ad façade with its panels, the version check,
/// the network watch) unless they exist already. Every scene builder calls it first, so a run may start
/// in any scene.
void EnsurePersistentObjects(const SceneOptions& options);

}  // namespace game::scenes
