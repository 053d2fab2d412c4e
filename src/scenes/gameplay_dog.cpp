/*
 * Builds the dog as one scene object and hands its controller, through plain fields, what it works
 * with: the character's parts, two animators, the body renderer, the bark sound and the ball
 * prefab. Placement uses the controller's own distances, so the component is added before the pose
 * is set. The dog and its throw button are published in the game manager, where the phone builders
 * read the button while they build.
 */
#include <memory>

#include "core/game_manager.hpp"
#include "platform/audio.hpp"
#include "platform/kit/character/third_person_controller.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/render.hpp"
#include "scenes/gameplay_parts.hpp"
#include "scenes/scene_parts.hpp"
#include "world/dog_controller.hpp"

namespace game::scenes {

namespace {

using engine::GameObject;

constexpr float kBallRadius = 0.15f;
constexpr float kBallMass = 1.f;
constexpr float kBallDrag = 0.5f;

/// The thrown ball: a small sphere its own physics carries.
engine::PrefabRef BallTemplate() {
    auto prefab = std::make_shared<engine::Prefab>();
    prefab->name = "ballMould";
    // Nothing is made in the scene here; the function describes a ball on whatever root it is
    // given.
    prefab->build = [](GameObject& root) {
        auto& body = root.AddComponent<engine::Rigidbody>();
        body.mass = kBallMass;
        body.drag = kBallDrag;
        auto& sphere = root.AddComponent<engine::SphereCollider>();
        sphere.radius = kBallRadius;
        auto& renderer = root.AddComponent<engine::Renderer>();
        renderer.boundsHalfExtents = glm::vec3(kBallRadius);
    };
    return prefab;
}

}  // namespace

void BuildGameplayDog(GameplayContext& ctx) {
    GameManager& gm = ctx.gm;
    GameObject& dog = Object("Dog");
    gm.Dog = &dog;
    auto& controller = dog.AddComponent<dogController>();
    // Without a character the dog is still built, but its player fields and its pose are left
    // untouched.
    if (GameObject* character = gm.Character.get()) {
        controller.player = character;
        controller.playerMove = character->GetComponent<engine::ThirdPersonController>();
        controller.playerAnim = character->GetComponent<engine::Animator>();
        // This fallback guarantees an animator, while playerMove can stay null if the character
        // has no such controller.
        if (!controller.playerAnim) controller.playerAnim = &character->AddComponent<engine::Animator>();
        const engine::Transform& p = character->transform();
        // The offsets run along the character's own axes, so the dog keeps its side whichever way
        // the character faces.
        dog.transform().SetPositionAndRotation(p.position() + p.forward() * controller.forwardDistance +
                                                   p.right() * controller.distanceFromPlayer +
                                                   p.up() * controller.upwardDistance,
                                               p.rotation());
    }
    controller.dogAnimator = &dog.AddComponent<engine::Animator>();
    GameObject& body = Object("DogMesh", &dog);
    auto& mesh = body.AddComponent<engine::Renderer>();
    mesh.boundsHalfExtents = {0.25f, 0.35f, 0.5f};
    controller.mesh = &mesh;
    auto& bark = dog.AddComponent<engine::AudioSource>();
    bark.clip = "dog_bark";
    bark.playOnAwake = false;
    controller.dogSound = &bark;
    controller.ballMould = BallTemplate();

    GameObject* hud = gm.HUDCanvas.get();
    auto& button = ButtonFor("BallThrowBtn", hud, &controller, &dogController::ballThrowing);
    gm.BallThrowBtn = &button.gameObject();
}

}  // namespace game::scenes
