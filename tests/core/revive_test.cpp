/*
 * Checks what happens between the player's death and waking up at the hospital, using the panels
 * and buttons of a loaded gameplay scene. The revive panel opens 3 s after the death, or later
 * when an interstitial runs first. Then 1000 coins or an earned advertisement reward start a fade;
 * the player is put back 2 s later and the HUD returns 2 s after that. The balance is held by the
 * DATASAVER that game and tests share, so a test can change it in the middle of a fade.
 */
#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include <cstdint>
#include <limits>
#include <string>

#include "core/game_manager.hpp"
#include "economy/datasaver.hpp"
#include "economy/keys.hpp"
#include "economy/player_manager.hpp"
#include "game_fixture.hpp"
#include "platform/kit/character/item_manager.hpp"
#include "platform/kit/online/ad_simulation.hpp"
#include "platform/kit/online/analytics.hpp"
#include "platform/log.hpp"
#include "platform/store/prefs_store.hpp"
#include "platform/ui.hpp"
#include "services/ads_timer_manger.hpp"

namespace gangcity::testing {
namespace {

using game::GameManager;

class Revive : public GameFixture {
protected:
    // The default options give the scene with its advertisements; ReviveWithoutAds passes its own
    // to leave them out.
    explicit Revive(game::scenes::SceneOptions options = {}) : GameFixture(1, options) {}

    // Tests call this only after LoadScene, since it dereferences the current instance.
    GameManager& Gm() { return *GameManager::Instance; }
    static std::int32_t Coins() { return game::DATASAVER::instance().Coins(); }
    static void SetCoins(std::int32_t c) { game::DATASAVER::instance().SetCoins(c); }

    /// Dies and waits for the revive panel (3 s, and the interstitial sequence when one is due).
    void DieAndWaitForRevivePanel() {
        Gm().ONFallInWater();
        Advance(3.1);
        // Without an advertisement the panel is up by 3.1 s, with one by 4.8 s. Waiting longer
        // only when needed keeps the timings that follow close to its opening.
        if (!Gm().RevivePanel->activeSelf()) Advance(1.7);
        ASSERT_TRUE(Gm().RevivePanel->activeSelf());
    }

    static float GroupAlpha(const GameManager::GO& object) {
        return object->GetComponent<engine::CanvasGroup>()->alpha;
    }
};

TEST_F(Revive, DeathStopsPlayEndsTheRampChallengeAndOpensTheRevivePanelThreeSecondsLater) {
    LoadScene("GangsterGamePlay");
    GameManager& gm = Gm();
    // A ramp challenge is put under way by hand, so that the death has something to end.
    gm.CalculateRampLevelTime = true;
    gm.RampIndex = 2;
    gm.RmplevelTimetxtObj->SetActive(true);
    // The countdown must be running before the death, or its absence afterwards would prove
    // nothing.
    ASSERT_TRUE(gm.IsInvoking(&GameManager::TogglePanelVisibility));

    gm.ONFallInWater();
    EXPECT_TRUE(gm.FailPanel->activeSelf());
    EXPECT_FALSE(gm.HUDCanvas->activeSelf());
    EXPECT_TRUE(gm.OtherPanelactive);
    EXPECT_FALSE(gm.RmplevelTimetxtObj->activeSelf()) << "the ramp timer is hidden at once";
    EXPECT_FALSE(gm.CalculateRampLevelTime);
    EXPECT_EQ(gm.RampIndex, 0);
    EXPECT_FALSE(gm.IsInvoking(&GameManager::TogglePanelVisibility)) << "no offer countdown while dead";

    // 2.9 s and then 3.1 s stand on either side of the three-second delay.
    Advance(2.9);
    EXPECT_FALSE(gm.RevivePanel->activeSelf());
    Advance(0.2);
    EXPECT_TRUE(gm.RevivePanel->activeSelf());
    EXPECT_TRUE(gm.FailPanel->activeSelf());
}

TEST_F(Revive, WhenAnInterstitialIsDueTheRevivePanelWaitsForItsSequence) {
    LoadScene("GangsterGamePlay");
    // Six seconds of play are enough for the next interstitial to become due.
    Advance(6);
    GameManager& gm = Gm();
    gm.ONFallInWater();
    // Just past the usual three seconds the loading screen is up instead of the panel, which
    // follows by 3.05 + 1.7 = 4.75 s.
    Advance(3.05);
    EXPECT_FALSE(gm.RevivePanel->activeSelf());
    EXPECT_TRUE(Find("AdsManager/Loading")->activeSelf());
    EXPECT_FALSE(Find("AdsTimerManger")->GetComponent<game::AdsTimerManger>()->canPlayAd)
        << "the interstitial timer restarts with the sequence";
    Advance(1.7);
    EXPECT_TRUE(gm.RevivePanel->activeSelf());
}

// A starting balance, whether the cash button works with it, and the balance expected at the end.
struct CashCase {
    std::int32_t coins;
    bool revives;
    std::int32_t after;
};

class CashRevive : public Revive, public ::testing::WithParamInterface<CashCase> {};

TEST_P(CashRevive, TheCoinsAreTakenOnceWhenThePlayerWakesUpAndNeverBelowTheirPrice) {
    const CashCase c = GetParam();
    LoadScene("GangsterGamePlay");
    SetCoins(c.coins);
    DieAndWaitForRevivePanel();
    GameManager& gm = Gm();
    Tap("RevivePanel/ReviveForCash");
    // A refused tap must have no late effect either, so the wait is longer than the whole sequence
    // of fade and respawn.
    if (!c.revives) {
        Advance(6);
        EXPECT_TRUE(gm.RevivePanel->activeSelf()) << "too few coins: the panel stays";
        EXPECT_TRUE(gm.FailPanel->activeSelf());
        EXPECT_EQ(Coins(), c.coins);
        return;
    }
    EXPECT_FALSE(gm.RevivePanel->activeSelf());
    // The tap closes the panel at once, but the coins go with the respawn 2 s later: 1.9 s is just
    // before it, 2.1 s just after.
    Advance(1.9);
    EXPECT_EQ(Coins(), c.coins) << "nothing is taken before the respawn";
    Advance(0.2);
    EXPECT_EQ(Coins(), c.after);
    EXPECT_FALSE(gm.FailPanel->activeSelf());
    EXPECT_FLOAT_EQ(gm.PlayerController->health, 400.f);
    Advance(10);
    EXPECT_EQ(Coins(), c.after) << "the coins are taken exactly once";
    EXPECT_TRUE(gm.HUDCanvas->activeSelf());
    EXPECT_FALSE(gm.OtherPanelactive);
}

// The price is 1000, so 999 is one coin short, 1000 is just enough and leaves 0, and 2500 leaves
// 1500.
INSTANTIATE_TEST_SUITE_P(Balances, CashRevive,
                         ::testing::Values(CashCase{0, false, 0}, CashCase{999, false, 999},
                                           CashCase{1000, true, 0}, CashCase{2500, true, 1500}),
                         [](const auto& p) { return "coins" + std::to_string(p.param.coins); });

TEST_F(Revive, PressingTheCashButtonAgainDuringTheFadeChargesOnlyOnce) {
    LoadScene("GangsterGamePlay");
    SetCoins(5000);
    DieAndWaitForRevivePanel();
    Gm().OnReviveAfterDeath(true);
    Advance(1);
    // One second in, the first revive is still fading out. The panel with its button is already
    // closed, so the handler is called directly; 5000 must become 4000, not 3000.
    Gm().OnReviveAfterDeath(true);
    Advance(6);
    EXPECT_EQ(Coins(), 4000);
}

TEST_F(Revive, TheBalanceIsTestedAgainWhenTheCoinsAreTakenAndNeverGoesBelowZero) {
    LoadScene("GangsterGamePlay");
    SetCoins(1200);
    DieAndWaitForRevivePanel();
    Tap("RevivePanel/ReviveForCash");
    // The coins are spent elsewhere during the fade, before the revive takes its 1000.
    SetCoins(300);
    // The tap was accepted with 1200 coins, but only 300 are left when 1000 are due. The balance
    // ends at 0 and not at -700, and the shortfall is logged as one error.
    engine::LogCapture log;
    Advance(2.5);
    EXPECT_EQ(Coins(), 0);
    EXPECT_TRUE(Gm().Character->activeSelf()) << "the revive under way is not taken back";
    EXPECT_EQ(log.ErrorCount(), 1);
}

TEST_F(Revive, ABalanceDamagedToTheLowestIntDuringTheFadeEndsAtZeroInsteadOfWrapping) {
    LoadScene("GangsterGamePlay");
    SetCoins(1200);
    DieAndWaitForRevivePanel();
    Tap("RevivePanel/ReviveForCash");
    // Written straight to the store, past the DATASAVER. Taking 1000 from the lowest 32-bit value
    // would wrap round to 2147482648, a huge balance.
    engine->store().SetInt(game::keys::kCoins, std::numeric_limits<std::int32_t>::min());
    engine::LogCapture log;
    Advance(2.5);
    EXPECT_EQ(Coins(), 0);
    EXPECT_EQ(engine->store().GetInt(game::keys::kCoins), 0);
    EXPECT_TRUE(log.Contains("coins")) << log.Text();
}

TEST_F(Revive, ARevivePressedOrGrantedWhileAliveChangesNothing) {
    LoadScene("GangsterGamePlay");
    GameManager& gm = Gm();
    SetCoins(3000);
    const glm::vec3 standing = gm.Character->transform().position();
    // Both ways to revive, cash and reward, are tried on a living player; neither may charge, move
    // or hide anything.
    gm.OnReviveAfterDeath(true);
    gm.AfterRewardRespawn();
    Advance(5);
    EXPECT_EQ(Coins(), 3000);
    EXPECT_LT(glm::distance(gm.Character->transform().position(), standing), 0.5f) << "not moved to the hospital";
    EXPECT_TRUE(gm.HUDCanvas->activeSelf());

    DieAndWaitForRevivePanel();
    Tap("RevivePanel/ReviveForCash");
    Advance(5);
    // The paid revive is over after the 5 s above, so this reward finds a living player. One price
    // is gone from 3000, and it stays at 2000.
    gm.AfterRewardRespawn();
    Advance(5);
    EXPECT_EQ(Coins(), 2000);
    EXPECT_TRUE(gm.HUDCanvas->activeSelf()) << "a late reward does not start a second revive";
    EXPECT_FALSE(gm.OtherPanelactive);
}

// An advertisement must be available (fill) and the viewer must earn its reward (earns); if either
// is missing there is no revive.
struct AdCase {
    bool fill;
    bool earns;
    bool revives;
};

class AdRevive : public Revive, public ::testing::WithParamInterface<AdCase> {};

TEST_P(AdRevive, TheAdvertisementRevivesOnlyWhenTheRewardIsEarned) {
    const AdCase c = GetParam();
    engine::AdSimulation& ads = engine->Service<engine::AdSimulation>();
    ads.SetFill(engine::AdKind::RewardedInterstitial, c.fill);
    ads.SetViewerEarns(c.earns);
    LoadScene("GangsterGamePlay");
    SetCoins(3000);
    DieAndWaitForRevivePanel();
    GameManager& gm = Gm();
    Tap("RevivePanel/ReviveForAd");
    // Long enough for the advertisement and, when the reward is earned, the fade and the return of
    // the HUD.
    Advance(8);
    EXPECT_EQ(Coins(), 3000) << "an advertisement revive costs no coins";
    // The three states change together: a revive closes the fail panel, shows the HUD and clears
    // OtherPanelactive, and otherwise all three stay as the death left them.
    EXPECT_EQ(gm.FailPanel->activeSelf(), !c.revives);
    EXPECT_EQ(gm.HUDCanvas->activeSelf(), c.revives);
    EXPECT_EQ(gm.OtherPanelactive, !c.revives);
}

INSTANTIATE_TEST_SUITE_P(Viewers, AdRevive,
                         ::testing::Values(AdCase{true, true, true}, AdCase{true, false, false},
                                           AdCase{false, true, false}),
                         [](const auto& p) {
                             // Gives each case its own name, as gtest requires: fillEarned,
                             // fillSkipped and nofillEarned.
                             return std::string(p.param.fill ? "fill" : "nofill") + (p.param.earns ? "Earned" : "Skipped");
                         });

TEST_F(Revive, ThePlayerWakesUpOnFootAtTheHospitalWithFullHealthAndNoPolice) {
    LoadScene("GangsterGamePlay");
    GameManager& gm = Gm();
    SetCoins(1000);
    // Die in a helicopter, with a wanted level, the AR in hand and driving panels up.
    gm.playerManager->OnEquipItem(2);
    Advance(1);
    // The character is hung under the helicopter and switched off, so the respawn has to detach
    // and reactivate it, not just move it.
    engine::GameObject& heli = engine::GameObject::Create("SomeHeli");
    gm.Character->transform().SetParent(&heli.transform());
    gm.Character->SetActive(false);
    gm.CharacterCamera->SetEnabled(false);
    // All three flags are set together so that one death covers every kind of vehicle.
    gm.InHeli = gm.InBike = gm.InCar = true;
    // The list holds pointers to handles; a handle that is empty in this scene is skipped here and
    // in the check further down.
    for (const auto* shown : {&gm.HeliCamera, &gm.HeliControl, &gm.Vehicle_Camera, &gm.Vehicles_Canves,
                              &gm.Bike_Canvas, &gm.StartRampLevelPanel, &gm.FuelEndPanel})
        if (*shown) (*shown)->SetActive(true);
    gm.currentPoliceStars = 3;
    engine::GameObject& officer = engine::GameObject::Create("Officer");
    gm.spawnedPoliceObjects.push_back(&officer);
    gm.hasSpawnedPolice = true;
    // Only events sent after this point are counted, so earlier ones cannot disturb the expected
    // single GoToHospital.
    const std::size_t eventsBefore = engine->Service<engine::Analytics>().Events().size();

    DieAndWaitForRevivePanel();
    Tap("RevivePanel/ReviveForCash");
    // Two seconds of fade and two more under cover make 4 s; the extra half second lets the HUD
    // and the offer countdown come back.
    Advance(4.5);

    EXPECT_TRUE(gm.Character->activeSelf());
    EXPECT_EQ(gm.Character->transform().parent(), nullptr);
    EXPECT_TRUE(gm.CharacterCamera->enabled());
    EXPECT_LT(glm::distance(gm.Character->transform().position(), gm.CharacterHospitalSp->transform().position()),
              0.01f);
    // The rig is put at the hospital's camera point and then orbits the character standing there.
    EXPECT_LT(glm::distance(gm.CharacterCamMain->transform().position(), gm.CameraHospitalSp->transform().position()),
              10.f);
    EXPECT_FLOAT_EQ(gm.PlayerController->health, 400.f);
    EXPECT_FALSE(gm.InHeli);
    EXPECT_FALSE(gm.InBike);
    EXPECT_FALSE(gm.InCar);
    for (const auto* hidden : {&gm.HeliCamera, &gm.HeliControl, &gm.Vehicle_Camera, &gm.Vehicles_Canves,
                               &gm.Bike_Canvas, &gm.StartRampLevelPanel, &gm.FuelEndPanel})
        if (*hidden) {
            EXPECT_FALSE((*hidden)->activeSelf()) << (*hidden)->name;
        }
    EXPECT_EQ(gm.currentPoliceStars, 0);
    EXPECT_TRUE(gm.spawnedPoliceObjects.empty());
    EXPECT_EQ(engine->FindObject("Officer"), nullptr);
    EXPECT_EQ(engine->Service<engine::Analytics>().Count("GoToHospital", eventsBefore), 1);
    EXPECT_EQ(gm.playerManager->itemManager->CurrentGunKind(), 0) << "the guns are put away";
    EXPECT_TRUE(gm.IsInvoking(&GameManager::TogglePanelVisibility)) << "the offer countdown runs again";
}

TEST_F(Revive, TheScreenFadesOutForTwoSecondsAndBackInTwoSecondsAfterTheRespawn) {
    LoadScene("GangsterGamePlay");
    GameManager& gm = Gm();
    SetCoins(1000);
    DieAndWaitForRevivePanel();
    Tap("RevivePanel/ReviveForCash");
    ASSERT_TRUE(gm.fade);
    EXPECT_EQ(gm.fade->targetCamera.get(), gm.CharacterCameraMain->GetComponent<engine::Camera>());
    for (const auto* canvas : {&gm.MainCanvas, &gm.PauseCanvas, &gm.OtherCanvas, &gm.CharacterWeaponEquipBtn})
        EXPECT_FLOAT_EQ(GroupAlpha(*canvas), 0.f) << (*canvas)->name;
    // The weapon button is not only made invisible: it also stops blocking raycasts until the fade
    // is over.
    EXPECT_FALSE(gm.CharacterWeaponEquipBtn->GetComponent<engine::CanvasGroup>()->blocksRaycasts);
    // Half of the two-second fade has passed, so the cover should be near the middle.
    Advance(1);
    EXPECT_GT(gm.fade->alpha(), 0.3f);
    EXPECT_LT(gm.fade->alpha(), 0.7f);
    // Counted from the tap, this is 2.05 s, just after the respawn. The next checks fall at 3.95
    // s, still covered, at 4.15 s, with the HUD back, and at 6.15 s, with the screen clear.
    Advance(1.05);
    EXPECT_FLOAT_EQ(gm.fade->alpha(), 1.f) << "covered when the player is put back";
    EXPECT_FALSE(gm.FailPanel->activeSelf());
    Advance(1.9);
    EXPECT_FLOAT_EQ(gm.fade->alpha(), 1.f) << "still covered until two seconds after the respawn";
    EXPECT_FALSE(gm.HUDCanvas->activeSelf());
    Advance(0.2);
    EXPECT_TRUE(gm.HUDCanvas->activeSelf());
    Advance(2);
    EXPECT_FLOAT_EQ(gm.fade->alpha(), 0.f);
    for (const auto* canvas : {&gm.MainCanvas, &gm.PauseCanvas, &gm.OtherCanvas, &gm.CharacterWeaponEquipBtn})
        EXPECT_FLOAT_EQ(GroupAlpha(*canvas), 1.f) << (*canvas)->name;
    EXPECT_TRUE(gm.CharacterWeaponEquipBtn->GetComponent<engine::CanvasGroup>()->blocksRaycasts);
}

class ReviveWithoutAds : public Revive {
protected:
    // The base constructor needs finished options before this class's own body runs, so a lambda
    // builds them in the initializer.
    ReviveWithoutAds() : Revive([] {
        game::scenes::SceneOptions options;
        options.withAds = false;
        return options;
    }()) {}
};

TEST_F(ReviveWithoutAds, TheRevivePanelStillOpensAndOnlyTheCashReviveWorks) {
    LoadScene("GangsterGamePlay");
    // With advertisements an interstitial would be due by now, so this shows that the panel does
    // not wait for one that cannot come.
    Advance(6);
    SetCoins(1200);
    DieAndWaitForRevivePanel();
    // This tap leaves the panel open, so cash can still be chosen afterwards: 1200 less 1000
    // leaves 200.
    Tap("RevivePanel/ReviveForAd");
    Advance(5);
    EXPECT_TRUE(Gm().RevivePanel->activeSelf());
    Tap("RevivePanel/ReviveForCash");
    Advance(5);
    EXPECT_EQ(Coins(), 200);
    EXPECT_FALSE(Gm().FailPanel->activeSelf());
}

}  // namespace
}  // namespace gangcity::testing
