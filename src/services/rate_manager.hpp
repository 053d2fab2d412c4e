#pragma once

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
    std::vector<engine::Ref<engine::Image>> AllStars;

    /// A star button with fill amount `f` (0.2 per star).
    void FillStars(float f);
    void LetterClick();

private:
    engine::Routine Close();
};

}  // namespace game
