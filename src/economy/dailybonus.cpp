/*
 * Runs the daily reward ladder from values kept in the store. Start restores the time of the last
 * claim, and Enquiry, repeated on every fixed update, compares it with the clock, runs the
 * countdown and unlocks the next day. GetBonus accepts a claim only while that day's button is up,
 * then pays it and restarts the wait. The doubled payment and the closing of the panel go through
 * the menu's advertisement handler and finish in callbacks.
 */
#include "economy/dailybonus.hpp"

#include <fmt/format.h>

#include <chrono>
#include <cmath>

#include "economy/datasaver.hpp"
#include "economy/date_text.hpp"
#include "economy/keys.hpp"
#include "menu/menu_manager.hpp"
#include "platform/clock.hpp"
#include "platform/engine.hpp"
#include "platform/log.hpp"
#include "platform/store/date_time_text.hpp"
#include "platform/store/prefs_store.hpp"
#include "services/admob_handler.hpp"

namespace game {

engine::PerEngine<bool> Dailybonus::UserClosedPanel{false};

GANGCITY_DESCRIBE(Dailybonus, engine::Behaviour) {
    using D = Dailybonus;
    t.Field("BtnsToClaimReward", &D::BtnsToClaimReward)
        .Field("Bonuspanel", &D::Bonuspanel)
        .Field("BonusPanel", &D::BonusPanel)
        .Field("DoubleRewardBtn", &D::DoubleRewardBtn)
        .Field("Day", &D::Day)
        .Field("CurentReward", &D::CurentReward)
        .Field("collected", &D::collected)
        .Field("RemainingTime", &D::RemainingTime)
        .Op("GetBonus", &D::GetBonus)
        .Op("DoubleReward", &D::DoubleReward)
        .Op("back", &D::back)
        .Op("ReloadAd", &D::ReloadAd)
        .Op("ActiveCollectedOnes", &D::ActiveCollectedOnes)
        .Op("Enquiry", &D::Enquiry)
        .Op("ClaimedBonusDays", &D::ClaimedBonusDays)
        .Op("ClaimedBonusCheck", &D::ClaimedBonusCheck)
        .Op("IsClaimable", &D::IsClaimable);
}

namespace {

engine::PrefsStore& Store() { return engine::Engine::Current().store(); }

void SetActive(const Dailybonus::GO& object, bool active) {
    if (object) object->SetActive(active);
}

// An index outside the list or an unset entry is ignored, so the lists may be shorter than the
// ladder.
void SetEntry(const std::vector<Dailybonus::GO>& list, int i, bool active) {
    if (i >= 0 && i < static_cast<int>(list.size())) SetActive(list[static_cast<std::size_t>(i)], active);
}

std::string DayKey(int i) { return keys::Indexed(keys::kDay, i); }

/// Whole days from `from` to `to`, cut toward zero (a clock set back gives a negative count).
std::int64_t WholeDays(engine::DateTime from, engine::DateTime to) {
    // Integer division drops the started day: 36 hours count as 1, 23 hours as 0.
    return to.TicksSince(from) / engine::DateTime::kTicksPerDay;
}

// Null when there is no menu manager or it has no handler; callers test for that before use.
AdmobHandler* MenuFacade() {
    return MenuManager::instance ? MenuManager::instance->admobHandler.get() : nullptr;
}

}  // namespace

std::string Dailybonus::CountdownText(float seconds) {
    // Time below 0 shows as 00:00:00, and a full day of 86400 s as 24:00:00.
    const double t = seconds < 0.f ? 0.0 : static_cast<double>(seconds);
    const int hours = static_cast<int>(std::floor(std::fmod(t / 3600.0, 48.0)));
    const int minutes = static_cast<int>(std::floor(std::fmod(t / 60.0, 60.0)));
    const int secs = static_cast<int>(std::floor(std::fmod(t, 60.0)));
    return fmt::format("{:02}:{:02}:{:02}", hours, minutes, secs);
}

bool Dailybonus::IsClaimable(int day) const {
    if (day < 0 || day >= kDays) return false;
    if (day < static_cast<int>(BtnsToClaimReward.size())) {
        // The button's own active flag is the record of what can be claimed: Unlock raises it and
        // ClaimedBonusCheck lowers it. It is read with activeSelf, so a hidden parent panel does
        // not change the answer.
        const GO& button = BtnsToClaimReward[static_cast<std::size_t>(day)];
        return button && button->activeSelf();
    }
    return false;
}

void Dailybonus::SetLabels(bool shown) {
    if (timeText) timeText->gameObject().SetActive(shown);
    if (PanelRemaningTimeTxt) PanelRemaningTimeTxt->gameObject().SetActive(shown);
}

void Dailybonus::ShowCountdown() {
    const std::string text = CountdownText(RemainingTime);
    if (timeText) timeText->text = text;
    if (PanelRemaningTimeTxt) PanelRemaningTimeTxt->text = text;
}

void Dailybonus::Unlock(int day) {
    SetEntry(BtnsToClaimReward, day, true);
    SetEntry(CurrentRewardToCollect, day, true);
}

void Dailybonus::Start() {
    // The store holds the seconds since the last claim as of the latest countdown step: 3600
    // stored leaves 82800 of the initial 86400.
    RemainingTime -= Store().GetFloat(keys::kTimepassed);
    // With no readable claim the last one counts as the earliest date, so at least a day has
    // passed and the waiting day unlocks at once.
    oldDate = engine::DateTime::MinValue();
    if (!Store().GetString(keys::kLastClaimed).empty())
        // Text that reads in neither culture counts as no claim at all.
        if (auto last = dates::Read(keys::kLastClaimed, "Dailybonus")) oldDate = *last;
    LastClaimed = oldDate;
    // Enquiry goes first because it may move the stored day on. If day 0 was claimed yesterday, it
    // stores 1, and ClaimedBonusDays then unlocks day 1; in the other order day 0 would become
    // claimable again.
    Enquiry();
    ClaimedBonusDays();
    ActiveCollectedOnes();
}

void Dailybonus::Enquiry() {
    currentDate = dates::Now();
    const std::int64_t spanTicks = currentDate.TicksSince(oldDate);
    const std::int64_t days = WholeDays(oldDate, currentDate);
    if (RemainingTime > 0.f) {
        RemainingTime -= engine::Time::deltaTime();
        Store().SetFloat(keys::kTimepassed,
                         static_cast<float>(static_cast<double>(spanTicks) / engine::DateTime::kTicksPerSecond));
        ShowCountdown();
    } else if (Bonuspanel && !Bonuspanel->activeSelf() && !UserClosedPanel.get()) {
        // Reached once the countdown has run out. UserClosedPanel keeps the next fixed update from
        // reopening a panel the player has just closed.
        Bonuspanel->SetActive(true);
        if (PanelRemaningTimeTxt) PanelRemaningTimeTxt->gameObject().SetActive(false);
    }
    // Day 0 marked as claimed means a ladder is under way; a new or completed ladder takes the
    // other branch.
    if (Store().GetInt(DayKey(0)) == 1) {
        if (days <= 0) return;
        RemainingTime = 0.f;
        // Set once the ladder has moved on and cleared by the next claim. Without it every fixed
        // update would advance another day.
        if (Store().GetInt(keys::kClicked) == 1) return;
        const int next = Store().GetInt(keys::kLastClaimedDay) + 1;
        Store().SetInt(keys::kLastClaimedDay, next);
        if (next <= 6) Unlock(next);
        Store().SetInt(keys::kClicked, 1);
    } else if (days >= 1) {
        // Here the stored day has not been advanced. The call repeats on each update until the
        // claim, which only sets the same objects active again.
        Unlock(Store().GetInt(keys::kLastClaimedDay));
    }
}

void Dailybonus::ClaimedBonusDays() {
    // Day 6 waiting counts too: without it a restart would hide the last day and the ladder would stop.
    if (Store().GetInt(keys::kLastClaimedDay) <= 6 && WholeDays(oldDate, dates::Now()) >= 1) {
        // After a restart with a day still waiting, Enquiry returns early at its clicked check, so
        // the day's button has to be raised here.
        Unlock(Store().GetInt(keys::kLastClaimedDay));
        // A ladder the player closed in this run stays closed, also when the menu is entered again.
        if (!UserClosedPanel.get()) SetActive(Bonuspanel, true);
        SetLabels(false);
    }
}

void Dailybonus::ActiveCollectedOnes() {
    for (int i = 0; i < kDays; ++i)
        if (Store().GetInt(DayKey(i)) == 1) SetEntry(AlreadyClaimed, i, true);
}

void Dailybonus::GetBonus(int i) {
    // One claim per unlocked day: a day whose button is not up pays nothing.
    if (!IsClaimable(i)) {
        engine::Log::Info("Dailybonus: day {} cannot be claimed now", i);
        return;
    }
    Store().SetInt(DayKey(i), 1);
    SetEntry(CurrentRewardToCollect, i, false);
    SetEntry(AlreadyClaimed, i, true);
    CurentReward = i;
    Store().SetInt(keys::kClicked, 0);
    LastClaimed = dates::Now();
    dates::Write(keys::kLastClaimed, LastClaimed);
    SetLabels(true);
    RemainingTime = 86400.f;
    // Claiming day 6 ends the ladder: all day marks, including the one just written above, return
    // to 0, and day 0 unlocks a whole day later.
    if (Store().GetInt(keys::kLastClaimedDay) >= 6) {
        Store().SetInt(keys::kLastClaimedDay, 0);
        for (int d = 0; d < kDays; ++d) Store().SetInt(DayKey(d), 0);
    } else {
        Store().SetInt(keys::kLastClaimedDay, i);
    }
    // Moves oldDate to now, so Enquiry counts 0 days again, and takes the button down, which
    // blocks a second claim of this day.
    ClaimedBonusCheck(i);
    const int amount = kRewards[i];
    SetActive(BonusPanel, true);
    if (MenuManager::instance) MenuManager::instance->SHowMediumbanner();
    if (BonusTxt) BonusTxt->text = std::to_string(amount);
    DATASAVER& saver = DATASAVER::instance();
    saver.SetCoins(saver.Coins() + amount);
    // Replaces the day index stored above with the coin amount, which is what DoubleRewardAfterAd
    // pays.
    CurentReward = amount;
    doubled_ = false;
    SetActive(DoubleRewardBtn, true);
}

void Dailybonus::ClaimedBonusCheck(int x) {
    oldDate = dates::Now();
    SetEntry(BtnsToClaimReward, x, false);
}

void Dailybonus::DoubleReward() {
    if (AdmobHandler* ads = MenuFacade())
        ads->ShowRewardedVideo(engine::Delegate::Bind(this, &Dailybonus::DoubleRewardAfterAd));
}

void Dailybonus::DoubleRewardAfterAd() {
    // A repeated grant for the same claim pays nothing. For day 2 the text goes from 500 to 1000
    // and another 500 coins are added.
    if (doubled_) return;
    doubled_ = true;
    SetActive(DoubleRewardBtn, false);
    if (BonusTxt) BonusTxt->text = std::to_string(2 * CurentReward);
    DATASAVER& saver = DATASAVER::instance();
    saver.SetCoins(saver.Coins() + CurentReward);
}

void Dailybonus::back() {
    if (AdmobHandler* ads = MenuFacade()) {
        // The panel closes in the callback; without a handler it closes directly below.
        ads->ShowInt_MainMenu(engine::Delegate::Bind(this, &Dailybonus::AfterBackAd), false);
        return;
    }
    AfterBackAd();
}

void Dailybonus::AfterBackAd() {
    UserClosedPanel = true;
    // Captures the panel reference rather than this, so hiding it does not depend on the component
    // when the animation ends.
    auto hide = [panel = Bonuspanel] {
        if (panel) panel->SetActive(false);
    };
    if (DailyReward)
        DailyReward->Play(hide);
    else
        hide();
}

void Dailybonus::ReloadAd() {
    if (AdmobHandler* ads = MenuFacade()) ads->Load_IAD_Ad_MainMenu();
}

void Dailybonus::OnApplicationQuit() {
    engine::Engine& e = engine::Engine::Current();
    Store().SetString(keys::kLeaveTimeData,
                      engine::DateTimeText::FormatBinary(dates::Now(), std::chrono::minutes(e.clock().utcOffsetMinutes())));
}

}  // namespace game
