// Scene content of the panels over play: the in-play panels' controller and the HUD buttons it answers,
// the phone with its screens and the 40 vehicles it summons, the phone pickup, and the big map.

#include <array>
#include <string>

#include "core/game_manager.hpp"
#include "phone/mobile_controller.hpp"
#include "phone/on_off_manager_script.hpp"
#include "platform/kit/vehicles/minimap.hpp"
#include "platform/physics/collider.hpp"
#include "scenes/city/city_data.hpp"
#include "scenes/gameplay_parts.hpp"
#include "scenes/scene_parts.hpp"

namespace game::scenes {

namespace {

using engine::GameObject;
using GO = engine::Ref<GameObject>;

// Car buttons cover indices 0 to 24, the first run of cars in ProductTemplate; a larger count
// would reach into the helicopters at 25.
constexpr int kPickerCars = 25;
constexpr int kPickerBikes = 4;
// Where the phone pickup lies when no city is loaded.
constexpr glm::vec3 kFallbackMobile{2.f, 0.f, 6.f};


// Reuses a button that is already on the object, so binding several actions does not pile up
// Button components.
engine::Button& ButtonOn(GameObject& object) {
    auto* button = object.GetComponent<engine::Button>();
    return button ? *button : object.AddComponent<engine::Button>();
}

// Skips an empty reference, which lets callers pass optional HUD objects without testing them. The
// binding is added to those already on the button, and the target must not be null.
template <typename C>
void Bind(const GO& object, C* target, void (C::*op)()) {
    if (object) ButtonOn(*object).onClick.AddSceneBinding(engine::Delegate::Bind(target, op));
}

// Looks the object up at the moment of the call, so whatever builds it must have run earlier.
// Callers have to expect null.
GameObject* Named(const char* name) { return engine::Engine::Current().activeScene().Find(name); }

/// What the phone summons by index: cars 0 to 24 and 29 to 30, helicopters 25 to 28, motorbikes 31 to 39.
std::shared_ptr<const engine::Prefab> ProductTemplate(int index) {
    static const char* const kCars[] = {"Sedan", "Hatchback", "Pickup", "Van", "Suv", "Muscle", "SportsCar"};
    static const char* const kBikes[] = {"Scooter", "SportBike", "Chopper"};
    const std::string name = Indexed("products", index);
    // The order of the tests matters: helicopters are taken out first, then everything from 31 up
    // is a motorbike, and the rest are cars. The remainder picks the model, so 31 % 3 = 1 gives
    // SportBike, 33 % 3 = 0 gives Scooter, and car 29 % 7 = 1 gives Hatchback.
    if (index >= 25 && index <= 28) return VehicleTemplate(name, "heli", "Heli");
    if (index >= 31) return VehicleTemplate(name, "bike", kBikes[index % 3]);
    return VehicleTemplate(name, "car", kCars[index % 7]);
}

/// The dial pad's keys, the clear keys and the call button.
void BuildDialPad(MobileController& phone, GameObject& window) {
    // Each key's closure tests this reference, so a press after the phone is gone is ignored.
    engine::Ref<MobileController> p(&phone);
    struct Key {
        const char* name;
        const char* text;
    };
    static const Key kKeys[] = {{"Key0", "0"}, {"Key1", "1"}, {"Key2", "2"}, {"Key3", "3"},    {"Key4", "4"},
                                {"Key5", "5"}, {"Key6", "6"}, {"Key7", "7"}, {"Key8", "8"},    {"Key9", "9"},
                                {"KeyStar", "*"}, {"KeyHash", "#"}};
    for (const Key& k : kKeys) {
        // Each closure owns a copy of its text. The text is what the pad receives, so KeyStar
        // sends an asterisk, not its object name.
        const std::string text = k.text;
        ButtonWith(k.name, &window, [p, text] {
            if (p) p->DialPadClicked(text);
        });
    }
    ButtonFor("ClearNumber", &window, &phone, &MobileController::ClearNumber);
    ButtonFor("ClearAllNumber", &window, &phone, &MobileController::ClearAllNumber);
    phone.makeCallBtn = &ButtonFor("makeCallBtn", &window, &phone, &MobileController::MakeCall);
}

/// An app button of the home screen: names the window and opens it.
void AppButton(MobileController& phone, GameObject& home, const char* name, const char* title, GameObject& window) {
    engine::Ref<MobileController> p(&phone);
    engine::Ref<GameObject> w(&window);
    const std::string t = title;
    // The phone handles the title first and the window is shown after that, so the window ends up
    // active whatever the phone does with the screens. The two references are tested separately.
    ButtonWith(name, &home, [p, w, t] {
        if (p) p->AppClicked(t);
        if (w) w->SetActive(true);
    });
}

/// The phone panel `MobilePhone` with its screens, pickers and the vehicles it summons.
MobileController& BuildPhone(GameplayContext& ctx, OnOffManagerScript& panels) {
    GameManager& gm = ctx.gm;
    GameObject& root = Panel("MobilePhone");
    auto& phone = root.AddComponent<MobileController>();
    engine::Ref<MobileController> p(&phone);
    panels.MobilePhone = &root;
    ButtonFor("OnClickMobileOff", &root, &panels, &OnOffManagerScript::OnClickMobileOff);
    phone.timerText = &Label("timerText", &root, "00:00");
    phone.openedWindowsText = &Label("openedWindowsText", &root);

    GameObject& home = Panel("mainScreen", &root, true);
    phone.mainScreen = &home;
    GameObject& calls = Panel("callsWindows", &root);
    GameObject& cars = Panel("carWindows", &root);
    GameObject& bikes = Panel("bikeWindows", &root);
    GameObject& helis = Panel("heliWindows", &root);
    phone.callsWindows = &calls;
    phone.carWindows = &cars;
    phone.bikeWindows = &bikes;
    phone.heliWindows = &helis;
    AppButton(phone, home, "DialerApp", "Dialer", calls);
    AppButton(phone, home, "CarsApp", "Cars", cars);
    AppButton(phone, home, "BikesApp", "Bikes", bikes);
    AppButton(phone, home, "HeliApp", "Helicopter", helis);

    phone.inputField = &Object("inputField", &calls).AddComponent<engine::InputField>();
    phone.numText = &Label("numText", &calls);
    BuildDialPad(phone, calls);

    phone.carSprite = &FillImage("carSprite", &cars);
    for (int i = 0; i < kPickerCars; ++i) {
        // Picture i is pushed in the same pass that makes button i, which keeps the picture list
        // in step with the index given to CarClicked. The index is captured by value because the
        // loop variable changes.
        phone.carsRenders.push_back("car_render_" + std::to_string(i));
        ButtonWith(Indexed("CarClicked", i), &cars, [p, i] {
            if (p) p->CarClicked(i);
        });
    }
    phone.callBtn = &ButtonFor("callBtn", &cars, &phone, &MobileController::CallSingleCarOrBike);
    phone.bikeSprite = &FillImage("bikeSprite", &bikes);
    // These buttons pass 0 to 3, not product indices, which start at 31 for motorbikes.
    for (int i = 0; i < kPickerBikes; ++i) {
        phone.bikeRenders.push_back("bike_render_" + std::to_string(i));
        ButtonWith(Indexed("BikeClicked", i), &bikes, [p, i] {
            if (p) p->BikeClicked(i);
        });
    }
    // The helicopter goes through the car path with 25, the first index after the 25 picker cars
    // and the first helicopter in ProductTemplate.
    ButtonWith(Indexed("CarClicked", 25), &helis, [p] {
        if (p) p->CarClicked(25);
    });

    GameObject& processing = Panel("processingScreen", &root);
    phone.processingScreen = &processing;
    phone.processingText = &Label("processingText", &processing, "Processing");
    phone.congratScreen = &Panel("congratScreen", &root);
    phone.errorScreen = &Panel("errorScreen", &root);
    GameObject& sorry = Panel("sorry", &root);
    phone.sorry = &sorry;
    ButtonFor("DisableSorry", &sorry, &phone, &MobileController::DisableSorry);

    phone.ChangePostion = Named("ChangePostion");
    // These fields take what the game manager holds now, so the builders that set the buttons,
    // such as the dog's for the throw button, have to run before this one.
    phone.WeaponSwitchbtn = gm.WeaponSlctn;
    phone.SuicideBtn = gm.SuicideBtn;
    phone.CarSpawnBtn = gm.CarSpawnBtn;
    phone.BallThrowBtn = gm.BallThrowBtn;
    for (const auto& entry : MobileController::CodeTable()) phone.cheatCodes.emplace_back(entry.code);
    // The order is essential because vehicles are summoned by their position in this list. Only
    // templates are stored; no vehicle is made here.
    for (int i = 0; i < MobileController::kProductCount; ++i) phone.products.push_back(ProductTemplate(i));
    phone.transformToInstantiateProduct = gm.transformToInstantiateProduct;
    // The helicopter's own spawn point is optional; if the character lacks that child, the field
    // stays unset.
    if (gm.Character)
        if (engine::Transform* heli = gm.Character->transform().Find("transformToInstantiateProductHeli"))
            phone.transformToInstantiateProductHeli = &heli->gameObject();
    phone.realPlayer = gm.Character;
    return phone;
}

/// The big map: its controller on the HUD's map button, its panel and the camera that renders it.
void BuildBigMap(GameManager& gm) {
    // Without the HUD's map button there is no way to open the map, so neither its panel nor its
    // camera is built.
    GameObject* button = gm.FullScreenMap.get();
    if (!button) return;
    auto& map = button->AddComponent<GameFullscreenMap>();
    GameObject& panel = Panel("fullScreenMapObj");
    map.fullScreenMapObj = &panel;
    ButtonFor("CloseFullscreenMap", &panel, &map, &GameFullscreenMap::CloseFullscreenMap);
    GameObject& camera = Object("playerMinimapCamera", nullptr, false);
    auto& view = camera.AddComponent<engine::MinimapCamera>();
    view.size = 600.f;
    // The view keeps a fixed orientation while the player turns.
    view.rotateWithTarget = false;
    map.playerMinimapCamera = &view;
    if (gm.Character) {
        auto* cone = gm.Character->GetComponentInChildren<engine::MinimapFieldOfView>(true);
        // An existing field-of-view component is reused with its own camera; only a newly added
        // one is given the character's camera.
        if (!cone) {
            cone = &gm.Character->AddComponent<engine::MinimapFieldOfView>();
            cone->viewCamera = gm.CharacterCamera;
        }
        map.playerFieldOfView = cone;
    }
    Bind(GO(button), &map, &GameFullscreenMap::OpenFullscreenMap);
}

/// The phone lying by the player's house.
void BuildPhonePickups(GameplayContext& ctx) {
    bool placed = false;
    if (ctx.city)
        for (const CityPickup& pickup : ctx.city->pickups) {
            if (pickup.kind != "Mobile") continue;
            GameObject& o = Object(pickup.name);
            o.transform().SetPosition(pickup.position);
            // The trigger is 2 high with its centre raised by 1, so it reaches from the pickup's
            // position up to 2 above it.
            Box(o, {1.5f, 2.f, 1.5f}, {0.f, 1.f, 0.f}, true);
            o.AddComponent<pickMobile>();
            placed = true;
        }
    // The fallback is for a missing city only. A loaded city that lists no such pickup gets no
    // phone.
    if (!placed && !ctx.city) {
        GameObject& o = Object("Mobile");
        o.transform().SetPosition(kFallbackMobile);
        Box(o, {1.5f, 2.f, 1.5f}, {0.f, 1.f, 0.f}, true);
        o.AddComponent<pickMobile>();
    }
}

}  // namespace

void BuildGameplayPhone(GameplayContext& ctx) {
    GameManager& gm = ctx.gm;
    GameObject& root = Object("OnOffManagerScript");
    auto& panels = root.AddComponent<OnOffManagerScript>();
    panels.OtherUi = &Object("OtherUi");
    GameObject& group = Panel("Btn", gm.HUDCanvas.get(), true);
    // Taken from the panel just made, whose opacity the controller can then switch for the whole
    // button group.
    panels.Btn = group.GetComponent<engine::CanvasGroup>();
    panels.WeaponWheel = Named("WeaponWheel");
    panels.ShopClickbg = gm.ShopClickbg;
    panels.SuicideBtn = gm.SuicideBtn;
    panels.CarSpawnBtn = gm.CarSpawnBtn;
    panels.ShopBtn = gm.Shopbtn;
    panels.MobileBtn = gm.MobileBtn;
    panels.BallThrowBtn = gm.BallThrowBtn;
    panels.PlayerController = gm.PlayerController;
    // A first reading of the garage, so the field is already set when BuildGarageShop receives the
    // panels; it is read again afterwards.
    panels.garage = gm.garage;

    // The weapon button sits in the weapon selection group, whose opacity the panels switch.
    if (GameObject* selection = gm.WeaponSlctn.get()) {
        if (!selection->GetComponent<engine::CanvasGroup>()) selection->AddComponent<engine::CanvasGroup>();
        if (GameObject* opener = Named("InventoryBtn")) {
            opener->transform().SetParent(&selection->transform(), false);
            Bind(GO(opener), &panels, &OnOffManagerScript::openInventory);
        }
    }
    // The wheel's fists and close buttons leave it through the panels too, without an advertisement.
    if (GameObject* wheel = panels.WeaponWheel.get()) {
        engine::Ref<OnOffManagerScript> p(&panels);
        // These two use a closure because Bind accepts only methods without arguments, and
        // backFromInventory needs its false. A missing child is skipped.
        for (const char* exit : {"OnClickPunch", "Offinvntry"})
            if (engine::Transform* button = wheel->transform().Find(exit))
                ButtonOn(button->gameObject()).onClick.AddSceneBinding([p] {
                    if (p) p->backFromInventory(false);
                });
    }
    panels.WeaponSlctn = gm.WeaponSlctn;

    BuildGarageShop(ctx, panels);
    // Read again after BuildGarageShop, which can have put the garage and its camera into the game
    // manager in the meantime.
    panels.garage = gm.garage;
    panels.GarageCam = gm.GarageCam;
    // Has to come before the bindings below, since the car spawn button calls the phone and not
    // the panels.
    MobileController& phone = BuildPhone(ctx, panels);

    Bind(gm.Shopbtn, &panels, &OnOffManagerScript::OnClickShop);
    Bind(gm.MobileBtn, &panels, &OnOffManagerScript::OnClickMobile);
    Bind(gm.SuicideBtn, &panels, &OnOffManagerScript::Suicide);
    Bind(gm.CarSpawnBtn, &phone, &MobileController::SpwanRandomCarOnVideo);
    if (gm.PauseCanvas)
        if (engine::Transform* pause = gm.PauseCanvas->transform().Find("OnClickPause"))
            Bind(GO(&pause->gameObject()), &panels, &OnOffManagerScript::OnClickPause);
    // Relies on the water volumes having been collected by the city builder; an empty list adds no
    // switches.
    for (GameObject* water : ctx.waterVolumes) water->AddComponent<WaterHudSwitch>();
    BuildBigMap(gm);
    BuildPhonePickups(ctx);
}

}  // namespace game::scenes
