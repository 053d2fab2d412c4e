/*
 * Plays one long errand through the garage shop, the phone and the Motel, and separately measures
 * what a session did with them. The errand is a state machine: each tick handles the current
 * phase, usually taps one thing and sets a short wait, and progress is kept in members so that an
 * interrupted run resumes where it stopped. ShopWatch does not depend on the errand. It takes a
 * record of the store when the city first shows, counts events as the game logs them and the store
 * changes, and ShopFigures compares the first record with a last one.
 */
#include "app/auto_player_shop.hpp"

#include <fmt/format.h>

#include <glm/glm.hpp>

#include <algorithm>
#include <functional>
#include <iterator>
#include <set>
#include <string_view>

#include "app/auto_player_moves.hpp"
#include "core/game_manager.hpp"
#include "economy/datasaver.hpp"
#include "economy/keys.hpp"
#include "economy/purchaseable_building.hpp"
#include "economy/selection_manager.hpp"
#include "phone/mobile_controller.hpp"
#include "platform/clock.hpp"
#include "platform/engine.hpp"
#include "platform/kit/online/ad_simulation.hpp"
#include "platform/kit/online/analytics.hpp"
#include "platform/store/prefs_store.hpp"
#include "platform/ui.hpp"
#include "scenes/scenes.hpp"
#include "services/log_event.hpp"

namespace game::app {

namespace {

// Where the Motel's approach trigger stands, in front of its door.
constexpr glm::vec3 kMotelDoor{-474.25f, 0.f, 155.f};
constexpr const char* kMotelPanel = "buildingPanel/Motel";
constexpr const char* kMotelKey = "Building_Motel";
// The break he takes between buying the Motel and collecting, on the device's clock.
constexpr double kBreakSeconds = 3 * 3600;
// Advertisements he watches at most for one car.
constexpr int kMostViews = 8;
// Seconds of real time he waits after an advertisement has left the screen.
constexpr double kAfterAdvertisement = 4;
// Times the errand may be cut short (a death, a phone mission, a failed step) before he lets it go.
constexpr int kMostInterruptions = 5;

/// Car codes the player knows by heart, and the vehicle each brings.
struct CarCode {
    // Dialled one character at a time through KeyPath, so it may hold only characters the dial pad
    // has a key for.
    const char* number;
    // Index used in the name of the spawned object: 12 makes OnThePhone look for
    // "products[12](Clone)".
    int product;
};
constexpr CarCode kCarCodes[] = {{"100#", 0},   {"103#", 3},    {"105#", 5},     {"108#", 8},
                                 {"1012#", 12}, {"1020#", 20}, {"*1024#", 24}};

// The two signs have spelled-out key names, while a digit is appended as it is: '7' gives
// "MobilePhone/callsWindows/Key7" and '#' gives "MobilePhone/callsWindows/KeyHash".
std::string KeyPath(char c) {
    const std::string key = c == '*' ? "KeyStar" : c == '#' ? "KeyHash" : std::string("Key") + c;
    return "MobilePhone/callsWindows/" + key;
}

// A missing object, an inactive one and one without a button all give false. The browsing steps
// rely on that to notice the end of a row without a failed tap being noted.
bool Clickable(AutoPlayer& player, const std::string& path) {
    engine::GameObject* o = moves::Find(player, path);
    if (!o || !o->activeInHierarchy()) return false;
    auto* button = o->GetComponent<engine::Button>();
    return button && button->IsClickable();
}

// A missing object or text gives an empty string, the same as a text that is empty.
std::string TextOf(AutoPlayer& player, const std::string& path) {
    engine::GameObject* o = moves::Find(player, path);
    auto* text = o ? o->GetComponent<engine::Text>() : nullptr;
    return text ? text->text : std::string();
}

/// An advertisement covers the screen (the application is in the background while it shows).
bool AdvertisementUp(AutoPlayer& player) {
    return player.engine().paused() || player.engine().Service<engine::AdSimulation>().IsShowing();
}

// The usual path is Shop, Phone, ToTheMotel with a detour to Deliver, Buy, Break, Away,
// BackToTheMotel, Collect and Finished. The phase and the try counters outlive End, so a later
// Begin continues the same errand and limits such as kMostViews hold for the whole of it, not for
// one run.
class ShopPhoneAndMotel : public Activity {
public:
    explicit ShopPhoneAndMotel(double startAt)
        : Activity("visits the garage shop, dials a car and buys the Motel"), startAt_(startAt),
          shared_(std::make_shared<Shared>()) {}

    // Finished is a final phase, so once it is reached the activity is never due again. A single
    // police star also holds the errand back.
    bool Due(AutoPlayer& player) override {
        const GameManager* gm = moves::Controller();
        return phase_ != Phase::Finished && gm && player.PlayTime() >= startAt_ && gm->currentPoliceStars == 0;
    }
    bool Ready(AutoPlayer& player) override { return Due(player); }
    double Limit() const override { return 600; }

    void Begin(AutoPlayer& player) override {
        shared_->player = &player;
        if (!listening_) {
            listening_ = true;
            // The break happens in the menu, where no activity plays: the scene changes tell him where he is.
            std::weak_ptr<Shared> weak = shared_;
            // The callback holds only a weak pointer, so once the activity is gone it finds
            // nothing and returns instead of touching freed state. The listening_ flag keeps a
            // second Begin from registering it again, which would handle each scene change twice.
            player.engine().AddSceneLoadedListener([weak](const std::string& scene) {
                auto shared = weak.lock();
                if (!shared) return;
                shared->SceneLoaded(scene);
            });
        }
        // Time spent away from the errand must not count towards the 90 seconds after which he is
        // taken to be lost.
        since_ = player.PlayTime();
        waitUntil_ = 0;
    }

    void End(AutoPlayer& player) override {
        moves::StandStill();
        // Leaving the city for the break also ends the run, but by his own choice, so Away is not
        // counted as an interruption.
        if (phase_ == Phase::Finished || phase_ == Phase::Away) return;
        if (++interruptions_ >= kMostInterruptions) {
            player.Note("player lets the shop, phone and Motel errand go");
            phase_ = Phase::Finished;
        }
    }

    // Runs one step of the current phase. Waits are measured on the engine's real time and not on
    // play time, because the phone and the pause panel stop play.
    Step Tick(AutoPlayer& player, double) override {
        GameManager* gm = moves::Controller();
        if (!gm) return Step::Going;
        const double now = player.engine().realtimeSinceStartup();
        // After an advertisement he waits for what it brings (a reward may come seconds after its close)
        // before the next tap, which would ask for another.
        if (AdvertisementUp(player)) {
            // While the advertisement shows, this moment moves along with the clock, so the four
            // seconds count from the last tick that saw it. Moving since_ as well keeps the wait
            // from looking like being lost.
            adLeftAt_ = now;
            since_ = player.PlayTime();
        }
        if (now < waitUntil_ || now - adLeftAt_ < kAfterAdvertisement) return Step::Going;
        switch (phase_) {
            case Phase::Shop: return InTheShop(player, *gm, now);
            case Phase::Phone: return OnThePhone(player, *gm, now);
            case Phase::ToTheMotel:
            case Phase::BackToTheMotel: return ToTheMotel(player);
            case Phase::Buy: return BuyTheMotel(player, now);
            case Phase::Deliver: return DeliverTheCar(player, *gm, now);
            case Phase::Break: return TakeABreak(player, *gm);
            case Phase::Away:
                // Only the scene listener can end this phase, by raising backInTown after the menu
                // and then the city have loaded.
                if (!shared_->backInTown) return Step::Going;
                // Back in the city: a moment for the HUD to come up, then to the Motel again.
                shared_->backInTown = false;
                phase_ = Phase::BackToTheMotel;
                since_ = player.PlayTime();
                // Forgetting the old nearest distance lets the walk back be measured afresh; the
                // small distance from the first visit would make him seem to get no nearer.
                closest_ = 1e9f;
                waitUntil_ = now + 3;
                return Step::Going;
            case Phase::Collect: return Collect(player, now);
            case Phase::Finished: return Step::Done;
        }
        return Step::Going;
    }

private:
    // ToTheMotel and BackToTheMotel share one walking method, which reads the phase to choose
    // between buying and collecting at the door.
    enum class Phase { Shop, Phone, ToTheMotel, Buy, Deliver, Break, Away, BackToTheMotel, Collect, Finished };

    /// What the scene changes tell: the break is spent once the menu shows, and play is on again after it.
    struct Shared {
        // Not owned, and null until the first Begin; SceneLoaded does nothing until then.
        AutoPlayer* player = nullptr;
        bool breakPending = false;
        bool backInTown = false;
        bool slept = false;
        // The flags hand over in turn: breakPending becomes slept in the menu, and slept becomes
        // backInTown in the city. A menu visit he did not plan leaves the clock alone, and a city
        // load without a break before it changes nothing.
        void SceneLoaded(const std::string& scene) {
            if (!player) return;
            if (scene == scenes::kMainMenu && breakPending) {
                breakPending = false;
                slept = true;
                player->engine().clock().Advance(kBreakSeconds);
                player->Note("three hours pass on the phone's clock before he plays again");
            } else if (scene == scenes::kGameplay && slept) {
                slept = false;
                backInTown = true;
            }
        }
    };

    /// Taps `path`; a path the scene does not name is noted once.
    bool TapNamed(AutoPlayer& player, const std::string& path, const std::string& why) {
        // Looking first separates a name the scene lacks from a tap that was refused. Both return
        // false, but the missing name is noted once per path, so retries do not fill the timeline.
        if (!moves::Find(player, path)) {
            if (missing_.insert(path).second)
                player.Note(fmt::format("player taps {} ({}), but nothing in the scene is named so", path, why));
            return false;
        }
        return player.Tap(path, why);
    }

    /// A step that did not work: he tries again a moment later, and after `most` tries moves on to `next`.
    Step Retry(AutoPlayer& player, int& tries, int most, Phase next, const std::string& what, double now) {
        // With `most` at 5, four failures leave the phase as it is and the fifth moves on to
        // `next`. The counter belongs to the caller, so each kind of step has its own allowance.
        waitUntil_ = now + 2;
        if (++tries < most) return Step::Going;
        player.Note("player gives up: " + what);
        phase_ = next;
        return Step::Going;
    }

    // Works through the shop in a fixed order: present a new car, unlock one, then equip a gun. At
    // most one tap is made per tick, and the wait after it gives the screen time to change before
    // the next look.
    Step InTheShop(AutoPlayer& player, GameManager& gm, double now) {
        if (!gm.ShopOpened) {
            // The shop is closed and his business there is done, so this is the way out to the
            // phone. Without shopDone_ he would open the shop again.
            if (shopDone_) {
                phase_ = Phase::Phone;
                return Step::Going;
            }
            if (TapNamed(player, "Shopbtn", "looks into the garage shop")) {
                waitUntil_ = now + 0.5;
                return Step::Going;
            }
            return Retry(player, shopTries_, 5, Phase::Phone, "the shop button cannot be tapped", now);
        }
        if (AdvertisementUp(player)) return Step::Going;
        // A car just unlocked is presented until its camera's button.
        if (moves::Shown(player, "PurchaseANimCam")) {
            TapNamed(player, "PurchaseANimCam/ResetCams", "has seen his new car");
            // unlockDone_ ends the car part of the visit, while unlocked_ is remembered for
            // DeliverTheCar, which then browses before it asks for a car.
            unlockDone_ = unlocked_ = true;
            waitUntil_ = now + 0.5;
            return Step::Going;
        }
        if (!unlockDone_) {
            if (moves::Shown(player, "WatchToUnlockBtn")) {
                const std::string count = TextOf(player, "WatchToUnlockCount");
                // The counter is noted only when its text changes, not on each tick that shows it.
                if (count != lastCount_) {
                    player.Note(fmt::format("player reads {} on the unlock counter", count));
                    lastCount_ = count;
                }
                if (views_ >= kMostViews) {
                    player.Note("player gives up unlocking the car");
                    unlockDone_ = true;
                    return Step::Going;
                }
                // Only a tap that went through counts as a view, so a refused one does not use up
                // the eight.
                if (TapNamed(player, "WatchToUnlockBtn", "watches an advertisement to unlock the car")) ++views_;
                waitUntil_ = now + 1;
                return Step::Going;
            }
            // The first car he does not own yet.
            if (carsBrowsed_ < ShopRecord::kGarageCars && Clickable(player, "nextCarButton")) {
                // Two limits end the browsing: the number of garage cars and a next button that
                // can no longer be clicked. Either way the code falls through to unlockDone_ and
                // turns to the guns.
                ++carsBrowsed_;
                TapNamed(player, "nextCarButton", "looks at the next car");
                waitUntil_ = now + 0.3;
                return Step::Going;
            }
            unlockDone_ = true;
            return Step::Going;
        }
        // Then a gun he owns; equipping it takes him out of the shop.
        if (!moves::Shown(player, "GunPanel")) {
            if (!TapNamed(player, "GunClickBtn", "turns to the guns"))
                return Retry(player, gunTries_, 3, Phase::Phone, "the gun tab cannot be tapped", now);
            waitUntil_ = now + 0.3;
            return Step::Going;
        }
        if (moves::Shown(player, "EquipWeaponBtn")) {
            // A refused tap leaves shopDone_ false, and the same button is tried again half a
            // second later.
            if (TapNamed(player, "EquipWeaponBtn", "equips the gun on show")) shopDone_ = true;
            waitUntil_ = now + 0.5;
            return Step::Going;
        }
        if (gunsBrowsed_ < ShopRecord::kGarageGuns && Clickable(player, "nextGunButton")) {
            ++gunsBrowsed_;
            TapNamed(player, "nextGunButton", "looks at the next gun");
            waitUntil_ = now + 0.3;
            return Step::Going;
        }
        if (TapNamed(player, "StoreUi/BackBtn", "has no gun to equip")) shopDone_ = true;
        waitUntil_ = now + 0.5;
        return Step::Going;
    }

    Step OnThePhone(AutoPlayer& player, GameManager& gm, double now) {
        if (gm.ShopOpened || AdvertisementUp(player)) return Step::Going;
        // Chosen once and kept, so retries and resumed runs dial the same number.
        if (!code_) code_ = &kCarCodes[player.random().Range(0, static_cast<int>(std::size(kCarCodes)))];
        const std::string number = code_->number;
        // The phone put away a moment ago goes at the end of its own sequence.
        if (!callMade_ && moves::Shown(player, "MobilePhone")) return Step::Going;
        if (!callMade_) {
            // The phone freezes play while it is out, so the whole number goes in at once.
            bool dialled = TapNamed(player, "MobileBtn", "takes out his phone") &&
                           TapNamed(player, "DialerApp", "opens the dial pad");
            // Digits left from an earlier attempt would otherwise stand in front of the new
            // number.
            if (dialled && !TextOf(player, "numText").empty())
                dialled = TapNamed(player, "MobilePhone/callsWindows/ClearAllNumber", "clears the number");
            // The first failed tap turns `dialled` false, and the remaining keys and the call are
            // skipped. "100#" taps Key1, Key0, Key0 and KeyHash.
            for (char c : number)
                if (dialled) dialled = TapNamed(player, KeyPath(c), "dials " + number);
            if (dialled) dialled = TapNamed(player, "makeCallBtn", "calls " + number);
            if (!dialled) {
                // The phone has to go before the next attempt, because a visible phone with no
                // call made holds this phase at its first check.
                if (moves::Shown(player, "MobilePhone")) TapNamed(player, "MobilePhone/OnClickMobileOff", "puts the phone away");
                return Retry(player, phoneTries_, 3, Phase::ToTheMotel, "the phone does not take the call", now);
            }
            callMade_ = true;
            callAt_ = player.PlayTime();
            return Step::Going;
        }
        const std::string vehicle = fmt::format("products[{}](Clone)", code_->product);
        if (moves::Shown(player, vehicle)) {
            player.Note(fmt::format("player sees the vehicle of {} come ({})", number, vehicle));
            phase_ = Phase::ToTheMotel;
            since_ = player.PlayTime();
            return Step::Going;
        }
        // No room where the vehicle would stand: a few steps on, then the call again.
        if (moves::Shown(player, "ChangePostion")) {
            TapNamed(player, "ChangePostion/CloseChangePostion", "there is no room for the vehicle here");
            if (moves::Shown(player, "MobilePhone")) TapNamed(player, "MobilePhone/OnClickMobileOff", "puts the phone away");
            // Clearing the flag makes a later tick dial again. The tries are shared with failed
            // dialling, so three failures of either kind end the phone part.
            callMade_ = false;
            return Retry(player, phoneTries_, 3, Phase::ToTheMotel, "no room for the vehicle", now);
        }
        // Twenty seconds of play time without the vehicle count as a failure, just like the error
        // screen, and here the call is not repeated.
        if (moves::Shown(player, "errorScreen") || player.PlayTime() - callAt_ > 20) {
            player.Note(fmt::format("player waits in vain for the vehicle of {}", number));
            if (moves::Shown(player, "MobilePhone")) TapNamed(player, "MobilePhone/OnClickMobileOff", "puts the phone away");
            phase_ = Phase::ToTheMotel;
            since_ = player.PlayTime();
        }
        return Step::Going;
    }

    Step ToTheMotel(AutoPlayer& player) {
        if (moves::Shown(player, kMotelPanel)) {
            moves::StandStill();
            // The panel opens on both visits: on the first it leads to the purchase, on the second
            // to the income.
            phase_ = phase_ == Phase::ToTheMotel ? Phase::Buy : Phase::Collect;
            return Step::Going;
        }
        if (!moves::OnFoot()) {
            moves::LeaveVehicle(player);
            return Step::Going;
        }
        // On the way, out in the street, he has the garage bring him the car he unlocked.
        const float toGo = moves::Flat(moves::PlayerPosition(), kMotelDoor);
        // The detour is open only between 40 and 150 metres from the door, so at 200 he walks on
        // and at 100 he stops to ask for the car. It also needs an earlier delivery not to have
        // succeeded, fewer than three tries and more than five seconds since the last one.
        if (phase_ == Phase::ToTheMotel && !delivered_ && deliverTries_ < 3 && toGo < 150.f && toGo > 40.f &&
            player.PlayTime() - lastDeliveryTry_ > 5) {
            moves::StandStill();
            phase_ = Phase::Deliver;
            return Step::Going;
        }
        // Lost: no 10 m nearer for a minute and a half of walking.
        if (toGo < closest_ - 10.f || player.PlayTime() - since_ < 0) {
            // After a first distance of 300, only a value below 290 restarts the clock, so pacing
            // to and fro does not pass for progress.
            closest_ = toGo;
            since_ = player.PlayTime();
        } else if (player.PlayTime() - since_ > 90) {
            player.Note("player does not find his way to the Motel");
            // Reset before giving up, so that the next run starts with a fresh distance and a full
            // 90 seconds.
            closest_ = 1e9f;
            since_ = player.PlayTime();
            return Step::GiveUp;
        }
        // At the door without the panel (he was there a moment ago): out and in again.
        if (moves::WalkTo(player, stepOut_ ? kMotelDoor + glm::vec3(0.f, 0.f, 10.f) : kMotelDoor, 1.f)) {
            if (stepOut_) {
                // The point ten metres off has been reached, so the next tick heads for the door
                // again and enters the trigger anew.
                stepOut_ = false;
            } else if (atDoorSince_ < 0) {
                atDoorSince_ = player.PlayTime();
            } else if (player.PlayTime() - atDoorSince_ > 4) {
                // Back to "not at the door", so that the next arrival gets its own four seconds
                // before he steps out again.
                atDoorSince_ = -1;
                stepOut_ = true;
            }
        }
        return Step::Going;
    }

    Step BuyTheMotel(AutoPlayer& player, double now) {
        const std::string panel = kMotelPanel;
        if (moves::Shown(player, panel + "/PurchaseBuildingbtn")) {
            TapNamed(player, panel + "/PurchaseBuildingbtn",
                     fmt::format("buys the Motel with his {} coins", DATASAVER::instance().Coins()));
        }
        // The purchase is judged by the panel and not by the tap: the collect button shows only on
        // a building he owns. A Motel owned already has no purchase button to tap and passes the
        // same test.
        bought_ = moves::Shown(player, panel + "/CollectRevenueBtn");
        player.Note(bought_ ? "player owns the Motel" : "player cannot afford the Motel");
        TapNamed(player, "buildingPanel/OnCloseBuildingPurchasePanel", "leaves the Motel's panel");
        // Without the Motel there is no income to wait for, so the break and the second visit fall
        // away.
        phase_ = bought_ ? Phase::Break : Phase::Finished;
        waitUntil_ = now + 0.5;
        return bought_ ? Step::Going : Step::Done;
    }

    /// The garage sends him the car he unlocked (or the one he has); then he walks on.
    Step DeliverTheCar(AutoPlayer& player, GameManager& gm, double now) {
        if (AdvertisementUp(player)) return Step::Going;
        // Each way out of the delivery goes through here, so the time of the try is recorded and
        // the five-second pause before another one holds.
        auto walkOn = [&] {
            lastDeliveryTry_ = player.PlayTime();
            phase_ = Phase::ToTheMotel;
            return Step::Going;
        };
        // The button was tapped on an earlier tick. Whether the car came can only be told once the
        // shop has closed: the notice about missing room means a failed try, its absence a
        // delivery.
        if (deliveryTapped_) {
            // The interstitial before the car, then the shop closes.
            if (gm.ShopOpened) return Step::Going;
            deliveryTapped_ = false;
            if (moves::Shown(player, "ChangePostion")) {
                TapNamed(player, "ChangePostion/CloseChangePostion", "there is no room for the car here");
                ++deliverTries_;
            } else {
                delivered_ = true;
            }
            return walkOn();
        }
        if (!gm.ShopOpened) {
            if (TapNamed(player, "Shopbtn", "has the garage bring him a car")) {
                waitUntil_ = now + 0.5;
                return Step::Going;
            }
            ++deliverTries_;
            return walkOn();
        }
        // With a car unlocked, the one first on show is passed over and at least one step of
        // browsing is needed before he asks. Without an unlocked car, the one on show will do.
        if (moves::Shown(player, "CarPanel") && moves::Shown(player, "SpawnCarBtn") &&
            (!unlocked_ || deliverBrowsed_ > 0)) {
            if (TapNamed(player, "SpawnCarBtn", "has the car on show brought to him")) deliveryTapped_ = true;
            waitUntil_ = now + 0.5;
            return Step::Going;
        }
        if (deliverBrowsed_ < ShopRecord::kGarageCars && Clickable(player, "nextCarButton")) {
            ++deliverBrowsed_;
            TapNamed(player, "nextCarButton", "looks for the car he unlocked");
            waitUntil_ = now + 0.3;
            return Step::Going;
        }
        TapNamed(player, "StoreUi/BackBtn", "finds no car to bring");
        // Three is the limit ToTheMotel tests, so nothing further is asked of the garage.
        deliverTries_ = 3;
        return walkOn();
    }

    // Both GiveUp paths leave the phase at Break, so the next run tries the break again.
    Step TakeABreak(AutoPlayer& player, GameManager& gm) {
        if (gm.ShopOpened || AdvertisementUp(player)) return Step::Going;
        // The pause panel stops play, so its home button is pressed at once.
        if (!TapNamed(player, "PauseCanvas/OnClickPause", "takes a break")) return Step::GiveUp;
        if (!TapNamed(player, "PausePanel/OnCLickHome", "goes home for a while")) {
            // The pause panel is already open here, and play would stay stopped if it were left
            // so.
            TapNamed(player, "PausePanel/OnClickResume", "plays on after all");
            return Step::GiveUp;
        }
        // Must be raised before the menu reports that it has loaded, or SceneLoaded would not
        // advance the clock and Away would never end.
        shared_->breakPending = true;
        phase_ = Phase::Away;
        return Step::Going;
    }

    // Makes one attempt only: the errand finishes here whether the income was ready or not.
    Step Collect(AutoPlayer& player, double now) {
        const std::string button = std::string(kMotelPanel) + "/CollectRevenueBtn";
        if (Clickable(player, button))
            TapNamed(player, button, "collects the Motel's income");
        else
            player.Note("player finds the Motel's income not ready");
        TapNamed(player, "buildingPanel/OnCloseBuildingPurchasePanel", "leaves the Motel's panel");
        phase_ = Phase::Finished;
        waitUntil_ = now + 0.5;
        return Step::Done;
    }

    double startAt_;
    std::shared_ptr<Shared> shared_;
    bool listening_ = false;
    Phase phase_ = Phase::Shop;
    // Real time before which Tick does nothing; zero means no wait.
    double waitUntil_ = 0;
    // Starts far enough in the past for the first tick not to wait as if an advertisement had just
    // closed.
    double adLeftAt_ = -100;
    double since_ = 0;  // since he last got 10 m nearer the Motel
    float closest_ = 1e9f;
    int interruptions_ = 0;
    std::set<std::string> missing_;
    // The shop.
    int shopTries_ = 0, gunTries_ = 0, views_ = 0, carsBrowsed_ = 0, gunsBrowsed_ = 0;
    // unlockDone_ is also set when no car was unlocked; unlocked_ says that one was.
    bool unlockDone_ = false, unlocked_ = false, shopDone_ = false;
    std::string lastCount_;
    // The phone.
    const CarCode* code_ = nullptr;
    int phoneTries_ = 0;
    bool callMade_ = false;
    double callAt_ = 0;
    // The Motel.
    bool stepOut_ = false;
    // Play time of arriving at the door, negative while he has not arrived.
    double atDoorSince_ = -1;
    bool bought_ = false;
    int deliverTries_ = 0, deliverBrowsed_ = 0;
    bool deliveryTapped_ = false, delivered_ = false;
    // Starts below zero so that the five-second gap is met at any play time for the first try.
    double lastDeliveryTry_ = -10;
};

/// The phone's pickers log these names (the car picker's are also logged by the garage and the offers).
bool PickerEvent(const std::string& name) {
    for (int i = 0; i < MobileController::kProductCount; ++i)
        if (events::PhoneVehicle(i) == name) return true;
    return false;
}

// Compares the name with the event of each dial code, so it follows the phone's own table when
// codes are added there.
bool CodeEvent(const std::string& name) {
    const auto& table = MobileController::CodeTable();
    return std::any_of(table.begin(), table.end(), [&](const MobileController::DialCode& c) { return c.event == name; });
}

// Only a stored value of exactly 1 counts as owned. `from` skips leading slots: {1, 0, 1} from 1
// gives 1.
template <std::size_t N>
int Count(const std::array<int, N>& values, std::size_t from = 0) {
    int n = 0;
    for (std::size_t i = from; i < N; ++i) n += values[i] == 1;
    return n;
}

}  // namespace

std::unique_ptr<Activity> ShopPhoneAndMotelActivity(double startAt) { return std::make_unique<ShopPhoneAndMotel>(startAt); }

// ---- the summary ----

ShopRecord ReadShopRecord(const engine::PrefsStore& store, const std::vector<std::string>& buildingNames) {
    // Copies the store's values at this moment. Buildings are kept in the order of the names, so
    // two records compare properly only when they were read with the same list.
    ShopRecord r;
    for (int i = 0; i < ShopRecord::kGarageCars; ++i) {
        r.carOwned[static_cast<std::size_t>(i)] = store.GetInt(keys::Indexed(keys::kVehicle, i));
        r.carViews[static_cast<std::size_t>(i)] = store.GetInt(keys::Indexed(keys::kRewardCar, i));
    }
    for (int i = 0; i < ShopRecord::kGarageGuns; ++i)
        r.gunOwned[static_cast<std::size_t>(i)] = store.GetInt(keys::Indexed(keys::kSelectedWeapon, i));
    for (int i = 0; i < ShopRecord::kCoinStoreItems; ++i) {
        r.coinStoreCars[static_cast<std::size_t>(i)] = store.GetInt(keys::Indexed(keys::kCar, i));
        r.coinStoreGuns[static_cast<std::size_t>(i)] = store.GetInt(keys::Indexed(keys::kGun, i));
    }
    for (const std::string& name : buildingNames) r.buildings.push_back(store.GetInt(name));
    return r;
}

namespace {

// `views` adds up the advertisements stored for cars, whether or not the car was obtained in the
// end.
struct CarCounts {
    int bought = 0, unlocked = 0, views = 0;
};

CarCounts CountCars(const ShopRecord& r, const std::vector<int>& videoCounts) {
    CarCounts c;
    // The first car is every player's from the start.
    for (std::size_t i = 1; i < r.carOwned.size(); ++i) {
        c.views += std::max(0, r.carViews[i]);
        if (r.carOwned[i] != 1) continue;
        // A car with a threshold of 4 and 4 stored views counts as unlocked; with 2 views it must
        // have been bought. A threshold that is zero or not in the list makes an owned car count
        // as bought.
        const bool byViews = i < videoCounts.size() && videoCounts[i] > 0 && r.carViews[i] >= videoCounts[i];
        ++(byViews ? c.unlocked : c.bought);
    }
    return c;
}

int Owned(const std::vector<int>& keys) {
    return static_cast<int>(std::count(keys.begin(), keys.end(), 1));
}

}  // namespace

// Ownership figures are differences between the two records, so what the player had before the
// session is not credited to it. The event figures are already counts of this session and go in as
// they are.
Figures ShopFigures(const ShopRecord& start, const ShopRecord& end, const std::vector<int>& videoCounts,
                    const ShopEvents& events) {
    const CarCounts before = CountCars(start, videoCounts), after = CountCars(end, videoCounts);
    // The first gun is given at the first start, not bought.
    auto purchases = [&](const ShopRecord& r, const CarCounts& cars) {
        return cars.bought + Count(r.gunOwned, 1) + Count(r.coinStoreCars) + Count(r.coinStoreGuns);
    };
    // If the start record holds a different number of buildings, it cannot be matched with the end
    // record and nothing is subtracted.
    const int buildings = Owned(end.buildings) - (start.buildings.size() == end.buildings.size() ? Owned(start.buildings) : 0);
    return {{"purchases", std::int64_t{purchases(end, after) - purchases(start, before)}},
            {"unlocks", std::int64_t{after.unlocked - before.unlocked}},
            {"unlock views", std::int64_t{after.views - before.views}},
            {"equips", std::int64_t{events.equips}},
            {"deliveries", std::int64_t{events.deliveries}},
            {"codes dialled", std::int64_t{events.codes}},
            {"vehicles summoned", std::int64_t{events.codes + events.pickerVehicles}},
            {"buildings bought", std::int64_t{buildings}},
            {"collections", std::int64_t{events.collections}},
            {"coins collected", std::int64_t{events.collections} * PurchaseableBuilding::kIncome}};
}

// Kept apart from ShopWatch and shared with the analytics callback through a weak pointer, so
// events logged after the watch is gone are ignored.
struct ShopWatch::Listener {
    bool attached = false;
    ShopEvents counted;
};

ShopWatch::ShopWatch() : listener_(std::make_shared<Listener>()) {}
ShopWatch::~ShopWatch() = default;

// Works by comparing the store with what the previous call saw, so it has to be called regularly
// during play: changes that happen between two calls merge into one.
void ShopWatch::Watch(engine::Engine& engine) {
    if (!listener_->attached) {
        listener_->attached = true;
        // What the game logs is told apart by what was open as it logged it.
        std::weak_ptr<Listener> weak = listener_;
        engine.Service<engine::Analytics>().AddListener([weak](const engine::AnalyticsEvent& e) {
            auto l = weak.lock();
            if (!l) return;
            const GameManager* gm = GameManager::Instance.get();
            // The tests form one chain, so an event adds to one counter at most. Dial codes come
            // first; the garage's name counts as a delivery only while the shop is open, and
            // picker names only while the phone is.
            if (CodeEvent(e.name))
                ++l->counted.codes;
            else if (gm && gm->ShopOpened && e.name == events::kGarageCar)
                ++l->counted.deliveries;
            else if (gm && gm->MobileOpened && PickerEvent(e.name))
                ++l->counted.pickerVehicles;
        });
    }
    if (engine.activeScene().name() != scenes::kGameplay) {
        // Coins that come in the menu are nobody's collection.
        coins_ = -1;
        return;
    }
    const engine::PrefsStore& store = engine.store();
    if (!start_) {
        // The garage's table and the buildings' names, as the city first shows them.
        for (PurchaseableBuilding* b : engine.FindObjectsOfType<PurchaseableBuilding>(true))
            if (b->HasUsableName()) buildingNames_.push_back(b->Name);
        // The list follows the order of the garage's vehicles, and CountCars uses the same index
        // for cars and thresholds. Without a garage it stays empty and owned cars count as bought.
        if (auto* garage = engine.FindObjectOfType<SelectionManager>(true))
            for (const SelectionManager::Vehicle& v : garage->vehicles) videoCounts_.push_back(v.VideoCout);
        start_ = ReadShopRecord(store, buildingNames_);
    }
    const int weapon = store.GetInt(keys::kSelectedWeapon);
    // Counts a change of the selected weapon to a number within the garage's range. While weapon_
    // is still negative there is nothing to compare with, so the weapon held at the start is not
    // an equip.
    if (weapon_ >= 0 && weapon != weapon_ && weapon >= 1 && weapon <= ShopRecord::kGarageGuns) ++counted_.equips;
    weapon_ = weapon;
    const std::string claimed = store.GetString(keys::kClaimedLast);
    const std::int64_t coins = DATASAVER::instance().Coins();
    // A collection needs both signs in the same call: the claim mark has changed and the coins
    // have risen by at least one income. Coins from elsewhere leave the mark alone, and coins_ at
    // -1 skips the first look after a scene without play.
    if (coins_ >= 0 && claimed != claimed_ && coins - coins_ >= PurchaseableBuilding::kIncome) ++counted_.collections;
    claimed_ = claimed;
    coins_ = coins;
}

// Joins the two sets of counts: equips and collections come from Watch, the other three from the
// analytics callback. If the city never showed, the end record stands in for the start and the
// ownership differences are zero.
Figures ShopWatch::SummaryFigures(engine::Engine& engine) const {
    ShopEvents events = counted_;
    events.codes = listener_->counted.codes;
    events.deliveries = listener_->counted.deliveries;
    events.pickerVehicles = listener_->counted.pickerVehicles;
    const ShopRecord end = ReadShopRecord(engine.store(), buildingNames_);
    return ShopFigures(start_ ? *start_ : end, end, videoCounts_, events);
}

}  // namespace game::app
