/*
 * Drives the phone, weapon wheel, shop, big map and pause panels by tapping their buttons, and
 * checks that the HUD they hide comes back. A table of panels feeds two suites, one closing
 * without an advertisement and one with an interstitial due, so a new row is tested both ways. The
 * single tests cover exits, refusals, water and a running phone mission. State is read from gm,
 * the time scale and each object's active flag.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "missions/call_mission_handler.hpp"
#include "panels_fixture.hpp"
#include "phone/on_off_manager_script.hpp"
#include "platform/kit/vehicles/minimap.hpp"

namespace gangcity::testing {
namespace {

using game::OnOffManagerScript;

class Panels : public PanelsScene {
protected:
    OnOffManagerScript& Script() { return *OnOffManagerScript::instance; }
    // Reads the object's own flag, where Shown asks for the whole hierarchy. A button under a
    // hidden HUDCanvas still counts as on here, so the tests can tell which objects were switched
    // off themselves.
    [[nodiscard]] bool Own(const std::string& path) {
        engine::GameObject* o = Find(path);
        return o && o->activeSelf();
    }
    [[nodiscard]] bool Immune() const { return gm->PlayerController->immortal; }
    [[nodiscard]] float BtnAlpha() { return On<engine::CanvasGroup>("HUDCanvas/Btn").alpha; }
};

// One panel: the tap that opens it, the state expected while it is open, and the tap that closes
// it.
struct PanelCase {
    const char* name;
    const char* open;
    /// What opening hides (by each object's own flag) and closing shows again.
    std::vector<const char*> hidden;
    float timeScale;
    bool immune;
    const char* close;
    // Reads the flag on gm that marks this panel as open; each panel has a different one.
    std::function<bool(game::GameManager&)> flag;
};

// The phone and the wheel stop time, the shop does not; the wheel and the shop make the player
// immune, the phone does not. `hidden` lists only what the panel switches off itself, so it
// differs from row to row.
std::vector<PanelCase> PanelCases() {
    return {
        {"phone", "MobileBtn",
         {"Map", "bountyCash", "CoinCash", "SuicideBtn", "Shopbtn", "Radio", "CarSpawnBtn", "HUDCanvas", "BigMapBtn",
          "HUDCanvas/Btn"},
         0.f, false, "MobilePhone/OnClickMobileOff",
         [](game::GameManager& gm) { return gm.MobileOpened; }},
        {"weapon_wheel", "InventoryBtn", {"HUDCanvas", "bountyCash", "CoinCash", "Map", "Radio", "CarSpawnBtn"}, 0.f,
         true, "WeaponWheel/ChoosePistol",
         [](game::GameManager& gm) { return gm.OtherPanelactive; }},
        {"shop", "Shopbtn", {"ShadowLight", "Map", "FullScreenMap", "Star", "Radio", "HUDCanvas", "OtherUi"}, 1.f, true,
         "StoreUi/BackBtn", [](game::GameManager& gm) { return gm.ShopOpened; }},
    };
}

class PanelOpenings : public Panels, public ::testing::WithParamInterface<PanelCase> {};

// The closing half runs the same checks for each row, whichever panel was open: normal time, no
// immunity, none of the three panels showing and the weapon selection fully opaque.
TEST_P(PanelOpenings, OpeningHidesTheCompetingHudAndClosingRestoresIt) {
    const PanelCase& c = GetParam();
    Tap(c.open);
    EXPECT_TRUE(c.flag(*gm));
    for (const char* object : c.hidden) EXPECT_FALSE(Own(object)) << object;
    EXPECT_EQ(engine->timeScale(), c.timeScale);
    EXPECT_EQ(Immune(), c.immune);
    Tap(c.close);
    EXPECT_FALSE(c.flag(*gm));
    for (const char* object : c.hidden) EXPECT_TRUE(Own(object)) << object;
    EXPECT_EQ(engine->timeScale(), 1.f);
    EXPECT_FALSE(Immune());
    EXPECT_FALSE(Shown("MobilePhone"));
    EXPECT_FALSE(Shown("WeaponWheel"));
    EXPECT_FALSE(Shown("garage"));
    EXPECT_FLOAT_EQ(On<engine::CanvasGroup>("WeaponSlctn").alpha, 1.f);
}

INSTANTIATE_TEST_SUITE_P(Panels, PanelOpenings, ::testing::ValuesIn(PanelCases()),
                         [](const auto& p) { return std::string(p.param.name); });

class PanelInterstitials : public Panels, public ::testing::WithParamInterface<PanelCase> {};

// The closing tap must bring up the loading screen first. For the phone and the shop the open flag
// is still set at that moment and clears only after the wait; the wheel is exempt from that check,
// though its HUD must be back by the end too.
TEST_P(PanelInterstitials, ADueInterstitialRunsBeforeTheRestore) {
    const PanelCase& c = GetParam();
    InterstitialDue();
    Tap(c.open);
    // The wheel's usual closing tap is replaced here, since the advertisement depends on which
    // weapon is picked.
    if (std::string(c.name) == "weapon_wheel") {
        // Picking another weapon asks for the interstitial; the same one again would not.
        engine->store().SetInt("SelectedWeapon1", 1);
        Tap("WeaponWheel/ChooseAR");
    } else {
        Tap(c.close);
    }
    EXPECT_TRUE(Shown("AdsManager/Loading"));
    EXPECT_FALSE(game::AdsTimerManger::instance->canPlayAd) << "the cool-down restarts";
    EXPECT_TRUE(c.flag(*gm) || std::string(c.name) == "weapon_wheel");
    Advance(2);
    EXPECT_FALSE(c.flag(*gm));
    for (const char* object : c.hidden) EXPECT_TRUE(Own(object)) << object;
}

INSTANTIATE_TEST_SUITE_P(Panels, PanelInterstitials, ::testing::ValuesIn(PanelCases()),
                         [](const auto& p) { return std::string(p.param.name); });

// An interstitial is due from the start and neither exit may spend it, so the missing loading
// screen comes from the exit taken and not from the cool-down.
TEST_F(Panels, TheWheelsFistsAndCloseButtonsGiveTheHudBackWithoutAnAdvertisement) {
    InterstitialDue();
    for (const char* exit : {"WeaponWheel/OnClickPunch", "WeaponWheel/Offinvntry"}) {
        Tap("InventoryBtn");
        // Without this, an exit could pass simply because the wheel never hid the HUD.
        ASSERT_FALSE(Own("HUDCanvas"));
        Tap(exit);
        EXPECT_TRUE(Own("HUDCanvas")) << exit;
        EXPECT_FALSE(gm->OtherPanelactive) << exit;
        EXPECT_FALSE(Immune()) << exit;
        EXPECT_EQ(engine->timeScale(), 1.f) << exit;
        EXPECT_FALSE(Shown("AdsManager/Loading")) << exit;
        EXPECT_TRUE(Shown("InventoryBtn")) << exit;
    }
}

// The flag is set by hand to stand for an incoming call. Each of the four taps must then leave its
// panel closed, its flag clear and time running.
TEST_F(Panels, NothingOpensUnderTheIncomingCallPanel) {
    ASSERT_NE(game::CallMissionhandler::instance.get(), nullptr);
    game::CallMissionhandler::instance->CallPanelActive = true;
    Tap("MobileBtn");
    Tap("InventoryBtn");
    Tap("Shopbtn");
    Tap("FullScreenMap");
    EXPECT_FALSE(Shown("MobilePhone"));
    EXPECT_FALSE(gm->MobileOpened);
    EXPECT_FALSE(Shown("WeaponWheel"));
    EXPECT_FALSE(gm->ShopOpened);
    EXPECT_FALSE(Shown("garage"));
    EXPECT_FALSE(gm->MapOpened);
    EXPECT_FALSE(Shown("fullScreenMapObj"));
    EXPECT_EQ(Logged("InventoryOpen"), 1) << "the tap is logged all the same";
    EXPECT_EQ(engine->timeScale(), 1.f);
}

// The handlers are called directly with the player's collider, so no swimming is needed. Three
// buttons are switched off, while the Btn group is only faded to alpha 0 and back.
TEST_F(Panels, WaterHidesTheButtonsThatCannotBeUsedThereAndLeavingBringsThemBack) {
    auto* water = engine->FindObjectOfType<game::WaterHudSwitch>();
    ASSERT_NE(water, nullptr);
    engine::Collider& body = *gm->Character->GetComponent<engine::Collider>();
    water->OnTriggerEnter(body);
    for (const char* object : {"Shopbtn", "MobileBtn", "CarSpawnBtn"}) EXPECT_FALSE(Own(object)) << object;
    EXPECT_FLOAT_EQ(BtnAlpha(), 0.f);
    water->OnTriggerExit(body);
    for (const char* object : {"Shopbtn", "MobileBtn", "CarSpawnBtn"}) EXPECT_TRUE(Own(object)) << object;
    EXPECT_FLOAT_EQ(BtnAlpha(), 1.f);
}

TEST_F(Panels, TheSuicideButtonKillsThePlayer) {
    Tap("SuicideBtn");
    EXPECT_TRUE(gm->PlayerController->IsDead());
}

TEST_F(Panels, TheBigMapOpensFlaggedAndClosesAfterAnUngatedInterstitial) {
    const float before = engine::Minimap::GlobalSizeMultiplier();
    Tap("FullScreenMap");
    EXPECT_TRUE(gm->MapOpened);
    EXPECT_TRUE(Shown("fullScreenMapObj"));
    EXPECT_TRUE(Shown("playerMinimapCamera"));
    EXPECT_FLOAT_EQ(engine::Minimap::GlobalSizeMultiplier(), 1.5f);
    EXPECT_EQ(engine->timeScale(), 1.f) << "the big map does not stop play";
    // A gated interstitial could not run now, so the loading screen after the next tap proves that
    // this one ignores the cool-down.
    ASSERT_FALSE(game::AdsTimerManger::instance->canPlayAd) << "still within the first cool-down";
    Tap("fullScreenMapObj/CloseFullscreenMap");
    EXPECT_TRUE(Shown("AdsManager/Loading")) << "the cool-down is not asked";
    // The map closes at once, with the loading screen still up, unlike the phone and the shop,
    // which wait for the advertisement.
    EXPECT_FALSE(gm->MapOpened);
    EXPECT_FALSE(Shown("fullScreenMapObj"));
    EXPECT_FLOAT_EQ(engine::Minimap::GlobalSizeMultiplier(), before);
    // Lets the interstitial run out before the test ends.
    Advance(2);
}

TEST_F(Panels, PausingThroughThePanelsHidesTheMinimapUntilResume) {
    Tap("PauseCanvas/OnClickPause");
    EXPECT_TRUE(Shown("PausePanel"));
    EXPECT_FALSE(Own("Map"));
    EXPECT_FALSE(Own("BigMapBtn"));
    Tap("PausePanel/OnClickResume");
    EXPECT_FALSE(Shown("PausePanel"));
    EXPECT_TRUE(Own("Map"));
    EXPECT_TRUE(Own("BigMapBtn"));
}

// Closing the wheel must bring back what the mission was showing, but not the shop button, which
// was already hidden before the wheel opened. Restoring the HUD here therefore differs from the
// plain wheel case.
TEST_F(Panels, TheWeaponWheelDuringAPhoneMissionHidesItsLeaveButtonAndKeepsTheShopButtonHidden) {
    auto& director = *game::CallMissionhandler::instance;
    director.StartMisTimer = true;
    ASSERT_TRUE(director.LeaveMisBtn && director.OnScreenObj);
    // Both mission objects are switched on by hand, so that their hiding and return can be seen.
    director.LeaveMisBtn->SetActive(true);
    director.OnScreenObj->SetActive(true);
    gm->Shopbtn->SetActive(false);
    Tap("InventoryBtn");
    EXPECT_FALSE(director.LeaveMisBtn->activeSelf());
    EXPECT_FALSE(director.OnScreenObj->activeSelf());
    Tap("WeaponWheel/ChoosePistol");
    EXPECT_TRUE(director.LeaveMisBtn->activeSelf());
    EXPECT_TRUE(director.OnScreenObj->activeSelf());
    EXPECT_FALSE(Own("Shopbtn"));
    // Set by hand above, so it is cleared by hand too.
    director.StartMisTimer = false;
}

}  // namespace
}  // namespace gangcity::testing
