#pragma once

#include <glm/glm.hpp>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

namespace game::app {

/// The glue between the command line tools (scripts, the automatic session) and the platform services
/// they drive: the simulated ad networks, the analytics record, physics triggers.

/// The folder of derived data (the navigation mesh) that scripts and automatic sessions share, so the
/// mesh is built once per user instead of once per run: the user's own cache folder (see
/// engine::UserCacheFolder), never one shared by all users.
[[nodiscard]] std::string SharedCacheFolder();

/// Creates the services a run needs before its first scene.
void InstallGameServices(engine::Engine& engine);

/// Names of every analytics event logged so far, in order.
[[nodiscard]] std::vector<std::string> AnalyticsEventNames(engine::Engine& engine);

/// `ads KIND fill|nofill` for the script words rewarded, rewardedint, interstitial, banner; false for an
/// unknown kind.
bool SetAdFill(engine::Engine& engine, const std::string& kind, bool fill);
void SetAdViewerEarns(engine::Engine& engine, bool earns);
void SetAdDuration(engine::Engine& engine, double seconds);

/// Makes `object`'s collider enter or leave the trigger volume on `volume`; false with `why` when either
/// has no suitable collider.
bool SimulateTrigger(engine::GameObject& object, engine::GameObject& volume, bool enter, std::string& why);

/// Places `object` at a world position (a physics body is teleported with it).
void MoveObject(engine::GameObject& object, glm::vec3 position);

/// A readable dump of an object: name, state, position, and every reflected field of its behaviours.
[[nodiscard]] std::string DescribeObject(engine::GameObject& object);

/// The tree under `object`, one line an object indented by depth: its name, "active", "inactive" (itself
/// switched off) or "hidden" (on, under an inactive parent), the behaviours on it (a disabled one marked),
/// and for a button the operation its click calls ("Button → GameManager.OnClickPause").
[[nodiscard]] std::string DescribeObjectTree(engine::GameObject& object);

/// The trees of every root of the active scene, under a line naming the scene, then those of the
/// persistent objects under "persistent objects".
[[nodiscard]] std::string DescribeSceneTree(engine::Engine& engine);

}  // namespace game::app
