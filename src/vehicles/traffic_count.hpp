#pragma once

#include "platform/game_object.hpp"
#include "platform/reflect.hpp"

namespace game {

/// The mark of an object that the traffic manager counts in its live counts (`VehiclesActive` for
/// traffic and police cars, `HumansActive` for pedestrians). Whoever creates such an object counts it
/// with Count; whatever removes it (despawn, wreck, sinking, the police clear-up, a killed pedestrian)
/// takes it off with Uncount, which lowers the count once for a counted object and never for anything
/// else, so the counts only ever hold objects that are alive and never drop below 0.
class TrafficCount : public engine::Behaviour {
    GANGCITY_TYPE(TrafficCount)
    bool vehicle = false;
    bool human = false;
    /// Added to the count and not yet taken off.
    bool counted = false;

    /// Adds `object` to the live count of its kind; marks it so that it is taken off once. Nothing when
    /// the scene has no traffic manager. True when counted.
    static bool Count(engine::GameObject& object, bool isVehicle);
    /// Marks `object` as already counted by whoever created it (the traffic spawner counts its own cars
    /// and pedestrians as it makes them).
    static void MarkCounted(engine::GameObject& object, bool isVehicle);
    /// Takes `object` (or the counted object it belongs to) off its count, once.
    static void Uncount(engine::GameObject& object);
    /// True when `object` (or one of its parents) is counted now.
    [[nodiscard]] static bool IsCounted(const engine::GameObject& object);
};

}  // namespace game
