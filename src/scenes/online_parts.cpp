/*
 * Builds the promotion and rating objects, both those that outlive a scene and those that belong
 * to the main menu. The persistent ones are looked up by name before they are created, so repeated
 * calls from different scenes add nothing new. One panel builder serves both the persistent rating
 * holder and the menu's own prompt.
 */
#include "scenes/online_parts.hpp"

#include <fmt/format.h>

#include "platform/engine.hpp"
#include "platform/raw_image.hpp"
#include "scenes/scene_parts.hpp"
#include "services/cross_promotion_manager.hpp"
#include "services/rate_manager.hpp"

namespace game::scenes {

void EnsureOnlineObjects(const SceneOptions& options) {
    engine::Engine& engine = engine::Engine::Current();
    // The object's name is the key of this check, so the string here and the one passed to Object
    // must stay the same. DontDestroyOnLoad keeps the root beyond the scene being built, where the
    // next call finds it.
    if (!engine.persistentScene().Find("CrossPromotionManager")) {
        engine::Engine::ConstructionBatch batch;
        engine::GameObject& root = Object("CrossPromotionManager");
        auto& manager = root.AddComponent<CrossPromotionManager>();
        manager.CPName = "gangcity";
        manager.baseAddress = options.crossPromotionBase;
        engine::DontDestroyOnLoad(root);
    }
    if (!engine.persistentScene().Find("rateManager")) {
        engine::Engine::ConstructionBatch batch;
        engine::GameObject& root = Object("rateManager");
        auto& rate = root.AddComponent<rateManager>();
        rate.rateObject = &BuildRatingPanel("rateObject", &root);
        engine::DontDestroyOnLoad(root);
    }
}

engine::GameObject& BuildRatingPanel(const std::string& name, engine::GameObject* parent) {
    engine::GameObject& canvas = Panel(name, parent);
    // Active inside an inactive canvas, so switching the canvas on is enough to show it.
    engine::GameObject& pannel = Panel("ReviewPannel", &canvas, true);
    auto& review = pannel.AddComponent<ReviewHandling>();
    review.ReviewPannel = &pannel;
    for (int k = 0; k < 5; ++k) {
        engine::GameObject& star = Object(fmt::format("AllStars[{}]", k), &pannel, false);
        star.AddComponent<engine::Image>();
        review.AllStars.push_back(&star);
    }
    review.Hand = &Object("Hand", &pannel);
    engine::GameObject& reviewObject = Object("ReviewObject", &pannel, false);
    reviewObject.AddComponent<ReviewManger>();
    review.ReviewObject = &reviewObject;
    // Buttons count from 1 while the star list counts from 0. Button 3 passes 3 / 5 = 0.6 to
    // FillStars and then "RateStar3" to starClick.
    for (int k = 1; k <= 5; ++k)
        ButtonWith(fmt::format("RateStar{}", k), &pannel, [r = engine::Ref<ReviewHandling>(&review), k] {
            if (!r) return;
            r->FillStars(static_cast<float>(k) / 5.f);
            // Tested again because FillStars runs in between and the component may be gone
            // afterwards.
            if (r) r->starClick(fmt::format("RateStar{}", k));
        });
    return canvas;
}

engine::GameObject& BuildPromotionTile(const std::string& name, engine::GameObject& parent) {
    engine::Engine::ConstructionBatch batch;
    engine::GameObject& tile = Object(name, &parent);
    auto& show = tile.AddComponent<ShowCP>();
    engine::GameObject& image = Object("YourRawImage", &tile, false);
    image.AddComponent<engine::RawImage>();
    // The button sits on the picture object itself, while its click goes to the ShowCP on the
    // tile, which stays active while the picture is hidden.
    auto& button = image.AddComponent<engine::Button>();
    button.interactable = false;
    button.onClick.AddSceneBinding(engine::Bind(&show, &ShowCP::OpenLink));
    Object("Frame", &image, false);
    show.YourRawImage = &image;
    return tile;
}

void BuildMainMenuRating(engine::GameObject& menuPanel) {
    engine::GameObject& root = Object("rateUsManager");
    auto& rateUs = root.AddComponent<rateUsManager>();
    rateUs.rateUsObject = &BuildRatingPanel("rateUsObject", &root);
    // Captures nothing and looks the instance up at click time; with no instance the click does
    // nothing.
    ButtonWith("activeRateUs", &menuPanel, [] {
        if (rateUsManager::instance) rateUsManager::instance->activeRateUs();
    });
}

}  // namespace game::scenes
