// Scene content of the garage shop (its stage, cameras and panels, the coin store), the delivery points
// beside the player, and the buildings for sale with their shared panel.

#include <array>
#include <string>

#include "core/game_manager.hpp"
#include "economy/delivery_point.hpp"
#include "economy/purchaseable_building.hpp"
#include "economy/selection_manager.hpp"
#include "economy/store_handler.hpp"
#include "phone/on_off_manager_script.hpp"
#include "platform/physics/collider.hpp"
#include "platform/render.hpp"
#include "scenes/city/city_data.hpp"
#include "scenes/gameplay_parts.hpp"
#include "scenes/scene_parts.hpp"

namespace game::scenes {

namespace {

using engine::GameObject;
using GO = engine::Ref<GameObject>;

struct GarageCar {
    const char* model;
    int price;
    int videos;
};
// A row's position is the car's index throughout the shop: it numbers the CarMould models, the
// vehicles entries and the SpawnableCars templates. Rows 6 and 7 use the same SportsCar model but
// are separate offers, at 35000 with 8 videos and 50000 with 10.
constexpr std::array<GarageCar, 8> kGarageCars{{{"Sedan", 0, 0},
                                                {"Hatchback", 5000, 3},
                                                {"Pickup", 8000, 4},
                                                {"Van", 12000, 5},
                                                {"Suv", 18000, 5},
                                                {"Muscle", 25000, 6},
                                                {"SportsCar", 35000, 8},
                                                {"SportsCar", 50000, 10}}};
constexpr std::array<int, 4> kGunPrices{500, 1500, 2500, 6000};
constexpr std::array<int, 3> kCoinStoreCars{3000, 6000, 9000};
constexpr std::array<int, 3> kCoinStoreGuns{1000, 2000, 3000};

// This point and the next are offsets in the character's own frame, not world positions. The
// helicopter's lies further out, 8 and 14 units against 3.5 and 4.
constexpr glm::vec3 kCarPoint{3.5f, 0.f, 4.f};
constexpr glm::vec3 kHeliPoint{8.f, 0.f, 14.f};
constexpr glm::vec3 kFallbackStage{0.f, 0.f, -200.f};


void BuildCoinStore(GameObject& ui);

/// The two delivery points are children of the character at their place in its frame.
void BuildDeliveryPoints(GameplayContext& ctx) {
    GameManager& gm = ctx.gm;
    GameObject* character = gm.Character.get();
    if (!character) return;
    auto local = [&](const char* name, glm::vec3 fallback) {
        // Covers both a missing city and a city without this point. The position found is used as
        // an offset from the character, not as a place in the world.
        const CityPoint* p = ctx.city ? ctx.city->FindPoint(name) : nullptr;
        return p ? p->position : fallback;
    };
    GameObject* car = gm.transformToInstantiateProduct.get();
    if (!car) {
        car = &Object("transformToInstantiateProduct");
        gm.transformToInstantiateProduct = car;
    }
    // BuildPlayer leaves this point at the scene root; under the character it moves along with the
    // player. Passing false gives up the old world placement, and the local position and rotation
    // set next replace it.
    car->transform().SetParent(&character->transform(), false);
    car->transform().SetLocalPosition(local("transformToInstantiateProduct", kCarPoint));
    // glm::quat takes w first, so this is the identity rotation and the point faces the way the
    // character does.
    car->transform().SetLocalRotation(glm::quat(1.f, 0.f, 0.f, 0.f));
    car->AddComponent<DeliveryPoint>();
    // BuildGarage looks this child up by name under the character, so the name has to stay the
    // same in both places.
    GameObject& heli = Child("transformToInstantiateProductHeli", *character,
                             local("transformToInstantiateProductHeli", kHeliPoint));
    heli.AddComponent<DeliveryPoint>();
}

/// A plain object with a camera, inactive.
GameObject& CameraRig(const char* name, const char* cameraName, GameObject* parent) {
    // The camera sits on a child, so the rig is placed and switched as a whole and the camera is
    // found through cameraName.
    GameObject& rig = Object(name, parent, false);
    Object(cameraName, &rig).AddComponent<engine::Camera>();
    return rig;
}

/// The garage stage with its models and cameras, the shop panels of `StoreUi`, and the shop's wiring.
void BuildGarage(GameplayContext& ctx, OnOffManagerScript& panels) {
    GameManager& gm = ctx.gm;
    GameObject& garage = Object("garage", nullptr, false);
    if (!PlaceAtCityPoint(garage, ctx.city, "Garage/Stage")) garage.transform().SetPosition(kFallbackStage);
    gm.garage = &garage;
    GameObject& garageCam = CameraRig("GarageCam", "GarageCamMain", nullptr);
    // The fallback camera stands 12 units back along z from the fallback stage and 2.5 above it,
    // at (0, 2.5, -212).
    if (!PlaceAtCityPoint(garageCam, ctx.city, "Garage/Camera"))
        garageCam.transform().SetPosition(kFallbackStage + glm::vec3(0.f, 2.5f, -12.f));
    gm.GarageCam = &garageCam;
    GameObject& animCam = CameraRig("PurchaseANimCam", "ANimCamMain", nullptr);
    // Derived from garageCam only after that one has been placed, so this camera keeps its offset
    // wherever the city puts the garage. With the fallback it ends at (0, 3.5, -208).
    animCam.transform().SetPosition(garageCam.transform().position() + glm::vec3(0.f, 1.f, 4.f));

    auto& shop = garage.AddComponent<SelectionManager>();
    shop.GarageCam = &garageCam;
    // The result of Find is dereferenced without a test, so the name must be exactly the one given
    // to CameraRig above.
    shop.GarageCamMain = &garageCam.transform().Find("GarageCamMain")->gameObject();
    shop.PurchaseANimCam = &animCam;
    shop.ANimCamMain = &animCam.transform().Find("ANimCamMain")->gameObject();
    GameObject& plane = Object("Plane", &garage);
    plane.AddComponent<FloorReflection>().followed = shop.GarageCamMain;
    shop.Plane = &plane;
    ButtonFor("ResetCams", &animCam, &gm, &GameManager::ResetCams);

    for (std::size_t i = 0; i < kGarageCars.size(); ++i) {
        const GarageCar& c = kGarageCars[i];
        GameObject& model = Object(Indexed("CarMould", i), &garage, false);
        // Both lists grow in the same pass, so one index selects the model on show and the
        // template to spawn. Index 5, for example, is the Muscle at 25000 with 6 videos.
        shop.vehicles.push_back({&model, c.price, false, static_cast<int>(i), c.videos});
        shop.SpawnableCars.push_back(VehicleTemplate(Indexed("SpawnableCars", i), "car", c.model));
    }
    for (std::size_t i = 0; i < kGunPrices.size(); ++i) {
        GameObject& model = Object(Indexed("GunMould", i), &garage, false);
        shop.guns.push_back({&model, kGunPrices[i], false, static_cast<int>(i)});
        // Weapons refers to the same display models as guns, while cars get separate templates for
        // spawning.
        shop.Weapons.push_back(&model);
    }

    GameObject& ui = Panel("StoreUi");
    shop.StoreUi = &ui;
    // The shop and the panel manager share this one panel, since the shop's back button below
    // calls OnClickBackFromShop on the panel manager.
    panels.StoreUi = &ui;
    GameObject& cars = Panel("CarPanel", &ui, true);
    shop.CarPanel = &cars;
    shop.CarPrice = &Label("CarPrice", &cars);
    shop.buyCarButton = &ButtonFor("buyCarButton", &cars, &shop, &SelectionManager::BuyCurrentVehicle);
    shop.SpawnCarBtn = &ButtonFor("SpawnCarBtn", &cars, &shop, &SelectionManager::SpwanCar);
    GameObject& unlock = ButtonFor("WatchToUnlockBtn", &cars, &shop, &SelectionManager::WatchAdToUnlockCar).gameObject();
    shop.WatchToUnlockBtn = &unlock;
    shop.WatchToUnlockCount = &Label("WatchToUnlockCount", &unlock);
    shop.oneTimeDrive = &ButtonFor("oneTimeDrive", &cars, &shop, &SelectionManager::OneTimeDrive).gameObject();
    GameObject& carBrowse = Object("SelectionButtons", &ui);
    shop.SelectionButtons = &carBrowse;
    shop.nextCarButton = &ButtonFor("nextCarButton", &carBrowse, &shop, &SelectionManager::NextVehicle);
    shop.previousCarButton = &ButtonFor("previousCarButton", &carBrowse, &shop, &SelectionManager::PreviousVehicle);

    GameObject& guns = Panel("GunPanel", &ui);
    shop.GunPanel = &guns;
    shop.GunPrice = &Label("GunPrice", &guns);
    shop.buyGunButton = &ButtonFor("buyGunButton", &guns, &shop, &SelectionManager::BuyCurrentGun);
    shop.EquipWeaponBtn = &ButtonFor("EquipWeaponBtn", &guns, &shop, &SelectionManager::EquipGun);
    GameObject& gunBrowse = Object("GunSelectionBtns", &guns);
    shop.GunSelectionBtns = &gunBrowse;
    shop.nextGunButton = &ButtonFor("nextGunButton", &gunBrowse, &shop, &SelectionManager::NextGun);
    shop.previousGunButton = &ButtonFor("previousGunButton", &gunBrowse, &shop, &SelectionManager::PreviousGun);

    shop.CarClickBtn = &ButtonFor("CarClickBtn", &ui, &shop, &SelectionManager::OnClickCar).gameObject();
    shop.GunClickBtn = &ButtonFor("GunClickBtn", &ui, &shop, &SelectionManager::OnClickGun).gameObject();
    shop.carslctd = &Object("carslctd", &ui);
    shop.gunslctd = &Object("gunslctd", &ui, false);
    shop.BackBtn = &ButtonFor("BackBtn", &ui, &panels, &OnOffManagerScript::OnClickBackFromShop).gameObject();
    shop.buytutImage = &Object("buytutImage", &ui);

    shop.transformToInstantiateProduct = gm.transformToInstantiateProduct;
    // The helicopter point exists only once BuildDeliveryPoints has run. Without the character or
    // that child the field is left unset and the rest of the shop is still built.
    if (gm.Character)
        if (engine::Transform* heli = gm.Character->transform().Find("transformToInstantiateProductHeli"))
            shop.transformToInstantiateProductHeli = &heli->gameObject();
    shop.realPlayer = gm.Character;
    if (engine::GameObject* notice = engine::Engine::Current().activeScene().Find("ChangePostion"))
        shop.ChangePostion = notice;
    shop.PauseCanvas = gm.PauseCanvas;
    // OtherUi, and Btn below, are copied as they stand now, so the caller must have filled them in
    // on panels beforehand.
    shop.OtherUi = panels.OtherUi;
    shop.Otherbtns = &Object("Otherbtns", gm.HUDCanvas.get());
    shop.ShopClickbg = gm.ShopClickbg;
    shop.Btn = panels.Btn;

    BuildCoinStore(ui);
}

/// The coin store, opened from the shop layer: three cars and three guns with a buy-then-next flow.
void BuildCoinStore(GameObject& ui) {
    GameObject& panel = Panel("CoinStore");
    ShowButton("OpenCoinStore", &ui, panel);
    auto& store = panel.AddComponent<StoreHandler>();
    engine::Ref<StoreHandler> s(&store);
    engine::Ref<GameObject> self(&panel);
    ButtonWith("CloseCoinStore", &panel, [self] {
        if (self) self->SetActive(false);
    });
    ButtonFor("OnClickCarSelection", &panel, &store, &StoreHandler::OnClickCarSelection);
    ButtonFor("OnClickGunSelection", &panel, &store, &StoreHandler::OnClickGunSelection);
    store.CarSelectionSelectedImage = &Object("CarSelectionSelectedImage", &panel, false);
    store.GunSelectionSelectedImage = &Object("GunSelectionSelectedImage", &panel, false);
    GameObject& carList = Object("CaraScroller", &panel, false);
    GameObject& gunList = Object("GunScroller", &panel, false);
    store.CaraScroller = &carList;
    store.GunScroller = &gunList;
    for (std::size_t i = 0; i < kCoinStoreCars.size(); ++i) {
        // The item itself hangs under the panel, but its glow and button hang under the scroller,
        // so switching the list off does not hide the item.
        store.Cars.push_back(&Object(Indexed("Cars", i), &panel, false));
        store.SelectedCarGlow.push_back(&Object(Indexed("SelectedCarGlow", i), &carList, false));
        store.CarPrice.push_back(kCoinStoreCars[i]);
        // A fresh constant in each pass, captured by value, gives each button its own index after
        // the loop has ended.
        const int y = static_cast<int>(i);
        ButtonWith(Indexed("OnClickCar", i), &carList, [s, y] {
            if (s) s->OnClickCar(y);
        });
    }
    for (std::size_t i = 0; i < kCoinStoreGuns.size(); ++i) {
        store.Guns.push_back(&Object(Indexed("Guns", i), &panel, false));
        store.SelectedGunGlow.push_back(&Object(Indexed("SelectedGunGlow", i), &gunList, false));
        store.GunsPrice.push_back(kCoinStoreGuns[i]);
        const int x = static_cast<int>(i);
        ButtonWith(Indexed("OnCLickGun", i), &gunList, [s, x] {
            if (s) s->OnCLickGun(x);
        });
    }
    store.BuyBtn = &ButtonFor("BuyBtn", &panel, &store, &StoreHandler::OnBuy).gameObject();
    // After a purchase the next item of the tab is shown.
    store.NextBtn = &ButtonWith("NextBtn", &panel, [s] {
                         if (!s) return;
                         // Steps to the next item and wraps round: after index 2 of three cars, (2
                         // + 1) % 3 gives 0. The empty tests prevent a modulo by zero, and when
                         // neither tab is being checked the press does nothing.
                         if (s->CheckingCar && !s->Cars.empty())
                             s->OnClickCar((s->SelectedCarIndex + 1) % static_cast<int>(s->Cars.size()));
                         else if (s->CheckingGun && !s->Guns.empty())
                             s->OnCLickGun((s->SelectedGunIndex + 1) % static_cast<int>(s->Guns.size()));
                     }).gameObject();
    store.NextBtn->SetActive(false);
}

/// The buildings for sale: one root per property named by its key, with its trigger, and the shared
/// panel with one part per building.
void BuildBuildings(GameplayContext& ctx) {
    GameManager& gm = ctx.gm;
    GameObject& panel = Panel("buildingPanel");
    engine::Ref<GameObject> panelRef(&panel);
    engine::Ref<GameManager> owner(&gm);
    std::vector<engine::Ref<GameObject>> parts;
    if (!ctx.city) return;
    for (const CityProperty& p : ctx.city->properties) {
        // The title names only this part of the panel; the root object and the component's Name
        // use p.name, so a new title leaves the building's key alone.
        GameObject& part = Panel(p.title, &panel);
        parts.push_back(&part);
        GameObject& root = Object(p.name);
        root.transform().SetPosition(p.trigger.center);
        root.transform().SetEulerAngles({0.f, p.trigger.yaw, 0.f});
        Box(root, p.trigger.size, glm::vec3(0.f), true);
        auto& building = root.AddComponent<PurchaseableBuilding>();
        building.Name = p.name;
        building.Cost = p.cost;
        building.RemainingTime = p.countdown;
        GameObject& buy = ButtonFor("PurchaseBuildingbtn", &part, &building, &PurchaseableBuilding::PurchaseTheBuilding)
                              .gameObject();
        engine::Button& collect = ButtonFor("CollectRevenueBtn", &part, &building, &PurchaseableBuilding::GetBonus);
        // The button is built but does not accept presses until other code makes it interactable.
        collect.interactable = false;
        GameObject& profit = Object("Profit", &part);
        GameObject& time = Object("TimeTxt", &part);
        building.timeText = &Label("timeText", &time, "03:00:00");
        building.PurchaseBuildingbtn = &buy;
        building.CollectRevenueBtn = &collect.gameObject();
        building.Profit = &profit;
        building.TimeTxt = &time;
        // This component and PurchaseableBuilding sit on the same root and hold the same buttons
        // and texts, so a change either makes to them is seen by both. The trigger also gets the
        // shared panel and this building's part of it.
        auto& trigger = root.AddComponent<CheckBuildingForPurchase>();
        trigger.buildingPanel = &panel;
        trigger.thisbuildingPanel = &part;
        trigger.PurchaseBtn = &buy;
        trigger.CollectRevenueBtn = &collect.gameObject();
        trigger.Profit = &profit;
        trigger.TimeTxt = &time;
    }
    // Added after the loop because the lambda copies parts; an earlier copy would lack buildings.
    // Hiding each part before the panel keeps the last building's part from showing beside another
    // one at the next opening. The manager is told last.
    ButtonWith("OnCloseBuildingPurchasePanel", &panel, [panelRef, parts, owner] {
        for (const auto& part : parts)
            if (part) part->SetActive(false);
        if (panelRef) panelRef->SetActive(false);
        if (owner) owner->OnCloseBuildingPurchasePanel();
    });
}

}  // namespace

// Has to run before BuildGarageShop, which looks up the helicopter point and the ChangePostion
// notice made here by name and leaves its fields unset if they do not exist.
void BuildGameplayShop(GameplayContext& ctx) {
    BuildDeliveryPoints(ctx);
    GameObject& notice = Panel("ChangePostion");
    engine::Ref<GameObject> noticeRef(&notice);
    ButtonWith("CloseChangePostion", &notice, [noticeRef] {
        if (noticeRef) noticeRef->SetActive(false);
    });
    BuildBuildings(ctx);
}

// Gives other files access to BuildGarage, which is local to this one. It takes panels as well as
// the context because the shop reads fields from it and writes StoreUi into it.
void BuildGarageShop(GameplayContext& ctx, OnOffManagerScript& panels) { BuildGarage(ctx, panels); }

}  // namespace game::scenes
