#pragma once

#include <vector>

#include "platform/per_engine.hpp"
#include "platform/reflect.hpp"
#include "platform/store/date_time.hpp"
#include "platform/ui.hpp"
#include "platform/ui_animation.hpp"

namespace game {

/// The seven-day ladder of coin rewards of the main menu: one day unlocks at a time, a whole day after
/// the last claim; a claim pays the day's coins, starts a 24-hour countdown and offers to double the
/// payment once for a watched rewarded advertisement. All progress lives in the store.
class Dailybonus : public engine::Behaviour {
    GANGCITY_TYPE(Dailybonus)
    using GO = engine::Ref<engine::GameObject>;
    static constexpr int kDays = 7;
    static constexpr int kRewards[kDays] = {100, 350, 500, 750, 1000, 1350, 2000};

    std::vector<GO> BtnsToClaimReward, CurrentRewardToCollect, AlreadyClaimed;
    GO Bonuspanel, BonusPanel, DoubleRewardBtn;
    engine::DateTime currentDate, LastClaimed, oldDate;
    int Day = 0;
    int CurentReward = 0;
    bool collected = false;
    /// The player closed the ladder during this run of the program: it does not open by itself again.
    static engine::PerEngine<bool> UserClosedPanel;
    /// Seconds to the next unlock.
    float RemainingTime = 86400.f;
    engine::Ref<engine::Text> timeText, PanelRemaningTimeTxt, BonusTxt;
    engine::Ref<engine::UIAnimation> DailyReward;

    void Start() override;
    void FixedUpdate() override { Enquiry(); }
    void OnApplicationQuit() override;

    void GetBonus(int i);
    void DoubleReward();
    /// The rewarded advertisement's grant: pays the last claim once more.
    void DoubleRewardAfterAd();
    void back();
    /// The close step after the interstitial: marks the ladder closed and plays its exit animation.
    void AfterBackAd();
    void ReloadAd();
    void ActiveCollectedOnes();
    void Enquiry();
    void ClaimedBonusDays();
    void ClaimedBonusCheck(int x);

    /// The countdown text for `seconds` ("23:59:07"; hours counted modulo 48).
    [[nodiscard]] static std::string CountdownText(float seconds);
    [[nodiscard]] bool IsClaimable(int day) const;

private:
    void ShowCountdown();
    void SetLabels(bool shown);
    void Unlock(int day);
    bool doubled_ = true;  // true while no claim waits to be doubled
};

}  // namespace game
