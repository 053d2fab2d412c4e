/*
 * Checks what a write to the save data sets off and what outlives an engine. A setter stores its
 * value first and then calls the subscribers of its event, and a small display component writes
 * each call into a shared journal, so order and count can be compared as plain text. Events,
 * banner states and the ad callback are class-wide, so two engines run one after the other to show
 * that the second starts without anything from the first. The last test covers the rules for store
 * keys and for scene names used as keys.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/game_manager.hpp"
#include "economy/datasaver.hpp"
#include "economy/keys.hpp"
#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/log.hpp"
#include "platform/store/prefs_store.hpp"
#include "services/ads_manager.hpp"
#include "services/loading_ads.hpp"

namespace game {
namespace {

/// A display that notes every notification it gets, with the value it reads back.
struct Display : engine::Behaviour {
    // Not owned: it points at the fixture's journal, and MakeDisplay sets it before the display is
    // subscribed.
    std::vector<std::string>* journal = nullptr;
    std::string name;
    // Reads the balance back within the notification, so the journal also shows that the new value
    // was stored before the call.
    void OnCash() { journal->push_back(name + ":" + std::to_string(DATASAVER::instance().Coins())); }
    void OnPolice() { journal->push_back(name + ":police"); }
};

class SaveData : public ::testing::Test {
protected:
    SaveData() {
        engine.RegisterScene("Empty", [](engine::Scene&) {});
        engine.LoadSceneImmediate("Empty");
    }

    Display& MakeDisplay(const std::string& name) {
        auto& d = engine::GameObject::Create(name).AddComponent<Display>();
        d.journal = &journal;
        d.name = name;
        return d;
    }

    // Declared ahead of the engine and so destroyed after it: the displays living in the engine
    // point here to the end.
    std::vector<std::string> journal;
    engine::Engine engine;
};

// No key has been written yet, so each getter has to supply the zero itself.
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
    // Writes the 250 already stored. The display hears of it all the same, so a subscriber must
    // not take a call as proof of a change.
    s.SetCoins(250);
    EXPECT_EQ(journal, (std::vector<std::string>{"a:250", "b:250", "a:250", "b:250"}));
    EXPECT_EQ(engine.store().GetInt("coins"), 250);
}

TEST_F(SaveData, ClaimFlagsNotifyNobodyWhileCountersNotifyTheirEvent) {
    DATASAVER& s = DATASAVER::instance();
    Display& d = MakeDisplay("daily");
    s.PolicekilledUpdate.Add(engine::Delegate::Bind(&d, &Display::OnPolice));
    // Setting the claim flag stays silent although the display listens to the police event; the
    // counter below does raise it.
    s.SetPoliceRewardClaimed(1);
    EXPECT_TRUE(journal.empty());
    s.SetPoliceKilled(s.PoliceKilled() + 1);
    EXPECT_EQ(journal, (std::vector<std::string>{"daily:police"}));
    EXPECT_EQ(engine.store().GetInt("PoliceRewardClaimed"), 1);
}

// The event has no subscriber here, and raising it must do no harm.
TEST_F(SaveData, WritingWithNoDisplayActiveOnlyWritesTheStore) {
    DATASAVER::instance().SetCoins(42);
    EXPECT_EQ(engine.store().GetInt("coins"), 42);
}

// The save data's events, the controller's class-wide events and the ad classes' class-wide state belong
// to the engine that runs: a second engine after a first one sees no subscriber, no banner status and no
// pending callback of the first.
TEST(GameWideState, TwoEnginesInSequenceEachStartClean) {
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        // Declared inside the loop, so the first engine is destroyed before the second is built.
        // That is the moment the class-wide state has to be reset.
        engine::Engine engine;
        DATASAVER& s = DATASAVER::instance();
        // In the first run these checks see the starting values; in the second they show that what
        // the loop body set at its end is gone.
        EXPECT_TRUE(s.allCashUpdate.Empty());
        EXPECT_TRUE(s.allBountyUpdate.Empty());
        EXPECT_TRUE(s.PolicekilledUpdate.Empty());
        EXPECT_TRUE(s.CivilianKilledUpdate.Empty());
        EXPECT_TRUE(s.TotalDrive.Empty());
        EXPECT_EQ(AdmobHandler::smallBannerleftStatus, AdsStatus::NotLoaded);
        EXPECT_EQ(AdmobHandler::smallBanneRightstatus, AdsStatus::NotLoaded);
        EXPECT_EQ(AdmobHandler::Mediumstatus, AdsStatus::NotLoaded);
        EXPECT_FALSE(AdsManager::LeftSmallBannerLoaded);
        EXPECT_FALSE(AdsManager::RightSmallBannerLoaded);
        EXPECT_FALSE(AdsManager::isMediumBannerLoaded);
        EXPECT_FALSE(LoadingAds::Notify.get().IsBound());
        EXPECT_TRUE(GameManager::_PlayerStatus.Empty());
        EXPECT_TRUE(GameManager::_SpeedCamTargPlyr.Empty());

        // What the first run leaves behind.
        engine.RegisterScene("Empty", [](engine::Scene&) {});
        engine.LoadSceneImmediate("Empty");
        Display& d = engine::GameObject::Create("display").AddComponent<Display>();
        // Subscribes one display to all five events and unsubscribes it nowhere. Clearing these
        // entries is left to the end of the engine, and the object they point to goes with it.
        for (engine::Event* e : {&s.allCashUpdate, &s.allBountyUpdate, &s.PolicekilledUpdate,
                                 &s.CivilianKilledUpdate, &s.TotalDrive})
            e->Add(engine::Delegate::Bind(&d, &Display::OnPolice));
        GameManager::_PlayerStatus.Add(engine::Delegate::Bind(&d, &Display::OnPolice));
        GameManager::_SpeedCamTargPlyr.Add(engine::Delegate::Bind(&d, &Display::OnPolice));
        AdmobHandler::smallBannerleftStatus = AdmobHandler::smallBanneRightstatus = AdmobHandler::Mediumstatus =
            AdsStatus::Loaded;
        AdsManager::LeftSmallBannerLoaded = AdsManager::RightSmallBannerLoaded = AdsManager::isMediumBannerLoaded =
            true;
        LoadingAds::Notify = engine::Delegate::Bind(&d, &Display::OnPolice);
        // Proves that the assignments took hold. Without this the second run could pass simply
        // because nothing had been set.
        EXPECT_EQ(AdmobHandler::Mediumstatus, AdsStatus::Loaded);
        EXPECT_TRUE(AdsManager::isMediumBannerLoaded);
    }
}

TEST(KeyCatalogue, IndexedKeysAppendTheDecimalIndexAndSceneNamesMayNotTakeCatalogueKeys) {
    EXPECT_EQ(keys::Indexed(keys::kVehicle, 3), "Vehicle3");
    EXPECT_EQ(keys::Indexed(keys::kSelectedWeapon, 0), "SelectedWeapon0");
    struct Case {
        const char* key;
        bool catalogue;
    };
    // Matching minds the case, yet OnceAdded and onceAdded are both keys. An index must be written
    // as Indexed writes it: 12 fits, 012 has a leading zero and 1x a stray letter. Vehicle needs
    // an index, while SelectedWeapon is a key with or without one.
    for (const Case& c : {Case{"coins", true}, Case{"Coins", false}, Case{"OnceAdded", true}, Case{"onceAdded", true},
                          Case{"Vehicle12", true}, Case{"Vehicle012", false}, Case{"Vehicle", false},
                          Case{"Day6", true}, Case{"SelectedWeapon", true}, Case{"Downtown Tower", false},
                          Case{"Gun1x", false}})
        EXPECT_EQ(keys::IsCatalogueKey(c.key), c.catalogue) << c.key;
    engine::LogCapture log;
    // A name that equals a catalogue key would share its stored value, so it is refused, as is an
    // empty one. Each refusal logs one error and the accepted name none, which makes two.
    EXPECT_FALSE(keys::CheckSceneKey("NOS", "building"));
    EXPECT_FALSE(keys::CheckSceneKey("", "mission"));
    EXPECT_TRUE(keys::CheckSceneKey("Harbour Warehouse", "building"));
    EXPECT_EQ(log.ErrorCount(), 2);
}

}  // namespace
}  // namespace game
