#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/auto_player_activity.hpp"
#include "app/auto_player_report.hpp"

namespace engine {
class Engine;
class PrefsStore;
}  // namespace engine

namespace game::app {

/// The player's errand of the garage shop, the phone and the Motel, from `startAt` seconds of play on
/// (once no police are after him): in the shop he views advertisements to unlock the first car he does
/// not own, equips a gun and leaves; he dials a car's code on the phone and waits for it to come; he
/// walks to the Motel, having the garage bring him the car he unlocked on the way, and buys it with his
/// coins; he goes home through the pause panel, lets three hours of the
/// device's clock pass in the menu, plays again, walks back to the Motel and collects its income. All
/// by taps and walking. A tap on a path the scene does not name is noted in the timeline (once a path).
/// Cut short (a death, a phone mission), it goes on where it stopped the next time it is due.
[[nodiscard]] std::unique_ptr<Activity> ShopPhoneAndMotelActivity(double startAt);

/// What the store holds of the shop, the coin store and the buildings, at one moment.
struct ShopRecord {
    static constexpr int kGarageCars = 8;
    static constexpr int kGarageGuns = 4;
    static constexpr int kCoinStoreItems = 3;
    std::array<int, kGarageCars> carOwned{};   // "Vehicle" + i
    std::array<int, kGarageCars> carViews{};   // "RewardCar" + i
    std::array<int, kGarageGuns> gunOwned{};   // "SelectedWeapon" + i
    std::array<int, kCoinStoreItems> coinStoreCars{}, coinStoreGuns{};  // "Car" + i, "Gun" + i
    std::vector<int> buildings;  // each building's key, in the order of the names read
};

/// Reads the record from `store`; `buildingNames` are the keys of the buildings for sale.
[[nodiscard]] ShopRecord ReadShopRecord(const engine::PrefsStore& store, const std::vector<std::string>& buildingNames);

/// What the store and the analytics record tell of the session that are not in two records: equips and
/// collections seen frame by frame, and the vehicles the game logged.
struct ShopEvents {
    int equips = 0;       // the store's equipped gun ("SelectedWeapon") changed to a gun
    int collections = 0;  // a building's income paid: "ClaimedLast" written as its coins came in
    int deliveries = 0;   // the garage's car event logged while the garage was open
    int codes = 0;        // dial codes answered with their vehicle (the code table's events)
    int pickerVehicles = 0;  // vehicles of the phone's pickers (their events, logged with the phone open)
};

/// The summary's shop figures: what the store gained from `start` to `end` (given items, the first car
/// and the first gun, are no purchases; a car whose counted views reached `videoCounts[i]` was unlocked,
/// any other owned car bought) and what `events` counted.
[[nodiscard]] Figures ShopFigures(const ShopRecord& start, const ShopRecord& end, const std::vector<int>& videoCounts,
                                  const ShopEvents& events);

/// Watches the store and the analytics record while a session runs, for the summary's shop figures.
class ShopWatch {
public:
    ShopWatch();
    ~ShopWatch();
    ShopWatch(const ShopWatch&) = delete;
    ShopWatch& operator=(const ShopWatch&) = delete;

    /// After each frame.
    void Watch(engine::Engine& engine);
    /// The figures (call while the gameplay scene is still loaded, before the quit).
    [[nodiscard]] Figures SummaryFigures(engine::Engine& engine) const;

private:
    struct Listener;
    std::shared_ptr<Listener> listener_;
    std::optional<ShopRecord> start_;
    std::vector<std::string> buildingNames_;
    std::vector<int> videoCounts_;
    int weapon_ = -1;
    std::string claimed_;
    std::int64_t coins_ = -1;
    ShopEvents counted_;
};

}  // namespace game::app
