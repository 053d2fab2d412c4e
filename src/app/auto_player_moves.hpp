#pragma once

#include <glm/glm.hpp>

#include <string>
#include <vector>

#include "app/auto_player_activity.hpp"

namespace engine {
class BikeCamera;
class CarController;
class TouchJoystick;
}  // namespace engine

namespace game {
struct CityData;
}

namespace game::app::moves {

/// What every activity of the automatic player needs: reading the scene as a player sees it, and the
/// player's inputs (touch controls held, the character walked, the car driven with its pedals).

/// The gameplay scene's controller, read only (null outside the gameplay scene).
[[nodiscard]] GameManager* Controller();
/// The on-foot character's controller (null when there is none).
[[nodiscard]] engine::ThirdPersonController* Character();
/// Where the player is: the vehicle he sits in, or the character.
[[nodiscard]] glm::vec3 PlayerPosition();
/// True when the player is in no vehicle.
[[nodiscard]] bool OnFoot();

/// The object at `path` (a name or a path of names), active or not; null when there is none.
[[nodiscard]] engine::GameObject* Find(AutoPlayer& player, const std::string& path);
/// True when the object at `path` exists and is active in hierarchy.
[[nodiscard]] bool Shown(AutoPlayer& player, const std::string& path);

/// The car canvas's pedals and arrows, as the scene names them.
inline constexpr const char* kGasPedal = "Vehicles_Canves/RaceBtn";
inline constexpr const char* kBrakePedal = "Vehicles_Canves/Brake";
inline constexpr const char* kSteerLeft = "Vehicles_Canves/SteerLeft";
inline constexpr const char* kSteerRight = "Vehicles_Canves/SteerRight";
inline constexpr const char* kHandBrake = "Vehicles_Canves/HandBrake";
inline constexpr const char* kCarControls[] = {kGasPedal, kBrakePedal, kSteerLeft, kSteerRight, kHandBrake};
/// The steering wheel the car canvas shows instead of the arrows when the settings choose it.
inline constexpr const char* kSteeringWheel = "Vehicles_Canves/SteeringWheelControls/SteeringWheel";
/// The boat's four buttons, held like the car's pedals.
inline constexpr const char* kBoatForward = "BoatUi/BoatForward";
inline constexpr const char* kBoatBackward = "BoatUi/BoatBackward";
inline constexpr const char* kBoatLeft = "BoatUi/BoatLeft";
inline constexpr const char* kBoatRight = "BoatUi/BoatRight";
inline constexpr const char* kBoatControls[] = {kBoatForward, kBoatBackward, kBoatLeft, kBoatRight};
/// The tank's stick, and the motorbike's riding camera that takes the motorbike's touch inputs.
inline constexpr const char* kTankStick = "ZYTCanvas/TankJoystick";
inline constexpr const char* kBikeInputs = "Bike_Camera";

/// The buttons of the gameplay scene the player taps, as the scene names them.
inline constexpr const char* kEnterVehicle = "EnterCarBtn";
inline constexpr const char* kEnterTank = "TankEnterBtn";
inline constexpr const char* kExitCar = "Vehicles_Canves/ExitFromCar";
inline constexpr const char* kNos = "Vehicles_Canves/NOSBtn";
inline constexpr const char* kExitBike = "Bike_Canvas/ExitBike";
inline constexpr const char* kExitHeli = "HeliControl/ExitHeli";
inline constexpr const char* kExitTank = "ZYTCanvas/ExitTank";
inline constexpr const char* kExitBoat = "BoatUi/ExitBoat";
inline constexpr const char* kTankFire = "ZYTCanvas/TankFire";
inline constexpr const char* kFire = "HUDCanvas/CombatBtns/Fire";
inline constexpr const char* kInventory = "InventoryBtn";
inline constexpr const char* kChoosePistol = "WeaponWheel/ChoosePistol";
inline constexpr const char* kThrowBall = "HUDCanvas/BallThrowBtn";
inline constexpr const char* kPause = "PauseCanvas/OnClickPause";
inline constexpr const char* kReviveForCoins = "RevivePanel/ReviveForCash";
inline constexpr const char* kReviveForAd = "RevivePanel/ReviveForAd";
inline constexpr const char* kLeaveMission = "CallMissionhandler/LeaveMisBtn";
inline constexpr const char* kGameplayButtons[] = {kEnterVehicle, kEnterTank,  kExitCar,     kNos,  kExitBike,      kExitHeli,
                                                   kExitTank,     kExitBoat,   kTankFire,    kFire,          kInventory,
                                                   kChoosePistol, kThrowBall,  kPause,       kReviveForCoins, kReviveForAd,
                                                   kLeaveMission};

/// Puts a finger on (or lifts it off) the on-screen control at `path`; `amount` is how far it is pushed.
/// False when there is no such control (the timeline then has its error line, see AutoPlayer::Missing).
bool Hold(AutoPlayer& player, const std::string& path, bool down, float amount = 1.f);

/// Walks the character towards `point` over the walkable ground (the character's tap-to-walk); true
/// once it stands within `within` metres of it (measured flat).
bool WalkTo(AutoPlayer& player, glm::vec3 point, float within);
/// Stops walking.
void StandStill();
/// Lifts every finger off the screen: the walk stops and every control of the vehicle he sits in is let go
/// (an advertisement has covered the screen, say).
void LetGo(AutoPlayer& player);

/// Reads the city's street map for RoadRoute (null: none; the routes then follow the navigation mesh).
void ReadStreetMap(const CityData* city);
/// A route for a car over the roads (and, where the roads do not reach, any walkable ground) from
/// `from` to `to`: its turning points, the last one `to` itself; crossing by crossing over the street
/// map when there is one.
[[nodiscard]] std::vector<glm::vec3> RoadRoute(glm::vec3 from, glm::vec3 to);

/// Drives the car the player sits in along `route` with the on-screen pedals and arrows, at about
/// `kmh`; the reached points are taken off the front. True once the last point is within `within` m.
/// `then`, when given, is where he turns after the route's last point: he slows for it as for a corner.
bool DriveRoute(AutoPlayer& player, std::vector<glm::vec3>& route, float kmh, float within,
                const glm::vec3* then = nullptr);
/// Steps on the brake until the car stands (true once it is below 1 km/h).
bool Brake(AutoPlayer& player);
/// Steers with the layout the settings show: the arrows (`direction` < 0 left, > 0 right, 0 none) or a
/// finger on the steering wheel turned to full lock that way (lifted for 0).
void Steer(AutoPlayer& player, int direction);
/// Lifts every finger off the car's on-screen controls.
void ReleaseCarControls(AutoPlayer& player);
/// The motorbike's touch inputs (on its riding camera) and the tank's stick; null, with the error line of
/// AutoPlayer::Missing, when the scene has none.
[[nodiscard]] engine::BikeCamera* BikeInputs(AutoPlayer& player);
[[nodiscard]] engine::TouchJoystick* TankStick(AutoPlayer& player);
/// The car physics controller of the car the player sits in (null on foot).
[[nodiscard]] engine::CarController* DrivenCar();

/// Gets out of whatever vehicle the player sits in, as a player would: a car or a motorbike is braked to a
/// standstill first, a helicopter is brought down; then the vehicle's exit button. True once on foot.
bool LeaveVehicle(AutoPlayer& player);

/// Flat distance between two points.
[[nodiscard]] float Flat(glm::vec3 a, glm::vec3 b);
/// Degrees to turn (−180 to 180, positive to the right) for an object at `from` heading `forward` to
/// face `to`.
[[nodiscard]] float TurnTowards(glm::vec3 from, glm::vec3 forward, glm::vec3 to);

}  // namespace game::app::moves
