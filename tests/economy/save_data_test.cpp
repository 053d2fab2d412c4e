#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "economy/datasaver.hpp"
#include "economy/keys.hpp"
#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/log.hpp"
#include "platform/store/prefs_store.hpp"

namespace game {
namespace {

/// A display that notes every notification it gets, with the value it reads back.
struct Display : engine::Behaviour {
    std::vector<std::string>* journal = nullptr;
    std::string name;
    void OnCash() { journal->push_back(name + ":" + std::to_string(DATASAVER::instance().Coins())); }
    void OnPolice() { journal->push_back(name + ":police"); }
};

class SaveData : public ::testing::Test {
protected:
    SaveData() {
        engine.RegisterScene("Empty", [](engine::Scene&) {});
        engine.LoadSceneImmediate("Empty");
    }
    ~SaveData() override {
        // The events outlive this engine's objects; drop what the test subscribed.
        DATASAVER::instance().allCashUpdate.Clear();
        DATASAVER::instance().PolicekilledUpdate.Clear();
    }

    Display& MakeDisplay(const std::string& name) {
        auto& d = engine::GameObject::Create(name).AddComponent<Display>();
        d.journal = &journal;
        d.name = name;
        return d;
    }

    std::vector<std::string> journal;
    engine::Engine engine;
};

TEST_F(SaveData, AFreshStoreReadsZeroForEveryCurrencyAndCounter) {
    DATASAVER& s = DATASAVER::instance();
    EXPECT_EQ(s.Coins(), 0);
    EXPECT_EQ(s.Bounty(), 0);
    EXPECT_EQ(s.PoliceKilled(), 0);
    EXPECT_EQ(s.CivilianKilled(), 0);
    EXPECT_FLOAT_EQ(s.TotalDriveVehicle(), 0.f);
    EXPECT_EQ(PrefsManager::ExtraAmmoRifle(), 0);
}

TEST_F(SaveData, EveryWriteNotifiesEverySubscriberInOrderEvenWithTheSameValue) {
    DATASAVER& s = DATASAVER::instance();
    Display& a = MakeDisplay("a");
    Display& b = MakeDisplay("b");
    s.allCashUpdate.Add(engine::Delegate::Bind(&a, &Display::OnCash));
    s.allCashUpdate.Add(engine::Delegate::Bind(&b, &Display::OnCash));
    s.SetCoins(s.Coins() + 250);
    s.SetCoins(250);
    EXPECT_EQ(journal, (std::vector<std::string>{"a:250", "b:250", "a:250", "b:250"}));
    EXPECT_EQ(engine.store().GetInt("coins"), 250);
}

TEST_F(SaveData, ClaimFlagsNotifyNobodyWhileCountersNotifyTheirEvent) {
    DATASAVER& s = DATASAVER::instance();
    Display& d = MakeDisplay("daily");
    s.PolicekilledUpdate.Add(engine::Delegate::Bind(&d, &Display::OnPolice));
    s.SetPoliceRewardClaimed(1);
    EXPECT_TRUE(journal.empty());
    s.SetPoliceKilled(s.PoliceKilled() + 1);
    EXPECT_EQ(journal, (std::vector<std::string>{"daily:police"}));
    EXPECT_EQ(engine.store().GetInt("PoliceRewardClaimed"), 1);
}

TEST_F(SaveData, WritingWithNoDisplayActiveOnlyWritesTheStore) {
    DATASAVER::instance().SetCoins(42);
    EXPECT_EQ(engine.store().GetInt("coins"), 42);
}

TEST(KeyCatalogue, IndexedKeysAppendTheDecimalIndexAndSceneNamesMayNotTakeCatalogueKeys) {
    EXPECT_EQ(keys::Indexed(keys::kVehicle, 3), "Vehicle3");
    EXPECT_EQ(keys::Indexed(keys::kSelectedWeapon, 0), "SelectedWeapon0");
    struct Case {
        const char* key;
        bool catalogue;
    };
    for (const Case& c : {Case{"coins", true}, Case{"Coins", false}, Case{"OnceAdded", true}, Case{"onceAdded", true},
                          Case{"Vehicle12", true}, Case{"Vehicle012", false}, Case{"Vehicle", false},
                          Case{"Day6", true}, Case{"SelectedWeapon", true}, Case{"Downtown Tower", false},
                          Case{"Gun1x", false}})
        EXPECT_EQ(keys::IsCatalogueKey(c.key), c.catalogue) << c.key;
    engine::LogCapture log;
    EXPECT_FALSE(keys::CheckSceneKey("NOS", "building"));
    EXPECT_FALSE(keys::CheckSceneKey("", "mission"));
    EXPECT_TRUE(keys::CheckSceneKey("Harbour Warehouse", "building"));
    EXPECT_EQ(log.ErrorCount(), 2);
}

}  // namespace
}  // namespace game
