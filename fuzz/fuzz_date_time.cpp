// The date-time texts the store keeps, read in every known culture: no input crashes a reader, and what
// a reader accepts is a valid date-time that writes back and reads again as the same value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz_common.hpp"
#include "platform/store/date_time_text.hpp"

namespace {

constexpr std::string_view kCultures[] = {"", "en-US", "en-GB", "de-DE", "fr-FR", "es-ES", "ru-RU", "ja-JP", "xx-YY"};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gangcity::fuzz::SilenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using engine::DateTimeText;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (std::string_view culture : kCultures) {
        if (auto parsed = DateTimeText::Parse(text, culture)) {
            const std::string again = DateTimeText::Format(*parsed, culture);
            const auto reread = DateTimeText::Parse(again, culture);
            if (!reread || reread->Ticks() != parsed->Ticks() - parsed->Ticks() % 10'000'000) std::abort();
        }
        (void)DateTimeText::ParseWithFallback(text, culture);
    }
    if (auto ticks = DateTimeText::ParseTicks(text)) {
        if (DateTimeText::FormatTicks(*ticks).empty()) std::abort();
    }
    if (auto binary = DateTimeText::ParseBinary(text)) (void)DateTimeText::FormatBinary(*binary);
    if (auto binary = DateTimeText::ParseBinary(text, std::chrono::hours(9))) (void)DateTimeText::FormatBinary(*binary, std::chrono::hours(9));
    return 0;
}
