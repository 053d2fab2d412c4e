/*
 * Car and motorbike wrecks share one sequence: play the crash clip, detach the wheels and push
 * them away from the wreck's position, then wait in a coroutine and destroy everything. Wheels
 * that were thrown are collected in a list and handed to the coroutine, because once detached they
 * no longer go away with the wreck.
 */
#include "missions/destroyed_vehicle.hpp"

#include <glm/glm.hpp>

#include "platform/audio.hpp"
#include "platform/physics/rigidbody.hpp"

namespace game {

namespace {

// Right-hand wheels get the larger value and so a slightly steeper push than the left-hand ones.
constexpr float kRightUpwardsModifier = 0.3f;
constexpr float kLeftUpwardsModifier = 0.2f;
constexpr float kWreckLifetime = 4.5f;

using GO = engine::Ref<engine::GameObject>;

void PlayCrash(engine::GameObject& wreck, const std::string& clip) {
    if (clip.empty()) return;
    if (auto* source = wreck.GetComponent<engine::AudioSource>()) source->PlayOneShot(clip);
}

/// Detaches `wheel` from the wreck and throws it; returns whether there was a wheel.
bool ThrowWheel(const GO& wheel, glm::vec3 origin, float force, float radius, float upwardsModifier) {
    if (!wheel) return false;
    wheel->transform().SetParent(nullptr);
    // A wheel without a rigidbody is not pushed, but it is detached all the same and still
    // reported, so it gets cleaned up.
    if (auto* body = wheel->GetComponent<engine::Rigidbody>())
        AddExplosionForce(*body, force, origin, radius, upwardsModifier);
    return true;
}

void DestroyAll(engine::GameObject& wreck, const std::vector<GO>& thrown) {
    // A wheel may already have been destroyed during the wait, hence the check.
    for (const GO& wheel : thrown)
        if (wheel) engine::Destroy(wheel.get());
    engine::Destroy(&wreck);
}

}  // namespace

void AddExplosionForce(engine::Rigidbody& body, float force, glm::vec3 origin, float radius, float upwardsModifier) {
    const glm::vec3 centre = body.worldCenterOfMass();
    const float distance = glm::distance(centre, origin);
    // A radius of zero or less means no limit: every body gets the full force.
    if (radius > 0.f && distance > radius) return;
    // With force 500 and radius 3, a body 1.5 m away is pushed with 250.
    const float falloff = radius > 0.f ? 1.f - distance / radius : 1.f;
    // Only the direction uses the lowered origin; the falloff keeps the real distance. A wheel 1 m
    // to the side with a modifier of 0.3 is pushed along (1, 0.3), about 17 degrees upwards.
    glm::vec3 direction = centre - (origin - glm::vec3(0.f, upwardsModifier, 0.f));
    const float length = glm::length(direction);
    // A body right at the lowered point has no direction to normalise, so it goes straight up.
    direction = length > 1e-5f ? direction / length : glm::vec3(0.f, 1.f, 0.f);
    body.AddForce(direction * force * falloff, engine::ForceMode::Force);
}

GANGCITY_DESCRIBE(Destroyedvehicle, engine::Behaviour) {
    t.Field("explosionForce", &Destroyedvehicle::explosionForce)
        .Field("explosionRadius", &Destroyedvehicle::explosionRadius)
        .Field("soundDsrty", &Destroyedvehicle::soundDsrty);
}

void Destroyedvehicle::Start() {
    PlayCrash(gameObject(), soundDsrty);
    const glm::vec3 origin = transform().position();
    std::vector<GO> thrown;
    for (const GO& wheel : Rightwheels)
        if (ThrowWheel(wheel, origin, explosionForce, explosionRadius, kRightUpwardsModifier)) thrown.push_back(wheel);
    for (const GO& wheel : LeftWheels)
        if (ThrowWheel(wheel, origin, explosionForce, explosionRadius, kLeftUpwardsModifier)) thrown.push_back(wheel);
    StartCoroutine(RemoveWreck(std::move(thrown)));
}

// The list is taken by value so that the coroutine owns it across the wait, after Start has
// returned.
engine::Routine Destroyedvehicle::RemoveWreck(std::vector<GO> thrown) {
    co_await engine::WaitForSeconds{kWreckLifetime};
    DestroyAll(gameObject(), thrown);
}

GANGCITY_DESCRIBE(DestroyedBike, engine::Behaviour) {
    t.Field("Rightwheels", &DestroyedBike::Rightwheels)
        .Field("LeftWheels", &DestroyedBike::LeftWheels)
        .Field("explosionForce", &DestroyedBike::explosionForce)
        .Field("explosionRadius", &DestroyedBike::explosionRadius)
        .Field("soundDsrty", &DestroyedBike::soundDsrty);
}

void DestroyedBike::Start() {
    PlayCrash(gameObject(), soundDsrty);
    const glm::vec3 origin = transform().position();
    std::vector<GO> thrown;
    if (ThrowWheel(Rightwheels, origin, explosionForce, explosionRadius, kRightUpwardsModifier))
        thrown.push_back(Rightwheels);
    if (ThrowWheel(LeftWheels, origin, explosionForce, explosionRadius, kLeftUpwardsModifier))
        thrown.push_back(LeftWheels);
    StartCoroutine(RemoveWreck(std::move(thrown)));
}

engine::Routine DestroyedBike::RemoveWreck(std::vector<GO> thrown) {
    co_await engine::WaitForSeconds{kWreckLifetime};
    DestroyAll(gameObject(), thrown);
}

}  // namespace game
