// Pickups and in-play rewards: cash bundles, NOS bottles and fuel cans.
#include <array>
#include <string>

#include "core/game_manager.hpp"
#include "economy/currency.hpp"
#include "economy/keys.hpp"
#include "platform/engine.hpp"
#include "platform/kit/vehicles/car_controller.hpp"
#include "platform/random.hpp"
#include "platform/render.hpp"
#include "platform/store/prefs_store.hpp"

namespace game {

namespace {

constexpr std::array<int, 5> kCashAmounts{105, 85, 145, 75, 90};
constexpr int kBigCash = 500;
constexpr float kDoubleOfferTime = 4.f;
constexpr float kFuelCan = 20.f;

engine::PrefsStore& Store() { return engine::Engine::Current().store(); }

void SetActive(const GameManager::GO& object, bool active) {
    if (object) object->SetActive(active);
}

void ShowText(const GameManager::GO& holder, const std::string& text) {
    if (!holder) return;
    if (auto* label = holder->GetComponentInChildren<engine::Text>(true)) label->text = text;
    holder->SetActive(true);
}

void PlayEffect(const GameManager::GO& holder) {
    if (!holder) return;
    if (auto* effect = holder->GetComponentInChildren<engine::ParticleSystem>(true)) effect->Play();
}

}  // namespace

void GameManager::DescribePickupFlows(engine::TypeBuilder<GameManager>& t) {
    using G = GameManager;
    t.Field("CoinAnimatnTxt", &G::CoinAnimatnTxt)
        .Field("BountyANimatnTxt", &G::BountyANimatnTxt)
        .Field("Cashparticle", &G::Cashparticle)
        .Field("BountyParticle", &G::BountyParticle)
        .Field("CashPickparticle", &G::CashPickparticle)
        .Field("DoubleThePickedCashBtn", &G::DoubleThePickedCashBtn)
        .Op("OnPickCash", &G::OnPickCash)
        .Op("OnPickCash2", &G::OnPickCash2)
        .Op("ActiveDoublePickedCash", &G::ActiveDoublePickedCash)
        .Op("offDoublePickedCash", &G::offDoublePickedCash)
        .Op("OnPickFuel", &G::OnPickFuel)
        .Op("OnPickNos", &G::OnPickNos);
}

void GameManager::OnPickCash() {
    const int amount = kCashAmounts[static_cast<std::size_t>(engine::RandomNumbers::Range(0, 5))];
    currency::AddCoins(amount);
    ShowText(CoinAnimatnTxt, "$" + std::to_string(amount));
    PlayEffect(Cashparticle);
}

void GameManager::OnPickCash2() {
    currency::AddCoins(kBigCash);
    ShowText(CoinAnimatnTxt, "$" + std::to_string(kBigCash));
    ActiveDoublePickedCash();
}

void GameManager::ActiveDoublePickedCash() {
    SetActive(DoubleThePickedCashBtn, true);
    Invoke(&GameManager::offDoublePickedCash, kDoubleOfferTime);
}

void GameManager::offDoublePickedCash() { SetActive(DoubleThePickedCashBtn, false); }

void GameManager::OnPickFuel() {
    if (!CurrentVehicle) return;
    // A motorbike has no car physics controller and gains nothing.
    if (auto* car = CurrentVehicle->GetComponent<engine::CarController>()) car->fuelTank += kFuelCan;
}

void GameManager::OnPickNos() {
    Store().SetInt(keys::kNOS, currency::Sum(Store().GetInt(keys::kNOS), 1));
    NosCount = Store().GetInt(keys::kNOS);
    if (NosCountTxt) NosCountTxt->text = std::to_string(NosCount);
    SetActive(NosPurchaseBtn, false);
}

}  // namespace game
