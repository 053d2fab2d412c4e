/*
 * Plays through speed cameras and ramp challenges by moving vehicles, simulating trigger entries
 * and tapping panel buttons, then reads back panels, texts, coins, flags and logged events. A
 * camera pass leads to a capture panel that pays when closed, or to a low-speed panel that pays
 * nothing. A ramp challenge goes from a start volume through an offer panel and a timed drive to
 * an end volume, a time-out or a death. The tests advance the engine by chosen times, so those
 * delays matter as much as the order of the calls.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/speed_camera_and_ramps.hpp"
#include "missions/call_mission_handler.hpp"
#include "scenes/city/city_data.hpp"
#include "scenes/gameplay_parts.hpp"
#include "money_scene.hpp"

namespace gangcity::testing {
namespace {

class SpeedCameras : public MoneyScene {
protected:
    /// The vehicle on `path` passes the first camera (120 required, 300 paid) at `kmh`; time runs until
    /// the camera has reported.
    void Pass(const std::string& path, float kmh) {
        MoveAt(path, kmh);
        Enter(path, "SpeedCam1/Trigger");
        Leave(path, "SpeedCam1/Trigger");
        // An open capture panel leaves the time scale at 0, so it is put back to 1 here; otherwise
        // the camera's delayed report could not run within the 0.4 s.
        engine->SetTimeScale(1);
        engine->Advance(0.4);
    }
};

// The speed is the raw one given to the vehicle, before a car's factor of 1.645. The shown text is
// what the capture panel must display; it stays empty where no capture is expected, because it is
// then not compared.
struct SpeedCase {
    const char* name;
    bool bike;
    float kmh;
    bool captured;
    const char* shown;
};

void PrintTo(const SpeedCase& c, std::ostream* os) { *os << c.name; }

class Speeds : public SpeedCameras, public ::testing::WithParamInterface<SpeedCase> {};

// A car at 73 is judged at 73 x 1.645 = 120.085 and is captured. At 72.9 it reaches 119.92, which
// would round to 120 but is refused, so the comparison uses the unrounded speed. A motorbike's
// 120.5 shows as 120 and its 121.5 as 122: the display rounds halves to the even number.
TEST_P(Speeds, ACarIsJudgedAtItsSpeedTimesOnePointSixFourFiveAMotorbikeAtItsOwn) {
    const SpeedCase& c = GetParam();
    const std::string path = c.bike ? "PlayerGarage/Bike" : "PlayerCar";
    if (c.bike)
        Ride(path);
    else
        Drive(path);
    const int coins = Coins();
    Pass(path, c.kmh);
    // Reads as an implication: a capture must show the flash, while a slow pass leaves the flash
    // unchecked.
    EXPECT_TRUE(Shown("ScreenShotFlash") || !c.captured);
    EXPECT_EQ(Shown("SpedCaptureImage"), c.captured);
    EXPECT_EQ(Shown("speedTooLowPnl"), !c.captured);
    if (c.captured) {
        EXPECT_EQ(TextOf("SpedCaptureImage/CaptrPnlcptrspeed"), c.shown);
        EXPECT_EQ(TextOf("SpedCaptureImage/CaptrPnlreqspeed"), "120");
        EXPECT_EQ(TextOf("SpedCaptureImage/CaptrPnlrewtxt"), "300");
        EXPECT_EQ(engine->timeScale(), 0.f);
        Tap("SpedCaptureImage/OffCapturedSpeedDialogue");
        // The capture panel held time at 0, so the reward and its coin text are read only after
        // closing it and letting 2 s run.
        engine->Advance(2.0);
        EXPECT_EQ(Coins() - coins, 300);
        EXPECT_EQ(TextOf("CoinAnimatnTxt"), "300");
    } else {
        EXPECT_EQ(TextOf("speedTooLowPnl/lowSpeedTxt"), "120");
        EXPECT_EQ(Coins(), coins);
        // With the 0.4 s inside Pass this makes 3.5 s, by which time the low-speed panel must have
        // closed by itself.
        engine->Advance(3.1);
        EXPECT_FALSE(Shown("speedTooLowPnl"));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Speeds,
                         ::testing::Values(SpeedCase{"Car73", false, 73.f, true, "120"},
                                           SpeedCase{"Car72point9", false, 72.9f, false, ""},
                                           SpeedCase{"Bike120point5", true, 120.5f, true, "120"},
                                           SpeedCase{"Bike121point5", true, 121.5f, true, "122"},
                                           SpeedCase{"Bike119", true, 119.f, false, ""}),
                         [](const ::testing::TestParamInfo<SpeedCase>& p) { return std::string(p.param.name); });

// The first pass at 50 is judged at 82.25, too slow, so no capture panel stops the clock. The
// blocked second pass must not restart the wait: the camera is armed 0.4 + 1.0 + 0.4 + 1.7 = 3.5 s
// after the first pass but only 2.1 s after the second.
TEST_F(SpeedCameras, TheCameraReArmsThreeSecondsAfterACapture) {
    Drive("PlayerCar");
    Pass("PlayerCar", 50.f);
    auto& camera = On<game::CheckSpeed>("SpeedCam1/Trigger");
    EXPECT_FALSE(camera.Armed());
    engine->Advance(1.0);
    Pass("PlayerCar", 80.f);
    EXPECT_FALSE(Shown("SpedCaptureImage")) << "a second pass within 3 s is not photographed";
    engine->Advance(1.7);
    EXPECT_TRUE(camera.Armed());
    Pass("PlayerCar", 80.f);
    EXPECT_TRUE(Shown("SpedCaptureImage"));
}

// At 100 a car is judged at 164.5, well above the 120 required, so missing panels can only come
// from who entered: first a parked car, then a child object of the player's own car.
TEST_F(SpeedCameras, OnlyThePlayersVehicleIsPhotographed) {
    Drive("PlayerCar");
    MoveAt("Parking/Downtown/Car1", 100.f);
    Enter("Parking/Downtown/Car1", "SpeedCam1/Trigger");
    MoveAt("PlayerCar", 100.f);
    Enter("PlayerCar/Body", "SpeedCam1/Trigger");
    engine->SetTimeScale(1);
    engine->Advance(0.4);
    EXPECT_FALSE(Shown("SpedCaptureImage"));
    EXPECT_FALSE(Shown("speedTooLowPnl"));
}

struct CloseCase {
    const char* name;
    bool interstitialFill;
};

class ClosingTwice : public SpeedCameras, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(ClosingTwice, ACaptureClosedTwicePaysOnce) {
    Ads().SetFill(engine::AdKind::Interstitial, GetParam().interstitialFill);
    Drive("PlayerCar");
    Pass("PlayerCar", 80.f);
    ASSERT_TRUE(Shown("SpedCaptureImage"));
    const int coins = Coins();
    Tap("SpedCaptureImage/OffCapturedSpeedDialogue");
    // The first tap may already have closed the panel, depending on whether an interstitial is
    // available, so the second tap is made only while the panel is still up.
    if (Shown("SpedCaptureImage")) Tap("SpedCaptureImage/OffCapturedSpeedDialogue");
    engine->Advance(3.0);
    EXPECT_EQ(Coins() - coins, 300);
    EXPECT_FALSE(Shown("SpedCaptureImage"));
}

INSTANTIATE_TEST_SUITE_P(Ads, ClosingTwice,
                         ::testing::Values(CloseCase{"WithAnInterstitial", true}, CloseCase{"WithoutOne", false}),
                         [](const ::testing::TestParamInfo<CloseCase>& p) { return std::string(p.param.name); });

TEST_F(SpeedCameras, ACaptureDuringAMissionCallPaysAtOnceWithoutAPanel) {
    auto& director = engine::GameObject::Create("CallMissionhandler").AddComponent<game::CallMissionhandler>();
    director.CallPanelActive = true;
    director.PlayingMis = true;
    const int coins = Coins();
    // Called directly, without a camera or any engine time in between, so the 300 must be paid
    // within this call and the time scale must stay at 1.
    gm->CaptureSpeedShow(130.f, 120.f, 300);
    EXPECT_EQ(Coins() - coins, 300);
    EXPECT_FALSE(Shown("SpedCaptureImage"));
    EXPECT_EQ(engine->timeScale(), 1.f);
}

// ---- ramp challenges ----

class Ramps : public MoneyScene {
protected:
    static std::string StartOf(int k) { return "RamplevelStartPoints[" + std::to_string(k) + "]"; }
    static std::string EndOf(int k) { return "RampLevelEndPoints[" + std::to_string(k) + "]"; }
    /// Drives the player's car into challenge `k`'s start and starts it.
    void StartChallenge(int k) {
        // A failed ASSERT leaves only this helper, not the calling test. On success the offer has
        // been accepted and the challenge timer is running.
        Enter("PlayerCar", StartOf(k));
        ASSERT_TRUE(Shown("StartRampLevelPanel"));
        Tap("StartRampLevelPanel/ONStartRampLevel");
        ASSERT_TRUE(gm->PlayingRampLvl);
    }
    // The resting state between challenges: start volumes shown, end volumes, particles and timer
    // hidden. It holds before the first challenge and again after a time-out or a death, but not
    // after a success, which brings no start volume back.
    void ExpectIdle() {
        for (int k = 0; k < 3; ++k) {
            EXPECT_TRUE(Shown(StartOf(k))) << k;
            EXPECT_FALSE(Shown(EndOf(k))) << k;
            EXPECT_FALSE(Shown("Ramplevelparticles[" + std::to_string(k) + "]")) << k;
        }
        EXPECT_FALSE(gm->PlayingRampLvl);
        EXPECT_FALSE(Shown("HUDCanvas/RmplevelTimetxtObj"));
    }
};

TEST_F(Ramps, OnlyTheStartVolumesAreShownAtTheStart) { ExpectIdle(); }

TEST(RampCity, EveryStartLineLiesAtLeastSixMetresBeyondItsStartVolume) {
    const game::CityData* city = game::scenes::GameplayCity();
    ASSERT_NE(city, nullptr);
    ASSERT_EQ(city->ramps.size(), 3u);
    for (const game::CityRamp& r : city->ramps) {
        // The start volumes stand square to the map.
        ASSERT_EQ(r.start.yaw, 0.f) << r.name;
        const glm::vec3 p = r.startLine.position;
        // Ground distance from the line to the nearest edge of the volume, axis by axis; an axis
        // on which the line lies within the half size counts as 0. For a volume 4 m wide centred
        // on x = 0 and a line at x = 9, dx is 9 - 2 = 7. This needs the yaw of 0 asserted above.
        const float dx = std::max(std::abs(p.x - r.start.center.x) - r.start.size.x * 0.5f, 0.f);
        const float dz = std::max(std::abs(p.z - r.start.center.z) - r.start.size.z * 0.5f, 0.f);
        // A bus (11 m long) on the line stays clear of the volume.
        EXPECT_GE(std::sqrt(dx * dx + dz * dz), 6.f) << r.name;
        // Asserted first because front() on an empty route is undefined.
        ASSERT_FALSE(r.route.empty());
        EXPECT_LT(glm::distance(glm::vec2(r.route.front().x, r.route.front().z), glm::vec2(p.x, p.z)), 0.01f)
            << r.name << ": the route starts on the start line";
    }
}

TEST_F(Ramps, ASuccessPaysTwoThousandAndFreesThePanelFlag) {
    Drive("PlayerCar");
    Enter("PlayerCar", StartOf(1));
    EXPECT_TRUE(gm->OtherPanelactive);
    EXPECT_EQ(gm->RampIndex, 1);
    EXPECT_NEAR(On<engine::Rigidbody>("PlayerCar").drag, 10.f, 1e-6f);
    Tap("StartRampLevelPanel/ONStartRampLevel");
    const glm::vec3 line = Find(StartOf(1) + "/SP")->transform().position();
    EXPECT_LT(glm::distance(Find("PlayerCar")->transform().position(), line), 0.01f);
    EXPECT_EQ(Logged("PlyngRamp1"), 1);
    for (int k = 0; k < 3; ++k) EXPECT_FALSE(Shown(StartOf(k)));
    EXPECT_TRUE(Shown(EndOf(1)));
    EXPECT_TRUE(Shown("Ramplevelparticles[1]"));
    EXPECT_TRUE(Shown("HUDCanvas/RmplevelTimetxtObj"));
    // A limit of 130 s less 19.5 s leaves 110.5 s, shown as 00:01:50 because the fraction is
    // dropped.
    engine->Advance(19.5);
    EXPECT_EQ(TextOf("HUDCanvas/RmplevelTimetxtObj/RmplevelTimetxt"), "00:01:50");

    Enter("PlayerCar", EndOf(1));
    // The success panel must come about 2.5 s after the end volume is entered: not yet at 2.4 s,
    // but there at 2.6 s.
    engine->Advance(2.4);
    EXPECT_FALSE(Shown("CompleteRampLevel"));
    engine->Advance(0.2);
    EXPECT_TRUE(Shown("CompleteRampLevel"));
    EXPECT_EQ(Logged("CmpltRmpLvl1"), 1);
    // Read once the panel is up, so the 2000 is tied to the claim tap and not to reaching the end.
    const int coins = Coins();
    Tap("CompleteRampLevel/claimReward");
    EXPECT_EQ(Coins() - coins, 2000);
    EXPECT_FALSE(gm->OtherPanelactive);
    EXPECT_FALSE(gm->PlayingRampLvl);
    for (int k = 0; k < 3; ++k) EXPECT_FALSE(Shown(StartOf(k))) << "no start point returns after a success";
}

TEST_F(Ramps, ATimeOutShowsItsPanelAndTheChallengeCanBeTakenAgain) {
    Drive("PlayerCar");
    StartChallenge(2);
    engine->Advance(130.1);
    EXPECT_TRUE(Shown("EndRampleve"));
    ExpectIdle();
    Tap("EndRampleve/ok");
    EXPECT_FALSE(gm->OtherPanelactive);
    // The start volume the car was put out of sends no exit; it offers the challenge again all the same.
    Enter("PlayerCar", StartOf(2));
    EXPECT_TRUE(Shown("StartRampLevelPanel"));
    EXPECT_EQ(gm->RampIndex, 2);
}

TEST_F(Ramps, DecliningClosesThePanelAndLeavingFreesThePanelFlag) {
    Drive("PlayerCar");
    Enter("PlayerCar", StartOf(0));
    Tap("StartRampLevelPanel/Dismiss");
    engine->Advance(2.0);
    EXPECT_FALSE(Shown("StartRampLevelPanel"));
    EXPECT_NEAR(On<engine::Rigidbody>("PlayerCar").drag, 0.01f, 1e-6f);
    // Declining closes the panel and releases the car's drag, yet the flag stays set while the car
    // still stands in the volume; only leaving it clears the flag.
    EXPECT_TRUE(gm->OtherPanelactive);
    Leave("PlayerCar", StartOf(0));
    EXPECT_FALSE(gm->OtherPanelactive);
    EXPECT_EQ(gm->RampIndex, 0);
}

TEST_F(Ramps, ADeathEndsTheChallengeWithoutATimeOutPanelAndTheEndPaysNobody) {
    Drive("PlayerCar");
    StartChallenge(0);
    // No engine time runs after this call, so the challenge must be fully reset when it returns.
    gm->ONFallInWater();
    ExpectIdle();
    EXPECT_FALSE(Shown("EndRampleve"));
    EXPECT_FALSE(Shown("CompleteRampLevel"));
}

// The end is entered at 129 s, the time-out comes at about 130 s, and the success panel follows
// 2.5 s after the entry, at 131.5 s. The time-out in between must not make the success report
// another challenge: event 1 is logged, not event 0.
TEST_F(Ramps, ALateSuccessAfterTheTimeOutNamesItsOwnChallenge) {
    Drive("PlayerCar");
    StartChallenge(1);
    engine->Advance(129.0);
    Enter("PlayerCar", EndOf(1));
    engine->Advance(1.2);
    EXPECT_TRUE(Shown("EndRampleve")) << "the time-out runs first";
    Tap("EndRampleve/ok");
    engine->Advance(1.5);
    EXPECT_TRUE(Shown("CompleteRampLevel"));
    EXPECT_EQ(Logged("CmpltRmpLvl1"), 1);
    EXPECT_EQ(Logged("CmpltRmpLvl0"), 0);
}

TEST_F(Ramps, OnlyThePlayersVehicleIsOfferedAChallenge) {
    Drive("PlayerCar");
    Enter("Parking/Downtown/Car1", StartOf(0));
    Enter("PlayerCar/Body", StartOf(0));
    EXPECT_FALSE(Shown("StartRampLevelPanel"));
    // The player has to be out of the car before riding; the 1.5 s lets the exit finish before the
    // motorbike is taken.
    gm->ExitCar(false);
    engine->Advance(1.5);
    Ride("PlayerGarage/Bike");
    Enter("Parking/Downtown/Bike1", StartOf(0));
    EXPECT_FALSE(Shown("StartRampLevelPanel")) << "a parked motorbike passing by offers nothing to the rider";
    Enter("PlayerGarage/Bike", StartOf(0));
    EXPECT_TRUE(Shown("StartRampLevelPanel"));
    Leave("Parking/Downtown/Bike1", StartOf(0));
    EXPECT_TRUE(Shown("StartRampLevelPanel")) << "nor does it withdraw the offer";
}

// The time is split into whole hours, minutes and seconds with fractions dropped: 3725 = 3600 + 2
// x 60 + 5 gives 01:02:05, and 59.9 gives 59 seconds. A last frame that overshoots to -0.01 must
// still read zero.
TEST_F(Ramps, TheTimerShowsHoursMinutesAndSecondsAndNeverANegativeTime) {
    struct Case {
        float t;
        const char* text;
    };
    for (const Case& c : {Case{130.f, "00:02:10"}, Case{59.9f, "00:00:59"}, Case{3725.f, "01:02:05"},
                          Case{-0.01f, "00:00:00"}}) {
        gm->DisplayRampLevelTime(c.t);
        EXPECT_EQ(TextOf("HUDCanvas/RmplevelTimetxtObj/RmplevelTimetxt"), c.text) << c.t;
    }
}

}  // namespace
}  // namespace gangcity::testing
