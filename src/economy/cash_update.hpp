#pragma once

#include <cstdint>
#include <vector>

#include "platform/behaviour.hpp"
#include "platform/game_object.hpp"
#include "platform/reflect.hpp"
#include "platform/routine.hpp"
#include "platform/ui.hpp"

namespace game {

class DATASAVER;

/// A currency display of the HUD: shows the stored coin balance (`Cash`) and/or the bounty (`Bounty`)
/// and, on every change the save store announces, counts the shown number from the balance before the
/// change up to the new balance over 1.5 s of game time.
class CashUpdate : public engine::Behaviour {
    GANGCITY_TYPE(CashUpdate)
    engine::Ref<engine::Text> CashText;
    engine::Ref<engine::Text> BountyText;
    DATASAVER* database = nullptr;
    /// What the caller is about to add to the coins (or the bounty); the count starts that far below
    /// the new balance. It stays set until a caller sets it again.
    std::int32_t CoinAMountToAdd = 0;
    std::int32_t BountyAmountToAdd = 0;
    bool Cash = false;
    bool Bounty = false;

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void OnDisable() override;

    void updateCash();
    void updateBounty();

    /// Counts `text` from `start` to `target` over `duration` seconds of game time.
    static engine::Routine CountAnimation(engine::Ref<engine::Text> text, std::int32_t target, float duration,
                                          std::int32_t start);

private:
    void Subscribe(bool subscribe);
    bool started_ = false;
};

/// A stand-alone coin counter that ticks its shown number up one coin per interval towards a target.
class CoinManager : public engine::Behaviour {
    GANGCITY_TYPE(CoinManager)
    static engine::Ref<CoinManager> instance;

    std::int32_t cash = 0;
    std::int32_t targetCash = 0;
    bool isUpdatingCash = false;
    float coinUpdateInterval = 0.5f;
    float timeSinceLastUpdate = 0.f;
    engine::Ref<engine::Text> coinText;

    void Awake() override;
    void OnDestroy() override;
    void Start() override;
    void Update() override;

    void AddCoins(int amount);
    void UpdateCash();
    void UpdateCoinText();
};

/// A dropped cash pickup: each activation deactivates it again 30 s later.
class GetCash : public engine::Behaviour {
    GANGCITY_TYPE(GetCash)
    void OnEnable() override;
    void DestroyAfterSomeTime();
};

/// Brings a group of cash pickups back: each activation activates every listed pickup, in order.
class ActiveAllCash : public engine::Behaviour {
    GANGCITY_TYPE(ActiveAllCash)
    std::vector<engine::Ref<engine::GameObject>> CashParticles;
    void OnEnable() override;
};

}  // namespace game
