#pragma once

#include <glm/glm.hpp>

#include <string>
#include <vector>

#include "platform/behaviour.hpp"
#include "platform/object.hpp"
#include "platform/reflect.hpp"
#include "platform/render.hpp"

namespace engine {

/// The top-down view a minimap shows: a square of `size` metres from centre to edge, centred on its
/// object and, when `rotateWithTarget` is set, turned so that the object's heading points up. Each
/// vehicle and the character carry one; the minimap renderer shows one of them at a time.
class MinimapCamera : public Behaviour {
    GANGCITY_TYPE(MinimapCamera)
    /// Half the side of the square shown, metres.
    float size = 80.f;
    bool rotateWithTarget = true;

    /// The world point in map coordinates: (0, 0) at the centre, ±1 at the edges, +y the way up the map.
    /// Points outside the view give coordinates beyond ±1.
    [[nodiscard]] glm::vec2 WorldToMap(glm::vec3 world) const;
    /// Degrees of the map's up direction from world +z, clockwise seen from above (0 when not rotating).
    [[nodiscard]] float heading() const;
};

/// A marker on the minimap for its object: an icon of `size`, turned with the object's heading when
/// `rotateWithObject` is set. Outside the view it is hidden, or pinned to the border when
/// `clampToBorder` is set. Shown while enabled.
class MinimapItem : public Behaviour {
    GANGCITY_TYPE(MinimapItem)
    std::string icon;
    /// Size on the map, in map units (2 = the map's width), before the global size multiplier.
    float size = 0.08f;
    bool rotateWithObject = true;
    bool clampToBorder = false;
    /// Higher priorities are drawn over lower ones.
    int priority = 0;

    void OnEnable() override;
    void OnDisable() override;
};

/// One drawn marker of the last minimap refresh.
struct MinimapMarker {
    Ref<MinimapItem> item;
    /// Map coordinates, within ±1.
    glm::vec2 position{0.f};
    /// Degrees clockwise from map up.
    float rotation = 0.f;
    /// Map units, global multiplier included.
    float size = 0.f;
    /// Pinned to the border because the object is outside the view.
    bool clamped = false;
};

/// The minimap renderer: draws the markers of every enabled MinimapItem as seen by the minimap camera
/// it shows. The rules switch `shownCamera` to the current vehicle's minimap camera and back. Refreshed
/// every frame in LateUpdate (after the objects have moved); `markers()` holds the result, ordered by
/// priority (lowest first, drawn first).
///
/// The global size multiplier scales every marker of every minimap; the full-screen map enlarges it.
class Minimap : public Behaviour {
    GANGCITY_TYPE(Minimap)
    Ref<MinimapCamera> shownCamera;

    /// Shows `camera`'s view from the next refresh on (null shows nothing).
    void ShowCamera(MinimapCamera* camera) { shownCamera = camera; }
    /// Recomputes `markers()` now.
    void Refresh();
    [[nodiscard]] const std::vector<MinimapMarker>& markers() const { return markers_; }
    /// The marker of `item` in the last refresh, or null when it was not drawn.
    [[nodiscard]] const MinimapMarker* FindMarker(const MinimapItem& item) const;

    /// The marker size multiplier shared by every minimap of the current engine (1 by default).
    [[nodiscard]] static float GlobalSizeMultiplier();
    /// Sets the shared multiplier; values of 0 or less are refused with a log line.
    static void SetGlobalSizeMultiplier(float multiplier);

    void LateUpdate() override { Refresh(); }
    void OnDisable() override { markers_.clear(); }

private:
    std::vector<MinimapMarker> markers_;
};

/// The player's view cone on the minimap: follows the heading of `viewCamera` (or of its own object) and
/// spans the camera's horizontal field of view.
class MinimapFieldOfView : public Behaviour {
    GANGCITY_TYPE(MinimapFieldOfView)
    Ref<Camera> viewCamera;
    /// Length of the cone on the map, map units.
    float length = 0.4f;

    /// Heading of the cone, degrees clockwise from world +z.
    [[nodiscard]] float heading() const { return heading_; }
    /// Full opening angle, degrees.
    [[nodiscard]] float spread() const { return spread_; }

    void LateUpdate() override;

private:
    float heading_ = 0.f;
    float spread_ = 60.f;
};

/// The controller of the full-screen map: opening shows `fullScreenMapObj` and the object of the camera
/// that renders the big map, hides the player's view cone and enlarges the global marker size (saving
/// the old value); closing undoes it. The game extends both operations.
class MinimapFullscreenMap : public Behaviour {
    GANGCITY_TYPE(MinimapFullscreenMap)
    Ref<GameObject> fullScreenMapObj;
    Ref<MinimapCamera> playerMinimapCamera;
    Ref<MinimapFieldOfView> playerFieldOfView;
    /// The global marker size multiplier saved when the map opened.
    float beforeFullscreenGlobalSizeMultiplier = 1.f;
    /// The multiplier while the map is open.
    float fullscreenGlobalSizeMultiplier = 1.5f;

    /// Opens the big map. Opening it while open changes nothing.
    virtual void OpenFullscreenMap();
    /// Closes it and restores the saved multiplier. Closing it while closed changes nothing.
    virtual void CloseFullscreenMap();
    [[nodiscard]] bool isOpen() const { return open_; }

private:
    bool open_ = false;
};

}  // namespace engine
