/*
 * Adds the parts that affect what the player sees: culling distances, turning speed camera heads,
 * camera zones, the slow-motion jump, cones and the garage's light settings. The city's data says
 * where the volumes stand, and the GameManager supplies the cameras they act on; without a city
 * the heads and props are left out. The speed camera posts must already exist, because the heads
 * are hung on objects found by name.
 */
#include <glm/glm.hpp>

#include <string>

#include "core/game_manager.hpp"
#include "platform/kit/vehicles/car_camera.hpp"
#include "platform/physics/collider.hpp"
#include "platform/render.hpp"
#include "scenes/city/city_data.hpp"
#include "scenes/gameplay_parts.hpp"
#include "scenes/scene_parts.hpp"
#include "world/camera_behaviours.hpp"
#include "world/props.hpp"

namespace game::scenes {

namespace {

using engine::GameObject;

// The culling layers the camera tables name: street furniture, the pet, traffic signs and heads.
constexpr int kLayerStreetProps = 26;
constexpr int kLayerPet = 20;
constexpr int kLayerRoadside = 21;

// Places a trigger box from the area's centre, size and yaw, and returns the object so the caller
// can add the behaviour that reacts to it.
GameObject& Volume(const CityArea& a, GameObject* parent = nullptr, bool active = true) {
    GameObject& o = Object(a.name, parent, active);
    o.transform().SetPositionAndRotation(a.center, Yaw(a.yaw));
    Box(o, a.size, glm::vec3(0.f), true);
    return o;
}

// A null reference is passed over, so callers need no test of their own.
template <typename T>
void AddTo(const engine::Ref<GameObject>& object) {
    if (object) object->AddComponent<T>();
}

/// Culling distances on the player's cameras by the device's memory, and the helicopter camera's own.
void BuildCulling(GameManager& gm) {
    AddTo<CameraCullDistance>(gm.CharacterCameraMain);
    if (gm.QorCam) gm.QorCam->gameObject().AddComponent<CameraCullDistance>();
    if (gm.bikecamera) gm.bikecamera->gameObject().AddComponent<CameraCullDistance>();
    if (gm.HeliCamera)
        if (engine::Transform* heliCam = gm.HeliCamera->transform().Find("HeliCam"))
            heliCam->gameObject().AddComponent<HeliCameraCullDistance>();
}

/// Each speed camera's head turns towards the driving player, except while the player is in its zone.
void BuildSpeedCameraHeads(GameplayContext& ctx) {
    if (!ctx.city) return;
    engine::GameObject* character = ctx.gm.Character.get();
    for (const CitySpeedCamera& c : ctx.city->speedCameras) {
        engine::GameObject* post = engine::Engine::Current().FindObject(c.name);
        // A camera whose post is not in the scene gets no head.
        if (!post) continue;
        GameObject& head = Child("Head", *post, {0.f, 4.f, 0.f});
        head.layer = kLayerRoadside;
        // The trigger's centre is given in the world, but a collider's offset is local, so it is
        // converted once the head is in place. For an unturned, unscaled head at (10, 4, 0), a
        // centre of (10, 1, 8) becomes (0, -3, 8).
        Box(head, c.trigger.size, head.transform().InverseTransformPoint(c.trigger.center), true);
        auto& rotate = head.AddComponent<RotateItself>();
        rotate.player = character;
        rotate.updateInterval = 2.f;
    }
}

/// The city's props: camera zones, the slow-motion jump and the cones.
void BuildProps(GameplayContext& ctx) {
    if (!ctx.city) return;
    GameManager& gm = ctx.gm;
    engine::CarCamera* carCamera = gm.Vehicle_Camera ? gm.Vehicle_Camera->GetComponent<engine::CarCamera>() : nullptr;
    GameObject& root = Object("Props");
    GameObject* animCamera = nullptr;
    // Remembers the latest start volume so that an end volume can point back to it. The order of
    // the city's props therefore matters: an end listed before its start gets no `EnableTrigger`.
    EnableAimCam* slowStart = nullptr;
    for (const CityArea& a : ctx.city->props) {
        if (a.kind == "cameraUp") {
            Volume(a, &root).AddComponent<handleCamMovingUp>().cam = carCamera;
        } else if (a.kind == "cameraDown") {
            Volume(a, &root).AddComponent<handleCamMovingDown>().cam = carCamera;
        } else if (a.kind == "slowMotionStart" || a.kind == "slowMotionEnd") {
            // The slow-motion camera is made at the first volume that needs it and shared by the
            // later ones, so a city without such a jump gets none. It starts inactive.
            if (!animCamera) {
                animCamera = &Object("AnimCamera", nullptr, false);
                animCamera->AddComponent<engine::Camera>();
            }
            // Unlike the other props, these volumes are not put under "Props".
            GameObject& volume = Volume(a);
            GameObject* mainCam = gm.QorCam ? &gm.QorCam->gameObject() : nullptr;
            if (a.kind == "slowMotionStart") {
                auto& start = volume.AddComponent<EnableAimCam>();
                start.AnimCamera = animCamera;
                start.MainCam = mainCam;
                start.CameraMove = gm.Vehicle_Camera;
                slowStart = &start;
            } else {
                auto& end = volume.AddComponent<disableAnimCam>();
                end.AnimCamera = animCamera;
                end.MainCam = mainCam;
                end.CameraMove = gm.Vehicle_Camera;
                if (slowStart) end.EnableTrigger = &slowStart->gameObject();
            }
        } else if (a.kind == "cone") {
            GameObject& cone = Volume(a, &root);
            cone.layer = kLayerStreetProps;
            // The area's size is in full edges and the bounds want halves: a cone 0.6 wide gets
            // 0.3.
            cone.AddComponent<engine::Renderer>().boundsHalfExtents = a.size * 0.5f;
            cone.AddComponent<AddRig>();
        }
    }
}

}  // namespace

void BuildGameplayDisplay(GameplayContext& ctx) {
    BuildCulling(ctx.gm);
    BuildSpeedCameraHeads(ctx);
    BuildProps(ctx);
    // Depends on the dog being in the manager by now; otherwise its layer is left alone.
    if (ctx.gm.Dog) ctx.gm.Dog->layer = kLayerPet;
    // The garage has its own fog while it is shown.
    AddTo<LightSettingsGarage>(ctx.gm.garage);
}

}  // namespace game::scenes
