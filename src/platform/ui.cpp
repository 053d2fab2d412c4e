/*
 * Describes the UI components for reflection and carries out what the player does to them. The
 * notifying setters store the new value before they invoke the listeners, so a listener reads the
 * new state. Click stores nothing: it runs onClick if IsClickable agrees.
 */
#include "platform/ui.hpp"

#include <algorithm>
#include <cmath>

#include "platform/game_object.hpp"

namespace engine {

GANGCITY_DESCRIBE(Text, Behaviour) { t.Field("text", &Text::text); }

GANGCITY_DESCRIBE(Image, Behaviour) {
    t.Field("fillAmount", &Image::fillAmount).Field("sprite", &Image::sprite);
}

GANGCITY_DESCRIBE(Button, Behaviour) {
    t.Field("interactable", &Button::interactable).Op("Click", &Button::Click);
}

GANGCITY_DESCRIBE(Slider, Behaviour) {
    t.Field("value", &Slider::value)
        .Field("minValue", &Slider::minValue)
        .Field("maxValue", &Slider::maxValue)
        .Op("SetValue", &Slider::SetValue);
}

GANGCITY_DESCRIBE(InputField, Behaviour) { t.Field("text", &InputField::text).Op("Enter", &InputField::Enter); }

GANGCITY_DESCRIBE(CanvasGroup, Behaviour) {
    t.Field("alpha", &CanvasGroup::alpha)
        .Field("interactable", &CanvasGroup::interactable)
        .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
}

GANGCITY_DESCRIBE(Toggle, Behaviour) { t.Field("isOn", &Toggle::isOn).Op("SetIsOn", &Toggle::SetIsOn); }

// Climbs from the button's own object to the root: one enabled group that refuses is enough, and
// disabled groups are skipped.
bool Button::IsClickable() const {
    if (!interactable || !enabled() || !gameObject().activeInHierarchy()) return false;
    for (const Transform* tr = &transform(); tr; tr = tr->parent())
        for (CanvasGroup* g : tr->gameObject().GetComponents<CanvasGroup>())
            if (g->enabled() && (!g->interactable || !g->blocksRaycasts)) return false;
    return true;
}

bool Button::Click() {
    if (!IsClickable()) return false;
    onClick.Invoke();
    return true;
}

namespace {

// What the control can hold: a value within its range. NaN, which a drag can never produce, is taken
// as the lowest value rather than stored.
float SliderValue(float v, float lo, float hi) { return std::isnan(v) ? lo : std::clamp(v, lo, hi); }

}  // namespace

// Compares after clamping: at 1 in a range of 0 to 1, SetValue(5) notifies nobody. minValue must
// not exceed maxValue, as std::clamp requires.
void Slider::SetValue(float v) {
    const float clamped = SliderValue(v, minValue, maxValue);
    if (clamped == value) return;
    value = clamped;
    onValueChanged.Invoke(value);
}

void Slider::SetValueWithoutNotify(float v) { value = SliderValue(v, minValue, maxValue); }

// The limit counts bytes, 0 or less meaning none; both events run even when the text stays the
// same.
void InputField::Enter(const std::string& v) {
    text = characterLimit > 0 && static_cast<int>(v.size()) > characterLimit ? v.substr(0, characterLimit) : v;
    onValueChanged.Invoke(text);
    onEndEdit.Invoke(text);
}

// The early return stops a listener that sets the same state again from recursing.
void Toggle::SetIsOn(bool on) {
    if (isOn == on) return;
    isOn = on;
    onValueChanged.Invoke(isOn);
}

}  // namespace engine
