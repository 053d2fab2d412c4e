#include "app/game_hooks.hpp"

#include <fmt/format.h>

#include <filesystem>

#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/kit/online/ad_simulation.hpp"
#include "platform/kit/online/analytics.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/physics.hpp"
#include "platform/reflect.hpp"

namespace game::app {

std::string SharedCacheFolder() {
    return (std::filesystem::temp_directory_path() / "gangcity-cache").string();
}

void InstallGameServices(engine::Engine& engine) {
    engine.Service<engine::AdSimulation>();
    engine.Service<engine::Analytics>();
}

std::vector<std::string> AnalyticsEventNames(engine::Engine& engine) {
    std::vector<std::string> names;
    for (const auto& e : engine.Service<engine::Analytics>().Events()) names.push_back(e.name);
    return names;
}

bool SetAdFill(engine::Engine& engine, const std::string& kind, bool fill) {
    return engine.Service<engine::AdSimulation>().SetFill(kind, fill);
}

void SetAdViewerEarns(engine::Engine& engine, bool earns) { engine.Service<engine::AdSimulation>().SetViewerEarns(earns); }

void SetAdDuration(engine::Engine& engine, double seconds) {
    engine.Service<engine::AdSimulation>().SetWatchDuration(seconds);
}

namespace {

/// The first collider on `object` or below it whose trigger flag is `trigger`.
engine::Collider* FindCollider(engine::GameObject& object, bool trigger) {
    for (engine::Collider* c : object.GetComponentsInChildren<engine::Collider>(true))
        if (c->isTrigger == trigger) return c;
    return nullptr;
}

}  // namespace

bool SimulateTrigger(engine::GameObject& object, engine::GameObject& volume, bool enter, std::string& why) {
    engine::Collider* other = FindCollider(object, false);
    if (!other) other = FindCollider(object, true);
    engine::Collider* trigger = FindCollider(volume, true);
    if (!other) {
        why = "'" + object.name + "' has no collider";
        return false;
    }
    if (!trigger) {
        why = "'" + volume.name + "' has no trigger volume";
        return false;
    }
    if (enter) engine::Physics::SimulateTriggerEnter(*other, *trigger);
    else engine::Physics::SimulateTriggerExit(*other, *trigger);
    return true;
}

void MoveObject(engine::GameObject& object, glm::vec3 position) {
    // The physics takes a changed transform as a teleport at its next tick.
    object.transform().SetPosition(position);
}

std::string DescribeObject(engine::GameObject& object) {
    const glm::vec3 p = object.transform().position();
    std::string out = fmt::format("{} (active {}, in hierarchy {}) at ({:.2f}, {:.2f}, {:.2f}) tag {} layer {}\n",
                                  object.name, object.activeSelf(), object.activeInHierarchy(), p.x, p.y, p.z,
                                  object.tag, object.layer);
    for (const auto& b : object.behaviours()) {
        const engine::TypeInfo& type = b->Type();
        out += fmt::format("  {}{}\n", type.name, b->enabled() ? "" : " (disabled)");
        for (const engine::TypeInfo* t = &type; t; t = t->base)
            for (const engine::FieldInfo& f : t->fields) out += fmt::format("    {} = {}\n", f.name, engine::ToText(f.get(*b)));
    }
    for (const engine::Transform* child : object.transform().children())
        out += fmt::format("  child {}\n", child->gameObject().name);
    return out;
}

}  // namespace game::app
