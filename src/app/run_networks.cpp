#include "app/run_networks.hpp"

#include <array>

#include "platform/kit/online/ad_simulation.hpp"

namespace game::app {

namespace {

const std::array<std::string, 2> kWords{"ready", "nofill"};

// The watch of an advertisement lasts this many seconds of real time, drawn between the two. The game's
// time runs on behind an advertisement, so a session of a few minutes stays one of play.
constexpr double kShortestWatch = 2;
constexpr double kLongestWatch = 8;

}  // namespace

std::span<const std::string> RunAdsWords() { return kWords; }

std::optional<RunAds> RunAdsFromWord(std::string_view word) {
    if (word == kWords[0]) return RunAds::Ready;
    if (word == kWords[1]) return RunAds::NoFill;
    return std::nullopt;
}

std::string_view RunAdsWord(RunAds ads) { return ads == RunAds::Ready ? kWords[0] : kWords[1]; }

void DrawRunNetworks(engine::AdSimulation& sim, std::uint64_t seed, RunAds ads) {
    if (ads == RunAds::Ready)
        sim.DrawFromSeed(seed, 1.0, 0.9, kShortestWatch, kLongestWatch);
    else
        sim.DrawFromSeed(seed, 0.8, 0.75, kShortestWatch, kLongestWatch);
}

}  // namespace game::app
