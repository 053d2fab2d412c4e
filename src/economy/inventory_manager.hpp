#pragma once

#include <vector>

#include "platform/game_object.hpp"
#include "platform/reflect.hpp"
#include "platform/ui.hpp"

namespace game {

class AdmobHandler;
class PlayerManager;

/// The in-play weapon inventory, on its panel: choosing a gun kind equips it, the fists button equips the
/// fists, and a gun the player does not own yet can be unlocked by watching a rewarded advertisement.
/// `Selected` is indexed by gun kind; `BuyGunBtn` by gun position (position i is kind i + 1, owned when
/// "SelectedWeapon" + i is 1).
class InventoryManager : public engine::Behaviour {
    GANGCITY_TYPE(InventoryManager)
    using GO = engine::Ref<engine::GameObject>;

    GO InventoryBtn;
    GO RewardPanel;
    std::vector<GO> Selected;
    std::vector<GO> BuyGunBtn;
    /// The gun position being unlocked by advertisement.
    int weaponid = 0;
    /// The last gun kind chosen here.
    int recentWeaponId = 0;
    engine::Ref<PlayerManager> Pm;
    GO PurchaseAmmo;
    engine::Ref<engine::Text> SelectedWeaponName;
    engine::Ref<engine::Text> TotalAmmo;
    int currentAmmo = 0;
    engine::Ref<engine::Text> ammodisplay;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    void ChangeWeapon(int weapon);
    void OnClickGun(int x);
    void OnClickPunch();
    void CheckGunIfPurchasedByAd(int WeaponId);
    void Offinvntry();
    /// The grant of the unlock offer: the gun at `weaponid` becomes owned and the reward panel opens.
    void AfterAdUnlockGun();
    /// Hides the unlock button of every owned gun.
    void RefreshBuyButtons();
    /// The fists replaced the gun: `recentWeaponId` goes back to 0, so the next gun chosen is equipped.
    void ForgetChoice() { recentWeaponId = 0; }

private:
    /// Closes the weapon wheel through the in-play panels (`OnOffManagerScript`), after a gated interstitial
    /// when `playAd`; a scene without them closes only this panel.
    void LeaveInventory(bool playAd);
    void RestoreHud();
    [[nodiscard]] AdmobHandler* Facade() const;

    engine::Ref<AdmobHandler> admobHandler_;
};

}  // namespace game
