/*
 * Runs a garage shop where the player browses one car or gun at a time, pays with coins or
 * advertisements, and has a car created in the world or a gun equipped. The two current indexes
 * are the shared state: browsing moves them, and buying, delivering and equipping act on the entry
 * they point at. Ownership sits both in list flags and in the preferences store, which is loaded
 * into the flags when the shop or a tab opens. Delivery detaches the delivery points, may wait for
 * an advertisement, then creates the car, attaches the points and leaves through the common exit.
 */
#include "economy/selection_manager.hpp"

#include <string>

#include "core/game_manager.hpp"
#include "economy/currency.hpp"
#include "economy/delivery_point.hpp"
#include "economy/keys.hpp"
#include "economy/player_manager.hpp"
#include "platform/engine.hpp"
#include "platform/log.hpp"
#include "platform/store/prefs_store.hpp"
#include "services/admob_handler.hpp"
#include "services/ads_timer_manger.hpp"
#include "services/log_event.hpp"

namespace game {

engine::Ref<SelectionManager> SelectionManager::instance;

GANGCITY_DESCRIBE(FloorReflection, engine::Behaviour) { t.Field("followed", &FloorReflection::followed); }

GANGCITY_DESCRIBE(SelectionManager, engine::Behaviour) {
    using S = SelectionManager;
    t.Field("vehicles", &S::vehicles)
        .Field("guns", &S::guns)
        .Field("currentcarIndex", &S::currentcarIndex)
        .Field("currentgunindex", &S::currentgunindex)
        .Field("SpawnableCars", &S::SpawnableCars)
        .Field("transformToInstantiateProduct", &S::transformToInstantiateProduct)
        .Field("transformToInstantiateProductHeli", &S::transformToInstantiateProductHeli)
        .Field("realPlayer", &S::realPlayer)
        .Op("NextVehicle", &S::NextVehicle)
        .Op("PreviousVehicle", &S::PreviousVehicle)
        .Op("NextGun", &S::NextGun)
        .Op("PreviousGun", &S::PreviousGun)
        .Op("BuyCurrentVehicle", &S::BuyCurrentVehicle)
        .Op("BuyCurrentGun", &S::BuyCurrentGun)
        .Op("WatchAdToUnlockCar", &S::WatchAdToUnlockCar)
        .Op("RewardForUnlock", &S::RewardForUnlock)
        .Op("OneTimeDrive", &S::OneTimeDrive)
        .Op("SpwanCar", &S::SpwanCar)
        .Op("EquipGun", &S::EquipGun)
        .Op("OnClickCar", &S::OnClickCar)
        .Op("OnClickGun", &S::OnClickGun)
        .Op("OnClickBackFromSHop", &S::OnClickBackFromSHop)
        .Op("ResetCams", &S::ResetCams)
        .Op("AFterSomeTimeReset", &S::AFterSomeTimeReset)
        .Op("CreateNow", &S::CreateNow)
        .Op("DeliveryPointFree", &S::DeliveryPointFree);
}

namespace {

/// Browsing stops at these positions whatever the lists hold.
constexpr int kLastCarPosition = 31;
constexpr int kLastGunPosition = 4;

engine::PrefsStore& Store() { return engine::Engine::Current().store(); }

// Tolerates an empty reference, so a part of the shop left unassigned does not stop the rest of a
// method.
void SetActive(const engine::Ref<engine::GameObject>& object, bool active) {
    if (object) object->SetActive(active);
}

void SetInteractable(const engine::Ref<engine::Button>& button, bool on) {
    if (button) button->interactable = on;
}

void ShowButton(const engine::Ref<engine::Button>& button, bool shown) {
    if (button) button->gameObject().SetActive(shown);
}

void SetText(const engine::Ref<engine::Text>& text, const std::string& value) {
    if (text) text->text = value;
}

/// The tab buttons carry a button each; the first gun-tab visit locks them.
void SetTabInteractable(const engine::Ref<engine::GameObject>& tab, bool on) {
    if (!tab) return;
    if (auto* button = tab->GetComponent<engine::Button>()) button->interactable = on;
}

void OpenGroup(engine::CanvasGroup* group) {
    if (!group) return;
    group->alpha = 1.f;
    group->interactable = true;
    group->blocksRaycasts = true;
}

void Follow(const engine::Ref<engine::GameObject>& plane, const engine::Ref<engine::GameObject>& camera) {
    if (!plane) return;
    if (auto* reflection = plane->GetComponent<FloorReflection>()) reflection->followed = camera;
}

// Null when there is no game manager or it holds no handler. The rewarded paths then skip the
// advertisement, and SpwanCar delivers at once.
AdmobHandler* Facade() { return GameManager::Instance ? GameManager::Instance->admobHandler.get() : nullptr; }

}  // namespace

void SelectionManager::Awake() { instance = this; }

void SelectionManager::OnDestroy() {
    // Clears the shared reference only while it still names this object, so the end of an old
    // garage does not wipe out a newer one that has already registered.
    if (instance == this) instance = nullptr;
}

// ---- opening and showing ----

void SelectionManager::OnEnable() {
    // The car at position 0 is given to the player at each opening. This must come before
    // LoadCarOwnership, which reads the key into the flag.
    Store().SetInt(keys::Indexed(keys::kVehicle, 0), 1);
    // The index is not reset here, so the shop reopens on the car it was left at. Hiding the
    // models first leaves just that one visible.
    HideAllCars();
    SetActive(CarPanel, true);
    SetActive(SelectionButtons, true);
    SetActive(GunPanel, false);
    LoadCarOwnership();
    ShowCurrentCar();
    UpdateCarButtons();
    UpdateAdCounter();
}

void SelectionManager::LoadCarOwnership() {
    // The scan stops at the end of the shorter list. With 5 cars and 3 spawnable prefabs, cars 3
    // and 4 get no flag here; ShowCurrentCar reads their keys when they come on show. Flags are
    // set but not cleared, so a car marked as purchased in the scene stays owned.
    for (int i = 0; i < static_cast<int>(SpawnableCars.size()) && ValidCar(i); ++i)
        if (Store().GetInt(keys::Indexed(keys::kVehicle, i)) == 1) vehicles[static_cast<std::size_t>(i)].isPurchased = true;
}

void SelectionManager::LoadGunOwnership() {
    // The indexed keys record which guns are owned, while the same key without an index holds the
    // kind EquipGun last chose.
    for (int i = 0; i < static_cast<int>(guns.size()); ++i)
        if (Store().GetInt(keys::Indexed(keys::kSelectedWeapon, i)) == 1) guns[static_cast<std::size_t>(i)].isPurchased = true;
}

void SelectionManager::HideAllCars() {
    for (const Vehicle& v : vehicles) SetActive(v.CarMould, false);
}

void SelectionManager::HideAllGuns() {
    for (const GO& gun : Weapons) SetActive(gun, false);
}

// Does not hide the model shown before, so callers do that before they move the index. The
// purchased flag picks between two sets of buttons: buy, advertisement and single drive for a car
// not owned, delivery for an owned one.
void SelectionManager::ShowCurrentCar() {
    if (!ValidCar(currentcarIndex)) return;
    Vehicle& car = vehicles[static_cast<std::size_t>(currentcarIndex)];
    if (Store().GetInt(keys::Indexed(keys::kVehicle, currentcarIndex)) == 1) car.isPurchased = true;
    SetActive(car.CarMould, true);
    ShowButton(buyCarButton, !car.isPurchased);
    SetActive(WatchToUnlockBtn, !car.isPurchased);
    SetActive(oneTimeDrive, !car.isPurchased);
    ShowButton(SpawnCarBtn, car.isPurchased);
    SetText(CarPrice, std::to_string(car.price));
}

void SelectionManager::UpdateCarButtons() {
    // The size is cast to int before 1 is taken off, so an empty list gives -1 and the button goes
    // off, where unsigned arithmetic would wrap to a huge value. With 5 cars the button is on up
    // to position 3.
    SetInteractable(nextCarButton, currentcarIndex < static_cast<int>(vehicles.size()) - 1);
    SetInteractable(previousCarButton, currentcarIndex > 0);
    SetActive(carslctd, true);
    SetActive(gunslctd, false);
}

void SelectionManager::UpdateGunButtons() {
    SetInteractable(nextGunButton, currentgunindex < static_cast<int>(guns.size()) - 1);
    SetInteractable(previousGunButton, currentgunindex > 0);
}

void SelectionManager::UpdateAdCounter() {
    if (!ValidCar(currentcarIndex)) return;
    const Vehicle& car = vehicles[static_cast<std::size_t>(currentcarIndex)];
    if (car.isPurchased) {
        SetActive(WatchToUnlockBtn, false);
        return;
    }
    // The count is kept per car, so progress on one car is not lost by browsing to another. A
    // stored 2 with a VideoCout of 5 is shown as 2/5.
    const int watched = Store().GetInt(keys::Indexed(keys::kRewardCar, currentcarIndex));
    SetText(WatchToUnlockCount, std::to_string(watched) + "/" + std::to_string(car.VideoCout));
}

void SelectionManager::ShowCurrentGun() {
    if (!ValidGun(currentgunindex)) return;
    const Gun& gun = guns[static_cast<std::size_t>(currentgunindex)];
    SetActive(gun.GunMould, true);
    ShowButton(buyGunButton, !gun.isPurchased);
    ShowButton(EquipWeaponBtn, gun.isPurchased);
    SetText(GunPrice, std::to_string(gun.price));
}

// ---- browsing ----

void SelectionManager::NextVehicle() {
    // This also covers an empty list: 0 >= -1 returns before the element is read.
    if (currentcarIndex >= static_cast<int>(vehicles.size()) - 1) return;
    SetActive(vehicles[static_cast<std::size_t>(currentcarIndex)].CarMould, false);
    ++currentcarIndex;
    ShowCurrentCar();
    UpdateCarButtons();
    UpdateAdCounter();
}

void SelectionManager::PreviousVehicle() {
    // The lower bound alone would let an index past the end of the list through, so ValidCar
    // guards the element access below.
    if (currentcarIndex <= 0 || currentcarIndex - 1 > kLastCarPosition || !ValidCar(currentcarIndex)) return;
    SetActive(vehicles[static_cast<std::size_t>(currentcarIndex)].CarMould, false);
    --currentcarIndex;
    ShowCurrentCar();
    UpdateCarButtons();
    UpdateAdCounter();
}

// Guns follow the car pattern with their own index. The old model has to be hidden before the
// index moves, since the index is what tells which model is on show.
void SelectionManager::NextGun() {
    if (currentgunindex >= static_cast<int>(guns.size()) - 1) return;
    SetActive(guns[static_cast<std::size_t>(currentgunindex)].GunMould, false);
    ++currentgunindex;
    ShowCurrentGun();
    UpdateGunButtons();
}

void SelectionManager::PreviousGun() {
    if (currentgunindex <= 0 || currentgunindex - 1 > kLastGunPosition || !ValidGun(currentgunindex)) return;
    SetActive(guns[static_cast<std::size_t>(currentgunindex)].GunMould, false);
    --currentgunindex;
    ShowCurrentGun();
    UpdateGunButtons();
}

// ---- buying and unlocking cars ----

void SelectionManager::BuyCurrentVehicle() {
    if (!ValidCar(currentcarIndex)) return;
    const Vehicle& car = vehicles[static_cast<std::size_t>(currentcarIndex)];
    // An owned car is never charged again.
    if (car.isPurchased || Store().GetInt(keys::Indexed(keys::kVehicle, currentcarIndex)) == 1) return;
    // A negative price is refused, since its negation below would pay the player. The price has to
    // be settled here because GrantCar checks neither coins nor ownership.
    if (car.price < 0 || DATASAVER::instance().Coins() < car.price) return;
    currency::AddCoins(-static_cast<std::int64_t>(car.price));
    GrantCar(currentcarIndex, true);
}

// `index` is used unchecked, so it must be valid; both callers test it first. The stored key lets
// the next opening load the ownership again.
void SelectionManager::GrantCar(int index, bool hideHint) {
    vehicles[static_cast<std::size_t>(index)].isPurchased = true;
    Store().SetInt(keys::Indexed(keys::kVehicle, index), 1);
    // Refreshes the car on show, which after an advertisement may be a different one from `index`.
    // That can switch the advertisement and single-drive buttons on, so they are hidden again
    // further down.
    ShowCurrentCar();
    // The floor reflection changes camera together with the view. ResetCams swaps both back and
    // shows the selection buttons, back button and pause canvas again.
    Follow(Plane, ANimCamMain);
    SetActive(PurchaseANimCam, true);
    SetActive(SelectionButtons, false);
    SetActive(GarageCam, false);
    SetActive(BackBtn, false);
    SetActive(PauseCanvas, false);
    if (GameManager::Instance) SetActive(GameManager::Instance->ShopClickbg, false);
    SetActive(WatchToUnlockBtn, false);
    SetActive(oneTimeDrive, false);
    if (hideHint) SetActive(buytutImage, false);
    Store().SetInt(keys::kOneTimeCarPurchased, 1);
    if (Store().GetInt(keys::kOneTimeShopOpen) != 1) Store().SetInt(keys::kOneTimeShopOpen, 1);
}

void SelectionManager::WatchAdToUnlockCar() {
    // Remembered before the request, because the reward can arrive after the player has browsed to
    // another car.
    unlockIndex_ = currentcarIndex;
    if (AdmobHandler* facade = Facade())
        facade->ShowRewardedVideo(engine::Delegate::Bind(this, &SelectionManager::RewardForUnlock));
}

void SelectionManager::RewardForUnlock() {
    // The grant counts for the car the advertisement was asked for, even when the list moved meanwhile.
    const int index = ValidCar(unlockIndex_) ? unlockIndex_ : currentcarIndex;
    if (!ValidCar(index)) return;
    Vehicle& car = vehicles[static_cast<std::size_t>(index)];
    // The car may have been bought since the request. The advertisement then adds nothing to its
    // count.
    if (car.isPurchased || Store().GetInt(keys::Indexed(keys::kVehicle, index)) == 1) {
        UpdateAdCounter();
        return;
    }
    const std::string key = keys::Indexed(keys::kRewardCar, index);
    const int watched = currency::Sum(Store().GetInt(key), 1);
    Store().SetInt(key, watched);
    // With a VideoCout of 3 and 2 stored, this view makes 3 and grants the car; with 1 stored it
    // only moves the count to 2. Unlike a purchase, the grant leaves the buy hint as it is.
    if (watched >= car.VideoCout) GrantCar(index, false);
    UpdateAdCounter();
}

void SelectionManager::ResetCams() {
    Follow(Plane, GarageCamMain);
    SetActive(SelectionButtons, true);
    SetActive(BackBtn, true);
    SetActive(PauseCanvas, true);
    SetActive(PurchaseANimCam, false);
    SetActive(GarageCam, true);
    Store().SetInt(keys::kFirstTimeBuyed, 1);
}

// ---- delivering cars ----

bool SelectionManager::DeliveryPointFree() const {
    // A missing delivery point counts as blocked, so both delivery paths then show ChangePostion
    // and leave the shop.
    return transformToInstantiateProduct && DeliveryPoint::IsFree(transformToInstantiateProduct->transform());
}

// Each detach needs an attach to follow. SpwanCar leaves that to CreateNow, while OneTimeDrive
// also sets a timer in case no reward comes.
void SelectionManager::DetachPoints() {
    DeliveryPoint::Detach(transformToInstantiateProduct);
    DeliveryPoint::Detach(transformToInstantiateProductHeli);
}

void SelectionManager::AttachPoints() {
    DeliveryPoint::Attach(transformToInstantiateProduct, realPlayer);
    DeliveryPoint::Attach(transformToInstantiateProductHeli, realPlayer);
}

void SelectionManager::SpwanCar() {
    // The flag is tested here, not the store, so this relies on the ownership scan or
    // ShowCurrentCar having run before.
    if (!ValidCar(currentcarIndex) || !vehicles[static_cast<std::size_t>(currentcarIndex)].isPurchased) {
        engine::Log::Info("SelectionManager: car {} is not owned; nothing is delivered", currentcarIndex);
        return;
    }
    if (!DeliveryPointFree()) {
        SetActive(ChangePostion, true);
        OnClickBackFromSHop();
        return;
    }
    DetachPoints();
    AdmobHandler* facade = Facade();
    const AdsTimerManger* timer = AdsTimerManger::instance.get();
    // Without a façade, or while the interstitial cools down, the car comes at once.
    if (!facade || !timer || !timer->canPlayAd) {
        CreateNow();
        return;
    }
    // The car is not created here but when the handler calls CreateNow back.
    facade->ShowInt(engine::Delegate::Bind(this, &SelectionManager::CreateNow), false);
    if (GameManager::Instance) GameManager::Instance->AfterAdShow();
}

// Takes no account of ownership and records nothing, so a car not owned is still for sale after
// the drive.
void SelectionManager::OneTimeDrive() {
    if (!DeliveryPointFree()) {
        SetActive(ChangePostion, true);
        OnClickBackFromSHop();
        return;
    }
    DetachPoints();
    // The timer is set before the advertisement is requested, so CreateNow can cancel it however
    // soon the reward comes. Set afterwards, it would outlive a reward delivered within the call.
    Invoke(&SelectionManager::AFterSomeTimeReset, 3.f);
    if (AdmobHandler* facade = Facade())
        facade->ShowRewardedVideo(engine::Delegate::Bind(this, &SelectionManager::CreateNow));
}

void SelectionManager::AFterSomeTimeReset() { AttachPoints(); }

void SelectionManager::CreateNow() {
    // Stops the fallback of OneTimeDrive, since the points are attached below. A reward that comes
    // after those 3 s finds them attached already, and AttachPoints then runs a second time.
    CancelInvoke(&SelectionManager::AFterSomeTimeReset);
    // The index is read now, not at the request, and has to fit both lists with a prefab set at
    // its position. With 5 cars and 3 prefabs, position 3 passes ValidCar but fails the size test.
    const bool known = ValidCar(currentcarIndex) && currentcarIndex < static_cast<int>(SpawnableCars.size()) &&
                       SpawnableCars[static_cast<std::size_t>(currentcarIndex)];
    if (!known || !transformToInstantiateProduct) {
        engine::Log::Error("SelectionManager: car {} has nothing to deliver", currentcarIndex);
    } else {
        const engine::Transform& point = transformToInstantiateProduct->transform();
        engine::Instantiate(SpawnableCars[static_cast<std::size_t>(currentcarIndex)], point.position(), point.rotation());
        LogEvent::LogGAEvent(std::string(events::kGarageCar));
    }
    // Runs on failure too, so the points return to the player and the shop closes even when
    // nothing was created. It follows the creation, which reads the point's place first.
    AttachPoints();
    OnClickBackFromSHop();
}

// ---- guns ----

void SelectionManager::OnClickGun() {
    if (Store().GetInt(keys::kFirstGunTabOpen) != 1) {
        // The first visit asks for a gun before anything else, so the tabs and the way out wait for it.
        SetActive(GunSelectionBtns, false);
        SetTabInteractable(CarClickBtn, false);
        SetTabInteractable(GunClickBtn, false);
        SetActive(BackBtn, false);
        // Written at once, so later visits take the other branch. The lock set here is lifted by
        // EquipGun.
        Store().SetInt(keys::kFirstGunTabOpen, 1);
    } else {
        SetActive(GunSelectionBtns, true);
    }
    SetActive(GunPanel, true);
    SetActive(CarPanel, false);
    // Both lists go back to their first entry, whichever tab was open.
    currentcarIndex = 0;
    currentgunindex = 0;
    LoadGunOwnership();
    ShowCurrentGun();
    UpdateGunButtons();
    SetActive(gunslctd, true);
    SetActive(carslctd, false);
    HideAllCars();
}

// Has the same guards as a car purchase but no presentation: showing the gun again swaps the buy
// button for the equip button.
void SelectionManager::BuyCurrentGun() {
    if (!ValidGun(currentgunindex)) return;
    Gun& gun = guns[static_cast<std::size_t>(currentgunindex)];
    if (gun.isPurchased || Store().GetInt(keys::Indexed(keys::kSelectedWeapon, currentgunindex)) == 1) return;
    if (gun.price < 0 || DATASAVER::instance().Coins() < gun.price) return;
    currency::AddCoins(-static_cast<std::int64_t>(gun.price));
    gun.isPurchased = true;
    Store().SetInt(keys::Indexed(keys::kSelectedWeapon, currentgunindex), 1);
    ShowCurrentGun();
}

void SelectionManager::EquipGun() {
    if (!ValidGun(currentgunindex) || !guns[static_cast<std::size_t>(currentgunindex)].isPurchased) {
        engine::Log::Info("SelectionManager: gun {} is not owned; nothing is equipped", currentgunindex);
        return;
    }
    // Positions start at 0 and kinds at 1, so the gun at position 2 is stored and equipped as 3.
    const int kind = currentgunindex + 1;
    Store().SetInt(keys::kSelectedWeapon, kind);
    if (GameManager::Instance && GameManager::Instance->playerManager) GameManager::Instance->playerManager->OnEquipItem(kind);
    OnClickBackFromSHop();
    // Lifts the lock from the first gun-tab visit. The key keeps later equips from repeating it.
    if (Store().GetInt(keys::kFirstTimeShopDOne) != 1) {
        SetTabInteractable(CarClickBtn, true);
        SetTabInteractable(GunClickBtn, true);
        SetActive(BackBtn, true);
        Store().SetInt(keys::kFirstTimeShopDOne, 1);
    }
}

void SelectionManager::OnClickCar() {
    SetActive(CarPanel, true);
    SetActive(GunPanel, false);
    currentcarIndex = 0;
    currentgunindex = 0;
    LoadCarOwnership();
    ShowCurrentCar();
    UpdateCarButtons();
    // Works through the Weapons list and not through each gun's GunMould, so a gun model has to be
    // listed there to disappear.
    HideAllGuns();
}

// ---- leaving ----

void SelectionManager::OnClickBackFromSHop() {
    // Can be null. Each step that needs the game manager tests for it, so the shop also closes
    // without one.
    GameManager* gm = GameManager::Instance.get();
    if (gm) {
        if (gm->RmplevelTimetxtObj) OpenGroup(gm->RmplevelTimetxtObj->GetComponent<engine::CanvasGroup>());
        // The shop made the player immune while it was open.
        if (gm->PlayerController) gm->PlayerController->immortal = false;
        gm->ShopOpened = false;
        SetActive(gm->GarageCam, false);
        if (gm->CharacterCamera) gm->CharacterCamera->SetEnabled(true);
    }
    SetActive(OtherUi, true);
    SetActive(StoreUi, false);
    SetActive(Otherbtns, true);
    if (gm) {
        for (const GO* object : {&gm->ShadowLight, &gm->Map, &gm->FullScreenMap, &gm->Star, &gm->Radio, &gm->HUDCanvas})
            SetActive(*object, true);
        SetActive(gm->PauseCanvas, true);
    }
    SetActive(PauseCanvas, true);
    OpenGroup(Btn.get());
    // Leaving marks the shop as opened even when nothing was bought; GrantCar sets the same key on
    // a purchase.
    if (Store().GetInt(keys::kOneTimeShopOpen) != 1) Store().SetInt(keys::kOneTimeShopOpen, 1);
    SetActive(ShopClickbg, false);
    if (gm) SetActive(gm->ShopClickbg, false);
    // The garage itself goes last: this behaviour lives on it.
    if (gm && gm->garage) gm->garage->SetActive(false);
    else gameObject().SetActive(false);
}

}  // namespace game
