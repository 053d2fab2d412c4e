#include "app/auto_player_activity.hpp"
#include "app/auto_player_car.hpp"
#include "app/auto_player_missions.hpp"
#include "app/auto_player_pickups.hpp"
#include "app/auto_player_traffic.hpp"
#include "app/auto_player_shop.hpp"
#include "app/auto_player_side.hpp"
#include "app/auto_player_vehicles.hpp"
#include "app/auto_player_weapons.hpp"

namespace game::app {

namespace {

// The garage shop, the phone and the Motel wait for this much play, when the session's round is well on
// (its advertisements and walks take three to four minutes more).
constexpr double kShopErrandAt = 420;
// Places of the city the activities head for.
constexpr glm::vec3 kGunStands{170.f, 0.f, 80.f};
constexpr glm::vec3 kIsland{490.f, 0.f, 300.f};
constexpr glm::vec3 kArmyDepot{-470.f, 0.f, -470.f};
// From the tank's yard round the barracks, up the avenue and over the bank into the river.
const std::vector<glm::vec3> kTankToTheRiver{
    {-455.f, 0.f, -480.f}, {-455.f, 0.f, -424.f}, {-420.f, 0.f, -415.f}, {-420.f, 0.f, -250.f}, {-420.f, 0.f, -205.f}};

}  // namespace

ActivityList CityActivities(TrafficWatch& traffic) {
    ActivityList list;
    // One line per activity, in the order the session plays them; the list starts again at its end.
    list.push_back(PlayStoryMissionActivity());
    list.push_back(PlaySideMissionActivity());
    list.push_back(WalkToActivity("runs to the gun stands", kGunStands));
    list.push_back(FetchGunsActivity());
    list.push_back(ThrowTheBallActivity());
    // A crime, the police, four stars and a death; again if the police lose him before that.
    for (int attempt = 0; attempt < 3; ++attempt) {
        list.push_back(WreckACarActivity(1));
        list.push_back(FightThePoliceActivity(1));
        list.push_back(FallToThePoliceActivity(1));
    }
    list.push_back(FlyTheHelicopterActivity("flies the helicopter to the army depot", kArmyDepot));
    list.push_back(DriveTheTankIntoTheRiverActivity(kTankToTheRiver));
    list.push_back(FlyTheHelicopterActivity("flies the helicopter to the island", kIsland));
    list.push_back(BoatTripActivity());
    list.push_back(TrafficActivity(traffic));
    for (int attempt = 0; attempt < 3; ++attempt) {
        list.push_back(WreckACarActivity(2));
        list.push_back(FightThePoliceActivity(2));
        list.push_back(FallToThePoliceActivity(2));
    }
    list.push_back(GoldBarActivity());
    list.push_back(RideTheMotorbikeActivity());
    list.push_back(PickupsAndSpeedCameraActivity());
    list.push_back(RampChallengeActivity());
    list.push_back(DriveTheCarActivity());
    list.push_back(WalkAboutActivity());
    list.push_back(ShopPhoneAndMotelActivity(kShopErrandAt));
    return list;
}

}  // namespace game::app
