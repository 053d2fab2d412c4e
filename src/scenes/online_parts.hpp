#pragma once

#include <string>

#include "platform/game_object.hpp"
#include "scenes/scenes.hpp"

namespace game::scenes {

/// The persistent online objects: the cross promotion manager ("CrossPromotionManager", `CPName`
/// "gangcity", the run's file host base) and the rating holder ("rateManager" with its inactive panel
/// "rateObject"). Each is created once per run.
void EnsureOnlineObjects(const SceneOptions& options);

/// A rating panel `name` (inactive): "ReviewPannel" carrying `ReviewHandling` with the hidden stars
/// "AllStars[0]"–"AllStars[4]", "Hand", the hidden "ReviewObject" carrying `ReviewManger`, and the buttons
/// "RateStar1"–"RateStar5" (button k passes k/5 to FillStars and "RateStar"+k to starClick).
engine::GameObject& BuildRatingPanel(const std::string& name, engine::GameObject* parent);

/// A promotion tile `name` under `parent`: `ShowCP` with "YourRawImage" (picture and OpenLink button,
/// hidden and not interactable) whose first child is "Frame".
engine::GameObject& BuildPromotionTile(const std::string& name, engine::GameObject& parent);

/// The main menu's rating prompt: "rateUsManager" with "rateUsObject" (built like the rating panel), and
/// the button "activeRateUs" under `menuPanel` that opens it through the prompt's instance.
void BuildMainMenuRating(engine::GameObject& menuPanel);

}  // namespace game::scenes
