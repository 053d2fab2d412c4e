// Scene content of the money flows: the currency displays, the pickups and gold bars, the reward and
// fuel panels, the radio, the NOS button, the speed cameras and ramp challenges, and the pickup parts
// of every car and motorbike.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <memory>
#include <string>
#include <vector>

#include "core/game_manager.hpp"
#include "core/hide_after_seconds.hpp"
#include "core/noshandler.hpp"
#include "core/speed_camera_and_ramps.hpp"
#include "economy/cash_update.hpp"
#include "missions/triggershandler.hpp"
#include "platform/audio.hpp"
#include "platform/engine.hpp"
#include "platform/kit/touch_control.hpp"
#include "platform/kit/vehicles/camera_effects.hpp"
#include "platform/kit/vehicles/car_camera.hpp"
#include "platform/kit/vehicles/car_touch_controls.hpp"
#include "platform/physics/collider.hpp"
#include "platform/render.hpp"
#include "scenes/city/city_data.hpp"
#include "scenes/gameplay_parts.hpp"
#include "scenes/scene_parts.hpp"
#include "scenes/wreck_templates.hpp"
#include "vehicles/car_controls_extension.hpp"
#include "vehicles/motor_bike_handler.hpp"

namespace game::scenes {

namespace {

using engine::GameObject;
using GO = GameManager::GO;

// Full extents of a pickup's trigger. The builders centre it half its height up: a height of 2
// gives a centre at y = 1, so the box runs from the pickup's own origin to 2 above it and the
// position can be given at ground level.
constexpr glm::vec3 kPickupSize{1.5f, 2.f, 1.5f};
// Stations are numbered from 0 in the object and clip names but from 1 in the text on the label.
constexpr int kRadioStations = 5;
constexpr float kBikeHealth = 300.f;

// Turns a heading in degrees into a rotation about the vertical axis. City data holds yaw in
// degrees, while glm works in radians, so the conversion belongs here and callers pass the raw
// value.
glm::quat Yaw(float degrees) { return glm::angleAxis(glm::radians(degrees), glm::vec3(0.f, 1.f, 0.f)); }

// Adds a new box on every call without looking for an existing one, so calling it twice on an
// object leaves two triggers. `center` is an offset from the object itself, not a place in the
// city.
engine::BoxCollider& TriggerBox(GameObject& o, glm::vec3 size, glm::vec3 center = glm::vec3(0.f)) {
    auto& box = o.AddComponent<engine::BoxCollider>();
    box.size = size;
    box.center = center;
    box.isTrigger = true;
    return box;
}

/// A volume of the city: a trigger box at the area's centre and yaw, under `parent`.
GameObject& Volume(const std::string& name, GameObject* parent, const CityArea& area, bool active = true) {
    GameObject& o = Object(name, parent, active);
    o.transform().SetPositionAndRotation(area.center, Yaw(area.yaw));
    TriggerBox(o, area.size);
    return o;
}

// Callers choose the delay to suit the popup: 0.5 for the flash, 1.5 for floating texts, 2 for
// reward panels and 3 for the low speed panel.
void SelfHiding(GameObject& o, float seconds) { o.AddComponent<HideAfterSeconds>().seconds = seconds; }

/// A panel's button that hides its panel and then runs `op`.
void HideThenButton(const std::string& name, GameObject& panel, GameManager& gm, void (GameManager::*op)()) {
    // The lambda outlives this call, so it holds engine references to the panel and the manager
    // and tests both when clicked, instead of keeping the parameters themselves.
    engine::Ref<GameManager> g(&gm);
    engine::Ref<GameObject> p(&panel);
    ButtonWith(name, &panel, [g, p, op] {
        // The panel goes first, so that an operation which opens a panel, even this same one, has
        // the last word.
        if (p) p->SetActive(false);
        if (g) (g.get()->*op)();
    });
}

/// A trigger pickup tagged `tag`.
GameObject& Pickup(const std::string& name, GameObject* parent, const std::string& tag, glm::vec3 at, bool active) {
    GameObject& o = Object(name, parent, active);
    o.tag = tag;
    o.transform().SetPosition(at);
    // The box is raised by half its height, because `at` marks the foot of the pickup and not its
    // middle.
    TriggerBox(o, kPickupSize, {0.f, kPickupSize.y * 0.5f, 0.f});
    return o;
}

// Returns a recipe rather than an object: `build` fills in whatever root it is given. It captures
// nothing, so it can be kept in the manager long after this function returns. The tag and box
// match those that Pickup gives a placed one, so change both together.
engine::PrefabRef DroppedCashTemplate() {
    auto prefab = std::make_shared<engine::Prefab>();
    prefab->name = "CashPartcle";
    prefab->build = [](GameObject& root) {
        root.tag = "Cash";
        TriggerBox(root, kPickupSize, {0.f, kPickupSize.y * 0.5f, 0.f});
        root.AddComponent<GetCash>();
    };
    return prefab;
}

// ---- displays, floating texts, effects ----

void BuildDisplays(GameManager& gm) {
    // A display is built only if its parent exists in the scene. Without the parent, `gm.cash` is
    // left as it was, and the same goes for `gm.bounty` below, so code using them has to allow for
    // that.
    if (GameObject* coins = gm.CoinCash.get()) {
        GameObject& display = Object("cash", coins);
        auto& update = display.AddComponent<CashUpdate>();
        // One component type serves both displays. The flag and the text field must be set as a
        // pair: `Cash` with `CashText` here, `Bounty` with `BountyText` below.
        update.Cash = true;
        update.CashText = &Label("CashText", &display);
        gm.cash = &update;
    }
    if (GameObject* bounty = gm.bountyCash.get()) {
        GameObject& display = Object("bounty", bounty);
        auto& update = display.AddComponent<CashUpdate>();
        update.Bounty = true;
        update.BountyText = &Label("BountyText", &display);
        gm.bounty = &update;
    }
    GameObject& counter = Object("CoinManager");
    auto& coins = counter.AddComponent<CoinManager>();
    coins.coinText = &Label("coinText", &counter);

    GameObject* hud = gm.HUDCanvas.get();
    // Both floating texts start inactive and carry their own timer, so showing one takes no more
    // than switching its object on.
    GameObject& coinText = Object("CoinAnimatnTxt", hud, false);
    coinText.AddComponent<engine::Text>();
    SelfHiding(coinText, 1.5f);
    gm.CoinAnimatnTxt = &coinText;
    GameObject& bountyText = Object("BountyANimatnTxt", hud, false);
    bountyText.AddComponent<engine::Text>();
    SelfHiding(bountyText, 1.5f);
    gm.BountyANimatnTxt = &bountyText;
    // Pairs the address of a manager field with an object name, so one loop body can build both
    // effects and store each through `field`.
    for (auto [field, name] : {std::pair<GO*, const char*>{&gm.Cashparticle, "Cashparticle"},
                               std::pair<GO*, const char*>{&gm.BountyParticle, "BountyParticle"}}) {
        GameObject& effect = Object(name, hud);
        auto& particles = effect.AddComponent<engine::ParticleSystem>();
        // The effect object is active from the start, so automatic play must be off or it would
        // burst as the scene opens. With looping off as well, it waits to be played and then runs
        // once.
        particles.playOnAwake = false;
        particles.loop = false;
        *field = &effect;
    }
    // Created without a parent, unlike the two effects above, so it does not belong to the HUD.
    GameObject& pick = Object("CashPickparticle");
    auto& particles = pick.AddComponent<engine::ParticleSystem>();
    particles.playOnAwake = false;
    particles.loop = false;
    gm.CashPickparticle = &pick;
}

// ---- panels ----

void BuildRewardPanels(GameManager& gm) {
    GameObject* hud = gm.HUDCanvas.get();
    // The manager keeps the button's object, not the button component, because what it needs to do
    // is show and hide it. It starts hidden.
    gm.DoubleThePickedCashBtn = &ButtonFor("DoubleThePickedCashBtn", hud, &gm, &GameManager::OnCLickDoubleCashPiced).gameObject();
    gm.DoubleThePickedCashBtn->SetActive(false);
    // A button object the scene already supplies is reused; otherwise a hidden one is made. The
    // Button component and its click binding are added in both cases, so a supplied object should
    // come without one.
    if (!gm.NosPurchaseBtn) gm.NosPurchaseBtn = &Object("NosPurchaseBtn", hud, false);
    gm.NosPurchaseBtn->AddComponent<engine::Button>().onClick.AddSceneBinding(
        engine::Bind(&gm, &GameManager::PlayAdNosCount));

    // Uses the panel already assigned, or builds one. The conditional evaluates just one side, so
    // no spare panel appears, and writing the result back makes the field valid on both paths. The
    // equip panel, ramp start panel, ramp timer and radio follow the same pattern.
    GameObject& fuelEnd = gm.FuelEndPanel ? *gm.FuelEndPanel : Panel("FuelEndPanel");
    gm.FuelEndPanel = &fuelEnd;
    ButtonFor("RefillFuelByCash", &fuelEnd, &gm, &GameManager::RefillFuelByCash);
    ButtonFor("RefillFuelByAd", &fuelEnd, &gm, &GameManager::RefillFuelByAd);
    ButtonFor("OnCLickBackFromRefillPanel", &fuelEnd, &gm, &GameManager::OnCLickBackFromRefillPanel);
    GameObject& refilled = Panel("FuelRefilledPanel");
    gm.FuelRefilledPanel = &refilled;
    // Ends in the same manager method as the button on the fuel end panel, but this panel has to
    // be closed by its button first, hence the wrapper.
    HideThenButton("OnCLickBackFromRefillPanel", refilled, gm, &GameManager::OnCLickBackFromRefillPanel);

    GameObject& gold = Panel("GoldPickPanel");
    gm.GoldPickPanel = &gold;
    ButtonFor("OnClickGoldOk", &gold, &gm, &GameManager::OnClickGoldOk);
    ButtonFor("PlayAdOnGoldDecline", &gold, &gm, &GameManager::PlayAdOnGoldDecline);
    GameObject& goldReceived = Panel("GOLDRECEIVEDPANEL");
    gm.GOLDrecevedtxt = &Label("GOLDrecevedtxt", &goldReceived);
    // This panel and the reward panel below have no button, so the timer is what closes them.
    SelfHiding(goldReceived, 2.f);
    gm.GOLDRECEIVEDPANEL = &goldReceived;
    GameObject& reward = Panel("REWARDPANEL");
    SelfHiding(reward, 2.f);
    gm.REWARDPANEL = &reward;

    GameObject& equip = gm.EquipPanel ? *gm.EquipPanel : Panel("EquipPanel");
    gm.EquipPanel = &equip;
    ButtonFor("EquipweaponByAd", &equip, &gm, &GameManager::EquipweaponByAd);
    ButtonFor("CLosePanel", &equip, &gm, &GameManager::CLosePanel);
    GameObject& equipped = Panel("GunEquipedPanel");
    gm.GunEquipedPanel = &equipped;
    // The three weapon images start hidden, so the panel shows none of them until the one that
    // applies is switched on.
    gm.ARequipedImg = &Object("ARequipedImg", &equipped, false);
    gm.ShotgunEqImg = &Object("ShotgunEqImg", &equipped, false);
    gm.RPGEqImg = &Object("RPGEqImg", &equipped, false);
    HideThenButton("CLosePanel", equipped, gm, &GameManager::CLosePanel);
}

// Builds the speed camera dialogs first, then the ramp challenge's offer, result and timer. Panels
// that expect an answer get buttons bound to the manager, while the low speed notice and the flash
// go away on a timer.
void BuildSpeedAndRampPanels(GameManager& gm) {
    GameObject& capture = Panel("SpedCaptureImage");
    gm.SpedCaptureImage = &capture;
    gm.CaptrPnlreqspeed = &Label("CaptrPnlreqspeed", &capture);
    gm.CaptrPnlcptrspeed = &Label("CaptrPnlcptrspeed", &capture);
    gm.CaptrPnlrewtxt = &Label("CaptrPnlrewtxt", &capture);
    gm.SpeedCapturedTxt = &Label("SpeedCapturedTxt", &capture);
    ButtonFor("OffCapturedSpeedDialogue", &capture, &gm, &GameManager::OffCapturedSpeedDialogue);
    GameObject& slow = Panel("speedTooLowPnl");
    gm.lowSpeedTxt = &Label("lowSpeedTxt", &slow);
    SelfHiding(slow, 3.f);
    gm.speedTooLowPnl = &slow;
    // The flash sits directly on the HUD rather than in the capture panel, so the two can be shown
    // and hidden independently.
    GameObject& flash = Object("ScreenShotFlash", gm.HUDCanvas.get(), false);
    SelfHiding(flash, 0.5f);
    gm.ScreenShotFlash = &flash;

    GameObject& start = gm.StartRampLevelPanel ? *gm.StartRampLevelPanel : Panel("StartRampLevelPanel");
    gm.StartRampLevelPanel = &start;
    ButtonFor("ONStartRampLevel", &start, &gm, &GameManager::ONStartRampLevel);
    ButtonFor("Dismiss", &start, &gm, &GameManager::Dismiss);
    GameObject& complete = Panel("CompleteRampLevel");
    gm.CompleteRampLevel = &complete;
    ButtonFor("claimReward", &complete, &gm, &GameManager::claimReward);
    GameObject& timeOut = Panel("EndRampleve");
    gm.EndRampleve = &timeOut;
    ButtonFor("ok", &timeOut, &gm, &GameManager::ok);
    GameObject& timer = gm.RmplevelTimetxtObj ? *gm.RmplevelTimetxtObj : Panel("RmplevelTimetxtObj", gm.HUDCanvas.get());
    gm.RmplevelTimetxtObj = &timer;
    // The timer object may come from the scene with a CanvasGroup already on it, so one is added
    // only when it is missing.
    if (!timer.GetComponent<engine::CanvasGroup>()) timer.AddComponent<engine::CanvasGroup>();
    gm.RmplevelTimetxt = &Label("RmplevelTimetxt", &timer, "00:00:00");
}

// Builds one sound object and one label object per station, then the four buttons that drive them.
void BuildRadio(GameManager& gm) {
    GameObject& radio = gm.Radio ? *gm.Radio : Object("Radio", gm.HUDCanvas.get());
    gm.Radio = &radio;
    // A station is one index into two parallel lists. For i = 0 the clip is "radio_0" and the
    // label "FM 1"; for i = 4 they are "radio_4" and "FM 5". Entries are appended, so both lists
    // must be empty beforehand for positions and names to agree.
    for (int i = 0; i < kRadioStations; ++i) {
        GameObject& track = Object("Tracks[" + std::to_string(i) + "]", &radio, false);
        auto& source = track.AddComponent<engine::AudioSource>();
        source.clip = "radio_" + std::to_string(i);
        source.loop = true;
        // The track object is inactive, so play on awake does not sound at load. Switching the
        // object on is what starts the station.
        source.playOnAwake = true;
        gm.Tracks.push_back(&track);
        GameObject& label = Object("TracksTxt[" + std::to_string(i) + "]", &radio, false);
        label.AddComponent<engine::Text>().text = "FM " + std::to_string(i + 1);
        gm.TracksTxt.push_back(&label);
    }
    ButtonFor("PlayNextRadio", &radio, &gm, &GameManager::PlayNextRadio);
    ButtonFor("PlayPreviousRadio", &radio, &gm, &GameManager::PlayPreviousRadio);
    ButtonFor("OffFM", &radio, &gm, &GameManager::OffFM);
    ButtonFor("ONFM", &radio, &gm, &GameManager::ONFM);
}

/// The NOS button and the visual boost on the driving canvas.
void BuildNos(GameManager& gm) {
    // The driving canvas carries everything built here, so without it there is nothing to attach
    // to.
    GameObject* canvas = gm.Vehicles_Canves.get();
    if (!canvas) return;
    auto* controls = canvas->GetComponent<engine::CarTouchControls>();
    auto& extension = canvas->AddComponent<CarControlsExtension>();
    // The touch controls are optional. Without them the extension is still added, but its pedals
    // stay unset.
    if (controls) {
        extension.Throttle = controls->gasPedal;
        extension.Brake = controls->brakePedal;
    }
    if (GameObject* nos = gm.NOSBtn.get()) {
        auto& control = nos->AddComponent<engine::TouchControl>();
        // The extension and the touch controls share this single control, so both read the same
        // press.
        extension.NosControl = &control;
        if (controls) controls->nosButton = &control;
        // The button also reports a click, which calls NosPress. That is a separate route from the
        // held state of the touch control.
        nos->AddComponent<engine::Button>().onClick.AddSceneBinding(
            engine::Bind(&extension, &CarControlsExtension::NosPress));
    }
    auto& visual = canvas->AddComponent<Noshandler>();
    GameObject& wind = Object("windeffect", canvas, false);
    visual.windeffect = &wind;
    if (GameObject* rig = gm.Vehicle_Camera.get()) {
        // Passing true includes inactive children, so the camera is found even while the rig's
        // parts are switched off.
        visual.cam = rig->GetComponentInChildren<engine::CarCamera>(true);
        if (engine::Camera* camera = gm.QorCam.get()) {
            auto& blur = camera->gameObject().AddComponent<engine::MotionBlur>();
            // The blur is attached now but disabled, so the picture is unaffected until something
            // turns it on.
            blur.SetEnabled(false);
            visual.maincam = &camera->gameObject();
        }
    }
}

// ---- the city's pickups, gold, cameras, ramps ----

void BuildPickups(GameplayContext& ctx) {
    GameManager& gm = ctx.gm;
    // Set before the city check below, so the manager has its dropped cash template even in a
    // scene without city data.
    gm.CashPartcle = DroppedCashTemplate();
    // The template as a scene object: inactive, for designers and scripts to look at.
    GameObject& sample = Pickup("CashPartcle", nullptr, "Cash", glm::vec3(0.f, -50.f, 0.f), false);
    sample.AddComponent<GetCash>();

    GameObject& root = Object("Pickups");
    // Both roots are created before the city check, so they exist, empty, when there is no city.
    auto& group = root.AddComponent<ActiveAllCash>();
    GameObject& goldRoot = Object("Gold");
    if (!ctx.city) return;
    for (const CityPickup& p : ctx.city->pickups) {
        if (p.kind == "Cash" || p.kind == "Cash2" || p.kind == "Fuel" || p.kind == "Nos") {
            // The kind string is used unchanged as the tag. The accepted kinds are therefore also
            // tag names, and renaming one in the city data means renaming it wherever the tag is
            // compared.
            GameObject& pickup = Pickup(p.name, &root, p.kind, p.position, true);
            // Fuel and NOS pickups share the root but stay out of the group, which holds cash
            // alone.
            if (p.kind == "Cash" || p.kind == "Cash2") group.CashParticles.push_back(&pickup);
        } else if (p.kind == "Gold" && p.index >= 0) {
            const auto at = static_cast<std::size_t>(p.index);
            // Bars may be listed in any order, so the list grows to fit the index. Index 4
            // arriving first resizes it to 5 and leaves slots 0 to 3 empty until their bars turn
            // up. An index with no bar stays an empty slot, which readers must expect.
            if (gm.Gold.size() <= at) gm.Gold.resize(at + 1);
            GameObject& bar = Pickup("Gold[" + std::to_string(p.index) + "]", &goldRoot, "Gold", p.position, true);
            // The bar carries its own index so that a touch can be traced back to its slot in
            // `gm.Gold`.
            bar.AddComponent<TriggerGold>().Index = p.index;
            gm.Gold[at] = &bar;
        }
    }
}

void BuildSpeedCameras(GameplayContext& ctx) {
    if (!ctx.city) return;
    for (const CitySpeedCamera& c : ctx.city->speedCameras) {
        GameObject& post = Object(c.name);
        post.transform().SetPositionAndRotation(c.position, Yaw(c.yaw));
        // The post and its trigger are separate objects because the measured stretch of road has
        // its own centre and yaw in the city data.
        GameObject& trigger = Object("Trigger", &post);
        trigger.transform().SetPositionAndRotation(c.trigger.center, Yaw(c.trigger.yaw));
        TriggerBox(trigger, c.trigger.size);
        auto& camera = trigger.AddComponent<CheckSpeed>();
        // Required speed and reward are set per camera, so two cameras can ask for different
        // speeds and pay differently.
        camera.ReqSpeed = c.reqSpeed;
        camera.Reward = c.reward;
    }
}

void BuildRamps(GameplayContext& ctx) {
    GameManager& gm = ctx.gm;
    GameObject& manager = Object("RampLevelManager");
    // The manager is added even without a city; the ramps themselves need the data.
    manager.AddComponent<RampLevelManager>();
    if (!ctx.city) return;
    for (const CityRamp& r : ctx.city->ramps) {
        const std::string k = "[" + std::to_string(r.index) + "]";
        // The start volume is active, while the end volume and route below are inactive. A ramp
        // thus begins as an offer that can be driven into, and its finish cannot be reached before
        // the challenge switches it on.
        GameObject& start = Volume("RamplevelStartPoints" + k, nullptr, r.start);
        auto& offer = start.AddComponent<StartRampLevel>();
        offer.RampNo = r.index;
        // Marks the position and heading of the start line, which the city data gives separately
        // from the start volume.
        GameObject& line = Object("SP", &start);
        line.transform().SetPositionAndRotation(r.startLine.position, Yaw(r.startLine.yaw));
        offer.SP = &line;
        GameObject& end = Volume("RampLevelEndPoints" + k, nullptr, r.end, false);
        end.AddComponent<EndRampLevel>().RampNo = r.index;
        // The markers hang under one inactive root, so switching that single object shows or hides
        // the whole route.
        GameObject& route = Object("Ramplevelparticles" + k, nullptr, false);
        for (std::size_t i = 0; i < r.route.size(); ++i) {
            GameObject& marker = Object("Route" + std::to_string(i), &route);
            marker.transform().SetPosition(r.route[i]);
            marker.AddComponent<engine::ParticleSystem>();
        }
        const auto at = static_cast<std::size_t>(r.index);
        // The three lists grow together, so one ramp number addresses the start, end and route of
        // the same ramp. Ramp 3 on empty lists resizes each to 4. The size test keeps a lower
        // index from shrinking a list.
        for (std::vector<GO>* list : {&gm.RamplevelStartPoints, &gm.RampLevelEndPoints, &gm.Ramplevelparticles})
            if (list->size() <= at) list->resize(at + 1);
        gm.RamplevelStartPoints[at] = &start;
        gm.RampLevelEndPoints[at] = &end;
        gm.Ramplevelparticles[at] = &route;
    }
}

}  // namespace

// `root` receives the trigger handling and `body` the collision shell, and `size` is the full size
// of the car.
void AddCarPickupParts(engine::GameObject& root, engine::GameObject& body, glm::vec3 size) {
    root.AddComponent<Triggershandler>().Vehicle = true;
    // The body's own collider keeps the tag "Vehicle" while the root is the player's: street props and
    // pickups tell the player's car by it.
    body.tag = "Vehicle";
    auto& shell = body.AddComponent<engine::BoxCollider>();
    // The shell is a little narrower and shorter than the car and covers its middle band. A car
    // 1.8 by 1.5 by 4.4 gets a box of 1.62 by 0.6 by 3.96, centred at y = 0.85, which spans 0.55
    // to 1.15.
    shell.size = {size.x * 0.9f, size.y * 0.4f, size.z * 0.9f};
    shell.center = {0.f, size.y * 0.3f + 0.4f, 0.f};
}

// Makes `root` a complete motorbike: components first, then the child objects, then the health
// events that call the handler. `fuel` is the starting amount in a tank of 100.
void AddMotorbikeParts(engine::GameObject& root, const std::string& model, float fuel) {
    root.tag = "Bike";
    root.AddComponent<Triggershandler>().Vehicle = true;
    auto& health = root.AddComponent<VehicleHealth>();
    health.maxHealth = health.health = kBikeHealth;
    auto& tank = root.AddComponent<FuelManager>();
    tank.fuelTankCapacity = 100.f;
    tank.fuel = fuel;
    tank.fuelUseRate = 0.2f;
    auto& handler = root.AddComponent<MotorBikeHandler>();
    handler.Name = model;
    handler.Parent = &root;
    handler.HealthController = &health;
    handler.DestroyedBody = BikeWreckTemplate();
    // Looks a part up by name before creating it, so a bike model that brings its own parts keeps
    // them. The active state is applied on both paths, and the result is never null.
    auto child = [&root](const char* name, bool active) -> GameObject* {
        engine::Transform* t = root.transform().Find(name);
        if (t) {
            t->gameObject().SetActive(active);
            return &t->gameObject();
        }
        return &Object(name, &root, active);
    };
    handler.BikeCharacter = child("BikeCharacter", false);
    handler.PlayerOutPosition = child("PlayerOutPosition", true);
    handler.myBody = child("Body", true);
    // The tag is repeated on the body, so code that meets the body instead of the root still
    // recognises a bike.
    handler.myBody->tag = "Bike";
    handler.Sound = child("Sound", false);
    handler.Sound->AddComponent<engine::AudioSource>().clip = "bike_engine";
    handler.Smoke = child("Smoke", false);
    handler.EnvPartcl = child("EnvPartcl", true);
    GameObject* hit = child("HitDamageObject", false);
    // Centred at half its height, the trigger spans 0 to 1.4 above the root. It is on an inactive
    // object, so it detects nothing until that object is switched on.
    TriggerBox(*hit, {1.f, 1.4f, 2.2f}, {0.f, 0.7f, 0.f});
    handler.HitDamageObject = hit;
    // Bound last, once the handler has its parts. Health and handler sit on the same root.
    health.onDead.Add(engine::Delegate::Bind(&handler, &MotorBikeHandler::Dead));
    health.onDamaged.Add(engine::Delegate::Bind(&handler, &MotorBikeHandler::HealthCheckForSmoke));
}

// Entry point for the pickup scene. The canvases, cameras and character in the manager must be
// assigned before the call, because the helpers read those fields once, while building, and skip
// or create parts according to what they find.
void BuildGameplayPickups(GameplayContext& ctx) {
    GameManager& gm = ctx.gm;
    // Marks this handler as the player on foot; cars and bikes set `Vehicle` on theirs instead.
    if (gm.Character) gm.Character->AddComponent<Triggershandler>().Player = true;
    BuildDisplays(gm);
    BuildRewardPanels(gm);
    BuildSpeedAndRampPanels(gm);
    BuildRadio(gm);
    BuildNos(gm);
    BuildPickups(ctx);
    BuildSpeedCameras(ctx);
    BuildRamps(ctx);
}

}  // namespace game::scenes
