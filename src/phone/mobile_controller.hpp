#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/game_object.hpp"
#include "platform/reflect.hpp"
#include "platform/ui.hpp"

namespace game {

/// The in-game phone's screens: a clock, a dial pad whose codes summon vehicles, a car picker, a motorbike
/// picker and a helicopter window whose vehicles come after a rewarded advertisement, and a random car
/// for an advertisement. Vehicles are created at the delivery points beside the player.
class MobileController : public engine::Behaviour {
    GANGCITY_TYPE(MobileController)
    using GO = engine::Ref<engine::GameObject>;
    using ButtonRef = engine::Ref<engine::Button>;
    using TextRef = engine::Ref<engine::Text>;

    /// How many vehicles the phone can summon.
    static constexpr int kProductCount = 40;

    /// Which delivery point a summoned vehicle comes to.
    enum class Point { Car, Heli };
    /// One entry of the dial code table.
    struct DialCode {
        std::string_view code;
        int product;
        Point point;
        std::string event;
    };
    /// The codes the phone honours (also when `cheatCodes` lists them): cars 0 to 24 at the car point,
    /// helicopters 25 to 28 at the helicopter point.
    [[nodiscard]] static const std::vector<DialCode>& CodeTable();
    /// The point and event of summoning product `index` from a picker; false above 39 (or below 0).
    [[nodiscard]] static bool PickerEntry(int index, Point& point, std::string& event);

    TextRef timerText;
    TextRef openedWindowsText;
    engine::Ref<engine::InputField> inputField;
    TextRef numText;
    ButtonRef makeCallBtn;
    ButtonRef callBtn;
    TextRef processingText;
    GO mainScreen, callsWindows, carWindows, bikeWindows, heliWindows;
    GO processingScreen, congratScreen, errorScreen, sorry;
    GO ChangePostion;
    GO WeaponSwitchbtn, SuicideBtn, CarSpawnBtn, BallThrowBtn;
    std::vector<std::string> cheatCodes;
    std::vector<engine::PrefabRef> products;
    std::vector<std::string> carsRenders;
    std::vector<std::string> bikeRenders;
    engine::Ref<engine::Image> carSprite;
    engine::Ref<engine::Image> bikeSprite;
    GO transformToInstantiateProduct;
    GO transformToInstantiateProductHeli;
    GO realPlayer;
    int tempInt = 0;
    int count = 0;

    void OnEnable() override;
    void Update() override;

    void DialPadClicked(std::string text);
    void ClearNumber();
    void ClearAllNumber();
    void MakeCall();
    void CarClicked(int num);
    void BikeClicked(int num);
    void SpwanRandomCarOnVideo();
    void AppClicked(std::string name);
    void DisableAllScreen();
    void DisableWannaWatch();
    void OffMobilePanels();
    void DisableSorry();

    void TempMethod();
    void CheckCallMethod();
    void CheckCode();
    void CallSingleCarOrBike();
    void SpawnNow();
    void CreateHeli();
    void CreateNow();
    void EnableButtonAfter();
    void RewardAfterAd();
    [[nodiscard]] bool CanSpawnHere() const;

    /// A dialled call is between its tap and its answer.
    [[nodiscard]] bool CallUnderWay() const { return callUnderWay_; }
    /// The phone's clock text for the device's local time ("HH:mm").
    [[nodiscard]] static std::string ClockText(int hour, int minute);

private:
    engine::Routine Processing();
    void ShowNumber();
    void DetachCarPoint();
    void DetachBoth();
    void AttachBoth();
    /// Creates product `index` at `point`'s delivery point; false when there is nothing to create.
    bool Create(int index, Point point);

    bool callUnderWay_ = false;
};

/// The phone lying in the world: a player walking in picks it up (it disappears).
class pickMobile : public engine::Behaviour {
    GANGCITY_TYPE(pickMobile)

    void OnTriggerEnter(engine::Collider& other) override;
};

}  // namespace game
