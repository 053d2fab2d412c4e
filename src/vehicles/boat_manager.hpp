#pragma once

#include "platform/game_object.hpp"
#include "platform/reflect.hpp"

namespace engine {
class Collider;
}

namespace game {

/// The boat's handler: entry and exit, putting the character down at the boat's exit point.
class BoatManager : public engine::Behaviour {
    GANGCITY_TYPE(BoatManager)
    using GO = engine::Ref<engine::GameObject>;

    GO ExitPositon;
    /// The driver model, shown while the player steers the boat.
    GO BoatDriver;

    void EnterBoat();
    void ExitBoat();
    /// Lets the boat answer the shared boat controls (while steered) or not.
    void SetSteered(bool steered);
};

/// Tutorial: the boat is reached; shows the next step and its dialogue.
class PickBoat : public engine::Behaviour {
    GANGCITY_TYPE(PickBoat)
    using GO = engine::Ref<engine::GameObject>;

    GO Next;
    GO Dalogue;
    GO entercarboundary;
    GO boundray;
    bool entercar = false;

    void OnTriggerEnter(engine::Collider& other) override;
};

/// The island landing: the player walking in, or the player's boat arriving, ends the boat trip.
class ExitBoatAndEnterCar : public engine::Behaviour {
    GANGCITY_TYPE(ExitBoatAndEnterCar)
    using GO = engine::Ref<engine::GameObject>;

    GO boundary;
    GO enterCarboundary;

    void OnTriggerEnter(engine::Collider& other) override;
};

/// Tutorial: raises the island's fence when the player gets there before the tutorial is done.
class ActiveShipIslandBoundary : public engine::Behaviour {
    GANGCITY_TYPE(ActiveShipIslandBoundary)
    using GO = engine::Ref<engine::GameObject>;

    GO ShipIslandBoundary;
    GO RecentBoundary;

    void OnTriggerEnter(engine::Collider& other) override;
};

}  // namespace game
