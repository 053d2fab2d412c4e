/*
 * Places objects at known world points and checks where they appear on a minimap and as HUD
 * markers. The minimap tests choose the shown camera, run a frame to bring the markers up to date,
 * then look up the marker of an item. The HUD test instead reads the state that each navigation
 * element holds after a frame. The marker size multiplier is set and read through static functions
 * of Minimap, and the full-screen controller changes it and puts it back.
 */
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/kit/vehicles/hud_navigation.hpp"
#include "platform/kit/vehicles/minimap.hpp"
#include "platform/log.hpp"
#include "platform/render.hpp"

namespace engine::vehicles_test {
namespace {

// A yaw of 0 faces +z, 90 faces +x and 180 faces -z.
glm::quat Yaw(float degrees) {
    return glm::angleAxis(glm::radians(degrees), glm::vec3(0.f, 1.f, 0.f));
}

class MapAndMarkers : public ::testing::Test {
protected:
    Engine engine;

    GameObject& At(const std::string& name, glm::vec3 p, float yaw = 0.f) {
        GameObject& o = GameObject::Create(name);
        o.transform().SetPositionAndRotation(p, Yaw(yaw));
        return o;
    }
    MinimapItem& Item(const std::string& name, glm::vec3 p, float yaw = 0.f) {
        return At(name, p, yaw).AddComponent<MinimapItem>();
    }
};

TEST_F(MapAndMarkers, TheMinimapShowsItsItemsAsTheShownCameraSeesThem) {
    GameObject& character = At("Character", {0.f, 0.f, 0.f});
    auto& characterCam = character.AddComponent<MinimapCamera>();
    // The size is half the width of the view: an item 50 m from the centre would lie on the
    // border, at 1 in marker coordinates.
    characterCam.size = 50.f;
    GameObject& car = At("Car", {100.f, 0.f, 0.f}, 90.f);  // facing +x
    auto& carCam = car.AddComponent<MinimapCamera>();
    carCam.size = 50.f;
    MinimapItem& shop = Item("Shop", {100.f, 0.f, 25.f});
    MinimapItem& far = Item("Far", {400.f, 0.f, 0.f});
    far.clampToBorder = true;
    // This item is also far out of view, but without clampToBorder it gets no marker at all.
    MinimapItem& hidden = Item("Hidden", {-300.f, 0.f, 0.f});

    auto& map = GameObject::Create("mapRenderer").AddComponent<Minimap>();
    map.ShowCamera(&characterCam);
    engine.Frames(1);
    EXPECT_EQ(map.FindMarker(shop), nullptr) << "100 m away, outside a 50 m view";
    ASSERT_NE(map.FindMarker(far), nullptr);
    EXPECT_TRUE(map.FindMarker(far)->clamped);
    // Unclamped, the item would be at 400 / 50 = 8.
    EXPECT_NEAR(map.FindMarker(far)->position.x, 1.f, 1e-4f) << "pinned on the right border";
    EXPECT_EQ(map.FindMarker(hidden), nullptr);

    // The car's view is centred on the car and turned so that its heading (+x) points up.
    map.ShowCamera(&carCam);
    engine.Frames(1);
    const MinimapMarker* m = map.FindMarker(shop);
    ASSERT_NE(m, nullptr);
    // The shop is 25 m to the side of the car, and 25 / 50 gives 0.5, negative for left.
    EXPECT_NEAR(m->position.x, -0.5f, 1e-4f) << "+z lies to the left of a car heading +x";
    EXPECT_NEAR(m->position.y, 0.f, 1e-4f);
    // The item is 300 m ahead of the car, which would be 6 without the clamp.
    EXPECT_NEAR(map.FindMarker(far)->position.y, 1.f, 1e-4f) << "now ahead, pinned on the top border";

    carCam.SetEnabled(false);
    engine.Frames(1);
    EXPECT_TRUE(map.markers().empty()) << "a switched-off camera shows nothing";
    carCam.SetEnabled(true);
    // Switching off one item must remove its marker alone, so the far item is checked again below.
    shop.SetEnabled(false);
    engine.Frames(1);
    EXPECT_EQ(map.FindMarker(shop), nullptr);
    EXPECT_NE(map.FindMarker(far), nullptr);
}

TEST_F(MapAndMarkers, TheFullScreenMapEnlargesTheMarkersAndRestoresThem) {
    auto& cam = At("Character", {0.f, 0.f, 0.f}).AddComponent<MinimapCamera>();
    MinimapItem& item = Item("Shop", {10.f, 0.f, 10.f});
    item.size = 0.1f;
    auto& map = GameObject::Create("mapRenderer").AddComponent<Minimap>();
    map.ShowCamera(&cam);
    GameObject& panel = At("FullScreenMap", {0.f, 0.f, 0.f});
    // The panel and the big camera start switched off, so the checks after opening can only pass
    // if the controller switches them on.
    panel.SetActive(false);
    GameObject& bigCam = At("BigMapCamera", {0.f, 200.f, 0.f});
    auto& bigMapCamera = bigCam.AddComponent<MinimapCamera>();
    bigCam.SetActive(false);
    auto& cone = At("ViewCone", {0.f, 0.f, 0.f}).AddComponent<MinimapFieldOfView>();
    auto& controller = GameObject::Create("MapController").AddComponent<MinimapFullscreenMap>();
    controller.fullScreenMapObj = &panel;
    controller.playerMinimapCamera = &bigMapCamera;
    controller.playerFieldOfView = &cone;

    // The controller must bring this value back on closing. Being different from the enlarged 1.5,
    // it shows which of the two was restored.
    Minimap::SetGlobalSizeMultiplier(0.8f);
    controller.OpenFullscreenMap();
    // A second opening must not save the enlarged 1.5 as the value to return to, or closing would
    // leave the markers large.
    controller.OpenFullscreenMap();
    EXPECT_TRUE(panel.activeSelf());
    EXPECT_TRUE(bigCam.activeSelf());
    EXPECT_FALSE(cone.enabled());
    EXPECT_FLOAT_EQ(Minimap::GlobalSizeMultiplier(), 1.5f);
    engine.Frames(1);
    // The item's own size is multiplied by the global factor: 0.1 * 1.5 = 0.15.
    EXPECT_FLOAT_EQ(map.FindMarker(item)->size, 0.15f);

    controller.CloseFullscreenMap();
    EXPECT_FALSE(panel.activeSelf());
    EXPECT_FALSE(bigCam.activeSelf());
    EXPECT_TRUE(cone.enabled());
    EXPECT_FLOAT_EQ(Minimap::GlobalSizeMultiplier(), 0.8f) << "opening twice did not lose the saved size";

    // The capture has to exist before the bad call so that it can count the error.
    LogCapture log;
    // Zero is refused: one error is logged and the previous multiplier stays in force.
    Minimap::SetGlobalSizeMultiplier(0.f);
    EXPECT_EQ(log.ErrorCount(), 1);
    EXPECT_FLOAT_EQ(Minimap::GlobalSizeMultiplier(), 0.8f);
}

TEST_F(MapAndMarkers, HudMarkersFollowThePlayerCameraOfTheSituation) {
    GameObject& onFoot = At("CharacterCam", {0.f, 1.5f, 0.f});
    Camera& footCam = onFoot.AddComponent<Camera>();
    footCam.SetAspect(16.f / 9.f);
    // This camera stands at z = 100 and faces the on-foot camera, with the target halfway between
    // them, 50 m from each.
    GameObject& inCar = At("QORInnerCam", {0.f, 1.5f, 100.f}, 180.f);  // looking back towards -z
    Camera& carCam = inCar.AddComponent<Camera>();
    carCam.SetAspect(16.f / 9.f);
    auto& target = At("Target", {0.f, 0.f, 50.f}).AddComponent<HudNavigationElement>();
    // The offset lifts the marker to the cameras' height of 1.5 m, so the target falls on the
    // exact centre of the view and its distance is a plain 50 m.
    target.heightOffset = 1.5f;
    auto& behind = At("Behind", {0.f, 0.f, -40.f}).AddComponent<HudNavigationElement>();
    behind.heightOffset = 1.5f;
    auto& left = At("Left", {-200.f, 0.f, 5.f}).AddComponent<HudNavigationElement>();
    left.heightOffset = 1.5f;
    auto& hud = GameObject::Create("HUDCamera").AddComponent<HudNavigation>();

    // This frame runs before a player camera is assigned.
    engine.Frames(1);
    EXPECT_FALSE(target.state().visible) << "no camera, no markers";

    hud.playerCamera = &footCam;
    engine.Frames(1);
    EXPECT_TRUE(target.state().onScreen);
    EXPECT_NEAR(target.state().viewport.x, 0.5f, 1e-3f);
    EXPECT_NEAR(target.state().viewport.y, 0.5f, 1e-3f);
    EXPECT_NEAR(target.state().distance, 50.f, 1e-3f);
    EXPECT_FALSE(behind.state().onScreen);
    EXPECT_TRUE(behind.state().visible) << "an edge arrow";
    // Arrow angles run clockwise from up, so 180 and -180 both mean straight down and the sign is
    // dropped.
    EXPECT_NEAR(std::abs(behind.state().arrowAngle), 180.f, 1.f) << "points down, behind the player";
    EXPECT_NEAR(left.state().arrowAngle, -90.f, 5.f);
    // An off-screen marker is held at the padding from the border, not on the border itself.
    EXPECT_NEAR(left.state().viewport.x, hud.edgePadding, 1e-3f);

    hud.ChangePlayerCamera(&carCam);
    engine.Frames(1);
    EXPECT_TRUE(target.state().onScreen) << "ahead of the car camera too";
    EXPECT_TRUE(behind.state().onScreen) << "the car camera looks the other way";
    // The element is 200 m towards -x, which is the right-hand side for a camera facing -z, so the
    // arrow changes sides.
    EXPECT_NEAR(left.state().arrowAngle, 90.f, 5.f) << "seen from the car it lies to the right";

    // The target is still 50 m from the current camera, beyond the new range of 30 m, so it
    // disappears although it lies straight ahead.
    target.visibleRange = 30.f;
    engine.Frames(1);
    EXPECT_FALSE(target.state().visible) << "out of range";
}

}  // namespace
}  // namespace engine::vehicles_test
