/*
 * Turns the first hit by a tagged vehicle into a delayed bounty and a delayed disappearance.
 * OnTriggerEnter picks the delays by the other collider's tag and queues AddBountyPoint and Reset;
 * Onetime then shuts out later hits.
 */
#include "missions/breakable_props.hpp"

#include "core/game_manager.hpp"
#include "platform/log.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/rigidbody.hpp"
#include "vehicles/vechicle_manager.hpp"

namespace game {

namespace {

constexpr float kBountyDelay = 0.5f;
constexpr float kHideAfterCar = 3.f;
constexpr float kHideAfterTankOrHeli = 2.5f;

}  // namespace

GANGCITY_DESCRIBE(BreakableProps, engine::Behaviour) {
    t.Field("Onetime", &BreakableProps::Onetime)
        .Op("AddBountyPoint", &BreakableProps::AddBountyPoint)
        .Op("Reset", &BreakableProps::Reset);
}

void BreakableProps::Start() {
    // A sleeping body is not simulated until something disturbs it, so the prop keeps its placed
    // pose until it is hit.
    if (auto* body = gameObject().GetComponent<engine::Rigidbody>()) body->Sleep();
}

void BreakableProps::OnTriggerEnter(engine::Collider& other) {
    if (Onetime) return;
    GameManager* gm = GameManager::Instance.get();
    if (other.CompareTag("Vehicle")) {
        if (const auto* car = other.gameObject().GetComponentInParent<VechicleManager>()) {
            // The bounty needs the player at the wheel, while hiding does not. At 0.5 s it comes
            // well before Reset deactivates the prop, after 3 s for a car or 2.5 s for a tank or
            // helicopter.
            if (car->PlayerIn) Invoke(&BreakableProps::AddBountyPoint, kBountyDelay);
            Invoke(&BreakableProps::Reset, kHideAfterCar);
        }
        Onetime = true;
    } else if (other.CompareTag("Tank")) {
        if (gm && gm->InTank) Invoke(&BreakableProps::AddBountyPoint, kBountyDelay);
        Invoke(&BreakableProps::Reset, kHideAfterTankOrHeli);
        Onetime = true;
    } else if (other.CompareTag("Heli")) {
        if (gm && gm->InHeli) Invoke(&BreakableProps::AddBountyPoint, kBountyDelay);
        Invoke(&BreakableProps::Reset, kHideAfterTankOrHeli);
        Onetime = true;
    }
}

void BreakableProps::AddBountyPoint() {
    GameManager* gm = GameManager::Instance.get();
    if (!gm) {
        engine::Log::Info("{}: the scene has no GameManager to pay the bounty", gameObject().name);
        return;
    }
    gm->OnGetBountyPoint();
}

void BreakableProps::Reset() { gameObject().SetActive(false); }

}  // namespace game
