/*
 * Shows the coin and bounty balances as text and switches cash pickups off and on. While enabled,
 * CashUpdate listens to the save store's change events; each event makes it read the new balance
 * back and start a routine that counts the text towards it frame by frame. Awake has to run before
 * OnEnable, because Subscribe does nothing until the store pointer is set. CoinManager works apart
 * from those events, on its own copy of the coins.
 */
#include "economy/cash_update.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "economy/currency.hpp"
#include "economy/datasaver.hpp"
#include "platform/engine.hpp"

namespace game {

namespace {

constexpr float kCountSeconds = 1.5f;
constexpr float kPickupLifetime = 30.f;

void Show(const engine::Ref<engine::Text>& text, std::int64_t value) {
    if (text) text->text = std::to_string(value);
}

}  // namespace

GANGCITY_DESCRIBE(CashUpdate, engine::Behaviour) {
    t.Field("CashText", &CashUpdate::CashText)
        .Field("BountyText", &CashUpdate::BountyText)
        .Field("CoinAMountToAdd", &CashUpdate::CoinAMountToAdd)
        .Field("BountyAmountToAdd", &CashUpdate::BountyAmountToAdd)
        .Field("Cash", &CashUpdate::Cash)
        .Field("Bounty", &CashUpdate::Bounty)
        .Op("updateCash", &CashUpdate::updateCash)
        .Op("updateBounty", &CashUpdate::updateBounty);
}

void CashUpdate::Awake() { database = &DATASAVER::instance(); }

void CashUpdate::Subscribe(bool subscribe) {
    if (!database) return;
    auto apply = [subscribe](engine::Event& event, const engine::Delegate& d) {
        if (subscribe)
            event.Add(d);
        else
            event.Remove(d);
    };
    // Remove gets a freshly built delegate, so it has to compare equal to the one given to Add.
    // Cash and Bounty must keep their values between OnEnable and OnDisable, since they also
    // choose what is removed.
    if (Cash) apply(database->allCashUpdate, engine::Delegate::Bind(this, &CashUpdate::updateCash));
    if (Bounty) apply(database->allBountyUpdate, engine::Delegate::Bind(this, &CashUpdate::updateBounty));
}

void CashUpdate::OnEnable() {
    Subscribe(true);
    // Hidden, the display missed every change (and its count stopped): it shows the balance at once.
    if (started_ && database) {
        if (Cash) Show(CashText, database->Coins());
        if (Bounty) Show(BountyText, database->Bounty());
    }
}

void CashUpdate::OnDisable() { Subscribe(false); }

void CashUpdate::Start() {
    // An OnEnable before this point shows nothing and leaves the first display to the calls below.
    started_ = true;
    if (Cash) updateCash();
    if (Bounty) updateBounty();
}

void CashUpdate::updateCash() {
    if (!database || !CashText) return;
    const std::int32_t balance = database->Coins();
    // The stored balance already includes the addition: with 1500 stored and 500 added, the count
    // runs from 1000 to 1500. Sum holds the start at 0 or more, so 300 stored and 500 added counts
    // from 0.
    StartCoroutine(CountAnimation(CashText, balance, kCountSeconds, currency::Sum(balance, -std::int64_t{CoinAMountToAdd})));
}

void CashUpdate::updateBounty() {
    if (!database || !BountyText) return;
    const std::int32_t balance = database->Bounty();
    StartCoroutine(
        CountAnimation(BountyText, balance, kCountSeconds, currency::Sum(balance, -std::int64_t{BountyAmountToAdd})));
}

engine::Routine CashUpdate::CountAnimation(engine::Ref<engine::Text> text, std::int32_t target, float duration,
                                           std::int32_t start) {
    Show(text, start);
    float elapsed = 0.f;
    const std::int32_t low = std::min(start, target);
    const std::int32_t high = std::max(start, target);
    // A duration of 0 or less skips the loop, and with it the division by duration, and goes
    // straight to the target.
    while (elapsed < duration) {
        co_await engine::NextFrame{};
        elapsed += engine::Time::deltaTime();
        const float f = std::clamp(elapsed / duration, 0.f, 1.f);
        // Counting from 1000 to 1500 over 1.5 s, an elapsed 0.75 s gives f = 0.5 and shows 1250.
        const float value = std::floor(static_cast<float>(start) + f * static_cast<float>(target - start));
        // Floats round large balances: the shown number stays between the two ends.
        Show(text, std::clamp<double>(value, low, high));
    }
    Show(text, target);
}

// ---- CoinManager ----

engine::Ref<CoinManager> CoinManager::instance;

GANGCITY_DESCRIBE(CoinManager, engine::Behaviour) {
    t.Field("cash", &CoinManager::cash)
        .Field("targetCash", &CoinManager::targetCash)
        .Field("isUpdatingCash", &CoinManager::isUpdatingCash)
        .Field("coinUpdateInterval", &CoinManager::coinUpdateInterval)
        .Field("timeSinceLastUpdate", &CoinManager::timeSinceLastUpdate)
        .Field("coinText", &CoinManager::coinText)
        .Op("AddCoins", &CoinManager::AddCoins)
        .Op("UpdateCash", &CoinManager::UpdateCash)
        .Op("UpdateCoinText", &CoinManager::UpdateCoinText);
}

void CoinManager::Awake() { instance = this; }

void CoinManager::OnDestroy() {
    // If another CoinManager has since woken and taken the slot, destroying this one must not
    // clear it.
    if (instance == this) instance = nullptr;
}

void CoinManager::Start() {
    cash = DATASAVER::instance().Coins();
    UpdateCoinText();
}

void CoinManager::Update() {
    if (!isUpdatingCash) return;
    timeSinceLastUpdate += engine::Time::deltaTime();
    if (timeSinceLastUpdate >= coinUpdateInterval) {
        timeSinceLastUpdate = 0.f;
        UpdateCash();
    }
}

void CoinManager::AddCoins(int amount) {
    // With cash at 100, adding 5 sets the target to 105; the UpdateCash below shows 101 at once
    // and the other four coins follow one per interval.
    targetCash = currency::Sum(cash, amount);
    if (isUpdatingCash) return;
    isUpdatingCash = true;
    UpdateCoinText();
    UpdateCash();
}

void CoinManager::UpdateCash() {
    if (cash < targetCash) {
        ++cash;
        UpdateCoinText();
    } else {
        // The count ends on the tick after the target is reached; a target at or below cash ends
        // it without changing the number.
        isUpdatingCash = false;
    }
}

void CoinManager::UpdateCoinText() { Show(coinText, cash); }

// ---- GetCash, ActiveAllCash ----

GANGCITY_DESCRIBE(GetCash, engine::Behaviour) { t.Op("DestroyAfterSomeTime", &GetCash::DestroyAfterSomeTime); }

void GetCash::OnEnable() { Invoke(&GetCash::DestroyAfterSomeTime, kPickupLifetime); }

// The object is only deactivated, so ActiveAllCash can bring the same pickup back.
void GetCash::DestroyAfterSomeTime() { gameObject().SetActive(false); }

GANGCITY_DESCRIBE(ActiveAllCash, engine::Behaviour) {}

void ActiveAllCash::OnEnable() {
    for (const auto& pickup : CashParticles)
        if (pickup) pickup->SetActive(true);
}

}  // namespace game
