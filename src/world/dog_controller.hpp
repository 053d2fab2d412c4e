#pragma once

#include "platform/audio.hpp"
#include "platform/behaviour.hpp"
#include "platform/game_object.hpp"
#include "platform/kit/character/third_person_controller.hpp"
#include "platform/object.hpp"
#include "platform/reflect.hpp"
#include "platform/render.hpp"
#include "platform/routine.hpp"

namespace game {

/// The pet dog: trots beside and ahead of the player; the ball-throw button throws a ball (after a gated
/// interstitial when one is due) that the dog runs to, picks up and brings back. One ball at a time.
class dogController : public engine::Behaviour {
    GANGCITY_TYPE(dogController)
    using GO = engine::Ref<engine::GameObject>;

    GO player;
    engine::Ref<engine::Animator> playerAnim;
    float distanceFromPlayer = 2.f;
    float forwardDistance = 2.f;
    float upwardDistance = 1.f;
    float walkSpeedThreshold = 1.f;
    float followSpeed = 5.f;
    float fetchSpeed = 10.f;
    float returnSpeed = 5.f;
    engine::Ref<engine::Animator> dogAnimator;
    engine::PrefabRef ballMould;
    engine::Ref<engine::AudioSource> dogSound;
    bool adShow = false;
    /// Ground distance above which the dog is hidden, metres.
    float height = 4.f;

    // Run-time state (read by scripts).
    bool isFollowingPlayer = true;
    bool isFetchingBall = false;
    /// A throw is under way: set when it starts, cleared when the dog is back.
    bool nextBall = false;
    /// The ball in flight or on the ground.
    GO ball;
    /// The character controller of the player, read for its distance to the ground.
    engine::Ref<engine::ThirdPersonController> playerMove;
    /// The dog's visible body.
    engine::Ref<engine::Renderer> mesh;

    void OnEnable() override;
    void FixedUpdate() override;

    /// The ball-throw button.
    void ballThrowing();
    /// The throw itself (the continuation of the interstitial).
    void ThrowBall();

private:
    engine::Routine ThrowRoutine();
    void FollowStep(float dt);
    void FetchStep(float dt);
    void ReturnStep(float dt);
    [[nodiscard]] float PlayerSpeed() const;
    void Animate(bool walking, bool running);
};

}  // namespace game
