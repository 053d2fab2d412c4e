#pragma once

#include <cstdint>

#include "platform/game_object.hpp"
#include "platform/ui.hpp"

namespace game {

class AdmobHandler;

/// What the two mission reward panels (the story director's and the roaming-gang reward's) share.
namespace rewards {

/// Coins of a reward, and again of its double.
inline constexpr std::int32_t kReward = 1500;

/// The objects of one reward panel.
struct Panel {
    const engine::Ref<engine::GameObject>& panel;
    const engine::Ref<engine::GameObject>& doubleButton;
    const engine::Ref<engine::GameObject>& doublePanel;
    const engine::Ref<engine::Text>& taskText;
    const engine::Ref<engine::Text>& timeText;
    const engine::Ref<engine::Text>& doubleText;
};

/// Shows the panel as a fresh reward: "1000" and "500", the double-reward button up, its result hidden.
void OpenPanel(const Panel& p);
/// The double reward was earned: the button goes, the texts read "2000", "1000" and "3000", and
/// `kReward` more coins are paid.
void PayDouble(const Panel& p);

/// Adds `amount` to the coins, stopping at the largest balance and never going below 0.
void AddCoins(std::int32_t amount);
/// The gameplay controller's ad façade, or null.
[[nodiscard]] AdmobHandler* Facade();
/// A gated interstitial may be shown now.
[[nodiscard]] bool InterstitialDue();
/// Medium banner up and left banner down (true), or the reverse; nothing without a façade.
void ShowMediumBanner(bool medium);

}  // namespace rewards

}  // namespace game
