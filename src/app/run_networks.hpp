#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace engine {
class AdSimulation;
}

namespace game::app {

/// How the simulated advertising networks of `gangcity run` answer (`--ads`).
enum class RunAds {
    /// Every kind has inventory at every load, and the viewer watches to the end save the few times the
    /// seed has him leave early.
    Ready,
    /// A load finds inventory four times in five and the viewer earns three times in four.
    NoFill,
};

/// The words `--ads` takes, in the order the help lists them.
[[nodiscard]] std::span<const std::string> RunAdsWords();
[[nodiscard]] std::optional<RunAds> RunAdsFromWord(std::string_view word);
[[nodiscard]] std::string_view RunAdsWord(RunAds ads);

/// Has the networks draw their answers from `seed` as `ads` says: fills, viewers, watch times of 5 to 30 s
/// of real time and the order of a rewarding show's reports.
void DrawRunNetworks(engine::AdSimulation& sim, std::uint64_t seed, RunAds ads);

}  // namespace game::app
