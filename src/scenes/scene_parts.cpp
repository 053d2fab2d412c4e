/*
 * Small factories from which the scene builders compose their objects. Nearly all go through
 * Object, which settles name, parent and active state; the caller then gets a reference to the new
 * object or component to adjust further. Click actions are attached as scene bindings.
 */
#include "scenes/scene_parts.hpp"

#include "platform/physics/collider.hpp"
#include "scenes/city/city_data.hpp"

namespace game::scenes {

engine::GameObject& Object(const std::string& name, engine::GameObject* parent, bool active) {
    // A null parent makes a root object. The object is created first and switched off afterwards,
    // so it exists before it is hidden.
    engine::GameObject& o = engine::GameObject::Create(name, parent ? &parent->transform() : nullptr);
    if (!active) o.SetActive(false);
    return o;
}

engine::GameObject& Child(const std::string& name, engine::GameObject& parent, glm::vec3 local, bool active) {
    engine::GameObject& o = Object(name, &parent, active);
    o.transform().SetLocalPosition(local);
    return o;
}

engine::BoxCollider& Box(engine::GameObject& o, glm::vec3 size, glm::vec3 center, bool trigger) {
    auto& box = o.AddComponent<engine::BoxCollider>();
    box.size = size;
    box.center = center;
    box.isTrigger = trigger;
    return box;
}

std::string Indexed(const char* name, std::size_t i) { return std::string(name) + "[" + std::to_string(i) + "]"; }

// The angle is given in degrees and converted, since glm::angleAxis takes radians.
glm::quat Yaw(float degrees) { return glm::angleAxis(glm::radians(degrees), glm::vec3(0.f, 1.f, 0.f)); }

bool PlaceAtCityPoint(engine::GameObject& object, const CityData* city, const char* point) {
    // Both a null city and an unknown point end in a null p, and the return comes before the
    // object is changed. On success pitch and roll are reset to 0: a yaw of 90 gives the angles
    // (0, 90, 0).
    const CityPoint* p = city ? city->FindPoint(point) : nullptr;
    if (!p) return false;
    object.transform().SetPosition(p->position);
    object.transform().SetEulerAngles({0.f, p->yaw, 0.f});
    return true;
}

engine::GameObject& Panel(const std::string& name, engine::GameObject* parent, bool active) {
    engine::GameObject& o = Object(name, parent, active);
    o.AddComponent<engine::CanvasGroup>();
    return o;
}

engine::Text& Label(const std::string& name, engine::GameObject* parent, const std::string& text) {
    auto& label = Object(name, parent).AddComponent<engine::Text>();
    label.text = text;
    return label;
}

engine::Image& FillImage(const std::string& name, engine::GameObject* parent, float fill) {
    auto& image = Object(name, parent).AddComponent<engine::Image>();
    image.fillAmount = fill;
    return image;
}

engine::Slider& SliderObject(const std::string& name, engine::GameObject* parent, float value) {
    auto& slider = Object(name, parent).AddComponent<engine::Slider>();
    slider.value = value;
    return slider;
}

engine::Button& ButtonWith(const std::string& name, engine::GameObject* parent, std::function<void()> action) {
    auto& button = Object(name, parent).AddComponent<engine::Button>();
    // The action is taken by value and moved, so the binding owns whatever the lambda captured.
    button.onClick.AddSceneBinding(std::move(action));
    return button;
}

engine::Button& ShowButton(const std::string& name, engine::GameObject* parent, engine::GameObject& target) {
    // The closure holds a Ref instead of the plain reference, so a click after the target is gone
    // is skipped.
    engine::Ref<engine::GameObject> ref(&target);
    return ButtonWith(name, parent, [ref] {
        if (ref) ref->SetActive(true);
    });
}

}  // namespace game::scenes
