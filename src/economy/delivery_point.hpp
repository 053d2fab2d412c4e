#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/game_object.hpp"
#include "platform/reflect.hpp"

namespace game {

/// A point next to the player where a delivered vehicle is created: a child of the player's object that
/// is let go while a delivery is under way (so it stays where the delivery began) and taken back after.
/// It remembers its pose in the player's frame when the scene starts, so taking it back puts it at the
/// same place beside the player however far the player walked meanwhile.
class DeliveryPoint : public engine::Behaviour {
    GANGCITY_TYPE(DeliveryPoint)

    void Awake() override;

    /// Lets the point go from its parent; it keeps its world pose. Nothing when it has no parent.
    void Detach();
    /// Makes the point a child of `player` again at its remembered pose in the player's frame.
    void AttachTo(engine::GameObject& player);
    [[nodiscard]] bool IsAttached() const;

    /// Nothing stands within 9 m of `point` along its forward-plus-right diagonal, 0.5 m above it (trigger
    /// volumes do not count).
    [[nodiscard]] static bool IsFree(const engine::Transform& point);
    /// Detaches `point` when it carries a DeliveryPoint, else lets it go from its parent.
    static void Detach(const engine::Ref<engine::GameObject>& point);
    /// Attaches `point` to `player` (both may be null: then nothing happens).
    static void Attach(const engine::Ref<engine::GameObject>& point, const engine::Ref<engine::GameObject>& player);

private:
    glm::vec3 homePosition_{0.f};
    glm::quat homeRotation_{1.f, 0.f, 0.f, 0.f};
    bool remembered_ = false;
};

}  // namespace game
