/*
 * Registers the control's state and pointer operations with the reflection system under their text
 * names.
 */
#include "platform/kit/touch_control.hpp"

namespace engine {

GANGCITY_DESCRIBE(TouchControl, Behaviour) {
    t.Field("pressed", &TouchControl::pressed)
        .Field("input", &TouchControl::input)
        .Op("PointerDown", &TouchControl::PointerDown)
        .Op("PointerUp", &TouchControl::PointerUp);
}

}  // namespace engine
