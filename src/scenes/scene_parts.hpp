#pragma once

#include <string>

#include "platform/game_object.hpp"
#include "platform/ui.hpp"

namespace game::scenes {

/// Small builders shared by the scene builders: plain objects, panels, labels and buttons.

/// An empty object named `name` under `parent` (a root when null), active or not.
engine::GameObject& Object(const std::string& name, engine::GameObject* parent = nullptr, bool active = true);

/// A panel: an object carrying a canvas group, hidden unless `active`.
engine::GameObject& Panel(const std::string& name, engine::GameObject* parent = nullptr, bool active = false);

/// A text label showing `text`.
engine::Text& Label(const std::string& name, engine::GameObject* parent, const std::string& text = "");

/// An image with a fill amount.
engine::Image& FillImage(const std::string& name, engine::GameObject* parent, float fill = 1.f);

/// A slider from 0 to 1.
engine::Slider& SliderObject(const std::string& name, engine::GameObject* parent, float value = 0.f);

/// A button whose click calls `op` of `target` (a scene binding, kept for the object's life).
template <typename C>
engine::Button& ButtonFor(const std::string& name, engine::GameObject* parent, C* target, void (C::*op)()) {
    engine::GameObject& o = Object(name, parent);
    auto& button = o.AddComponent<engine::Button>();
    button.onClick.AddSceneBinding(engine::Bind(target, op));
    return button;
}

/// A button whose click runs `action` (for bindings with arguments or to plain object switches).
engine::Button& ButtonWith(const std::string& name, engine::GameObject* parent, std::function<void()> action);

/// A button that shows `target` when clicked (the scene's own "activate that panel" binding).
engine::Button& ShowButton(const std::string& name, engine::GameObject* parent, engine::GameObject& target);

}  // namespace game::scenes
