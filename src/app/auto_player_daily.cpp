/*
 * Handles the reward panels of the main menu and of gameplay by tapping, and keeps an account of
 * the coins they pay. Act picks InMenu or InPlay by the active scene, and each deals with the
 * first panel it finds showing, so a chain of panels takes several calls. TapFor credits coins
 * that come during the tap itself, while Watch credits those that come later together with a prize
 * panel. Both move coins_, the balance last seen, so the same coins are not credited twice.
 */
#include "app/auto_player_daily.hpp"

#include <fmt/format.h>

#include <ostream>

#include "economy/datasaver.hpp"
#include "economy/fortune_wheel.hpp"
#include "economy/keys.hpp"
#include "platform/engine.hpp"
#include "platform/random.hpp"
#include "platform/store/prefs_store.hpp"
#include "platform/ui.hpp"
#include "scenes/scenes.hpp"

namespace game::app {

namespace {

// Bounds the claim button index: the loop in InMenu tries BtnsToClaimReward[0] to
// BtnsToClaimReward[6].
constexpr int kBonusDays = 7;
constexpr const char* kWheel = "spinWheel/FortuneWheel";

int Coins() { return DATASAVER::instance().Coins(); }

// Stricter than Shown: the object must also carry a button that reports itself clickable. A
// missing object or component counts as no, so callers can probe a path without checking it first.
bool Clickable(engine::Engine& engine, const std::string& path) {
    engine::GameObject* o = engine.FindObject(path);
    if (!o || !o->activeInHierarchy()) return false;
    auto* button = o->GetComponent<engine::Button>();
    return button && button->IsClickable();
}

}  // namespace

bool DailyPlay::Shown(engine::Engine& engine, const std::string& path) {
    engine::GameObject* o = engine.FindObject(path);
    return o && o->activeInHierarchy();
}

// Compares the balance before and after the tap. With 500 coins before and 700 after, 200 go to
// the reward. A refused tap returns false and books nothing, and a tap that pays nothing adds no
// entry to paid_.
bool DailyPlay::TapFor(engine::Engine& engine, const std::string& path, const std::string& why,
                       const std::string& reward) {
    const int before = Coins();
    if (!tap_(path, why)) return false;
    const int gained = Coins() - before;
    if (gained > 0) paid_[reward] += gained;
    // Watch measures from this balance, so without the update it could credit the same coins again
    // to a prize panel that comes up in that frame.
    coins_ = Coins();
    (void)engine;
    return true;
}

bool DailyPlay::Act(engine::Engine& engine, engine::Random& random) {
    const std::string& scene = engine.activeScene().name();
    if (scene == scenes::kMainMenu) return InMenu(engine, random);
    if (scene == scenes::kGameplay) return InPlay(engine);
    return false;
}

// Each panel block below returns on all its paths, so a panel that shows keeps the later ones from
// being looked at. The order of the blocks is therefore their priority.
bool DailyPlay::InMenu(engine::Engine& engine, engine::Random& random) {
    // The bonus pop-up: double the payment now and then, otherwise close it.
    if (Shown(engine, "BonusPanel")) {
        // The flag allows one request per showing: once he has asked, the next decision that finds
        // the panel still up goes on to close it, which clears the flag again.
        if (!askedDouble_ && Clickable(engine, "BonusPanel/DoubleRewardBtn") && random.Range(0, 2) == 0) {
            askedDouble_ = true;
            ++counts_["bonus doubling asked"];
            return tap_("BonusPanel/DoubleRewardBtn", "asks to double the bonus");
        }
        askedDouble_ = false;
        return tap_("BonusPanel/CloseBonusPanel", "has his bonus");
    }
    if (Shown(engine, "DailyBonusPanel")) {
        for (int i = 0; i < kBonusDays; ++i) {
            const std::string button = fmt::format("DailyBonusPanel/BtnsToClaimReward[{}]", i);
            // A day whose tap is refused does not end the search; the loop goes on to the next
            // button.
            if (Clickable(engine, button) && TapFor(engine, button, "claims the bonus day", "daily bonus")) {
                ++counts_["bonus days claimed"];
                return true;
            }
        }
        // The flag is set only when the tap goes through, so a refused one is tried again at the
        // next decision.
        if (!closedBonus_ && tap_("DailyBonusPanel/back", "nothing to claim today")) {
            closedBonus_ = true;
            return true;
        }
        return false;
    }
    // The name prompt after the first visit to the wheel.
    if (Shown(engine, "ProfilePanel/nameAgepanel")) {
        if (auto* o = engine.FindObject("ProfilePanel/nameAgepanel/input"))
            if (auto* field = o->GetComponent<engine::InputField>()) {
                // The name has to be in the field before the save button is tapped. Without an
                // input field the taps below still go ahead.
                note_("player types his name");
                field->Enter("Autoplayer");
            }
        tap_("ProfilePanel/nameAgepanel/SaveNameData", "saves his name");
        ++counts_["name prompt answered"];
        return tap_("ProfilePanel/PlayAdForFalgSelect", "leaves the profile");
    }
    if (Shown(engine, "spinWheel")) {
        const std::string wheel = kWheel;
        // The prize panels belong to the wheel's screen, so they are dealt with before the wheel;
        // otherwise he would try to spin with a prize still open.
        if (Shown(engine, "spinWheel/SpinRewardPanel"))
            return tap_("spinWheel/SpinRewardPanel/CloseSpinReward", "has seen the prize");
        if (Shown(engine, "spinWheel/RewardDoublePanel"))
            return tap_("spinWheel/RewardDoublePanel/CloseRewardDouble", "has seen the doubled prize");
        engine::GameObject* o = engine.FindObject(wheel);
        const FortuneWheel* controller = o ? o->GetComponent<FortuneWheel>() : nullptr;
        // Reports a decision although nothing is tapped, which keeps him from going on to the back
        // button while the wheel turns.
        if (controller && controller->spinning) return true;  // watches the wheel turn
        const bool firstFree = engine.store().GetInt(keys::kFirstTime, 0) == 0;
        // spinButton and SpinButton are two different objects whose names differ only in case.
        // This one serves the first spin, when the stored value is still 0, and spins the
        // controller marks as free.
        if ((firstFree || (controller && controller->freeSpin)) && tap_(wheel + "/spinButton", "spins for free")) {
            ++counts_["wheel spins"];
            return true;
        }
        if (Clickable(engine, wheel + "/SpinButton") && tap_(wheel + "/SpinButton", "spins the day's free turn")) {
            ++counts_["wheel spins"];
            return true;
        }
        return tap_("spinWheel/OnBackFromSpinWheel", "leaves the wheel");
    }
    if (Shown(engine, "MenuPanel") && !Shown(engine, "FakeLoading")) {
        engine::GameObject* spin = engine.FindObject("spinWheel/FortuneWheel/SpinButton");
        const auto* timerSpin = spin ? spin->GetComponent<engine::Button>() : nullptr;
        // Reads the interactable flag directly because the wheel's screen is closed at this point,
        // and Clickable refuses a button that is not active in the hierarchy.
        const bool free = engine.store().GetInt(keys::kFirstTime, 0) == 0 || (timerSpin && timerSpin->interactable);
        if (!wheelVisited_ && free) {
            // Nothing here resets the flag, so this object opens the wheel from the menu once.
            wheelVisited_ = true;
            return tap_("MenuPanel/SpinWheelBtn", "a free spin waits");
        }
    }
    return false;
}

// Claims one reward per call and closes the panel when none is left: with two claims waiting, the
// first two calls claim and the third closes.
bool DailyPlay::InPlay(engine::Engine& engine) {
    if (Shown(engine, "DailyMissionsPanel")) {
        for (const char* claim : {"ClaimPoliceKilled", "ClaimCivilianKilled", "ClaimKMSDriven"}) {
            const std::string path = std::string("DailyMissionsPanel/") + claim;
            if (Clickable(engine, path) && TapFor(engine, path, "claims a daily mission", "daily missions")) {
                ++counts_["daily missions claimed"];
                return true;
            }
        }
        return tap_("DailyMissionsPanel/CloseDailyMissions", "nothing more to claim");
    }
    if (Shown(engine, "Notifier1") && Clickable(engine, "DailyMissionsBtn"))
        return tap_("DailyMissionsBtn", "a daily mission's reward waits");
    return false;
}

void DailyPlay::Watch(engine::Engine& engine) {
    // Prizes that arrive after a wait (the wheel's) or after an advertisement (the doublings) come with
    // their panel: the coins that came in the frame the panel showed are that prize.
    const int now = Coins();
    // A negative balance means none has been seen yet. Starting from the current one keeps coins
    // he already owned from counting as a prize.
    if (coins_ < 0) coins_ = now;
    struct Source {
        const char* panel;
        const char* reward;
    };
    for (const Source s : {Source{"spinWheel/SpinRewardPanel", "fortune wheel"},
                           Source{"spinWheel/RewardDoublePanel", "fortune wheel doubled"}}) {
        const bool shown = Shown(engine, s.panel);
        // Credits only in the frame the panel appears: if the balance goes from 1000 to 1250 as it
        // comes up, 250 are booked. Later gains while it stays open are not.
        if (shown && !wasShown_[s.panel] && now > coins_) paid_[s.reward] += now - coins_;
        wasShown_[s.panel] = shown;
    }
    const bool doubleOffer = Shown(engine, "BonusPanel/DoubleRewardBtn");
    // The doubling has no panel of its own; the sign of it is that the offer button goes away
    // while the bonus panel stays and the balance rises.
    if (wasShown_["bonus double"] && !doubleOffer && Shown(engine, "BonusPanel") && now > coins_)
        paid_["daily bonus doubled"] += now - coins_;
    wasShown_["bonus double"] = doubleOffer;
    coins_ = now;
}

void DailyPlay::Summarize(engine::Engine& engine, std::ostream& out) const {
    const engine::PrefsStore& store = engine.store();
    const DATASAVER& saver = DATASAVER::instance();
    // Uses find because the method is const and operator[] would insert missing names; a name
    // never counted reads as 0.
    auto count = [this](const char* name) {
        auto it = counts_.find(name);
        return it == counts_.end() ? 0 : it->second;
    };
    out << fmt::format("  daily: bonus days claimed {}, doubling asked {}, wheel spins {}, name prompt {}\n",
                       count("bonus days claimed"), count("bonus doubling asked"), count("wheel spins"),
                       count("name prompt answered"));
    out << fmt::format("  daily store: FirstTime {}, NOS {}, lastClaimedDay {}, PoliceKilled {}, CivilianKilled {}, "
                       "VehicleDriven {:.2f}, claimed {}/{}/{}, RewardClaimCount {}\n",
                       store.GetInt(keys::kFirstTime, 0), store.GetInt(keys::kNOS), store.GetInt(keys::kLastClaimedDay),
                       saver.PoliceKilled(), saver.CivilianKilled(), saver.TotalDriveVehicle(), saver.PoliceRewardClaimed(),
                       saver.CivilianRewardClaimed(), saver.DrivenKMSRewardClaimed(),
                       store.GetInt(keys::kRewardClaimCount));
    out << "  daily coins:";
    if (paid_.empty()) out << " none";
    for (const auto& [reward, coins] : paid_) out << fmt::format(" {} {}", reward, coins);
    out << "\n";
}

}  // namespace game::app
