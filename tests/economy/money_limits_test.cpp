/*
 * Pushes the stored money and ammunition to their limits in two tables of cases. The first plants
 * a value of the wrong type or range and reads it back through the usual getters, which must
 * answer zero, report once and leave the store alone. The second starts from a balance near a
 * limit, runs one grant or charge and looks at the stored result. Each case gets a new engine from
 * the fixture, so neither a planted value nor the note that a key was already reported reaches the
 * next one.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <ostream>
#include <string>

#include "economy/currency.hpp"
#include "economy/datasaver.hpp"
#include "economy/keys.hpp"
#include "menu/menu_manager.hpp"
#include "menu/scene_changer.hpp"
#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/log.hpp"
#include "platform/store/prefs_store.hpp"

namespace game {
namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

class MoneyLimits : public ::testing::Test {
protected:
    // The engine member is built before this body runs. The empty scene gives the objects that
    // some cases create a place to live in.
    MoneyLimits() {
        engine.RegisterScene("Empty", [](engine::Scene&) {});
        engine.LoadSceneImmediate("Empty");
    }
    engine::PrefsStore& store() { return engine.store(); }
    engine::Engine engine;
};

// ---- a damaged stored value ----

struct DamagedCase {
    const char* name;
    std::string_view key;
    // Writes the damaged value straight into the store, past the checks of the save data.
    std::function<void(engine::PrefsStore&, std::string_view)> plant;
    // Returns double so that one table serves whole and fractional values; a double holds every
    // 32-bit int exactly.
    std::function<double()> read;
};

double ReadCoins() { return DATASAVER::instance().Coins(); }
double ReadBounty() { return DATASAVER::instance().Bounty(); }
double ReadPoliceKilled() { return DATASAVER::instance().PoliceKilled(); }
double ReadDriven() { return DATASAVER::instance().TotalDriveVehicle(); }
double ReadRifleAmmo() { return PrefsManager::ExtraAmmoRifle(); }

void PlantFloat(engine::PrefsStore& s, std::string_view k) { s.SetFloat(k, 12.5f); }
void PlantString(engine::PrefsStore& s, std::string_view k) { s.SetString(k, "100"); }
void PlantNegative(engine::PrefsStore& s, std::string_view k) { s.SetInt(k, -5); }
// The lowest int has no positive counterpart, so a check that negates the value would overflow on
// it.
void PlantLowest(engine::PrefsStore& s, std::string_view k) { s.SetInt(k, kMin); }
// 3 would be a fair distance; only its type is wrong for a key that holds a float.
void PlantInt(engine::PrefsStore& s, std::string_view k) { s.SetInt(k, 3); }
// NaN compares false with everything, so a plain test for below zero lets it through.
void PlantNaN(engine::PrefsStore& s, std::string_view k) { s.SetFloat(k, std::numeric_limits<float>::quiet_NaN()); }
void PlantInfinity(engine::PrefsStore& s, std::string_view k) { s.SetFloat(k, std::numeric_limits<float>::infinity()); }

class DamagedStoredValue : public MoneyLimits, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedStoredValue, ReadsAsAnAbsentKeyWithOneErrorLineAndStaysInTheStore) {
    const DamagedCase& c = GetParam();
    c.plant(store(), c.key);
    // Taken after planting, so this is the type of the damaged value, which the reads must not
    // replace or delete.
    const auto typeBefore = store().TypeOf(c.key);
    // Opened after planting, so the count covers the two reads alone.
    engine::LogCapture log;
    EXPECT_EQ(c.read(), 0.0);
    EXPECT_EQ(c.read(), 0.0);
    EXPECT_EQ(log.ErrorCount(), 1) << "one line per damaged key, not one per read:\n" << log.Text();
    EXPECT_TRUE(log.Contains(std::string(c.key))) << log.Text();
    EXPECT_EQ(store().TypeOf(c.key), typeBefore) << "the damaged value is reported, not destroyed";
}

// The name in each case becomes part of the test's name, so it must be unique in this table and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Forms, DamagedStoredValue,
    ::testing::Values(DamagedCase{"CoinsAsFloat", keys::kCoins, PlantFloat, ReadCoins},
                      DamagedCase{"CoinsAsString", keys::kCoins, PlantString, ReadCoins},
                      DamagedCase{"CoinsBelowZero", keys::kCoins, PlantNegative, ReadCoins},
                      DamagedCase{"CoinsAtTheLowestInt", keys::kCoins, PlantLowest, ReadCoins},
                      DamagedCase{"BountyAsFloat", keys::kBounty, PlantFloat, ReadBounty},
                      DamagedCase{"BountyBelowZero", keys::kBounty, PlantNegative, ReadBounty},
                      DamagedCase{"PoliceKilledAsString", keys::kPoliceKilled, PlantString, ReadPoliceKilled},
                      DamagedCase{"DrivenAsInt", keys::kVehicleDriven, PlantInt, ReadDriven},
                      DamagedCase{"DrivenAsNaN", keys::kVehicleDriven, PlantNaN, ReadDriven},
                      DamagedCase{"DrivenInfinite", keys::kVehicleDriven, PlantInfinity, ReadDriven},
                      DamagedCase{"AmmoAsString", keys::kExtraAmmoRifle, PlantString, ReadRifleAmmo}),
    [](const auto& p) { return std::string(p.param.name); });

// A negative count is read back as it stands, unlike coins and bounty, where it counts as damage.
TEST_F(MoneyLimits, AmmunitionMayStayBelowZeroWithoutAnError) {
    store().SetInt(keys::kExtraAmmoRifle, -40);
    EXPECT_EQ(PrefsManager::ExtraAmmoRifle(), -40);
}

// ---- grants and charges at the limits ----

struct GrantCase {
    const char* name;
    std::string_view key;
    std::int32_t before;
    std::function<void()> act;
    std::int32_t after;
};

// Calls the one-time grant directly; from 10 below the top its coins would pass the largest int.
void FirstMenuStart() {
    auto& menu = engine::GameObject::Create("MenuManager").AddComponent<MenuManager>();
    menu.SaveOneTime();
}

void OneTimeAmmunition() { engine::GameObject::Create("Loader").AddComponent<SceneChanger>(); }

// Taken from 1500 this would leave −500; the balance stops at 0.
void ChargeOf2000() { currency::AddCoins(-2000); }

void BountyPoint() { currency::AddBounty(100); }

// GoogleTest finds these by the type of the argument and prints the case name in a failure;
// without them it would dump the bytes of the struct.
void PrintTo(const GrantCase& c, std::ostream* os) { *os << c.name; }
void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.name; }

class GrantAtTheLimit : public MoneyLimits, public ::testing::WithParamInterface<GrantCase> {};

TEST_P(GrantAtTheLimit, StopsAtTheLargestValueAndNeverGoesBelowZero) {
    const GrantCase& c = GetParam();
    store().SetInt(c.key, c.before);
    // A menu without its ad façade says so: not what is checked here.
    engine::LogCapture log;
    c.act();
    // One frame, so that an action which only adds a component also gets its start-up work done
    // before the store is read.
    engine.Frames(1);
    EXPECT_EQ(store().GetInt(c.key), c.after);
}

// Every sum here passes a limit: the bounty case, for one, adds 100 at one below the top, which in
// plain int arithmetic would overflow.
INSTANTIATE_TEST_SUITE_P(
    Balances, GrantAtTheLimit,
    ::testing::Values(GrantCase{"FirstMenuStartNearTheTop", keys::kCoins, kMax - 10, FirstMenuStart, kMax},
                      GrantCase{"ChargeLargerThanTheBalance", keys::kCoins, 1500, ChargeOf2000, 0},
                      GrantCase{"BountyNearTheTop", keys::kBounty, kMax - 1, BountyPoint, kMax},
                      GrantCase{"AmmunitionNearTheTop", keys::kExtraAmmoRifle, kMax - 5, OneTimeAmmunition, kMax}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace game
