/*
 * Sells buildings for coins and pays their owner repeatedly, with ownership, the last collection
 * and the elapsed time kept in the preferences store. Start checks the name and restores a saved
 * wait; after that FixedUpdate drives CountdownStep for an owned building until the collect button
 * turns interactable. That button state is the ready flag GetBonus tests, and both buying and
 * collecting move the reference time through MarkClaimedNow. Awake has to run before Start, since
 * it captures the starting countdown and the first verdict on the name. A separate trigger opens
 * the panel and picks its buttons by ownership.
 */
#include "economy/purchaseable_building.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/game_manager.hpp"
#include "economy/currency.hpp"
#include "economy/keys.hpp"
#include "platform/clock.hpp"
#include "platform/engine.hpp"
#include "platform/log.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/store/date_time_text.hpp"
#include "platform/store/prefs_store.hpp"

namespace game {

GANGCITY_DESCRIBE(PurchaseableBuilding, engine::Behaviour) {
    using P = PurchaseableBuilding;
    t.Field("Name", &P::Name)
        .Field("Cost", &P::Cost)
        .Field("RemainingTime", &P::RemainingTime)
        .Field("Revenue", &P::Revenue)
        .Field("collected", &P::collected)
        .Field("CollectRevenueBtn", &P::CollectRevenueBtn)
        .Field("PurchaseBuildingbtn", &P::PurchaseBuildingbtn)
        .Op("PurchaseTheBuilding", &P::PurchaseTheBuilding)
        .Op("GetBonus", &P::GetBonus)
        .Op("IsOwned", &P::IsOwned)
        .Op("IncomeReady", &P::IncomeReady)
        .Op("HasUsableName", &P::HasUsableName);
}

GANGCITY_DESCRIBE(CheckBuildingForPurchase, engine::Behaviour) {
    using C = CheckBuildingForPurchase;
    t.Field("Onetime", &C::Onetime).Op("OffPanel", &C::OffPanel);
}

namespace {

engine::PrefsStore& Store() { return engine::Engine::Current().store(); }
const std::string& Culture() { return engine::Engine::Current().device().culture; }
engine::DateTime Now() { return engine::Engine::Current().clock().Now(); }

void SetActive(const engine::Ref<engine::GameObject>& object, bool active) {
    if (object) object->SetActive(active);
}

// Negative when `to` is the earlier date. The ticks are subtracted before the conversion to
// double, so a short span between two large dates keeps its precision.
double SecondsBetween(engine::DateTime from, engine::DateTime to) {
    return static_cast<double>(to.Ticks() - from.Ticks()) / static_cast<double>(engine::DateTime::kTicksPerSecond);
}

}  // namespace

// ---- start ----

void PurchaseableBuilding::Awake() {
    // Kept because RemainingTime changes as it counts, while Start caps the restored wait at the
    // scene's value.
    startCountdown_ = RemainingTime;
    usable_ = keys::CheckSceneKey(Name, "The building \"" + Name + "\"");
}

void PurchaseableBuilding::Start() {
    if (usable_) {
        // A key shared by two buildings would sell one and give the other away.
        for (PurchaseableBuilding* other : engine::Engine::Current().FindObjectsOfType<PurchaseableBuilding>(true)) {
            // Only buildings ahead of this one in the list are compared, so the first holder of a
            // name keeps it. With A, B and C all named alike, A stays usable while B and C are
            // disabled.
            if (other == this) break;
            if (other->usable_ && other->Name == Name) {
                engine::Log::Error("The building \"{}\" shares its name with another building; it is disabled", Name);
                usable_ = false;
                break;
            }
        }
    }
    if (!usable_) {
        SetEnabled(false);
        return;
    }
    // A building not owned keeps its scene countdown untouched, so the wait begins in full at the
    // purchase.
    if (!IsOwned()) return;
    SetActive(CollectRevenueBtn, true);
    const float passed = std::max(0.f, Store().GetFloat(keys::kPassedTime));
    // The stored value is the span CountdownStep last wrote while counting: a countdown of 10800
    // with 4000 stored resumes at 6800.
    RemainingTime = std::min(startCountdown_, RemainingTime - passed);
    const std::string claimed = Store().GetString(keys::kClaimedLast);
    if (!claimed.empty()) {
        if (auto parsed = engine::DateTimeText::ParseWithFallback(claimed, Culture())) {
            oldDate = *parsed;
        } else {
            // Unreadable text counts as a collection now: the next one waits its three hours.
            engine::Log::Error("The building \"{}\": the stored last collection \"{}\" cannot be read; it counts "
                               "from now",
                               Name, claimed);
            MarkClaimedNow();
        }
    }
    // A step of zero brings the text or the button up to date without using any countdown. The
    // check after it can make the income ready early: with 3600 s left but the last collection
    // 14400 s ago, 14400 >= 10800 enables the button at once.
    CountdownStep(0.f);
    if (SecondsSinceReference() >= kCollectionWait) {
        SetCollectInteractable(true);
        if (timeText) timeText->gameObject().SetActive(false);
    }
    SetActive(Profit, true);
    SetActive(TimeTxt, true);
}

bool PurchaseableBuilding::IsOwned() const { return usable_ && Store().GetInt(Name) == 1; }

// Readiness is read back from the button itself, so without a collect button nothing can be
// collected.
bool PurchaseableBuilding::IncomeReady() const {
    if (!CollectRevenueBtn) return false;
    auto* button = CollectRevenueBtn->GetComponent<engine::Button>();
    return button && button->interactable;
}

// ---- countdown ----

engine::DateTime PurchaseableBuilding::NowAndClampReference() {
    const engine::DateTime now = Now();
    if (now < oldDate) {
        // A clock set back counts as no time passed; the wait starts again from now.
        MarkClaimedNow();
    }
    return now;
}

double PurchaseableBuilding::SecondsSinceReference() const { return std::max(0.0, SecondsBetween(oldDate, Now())); }

void PurchaseableBuilding::FixedUpdate() {
    if (IsOwned()) CountdownStep(engine::Time::fixedDeltaTime());
}

// The countdown and the clock span are two separate gates. While the countdown is above zero, the
// button is left as it is; once it is used up, the span has to reach 10800 s as well. Until it
// does, the button stays off and the test repeats at each fixed step.
void PurchaseableBuilding::CountdownStep(float dt) {
    currentDate = NowAndClampReference();
    const double span = std::max(0.0, SecondsBetween(oldDate, currentDate));
    if (RemainingTime > 0.f) {
        RemainingTime -= dt;
        Store().SetFloat(keys::kPassedTime, static_cast<float>(span));
        // The last step can take the countdown below zero. It is then shown as 00:00:00, and the
        // span is tested on the next call.
        if (timeText) timeText->text = FormatCountdown(RemainingTime);
        return;
    }
    if (span >= kCollectionWait) {
        RemainingTime = 0.f;
        if (timeText) timeText->gameObject().SetActive(false);
        SetCollectInteractable(true);
    } else {
        SetCollectInteractable(false);
    }
}

std::string PurchaseableBuilding::FormatCountdown(float seconds) {
    const double s = std::max(0.0, static_cast<double>(seconds));
    // The remainders are taken before the casts, which keeps hours below 48 and the text at eight
    // characters, within the buffer. Fractions are cut off: 3725.9 s is shown as 01:02:05.
    const int hours = static_cast<int>(std::fmod(s / 3600.0, 48.0));
    const int minutes = static_cast<int>(std::fmod(s / 60.0, 60.0));
    const int secs = static_cast<int>(std::fmod(s, 60.0));
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", hours, minutes, secs);
    return buffer;
}

void PurchaseableBuilding::SetCollectInteractable(bool on) {
    if (!CollectRevenueBtn) return;
    if (auto* button = CollectRevenueBtn->GetComponent<engine::Button>()) button->interactable = on;
}

void PurchaseableBuilding::MarkClaimedNow() {
    const engine::DateTime now = Now();
    LastClaimed = now;
    oldDate = now;
    // Written in the device culture, the same one Start hands to the parser.
    Store().SetString(keys::kClaimedLast, engine::DateTimeText::Format(now, Culture()));
}

// ---- buying and collecting ----

void PurchaseableBuilding::PurchaseTheBuilding() {
    if (!usable_) return;
    // An owned building is not sold twice.
    if (IsOwned()) return;
    // A negative cost is refused because its negation would add coins.
    if (Cost < 0 || DATASAVER::instance().Coins() < Cost) {
        SetActive(CollectRevenueBtn, false);
        SetActive(PurchaseBuildingbtn, true);
        return;
    }
    currency::AddCoins(-static_cast<std::int64_t>(Cost));
    Store().SetInt(Name, 1);
    SetActive(CollectRevenueBtn, true);
    // A new owner starts with the wait, not with income: the button goes off, and MarkClaimedNow
    // sets the time from which the first span is measured.
    SetCollectInteractable(false);
    SetActive(PurchaseBuildingbtn, false);
    MarkClaimedNow();
    SetActive(Profit, true);
    SetActive(TimeTxt, true);
}

void PurchaseableBuilding::GetBonus() {
    // Income is paid once per ready countdown, and only for a building the player owns.
    if (!IsOwned() || !IncomeReady()) return;
    MarkClaimedNow();
    if (timeText) timeText->gameObject().SetActive(true);
    RemainingTime = kCollectionWait;
    // Switching the button off also clears the ready flag, so a second call returns at the top
    // without paying.
    SetCollectInteractable(false);
    currency::AddCoins(kIncome);
}

void PurchaseableBuilding::OnApplicationQuit() {
    Store().SetString(keys::kLeaveTimeData, engine::DateTimeText::FormatBinary(Now()));
}

// ---- the approach trigger ----

void CheckBuildingForPurchase::OnTriggerEnter(engine::Collider& other) {
    if (!other.CompareTag("Player") || Onetime) return;
    auto* building = gameObject().GetComponent<PurchaseableBuilding>();
    if (building && !building->HasUsableName()) return;
    const GameManager* gm = GameManager::Instance.get();
    // Raises the drag of the body that entered, which slows the car the player drives in.
    if (gm && gm->InCar)
        if (engine::Rigidbody* body = other.attachedRigidbody()) body->drag = 10.f;
    SetActive(thisbuildingPanel, true);
    SetActive(buildingPanel, true);
    // With no building component on this object, `owned` is false and the panel offers the
    // purchase.
    const bool owned = building && building->IsOwned();
    SetActive(CollectRevenueBtn, owned);
    SetActive(Profit, owned);
    SetActive(TimeTxt, owned);
    SetActive(PurchaseBtn, !owned);
    // Set only once a panel has opened. Further player colliders are then ignored at the top until
    // OffPanel clears it.
    Onetime = true;
    Invoke(&CheckBuildingForPurchase::OffPanel, 3.f);
}

void CheckBuildingForPurchase::OffPanel() { Onetime = false; }

}  // namespace game
