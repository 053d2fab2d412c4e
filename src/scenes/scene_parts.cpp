#include "scenes/scene_parts.hpp"

namespace game::scenes {

engine::GameObject& Object(const std::string& name, engine::GameObject* parent, bool active) {
    engine::GameObject& o = engine::GameObject::Create(name, parent ? &parent->transform() : nullptr);
    if (!active) o.SetActive(false);
    return o;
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
    button.onClick.AddSceneBinding(std::move(action));
    return button;
}

engine::Button& ShowButton(const std::string& name, engine::GameObject* parent, engine::GameObject& target) {
    engine::Ref<engine::GameObject> ref(&target);
    return ButtonWith(name, parent, [ref] {
        if (ref) ref->SetActive(true);
    });
}

}  // namespace game::scenes
