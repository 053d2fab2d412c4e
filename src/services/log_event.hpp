#pragma once

#include <string>
#include <string_view>

namespace game {

/// The analytics event logger: every event the game reports is a bare name without parameters.
class LogEvent {
public:
    /// Sends the event named `log` to the analytics service; fire and forget. An empty name is refused
    /// with a log line.
    static void LogGAEvent(const std::string& log);
};

/// The catalogue of every analytics event name the game logs. Names built from a number append its
/// decimal text with no separator.
namespace events {

// Gameplay scene.
inline constexpr std::string_view kInGamePlay = "InGamePlay";
inline constexpr std::string_view kNormalGamePlayStarted = "NormalGamePlayStarted";
inline constexpr std::string_view kGameplayPausedClick = "GameplayPausedClick";
inline constexpr std::string_view kGameplayHomeClick = "GameplayHomeClick";
inline constexpr std::string_view kRestartGamePlay = "RestartGamePlay";
inline constexpr std::string_view kGameplayDriftClick = "GameplayDriftClick";

// Vehicles. Leaving a motorbike logs kExitCar too.
inline constexpr std::string_view kEnterCar = "EnterCar";
inline constexpr std::string_view kExitCar = "ExitCar";
inline constexpr std::string_view kEnterBike = "EnterBike";
/// An offered vehicle is spawned: offer index 0-4 gives "Car1"-"Car5"; "" outside the range.
[[nodiscard]] std::string OfferedVehicle(int offerIndex);
/// A car created from the garage shop, whichever car it is.
inline constexpr std::string_view kGarageCar = "Car1";

// Police.
inline constexpr std::string_view kGoToHospital = "GoToHospital";

// Ramp challenges: n is the ramp index.
[[nodiscard]] std::string PlayingRamp(int n);    // "PlyngRamp" + n
[[nodiscard]] std::string CompletedRamp(int n);  // "CmpltRmpLvl" + n

// Tutorial.
inline constexpr std::string_view kTutorial1Completed = "Tutorial1Completed";
inline constexpr std::string_view kTutorial3Started = "Tutorial3Started";
inline constexpr std::string_view kTutorial4Started = "Tutorial4Started";

// Phone-call missions: n is the mission level.
[[nodiscard]] std::string AcceptedCallLevel(int n);   // "Accpt_callLvl" + n
[[nodiscard]] std::string RejectedCallLevel(int n);   // "Rjct_callLvl" + n
[[nodiscard]] std::string StartedCallLevel(int n);    // "StrdtCallLvl" + n
[[nodiscard]] std::string CompletedCallLevel(int n);  // "Cmplt_callLvl" + n
[[nodiscard]] std::string LeftCallLevel(int n);       // "Leave_callLvl" + n

// The phone.
/// A vehicle summoned by its selection index: 0-30 give "Car1"-"Car31", 31-35 "Bike_1"-"Bike_5",
/// 36-39 "Heli1"-"Heli4"; "" outside the range.
[[nodiscard]] std::string PhoneVehicle(int selectionIndex);
/// A valid dial code's car: 1-25 give "car1"-"car25"; "" outside the range.
[[nodiscard]] std::string DialCodeCar(int n);
/// A valid dial code's helicopter: 0-3 give "Heli_0"-"Heli_3"; "" outside the range.
[[nodiscard]] std::string DialCodeHeli(int n);
inline constexpr std::string_view kInventoryOpen = "InventoryOpen";

// Main menu.
inline constexpr std::string_view kMenuPlayCLicked = "MenuPlayCLicked";

// The pet dog (sent directly, not through LogGAEvent).
inline constexpr std::string_view kDogCollectBall = "Dog_Collect_Ball";

// Two more names come from settings: each motorbike's `Name` when it is mounted, and the name a rating
// star passes.

}  // namespace events
}  // namespace game
