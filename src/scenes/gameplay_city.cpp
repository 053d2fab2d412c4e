/*
 * Gives the gameplay scene its solid city: colliders under one "City" object, water volumes noted
 * in the context, and a navigation mesh. The mesh input comes from the city's walkable geometry
 * and not from the collider objects, so changing how the boxes are built here does not change
 * where characters can walk. A context without a city gets none of this.
 */
#include <glm/gtc/quaternion.hpp>

#include <filesystem>
#include <memory>

#include "platform/engine.hpp"
#include "platform/log.hpp"
#include "platform/navigation/navigation.hpp"
#include "platform/physics/collider.hpp"
#include "scenes/city/city_data.hpp"
#include "scenes/city/city_geometry.hpp"
#include "scenes/gameplay_parts.hpp"
#include "scenes/scene_parts.hpp"

namespace game::scenes {

// A failed load is kept as well: it is logged once, and later calls return null without another
// try. The pointer stays good until the program ends.
const CityData* GameplayCity() {
    // Parsed once: every load of the gameplay scene stands in the same city.
    static const std::unique_ptr<CityLoadResult> loaded = [] {
        auto result = std::make_unique<CityLoadResult>(LoadCity(DefaultCityPath()));
        if (!result->ok) engine::Log::Error("The gameplay scene has no city: {}", result->error);
        return result;
    }();
    return loaded->ok ? &loaded->city : nullptr;
}

namespace {

// The right-hand factor acts first, so the box is pitched about its own X axis and then turned
// about Y. The minus sign makes a positive `pitchUp` raise the +Z end.
glm::quat BoxRotation(const CityBox& box) {
    return glm::angleAxis(glm::radians(box.yaw), glm::vec3(0, 1, 0)) *
           glm::angleAxis(glm::radians(-box.pitchUp), glm::vec3(1, 0, 0));
}

engine::NavBuildInput NavigationInput(const CityData& city) {
    const CityTriangleSoup soup = CityWalkableGeometry(city);
    engine::NavBuildInput input;
    input.vertices = soup.vertices;
    input.indices = soup.indices;
    input.areas = soup.areas;
    return input;
}

}  // namespace

void BuildGameplayCity(GameplayContext& ctx) {
    if (!ctx.city) return;
    engine::GameObject& root = Object("City");
    const CityColliderSet colliders = CityColliders(*ctx.city);
    engine::GameObject& seabed = Object(colliders.groundPlaneName, &root);
    auto& plane = seabed.AddComponent<engine::BoxCollider>();
    plane.size = {100000.f, 2.f, 100000.f};
    // The slab is 2 thick, so its centre goes 1 below the wanted height to bring its top face
    // there: a plane at -5 spans -7 to -5.
    seabed.transform().SetPosition({0.f, colliders.groundPlaneY - 1.f, 0.f});
    for (const CityBox& box : colliders.boxes) {
        engine::GameObject& o = Object(box.name, &root);
        o.transform().SetPositionAndRotation(box.center, BoxRotation(box));
        auto& collider = o.AddComponent<engine::BoxCollider>();
        collider.size = box.halfExtents * 2.f;
        collider.isTrigger = box.trigger;
        if (box.kind == CityColliderKind::Water) {
            o.tag = "Water";
            ctx.waterVolumes.push_back(&o);
        }
        // The island's fence stands only while a tutorial asks for it.
        if (box.kind == CityColliderKind::IslandBoundary) o.SetActive(false);
    }

    engine::Engine& engine = engine::Engine::Current();
    const std::filesystem::path cache = std::filesystem::path(engine.settings().cacheFolder) / "city.navmesh";
    engine.Service<engine::Navigation>().LoadOrBuild(NavigationInput(*ctx.city), cache);
}

}  // namespace game::scenes
