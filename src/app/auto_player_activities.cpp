#include "app/auto_player_activity.hpp"
#include "app/auto_player_car.hpp"
#include "app/auto_player_missions.hpp"
#include "app/auto_player_side.hpp"
#include "app/auto_player_vehicles.hpp"
#include "app/auto_player_weapons.hpp"

namespace game::app {

namespace {

// Places of the city the activities head for.
constexpr glm::vec3 kGunStands{170.f, 0.f, 80.f};
constexpr glm::vec3 kBoatDock{362.f, 0.f, 300.f};
constexpr glm::vec3 kArmyDepot{-470.f, 0.f, -455.f};
constexpr glm::vec3 kRiverBank{-490.f, 0.f, -205.f};

}  // namespace

ActivityList CityActivities() {
    ActivityList list;
    // One line per activity, in the order the session plays them; the list starts again at its end.
    list.push_back(PlayStoryMissionActivity());
    list.push_back(PlaySideMissionActivity());
    list.push_back(DriveTheCarToActivity("drives his car to the gun stands", kGunStands));
    list.push_back(FetchGunsActivity());
    list.push_back(ThrowTheBallActivity());
    list.push_back(WreckACarActivity());
    list.push_back(FightThePoliceActivity());
    list.push_back(FallToThePoliceActivity());
    list.push_back(FlyTheHelicopterActivity("flies the helicopter to the boat dock", kBoatDock));
    list.push_back(BoatTripActivity());
    list.push_back(FlyTheHelicopterActivity("flies the helicopter to the army depot", kArmyDepot));
    list.push_back(DriveTheTankIntoTheRiverActivity(kRiverBank));
    list.push_back(DriveTheCarActivity());
    return list;
}

}  // namespace game::app
