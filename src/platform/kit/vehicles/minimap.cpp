/*
 * Turns the objects around a chosen camera into a sorted list of flat map markers. Enabled items
 * sit in a registry; a refresh walks it, projects each item through the shown camera, drops or
 * pins those outside the view and rebuilds the list from nothing. Headings share one convention,
 * degrees clockwise from world +z, so an object's heading and the map's can simply be subtracted.
 * The size multiplier lives in the engine's services, which lets the full-screen controller
 * enlarge markers without holding a reference to a Minimap.
 */
#include "platform/kit/vehicles/minimap.hpp"

#include <algorithm>
#include <cmath>

#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/kit/vehicles/component_registry.hpp"
#include "platform/kit/vehicles/vehicle_follow_camera.hpp"
#include "platform/log.hpp"

namespace engine {

namespace {

/// The engine-wide settings shared by every minimap.
struct MinimapSettings {
    float globalSizeMultiplier = 1.f;
};

}  // namespace

GANGCITY_DESCRIBE(MinimapCamera, Behaviour) {
    t.Field("size", &MinimapCamera::size)
        .Field("rotateWithTarget", &MinimapCamera::rotateWithTarget)
        .Op("heading", &MinimapCamera::heading);
}

float MinimapCamera::heading() const {
    return rotateWithTarget ? HeadingDegrees(transform().forward()) : 0.f;
}

// Projects the offset onto the map's up and right axes, ignoring height. With a heading of 90
// (facing +x) and size 80, a point 40 m along +x gives up = 40 and right = 0, so it lands at (0,
// 0.5).
glm::vec2 MinimapCamera::WorldToMap(glm::vec3 world) const {
    const glm::vec3 d = world - transform().position();
    const float h = glm::radians(heading());
    const float up = d.x * std::sin(h) + d.z * std::cos(h);
    const float right = d.x * std::cos(h) - d.z * std::sin(h);
    // A size of zero or less would divide by zero or mirror the map, so it counts as 1 m.
    const float half = size > 0.f ? size : 1.f;
    return {right / half, up / half};
}

GANGCITY_DESCRIBE(MinimapItem, Behaviour) {
    t.Field("icon", &MinimapItem::icon)
        .Field("size", &MinimapItem::size)
        .Field("rotateWithObject", &MinimapItem::rotateWithObject)
        .Field("clampToBorder", &MinimapItem::clampToBorder)
        .Field("priority", &MinimapItem::priority);
}

void MinimapItem::OnEnable() {
    ComponentRegistry<MinimapItem>::Current().Add(*this);
}

void MinimapItem::OnDisable() {
    ComponentRegistry<MinimapItem>::Current().Remove(*this);
}

GANGCITY_DESCRIBE(Minimap, Behaviour) {
    t.Field("shownCamera", &Minimap::shownCamera).Op("Refresh", &Minimap::Refresh);
}

float Minimap::GlobalSizeMultiplier() {
    return Engine::Current().Service<MinimapSettings>().globalSizeMultiplier;
}

void Minimap::SetGlobalSizeMultiplier(float multiplier) {
    // Written as a negated comparison so that NaN, which fails every comparison, is refused too.
    if (!(multiplier > 0.f)) {
        Log::Error("Minimap: global size multiplier {} refused (it must be above 0)", multiplier);
        return;
    }
    Engine::Current().Service<MinimapSettings>().globalSizeMultiplier = multiplier;
}

void Minimap::Refresh() {
    // Cleared before the camera check, so a missing or stopped camera leaves an empty map rather
    // than the last frame's markers.
    markers_.clear();
    MinimapCamera* camera = shownCamera.get();
    if (!camera || !camera->IsRunning())
        return;
    const float multiplier = GlobalSizeMultiplier();
    const float mapHeading = camera->heading();
    for (MinimapItem* item : ComponentRegistry<MinimapItem>::Current().items()) {
        glm::vec2 p = camera->WorldToMap(item->transform().position());
        const float extent = std::max(std::abs(p.x), std::abs(p.y));
        bool clamped = false;
        if (extent > 1.f) {
            if (!item->clampToBorder)
                continue;
            // Dividing both coordinates by the larger one keeps the direction from the centre: (2,
            // 0.5) becomes (1, 0.25), on the right border.
            p /= extent;
            clamped = true;
        }
        MinimapMarker m;
        m.item = item;
        m.position = p;
        // The difference is not wrapped: an object at 170 on a map at -170 gives 340, the same
        // turn as -20.
        m.rotation = item->rotateWithObject ? HeadingDegrees(item->transform().forward()) - mapHeading : 0.f;
        m.size = item->size * multiplier;
        m.clamped = clamped;
        markers_.push_back(std::move(m));
    }
    // A stable sort keeps items of equal priority in registry order, so overlapping icons do not
    // swap places through the sort itself.
    std::stable_sort(markers_.begin(), markers_.end(), [](const MinimapMarker& a, const MinimapMarker& b) {
        return a.item->priority < b.item->priority;
    });
}

// Matches by address. The returned pointer points into the marker list, so it must not be kept
// past the next Refresh or OnDisable.
const MinimapMarker* Minimap::FindMarker(const MinimapItem& item) const {
    for (const MinimapMarker& m : markers_)
        if (m.item.get() == &item)
            return &m;
    return nullptr;
}

GANGCITY_DESCRIBE(MinimapFieldOfView, Behaviour) {
    t.Field("viewCamera", &MinimapFieldOfView::viewCamera)
        .Field("length", &MinimapFieldOfView::length)
        .Op("heading", &MinimapFieldOfView::heading)
        .Op("spread", &MinimapFieldOfView::spread);
}

void MinimapFieldOfView::LateUpdate() {
    const Camera* camera = viewCamera.get();
    const Transform& source = camera ? camera->transform() : transform();
    heading_ = HeadingDegrees(source.forward());
    if (camera) {
        // Converts the vertical field of view to a horizontal one; the tangent scales with the
        // aspect ratio, the angle does not. 60 degrees at 16:9 gives about 91.5. Without a camera
        // the spread keeps its last value.
        const float halfV = glm::radians(camera->fieldOfView) * 0.5f;
        spread_ = glm::degrees(2.f * std::atan(std::tan(halfV) * camera->aspect()));
    }
}

GANGCITY_DESCRIBE(MinimapFullscreenMap, Behaviour) {
    t.Field("fullScreenMapObj", &MinimapFullscreenMap::fullScreenMapObj)
        .Field("playerMinimapCamera", &MinimapFullscreenMap::playerMinimapCamera)
        .Field("playerFieldOfView", &MinimapFullscreenMap::playerFieldOfView)
        .Field("beforeFullscreenGlobalSizeMultiplier",
               &MinimapFullscreenMap::beforeFullscreenGlobalSizeMultiplier)
        .Field("fullscreenGlobalSizeMultiplier", &MinimapFullscreenMap::fullscreenGlobalSizeMultiplier)
        .Op("OpenFullscreenMap", &MinimapFullscreenMap::OpenFullscreenMap)
        .Op("CloseFullscreenMap", &MinimapFullscreenMap::CloseFullscreenMap)
        .Op("isOpen", &MinimapFullscreenMap::isOpen);
}

void MinimapFullscreenMap::OpenFullscreenMap() {
    // A second opening would otherwise save the already enlarged multiplier, say 1.5 instead of 1,
    // and closing could not bring the old one back.
    if (open_)
        return;
    open_ = true;
    if (GameObject* panel = fullScreenMapObj.get())
        panel->SetActive(true);
    if (MinimapCamera* camera = playerMinimapCamera.get())
        camera->gameObject().SetActive(true);
    if (MinimapFieldOfView* cone = playerFieldOfView.get())
        cone->SetEnabled(false);
    // The old value must be read before the next line overwrites it.
    beforeFullscreenGlobalSizeMultiplier = Minimap::GlobalSizeMultiplier();
    Minimap::SetGlobalSizeMultiplier(fullscreenGlobalSizeMultiplier);
}

void MinimapFullscreenMap::CloseFullscreenMap() {
    if (!open_)
        return;
    open_ = false;
    if (GameObject* panel = fullScreenMapObj.get())
        panel->SetActive(false);
    if (MinimapCamera* camera = playerMinimapCamera.get())
        camera->gameObject().SetActive(false);
    if (MinimapFieldOfView* cone = playerFieldOfView.get())
        cone->SetEnabled(true);
    Minimap::SetGlobalSizeMultiplier(beforeFullscreenGlobalSizeMultiplier);
}

}  // namespace engine
