#pragma once

#include <glm/glm.hpp>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "frontend/recording.hpp"
#include "frontend/ui_layout.hpp"
#include "platform/object.hpp"

namespace engine {
class Engine;
class TouchControl;
}  // namespace engine

namespace game::frontend {

/// What the window shows, changed by the player's inputs but not part of the game.
struct ViewState {
    /// Index into kZoomLevels.
    int zoom = 2;
    bool bigMap = false;
};

/// Pixels per metre of each zoom step of the top-down view; the default is street zoom.
inline constexpr float kZoomLevels[] = {1.f, 2.f, 4.f, 8.f};
inline constexpr int kZoomCount = 4;

/// The two buttons of the advertisement card.
struct AdCard {
    Box card;
    Box skip;
    Box watch;
};
[[nodiscard]] AdCard AdCardLayout(int width, int height);

/// Turns the player's inputs into the game's own inputs, as a player's fingers would on the phone:
/// keys and clicks press the UI model's buttons and the kit's on-screen controls, and move the
/// character. It keeps the held keys, pointers and fingers between frames. Every input goes through
/// `Apply` (live and in a replay alike) and `Frame` runs once before each engine frame, so a replay
/// of the same inputs at the same frames gives the same game.
class Controls {
public:
    Controls(int width, int height) : width_(width), height_(height) {}

    /// Applies one input, between frames; `panels` is the layout the window shows now.
    void Apply(engine::Engine& engine, const InputEvent& event, const std::vector<PanelView>& panels);
    /// The held keys and controls become the game's inputs for the coming frame.
    void Frame(engine::Engine& engine);

    [[nodiscard]] ViewState& view() { return view_; }
    [[nodiscard]] const ViewState& view() const { return view_; }
    /// The input field being typed into (null when none).
    [[nodiscard]] engine::GameObject* editing() const { return editing_.get(); }
    [[nodiscard]] const std::string& editText() const { return editText_; }
    /// Whether the key of that SDL name is held.
    [[nodiscard]] bool Held(const std::string& key) const { return held_.count(key) > 0; }

private:
    void KeyDown(engine::Engine& engine, const std::string& key, const std::vector<PanelView>& panels);
    void PointerDown(engine::Engine& engine, std::int64_t pointer, glm::vec2 at, const std::vector<PanelView>& panels);
    void PointerMove(std::int64_t pointer, glm::vec2 at);
    void PointerUp(std::int64_t pointer);
    bool AnyHeld(std::initializer_list<const char*> keys) const;
    /// The held keys on the on-screen controls of what the player sits in.
    void DriveKeys(engine::Engine& engine);
    void WalkKeys();
    [[nodiscard]] bool PointerHolds(const engine::TouchControl* pad) const;

    int width_;
    int height_;
    ViewState view_;
    std::set<std::string> held_;
    /// The on-screen control each pointer (mouse button or finger) holds, and the slider it drags.
    std::map<std::int64_t, engine::Ref<engine::TouchControl>> padOf_;
    std::map<std::int64_t, engine::Ref<engine::GameObject>> sliderOf_;
    std::map<std::int64_t, Box> sliderBox_;
    /// Where each pointer was last (a held joystick or steering wheel follows its drag).
    std::map<std::int64_t, glm::vec2> pointerAt_;
    std::map<std::int64_t, Box> padBox_;
    /// Controls the keyboard pressed on the last frame.
    std::vector<engine::Ref<engine::TouchControl>> keyPads_;
    /// The tank's stick or the car's steering wheel as the keyboard holds it (null when it does not).
    engine::Ref<engine::TouchControl> keyStick_;
    /// The motorbike inputs the keys gave last: throttle (1), brake (-1) or neither; steer; hand brake;
    /// shift. They are passed on when they change.
    int bikeAccel_ = 0;
    int bikeTurn_ = 0;
    bool bikeHandbrake_ = false;
    bool bikeShift_ = false;
    bool onBike_ = false;
    engine::Ref<engine::GameObject> editing_;
    std::string editText_;
    bool moving_ = false;
    bool firing_ = false;
    int fireWait_ = 0;
};

/// Pointer ids of the mouse buttons in Controls (fingers use their own ids plus this offset).
inline constexpr std::int64_t kFingerPointer = 1000;

}  // namespace game::frontend
