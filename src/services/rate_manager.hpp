#pragma once

#include <string>
#include <vector>

#include "platform/reflect.hpp"
#include "platform/ui.hpp"

namespace game {

/// Holds the rating panel for the whole run; the gameplay controller asks it to open the panel.
class rateManager : public engine::Behaviour {
    GANGCITY_TYPE(rateManager)
    static engine::Ref<rateManager> instance;
    engine::Ref<engine::GameObject> rateObject;

    void Awake() override;
    void OnDestroy() override;
    /// Opens the rating panel over play: time and sound stop.
    void activeRateUs();
};

/// The rating panel's stars: a choice of three stars or more opens the store review; any choice ends the
/// asking for good.
class ReviewHandling : public engine::Behaviour {
    GANGCITY_TYPE(ReviewHandling)
    engine::Ref<engine::GameObject> Hand;
    engine::Ref<engine::GameObject> ReviewPannel;
    engine::Ref<engine::GameObject> ReviewObject;
    std::vector<engine::Ref<engine::GameObject>> AllStars;

    /// A star button with fill amount `fillAmount` (0.2 per star): lights the stars, stores the answer,
    /// opens the store review for three stars or more, resumes time and sound, and closes 0.5 s later.
    void FillStars(float fillAmount);
    /// Stores the answer without a review.
    void LetterClick();
    /// Sends the analytics event `name` (the star buttons pass "RateStar1" … "RateStar5").
    void starClick(std::string name);

    /// The number of stars `fillAmount` lights: 5·fillAmount, rounded to 1e-4 so 0.6 lights three.
    [[nodiscard]] static int StarsFor(float fillAmount);

private:
    engine::Routine Close();
};

/// Starts the store's in-app review when its object is first shown; any error ends it silently.
class ReviewManger : public engine::Behaviour {
    GANGCITY_TYPE(ReviewManger)
    int count = 0;

    void Start() override;
};

/// A second holder of a rating prompt with the same key, for the main menu; it lives until the player has
/// answered.
class rateUsManager : public engine::Behaviour {
    GANGCITY_TYPE(rateUsManager)
    static engine::Ref<rateUsManager> instance;
    engine::Ref<engine::GameObject> rateUsObject;

    void Start() override;
    void OnDestroy() override;
    /// Shows the prompt while the player has not answered: time slows to 0.3 and sound stops.
    void activeRateUs();
};

}  // namespace game
