#pragma once

#include <functional>
#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/game_object.hpp"
#include "platform/ui.hpp"

namespace engine {
class BoxCollider;
}

namespace game {
struct CityData;
}

namespace game::scenes {

/// Small builders shared by the scene builders: plain objects, panels, labels and buttons.

/// An empty object named `name` under `parent` (a root when null), active or not.
engine::GameObject& Object(const std::string& name, engine::GameObject* parent = nullptr, bool active = true);

/// An object named `name` under `parent` at the local position `local`.
engine::GameObject& Child(const std::string& name, engine::GameObject& parent, glm::vec3 local = glm::vec3(0.f),
                          bool active = true);

/// A box collider of `size` around `center` (local) on `o`; a trigger when asked.
engine::BoxCollider& Box(engine::GameObject& o, glm::vec3 size, glm::vec3 center = glm::vec3(0.f), bool trigger = false);

/// `name` with the index `i` in brackets, as the scene names the members of a list ("Cars[3]").
[[nodiscard]] std::string Indexed(const char* name, std::size_t i);

/// A turn of `degrees` about the vertical axis.
[[nodiscard]] glm::quat Yaw(float degrees);

/// Stands `object` on the city's placement `point`, turned by its yaw; false (and `object` untouched)
/// when there is no city or it has no such placement.
bool PlaceAtCityPoint(engine::GameObject& object, const CityData* city, const char* point);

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
    button.onClick.AddSceneBinding(engine::Delegate::Bind(target, op));
    return button;
}

/// A button whose click runs `action` (for bindings with arguments or to plain object switches).
engine::Button& ButtonWith(const std::string& name, engine::GameObject* parent, std::function<void()> action);

/// A button that shows `target` when clicked (the scene's own "activate that panel" binding).
engine::Button& ShowButton(const std::string& name, engine::GameObject* parent, engine::GameObject& target);

/// The music slider and the three quality buttons with their selection marks on `panel`, bound to the
/// settings operations of `owner` (the gameplay controller's pause panel, the menu's settings page).
template <typename C>
void SoundAndQualityControls(engine::GameObject& panel, C& owner) {
    auto& music = SliderObject("MusicSlider", &panel, 1.f);
    music.onValueChanged.AddSceneBinding([o = engine::Ref<C>(&owner)](float v) {
        if (o) o->OnMusicValueChanged(v);
    });
    owner.MusicSlider = &music;
    owner.LowSelected = &Object("LowSelected", &panel, false);
    owner.MediumSlctd = &Object("MediumSlctd", &panel, false);
    owner.HighSlctd = &Object("HighSlctd", &panel, false);
    const char* qualityButtons[] = {"QualityLow", "QualityMedium", "QualityHigh"};
    for (int level = 1; level <= 3; ++level)
        ButtonWith(qualityButtons[level - 1], &panel, [o = engine::Ref<C>(&owner), level] {
            if (o) o->QualitySetting(level);
        });
}

}  // namespace game::scenes
