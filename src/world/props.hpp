#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/behaviour.hpp"
#include "platform/game_object.hpp"
#include "platform/object.hpp"
#include "platform/reflect.hpp"
#include "platform/render.hpp"
#include "platform/routine.hpp"

namespace engine {
class Collider;
}

namespace game {

/// A street prop a vehicle knocks over: it falls under its own rigid body, vanishes 3.5 s later, and pays
/// a bounty point when the player's own car, tank or helicopter hit it. Only the first hit counts.
class AddRig : public engine::Behaviour {
    GANGCITY_TYPE(AddRig)
    /// The prop has been hit.
    bool Onetime = false;

    void OnTriggerEnter(engine::Collider& other) override;
    void GiveBountyPoint();
    void RemoveRigidbody();
    void Deactivate();

private:
    void KnockDown(bool bounty);
};

/// Keeps its object at the player's x and z plus `offset` (own height kept).
class OffsetFollower : public engine::Behaviour {
    GANGCITY_TYPE(OffsetFollower)
    engine::Ref<engine::GameObject> player;
    glm::vec3 offset{0.f};
    void Update() override;
};

/// Keeps its object inside a box of x and z.
class limit : public engine::Behaviour {
    GANGCITY_TYPE(limit)
    float maximumX = 0.f;
    float maximumZ = 0.f;
    float minimumX = 0.f;
    float minimumZ = 0.f;
    void Update() override;
};

/// Cycles the emission texture of its object's material every `changeInterval` s.
class ChangeEmissionTexture : public engine::Behaviour {
    GANGCITY_TYPE(ChangeEmissionTexture)
    std::vector<std::string> emissionTextures;
    float changeInterval = 2.f;
    int currentIndex = 0;
    /// The renderer whose material it changes (the one on its object).
    engine::Ref<engine::Renderer> material;
    void Start() override;

private:
    engine::Routine Cycle();
};

/// Paints a car body in one colour picked at random.
class colorchanger : public engine::Behaviour {
    GANGCITY_TYPE(colorchanger)
    std::vector<glm::vec4> colors;
    engine::Ref<engine::Renderer> carbody;
    /// The material slot painted (the renderers of this engine have one, slot 0).
    int material = 0;
    int x = 0;
    void Start() override;
};

/// Moves its object along world forward, `speed` units a frame, speeding up to 1.
class Runner : public engine::Behaviour {
    GANGCITY_TYPE(Runner)
    float speed = 0.01f;
    float acceleration = 1.f;
    void Update() override;
};

/// Moves its object by `movementVector` units a second.
class Movement : public engine::Behaviour {
    GANGCITY_TYPE(Movement)
    glm::vec3 movementVector{0.f};
    void Update() override;
};

/// Spins its object about its own forward axis.
class Rotate : public engine::Behaviour {
    GANGCITY_TYPE(Rotate)
    float rotateZSpeed = 100.f;
    void Update() override;
};

/// An effect that lives 3 s of game time after each activation.
class CureCtrl : public engine::Behaviour {
    GANGCITY_TYPE(CureCtrl)
    float m_cureTimeCount = 3.f;
    /// Game time of the last activation.
    float m_cureTime = 0.f;
    void Start() override;
    void OnEnable() override;
    void Update() override;
};

/// Switches its object off `timetoOff` s after each activation.
class DeActiveObj : public engine::Behaviour {
    GANGCITY_TYPE(DeActiveObj)
    float timetoOff = 1.f;
    void OnEnable() override;
    void Off();
};

/// Switches its object off 1 s after each activation.
class DisableObjectAfterSometime : public engine::Behaviour {
    GANGCITY_TYPE(DisableObjectAfterSometime)
    void OnEnable() override;
    void Off();
};

/// A button's target: `off` switches its object off.
class OffObject : public engine::Behaviour {
    GANGCITY_TYPE(OffObject)
    void off();
};

/// The player walking in switches `Boundary` and this object off.
class OffThisOBj : public engine::Behaviour {
    GANGCITY_TYPE(OffThisOBj)
    engine::Ref<engine::GameObject> Boundary;
    void OnTriggerEnter(engine::Collider& other) override;
};

/// `ChangBody` swaps the dissolve effect for the real body and wheels.
class DissolveSphere : public engine::Behaviour {
    GANGCITY_TYPE(DissolveSphere)
    engine::Ref<engine::GameObject> OrginalBody;
    engine::Ref<engine::GameObject> OrginalWheels;
    engine::Ref<engine::GameObject> DissolveObject;
    void ChangBody();
};

/// Shows `DemoObj` before its first frame.
class demoL : public engine::Behaviour {
    GANGCITY_TYPE(demoL)
    engine::Ref<engine::GameObject> DemoObj;
    void Start() override;
};

/// Diagnostics: logs, every frame, the first object the main camera sees through screen point (X, Y).
class FrustumCheck : public engine::Behaviour {
    GANGCITY_TYPE(FrustumCheck)
    float X = 0.f;
    float Y = 0.f;
    void Update() override;
};

/// Diagnostics: logs its object's name 2 s after start.
class Test : public engine::Behaviour {
    GANGCITY_TYPE(Test)
    void Start() override;
    void LogName();
};

/// The garage's fog: on while its object is active.
class LightSettingsGarage : public engine::Behaviour {
    GANGCITY_TYPE(LightSettingsGarage)
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace game
