/*
 * Runs the weapon panel: it decides whether a chosen gun may be equipped, passes the choice to the
 * player manager, and puts the play HUD and time back. Ownership lives in the save store, one key
 * per gun position, while the bare key of the same name holds the equipped kind. An unlock goes
 * from CheckGunIfPurchasedByAd through the rewarded video to AfterAdUnlockGun, with weaponid
 * carrying the position between them. recentWeaponId lets a repeated choice close the panel
 * without equipping again.
 */
#include "economy/inventory_manager.hpp"

#include "core/game_manager.hpp"
#include "economy/keys.hpp"
#include "economy/player_manager.hpp"
#include "platform/engine.hpp"
#include "platform/log.hpp"
#include "platform/store/prefs_store.hpp"
#include "services/admob_handler.hpp"
#include "phone/on_off_manager_script.hpp"

namespace game {

GANGCITY_DESCRIBE(InventoryManager, engine::Behaviour) {
    using I = InventoryManager;
    t.Field("InventoryBtn", &I::InventoryBtn)
        .Field("RewardPanel", &I::RewardPanel)
        .Field("weaponid", &I::weaponid)
        .Field("recentWeaponId", &I::recentWeaponId)
        .Field("Pm", &I::Pm)
        .Field("PurchaseAmmo", &I::PurchaseAmmo)
        .Field("SelectedWeaponName", &I::SelectedWeaponName)
        .Field("TotalAmmo", &I::TotalAmmo)
        .Field("currentAmmo", &I::currentAmmo)
        .Field("ammodisplay", &I::ammodisplay)
        .Op("ChangeWeapon", &I::ChangeWeapon)
        .Op("OnClickGun", &I::OnClickGun)
        .Op("OnClickPunch", &I::OnClickPunch)
        .Op("CheckGunIfPurchasedByAd", &I::CheckGunIfPurchasedByAd)
        .Op("Offinvntry", &I::Offinvntry)
        .Op("AfterAdUnlockGun", &I::AfterAdUnlockGun)
        .Op("RefreshBuyButtons", &I::RefreshBuyButtons)
        .Op("ForgetChoice", &I::ForgetChoice);
}

namespace {

/// Gun positions of the garage's list: position i is gun kind i + 1.
constexpr int kGunPositions = 4;

engine::PrefsStore& Store() { return engine::Engine::Current().store(); }

// Gun kind 3 sits at position 2, so it is owned when "SelectedWeapon2" holds 1; any other value
// counts as not owned.
bool OwnsGunAt(int position) { return Store().GetInt(keys::Indexed(keys::kSelectedWeapon, position)) == 1; }

void SetActive(const engine::Ref<engine::GameObject>& object, bool active) {
    if (object) object->SetActive(active);
}

// Works through the canvas group alone and does not activate the object, so a caller that needs
// both does both, as OnDisable does.
void ShowGroup(const engine::Ref<engine::GameObject>& object) {
    if (!object) return;
    if (auto* group = object->GetComponent<engine::CanvasGroup>()) {
        group->alpha = 1.f;
        group->interactable = true;
        group->blocksRaycasts = true;
    }
}

}  // namespace

void InventoryManager::Awake() { admobHandler_ = engine::Engine::Current().FindObjectOfType<AdmobHandler>(); }

// Prefers the handler found in Awake and falls back to the controller's; the result can be null,
// so callers must check it.
AdmobHandler* InventoryManager::Facade() const {
    if (admobHandler_) return admobHandler_.get();
    return GameManager::Instance ? GameManager::Instance->admobHandler.get() : nullptr;
}

void InventoryManager::OnEnable() {
    SetActive(InventoryBtn, false);
    RefreshBuyButtons();
}

void InventoryManager::OnDisable() {
    SetActive(InventoryBtn, true);
    ShowGroup(InventoryBtn);
}

void InventoryManager::RefreshBuyButtons() {
    for (std::size_t i = 0; i < BuyGunBtn.size(); ++i)
        if (OwnsGunAt(static_cast<int>(i))) SetActive(BuyGunBtn[i], false);
}

void InventoryManager::CheckGunIfPurchasedByAd(int WeaponId) {
    if (WeaponId < 0 || WeaponId >= kGunPositions) {
        engine::Log::Error("InventoryManager: there is no gun at position {}; no offer is made", WeaponId);
        return;
    }
    weaponid = WeaponId;
    if (AdmobHandler* facade = Facade())
        facade->ShowRewardedVideo(engine::Delegate::Bind(this, &InventoryManager::AfterAdUnlockGun));
}

// Runs as the callback of the rewarded video and takes no argument, so it reads the position from
// weaponid. Time scale 0 freezes play behind the reward panel; in this class ChangeWeapon and
// OnClickPunch set it back to 1.
void InventoryManager::AfterAdUnlockGun() {
    Store().SetInt(keys::Indexed(keys::kSelectedWeapon, weaponid), 1);
    RefreshBuyButtons();
    engine::Time::SetTimeScale(0);
    SetActive(RewardPanel, true);
}

void InventoryManager::ChangeWeapon(int weapon) {
    // A gun that is not owned yet is offered through its unlock button, never handed over by the choice.
    if (weapon >= 1 && weapon <= kGunPositions && !OwnsGunAt(weapon - 1)) {
        engine::Log::Info("InventoryManager: gun kind {} is not owned; the choice is ignored", weapon);
        return;
    }
    // The same kind twice in a row needs no new equip or store write, and leaves without asking
    // for an interstitial. ForgetChoice resets the remembered kind to 0, so the same gun chosen
    // after the fists were equipped takes the full path below.
    if (weapon == recentWeaponId) {
        LeaveInventory(false);
        RestoreHud();
        gameObject().SetActive(false);
        engine::Time::SetTimeScale(1);
        return;
    }
    LeaveInventory(true);
    // UseAmmo in the player manager reads this key to decide which ammunition a shot draws from,
    // so it must name the gun being equipped.
    Store().SetInt(keys::kSelectedWeapon, weapon);
    if (Pm) Pm->OnEquipItem(weapon);
    RestoreHud();
    RefreshBuyButtons();
    OnClickGun(weapon);
    gameObject().SetActive(false);
    engine::Time::SetTimeScale(1);
    recentWeaponId = weapon;
}

void InventoryManager::OnClickGun(int x) {
    for (std::size_t i = 0; i < Selected.size(); ++i) {
        const int index = static_cast<int>(i);
        if (index != x)
            SetActive(Selected[i], false);
        else if (OwnsGunAt(index))
            SetActive(Selected[i], true);
    }
}

void InventoryManager::OnClickPunch() {
    GameManager* gm = GameManager::Instance.get();
    if (gm) ShowGroup(gm->WeaponSlctn);
    RestoreHud();
    if (gm) ShowGroup(gm->RmplevelTimetxtObj);
    if (Pm) Pm->OnEquipPunch();
    engine::Time::SetTimeScale(1);
}

void InventoryManager::Offinvntry() {
    if (GameManager* gm = GameManager::Instance.get()) ShowGroup(gm->RmplevelTimetxtObj);
}

void InventoryManager::RestoreHud() {
    GameManager* gm = GameManager::Instance.get();
    if (!gm) return;
    // The list holds pointers, so the references are not copied; SetActive skips those that are
    // empty.
    for (const auto* object : {&gm->bountyCash, &gm->CoinCash, &gm->Map, &gm->Radio, &gm->CarSpawnBtn})
        SetActive(*object, true);
    if (gm->FullScreenMap)
        if (auto* button = gm->FullScreenMap->GetComponent<engine::Button>()) button->interactable = true;
}

void InventoryManager::LeaveInventory(bool playAd) {
    // The in-play panels own the weapon wheel's closing and its gated interstitial.
    if (OnOffManagerScript::instance) OnOffManagerScript::instance->backFromInventory(playAd);
}

}  // namespace game
