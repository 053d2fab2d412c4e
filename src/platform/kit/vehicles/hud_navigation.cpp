/*
 * Works out where the marker of each enabled navigation element belongs on the screen. Elements
 * enter and leave a shared registry as they are enabled and disabled, and Refresh walks that
 * registry, projects each one through the player camera and writes the result into the element for
 * the HUD to read.
 */
#include "platform/kit/vehicles/hud_navigation.hpp"

#include <algorithm>
#include <cmath>

#include "platform/game_object.hpp"
#include "platform/kit/vehicles/component_registry.hpp"

namespace engine {

GANGCITY_DESCRIBE(HudNavigationElement, Behaviour) {
    t.Field("showIndicator", &HudNavigationElement::showIndicator)
        .Field("showOffscreenIndicator", &HudNavigationElement::showOffscreenIndicator)
        .Field("visibleRange", &HudNavigationElement::visibleRange)
        .Field("heightOffset", &HudNavigationElement::heightOffset);
}

void HudNavigationElement::OnEnable() {
    ComponentRegistry<HudNavigationElement>::Current().Add(*this);
}

void HudNavigationElement::OnDisable() {
    ComponentRegistry<HudNavigationElement>::Current().Remove(*this);
    // Refresh no longer visits an unregistered element, so without this its last marker would stay
    // marked visible.
    state_ = HudMarkerState{};
}

GANGCITY_DESCRIBE(HudNavigation, Behaviour) {
    t.Field("playerCamera", &HudNavigation::playerCamera)
        .Field("playerController", &HudNavigation::playerController)
        .Field("edgePadding", &HudNavigation::edgePadding)
        .Op("Refresh", &HudNavigation::Refresh);
}

void HudNavigation::Refresh() {
    Camera* camera = playerCamera.get();
    const GameObject* player = playerController.get();
    for (HudNavigationElement* e : ComponentRegistry<HudNavigationElement>::Current().items()) {
        // Starting from a fresh state means that with no camera each element is stored as not
        // visible.
        HudMarkerState s;
        if (camera) {
            const glm::vec3 point = e->transform().position() + glm::vec3(0.f, e->heightOffset, 0.f);
            const glm::vec3 from = player ? player->transform().position() : camera->transform().position();
            s.distance = glm::distance(from, point);
            const glm::vec3 local = camera->transform().InverseTransformPoint(point);
            const glm::vec3 v = camera->WorldToViewportPoint(point);
            // The depth test is needed because a point behind the camera can still project to
            // coordinates between 0 and 1.
            s.onScreen =
                local.z >= camera->nearClipPlane && v.x >= 0.f && v.x <= 1.f && v.y >= 0.f && v.y <= 1.f;
            if (s.onScreen) {
                s.viewport = {v.x, v.y};
            } else {
                // Behind the camera the projection flips; the unprojected offset still points the right way.
                const float halfH = std::tan(glm::radians(camera->fieldOfView) * 0.5f);
                // Scaled so that 1 is the viewport's edge on either axis, for a point in front of
                // the camera.
                glm::vec2 dir{local.x / (halfH * camera->aspect()), local.y / halfH};
                // A point on the camera's axis, such as one straight behind, has no sideways
                // direction, so its arrow points down.
                if (glm::length(dir) < 1e-6f)
                    dir = {0.f, -1.f};
                const float edge = 0.5f - std::clamp(edgePadding, 0.f, 0.5f);
                // Stretches the larger component to the padded edge. With padding 0.05, `edge` is
                // 0.45; a direction of (2, 1) gives scale 0.225 and viewport (0.95, 0.725).
                const float scale = edge / std::max(std::abs(dir.x), std::abs(dir.y));
                s.viewport = glm::vec2(0.5f) + dir * scale;
                // Passing x before y measures clockwise from up: (1, 0) gives 90 degrees and (-1,
                // 0) gives -90.
                s.arrowAngle = glm::degrees(std::atan2(dir.x, dir.y));
            }
            s.visible =
                s.distance <= e->visibleRange && (s.onScreen ? e->showIndicator : e->showOffscreenIndicator);
        }
        e->state_ = s;
    }
}

}  // namespace engine
