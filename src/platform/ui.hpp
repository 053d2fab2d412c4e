#pragma once

#include <glm/glm.hpp>

#include <functional>
#include <string>
#include <vector>

#include "platform/behaviour.hpp"
#include "platform/event.hpp"
#include "platform/reflect.hpp"

namespace engine {

/// A text label.
class Text : public Behaviour {
    GANGCITY_TYPE(Text)
    std::string text;
    /// The colour the text is drawn in (RGBA, 0 to 1).
    glm::vec4 color{1.f};
};

/// An image; `fillAmount` (0 to 1) drives bars and gauges.
class Image : public Behaviour {
    GANGCITY_TYPE(Image)
    float fillAmount = 1.f;
    std::string sprite;
    glm::vec4 color{1.f};
};

/// A listener list for UI events: the scene's own bindings, which run-time code never removes, and
/// run-time listeners.
template <typename... Args>
class UIEvent {
public:
    using Listener = std::function<void(Args...)>;

    /// A binding made by the scene builder; kept for the object's whole life.
    void AddSceneBinding(Listener l) { scene_.push_back(std::move(l)); }
    /// A binding made by the scene builder that calls one operation of one object; it runs like any other
    /// scene binding, and tools read which operation it calls back through SceneDelegates.
    void AddSceneBinding(const Delegate& d)
        requires(sizeof...(Args) == 0)
    {
        delegates_.push_back(d);
        scene_.push_back([d] { d(); });
    }
    /// The scene bindings that were given as delegates, in the order they were added.
    [[nodiscard]] const std::vector<Delegate>& SceneDelegates() const { return delegates_; }
    /// A run-time listener; RemoveAllListeners takes these away, never the scene's bindings.
    void AddListener(Listener l) { runtime_.push_back(std::move(l)); }
    void RemoveAllListeners() { runtime_.clear(); }
    /// Replaces the run-time listeners with `l` (the scene's bindings stay).
    void SetListener(Listener l) {
        runtime_.clear();
        runtime_.push_back(std::move(l));
    }
    [[nodiscard]] std::size_t Count() const { return scene_.size() + runtime_.size(); }

    void Invoke(Args... args) const {
        const auto scene = scene_;
        const auto runtime = runtime_;
        for (const auto& l : scene) l(args...);
        for (const auto& l : runtime) l(args...);
    }

private:
    std::vector<Listener> scene_;
    std::vector<Listener> runtime_;
    std::vector<Delegate> delegates_;
};

/// Wraps an operation of `target` as a listener that does nothing once the target is destroyed.
template <typename C>
std::function<void()> Bind(C* target, void (C::*op)()) {
    Delegate d = Delegate::Bind(target, op);
    return [d] { d(); };
}

/// A button: a click runs its bindings when it is interactable and its object is active in hierarchy.
class Button : public Behaviour {
    GANGCITY_TYPE(Button)
    bool interactable = true;
    UIEvent<> onClick;

    /// True when a tap would reach it: interactable, active in hierarchy, and no enclosing canvas group
    /// refuses interaction.
    [[nodiscard]] bool IsClickable() const;
    /// Presses the button as a tap would; returns false (and runs nothing) when it is not clickable.
    bool Click();
};

/// A slider between `minValue` and `maxValue`; changing the value notifies `onValueChanged`.
class Slider : public Behaviour {
    GANGCITY_TYPE(Slider)
    float value = 0.f;
    float minValue = 0.f;
    float maxValue = 1.f;
    bool interactable = true;
    UIEvent<float> onValueChanged;

    /// Sets the value clamped to the range and notifies when it changed.
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
};

/// A text input field.
class InputField : public Behaviour {
    GANGCITY_TYPE(InputField)
    std::string text;
    int characterLimit = 0;
    bool interactable = true;
    UIEvent<const std::string&> onValueChanged;
    UIEvent<const std::string&> onEndEdit;

    /// Types `value` as the player would (cut to the limit), then ends the edit.
    void Enter(const std::string& value);
};

/// Fades and blocks a UI subtree.
class CanvasGroup : public Behaviour {
    GANGCITY_TYPE(CanvasGroup)
    float alpha = 1.f;
    bool interactable = true;
    bool blocksRaycasts = true;
};

/// A toggle (check box).
class Toggle : public Behaviour {
    GANGCITY_TYPE(Toggle)
    bool isOn = false;
    bool interactable = true;
    UIEvent<bool> onValueChanged;
    void SetIsOn(bool on);
};

}  // namespace engine
