// The city file reader on any text: it either loads or names what is wrong; it never crashes, never
// converts a number out of range, and never hands back a half-read city.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz_common.hpp"
#include "scenes/city/city_data.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gangcity::fuzz::SilenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const game::CityLoadResult result = game::ParseCity(text, "fuzz.json");
    if (result.ok != result.error.empty()) std::abort();
    if (!result.ok && !result.city.points.empty()) std::abort();
    return 0;
}
