/*
 * A dog follows the player, chases a thrown ball and comes back, moving in fixed physics steps.
 * Two flags hold its state: following, fetching or, with both down, returning. A throw starts in
 * ballThrowing, which may put an advert first; ThrowRoutine then creates the ball and switches to
 * fetching, FetchStep destroys the ball and switches to returning, and ReturnStep goes back to
 * following. `nextBall` stays up from the throw until the return, so one ball is in play at a
 * time.
 */
#include "world/dog_controller.hpp"

#include <algorithm>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "core/game_manager.hpp"
#include "platform/engine.hpp"
#include "platform/kit/online/analytics.hpp"
#include "platform/physics/rigidbody.hpp"
#include "services/admob_handler.hpp"
#include "services/ads_timer_manger.hpp"
#include "services/log_event.hpp"

namespace game {

GANGCITY_DESCRIBE(dogController, engine::Behaviour) {
    using D = dogController;
    t.Field("player", &D::player)
        .Field("distanceFromPlayer", &D::distanceFromPlayer)
        .Field("forwardDistance", &D::forwardDistance)
        .Field("upwardDistance", &D::upwardDistance)
        .Field("walkSpeedThreshold", &D::walkSpeedThreshold)
        .Field("followSpeed", &D::followSpeed)
        .Field("fetchSpeed", &D::fetchSpeed)
        .Field("returnSpeed", &D::returnSpeed)
        .Field("adShow", &D::adShow)
        .Field("height", &D::height)
        .Field("isFollowingPlayer", &D::isFollowingPlayer)
        .Field("isFetchingBall", &D::isFetchingBall)
        .Field("nextBall", &D::nextBall)
        .Field("ball", &D::ball)
        .Op("ballThrowing", &D::ballThrowing)
        .Op("ThrowBall", &D::ThrowBall);
}

namespace {

constexpr glm::vec3 kWorldUp{0.f, 1.f, 0.f};
/// Metres from the ball at which the dog has it, and from the player at which it is back.
constexpr float kPickUpReach = 0.5f;
constexpr float kBackReach = 0.1f;

glm::vec3 MoveTowards(glm::vec3 from, glm::vec3 to, float maxStep) {
    const glm::vec3 d = to - from;
    const float length = glm::length(d);
    // The last step lands exactly on `to` instead of passing it, and the zero test keeps the
    // division below valid. From 5 m away with a step of 0.2 the result is 0.2 m closer.
    if (length <= maxStep || length == 0.f) return to;
    return from + d / length * maxStep;
}

}  // namespace

void dogController::OnEnable() {
    adShow = false;
    // Each activation begins in the following state, whatever the dog was doing before. A
    // `nextBall` left up would block further throws.
    isFollowingPlayer = true;
    isFetchingBall = false;
    nextBall = false;
    // A throw routine of before the deactivation stopped with it; its ball goes too.
    if (ball) engine::Destroy(ball.get());
    ball = nullptr;
}

void dogController::FixedUpdate() {
    if (player) {
        const float dt = engine::Time::fixedDeltaTime();
        if (isFollowingPlayer)
            FollowStep(dt);
        else if (isFetchingBall)
            FetchStep(dt);
        else
            ReturnStep(dt);
    }
    if (mesh && playerMove) mesh->SetEnabled(playerMove->GroundDistance() <= height);
}

float dogController::PlayerSpeed() const {
    if (!player) return 0.f;
    // The length covers all directions, so falling counts as speed too. The movement component is
    // asked only when there is no rigidbody.
    if (const auto* body = player->GetComponent<engine::Rigidbody>()) return glm::length(body->velocity());
    return playerMove ? playerMove->CurrentSpeed() : 0.f;
}

void dogController::Animate(bool walking, bool running) {
    if (!dogAnimator) return;
    dogAnimator->SetBool("IsWalking", walking);
    dogAnimator->SetBool("IsRunning", running);
}

void dogController::FollowStep(float dt) {
    const engine::Transform& p = player->transform();
    const glm::vec3 target =
        p.position() + p.forward() * forwardDistance + p.right() * distanceFromPlayer + p.up() * upwardDistance;
    // This is the share of the remaining gap closed in one step: a followSpeed of 5 at dt 0.02
    // gives 0.1, a tenth of the gap. The clamp stops a large value from carrying the dog past its
    // place.
    const float t = std::clamp(followSpeed * dt, 0.f, 1.f);
    transform().SetPositionAndRotation(glm::mix(transform().position(), target, t), p.rotation());
    const float s = PlayerSpeed();
    if (s >= 0.1f && s < walkSpeedThreshold)
        Animate(true, false);
    else
        Animate(false, s > walkSpeedThreshold);
}

void dogController::FetchStep(float dt) {
    // A ball destroyed elsewhere leaves the dog waiting until it is reactivated.
    if (!ball) return;
    // The pick-up distance below is measured to this raised point, so the height offset cannot
    // keep the dog from reaching the ball.
    const glm::vec3 target = ball->transform().position() + kWorldUp * upwardDistance;
    transform().SetPosition(MoveTowards(transform().position(), target, fetchSpeed * dt));
    Animate(false, true);
    if (glm::distance(transform().position(), target) < kPickUpReach) {
        isFetchingBall = false;
        engine::Destroy(ball.get());
        ball = nullptr;
        isFollowingPlayer = false;
    }
}

void dogController::ReturnStep(float dt) {
    const engine::Transform& p = player->transform();
    const glm::vec3 target = p.position() + p.forward() * forwardDistance + kWorldUp * upwardDistance;
    transform().SetPosition(MoveTowards(transform().position(), target, returnSpeed * dt));
    const glm::vec3 look = p.position() - transform().position();
    // With the dog directly above or below the player there is no heading to turn to, so the old
    // rotation stays.
    if (glm::length(glm::vec2(look.x, look.z)) > 1e-4f) transform().LookAt(p.position());
    Animate(false, true);
    if (glm::distance(transform().position(), target) <= kBackReach) {
        // Clearing `nextBall` lets ThrowBall accept another throw, and clearing `adShow` lets
        // ballThrowing respond again.
        nextBall = false;
        isFollowingPlayer = true;
        isFetchingBall = false;
        adShow = false;
        engine::Engine::Current().Service<engine::Analytics>().Send(std::string(events::kDogCollectBall));
    }
}

void dogController::ballThrowing() {
    GameManager* gm = GameManager::Instance.get();
    AdmobHandler* facade = gm ? gm->admobHandler.get() : nullptr;
    // `adShow` stays up from an advert's request until the dog is back or reactivated, so repeated
    // presses cannot request another. Without an ad handler the press does nothing at all.
    if (adShow || !facade) return;
    const AdsTimerManger* timer = AdsTimerManger::instance.get();
    if (!timer || !timer->canPlayAd) {
        ThrowBall();
        return;
    }
    // The throw is passed along as a callback instead of being started here.
    facade->ShowInt(engine::Delegate::Bind(this, &dogController::ThrowBall), false);
    adShow = true;
    gm->AfterAdShow();
}

void dogController::ThrowBall() {
    if (nextBall || ball) return;
    StartCoroutine(ThrowRoutine());
}

engine::Routine dogController::ThrowRoutine() {
    if (playerAnim) playerAnim->SetTrigger("BallThrow");
    // Raised before the first wait, so further throws are refused during the 0.65 s in which no
    // ball exists yet.
    nextBall = true;
    co_await engine::WaitForSeconds{0.5f};
    if (dogSound) dogSound->Play();
    co_await engine::WaitForSeconds{0.15f};
    // Checked after the waits, because the player may have gone in the meantime.
    if (!player || !ballMould) co_return;
    const engine::Transform& p = player->transform();
    engine::GameObject* thrown =
        engine::Instantiate(ballMould, p.position() + p.forward() * 2.f + kWorldUp, glm::quat(1.f, 0.f, 0.f, 0.f));
    if (!thrown) co_return;
    ball = thrown;
    if (auto* body = thrown->GetComponent<engine::Rigidbody>())
        body->AddForce(p.forward() * 10.f, engine::ForceMode::Impulse);
    // The state changes only once `ball` is set, so the dog keeps following during the wind-up and
    // FetchStep starts with a ball to chase.
    isFollowingPlayer = false;
    isFetchingBall = true;
}

}  // namespace game
