// Pickups and in-play rewards: cash bundles, bounty points, NOS bottles, fuel cans and the fuel-end
// panel, gold bars, weapons for an advertisement, the offer grants and the car radio.
#include <array>
#include <string>

#include <fmt/format.h>

#include "core/game_manager.hpp"
#include "economy/cash_update.hpp"
#include "economy/currency.hpp"
#include "economy/keys.hpp"
#include "economy/player_manager.hpp"
#include "platform/audio.hpp"
#include "platform/engine.hpp"
#include "platform/kit/vehicles/car_controller.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/random.hpp"
#include "platform/render.hpp"
#include "platform/store/prefs_store.hpp"
#include "services/admob_handler.hpp"
#include "vehicles/motor_bike_handler.hpp"
#include "vehicles/vehicle_common.hpp"

namespace game {

namespace {

// OnPickCash draws an index from 0 to 4 into this table, so the bounds of that draw must change
// together with the number of entries.
constexpr std::array<int, 5> kCashAmounts{105, 85, 145, 75, 90};
constexpr int kBigCash = 500;
constexpr int kDoubledCash = 1000;
constexpr float kDoubleOfferTime = 4.f;
constexpr int kBountyPoint = 100;
constexpr float kFuelCan = 20.f;
constexpr int kAdNos = 2;
constexpr int kOfferNos = 5;
constexpr int kOfferCash = 500;
constexpr int kGoldReward = 2500;
constexpr int kRefillCost = 2000;
constexpr float kRefill = 100.f;
// Highest tank level at which the advertisement refill is still granted: 2.0 passes the test in
// RefillFuelByAd, 2.5 does not.
constexpr float kAdRefillMaxTank = 2.f;
// Linear drag put on a vehicle that ran dry so that it slows down; the refill paths return it to
// kDrivingDrag.
constexpr float kRollToStopDrag = 3.f;
constexpr float kDrivingDrag = 0.01f;
constexpr float kGoldDrag = 10.f;
// The wrap-around of the station buttons uses this number and not the size of Tracks or TracksTxt,
// so both lists need five entries in the same order.
constexpr int kStations = 5;

engine::PrefsStore& Store() { return engine::Engine::Current().store(); }

void SetActive(const GameManager::GO& object, bool active) {
    if (object) object->SetActive(active);
}

// Writes the text before activating the holder, so it does not appear with the previous amount. A
// holder without a label is still shown.
void ShowText(const GameManager::GO& holder, const std::string& text) {
    if (!holder) return;
    if (auto* label = holder->GetComponentInChildren<engine::Text>(true)) label->text = text;
    holder->SetActive(true);
}

void PlayEffect(const GameManager::GO& holder) {
    if (!holder) return;
    if (auto* effect = holder->GetComponentInChildren<engine::ParticleSystem>(true)) effect->Play();
}

void SetDrag(const GameManager::GO& object, float drag) { vehicle::SetDrag(object.get(), drag); }

// An index outside the list matches no entry and hides them all, which OffFM relies on by passing
// -1.
void ShowOnly(const std::vector<GameManager::GO>& entries, int index) {
    for (std::size_t i = 0; i < entries.size(); ++i) SetActive(entries[i], static_cast<int>(i) == index);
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
        .Field("cash", &G::cash)
        .Field("bounty", &G::bounty)
        .Field("FuelRefilledPanel", &G::FuelRefilledPanel)
        .Field("GoldPickPanel", &G::GoldPickPanel)
        .Field("GOLDRECEIVEDPANEL", &G::GOLDRECEIVEDPANEL)
        .Field("GoldIndex", &G::GoldIndex)
        .Field("REWARDPANEL", &G::REWARDPANEL)
        .Field("GunEquipedPanel", &G::GunEquipedPanel)
        .Field("FmCount", &G::FmCount)
        .Op("OnPickCash", &G::OnPickCash)
        .Op("OnPickCash2", &G::OnPickCash2)
        .Op("ActiveDoublePickedCash", &G::ActiveDoublePickedCash)
        .Op("offDoublePickedCash", &G::offDoublePickedCash)
        .Op("OnCLickDoubleCashPiced", &G::OnCLickDoubleCashPiced)
        .Op("AFterRewAd22", &G::AFterRewAd22)
        .Op("OnGetBountyPoint", &G::OnGetBountyPoint)
        .Op("OnPickFuel", &G::OnPickFuel)
        .Op("OnPickNos", &G::OnPickNos)
        .Op("PlayAdNosCount", &G::PlayAdNosCount)
        .Op("AferAdNosCount", &G::AferAdNosCount)
        .Op("GiveOfferCash", &G::GiveOfferCash)
        .Op("GiveNos", &G::GiveNos)
        .Op("ONFuelEnd", &G::ONFuelEnd)
        .Op("onClickFuelPurchase", &G::onClickFuelPurchase)
        .Op("RefillFuelByCash", &G::RefillFuelByCash)
        .Op("RefillFuelByAd", &G::RefillFuelByAd)
        .Op("RefillFuel", &G::RefillFuel)
        .Op("OnCLickBackFromRefillPanel", &G::OnCLickBackFromRefillPanel)
        .Op("AterAdOffPanel", &G::AterAdOffPanel)
        .Op("OnClickGoldOk", &G::OnClickGoldOk)
        .Op("AfterAdForGold", &G::AfterAdForGold)
        .Op("PlayAdOnGoldDecline", &G::PlayAdOnGoldDecline)
        .Op("OffGoldPickPanel", &G::OffGoldPickPanel)
        .Op("EquipweaponByAd", &G::EquipweaponByAd)
        .Op("AfterRewAd", &G::AfterRewAd)
        .Op("CLosePanel", &G::CLosePanel)
        .Op("CloseEquipPanelAfterAd", &G::CloseEquipPanelAfterAd)
        .Op("PlayNextRadio", &G::PlayNextRadio)
        .Op("PlayPreviousRadio", &G::PlayPreviousRadio)
        .Op("OffFM", &G::OffFM)
        .Op("ONFM", &G::ONFM);
}

// ---- cash and bounty ----

void GameManager::OnPickCash() {
    // Index 2, for example, credits 145 coins and shows "$145"; the same amount feeds both the
    // balance and the label.
    const int amount = kCashAmounts[static_cast<std::size_t>(engine::RandomNumbers::Range(0, 5))];
    currency::AddCoins(amount);
    ShowText(CoinAnimatnTxt, fmt::format("${}", amount));
    PlayEffect(Cashparticle);
}

// The big bundle pays its 500 at once; the button shown afterwards only offers an extra reward.
void GameManager::OnPickCash2() {
    currency::AddCoins(kBigCash);
    ShowText(CoinAnimatnTxt, fmt::format("${}", kBigCash));
    ActiveDoublePickedCash();
}

void GameManager::ActiveDoublePickedCash() {
    SetActive(DoubleThePickedCashBtn, true);
    // The offer withdraws itself after 4 seconds if it is not taken.
    Invoke(&GameManager::offDoublePickedCash, kDoubleOfferTime);
}

void GameManager::offDoublePickedCash() { SetActive(DoubleThePickedCashBtn, false); }

void GameManager::OnCLickDoubleCashPiced() {
    if (admobHandler) admobHandler->ShowRewardedVideo(engine::Delegate::Bind(this, &GameManager::AFterRewAd22));
}

void GameManager::AFterRewAd22() {
    // Added on top of the 500 that OnPickCash2 already credited, so a player who accepts ends up
    // with 1500 in total.
    currency::AddCoins(kDoubledCash);
    ShowText(CoinAnimatnTxt, fmt::format("${}", kDoubledCash));
    SetActive(DoubleThePickedCashBtn, false);
}

void GameManager::OnGetBountyPoint() {
    // The display receives its amount before the bounty itself is credited.
    if (bounty) bounty->BountyAmountToAdd = kBountyPoint;
    currency::AddBounty(kBountyPoint);
    ShowText(BountyANimatnTxt, std::to_string(kBountyPoint));
    PlayEffect(BountyParticle);
}

// ---- fuel cans and NOS bottles ----

void GameManager::OnPickFuel() {
    if (!CurrentVehicle) return;
    // A motorbike has no car physics controller and gains nothing.
    if (auto* car = CurrentVehicle->GetComponent<engine::CarController>()) car->AddFuel(kFuelCan);
}

namespace {

void ShowNos(GameManager& gm) {
    if (gm.NosCountTxt) gm.NosCountTxt->text = std::to_string(gm.NosCount);
}

}  // namespace

void GameManager::OnPickNos() {
    // The store is updated first and NosCount is then read back from it, so the counter on screen
    // matches the saved value even if the two had differed.
    Store().SetInt(keys::kNOS, currency::Sum(Store().GetInt(keys::kNOS), 1));
    NosCount = Store().GetInt(keys::kNOS);
    ShowNos(*this);
    SetActive(NosPurchaseBtn, false);
}

void GameManager::PlayAdNosCount() {
    if (admobHandler) admobHandler->ShowRewardedVideo(engine::Delegate::Bind(this, &GameManager::AferAdNosCount));
}

void GameManager::AferAdNosCount() {
    // Sets the count to 2 rather than adding to it: a stored count of 0 becomes 2, and so would
    // any other. GiveNos, by contrast, adds.
    Store().SetInt(keys::kNOS, kAdNos);
    NosCount = kAdNos;
    ShowNos(*this);
    SetActive(NosPurchaseBtn, false);
}

void GameManager::GiveNos() {
    Store().SetInt(keys::kNOS, currency::Sum(Store().GetInt(keys::kNOS), kOfferNos));
    // The store and the live counter are raised separately, so they agree afterwards only if they
    // agreed before: 3 and 3 become 8 and 8.
    NosCount = currency::Sum(NosCount, kOfferNos);
    ShowNos(*this);
}

void GameManager::GiveOfferCash() {
    currency::AddCoins(kOfferCash);
    SetActive(REWARDPANEL, true);
}

// ---- fuel end ----

engine::CarController* GameManager::RefillableCar() const {
    // Motorbikes are excluded before the lookup because their fuel lives in a FuelManager, which
    // AterAdOffPanel fills directly.
    if (InBike || !CurrentVehicle) return nullptr;
    return CurrentVehicle->GetComponent<engine::CarController>();
}

// Expects the controller of CurrentVehicle, since the drag is reset on that object and not on the
// one passed in. Fuel goes in before the engine is started, so it does not start on an empty tank.
void GameManager::RefillCar(engine::CarController& car) {
    car.AddFuel(kRefill);
    SetDrag(CurrentVehicle, kDrivingDrag);
    car.StartEngine();
}

// Undoes what onClickFuelPurchase set up, except the time scale: callers must have set that back
// to 1, or play stays frozen behind the closed panel.
void GameManager::CloseFuelPanels() {
    SetActive(FuelEndPanel, false);
    OtherPanelactive = false;
    engine::AudioListener::SetVolume(1);
    if (admobHandler) {
        admobHandler->HideMediunBanner();
        admobHandler->ShowLeftBannerAd();
    }
}

// Adds the slowing drag and then opens the same panel as the purchase button, so running dry and
// asking for fuel share one path.
void GameManager::ONFuelEnd() {
    SetDrag(CurrentVehicle, kRollToStopDrag);
    onClickFuelPurchase();
}

void GameManager::onClickFuelPurchase() {
    SetActive(FuelEndPanel, true);
    // Time stops while the panel is open; RefillFuelByCash and OnCLickBackFromRefillPanel start it
    // again.
    engine::Time::SetTimeScale(0);
    if (admobHandler) {
        admobHandler->ShowMediumBannerAd();
        admobHandler->HideLeftBanner();
    }
    OtherPanelactive = true;
}

void GameManager::RefillFuelByCash() {
    // Coins go only for fuel a car tank can take; a motorbike is refilled by the back button.
    engine::CarController* car = RefillableCar();
    // Both refusals come before any coins move, so a full tank or a balance below 2000 costs
    // nothing and leaves the panel open.
    if (!car || car->fuelTank >= car->fuelTankCapacity) return;
    if (DATASAVER::instance().Coins() < kRefillCost) return;
    currency::AddCoins(-kRefillCost);
    RefillCar(*car);
    // The panel closes as the back button closes it: play goes on.
    engine::Time::SetTimeScale(1);
    CloseFuelPanels();
}

void GameManager::RefillFuelByAd() {
    engine::CarController* car = RefillableCar();
    // The level is tested when the button is tapped, not when the reward arrives.
    if (!admobHandler || !car || car->fuelTank > kAdRefillMaxTank) return;
    admobHandler->ShowRewardedVideo(engine::Delegate::Bind(this, &GameManager::RefillFuel));
}

void GameManager::RefillFuel() {
    // The car is looked up again because the reward comes later than the tap; if there is none by
    // then, only the panels change.
    if (engine::CarController* car = RefillableCar()) RefillCar(*car);
    // Swaps one panel for the other without calling CloseFuelPanels, so the time scale, the
    // OtherPanelactive flag and the banners stay as the fuel-end panel left them.
    SetActive(FuelEndPanel, false);
    SetActive(FuelRefilledPanel, true);
}

void GameManager::OnCLickBackFromRefillPanel() {
    // Time runs again before the interstitial is requested; the panel itself stays until
    // AterAdOffPanel closes it.
    engine::Time::SetTimeScale(1);
    GatedInterstitial(&GameManager::AterAdOffPanel, false, true);
}

void GameManager::AterAdOffPanel() {
    if (InBike) {
        // The sum is capped at the tank's capacity: with 20 in a tank of 80, min(120, 80) gives
        // 80.
        if (auto* tank = CurrentVehicle ? CurrentVehicle->GetComponent<FuelManager>() : nullptr)
            tank->fuel = std::min(tank->fuel + kRefill, tank->fuelTankCapacity);
        SetDrag(CurrentVehicle, kDrivingDrag);
        // A motorbike gets its control switched back on here, where a car has its engine started
        // by RefillCar.
        if (auto* bike = CurrentVehicle ? CurrentVehicle->GetComponent<engine::BikeControl>() : nullptr)
            bike->SetActiveControl(true);
    } else if (auto* car = CurrentVehicle ? CurrentVehicle->GetComponent<engine::CarController>() : nullptr) {
        // Going back refills a car as well, without taking coins.
        RefillCar(*car);
    }
    CloseFuelPanels();
}

// ---- gold ----

void GameManager::OnClickGoldOk() {
    if (admobHandler) admobHandler->ShowRewardedVideo(engine::Delegate::Bind(this, &GameManager::AfterAdForGold));
}

void GameManager::AfterAdForGold() {
    // The driving drag is put back on the character and, in a car, on the vehicle too, so that
    // neither keeps a raised drag after the panel closes. OffGoldPickPanel does the same on
    // refusal.
    SetDrag(Character, kDrivingDrag);
    if (InCar) SetDrag(CurrentVehicle, kDrivingDrag);
    // GoldIndex is a public field that can hold any value, so it is checked against the list; out
    // of range, the reward is still paid and no bar is hidden.
    if (GoldIndex >= 0 && GoldIndex < static_cast<int>(Gold.size())) SetActive(Gold[static_cast<std::size_t>(GoldIndex)], false);
    currency::AddCoins(kGoldReward);
    SetActive(GOLDRECEIVEDPANEL, true);
    if (GOLDrecevedtxt) GOLDrecevedtxt->text = std::to_string(kGoldReward);
    SetActive(GoldPickPanel, false);
}

void GameManager::PlayAdOnGoldDecline() {
    // Without the façade nothing would call the continuation, so the panel is closed directly and
    // the player is not left stuck in it.
    if (!admobHandler) {
        OffGoldPickPanel();
        return;
    }
    admobHandler->ShowInt(engine::Delegate::Bind(this, &GameManager::OffGoldPickPanel), false);
}

void GameManager::OffGoldPickPanel() {
    SetDrag(Character, kDrivingDrag);
    if (InCar) SetDrag(CurrentVehicle, kDrivingDrag);
    SetActive(GoldPickPanel, false);
}

// ---- weapon for an advertisement ----

void GameManager::EquipweaponByAd() {
    if (admobHandler) admobHandler->ShowRewardedVideo(engine::Delegate::Bind(this, &GameManager::AfterRewAd));
}

// Hides the marker of the offered gun, shows the matching picture and hides the other two, then
// equips the gun through playerManager. With weaponParticleid 3, ShotgunParticle goes and only
// ShotgunEqImg stays visible.
void GameManager::AfterRewAd() {
    struct Shown {
        int kind;
        const GO* marker;
        bool ar, shotgun, rpg;
    };
    const std::array<Shown, 3> pictures{{{4, &RPGParticle, false, false, true},
                                         {3, &ShotgunParticle, false, true, false},
                                         {2, &ARParticle, true, false, false}}};
    for (const Shown& s : pictures) {
        if (s.kind != weaponParticleid) continue;
        SetActive(*s.marker, false);
        SetActive(ARequipedImg, s.ar);
        SetActive(ShotgunEqImg, s.shotgun);
        SetActive(RPGEqImg, s.rpg);
    }
    if (playerManager) playerManager->OnEquipItem(weaponParticleid);
    SetActive(EquipPanel, false);
    // Kind 1 has no row in the table above and so no picture, which is why the confirmation panel
    // is skipped for it.
    if (weaponParticleid != 1) SetActive(GunEquipedPanel, true);
}

void GameManager::CLosePanel() { GatedInterstitial(&GameManager::CloseEquipPanelAfterAd, false, true); }

// Runs as the continuation of the gated interstitial, so OtherPanelactive stays true until the
// advertisement step is over.
void GameManager::CloseEquipPanelAfterAd() {
    SetActive(EquipPanel, false);
    OtherPanelactive = false;
}

// ---- radio ----

void GameManager::ShowRadio(int station) {
    ShowOnly(Tracks, station);
    ShowOnly(TracksTxt, station);
}

void GameManager::PlayNextRadio() {
    // Steps forward and wraps after the last station: 3 becomes 4, and 4 becomes 0.
    if (FmCount <= kStations - 1) FmCount = FmCount == kStations - 1 ? 0 : FmCount + 1;
    ShowRadio(FmCount);
}

void GameManager::PlayPreviousRadio() {
    // Station 0 is first moved to 5, so that the decrement below lands on 4, the last station.
    if (FmCount == 0) FmCount = kStations;
    if (FmCount > 0)
        --FmCount;
    else if (FmCount < 0)
        FmCount = kStations;
    ShowRadio(FmCount);
}

void GameManager::OffFM() {
    // -1 matches no entry, so every track and label is hidden; the station then returns to 0 for
    // the next start.
    ShowRadio(-1);
    FmCount = 0;
}

// Switches on station 0 without hiding the others, so it counts on OffFM having silenced them
// before.
void GameManager::ONFM() {
    FmCount = 0;
    if (!Tracks.empty()) SetActive(Tracks[0], true);
    if (!TracksTxt.empty()) SetActive(TracksTxt[0], true);
}

}  // namespace game
