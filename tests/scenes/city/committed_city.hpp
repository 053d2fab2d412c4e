#pragma once

#include <gtest/gtest.h>

#include <utility>

#include "scenes/city/city_data.hpp"

namespace game {

/// The committed city (the game's own city file), loaded once per test program; a failed load fails
/// the test that asked first.
inline const CityData& CommittedCity() {
    static const CityData city = [] {
        CityLoadResult r = LoadCity(DefaultCityPath());
        EXPECT_TRUE(r.ok) << r.error;
        return std::move(r.city);
    }();
    return city;
}

}  // namespace game
