#pragma once

#include <string>

#include "platform/game_object.hpp"
#include "platform/reflect.hpp"
#include "platform/store/date_time.hpp"
#include "platform/ui.hpp"

namespace game {

/// A building the player can buy. Owned (its `Name` key is 1), it pays 500 coins per collection, ready
/// again once its countdown has run and three hours of the device clock have passed since the last
/// collection. "ClaimedLast" and "PassedTime" are shared by every building.
class PurchaseableBuilding : public engine::Behaviour {
    GANGCITY_TYPE(PurchaseableBuilding)
    using GO = engine::Ref<engine::GameObject>;

    /// What one collection pays.
    static constexpr int kIncome = 500;
    /// Seconds between two collections (the countdown a collection restarts).
    static constexpr float kCollectionWait = 10800.f;

    std::string Name;
    int Cost = 0;
    GO CollectRevenueBtn;
    GO PurchaseBuildingbtn;
    GO Profit;
    GO TimeTxt;
    engine::Ref<engine::Text> timeText;
    /// Seconds until the next collection; the scene's value is the starting countdown.
    float RemainingTime = kCollectionWait;
    engine::DateTime currentDate;
    engine::DateTime LastClaimed;
    engine::DateTime oldDate;
    int Revenue = 0;
    bool collected = false;

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void OnApplicationQuit() override;

    void PurchaseTheBuilding();
    void GetBonus();

    /// Owned: its key is 1 (and its name is usable).
    [[nodiscard]] bool IsOwned() const;
    /// Its name is a usable, unique key; a building without one does nothing.
    [[nodiscard]] bool HasUsableName() const { return usable_; }
    /// The collect button is interactable: the income is ready.
    [[nodiscard]] bool IncomeReady() const;
    /// Seconds of the device clock since the reference time (never below 0).
    [[nodiscard]] double SecondsSinceReference() const;
    /// `seconds` as the countdown shows it: "HH:MM:SS", hours modulo 48.
    [[nodiscard]] static std::string FormatCountdown(float seconds);

private:
    void CountdownStep(float dt);
    /// Now, and the reference moved to now when the clock reads earlier than it.
    engine::DateTime NowAndClampReference();
    void SetCollectInteractable(bool on);
    void MarkClaimedNow();

    float startCountdown_ = kCollectionWait;
    bool usable_ = true;
};

/// The approach trigger of a building: a player walking or driving in opens the building's panel with a
/// purchase button, or once it is owned the collect button, profit and countdown. Fires once per 3 s.
class CheckBuildingForPurchase : public engine::Behaviour {
    GANGCITY_TYPE(CheckBuildingForPurchase)
    using GO = engine::Ref<engine::GameObject>;

    GO buildingPanel;
    GO thisbuildingPanel;
    GO PurchaseBtn;
    GO CollectRevenueBtn;
    GO Profit;
    GO TimeTxt;
    bool Onetime = false;

    void OnTriggerEnter(engine::Collider& other) override;
    void OffPanel();
};

}  // namespace game
