/*
 * Keeps the traffic manager's live counts in step with the cars and pedestrians in the scene
 * through a mark component on each counted object. Count and MarkCounted put the mark on the
 * object itself, while Uncount and IsCounted look for it there and then up through the parents.
 * The manager is reached by name through reflection, and the mark's counted flag is what stops an
 * object from being added or taken off twice.
 */
#include "vehicles/traffic_count.hpp"

#include <algorithm>
#include <optional>

#include "vehicles/reflected_parts.hpp"

namespace game {

GANGCITY_DESCRIBE(TrafficCount, engine::Behaviour) {
    t.Field("vehicle", &TrafficCount::vehicle).Field("human", &TrafficCount::human).Field("counted", &TrafficCount::counted);
}

namespace {

// The strings are looked up by name on the manager, so they have to match its field names.
const char* CounterOf(const TrafficCount& mark) { return mark.human ? "HumansActive" : "VehiclesActive"; }

TrafficCount* MarkOf(const engine::GameObject& object) {
    // The nearest mark wins, so a child object passed in still finds the vehicle it belongs to.
    for (const engine::Transform* t = &object.transform(); t; t = t->parent())
        if (auto* mark = t->gameObject().GetComponent<TrafficCount>()) return mark;
    return nullptr;
}

TrafficCount& MarkOn(engine::GameObject& object, bool isVehicle) {
    auto* mark = object.GetComponent<TrafficCount>();
    if (!mark) mark = &object.AddComponent<TrafficCount>();
    mark->vehicle = isVehicle;
    mark->human = !isVehicle;
    return *mark;
}

}  // namespace

bool TrafficCount::Count(engine::GameObject& object, bool isVehicle) {
    engine::Behaviour* manager = reflected::InScene("TrafficManager");
    TrafficCount& mark = MarkOn(object, isVehicle);
    if (mark.counted) return true;
    // On failure the mark stays uncounted, so a later Uncount lowers nothing and Count can be
    // tried again.
    if (!reflected::AddToCounter(manager, CounterOf(mark), 1)) return false;
    mark.counted = true;
    return true;
}

void TrafficCount::MarkCounted(engine::GameObject& object, bool isVehicle) { MarkOn(object, isVehicle).counted = true; }

void TrafficCount::Uncount(engine::GameObject& object) {
    TrafficCount* mark = MarkOf(object);
    if (!mark || !mark->counted) return;
    // Cleared before the manager is looked up, so the object is off the count even in a scene
    // without one.
    mark->counted = false;
    engine::Behaviour* manager = reflected::InScene("TrafficManager");
    const std::optional<engine::Value> value = reflected::Get(manager, CounterOf(*mark));
    const std::optional<int> current = value ? engine::AsInt(*value) : std::nullopt;
    // The floor matters when the manager's count was reset meanwhile: 3 becomes 2, but 0 stays 0.
    if (current) reflected::Set(manager, CounterOf(*mark), std::max(0, *current - 1));
}

bool TrafficCount::IsCounted(const engine::GameObject& object) {
    const TrafficCount* mark = MarkOf(object);
    return mark && mark->counted;
}

}  // namespace game
