#pragma once

#include <glm/glm.hpp>

#include <string>
#include <string_view>

#include "platform/behaviour.hpp"
#include "platform/reflect.hpp"

namespace engine {

class ThirdPersonController;

/// The grappling-rope add-on of the character: a throw hooks a point within `maxDistance` and pulls the
/// character to it at `pullSpeed` (no gravity meanwhile); it lets go within `arriveDistance` (or on Release) and the character
/// falls from there. Each throw that hooks uses one charge unless `unlimitedRope` is set; a throw with no
/// charge left, or one that finds nothing to hook, does nothing and uses none.
///
/// The charges are kept in the store under "ropeAmount": read every time the add-on is activated, written
/// on every change. Metres, m/s, seconds of scaled game time.
class GrapplingRope : public Behaviour {
    GANGCITY_TYPE(GrapplingRope)
    static constexpr std::string_view kStoreKey = "ropeAmount";
    /// Charges granted by AddRope.
    static constexpr int kChargesPerGrant = 2;

    /// The character it pulls; the controller on this object or above it when unset.
    Ref<ThirdPersonController> controller;
    /// Charges left.
    int ropeAmount = 0;
    /// Throws use no charge.
    bool unlimitedRope = false;
    float maxDistance = 40.f;
    float pullSpeed = 18.f;
    float arriveDistance = 1.f;
    /// Objects with this tag are the points a throw can hook (roof edges, poles).
    std::string anchorTag = "RopeAnchor";
    /// Half-angle around the aim heading within which a throw finds an anchor, degrees.
    float aimAngle = 35.f;

    /// Sets the charges to 2 (the user interface's rope grant) and stores them.
    void AddRope();
    /// Throws along the aim (the camera rig's view when the character has one, else straight ahead) and
    /// hooks the first surface of the physics world on it within reach; failing that (or without physics)
    /// the anchor object nearest the aim heading within reach and `aimAngle`. False when nothing is there
    /// (one information line), or as for ThrowRopeAt.
    bool ThrowRope();
    /// The anchor a throw would hook now; null when none is in reach.
    [[nodiscard]] GameObject* FindAnchor() const;
    /// Throws at a world point the front end picked (its own ray from the screen). False when out of
    /// reach, out of charges, already pulling, or the character is dead.
    bool ThrowRopeAt(glm::vec3 point);
    /// ThrowRopeAt for scripts.
    bool ThrowRopeAtXYZ(float x, float y, float z) { return ThrowRopeAt({x, y, z}); }
    /// Lets go of the rope.
    void Release();
    /// True from a hooked throw until the character arrives or lets go.
    [[nodiscard]] bool IsPulling() const { return pulling_; }
    /// The point the last hooked throw holds on to (world).
    [[nodiscard]] glm::vec3 AnchorPoint() const { return anchor_; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void Store() const;

    bool pulling_ = false;
    glm::vec3 anchor_{0.f};
};

}  // namespace engine
