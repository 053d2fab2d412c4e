#include <gtest/gtest.h>

#include "menu/fake_loading.hpp"
#include "menu/scene_changer.hpp"
#include "platform/engine.hpp"
#include "platform/ui.hpp"

namespace game {
namespace {

struct Wait {
    const char* name;
    float loadTime;
    /// Seconds after the activation at which the wait still runs (none when negative), and by which it
    /// is over.
    double stillWaiting;
    double over;
};

void PrintTo(const Wait& w, std::ostream* os) { *os << w.name; }

/// Both loading screens on an engine with a scene to load and nothing else: each activation waits the
/// load time, and a second after the wait what the screen opens follows.
class LoadingScreens : public ::testing::TestWithParam<Wait> {
protected:
    LoadingScreens() {
        engine.RegisterScene("Empty", [](engine::Scene&) {});
        engine.RegisterScene("Next", [](engine::Scene&) {});
        engine.LoadSceneImmediate("Empty");
    }
    /// Runs from the screen's activation to `seconds` after it.
    void RunTo(double seconds) {
        engine.Advance(seconds - elapsed_);
        elapsed_ = seconds;
    }
    engine::Engine engine;

private:
    double elapsed_ = 0;
};

TEST_P(LoadingScreens, TheMissionCoverWaitsItsLoadTimeAndHidesItselfASecondLater) {
    const Wait w = GetParam();
    auto& cover = engine::GameObject::Create("LevelLoading").AddComponent<FakeLoading>();
    cover.loadTime = w.loadTime;
    if (w.stillWaiting >= 0) {
        RunTo(w.stillWaiting);
        EXPECT_TRUE(cover.IsLoading());
    }
    RunTo(w.over);
    EXPECT_FALSE(cover.IsLoading());
    RunTo(w.over + 0.9);
    EXPECT_TRUE(cover.gameObject().activeSelf());
    RunTo(w.over + 1.05);
    EXPECT_FALSE(cover.gameObject().activeSelf());
}

TEST_P(LoadingScreens, TheSceneChangerFillsItsBarOverItsLoadTimeAndLoadsItsSceneASecondLater) {
    const Wait w = GetParam();
    engine::GameObject& panel = engine::GameObject::Create("Loading", nullptr);
    panel.SetActive(false);
    auto& bar = engine::GameObject::Create("Fill", &panel.transform()).AddComponent<engine::Image>();
    auto& loader = panel.AddComponent<SceneChanger>();
    loader.FillableImage = &bar;
    loader.loadTime = w.loadTime;
    loader.SceneName = "Next";
    bar.fillAmount = 0.5f;
    panel.SetActive(true);
    EXPECT_EQ(bar.fillAmount, 0.f) << "each activation empties the bar";
    if (w.stillWaiting >= 0) {
        RunTo(w.stillWaiting);
        EXPECT_TRUE(loader.IsLoading());
        EXPECT_GT(bar.fillAmount, 0.f);
        EXPECT_LT(bar.fillAmount, 1.f);
    }
    RunTo(w.over);
    EXPECT_FALSE(loader.IsLoading());
    EXPECT_EQ(bar.fillAmount, 1.f);
    RunTo(w.over + 0.9);
    EXPECT_EQ(engine.activeScene().name(), "Empty");
    RunTo(w.over + 1.05);
    EXPECT_EQ(engine.activeScene().name(), "Next");
}

INSTANTIATE_TEST_SUITE_P(Waits, LoadingScreens,
                         ::testing::Values(Wait{"ThreeSeconds", 3.f, 2.9, 3.05}, Wait{"NoLoadTime", 0.f, -1, 0.05},
                                           // A wait of less than no time is over at once.
                                           Wait{"ANegativeLoadTime", -1.f, -1, 0.05}),
                         [](const ::testing::TestParamInfo<Wait>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace game
