#pragma once

#include "platform/game_object.hpp"
#include "platform/kit/character_health.hpp"
#include "platform/kit/vehicles/minimap.hpp"
#include "platform/reflect.hpp"
#include "platform/ui.hpp"

namespace game {

class AdmobHandler;

/// The panels that interrupt free roam: the phone, the weapon wheel, the garage shop and the pause menu.
/// Opening one hides the HUD pieces that would compete with it, may freeze time and makes the character
/// immune; closing restores them, after an interstitial when one is due. Also hides the HUD buttons in
/// water and offers the suicide button.
class OnOffManagerScript : public engine::Behaviour {
    GANGCITY_TYPE(OnOffManagerScript)
    using GO = engine::Ref<engine::GameObject>;

    /// The panels of the loaded gameplay scene.
    static engine::Ref<OnOffManagerScript> instance;

    GO MobilePhone;
    GO WeaponWheel;
    GO WeaponSlctn;
    GO OtherUi;
    GO StoreUi;
    GO ShopClickbg;
    GO SuicideBtn;
    GO CarSpawnBtn;
    GO ShopBtn;
    GO MobileBtn;
    /// May be absent.
    GO BallThrowBtn;
    engine::Ref<engine::CanvasGroup> Btn;
    engine::Ref<engine::CharacterHealth> PlayerController;
    // Read by no operation.
    GO ShopTutBuyImage, Plane, GarageCamMain, GarageCam, garage, TutImgForback, BackBtnShop;
    engine::Ref<AdmobHandler> admobHandler;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void OnClickMobile();
    void OpenMobileAfterAd();
    void OpenMobile();
    void OnClickMobileOff();
    void OffMobileAfterAd();
    void openInventory();
    void AfterAdOpenWeaponWheel();
    void backFromInventory(bool PlayAd);
    void backFromInventroyAfterAd();
    void OnClickShop();
    void OnClickBackFromShop();
    void BackFromShopAfterAd();
    void OnClickPause();
    void Suicide();
    void KillPlayer();
    void OnEnterWater();
    void OnExitWater();

private:
    [[nodiscard]] bool CallPanelUp() const;
    void LoadInterstitial();
};

/// The big map: the minimap component's full-screen controller, which the game keeps shut while the
/// phone rings, flags in the gameplay controller and closes after an interstitial.
class GameFullscreenMap : public engine::MinimapFullscreenMap {
    GANGCITY_TYPE(GameFullscreenMap)

    void OpenFullscreenMap() override;
    void OpenFullScreenMapAfterAd();
    void CloseFullscreenMap() override;
};

/// A water volume tells the in-play panels when the player walks in and out.
class WaterHudSwitch : public engine::Behaviour {
    GANGCITY_TYPE(WaterHudSwitch)

    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;
};

}  // namespace game
