/*
 * Tests the two ways a rewarded advertisement yields a vehicle: an offer delivered beside the
 * player, and a reward-based car entered on the spot. An offer opens with time stopped; accepting
 * it leads to the advertisement, the grant closes the panel and restarts time, and half a second
 * later the vehicle appears at the delivery point. RewardsReady has to run before the tap, or
 * there is no advertisement to earn from. A wall across the point's diagonal makes the place count
 * as blocked.
 */
#include <gtest/gtest.h>

#include "services/ads_manager.hpp"

#include <glm/gtc/quaternion.hpp>

#include <string>
#include <vector>

#include "platform/physics/collider.hpp"
#include "vehicle_test_support.hpp"
#include "vehicles/vechicle_manager.hpp"

namespace gangcity::testing {
namespace {

class Offers : public VehicleScene {
protected:
    [[nodiscard]] engine::Transform& Point() const { return gm->transformToInstantiateProduct->transform(); }
    [[nodiscard]] glm::vec3 RayStart() const { return Point().position() + glm::vec3(0.f, 0.5f, 0.f); }
    [[nodiscard]] glm::vec3 Diagonal() const { return glm::normalize(Point().forward() + Point().right()); }

    /// A wall across the delivery point's diagonal, its middle `metres` from the ray's start.
    engine::GameObject& Wall(float metres) {
        engine::GameObject& wall = engine::GameObject::Create("TestWall");
        // The box's thin 0.2 m axis lies along the diagonal, so its 6 by 4 m face meets the ray
        // squarely. The near face is 0.1 m closer than `metres`: a wall at 9 starts at 8.9 and
        // blocks, one at 9.5 starts at 9.4 and does not.
        wall.transform().SetPositionAndRotation(RayStart() + Diagonal() * metres,
                                                glm::quatLookAt(-Diagonal(), glm::vec3(0.f, 1.f, 0.f)));
        auto& box = wall.AddComponent<engine::BoxCollider>();
        box.size = {6.f, 4.f, 0.2f};
        box.Refresh();
        return wall;
    }
    /// Opens vehicle offer `index` the way the offer countdown does.
    void OpenOffer(int index) {
        gm->OfferPanels[static_cast<std::size_t>(index)]->SetActive(true);
        gm->OtherPanelactive = true;
        engine->SetTimeScale(0);
    }
    void Accept(int index) { Tap("OfferPanels[" + std::to_string(index) + "]/OfferClick"); }
    [[nodiscard]] engine::GameObject* Delivered(int index) const {
        return engine->FindObject("OfferVehicles[" + std::to_string(index) + "](Clone)");
    }
};

// Shows the spot free without a wall, so that a blocked result in the wall cases can be put down
// to the wall.
TEST_F(Offers, TheDeliveryPointIsFreeAtSceneStart) { EXPECT_TRUE(gm->CanSpawnHere()); }

struct WallCase {
    float metres;
    bool free;
};

class OfferWalls : public Offers, public ::testing::WithParamInterface<WallCase> {};

TEST_P(OfferWalls, AWallOnTheNineMetreDiagonalBlocksTheDelivery) {
    Wall(GetParam().metres);
    EXPECT_EQ(gm->CanSpawnHere(), GetParam().free);
}

INSTANTIATE_TEST_SUITE_P(Distances, OfferWalls,
                         ::testing::Values(WallCase{9.5f, true}, WallCase{9.f, false}, WallCase{4.f, false},
                                           WallCase{12.f, true}));

TEST_F(Offers, AnEarnedRewardDeliversTheOfferedVehicleHalfASecondAfterTheGrant) {
    RewardsReady();
    OpenOffer(2);
    Accept(2);
    EXPECT_EQ(gm->Offer_INdex, 2);
    EXPECT_EQ(engine->timeScale(), 0.f) << "the panel waits for the advertisement";
    // Time is still stopped here, so frames are run rather than seconds.
    engine->Frames(2);
    // The grant closes the panel and restarts time.
    EXPECT_FALSE(gm->OfferPanels[2]->activeSelf());
    EXPECT_EQ(engine->timeScale(), 1.f);
    EXPECT_FALSE(gm->OtherPanelactive);
    EXPECT_FLOAT_EQ(gm->timeRemaining, 5.f);
    // The player walks off; the delivery point goes with them, and the vehicle comes beside them.
    Character().transform().SetPosition(Character().transform().position() + glm::vec3(50.f, 0.f, 0.f));
    const glm::vec3 point = Point().position();
    // 0.45 s is short of the half second and 0.55 s is past it, which brackets the delay.
    Advance(0.45);
    EXPECT_EQ(Delivered(2), nullptr);
    Advance(0.1);
    engine::GameObject* car = Delivered(2);
    ASSERT_NE(car, nullptr);
    // Only the distance across the ground is compared, so a difference in height does not matter.
    const glm::vec3 off = car->transform().position() - point;
    EXPECT_LT(glm::length(glm::vec2(off.x, off.z)), 1.f) << "beside the player, not where the point stood at start";
    EXPECT_NE(car->GetComponent<game::VechicleManager>(), nullptr) << "an ordinary vehicle with its own handler";
    // Log names count from 1 while offers count from 0, so offer 2 is Car3.
    EXPECT_EQ(Logged("Car3"), 1);
}

TEST_F(Offers, WithoutAnEarnedRewardNothingIsDeliveredAndThePanelStaysOpen) {
    RewardsReady();
    // An advertisement is ready, but watching it earns nothing; this differs from having none
    // ready, which the next test covers.
    Ads().SetViewerEarns(false);
    OpenOffer(0);
    Accept(0);
    Advance(3.0);
    EXPECT_EQ(Delivered(0), nullptr);
    EXPECT_TRUE(gm->OfferPanels[0]->activeSelf());
    EXPECT_EQ(Logged("Car1"), 0);
}

TEST_F(Offers, WithNoRewardedAdvertisementReadyNothingIsDelivered) {
    OpenOffer(4);
    Accept(4);
    Advance(3.0);
    EXPECT_EQ(Delivered(4), nullptr);
    EXPECT_TRUE(gm->OfferPanels[4]->activeSelf());
}

TEST_F(Offers, ABlockedPlaceClosesTheOffersAfterAnInterstitialAndDeliversNothing) {
    RewardsReady();
    Wall(5.f);
    OpenOffer(1);
    Accept(1);
    EXPECT_EQ(engine->timeScale(), 1.f);
    Advance(1.7);
    for (const auto& panel : gm->OfferPanels) EXPECT_FALSE(panel->activeSelf());
    EXPECT_FALSE(gm->OtherPanelactive);
    // Outlasts the half-second delivery delay, so a vehicle that was merely late would still be
    // caught.
    Advance(1.0);
    EXPECT_EQ(Delivered(1), nullptr);
}

TEST_F(Offers, AnIndexOutsideTheOffersOnlyRecordsIt) {
    OpenOffer(3);
    gm->OfferClick(9);
    EXPECT_EQ(gm->Offer_INdex, 9);
    EXPECT_TRUE(gm->OfferPanels[3]->activeSelf());
    // Spawning directly with the stored 9 checks that an index beyond 0 to 4 creates nothing, even
    // without the advertisement step in between.
    gm->SpawnVehicle();
    Advance(1.0);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Delivered(i), nullptr);
}

// ---- the reward-based vehicle ----

TEST_F(Offers, TheRewardBasedCarIsEnteredOnlyForAnEarnedReward) {
    auto& car = On<game::VechicleManager>("RewardedBasedVehicle");
    ASSERT_TRUE(car.RewardeBase);
    Tap("RewardedBasedVehicleBtn");
    ASSERT_TRUE(gm->Rewardbasedpanel->activeSelf());

    RewardsReady();
    // The first try earns nothing and must leave the panel open, since the second try taps a
    // button on that same panel.
    Ads().SetViewerEarns(false);
    Tap("Rewardbasedpanel/PlayAdForCarEnter");
    engine->Frames(3);
    EXPECT_FALSE(car.PlayerIn);
    EXPECT_TRUE(gm->Rewardbasedpanel->activeSelf());

    Ads().SetViewerEarns(true);
    Tap("Rewardbasedpanel/PlayAdForCarEnter");
    engine->Frames(3);
    EXPECT_TRUE(car.PlayerIn);
    EXPECT_TRUE(gm->InCar);
    EXPECT_FALSE(car.RewardeBase);
    EXPECT_FALSE(gm->Rewardbasedpanel->activeSelf());
    EXPECT_EQ(gm->CurrentVehicle.get(), &car.gameObject());
    EXPECT_FALSE(car.hudElemant->activeSelf());
}

TEST_F(Offers, DecliningTheRewardBasedCarClosesItsPanel) {
    Tap("RewardedBasedVehicleBtn");
    // The interstitial timer does not allow an advertisement in the first seconds: the panel closes at once.
    Tap("Rewardbasedpanel/PlayAdForNo");
    EXPECT_FALSE(gm->Rewardbasedpanel->activeSelf());

    // Waits long enough for the interstitial timer to allow an advertisement, so the same button
    // now takes the other path.
    Advance(6.0);
    Tap("RewardedBasedVehicleBtn");
    Tap("Rewardbasedpanel/PlayAdForNo");
    EXPECT_TRUE(gm->Rewardbasedpanel->activeSelf()) << "a gated interstitial runs first";
    Advance(1.7);
    EXPECT_FALSE(gm->Rewardbasedpanel->activeSelf());
    EXPECT_FALSE(On<game::VechicleManager>("RewardedBasedVehicle").PlayerIn);
}

}  // namespace
}  // namespace gangcity::testing
