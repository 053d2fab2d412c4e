#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "app/auto_player.hpp"
#include "app/state_hash.hpp"

namespace game::app {
namespace {

// The state hash of the seeded session below: what 300 s of automatic play leave in the game. A change
// that alters the game's behaviour knowingly updates it in the same commit and says why in the commit
// message (take the new value from the failure message, or from the last line of
// `gangcity run --seconds 300 --seed 7`); a refactor never changes it.
constexpr const char* kGoldenHash = "5544872a2b31aadc";

/// The output's lines, without the one that tells the machine's time taken (it differs run to run).
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("  wall time ", 0) != 0) lines.push_back(line);
    return lines;
}

std::string Play(double seconds, std::uint64_t seed, int hashEvery = 0) {
    SessionOptions options;
    options.seconds = seconds;
    options.seed = seed;
    options.hashEvery = hashEvery;
    std::ostringstream out;
    EXPECT_EQ(RunSession(options, out), 0);
    return out.str();
}

TEST(GoldenHash, ASeededSessionEndsInTheRecordedState) {
    const auto lines = Lines(Play(300, 7));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), std::string("  state hash ") + kGoldenHash);
}

TEST(GoldenHash, HashLinesComeEveryNFramesAndLeaveTheTimelineAsItWas) {
    const auto plain = Lines(Play(20, 3));
    const auto hashed = Lines(Play(20, 3, 120));
    std::vector<std::string> rest;
    int hashes = 0;
    for (const std::string& line : hashed) {
        if (line.find("] state hash ") != std::string::npos) ++hashes;
        else rest.push_back(line);
    }
    EXPECT_EQ(rest, plain);
    // The summary counts the frames; one hash line for every 120 of them.
    int frames = 0;
    for (const std::string& line : plain)
        if (auto at = line.find(" frames)"); at != std::string::npos)
            frames = std::stoi(line.substr(line.rfind('(', at) + 1));
    EXPECT_GT(frames, 0);
    EXPECT_EQ(hashes, frames / 120);
}

TEST(StateHasher, IsFnv1a64OverQuantisedValues) {
    // FNV-1a 64 of no bytes is its offset basis.
    EXPECT_EQ(StateHasher().value(), 0xcbf29ce484222325ULL);
    EXPECT_EQ(HashText(0x1234), "0000000000001234");
    auto of = [](double v) {
        StateHasher h;
        h.Real(v);
        return h.value();
    };
    // Differences below the quantum vanish, -0 is 0, and a step of the quantum shows.
    EXPECT_EQ(of(1.0), of(1.0 + 1e-7));
    EXPECT_EQ(of(0.0), of(-0.0));
    EXPECT_NE(of(1.0), of(1.0001));
    EXPECT_NE(of(std::nan("")), of(0.0));
    auto text = [](std::string_view a, std::string_view b) {
        StateHasher h;
        h.Text(a);
        h.Text(b);
        return h.value();
    };
    // Lengths go first, so a boundary between texts cannot move unseen.
    EXPECT_NE(text("ab", "c"), text("a", "bc"));
}

}  // namespace
}  // namespace game::app
