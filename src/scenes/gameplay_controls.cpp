/*
 * Wires the on-screen controls of the gameplay scene to the GameManager: driving layouts, drift
 * switch, brake and helicopter buttons. Each builder starts from a canvas or group the manager
 * already refers to and skips its part when that is null, so those references must be set before
 * BuildGameplayControls runs. Held controls go through BindPress, which needs a press and a
 * release method, while the drift and pause buttons act on a click. BuildGameplaySideParts then
 * runs the other side builders.
 */
#include <string>

#include "core/game_manager.hpp"
#include "platform/kit/touch_control.hpp"
#include "platform/kit/vehicles/car_touch_controls.hpp"
#include "platform/kit/vehicles/touch_inputs.hpp"
#include "scenes/gameplay_parts.hpp"
#include "scenes/scene_parts.hpp"

namespace game::scenes {

namespace {

using engine::GameObject;

/// The touch control named `name` under `parent`, made when the parent has none.
engine::TouchControl& ControlUnder(GameObject& parent, const char* name) {
    // A control already under the parent is reused, so its existing settings stay and the bindings
    // are added to it.
    if (engine::Transform* t = parent.transform().Find(name))
        if (auto* control = t->gameObject().GetComponent<engine::TouchControl>()) return *control;
    return Object(name, &parent).AddComponent<engine::TouchControl>();
}

/// A press and a release of `control` call `down` and `up` of the controller.
void BindPress(engine::TouchControl& control, GameManager& gm, void (GameManager::*down)(),
               void (GameManager::*up)()) {
    control.onPointerDown.AddSceneBinding(engine::Bind(&gm, down));
    control.onPointerUp.AddSceneBinding(engine::Bind(&gm, up));
}

/// The two driving layouts on the car canvas, shown by the touch-control mode.
void BuildLayouts(GameManager& gm) {
    GameObject* canvas = gm.Vehicles_Canves.get();
    if (!canvas) return;
    GameObject& arrows = Object("ArrowControls", canvas);
    // The last argument creates the wheel group inactive, so the arrows are the layout seen until
    // the mode is applied.
    GameObject& wheelGroup = Object("SteeringWheelControls", canvas, false);
    auto& wheel = Object("SteeringWheel", &wheelGroup).AddComponent<engine::SteeringWheelControl>();
    // The groups are made even without this component; it only receives references to them.
    if (auto* controls = canvas->GetComponent<engine::CarTouchControls>()) {
        controls->arrowControls = &arrows;
        controls->steeringWheelControls = &wheelGroup;
        controls->steeringWheel = &wheel;
    }
}

/// The drift switch: `DriftOff` offers drift mode, `DriftOn` ends it; a tap also swaps the two.
void BuildDriftButtons(GameManager& gm) {
    GameObject* group = gm.Driftbtns.get();
    if (!group) return;
    // The click handlers outlive this function, so they hold a checked reference and do nothing
    // once the manager is gone.
    engine::Ref<GameManager> g(&gm);
    // Both sides are moved under the group first, so showing or hiding the group covers the pair.
    for (GameManager::GO* side : {&gm.DriftOff, &gm.DriftOn})
        if (*side) (*side)->transform().SetParent(&group->transform(), false);
    if (gm.DriftOff) {
        auto& on = ButtonFor("PlayAdOnDrift", gm.DriftOff.get(), &gm, &GameManager::PlayAdOnDrift);
        // Added beside the manager's own click method. Each side is tested again at the click,
        // because it may have gone since the scene was built.
        on.onClick.AddSceneBinding([g] {
            if (!g) return;
            if (g->DriftOff) g->DriftOff->SetActive(false);
            if (g->DriftOn) g->DriftOn->SetActive(true);
        });
    }
    if (gm.DriftOn) {
        auto& off = ButtonFor("OnResetControl", gm.DriftOn.get(), &gm, &GameManager::OnResetControl);
        off.onClick.AddSceneBinding([g] {
            if (!g) return;
            if (g->DriftOn) g->DriftOn->SetActive(false);
            if (g->DriftOff) g->DriftOff->SetActive(true);
        });
    }
}

/// The eight flight buttons of the helicopter canvas.
void BuildHeliButtons(GameManager& gm) {
    GameObject* canvas = gm.HeliControl.get();
    if (!canvas) return;
    using G = GameManager;
    // Pairs a control's name with its press and release methods, so a new flight button needs one
    // more row and no new wiring code.
    struct Row {
        const char* name;
        void (G::*down)();
        void (G::*up)();
    };
    const Row rows[] = {
        {"SpeedUp", &G::SpeedUpPointerDown, &G::SpeedUpPointerUp},
        {"SpeedDown", &G::SpeedDownPointerDown, &G::SpeedDownPointerUp},
        {"Forward", &G::ForwardPointerDown, &G::ForwardPointerUp},
        {"Backward", &G::BackwardPointerDown, &G::BackwardPointerUp},
        {"TurnLeft", &G::TurnLeftPointerDown, &G::TurnLeftPointerUp},
        {"TurnRight", &G::TurnRightPointerDown, &G::TurnRightPointerUp},
        {"TiltLeft", &G::TiltLeftPointerDown, &G::TiltLeftPointerUp},
        {"TiltRight", &G::TiltRightPointerDown, &G::TiltRightPointerUp},
    };
    for (const Row& row : rows) BindPress(ControlUnder(*canvas, row.name), gm, row.down, row.up);
}

}  // namespace

void BuildGameplayControls(GameplayContext& ctx) {
    GameManager& gm = ctx.gm;
    // The button is placed on the pause panel itself.
    if (gm.PausePanel) ButtonFor("CheckControlSetting", gm.PausePanel.get(), &gm, &GameManager::CheckControlSetting);
    BuildLayouts(gm);
    BuildDriftButtons(gm);
    if (GameObject* canvas = gm.Vehicles_Canves.get())
        BindPress(ControlUnder(*canvas, "Brake"), gm, &GameManager::ClickBrake, &GameManager::ReleaseBrake);
    BuildHeliButtons(gm);
}

// The display part runs last because it sets the layer of `gm.Dog` only if that is set by then;
// whatever sets it has to come earlier.
void BuildGameplaySideParts(GameplayContext& ctx) {
    BuildGameplayControls(ctx);
    BuildGameplaySideMissions(ctx);
    BuildGameplayDog(ctx);
    BuildGameplayDisplay(ctx);
}

}  // namespace game::scenes
