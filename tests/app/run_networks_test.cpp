#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "app/run_networks.hpp"
#include "platform/engine.hpp"
#include "platform/kit/online/ad_simulation.hpp"

namespace game::app {
namespace {

struct Answers {
    int filled = 0;
    int earned = 0;
};

/// Forty loads of a rewarded advertisement on networks drawn for `ads`, each filled one shown.
Answers FortyRewardedLoads(RunAds ads) {
    engine::Engine engine;
    engine.RegisterScene("Empty", [](engine::Scene&) {});
    engine.LoadSceneImmediate("Empty");
    engine::AdSimulation& sim = engine.Service<engine::AdSimulation>();
    DrawRunNetworks(sim, 7, ads);
    Answers answers;
    for (int i = 0; i < 40; ++i) {
        std::shared_ptr<engine::FullScreenAd> ad;
        sim.First().Load(engine::AdFormat::Rewarded, "unit",
                         [&](std::shared_ptr<engine::FullScreenAd> loaded, std::optional<engine::AdError>) { ad = loaded; });
        engine.Frames(1);
        if (!ad) continue;
        ++answers.filled;
        // A show may report its reward twice; it counts as one view earned.
        bool earned = false;
        ad->Show([&](double, const std::string&) { earned = true; });
        engine.Advance(35);
        answers.earned += earned;
    }
    return answers;
}

// By default every load is answered with an advertisement and the viewer earns but for a few skips; the
// old networks leave loads without fill and skip more.
TEST(RunNetworks, ReadyFillsEveryLoadAndSkipsAFewWhereNoFillLeavesLoadsEmpty) {
    const Answers ready = FortyRewardedLoads(RunAds::Ready);
    EXPECT_EQ(ready.filled, 40);
    EXPECT_GT(ready.earned, 30);
    EXPECT_LT(ready.earned, 40) << "the seed has him skip a few";
    const Answers nofill = FortyRewardedLoads(RunAds::NoFill);
    EXPECT_LT(nofill.filled, 40);
    EXPECT_LT(nofill.earned, nofill.filled);
}

}  // namespace
}  // namespace game::app
