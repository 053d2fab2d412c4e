/*
 * Answers a trigger contact by the other object's tag: it switches that object off and calls the
 * matching reward. The three flags decide which branches apply, tried in the order delivery point,
 * character's cash, vehicle pickups. Objects with other tags stay as they are.
 */
#include "missions/triggershandler.hpp"

#include "core/game_manager.hpp"
#include "missions/call_mission_handler.hpp"
#include "platform/game_object.hpp"
#include "platform/physics/collider.hpp"
#include "platform/render.hpp"
#include "vehicles/motor_bike_handler.hpp"
#include "vehicles/vechicle_manager.hpp"

namespace game {

namespace {

constexpr float kPickEffectHeight = 0.75f;

void PlayPickEffect(GameManager& gm, const engine::GameObject& pickup) {
    if (!gm.CashPickparticle) return;
    // One shared effect object is moved to 0.75 above the pickup and played again, so no new one
    // is created per pickup.
    gm.CashPickparticle->transform().SetPosition(pickup.transform().position() + glm::vec3(0.f, kPickEffectHeight, 0.f));
    if (auto* effect = gm.CashPickparticle->GetComponentInChildren<engine::ParticleSystem>(true)) effect->Play();
}

}  // namespace

GANGCITY_DESCRIBE(Triggershandler, engine::Behaviour) {
    t.Field("Player", &Triggershandler::Player)
        .Field("Vehicle", &Triggershandler::Vehicle)
        .Field("lvl4vehicle", &Triggershandler::lvl4vehicle);
}

bool Triggershandler::CarriesPlayer() const {
    // A VechicleManager settles the answer even when its PlayerIn is false; the motorbike handler
    // is asked only on objects without one.
    if (const auto* car = gameObject().GetComponent<VechicleManager>()) return car->PlayerIn;
    const auto* bike = gameObject().GetComponent<MotorBikeHandler>();
    return bike && bike->PlayerIn;
}

void Triggershandler::OnTriggerEnter(engine::Collider& other) {
    engine::GameObject& object = other.gameObject();
    // A pickup taken a moment ago by another collider of the same collector pays nothing more.
    if (!object.activeInHierarchy()) return;

    // This branch needs only the story director, so it runs before the game manager is required.
    if (lvl4vehicle && object.CompareTag("Lvl4End")) {
        object.SetActive(false);
        if (CallMissionhandler* director = CallMissionhandler::instance.get()) director->ActiveRewardPanel();
    }

    GameManager* gm = GameManager::Instance.get();
    if (!gm) return;

    if (Player) {
        const bool cash = object.CompareTag("Cash");
        const bool bigCash = object.CompareTag("Cash2");
        if (cash || bigCash) {
            object.SetActive(false);
            if (cash)
                gm->OnPickCash();
            else
                gm->OnPickCash2();
            PlayPickEffect(*gm, object);
            return;
        }
    }

    // A parked or traffic vehicle collects nothing: only the vehicle the player drives or rides pays.
    if (Vehicle && CarriesPlayer()) {
        // Choosing the reward is kept apart from paying it. An unknown tag leaves the pointer
        // null, and the return below then comes before the object is switched off.
        void (GameManager::*pick)() = nullptr;
        if (object.CompareTag("Cash"))
            pick = &GameManager::OnPickCash;
        else if (object.CompareTag("Cash2"))
            pick = &GameManager::OnPickCash2;
        else if (object.CompareTag("Nos"))
            pick = &GameManager::OnPickNos;
        else if (object.CompareTag("Fuel"))
            pick = &GameManager::OnPickFuel;
        if (!pick) return;
        object.SetActive(false);
        (gm->*pick)();
    }
}

}  // namespace game
