#pragma once

#include <glm/glm.hpp>

#include <string>
#include <vector>

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

namespace game::frontend {

/// A rectangle in window pixels.
struct Box {
    float x = 0.f;
    float y = 0.f;
    float w = 0.f;
    float h = 0.f;
    [[nodiscard]] bool Contains(glm::vec2 p) const { return p.x >= x && p.y >= y && p.x < x + w && p.y < y + h; }
};

/// One element of the UI model as the window shows it.
struct Widget {
    enum class Kind { Text, Image, Button, Slider, Toggle, Input, Pad };
    Kind kind = Kind::Text;
    engine::GameObject* object = nullptr;
    /// What the widget reads: a text's or input field's text, a button's label.
    std::string label;
    /// A slider's position or an image's fill amount, 0 to 1; a toggle's state as 0 or 1.
    float value = 0.f;
    glm::vec4 color{1.f};
    /// The widget takes input now (interactable, and its canvases let it).
    bool enabled = true;
    /// A held on-screen control is pressed.
    bool pressed = false;
    Box box;
};

/// A canvas of the UI model that is showing: the HUD canvases of play (drawn along the window's edges)
/// or a panel (drawn as a centred box above them), with the widgets it holds.
struct PanelView {
    engine::GameObject* root = nullptr;
    std::string name;
    bool hud = false;
    float alpha = 1.f;
    /// The panel takes the clicks that land on it (its canvas blocks raycasts), whether or not it
    /// answers them.
    bool blocks = true;
    Box box;
    std::vector<Widget> widgets;
};

/// Reads every showing canvas of the loaded scenes (objects with a canvas group, active in hierarchy,
/// not faded out) and lays it out for a window of `width` x `height`: a canvas's widgets are the
/// active objects under it carrying a text, image, button, slider, toggle, input field or on-screen
/// control, up to the next canvas inside it. HUD canvases (named "...Canvas", "...Canves" and the
/// vehicles' control sets) put their buttons in columns on the right and their controls along the
/// bottom; every other canvas is a panel stacked in the centre, one widget a row. The list is in
/// drawing order: HUD canvases first, then panels in the order the scene made them (the last on top).
[[nodiscard]] std::vector<PanelView> LayoutPanels(engine::Engine& engine, int width, int height);

/// The label a button shows: its own or a child's text, else its object's name in words
/// ("OnClickResume" reads "Resume", "ReviveForCash" reads "Revive For Cash").
[[nodiscard]] std::string ButtonLabel(const engine::GameObject& object);

/// The topmost widget under `point` that takes input, or null. A panel covers what lies below it:
/// a point inside a panel's box never reaches the HUD.
[[nodiscard]] const Widget* HitTest(const std::vector<PanelView>& panels, glm::vec2 point);

/// True when `point` lies inside a panel's box (not a HUD canvas).
[[nodiscard]] bool OverPanel(const std::vector<PanelView>& panels, glm::vec2 point);

}  // namespace game::frontend
