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
constexpr glm::vec3 kIsland{490.f, 0.f, 300.f};
constexpr glm::vec3 kArmyDepot{-470.f, 0.f, -470.f};
// From the tank's yard round the barracks, up the avenue and over the bank into the river.
const std::vector<glm::vec3> kTankToTheRiver{
    {-455.f, 0.f, -480.f}, {-455.f, 0.f, -424.f}, {-420.f, 0.f, -415.f}, {-420.f, 0.f, -250.f}, {-420.f, 0.f, -205.f}};
// From home round two blocks to the avenue of the first speed camera, north along it through the camera
// at speed (the straight from the crossing is long enough for its capture, with a NOS press), then on to
// the gun stands by the garage: crossing by crossing, as the streets run.
const std::vector<DriveLeg> kThroughTheSpeedCameraToTheGunStands{
    {{-140.f, 0.f, 281.f}, 60.f, 7.f, true, false},  {{-140.f, 0.f, 140.f}, 60.f, 7.f, true, false},
    {{0.f, 0.f, 140.f}, 60.f, 7.f, true, false},     {{1.5f, 0.f, 395.f}, 110.f, 6.f, true, true},
    {{0.f, 0.f, 420.f}, 40.f, 7.f, true, false},     {{140.f, 0.f, 420.f}, 60.f, 7.f, true, false},
    {{140.f, 0.f, 80.f}, 60.f, 7.f, true, false},    {{168.f, 0.f, 80.f}, 30.f, 8.f, true, false}};

}  // namespace

ActivityList CityActivities(TrafficWatch& traffic) {
    ActivityList list;
    // One line per activity, in the order the session plays them; the list starts again at its end. Far
    // places are reached by car or in the air; what lies close together is played one after the other.
    list.push_back(PlayStoryMissionActivity());
    list.push_back(PlaySideMissionActivity());
    // At home: the motorbike in his garage, then his car across town to the gun stands.
    list.push_back(RideTheMotorbikeActivity());
    list.push_back(DriveTheCarToActivity("drives through a speed camera to the gun stands",
                                         kThroughTheSpeedCameraToTheGunStands));
    list.push_back(FetchGunsActivity());
    // A crime, the police, four stars and a death; again if the police lose him before that.
    for (int attempt = 0; attempt < 3; ++attempt) {
        list.push_back(WreckACarActivity(1));
        list.push_back(FightThePoliceActivity(1));
        list.push_back(FallToThePoliceActivity(1));
    }
    // From the hospital: a traffic car taken, and in it the ramp challenge that ends by the helipad.
    list.push_back(TrafficActivity(traffic));
    list.push_back(RampChallengeActivity());
    list.push_back(GoldBarActivity());
    list.push_back(FlyTheHelicopterActivity("flies the helicopter to the army depot", kArmyDepot));
    list.push_back(DriveTheTankIntoTheRiverActivity(kTankToTheRiver));
    list.push_back(FlyTheHelicopterActivity("flies the helicopter to the island", kIsland));
    list.push_back(BoatTripActivity());
    list.push_back(ThrowTheBallActivity());
    for (int attempt = 0; attempt < 3; ++attempt) {
        list.push_back(WreckACarActivity(2));
        list.push_back(FightThePoliceActivity(2));
        list.push_back(FallToThePoliceActivity(2));
    }
    list.push_back(WalkAboutActivity());
    list.push_back(ShopPhoneAndMotelActivity(kShopErrandAt));
    return list;
}

}  // namespace game::app
