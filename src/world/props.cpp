/*
 * Small behaviours hung on scene objects and run by the engine's callbacks: props that vehicles
 * knock over, followers and movers, timed switches and diagnostics. The describe blocks bind
 * fields and methods to string names, and the callbacks below do the work. Delayed effects are
 * queued with Invoke or a coroutine, except in CureCtrl, which compares game time each frame. The
 * switches use SetActive instead of destroying, so an object can be activated again and its timer
 * starts over in OnEnable. AddRig also reads the shared GameManager to decide whether a hit pays.
 */
#include "world/props.hpp"

#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "core/game_manager.hpp"
#include "platform/engine.hpp"
#include "platform/log.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/physics.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/random.hpp"
#include "vehicles/vechicle_manager.hpp"

namespace game {

GANGCITY_DESCRIBE(AddRig, engine::Behaviour) {
    t.Field("Onetime", &AddRig::Onetime)
        .Op("GiveBountyPoint", &AddRig::GiveBountyPoint)
        .Op("RemoveRigidbody", &AddRig::RemoveRigidbody)
        .Op("Deactivate", &AddRig::Deactivate);
}
GANGCITY_DESCRIBE(OffsetFollower, engine::Behaviour) { t.Field("player", &OffsetFollower::player); }
GANGCITY_DESCRIBE(limit, engine::Behaviour) {
    t.Field("maximumX", &limit::maximumX)
        .Field("maximumZ", &limit::maximumZ)
        .Field("minimumX", &limit::minimumX)
        .Field("minimumZ", &limit::minimumZ);
}
GANGCITY_DESCRIBE(ChangeEmissionTexture, engine::Behaviour) {
    t.Field("changeInterval", &ChangeEmissionTexture::changeInterval)
        .Field("currentIndex", &ChangeEmissionTexture::currentIndex);
}
GANGCITY_DESCRIBE(colorchanger, engine::Behaviour) {
    t.Field("material", &colorchanger::material).Field("x", &colorchanger::x);
}
GANGCITY_DESCRIBE(Runner, engine::Behaviour) {
    t.Field("speed", &Runner::speed).Field("acceleration", &Runner::acceleration);
}
GANGCITY_DESCRIBE(Movement, engine::Behaviour) {}
GANGCITY_DESCRIBE(Rotate, engine::Behaviour) { t.Field("rotateZSpeed", &Rotate::rotateZSpeed); }
GANGCITY_DESCRIBE(CureCtrl, engine::Behaviour) {
    t.Field("m_cureTimeCount", &CureCtrl::m_cureTimeCount).Field("m_cureTime", &CureCtrl::m_cureTime);
}
GANGCITY_DESCRIBE(DeActiveObj, engine::Behaviour) {
    t.Field("timetoOff", &DeActiveObj::timetoOff).Op("Off", &DeActiveObj::Off);
}
GANGCITY_DESCRIBE(DisableObjectAfterSometime, engine::Behaviour) { t.Op("Off", &DisableObjectAfterSometime::Off); }
GANGCITY_DESCRIBE(OffObject, engine::Behaviour) { t.Op("off", &OffObject::off); }
GANGCITY_DESCRIBE(OffThisOBj, engine::Behaviour) { t.Field("Boundary", &OffThisOBj::Boundary); }
GANGCITY_DESCRIBE(DissolveSphere, engine::Behaviour) {
    t.Field("OrginalBody", &DissolveSphere::OrginalBody)
        .Field("OrginalWheels", &DissolveSphere::OrginalWheels)
        .Field("DissolveObject", &DissolveSphere::DissolveObject)
        .Op("ChangBody", &DissolveSphere::ChangBody);
}
GANGCITY_DESCRIBE(demoL, engine::Behaviour) { t.Field("DemoObj", &demoL::DemoObj); }
GANGCITY_DESCRIBE(FrustumCheck, engine::Behaviour) { t.Field("X", &FrustumCheck::X).Field("Y", &FrustumCheck::Y); }
GANGCITY_DESCRIBE(Test, engine::Behaviour) { t.Op("LogName", &Test::LogName); }
GANGCITY_DESCRIBE(LightSettingsGarage, engine::Behaviour) {}

namespace {

constexpr float kPropMass = 6.f;

// An unset reference is skipped, so a scene may leave some of these objects unassigned.
void SetActive(const engine::Ref<engine::GameObject>& object, bool active) {
    if (object) object->SetActive(active);
}

}  // namespace

// ---- knock-down props ----

void AddRig::OnTriggerEnter(engine::Collider& other) {
    // A body on the prop means it is already falling; a second one must not be added, nor the
    // timers queued again.
    if (gameObject().GetComponent<engine::Rigidbody>()) return;
    const engine::GameObject& hitter = other.gameObject();
    const GameManager* gm = GameManager::Instance.get();
    if (hitter.CompareTag("Vehicle")) {
        // The collider may sit on a child of the car, so the search starts at the hitter itself
        // and climbs parent by parent until a VechicleManager turns up.
        const VechicleManager* car = nullptr;
        for (const engine::Transform* t = &hitter.transform(); t && !car; t = t->parent())
            car = t->gameObject().GetComponent<VechicleManager>();
        // Returning here leaves Onetime clear, so a later hit by a real car still counts.
        if (!car) return;
        if (!Onetime) KnockDown(car->PlayerCar);
    } else if (hitter.CompareTag("Tank")) {
        // Without a game manager the prop still falls, but no bounty is paid.
        if (!Onetime) KnockDown(gm && gm->InTank);
    } else if (hitter.CompareTag("Heli")) {
        if (!Onetime) KnockDown(gm && gm->InHeli);
    } else {
        return;
    }
    // Reached only after a vehicle, tank or helicopter hit. It outlasts the rigid body, so a prop
    // that has lost its body is not knocked down a second time.
    Onetime = true;
}

// Queues the whole aftermath at once, counted from the hit: bounty at 0.5 s, prop switched off at
// 3.5 s, body removed at 5 s. The body is due to go after the prop is hidden, so the fall is not
// stopped in view.
void AddRig::KnockDown(bool bounty) {
    if (bounty) Invoke(&AddRig::GiveBountyPoint, 0.5f);
    gameObject().AddComponent<engine::Rigidbody>().SetMass(kPropMass);
    Invoke(&AddRig::RemoveRigidbody, 5.f);
    Invoke(&AddRig::Deactivate, 3.5f);
}

// The manager is looked up when the call runs, half a second after the hit, because it may be gone
// by then.
void AddRig::GiveBountyPoint() {
    if (GameManager* gm = GameManager::Instance.get()) gm->OnGetBountyPoint();
}

void AddRig::RemoveRigidbody() {
    if (auto* body = gameObject().GetComponent<engine::Rigidbody>()) engine::Destroy(body);
}

void AddRig::Deactivate() { gameObject().SetActive(false); }

// ---- followers and movers ----

void OffsetFollower::Update() {
    if (!player) return;
    const glm::vec3 p = player->transform().position();
    transform().SetPosition({p.x + offset.x, transform().position().y, p.z + offset.z});
}

// Clamps x and z and leaves the height alone: with maximumX 50, an x of 63 becomes 50. The minimum
// is tested last, so it wins if the two bounds are crossed. With the default bounds of 0 the
// object is held at x 0, z 0.
void limit::Update() {
    glm::vec3 p = transform().position();
    if (p.x > maximumX) p.x = maximumX;
    if (p.z > maximumZ) p.z = maximumZ;
    if (p.x < minimumX) p.x = minimumX;
    if (p.z < minimumZ) p.z = minimumZ;
    transform().SetPosition(p);
}

void ChangeEmissionTexture::Start() {
    if (!material) material = gameObject().GetComponent<engine::Renderer>();
    // Nothing to cycle through.
    if (emissionTextures.empty()) return;
    StartCoroutine(Cycle());
}

// Waits before the first change, so the texture at the starting index is not applied until the
// cycle wraps: with three textures and currentIndex 0 the order is 1, 2, 0.
engine::Routine ChangeEmissionTexture::Cycle() {
    for (;;) {
        co_await engine::WaitForSeconds{changeInterval};
        // The list may have been emptied during the wait, and the remainder below would then
        // divide by zero.
        if (emissionTextures.empty()) co_return;
        currentIndex = (currentIndex + 1) % static_cast<int>(emissionTextures.size());
        if (material)
            material->material.SetTexture("_EmissionMap", emissionTextures[static_cast<std::size_t>(currentIndex)]);
    }
}

void colorchanger::Start() {
    // An empty palette has no valid index to draw; the body keeps its own colour.
    if (colors.empty()) return;
    x = engine::RandomNumbers::Range(0, static_cast<int>(colors.size()));
    if (carbody) carbody->material.SetColor("_DecalColor", colors[static_cast<std::size_t>(x)]);
}

void Runner::Update() {
    // The last step may pass 1 slightly: 0.99 with acceleration 1 and a 0.02 s frame gives 1.01,
    // and the speed then stays there.
    if (speed < 1.f) speed += acceleration * engine::Time::deltaTime();
    transform().Translate(glm::vec3(0.f, 0.f, 1.f) * speed);
}

void Movement::Update() { transform().Translate(movementVector * engine::Time::deltaTime()); }

void Rotate::Update() {
    const float degrees = rotateZSpeed * engine::Time::deltaTime();
    // Multiplying on the right turns about the object's own z axis, not the world's. At 100
    // degrees a second a 0.02 s frame adds 2 degrees.
    transform().SetRotation(transform().rotation() * glm::angleAxis(glm::radians(degrees), glm::vec3(0.f, 0.f, 1.f)));
}

// ---- timed switches ----

void CureCtrl::Start() {
    transform().SetRotation(transform().rotation() * glm::angleAxis(glm::radians(-90.f), glm::vec3(1.f, 0.f, 0.f)));
    m_cureTimeCount = 3.f;
}

void CureCtrl::OnEnable() { m_cureTime = engine::Time::time(); }

void CureCtrl::Update() {
    // Enabled at 10 s, the object goes off on the first frame later than 13 s.
    if (engine::Time::time() - m_cureTime > m_cureTimeCount) gameObject().SetActive(false);
}

void DeActiveObj::OnEnable() {
    // A call left from an earlier activation must not cut this one short.
    CancelInvoke(&DeActiveObj::Off);
    Invoke(&DeActiveObj::Off, timetoOff);
}

void DeActiveObj::Off() { gameObject().SetActive(false); }

void DisableObjectAfterSometime::OnEnable() {
    // Without this, an object enabled at 0 s and again at 0.6 s would go off at 1 s instead of 1.6
    // s.
    CancelInvoke(&DisableObjectAfterSometime::Off);
    Invoke(&DisableObjectAfterSometime::Off, 1.f);
}

void DisableObjectAfterSometime::Off() { gameObject().SetActive(false); }

void OffObject::off() { gameObject().SetActive(false); }

void OffThisOBj::OnTriggerEnter(engine::Collider& other) {
    if (!other.gameObject().CompareTag("Player")) return;
    SetActive(Boundary, false);
    gameObject().SetActive(false);
}

void DissolveSphere::ChangBody() {
    SetActive(OrginalBody, true);
    SetActive(OrginalWheels, true);
    SetActive(DissolveObject, false);
}

void demoL::Start() { SetActive(DemoObj, true); }

// ---- diagnostics ----

void FrustumCheck::Update() {
    const engine::Camera* camera = engine::Camera::main();
    if (!camera) return;
    const engine::DeviceSettings& device = engine::Engine::Current().device();
    // Pixels become a 0 to 1 fraction; a screen without a size falls back to the centre and avoids
    // dividing by zero.
    const float vx = device.screenWidth > 0 ? X / static_cast<float>(device.screenWidth) : 0.5f;
    const float vy = device.screenHeight > 0 ? Y / static_cast<float>(device.screenHeight) : 0.5f;
    // Half the height of the view one unit in front of the camera; for a 60 degree field of view
    // about 0.577.
    const float halfHeight = std::tan(glm::radians(camera->fieldOfView) * 0.5f);
    const engine::Transform& t = camera->transform();
    // 2v - 1 maps the fraction to -1 at one edge and 1 at the other: X 1440 on a 1920 wide screen
    // gives 0.75, then 0.5, halfway from the centre to the right edge. Y 0 is the bottom edge.
    const glm::vec3 direction = glm::normalize(t.forward() + t.right() * (2.f * vx - 1.f) * halfHeight * camera->aspect() +
                                               t.up() * (2.f * vy - 1.f) * halfHeight);
    engine::RaycastHit hit;
    if (engine::Physics::Raycast(t.position(), direction, hit) && hit.gameObject())
        engine::Log::Info("{}", hit.gameObject()->name);
}

void Test::Start() { Invoke(&Test::LogName, 2.f); }

void Test::LogName() { engine::Log::Info("{}", gameObject().name); }

void LightSettingsGarage::OnEnable() { engine::RenderSettings::SetFog(true); }

// Fog is a global render setting, so this turns it off for the whole scene, whatever it was before
// OnEnable.
void LightSettingsGarage::OnDisable() { engine::RenderSettings::SetFog(false); }

}  // namespace game
