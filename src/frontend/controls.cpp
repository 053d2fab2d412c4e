/*
 * Translates keyboard, mouse and touch events into presses on UI buttons and on-screen controls,
 * and into movement of the player character. Events arrive one at a time: one-shot actions happen
 * at once, while held keys, pointer grabs and the firing flag are stored. The per-frame step then
 * turns that stored state into continuous input, first for vehicles, then for walking, then for
 * firing. A pointer and the keyboard can want the same control, so the keyboard side leaves alone
 * whatever a pointer holds.
 */
#include "frontend/controls.hpp"

#include <algorithm>
#include <cctype>

#include "core/game_manager.hpp"
#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/kit/character/third_person_camera.hpp"
#include "platform/kit/character/third_person_controller.hpp"
#include "platform/kit/online/ad_simulation.hpp"
#include "platform/kit/touch_control.hpp"
#include "platform/kit/vehicles/bike_control.hpp"
#include "platform/kit/vehicles/boat_controller.hpp"
#include "platform/kit/vehicles/car_physics_settings.hpp"
#include "platform/kit/vehicles/car_touch_controls.hpp"
#include "platform/kit/vehicles/helicopter_controller.hpp"
#include "platform/kit/vehicles/tank_controller.hpp"
#include "platform/kit/vehicles/touch_inputs.hpp"
#include "platform/ui.hpp"

namespace game::frontend {

namespace {

// A held fire key strikes or shoots again every this many frames.
constexpr int kFireRepeatFrames = 10;
// Degrees a held steering key turns the on-screen steering wheel each frame.
constexpr float kWheelDegreesPerFrame = 9.f;
// Pixels of drag that push a held joystick all the way, and degrees a pixel of drag turns the wheel.
constexpr float kStickReach = 48.f;
constexpr float kWheelDegreesPerPixel = 2.f;

/// The first clickable button named `name` in the loaded scenes (active scene first).
engine::Button* ClickableNamed(engine::Engine& engine, std::string_view name) {
    // An object with the right name but no clickable button does not end the search, so it cannot
    // hide a usable namesake further on.
    for (engine::Scene* scene : {&engine.activeScene(), &engine.persistentScene()})
        for (engine::GameObject* o : scene->Objects())
            if (o->name == name)
                if (auto* b = o->GetComponent<engine::Button>(); b && b->IsClickable()) return b;
    return nullptr;
}

bool StartsWith(std::string_view s, std::string_view p) { return s.size() >= p.size() && s.substr(0, p.size()) == p; }

// Only the searched string is lowered, so the part must already be in lower case: "close" is found
// in "CloseBtn", but "Close" would not be.
bool Contains(std::string_view s, std::string_view part) {
    std::string lower(s);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.find(part) != std::string::npos;
}

/// The way out of the topmost panel: its button that closes, resumes, goes back or declines.
engine::Button* PanelExit(const std::vector<PanelView>& panels) {
    // Panels are walked from last to first, so the last one counts as topmost. If it has no
    // matching button the search goes on to the panel below.
    for (auto p = panels.rbegin(); p != panels.rend(); ++p) {
        if (p->hud) continue;
        // The word loop is outside the widget loop, so word order is priority: with "NoBtn" listed
        // before "CloseBtn", the close button still wins. Matching is by substring, so short words
        // such as "no" and "ok" come after the clearer ones that they could be mistaken for.
        for (const char* word : {"resume", "close", "back", "continue", "skip", "no", "cancel", "dismiss", "off", "ok"})
            for (const Widget& w : p->widgets)
                if (w.kind == Widget::Kind::Button && w.enabled && Contains(w.object->name, word))
                    if (auto* b = w.object->GetComponent<engine::Button>()) return b;
    }
    return nullptr;
}

bool InVehicle(const GameManager& gm) { return gm.InCar || gm.InBike || gm.InHeli || gm.InTank || gm.InBoat; }

/// Lower-case letters and digits typed into an input field; SDL names them in upper case.
char Typed(const std::string& key, bool shift) {
    // The length test keeps named keys such as "Left" or "Tab" from typing their first letter. A
    // result of 0 means the key types nothing, and the caller's condition then drops it.
    if (key.size() == 1) {
        const char c = key[0];
        if (std::isalpha(static_cast<unsigned char>(c)))
            return static_cast<char>(shift ? std::toupper(c) : std::tolower(c));
        if (std::isdigit(static_cast<unsigned char>(c))) return c;
    }
    if (key == "Space") return ' ';
    return 0;
}

}  // namespace

AdCard AdCardLayout(int width, int height) {
    AdCard c;
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    c.card = {0.f, 0.f, w, h};
    // The buttons sit either side of the centre line with a 60 pixel gap: at width 1280, skip
    // spans 410 to 610 and watch 670 to 870.
    c.skip = {w * 0.5f - 230.f, h * 0.72f, 200.f, 48.f};
    c.watch = {w * 0.5f + 30.f, h * 0.72f, 200.f, 48.f};
    return c;
}

bool Controls::AnyHeld(std::initializer_list<const char*> keys) const {
    for (const char* k : keys)
        if (held_.count(k)) return true;
    return false;
}

void Controls::Apply(engine::Engine& engine, const InputEvent& e, const std::vector<PanelView>& panels) {
    using K = InputEvent::Kind;
    switch (e.kind) {
        case K::KeyDown:
            // Insertion fails for a key that is already held, so repeated key-down events run the
            // one-shot action once per press.
            if (held_.insert(e.key).second) KeyDown(engine, e.key, panels);
            break;
        case K::KeyUp:
            held_.erase(e.key);
            break;
        case K::MouseDown:
            PointerDown(engine, e.id, {e.x, e.y}, panels);
            break;
        case K::MouseMove:
            PointerMove(e.id, {e.x, e.y});
            break;
        case K::MouseUp:
            PointerUp(e.id);
            break;
        case K::FingerDown:
            // Finger positions are fractions of the window, so 0.5 at width 1280 becomes 640. The
            // id offset keeps a finger with id 1 from being taken for the left mouse button, which
            // starts and stops firing.
            PointerDown(engine, kFingerPointer + e.id, {e.x * width_, e.y * height_}, panels);
            break;
        case K::FingerMove:
            PointerMove(kFingerPointer + e.id, {e.x * width_, e.y * height_});
            break;
        case K::FingerUp:
            PointerUp(kFingerPointer + e.id);
            break;
        case K::Wheel:
            // The event's id field carries the signed number of wheel steps. The clamp keeps zoom
            // a valid index into kZoomLevels: 2 plus 3 steps stops at 3.
            view_.zoom = std::clamp(view_.zoom + static_cast<int>(e.id), 0, kZoomCount - 1);
            break;
        case K::AdSkip:
            if (auto* ads = engine.FindService<engine::AdSimulation>(); ads && ads->IsShowing()) ads->LeaveShowing();
            break;
        case K::AdWatch:
            break;
    }
}

void Controls::KeyDown(engine::Engine& engine, const std::string& key, const std::vector<PanelView>& panels) {
    // Typing into an input field takes every key until it ends.
    if (engine::GameObject* field = editing_.get()) {
        // Return hands the text to the field, while Escape ends typing without doing so. In both
        // cases editText_ keeps its content until the next field is pressed and overwrites it.
        if (key == "Return" || key == "Keypad Enter") {
            if (auto* f = field->GetComponent<engine::InputField>()) f->Enter(editText_);
            editing_ = nullptr;
        } else if (key == "Escape") {
            editing_ = nullptr;
        } else if (key == "Backspace") {
            // Calling pop_back on an empty string is undefined behaviour, hence the test.
            if (!editText_.empty()) editText_.pop_back();
        } else if (const char c = Typed(key, AnyHeld({"Left Shift", "Right Shift"}))) {
            editText_.push_back(c);
        }
        // Keys that type nothing stop here as well, so M or Escape cannot reach the map or the
        // pause menu. The held set was updated before this call, which is why Shift can be read
        // above.
        return;
    }
    GameManager* gm = GameManager::Instance.get();
    if (key == "M") {
        view_.bigMap = !view_.bigMap;
    } else if (key == "=" || key == "+" || key == "Keypad +") {
        view_.zoom = std::min(view_.zoom + 1, kZoomCount - 1);
    } else if (key == "-" || key == "Keypad -") {
        view_.zoom = std::max(view_.zoom - 1, 0);
    } else if (key == "Escape") {
        // One press undoes one layer: the big map first, then an open panel, and the pause button
        // is tried when neither applies.
        if (view_.bigMap) {
            view_.bigMap = false;
        } else if (engine::Button* exit = PanelExit(panels)) {
            exit->Click();
        } else if (engine::Button* pause = ClickableNamed(engine, "OnClickPause")) {
            pause->Click();
        }
    } else if (key == "E") {
        if (!gm) return;
        if (InVehicle(*gm)) {
            // The way out of whatever the player sits in: the exit button its controls show.
            for (const PanelView& p : panels)
                for (const Widget& w : p.widgets)
                    if (w.kind == Widget::Kind::Button && w.enabled && StartsWith(w.object->name, "Exit"))
                        if (auto* b = w.object->GetComponent<engine::Button>(); b && b->Click()) return;
        } else {
            // The car's button is tried before the tank's, and a click that reports failure lets
            // the next one have its turn.
            for (const auto* entry : {&gm->EnterCarBtn, &gm->TankEnterBtn})
                if (engine::GameObject* o = entry->get())
                    if (auto* b = o->GetComponent<engine::Button>(); b && b->Click()) return;
        }
    } else if (key == "Tab") {
        engine::GameObject* wheel = engine.FindObject("WeaponWheel");
        // The wheel's own active state decides between closing and opening, so Tab stays in step
        // when the wheel was opened by touch.
        if (wheel && wheel->activeInHierarchy()) {
            if (engine::Button* close = ClickableNamed(engine, "Offinvntry")) close->Click();
        } else if (engine::Button* open = ClickableNamed(engine, "InventoryBtn")) {
            open->Click();
        }
    } else if (key == "Space") {
        if (gm && !InVehicle(*gm))
            if (auto* c = dynamic_cast<engine::ThirdPersonController*>(gm->PlayerController.get())) c->Jump();
    } else if (key == "F") {
        // Clearing the wait lets the next frame shoot at once instead of sitting out the rest of
        // an earlier repeat interval.
        fireWait_ = 0;
    } else if ((key == "Left Shift" || key == "Right Shift") && gm && gm->InCar) {
        // Nitrous is the NOS button's tap: it spends a bottle and holds the boost while it lasts.
        if (engine::GameObject* nos = gm->NOSBtn.get(); nos && nos->activeInHierarchy())
            if (auto* b = nos->GetComponent<engine::Button>()) b->Click();
    }
}

void Controls::PointerDown(engine::Engine& engine, std::int64_t pointer, glm::vec2 at,
                           const std::vector<PanelView>& panels) {
    // An advertisement covers the window: only its card's buttons answer.
    if (auto* ads = engine.FindService<engine::AdSimulation>(); ads && ads->IsShowing()) {
        if (AdCardLayout(width_, height_).skip.Contains(at)) ads->LeaveShowing();
        return;
    }
    // A press ends typing without calling Enter. Pressing the same field again starts over from
    // the text the field holds.
    editing_ = nullptr;
    const Widget* w = HitTest(panels, at);
    if (!w) {
        // A click on the city itself fires, as the left button does.
        if (pointer == 1 && !OverPanel(panels, at)) {
            // Only the flag is set here; the shooting happens in Frame, which repeats it until
            // this pointer is lifted.
            firing_ = true;
            fireWait_ = 0;
        }
        return;
    }
    engine::GameObject* o = w->object;
    switch (w->kind) {
        case Widget::Kind::Button:
            if (auto* b = o->GetComponent<engine::Button>()) b->Click();
            break;
        case Widget::Kind::Pad:
            if (auto* pad = o->GetComponent<engine::TouchControl>()) {
                // The position is stored before the move so that PointerMove has a previous point.
                // A joystick leans towards the touch straight away, while a steering wheel sees a
                // drag of zero and stays put.
                pad->PointerDown();
                padOf_[pointer] = pad;
                padBox_[pointer] = w->box;
                pointerAt_[pointer] = at;
                PointerMove(pointer, at);
            }
            break;
        case Widget::Kind::Slider:
            sliderOf_[pointer] = o;
            sliderBox_[pointer] = w->box;
            // Treating the press as a move makes the slider jump to the pressed spot without
            // waiting for a drag.
            PointerMove(pointer, at);
            break;
        case Widget::Kind::Toggle:
            if (auto* t = o->GetComponent<engine::Toggle>()) t->SetIsOn(!t->isOn);
            break;
        case Widget::Kind::Input:
            editing_ = o;
            if (auto* f = o->GetComponent<engine::InputField>()) editText_ = f->text;
            break;
        // A press that lands on text or an image is absorbed: it does nothing and does not fire,
        // since firing needs a press that hits no widget.
        case Widget::Kind::Text:
        case Widget::Kind::Image:
            break;
    }
}

void Controls::PointerMove(std::int64_t pointer, glm::vec2 at) {
    // A held stick leans towards the pointer from its centre; a held steering wheel turns with the
    // sideways drag.
    if (auto held = padOf_.find(pointer); held != padOf_.end()) {
        // The old position has to be read before it is overwritten, because the wheel turns by the
        // difference between the two.
        const glm::vec2 last = pointerAt_[pointer];
        pointerAt_[pointer] = at;
        if (auto* joystick = dynamic_cast<engine::TouchJoystick*>(held->second.get())) {
            const Box& b = padBox_[pointer];
            // The lean is measured from the box centre: 24 pixels to the right gives 24 / 48 =
            // 0.5. Screen y grows downwards while the stick's y grows upwards, hence the minus
            // sign. Drags longer than kStickReach pass values beyond 1 to Move.
            joystick->Move((at.x - (b.x + b.w / 2)) / kStickReach, -(at.y - (b.y + b.h / 2)) / kStickReach);
        } else if (auto* wheel = dynamic_cast<engine::SteeringWheelControl*>(held->second.get())) {
            wheel->Rotate((at.x - last.x) * kWheelDegreesPerPixel);
        }
        return;
    }
    auto it = sliderOf_.find(pointer);
    if (it == sliderOf_.end()) return;
    engine::GameObject* o = it->second.get();
    auto* s = o ? o->GetComponent<engine::Slider>() : nullptr;
    // The slider may have gone or been disabled since it was grabbed, so both are checked on each
    // move.
    if (!s || !s->interactable) return;
    const Box& box = sliderBox_[pointer];
    // The lower bound of 1 prevents division by zero for a box without width. With a box at 100
    // and 200 wide, a pointer at 150 gives 0.25, which on a slider from 0 to 10 sets 2.5.
    const float t = std::clamp((at.x - box.x) / std::max(1.f, box.w), 0.f, 1.f);
    s->SetValue(s->minValue + t * (s->maxValue - s->minValue));
}

void Controls::PointerUp(std::int64_t pointer) {
    if (auto it = padOf_.find(pointer); it != padOf_.end()) {
        engine::TouchControl* pad = it->second.get();
        // The entry goes first so that the loop below sees only the other pointers. Two fingers
        // may rest on one pedal, and lifting one of them must not release it.
        padOf_.erase(it);
        bool stillHeld = false;
        for (const auto& [other, held] : padOf_) stillHeld = stillHeld || held.get() == pad;
        if (pad && !stillHeld) {
            if (auto* joystick = dynamic_cast<engine::TouchJoystick*>(pad)) joystick->Release();
            else pad->PointerUp();
        }
    }
    // These erasures also run for a pointer that held nothing, where they have no effect.
    padBox_.erase(pointer);
    pointerAt_.erase(pointer);
    sliderOf_.erase(pointer);
    sliderBox_.erase(pointer);
    if (pointer == 1) firing_ = false;
}

bool Controls::PointerHolds(const engine::TouchControl* pad) const {
    for (const auto& [pointer, held] : padOf_)
        if (held.get() == pad) return true;
    return false;
}

// Builds the set of controls the keys want this frame, compares it with the set from the last
// frame, releases what dropped out and presses what is new. Leaving a vehicle needs no special
// case for these pads: the new set is empty, so the old ones are released.
void Controls::DriveKeys(engine::Engine& engine) {
    GameManager* gm = GameManager::Instance.get();
    const bool up = AnyHeld({"W", "Up"});
    const bool down = AnyHeld({"S", "Down"});
    const bool left = AnyHeld({"A", "Left"});
    const bool right = AnyHeld({"D", "Right"});
    const bool shift = AnyHeld({"Left Shift", "Right Shift"});
    const bool space = held_.count("Space") > 0;

    // The on-screen buttons the keyboard holds this frame, as a finger would hold them: the car's
    // pedals and arrows, the helicopter's eight flight buttons, the boat's four.
    std::vector<engine::Ref<engine::TouchControl>> pads;
    // Null controls are dropped here, so callers can pass a missing button or pedal without
    // checking.
    auto add = [&pads](bool on, engine::TouchControl* pad) {
        if (on && pad) pads.push_back(pad);
    };
    engine::TouchControl* stick = nullptr;
    float stickX = 0.f, stickY = 0.f;
    if (gm && gm->InCar) {
        if (auto* car = engine.FindObjectOfType<engine::CarTouchControls>()) {
            add(up, car->gasPedal.get());
            add(down, car->brakePedal.get());
            add(space, car->handbrakeButton.get());
            // The steering-wheel mode has no arrows: the keys turn the wheel.
            engine::SteeringWheelControl* wheel = car->steeringWheel.get();
            if (engine::CarPhysics::Settings().mobileController == engine::CarControllerMode::SteeringWheel && wheel) {
                // Left and right together cancel out: no stick is chosen, and the wheel is let go
                // further down.
                if (left != right) {
                    stick = wheel;
                    stickX = right ? 1.f : -1.f;
                }
            } else {
                add(left, car->leftArrow.get());
                add(right, car->rightArrow.get());
            }
        }
    } else if (gm && gm->InHeli) {
        if (engine::GameObject* canvas = gm->HeliControl.get()) {
            auto button = [canvas](const char* name) -> engine::TouchControl* {
                // A child that is missing from the canvas yields null, which add ignores, so the
                // other flight keys keep working.
                engine::Transform* t = canvas->transform().Find(name);
                return t ? t->gameObject().GetComponent<engine::TouchControl>() : nullptr;
            };
            add(space, button("SpeedUp"));
            add(shift, button("SpeedDown"));
            add(up, button("Forward"));
            add(down, button("Backward"));
            add(left, button("TurnLeft"));
            add(right, button("TurnRight"));
            add(held_.count("Q") > 0, button("TiltLeft"));
            add(held_.count("R") > 0, button("TiltRight"));
        }
    } else if (gm && gm->InBoat && gm->CurrentBoat) {
        if (auto* boat = gm->CurrentBoat->GetComponent<engine::BoatController>()) {
            add(up, boat->forwardButton.get());
            // The boat has no separate brake among these four buttons, so Space shares the
            // backward one.
            add(down || space, boat->backwardButton.get());
            add(left, boat->leftButton.get());
            add(right, boat->rightButton.get());
        }
    } else if (gm && gm->InTank && gm->CurrentTank) {
        if (auto* tank = gm->CurrentTank->GetComponent<engine::TankController>(); tank && (up || down || left || right)) {
            stick = tank->joystick.get();
            // Opposite keys cancel per axis: up with both left and right held gives (0, 1).
            stickX = static_cast<float>(right) - static_cast<float>(left);
            stickY = static_cast<float>(up) - static_cast<float>(down);
        }
    }
    // A control that has been destroyed reads as null and is skipped. One that a pointer also
    // holds stays pressed, and PointerUp releases it later.
    for (const auto& old : keyPads_) {
        engine::TouchControl* pad = old.get();
        if (!pad || PointerHolds(pad)) continue;
        if (std::none_of(pads.begin(), pads.end(), [pad](const auto& p) { return p.get() == pad; })) pad->PointerUp();
    }
    // Asking the control itself whether it is pressed avoids a second PointerDown while the key is
    // held, and presses it again if a finger has released it in the meantime.
    for (const auto& now : pads)
        if (engine::TouchControl* pad = now.get(); pad && !pad->pressed) pad->PointerDown();
    keyPads_ = std::move(pads);

    // A stick (the tank's) or the steering wheel, held by the keys unless a pointer holds it.
    if (engine::TouchControl* held = keyStick_.get(); held && held != stick && !PointerHolds(held)) {
        if (auto* joystick = dynamic_cast<engine::TouchJoystick*>(held)) joystick->Release();
        else held->PointerUp();
    }
    // Cleared first and set again only when the keys drive a stick this frame. Once a pointer
    // takes over it stays null, so the keyboard does not release a stick it no longer holds.
    keyStick_ = nullptr;
    if (stick && !PointerHolds(stick)) {
        if (auto* joystick = dynamic_cast<engine::TouchJoystick*>(stick)) {
            joystick->Move(stickX, stickY);
        } else if (auto* wheel = dynamic_cast<engine::SteeringWheelControl*>(stick)) {
            // The wheel is pressed once but rotated every frame, so holding left for 5 frames asks
            // for -45 degrees.
            if (!wheel->pressed) wheel->PointerDown();
            wheel->Rotate(stickX * kWheelDegreesPerFrame);
        }
        keyStick_ = stick;
    }

    // The motorbike's riding inputs go through its camera, as its canvas's touch inputs do.
    const bool onBike = gm && gm->InBike;
    engine::BikeCamera* bike = gm && gm->Bike_Camera ? gm->Bike_Camera->GetComponent<engine::BikeCamera>() : nullptr;
    if (bike && (onBike || onBike_)) {
        // On the first frame after leaving the bike everything is forced to neutral, so the
        // comparisons below send a stop for each input that was still active.
        const int accel = onBike ? static_cast<int>(up) - static_cast<int>(down) : 0;
        const int turn = onBike ? static_cast<int>(right) - static_cast<int>(left) : 0;
        const bool brake = onBike && space;
        const bool boost = onBike && shift;
        // Calls go out on a change only: going from 1 to 0 sends a single stop, and holding the
        // key sends nothing more.
        if (accel != bikeAccel_) {
            if (accel > 0) bike->BikeAccelForward(1.f);
            else if (accel < 0) bike->BikeAccelBack(1.f);
            else bike->BikeAccelStop();
        }
        if (turn != bikeTurn_) {
            if (turn > 0) bike->BikeTurnRight(1.f);
            else if (turn < 0) bike->BikeTurnLeft(1.f);
            else bike->BikeTurnStop();
        }
        if (brake != bikeHandbrake_) bike->BikeHandBrake(brake ? 1.f : 0.f);
        if (boost != bikeShift_) bike->BikeShift(boost ? 1.f : 0.f);
        bikeAccel_ = accel;
        bikeTurn_ = turn;
        bikeHandbrake_ = brake;
        bikeShift_ = boost;
    }
    // Remembering this frame's state is what limits the neutral pass above to one frame after
    // leaving.
    onBike_ = onBike;
}

void Controls::WalkKeys() {
    GameManager* gm = GameManager::Instance.get();
    // On foot the keys walk the character over the map: up is north, right is east, whichever way the
    // game's camera looks.
    auto* character = gm && !InVehicle(*gm) ? dynamic_cast<engine::ThirdPersonController*>(gm->PlayerController.get())
                                             : nullptr;
    if (!character) {
        // Forgetting the earlier movement keeps a stale stop from being sent when the player is
        // next on foot.
        moving_ = false;
        return;
    }
    const bool up = AnyHeld({"W", "Up"});
    const bool down = AnyHeld({"S", "Down"});
    const bool left = AnyHeld({"A", "Left"});
    const bool right = AnyHeld({"D", "Right"});
    const bool shift = AnyHeld({"Left Shift", "Right Shift"});
    glm::vec2 want{static_cast<float>(right) - static_cast<float>(left), static_cast<float>(up) - static_cast<float>(down)};
    const bool moving = want.x != 0.f || want.y != 0.f;
    // The frame after the last key is released still enters here, with a zero vector, and that is
    // what stops the character.
    if (moving || moving_) {
        glm::vec2 input = want;
        // Normalizing keeps diagonals from being faster: (1, 1) becomes about (0.71, 0.71). A zero
        // vector has no direction and would give NaN, hence the condition.
        if (moving) want = glm::normalize(want);
        if (character->cameraRelativeInput && character->cameraRig) {
            const glm::vec3 f3 = character->cameraRig->transform().forward();
            glm::vec2 f{f3.x, f3.z};
            // A camera looking straight down has almost no ground direction, and normalizing that
            // would be meaningless.
            if (glm::length(f) > 1e-4f) {
                f = glm::normalize(f);
                // The controller reads input relative to its camera, so the map direction is
                // expressed along the camera's right and forward axes. With the camera facing
                // east, f is (1, 0) and r is (0, -1); north (0, 1) then becomes input (-1, 0),
                // which is the camera's left.
                const glm::vec2 r{f.y, -f.x};
                input = {glm::dot(want, r), glm::dot(want, f)};
            }
        } else {
            input = want;
        }
        character->SetMoveInput(input.x, input.y);
        moving_ = moving;
    }
    if (character->isRunning != shift) character->SetRunning(shift);
}

void Controls::Frame(engine::Engine& engine) {
    // Typed letters are also in the held set, so without this return a W in a text field would
    // walk the character.
    if (editing_) return;
    DriveKeys(engine);
    WalkKeys();
    const bool fire = firing_ || held_.count("F") > 0;
    if (fire) {
        // The wait is set to 10 and lowered in the same frame, so a shot on frame 0 is followed by
        // the next on frame 10.
        if (fireWait_ <= 0) {
            // The first clickable name wins, so one interval gives at most one click. The wait
            // restarts even when neither button is available.
            for (const char* name : {"Fire", "TankFire"})
                if (engine::Button* b = ClickableNamed(engine, name)) {
                    b->Click();
                    break;
                }
            fireWait_ = kFireRepeatFrames;
        }
        --fireWait_;
    }
}

}  // namespace game::frontend
