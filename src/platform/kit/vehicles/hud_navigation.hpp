#pragma once

#include <glm/glm.hpp>

#include "platform/behaviour.hpp"
#include "platform/object.hpp"
#include "platform/reflect.hpp"
#include "platform/render.hpp"

namespace engine {

/// Where the HUD draws one element's marker, as of the last HUD refresh.
struct HudMarkerState {
    /// Drawn at all (enabled, within range, a player camera exists).
    bool visible = false;
    /// In front of the camera and inside the viewport; otherwise pinned to the edge as an arrow.
    bool onScreen = false;
    /// Viewport coordinates, 0 to 1 (pinned ones lie on the padded edge).
    glm::vec2 viewport{0.5f};
    /// For pinned markers, degrees clockwise from screen up towards the element.
    float arrowAngle = 0.f;
    /// Metres from the player (or the camera when no player is set).
    float distance = 0.f;
};

/// An object the HUD points at with a marker (a mission target, a vehicle): an on-screen marker while in
/// view and an arrow on the screen edge while out of view, each optional, with its distance. The state
/// is filled in by the HudNavigation component every frame.
class HudNavigationElement : public Behaviour {
    GANGCITY_TYPE(HudNavigationElement)
    bool showIndicator = true;
    bool showOffscreenIndicator = true;
    /// Farther than this (metres) the element is not drawn.
    float visibleRange = 1000.f;
    /// The marker sits this far above the object's origin, metres.
    float heightOffset = 1.5f;

    [[nodiscard]] const HudMarkerState& state() const { return state_; }

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class HudNavigation;
    HudMarkerState state_;
};

/// The HUD marker component: projects every enabled HudNavigationElement through `playerCamera` each
/// frame (in LateUpdate, after the cameras have moved). The rules switch `playerCamera` to the camera of
/// the player's current situation. Without a camera no marker is drawn.
class HudNavigation : public Behaviour {
    GANGCITY_TYPE(HudNavigation)
    Ref<Camera> playerCamera;
    /// Distances are measured from this object; from the camera when unset.
    Ref<GameObject> playerController;
    /// Edge arrows keep this far (viewport units) from the screen border.
    float edgePadding = 0.05f;

    /// Switches the camera the markers are projected through (null hides them).
    void ChangePlayerCamera(Camera* camera) { playerCamera = camera; }
    /// Recomputes every element's state now.
    void Refresh();

    void LateUpdate() override { Refresh(); }
};

}  // namespace engine
